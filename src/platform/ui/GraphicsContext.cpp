/*
 * Implements the offscreen drawing context on cairo. Each context owns an ARGB32 image surface
 * sized in device pixels, and a cairo context scaled so callers draw in points. Fill and stroke
 * colours are kept aside and become cairo's source only when a path is filled or stroked. Images
 * are copied into temporary cairo surfaces and drawn whole or as nine stretched parts, with inner
 * edges snapped to pixels. Transparency layers and recordings use cairo groups and must be ended
 * in the order they were begun. A thread-local stack owns the platform's image contexts.
 */
#include "platform/ui/GraphicsContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Screen.h"
#include "platform/ui/TextDrawing.h"

namespace ui {
namespace {

cairo_surface_t* surfaceOf(const Bitmap& bitmap) {
  // Creates a surface and copies the bitmap's rows into it. If the create fails, the surface is
  // returned with its error status and nothing copied; the caller destroys it either way.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  // Flushed before its data is written directly and marked dirty afterwards, as cairo requires for
  // direct pixel access.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // Copied row by row, because cairo's stride may be wider than the bitmap's 4 bytes per pixel.
  for (int y = 0; y < bitmap.height; ++y) {
    std::memcpy(data + static_cast<ptrdiff_t>(y) * stride, &bitmap.pixels[static_cast<size_t>(y) * bitmap.width],
                static_cast<size_t>(bitmap.width) * 4);
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

void setSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// Moves the edges where a stretched picture's parts meet (`dst[1]` and `dst[2]`, x when `across`, else y) to whole
// device pixels. Parts meeting inside a pixel would each cover it partly, and two partial coverages together leave
// the pixel lighter than either part: a seam across the picture. An edge with no part on one side (a cap of 0)
// stays where the picture ends, and none leaves the picture's rectangle.
void snapInnerEdges(cairo_t* cr, const double (&src)[4], double (&dst)[4], bool across) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return;  // turned: no edge of a part lies along the pixel grid
  const double scale = across ? m.xx : m.yy;
  const double offset = across ? m.x0 : m.y0;
  // A zero scale would divide by zero in the snapping below.
  if (scale == 0) return;
  // Taking min and max keeps the clamp range valid whichever way dst runs.
  const double low = std::min(dst[0], dst[3]);
  const double high = std::max(dst[0], dst[3]);
  for (int i : {1, 2}) {
    // An edge that coincides with an end of the picture, where a cap is 0, is left alone.
    if (src[i] <= src[0] || src[i] >= src[3]) continue;
    // Snapped in device space and brought back: at scale 2 and offset 0, an edge at 10.3 points
    // falls at 20.6 pixels, rounds to 21, and becomes 10.5 points.
    dst[i] = std::clamp((std::round(dst[i] * scale + offset) - offset) / scale, low, high);
  }
}

}  // namespace

struct GraphicsContext::Impl {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  // Colours set here reach cairo only when a path is filled or stroked, since cairo holds a single
  // source.
  Color fill = Color::blackColor();
  Color stroke = Color::blackColor();
  double lineWidth = 1;
  // Groups popped by endRecording and not yet painted; the destructor releases any that are left.
  std::vector<cairo_pattern_t*> recordings;

  ~Impl() {
    for (cairo_pattern_t* p : recordings) cairo_pattern_destroy(p);
  }

  // Draws the pixel rectangle `src` of `image` into the point rectangle `dst`.
  void drawSlice(cairo_surface_t* image, double sx, double sy, double sw, double sh, const Rect& dst, double alpha,
                 const std::optional<Color>& tint) {
    // Empty source or destination parts draw nothing; this skips the parts of a zero cap.
    if (sw <= 0 || sh <= 0 || dst.width() <= 0 || dst.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    // After the clip, the transform maps source pixel (0,0) to dst's corner and stretches: 10
    // pixels drawn into 30 points scale by 3.
    cairo_translate(cr, dst.x(), dst.y());
    cairo_scale(cr, dst.width() / sw, dst.height() / sh);
    // The part alone, so that filtering at its edges repeats its own pixels, not its neighbours'.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(image, sx, sy, sw, sh);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    // The pattern holds its own reference to the part, so the part can be released here.
    cairo_surface_destroy(part);
    // Padding repeats the edge pixels past the part instead of transparency, so stretched edges do
    // not fade.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    if (tint) {
      // A template image lends only its alpha: the tint, at the caller's alpha, is painted through
      // it.
      cairo_set_source_rgba(cr, tint->red, tint->green, tint->blue, tint->alpha * alpha);
      cairo_mask(cr, pattern);
    } else {
      cairo_set_source(cr, pattern);
      cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pattern);
    // Undoes the clip and transform the slice set.
    cairo_restore(cr);
  }
};

GraphicsContext::GraphicsContext(Size size, Opacity opacity, double scale)
    : impl_(std::make_unique<Impl>()), size_(size), scale_(scale > 0 ? scale : Screen::mainScale()) {
  // Converts to device pixels, rounding up with a tolerance so a size that is whole after scaling
  // gets no extra column from float error. For example, 100.5 points at scale 2 is 201 pixels, and
  // an empty size still gets one pixel.
  int w = std::max(1, static_cast<int>(std::ceil(std::max(0.0, size.width) * scale_ - 1e-9)));
  int h = std::max(1, static_cast<int>(std::ceil(std::max(0.0, size.height) * scale_ - 1e-9)));
  impl_->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  impl_->cr = cairo_create(impl_->surface);
  // Painted before scaling; otherwise a new image surface starts transparent.
  if (opacity == Opacity::Opaque) {
    cairo_set_source_rgb(impl_->cr, 0, 0, 0);
    cairo_paint(impl_->cr);
  }
  // From here on, all drawing is in points.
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
  // The radius is limited to half the shorter side: a 20 by 10 rect with radius 6 uses 5. A
  // non-positive result gives a plain rectangle.
  radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  if (radius <= 0) {
    addRect(r);
    return;
  }
  constexpr double kPi = std::numbers::pi;
  cairo_t* cr = impl_->cr;
  // Starts a new sub-path so no line joins it to the previous point; the arcs then run clockwise
  // on screen from the top right corner.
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
  // The path is kept in device space, so restoring afterwards keeps the ellipse while undoing the
  // scale for later drawing.
  cairo_save(cr);
  cairo_translate(cr, r.midX(), r.midY());
  cairo_scale(cr, r.width() / 2, r.height() / 2);
  cairo_new_sub_path(cr);
  // A unit circle, stretched by the scale to the rect's half width and half height.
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
  // The stored fill colour becomes cairo's source only now; cairo_fill then clears the path.
  setSource(impl_->cr, impl_->fill);
  cairo_fill(impl_->cr);
}

void GraphicsContext::strokePath() {
  setSource(impl_->cr, impl_->stroke);
  // Line width is likewise applied only at stroke time.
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
  // Only template images are tinted; others draw in their own colours.
  if (image.renderingMode() != ImageRenderingMode::AlwaysTemplate) tint.reset();
  // A fresh cairo surface for each call, destroyed at the end.
  cairo_surface_t* surface = surfaceOf(bitmap);
  const double s = image.scale();
  const EdgeInsets caps = image.capInsets();
  // Without caps, the image is one part stretched to rect.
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
    double dstX[4] = {rect.minX(), rect.minX() + caps.left * shrinkX, rect.maxX() - caps.right * shrinkX, rect.maxX()};
    double dstY[4] = {rect.minY(), rect.minY() + caps.top * shrinkY, rect.maxY() - caps.bottom * shrinkY, rect.maxY()};
    // Snapped against the current transform, so edges fall on device pixels whatever the context's
    // scale.
    snapInnerEdges(impl_->cr, srcX, dstX, true);
    snapInnerEdges(impl_->cr, srcY, dstY, false);
    // Row and column i run between edges i and i+1 of each array.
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
  text_drawing::drawLines(impl_->cr, text, layout, box, alignment, font, color);
}

std::vector<std::string> GraphicsContext::charactersWithoutGlyph(std::string_view text, const Font& font) {
  return text_drawing::charactersWithoutGlyph(text, font);
}

void GraphicsContext::beginTransparencyLayer() { cairo_push_group(impl_->cr); }

void GraphicsContext::endTransparencyLayer(double alpha) {
  // The group is composed once with alpha, so parts that overlap inside it are not faded twice.
  cairo_pop_group_to_source(impl_->cr);
  cairo_paint_with_alpha(impl_->cr, alpha);
}

void GraphicsContext::beginRecording(const Rect& rect) {
  // Saved first so that endRecording's restore lifts the clip.
  cairo_save(impl_->cr);
  clipToRect(rect);
  cairo_push_group(impl_->cr);
}

void GraphicsContext::endRecording() {
  // The group is popped before the restore because it was pushed inside the saved state.
  impl_->recordings.push_back(cairo_pop_group(impl_->cr));
  cairo_restore(impl_->cr);
}

void GraphicsContext::paintRecording() {
  if (impl_->recordings.empty()) return;
  // The latest recording is painted first; nothing happens when none is left.
  cairo_pattern_t* pattern = impl_->recordings.back();
  impl_->recordings.pop_back();
  cairo_set_source(impl_->cr, pattern);
  cairo_paint(impl_->cr);
  // Released once painted, so each recording is painted at most once.
  cairo_pattern_destroy(pattern);
}

// The whole picture.
ImagePtr GraphicsContext::makeImage() const { return makeImage({{0, 0}, size_}); }

ImagePtr GraphicsContext::makeImage(const Rect& area) const {
  // Flushed so that pending drawing is in the data read below.
  cairo_surface_flush(impl_->surface);
  const int w = cairo_image_surface_get_width(impl_->surface);
  const int h = cairo_image_surface_get_height(impl_->surface);
  const int stride = cairo_image_surface_get_stride(impl_->surface);
  const unsigned char* data = cairo_image_surface_get_data(impl_->surface);
  // The pixels the area touches, within the picture.
  auto edge = [this](double v, int limit, bool up) {
    // Left and top round down, right and bottom round up, each with a tolerance so float error
    // does not take in a neighbouring pixel, then clamped to the surface. At scale 2, x from 10.25
    // to 20.25 covers pixels 20 up to 41.
    const double at = up ? std::ceil(v * scale_ - 1e-9) : std::floor(v * scale_ + 1e-9);
    return static_cast<int>(std::clamp(at, 0.0, static_cast<double>(limit)));
  };
  const int left = edge(area.minX(), w, false);
  const int top = edge(area.minY(), h, false);
  // The max keeps width and height at least 0 for an area outside the picture.
  const int right = std::max(left, edge(area.maxX(), w, true));
  const int bottom = std::max(top, edge(area.maxY(), h, true));
  // The rows appended as they are copied, not cleared first: a screen's picture is megabytes.
  Bitmap bitmap;
  bitmap.width = right - left;
  bitmap.height = bottom - top;
  bitmap.pixels.reserve(static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height));
  for (int y = top; y < bottom; ++y) {
    // Each row starts `left` pixels in, and rows are stride bytes apart.
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride) + left;
    bitmap.pixels.insert(bitmap.pixels.end(), row, row + bitmap.width);
  }
  // Made at the context's scale, so the image has the area's size in points.
  return std::make_shared<Image>(std::move(bitmap), scale_);
}

namespace {
// One stack per thread; each context is owned by the stack and destroyed when popped.
thread_local std::vector<std::unique_ptr<GraphicsContext>> imageContexts;
}  // namespace

void beginImageContext(Size size, Opacity opacity, double scale) {
  imageContexts.push_back(std::make_unique<GraphicsContext>(size, opacity, scale));
}

GraphicsContext* currentContext() { return imageContexts.empty() ? nullptr : imageContexts.back().get(); }

ImagePtr imageFromCurrentImageContext() { return imageContexts.empty() ? nullptr : imageContexts.back()->makeImage(); }

void endImageContext() {
  // Popping destroys the context and its picture, so the image must be taken before.
  if (!imageContexts.empty()) imageContexts.pop_back();
}

}  // namespace ui
