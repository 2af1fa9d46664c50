// Drawing a line of text as a label draws it (the text model's layout, then GraphicsContext::drawText), beside pango
// and cairo alone drawing the same line in the same font and size into the same picture (a layout made, given the
// text and shown). Lines of Latin, of Chinese, with emoji among Chinese, of all three with digits, with symbols the
// CJK font draws one em wide, and with pictures of several characters (a family, a flag, a toned hand, a keycap);
// each character is placed in the room the model measured for it, and the emoji lines' colour pictures are drawn at
// the one em the model gives them. Both sides are timed in turn within one run.
//
// Then a screen's picture, as `png` draws it before writing it (ui::renderScreen): a blank page in the key window
// with the status bar's marks and time over its top, beside cairo and pango alone drawing the same into a picture of
// the screen's size and handing its pixels on.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "RunThenReport.h"
#include "platform/runtime/Process.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/Window.h"

namespace {

constexpr double kTextDrawingSize = 16;
constexpr double kTextDrawingScale = 2;
constexpr int kLinesPerRound = 200;
// What a label may cost beside pango and cairo alone, for every line: its own layout model and the runs it draws
// one by one add a little (1.1 to 1.23 measured on a busy machine); a second layout of the line, as the emoji lines
// once had, costs 1.4 to 1.5, and placing every cluster of a run that pango already shapes at the model's widths,
// with ICU asked where the clusters of a Chinese line lie, twice, cost 1.27 to 1.43: both are over it.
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

// The screen of the default device, in points, and its scale.
constexpr double kScreenWidth = 320;
constexpr double kScreenHeight = 568;
constexpr double kScreenScale = 2;
// What `png`'s picture of a screen may cost beside cairo and pango alone drawing what it shows: the views' tree
// walked, what views draw of their own set aside and composed, the status bar judging the strip under it. Measured
// 1.1 for a blank page; a copy of the whole screen for the status bar's look at its strip, and the blank window's
// drawing set aside whole, cost 1.78.
constexpr const char* kScreenPictureTarget = "1.25";

// The raw side of a screen's picture: a white page, the status bar's marks (five dots, the WiFi fan, the battery)
// and its time in bold 12 points across the top, drawn by cairo and pango into a picture of the screen's size,
// whose pixels are then handed on.
std::vector<uint32_t> drawScreenRaw() {
  const int w = static_cast<int>(kScreenWidth * kScreenScale);
  const int h = static_cast<int>(kScreenHeight * kScreenScale);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kScreenScale, kScreenScale);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int i = 0; i < 5; ++i) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, 6 + i * 6.5 + 2.75, 10, 2.75, 0, 2 * std::numbers::pi);
  }
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.6);
  for (const double radius : {3.5, 6.8, 10.0}) {
    cairo_arc(cr, 46, 15, radius, -std::numbers::pi * 3 / 4, -std::numbers::pi / 4);
    cairo_stroke(cr);
  }
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 288.5, 5.25, 23, 9.5);
  cairo_stroke(cr);
  cairo_rectangle(cr, 290, 6.75, 20, 6.5);
  cairo_rectangle(cr, 312, 8, 1.5, 4);
  cairo_fill(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_from_string("WenQuanYi Micro Hei Bold");
  pango_font_description_set_absolute_size(description, 12 * PANGO_SCALE);
  pango_layout_set_font_description(layout, description);
  pango_font_description_free(description);
  pango_layout_set_text(layout, "12:30", -1);
  cairo_move_to(cr, 145, 3);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const auto* drawn = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface));
  std::vector<uint32_t> pixels(drawn, drawn + static_cast<size_t>(w) * h);
  cairo_surface_destroy(surface);
  return pixels;
}

// A blank page as the key window shows it.
std::shared_ptr<ui::Window> blankPage() {
  auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, kScreenWidth, kScreenHeight));
  window->setBackgroundColor(ui::Color::whiteColor());
  window->makeKeyAndVisible();
  return window;
}

void BM_ScreenPicture(benchmark::State& state) {
  platform::Process process;
  const auto window = blankPage();
  for (auto _ : state) benchmark::DoNotOptimize(ui::renderScreen());
}
BENCHMARK(BM_ScreenPicture)->Unit(benchmark::kMillisecond);

void BM_ScreenPicture_RawCairoPango(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(drawScreenRaw());
}
BENCHMARK(BM_ScreenPicture_RawCairoPango)->Unit(benchmark::kMillisecond);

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

  const auto window = blankPage();
  benchmark::DoNotOptimize(ui::renderScreen());
  benchmark::DoNotOptimize(drawScreenRaw());
  const auto [screen, rawScreen] = bench_support::interleaved(60, {[] { return ui::renderScreen() != nullptr; }},
                                                              {[] { return !drawScreenRaw().empty(); }}, failed);
  std::printf("screen picture, a blank page: %.2f ms as png draws it, %.2f ms by cairo and pango alone\n", screen * 1e3,
              rawScreen * 1e3);
  std::printf("RATIO screen picture blank page / raw cairo and pango: %.2f (target <= %s)\n", screen / rawScreen,
              kScreenPictureTarget);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // As `velmo` sets it: every picture of a screen's size is mapped on its own and handed back when freed, on both
  // sides alike, rather than as glibc's moving threshold happens to stand.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  return runBenchmarksThenReport(argc, argv, printTextDrawingRatios);
}
