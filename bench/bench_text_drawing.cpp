// Drawing a line of text as a label draws it (the text model's layout, then GraphicsContext::drawText), beside pango
// and cairo alone drawing the same line in the same font and size into the same picture (a layout made, given the
// text and shown). Lines of Latin, of Chinese, with emoji among Chinese, of all three with digits, with symbols the
// CJK font draws one em wide, and with pictures of several characters (a family, a flag, a toned hand, a keycap);
// each character is placed in the room the model measured for it, and the emoji lines' colour pictures are drawn at
// the one em the model gives them. Both sides are timed in turn within one run.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "RunThenReport.h"
#include "platform/runtime/Process.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/TextLayout.h"

namespace {

constexpr double kTextDrawingSize = 16;
constexpr double kTextDrawingScale = 2;
constexpr int kLinesPerRound = 200;
// What a label may cost beside pango and cairo alone, for every line: its own layout model and the runs it draws
// one by one add a little (0.9 to 1.15 measured); a second layout of the line, as the emoji lines once had, costs
// 1.4 to 1.5 and is over it.
constexpr const char* kTextLineTarget = "1.25";

struct TextDrawingLine {
  const char* name;
  const char* text;
};

const std::vector<TextDrawingLine>& drawnLines() {
  static const std::vector<TextDrawingLine> lines = {
      {"Latin", "Velmo coupon: 12 stores nearby, open till 22:30"},
      {"Chinese", "湘味小馆门店 满一百减二十 每桌限用一张"},
      {"emoji", "⭐⭐⭐⭐⭐ 五星好评咖啡 ☕😀❤️"},
      {"mixed", "价格 12:30 ¥88.5 😀 Velmo咖啡(科技园店)"},
      {"symbols", "★★★★☆ 好评咖啡店 ①满30减5 ②买一送一"},
      {"pictures", "全家👨‍👩‍👧‍👦 🇨🇳 👍🏽 1️⃣ 点赞收藏"},
  };
  return lines;
}

// The app's side: what a label does to draw its text.
void drawAsALabel(ui::GraphicsContext& context, const platform::AttributedString& text) {
  const ui::Font font = ui::Font::systemFont(kTextDrawingSize);
  const ui::TextLayout layout = ui::layoutText(text, {font, 0, 1});
  context.drawText(text, layout, {4, 4, layout.size.width, layout.size.height}, ui::TextAlignment::Left, font,
                   ui::Color::blackColor());
}

// The raw side: pango and cairo alone, in the font the app draws with.
void drawRaw(cairo_t* cr, const char* text) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_from_string("WenQuanYi Micro Hei");
  pango_font_description_set_absolute_size(description, kTextDrawingSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, text, -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 4, 4);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

struct RawPicture {
  cairo_surface_t* surface;
  cairo_t* cr;
  RawPicture()
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(400 * kTextDrawingScale),
                                           static_cast<int>(30 * kTextDrawingScale))),
        cr(cairo_create(surface)) {
    cairo_scale(cr, kTextDrawingScale, kTextDrawingScale);
  }
  ~RawPicture() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void BM_DrawTextLine(benchmark::State& state) {
  platform::Process process;
  const TextDrawingLine& line = drawnLines()[static_cast<size_t>(state.range(0))];
  state.SetLabel(line.name);
  ui::GraphicsContext context({400, 30}, ui::Opacity::NotOpaque, kTextDrawingScale);
  const platform::AttributedString text(line.text);
  for (auto _ : state) drawAsALabel(context, text);
}
BENCHMARK(BM_DrawTextLine)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_DrawTextLine_RawPango(benchmark::State& state) {
  const TextDrawingLine& line = drawnLines()[static_cast<size_t>(state.range(0))];
  state.SetLabel(line.name);
  RawPicture picture;
  for (auto _ : state) drawRaw(picture.cr, line.text);
}
BENCHMARK(BM_DrawTextLine_RawPango)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

int printTextDrawingRatios() {
  platform::Process process;
  ui::GraphicsContext context({400, 30}, ui::Opacity::NotOpaque, kTextDrawingScale);
  RawPicture picture;
  bool failed = false;
  for (const TextDrawingLine& line : drawnLines()) {
    const platform::AttributedString text(line.text);
    // Fonts found and cached before either side is timed.
    drawAsALabel(context, text);
    drawRaw(picture.cr, line.text);
    const auto [app, raw] = bench_support::interleaved(40, {[&] {
                                                         for (int i = 0; i < kLinesPerRound; ++i)
                                                           drawAsALabel(context, text);
                                                         return true;
                                                       }},
                                                       {[&] {
                                                         for (int i = 0; i < kLinesPerRound; ++i)
                                                           drawRaw(picture.cr, line.text);
                                                         return true;
                                                       }},
                                                       failed);
    const double appMicros = app * 1e6 / kLinesPerRound;
    const double rawMicros = raw * 1e6 / kLinesPerRound;
    std::printf("text line, %s: %.1f µs drawn as a label, %.1f µs by pango and cairo alone\n", line.name, appMicros,
                rawMicros);
    std::printf("RATIO text line %s / raw pango: %.2f (target <= %s)\n", line.name, appMicros / rawMicros,
                kTextLineTarget);
  }
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) { return runBenchmarksThenReport(argc, argv, printTextDrawingRatios); }
