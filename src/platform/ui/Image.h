// Immutable images: pixels at a scale (a 2x image of 24 × 40 pixels is 12 × 20 points), with the name it was
// loaded by, stretchable cap insets, a rendering mode and, for an animated image, its frames. Shared, never
// changed after it is made: derived forms are new images over the same pixels. Any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Geometry.h"

namespace platform {
class Bundle;
}

namespace ui {

class Image;
using ImagePtr = std::shared_ptr<const Image>;

enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

class Image {
 public:
  Image(Bitmap bitmap, double scale);
  // Pixels kept at less than the image's resolution, stretched over `size` points when drawn (a blurred
  // picture, which has no detail to lose by it); `scale` is the resolution the image stands for.
  Image(Bitmap bitmap, double scale, Size size);

  // The bundle image of that name: "name" or "name.ext", looked for as the 2x file ("name@2x.png") first and
  // then the plain one, in the bundle's "images" folder and then its top; without an extension PNG, then JPEG,
  // then GIF. Loaded images are cached per Process. Null when there is no such image or it does not decode.
  // Main thread.
  static ImagePtr named(std::string_view name);
  // The same, in another bundle (such as a component's "ProgressHUD.bundle").
  static ImagePtr named(std::string_view name, const platform::Bundle& bundle);
  // The image of a PNG, JPEG or GIF file's bytes (a GIF's first frame); null when they do not decode.
  static ImagePtr withData(std::string_view bytes, double scale = 1);
  // A file's image; a name ending in "@2x" before its extension gives scale 2. Null when unreadable. A PNG's
  // size comes from its header and its pixels are decoded on first use, as phones do, so images loaded but
  // never drawn cost no pixel memory; a PNG whose body then fails to decode shows as transparent.
  static ImagePtr withContentsOfFile(const std::string& path);
  // An image that shows `frames` in turn over `durationSeconds`; it looks like its first frame. Null for no
  // frames.
  static ImagePtr animated(std::vector<ImagePtr> frames, double durationSeconds);

  // In points.
  Size size() const;
  double scale() const { return scale_; }
  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  // The pixels, decoded now if they were not yet.
  const Bitmap& bitmap() const;
  // The pixels for a caller that needs them once (an effect made from this image): those in memory when the
  // image is decoded, else decoded for this call only, so that an image seen only through the effect never
  // holds its pixels.
  std::shared_ptr<const Bitmap> pixelsForOneUse() const;
  // Whether the pixels are in memory; for tests and measurements.
  bool isDecoded() const;
  // The colour at a point of the image (its pixel there), for tests.
  Color colorAtPoint(Point p) const;

  // The name `named` found it by; empty for images made otherwise.
  const std::string& name() const { return name_; }
  const EdgeInsets& capInsets() const { return capInsets_; }
  bool isResizable() const;
  ImageRenderingMode renderingMode() const { return renderingMode_; }
  const std::vector<ImagePtr>& images() const { return frames_; }
  double duration() const { return duration_; }

  // The same pixels stretched between fixed caps when drawn larger or smaller.
  ImagePtr resizableImageWithCapInsets(EdgeInsets insets) const;
  // The classic form: the right cap is the left one plus one pixel column's worth, likewise the bottom.
  ImagePtr stretchableImage(double leftCapWidth, double topCapHeight) const;
  ImagePtr imageWithRenderingMode(ImageRenderingMode mode) const;

 private:
  struct Encoded;
  Image(std::shared_ptr<Encoded> encoded, int width, int height, double scale);

  std::shared_ptr<const Bitmap> bitmap_;  // null while an encoded image is not decoded
  std::shared_ptr<Encoded> encoded_;      // shared with the images derived from this one
  int width_ = 0;
  int height_ = 0;
  double scale_ = 1;
  Size stretchedTo_;  // empty unless the pixels are stretched over a size of their own
  std::string name_;
  EdgeInsets capInsets_;
  ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
  std::vector<ImagePtr> frames_;
  double duration_ = 0;
};

}  // namespace ui
