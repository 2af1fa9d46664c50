#include "platform/ui/GraphicsContext.h"

#include <cairo.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Screen.h"

namespace ui {
namespace {

// The font every text is drawn with: the CJK font has the ideographs as well as Latin letters and digits. The colour
// emoji font is deliberately not listed beside it: fontconfig would then take it for every character it has,
// digits, "#" and "*" included, and draw them grey and twice as wide as measured. Pango itself gives characters of
// emoji presentation (emoji, keycaps, sequences with U+FE0F) to the "emoji" family, which fontconfig maps to the
// colour emoji font, and anything the CJK font lacks falls back to whatever else is installed.
constexpr const char* kFontFamily = "WenQuanYi Micro Hei";

constexpr std::string_view kNulPicture = "\u2400";

PangoFontDescription* fontDescription(const Font& font) {
  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, kFontFamily);
  pango_font_description_set_weight(description,
                                    font.weight == FontWeight::Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(description, font.pointSize * PANGO_SCALE);
  return description;
}

// The length of the UTF-8 sequence that starts with `lead`; 1 for a byte that starts none.
size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

cairo_surface_t* surfaceOf(const Bitmap& bitmap) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < bitmap.height; ++y) {
    std::memcpy(data + static_cast<ptrdiff_t>(y) * stride, &bitmap.pixels[static_cast<size_t>(y) * bitmap.width],
                static_cast<size_t>(bitmap.width) * 4);
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

void setSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

bool isColourFont(PangoFont* font) {
  hb_font_t* shaper = font ? pango_font_get_hb_font(font) : nullptr;
  if (!shaper) return false;
  hb_face_t* face = hb_font_get_face(shaper);
  return hb_ot_color_has_png(face) || hb_ot_color_has_layers(face) || hb_ot_color_has_svg(face);
}

// The text model gives an emoji one em, where the colour font's pictures are wider (about 1.25 em); each run drawn
// from a colour font is scaled so that its widest picture is one em, as measured.
void scaleColourRunsToOneEm(PangoLayout* pango) {
  PangoAttrList* scaled = nullptr;
  PangoLayoutIter* runs = pango_layout_get_iter(pango);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs);
    if (!run || !isColourFont(run->item->analysis.font)) continue;
    // In ems from the shaper's own scale: the font's described size is its bitmaps' size, not the size drawn.
    hb_font_t* shaper = pango_font_get_hb_font(run->item->analysis.font);
    int emX = 0;
    int emY = 0;
    hb_font_get_scale(shaper, &emX, &emY);
    if (emX <= 0) continue;
    double widest = 0;
    for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
      const PangoGlyph glyph = run->glyphs->glyphs[i].glyph;
      if (glyph >= PANGO_GLYPH_EMPTY) continue;  // nothing drawn, or an empty box
      widest = std::max(widest, hb_font_get_glyph_h_advance(shaper, glyph) / static_cast<double>(emX));
    }
    if (widest <= 1) continue;
    PangoAttribute* scale = pango_attr_scale_new(1 / widest);
    scale->start_index = static_cast<guint>(run->item->offset);
    scale->end_index = static_cast<guint>(run->item->offset + run->item->length);
    if (!scaled) {
      PangoAttrList* given = pango_layout_get_attributes(pango);
      scaled = given ? pango_attr_list_copy(given) : pango_attr_list_new();
    }
    pango_attr_list_insert(scaled, scale);
  } while (pango_layout_iter_next_run(runs));
  pango_layout_iter_free(runs);
  if (!scaled) return;
  pango_layout_set_attributes(pango, scaled);
  pango_attr_list_unref(scaled);
}

}  // namespace

struct GraphicsContext::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Color fill = Color::blackColor();
  Color stroke = Color::blackColor();
  double lineWidth = 1;
  std::vector<cairo_pattern_t*> recordings;

  ~Impl() {
    for (cairo_pattern_t* p : recordings) cairo_pattern_destroy(p);
  }

  // Draws the pixel rectangle `src` of `image` into the point rectangle `dst`.
  void drawSlice(cairo_surface_t* image, double sx, double sy, double sw, double sh, const Rect& dst, double alpha,
                 const std::optional<Color>& tint) {
    if (sw <= 0 || sh <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / sw, dst.height() / sh);
    // The part alone, so that filtering at its edges repeats its own pixels, not its neighbours'.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(image, sx, sy, sw, sh);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_surface_destroy(part);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    if (tint) {
      cairo_set_source_rgba(cr, tint->red, tint->green, tint->blue, tint->alpha * alpha);
      cairo_mask(cr, pattern);
    } else {
      cairo_set_source(cr, pattern);
      cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
  }
};

GraphicsContext::GraphicsContext(Size size, Opacity opacity, double scale)
    : impl_(std::make_unique<Impl>()), size_(size), scale_(scale > 0 ? scale : Screen::mainScale()) {
  int w = std::max(1, static_cast<int>(std::ceil(std::max(0.0, size.width) * scale_ - 1e-9)));
  int h = std::max(1, static_cast<int>(std::ceil(std::max(0.0, size.height) * scale_ - 1e-9)));
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  impl_->cr = cairo_create(impl_->surface);
  if (opacity == Opacity::Opaque) {
    cairo_set_source_rgb(impl_->cr, 0, 0, 0);
    cairo_paint(impl_->cr);
  }
  cairo_scale(impl_->cr, scale_, scale_);
}

GraphicsContext::~GraphicsContext() {
  cairo_destroy(impl_->cr);
  cairo_surface_destroy(impl_->surface);
}

void GraphicsContext::saveState() { cairo_save(impl_->cr); }
void GraphicsContext::restoreState() { cairo_restore(impl_->cr); }
void GraphicsContext::translate(double dx, double dy) { cairo_translate(impl_->cr, dx, dy); }
void GraphicsContext::scaleBy(double sx, double sy) { cairo_scale(impl_->cr, sx, sy); }
void GraphicsContext::setFillColor(const Color& color) { impl_->fill = color; }
void GraphicsContext::setStrokeColor(const Color& color) { impl_->stroke = color; }
void GraphicsContext::setLineWidth(double width) { impl_->lineWidth = width; }
void GraphicsContext::moveTo(Point p) { cairo_move_to(impl_->cr, p.x, p.y); }
void GraphicsContext::lineTo(Point p) { cairo_line_to(impl_->cr, p.x, p.y); }
void GraphicsContext::closePath() { cairo_close_path(impl_->cr); }
void GraphicsContext::addRect(const Rect& r) { cairo_rectangle(impl_->cr, r.x(), r.y(), r.width(), r.height()); }

void GraphicsContext::addRoundedRect(const Rect& r, double radius) {
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    addRect(r);
    return;
  }
  constexpr double kPi = std::numbers::pi;
  cairo_t* cr = impl_->cr;
  cairo_new_sub_path(cr);
  cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -kPi / 2, 0);
  cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, kPi / 2);
  cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, kPi / 2, kPi);
  cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void GraphicsContext::addEllipse(const Rect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  cairo_t* cr = impl_->cr;
  cairo_save(cr);
  cairo_translate(cr, r.midX(), r.midY());
  cairo_scale(cr, r.width() / 2, r.height() / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  cairo_restore(cr);
}

void GraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool positive) {
  if (positive) {
    cairo_arc(impl_->cr, center.x, center.y, radius, startAngle, endAngle);
  } else {
    cairo_arc_negative(impl_->cr, center.x, center.y, radius, startAngle, endAngle);
  }
}

void GraphicsContext::fillPath() {
  setSource(impl_->cr, impl_->fill);
  cairo_fill(impl_->cr);
}

void GraphicsContext::strokePath() {
  setSource(impl_->cr, impl_->stroke);
  cairo_set_line_width(impl_->cr, impl_->lineWidth);
  cairo_stroke(impl_->cr);
}

void GraphicsContext::clipToPath() { cairo_clip(impl_->cr); }

void GraphicsContext::fillRect(const Rect& rect) {
  addRect(rect);
  fillPath();
}

void GraphicsContext::clipToRect(const Rect& rect) {
  addRect(rect);
  clipToPath();
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, double alpha, std::optional<Color> tint) {
  const Bitmap& bitmap = image.bitmap();
  if (bitmap.empty() || rect.width() <= 0 || rect.height() <= 0) return;
  if (image.renderingMode() != ImageRenderingMode::AlwaysTemplate) tint.reset();
  cairo_surface_t* surface = surfaceOf(bitmap);
  const double s = image.scale();
  const EdgeInsets caps = image.capInsets();
  if (caps == EdgeInsets{}) {
    impl_->drawSlice(surface, 0, 0, bitmap.width, bitmap.height, rect, alpha, tint);
  } else {
    // Nine parts: the corners keep their size, the edges stretch one way and the middle both.
    const double srcX[4] = {0, caps.left * s, bitmap.width - caps.right * s, static_cast<double>(bitmap.width)};
    const double srcY[4] = {0, caps.top * s, bitmap.height - caps.bottom * s, static_cast<double>(bitmap.height)};
    // Drawn smaller than its caps, the caps shrink in proportion and meet, as the phone draws them, rather than
    // overlapping and spilling out of the rectangle.
    const double shrinkX = caps.left + caps.right > rect.width() ? rect.width() / (caps.left + caps.right) : 1;
    const double shrinkY = caps.top + caps.bottom > rect.height() ? rect.height() / (caps.top + caps.bottom) : 1;
    const double dstX[4] = {rect.minX(), rect.minX() + caps.left * shrinkX, rect.maxX() - caps.right * shrinkX,
                            rect.maxX()};
    const double dstY[4] = {rect.minY(), rect.minY() + caps.top * shrinkY, rect.maxY() - caps.bottom * shrinkY,
                            rect.maxY()};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        impl_->drawSlice(surface, srcX[col], srcY[row], srcX[col + 1] - srcX[col], srcY[row + 1] - srcY[row],
                         Rect(dstX[col], dstY[row], dstX[col + 1] - dstX[col], dstY[row + 1] - dstY[row]), alpha, tint);
      }
    }
  }
  cairo_surface_destroy(surface);
}

void GraphicsContext::drawText(const platform::AttributedString& text, const TextLayout& layout, const Rect& box,
                               TextAlignment alignment, const Font& font, const Color& color) {
  if (layout.lines.empty()) return;
  cairo_t* cr = impl_->cr;
  PangoLayout* pango = pango_cairo_create_layout(cr);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(pango_layout_get_context(pango), options);
  cairo_font_options_destroy(options);
  PangoFontDescription* description = fontDescription(font);
  pango_layout_set_font_description(pango, description);
  pango_font_description_free(description);

  const std::string& s = text.string();
  double top = box.y();
  for (const TextLine& line : layout.lines) {
    // Pango ends a text at a NUL byte, and a text may hold one (a peer's message): it is drawn as the control
    // picture U+2400, a mark as other control characters get, and what follows it is drawn too. `at` says where
    // each byte of the line lies in what pango is given.
    std::string shown;
    std::vector<size_t> at;
    at.reserve(line.end - line.begin + 1);
    for (size_t i = line.begin; i < line.end; ++i) {
      at.push_back(shown.size());
      if (s[i] == '\0') {
        shown += kNulPicture;
      } else {
        shown += s[i];
      }
    }
    at.push_back(shown.size());
    if (line.truncated) shown += "\u2026";
    PangoAttrList* attributes = pango_attr_list_new();
    auto clampIndex = [&](size_t index) {
      return static_cast<guint>(at[std::clamp(index, line.begin, line.end) - line.begin]);
    };
    for (const auto& run : text.runs()) {
      guint start = clampIndex(run.location);
      guint end = clampIndex(run.location + run.length);
      if (run.location + run.length >= line.end && line.truncated) end = static_cast<guint>(shown.size());
      if (start >= end) continue;
      const auto& a = run.attributes;
      if (a.foregroundColor) {
        auto to16 = [](double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535)); };
        PangoAttribute* fg = pango_attr_foreground_new(to16(a.foregroundColor->red), to16(a.foregroundColor->green),
                                                       to16(a.foregroundColor->blue));
        fg->start_index = start;
        fg->end_index = end;
        pango_attr_list_insert(attributes, fg);
        PangoAttribute* alpha = pango_attr_foreground_alpha_new(to16(a.foregroundColor->alpha));
        alpha->start_index = start;
        alpha->end_index = end;
        pango_attr_list_insert(attributes, alpha);
      }
      if (a.font && a.font->pointSize > 0) {
        PangoAttribute* size = pango_attr_size_new_absolute(static_cast<int>(a.font->pointSize * PANGO_SCALE));
        size->start_index = start;
        size->end_index = end;
        pango_attr_list_insert(attributes, size);
      }
    }
    pango_layout_set_text(pango, shown.c_str(), static_cast<int>(shown.size()));
    pango_layout_set_attributes(pango, attributes);
    pango_attr_list_unref(attributes);
    scaleColourRunsToOneEm(pango);

    double x = box.x();
    if (alignment == TextAlignment::Center) x = box.x() + (box.width() - line.width) / 2;
    if (alignment == TextAlignment::Right) x = box.maxX() - line.width;
    double baseline = pango_layout_get_baseline(pango) / static_cast<double>(PANGO_SCALE);
    // The drawn glyphs may run a little wider than the text model measured the line (the CJK font's Latin letters,
    // "#", "*" and "…" are wider than the model's); such a line is drawn narrowed to its measured width, so the
    // view sized by the measurement shows all of it rather than cutting its end off.
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(pango, &ink, &logical);
    const double drawnEnd = std::max(ink.x + ink.width, logical.x + logical.width) / static_cast<double>(PANGO_SCALE);
    cairo_save(cr);
    cairo_translate(cr, x, top + line.ascender - baseline);
    if (line.width > 0 && drawnEnd > line.width) cairo_scale(cr, line.width / drawnEnd, 1);
    setSource(cr, color);
    cairo_move_to(cr, 0, 0);
    pango_cairo_show_layout(cr, pango);
    cairo_restore(cr);
    top += line.height + layout.lineSpacing;
  }
  g_object_unref(pango);
}

std::vector<std::string> GraphicsContext::charactersWithoutGlyph(std::string_view text, const Font& font) {
  std::vector<std::string> missing;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* pango = pango_cairo_create_layout(cr);
  PangoFontDescription* description = fontDescription(font);
  pango_layout_set_font_description(pango, description);
  pango_font_description_free(description);
  for (size_t at = 0; at < text.size();) {
    const size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
    const std::string character(text.substr(at, length));
    at += length;
    pango_layout_set_text(pango, character.c_str(), static_cast<int>(character.size()));
    if (pango_layout_get_unknown_glyphs_count(pango) > 0 &&
        std::find(missing.begin(), missing.end(), character) == missing.end()) {
      missing.push_back(character);
    }
  }
  g_object_unref(pango);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return missing;
}

void GraphicsContext::beginTransparencyLayer() { cairo_push_group(impl_->cr); }

void GraphicsContext::endTransparencyLayer(double alpha) {
  cairo_pop_group_to_source(impl_->cr);
  cairo_paint_with_alpha(impl_->cr, alpha);
}

void GraphicsContext::beginRecording(const Rect& rect) {
  cairo_save(impl_->cr);
  clipToRect(rect);
  cairo_push_group(impl_->cr);
}

void GraphicsContext::endRecording() {
  impl_->recordings.push_back(cairo_pop_group(impl_->cr));
  cairo_restore(impl_->cr);
}

void GraphicsContext::paintRecording() {
  if (impl_->recordings.empty()) return;
  cairo_pattern_t* pattern = impl_->recordings.back();
  impl_->recordings.pop_back();
  cairo_set_source(impl_->cr, pattern);
  cairo_paint(impl_->cr);
  cairo_pattern_destroy(pattern);
}

ImagePtr GraphicsContext::makeImage() const {
  cairo_surface_flush(impl_->surface);
  int w = cairo_image_surface_get_width(impl_->surface);
  int h = cairo_image_surface_get_height(impl_->surface);
  int stride = cairo_image_surface_get_stride(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  Bitmap bitmap(w, h);
  for (int y = 0; y < h; ++y) {
    std::memcpy(&bitmap.pixels[static_cast<size_t>(y) * w], data + static_cast<ptrdiff_t>(y) * stride,
                static_cast<size_t>(w) * 4);
  }
  return std::make_shared<Image>(std::move(bitmap), scale_);
}

namespace {
thread_local std::vector<std::unique_ptr<GraphicsContext>> imageContexts;
}  // namespace

void beginImageContext(Size size, Opacity opacity, double scale) {
  imageContexts.push_back(std::make_unique<GraphicsContext>(size, opacity, scale));
}

GraphicsContext* currentContext() { return imageContexts.empty() ? nullptr : imageContexts.back().get(); }

ImagePtr imageFromCurrentImageContext() { return imageContexts.empty() ? nullptr : imageContexts.back()->makeImage(); }

void endImageContext() {
  if (!imageContexts.empty()) imageContexts.pop_back();
}

}  // namespace ui
