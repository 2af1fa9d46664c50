// Offscreen drawing into a bitmap at a scale, in points with the origin at the top left: paths, fills,
// clipping, images and text. Images are taken from it at any time. Besides contexts made directly, there is the
// platform's stack of image contexts (beginImageContext … endImageContext) that drawing helpers use; the stack
// belongs to the calling thread. Not shared between threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/AttributedString.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLayout.h"

namespace ui {

enum class Opacity { NotOpaque, Opaque };

class GraphicsContext {
 public:
  // A bitmap of `size` points at `scale` (0 or less: the main screen's), cleared to transparent or, when
  // opaque, to black.
  GraphicsContext(Size size, Opacity opacity, double scale);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  Size size() const { return size_; }
  double scale() const { return scale_; }

  void saveState();
  void restoreState();
  void translate(double dx, double dy);
  void scaleBy(double sx, double sy);

  void setFillColor(const Color& color);
  void setStrokeColor(const Color& color);
  void setLineWidth(double width);

  // The current path; filling, stroking and clipping consume it.
  void moveTo(Point p);
  void lineTo(Point p);
  void closePath();
  void addRect(const Rect& rect);
  void addRoundedRect(const Rect& rect, double radius);
  void addEllipse(const Rect& rect);
  // An arc about `center` from `startAngle` to `endAngle` (radians from the x axis towards the bottom), with
  // increasing angle when `positive`, else decreasing; joined to the current point by a line when there is one.
  void addArc(Point center, double radius, double startAngle, double endAngle, bool positive);
  void fillPath();
  void strokePath();
  void clipToPath();

  void fillRect(const Rect& rect);
  void clipToRect(const Rect& rect);

  // Draws `image` scaled into `rect`, its cap insets kept unscaled, at `alpha`; a template image is drawn as
  // `tint` through the image's alpha.
  void drawImage(const Image& image, const Rect& rect, double alpha = 1, std::optional<Color> tint = std::nullopt);

  // Draws the lines of `layout` (made from `text` with `font`) from the top of `box`, each placed by
  // `alignment`; characters whose run sets no colour are drawn in `color`, emoji in their own colours. Each line
  // keeps within the width the layout measured it at, narrowed where its glyphs would run wider.
  void drawText(const platform::AttributedString& text, const TextLayout& layout, const Rect& box,
                TextAlignment alignment, const Font& font, const Color& color);

  // The characters of `text` that drawing in `font` shows as an empty box, because none of the app's fonts has a glyph
  // for them, or not at all, because the font that has one draws it blank; each once, in the order they come.
  // Spaces, controls and format characters are meant to show nothing and are not named.
  static std::vector<std::string> charactersWithoutGlyph(std::string_view text, const Font& font);

  // Everything drawn until the matching end is composed at once with `alpha`.
  void beginTransparencyLayer();
  void endTransparencyLayer(double alpha);

  // Draws what follows, up to the matching end, aside (clipped to `rect`) instead of into the picture; the
  // latest such drawing is put into the picture later by paintRecording. Recordings nest.
  void beginRecording(const Rect& rect);
  void endRecording();
  void paintRecording();

  // What has been drawn so far, at the context's scale.
  ImagePtr makeImage() const;
  // What has been drawn so far within `area` (points of the whole picture, whatever the current transform), at
  // the context's scale: a look at part of the picture costs that part only.
  ImagePtr makeImage(const Rect& area) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Size size_;
  double scale_;
};

// The image context stack of the calling thread.
void beginImageContext(Size size, Opacity opacity, double scale);
// The innermost open image context; null when none is open. Owned by the stack.
GraphicsContext* currentContext();
// The current context's picture; null when none is open.
ImagePtr imageFromCurrentImageContext();
// Closes the innermost image context; nothing when none is open.
void endImageContext();

}  // namespace ui
