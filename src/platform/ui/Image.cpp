/*
 * Builds immutable images from bundles, files, encoded bytes or frames, and derives new ones by
 * copying the object and changing one field, so derived forms share pixel storage. A PNG read from
 * a file keeps only its bytes in a shared Encoded record until bitmap() decodes them once for
 * every image sharing it and frees the bytes. Images found by name are cached per Process under a
 * bundle path and name key.
 */
#include "platform/ui/Image.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/bundle/Bundle.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ImageCodec.h"

namespace ui {
namespace {

// Images loaded by name, kept for the life of the Process as the platform's image cache does.
class NamedImageCache {
 public:
  std::mutex mutex;
  std::map<std::string, ImagePtr, std::less<>> images;
};

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

ImagePtr loadNamed(std::string_view name, const platform::Bundle& bundle) {
  std::string_view base = name;
  std::vector<std::string_view> types;
  size_t dot = name.rfind('.');
  // Only a dot past the first character of a name without a slash splits off an extension;
  // ".hidden" keeps its whole name and tries every type.
  if (dot != std::string_view::npos && dot > 0 && name.find('/') == std::string_view::npos) {
    base = name.substr(0, dot);
    types.push_back(name.substr(dot + 1));
  } else {
    types = {"png", "jpg", "jpeg", "gif"};
  }
  std::string plain(base);
  // A name already ending in "@2x" is not tried with a second suffix.
  bool named2x = endsWith(plain, "@2x");
  for (std::string_view type : types) {
    for (std::string_view directory : {std::string_view("images"), std::string_view()}) {
      if (!named2x) {
        if (auto path = bundle.pathForResource(plain + "@2x", type, directory)) {
          if (auto image = Image::withContentsOfFile(path->string())) return image;
        }
      }
      if (auto path = bundle.pathForResource(plain, type, directory)) {
        if (auto image = Image::withContentsOfFile(path->string())) return image;
      }
    }
  }
  return nullptr;
}

}  // namespace

// A file's bytes until the first use of its pixels, then the pixels only.
struct Image::Encoded {
  std::once_flag once;
  // Set after the decode so isDecoded() can read it without taking the mutex.
  std::atomic<bool> decoded{false};
  std::mutex mutex;  // guards `bytes` and `bitmap`
  std::string bytes;
  std::shared_ptr<const Bitmap> bitmap;
};

namespace {

// The header promised this size; a body that does not keep the promise shows nothing rather than another
// picture's worth of pixels.
Bitmap decodedAtSize(std::string_view bytes, int width, int height) {
  auto pixels = decodeImage(bytes);
  // A failed decode, or a body whose size differs from the header's, gives a blank bitmap of the
  // header's size, so width_ and height_ stay true for the pixels.
  if (!pixels || pixels->width != width || pixels->height != height) return Bitmap(width, height);
  return std::move(*pixels);
}

}  // namespace

// A scale of zero or less is taken as 1, so size() never divides by it.
Image::Image(Bitmap bitmap, double scale)
    : bitmap_(std::make_shared<const Bitmap>(std::move(bitmap))),
      width_(bitmap_->width),
      height_(bitmap_->height),
      scale_(scale > 0 ? scale : 1) {}

Image::Image(Bitmap bitmap, double scale, Size size) : Image(std::move(bitmap), scale) {
  if (size.width > 0 && size.height > 0) stretchedTo_ = size;
}

Image::Image(std::shared_ptr<Encoded> encoded, int width, int height, double scale)
    : encoded_(std::move(encoded)), width_(width), height_(height), scale_(scale > 0 ? scale : 1) {}

const Bitmap& Image::bitmap() const {
  if (bitmap_) return *bitmap_;
  Encoded& encoded = *encoded_;
  // The decode runs once across every image sharing the record; the mutex keeps pixelsForOneUse
  // from reading bytes or bitmap mid-change.
  std::call_once(encoded.once, [&] {
    std::lock_guard lock(encoded.mutex);
    encoded.bitmap = std::make_shared<const Bitmap>(decodedAtSize(encoded.bytes, width_, height_));
    // Swapping with an empty string releases the buffer's memory, which clear() alone need not do.
    std::string().swap(encoded.bytes);
    encoded.decoded = true;
  });
  return *encoded.bitmap;
}

std::shared_ptr<const Bitmap> Image::pixelsForOneUse() const {
  if (bitmap_) return bitmap_;
  std::lock_guard lock(encoded_->mutex);
  if (encoded_->bitmap) return encoded_->bitmap;
  // Decodes anew on each call while undecoded, holding the mutex throughout, and stores nothing,
  // so isDecoded() stays false.
  return std::make_shared<const Bitmap>(decodedAtSize(encoded_->bytes, width_, height_));
}

bool Image::isDecoded() const { return bitmap_ || encoded_->decoded; }

ImagePtr Image::named(std::string_view name) { return named(name, platform::Bundle::main()); }

ImagePtr Image::named(std::string_view name, const platform::Bundle& bundle) {
  if (name.empty()) return nullptr;
  auto& cache = platform::Process::current().singleton<NamedImageCache>();
  const std::string key = bundle.bundlePath().string() + '\n' + std::string(name);
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.images.find(key); it != cache.images.end()) return it->second;
  }
  // Loading runs outside the lock; a failed load is not cached and is tried again next time.
  ImagePtr loaded = loadNamed(name, bundle);
  if (!loaded) return nullptr;
  // A copy is named, not the loaded image, which is const; the copy shares its pixels or Encoded
  // record.
  auto named = std::make_shared<Image>(*loaded);
  named->name_ = std::string(name);
  std::lock_guard lock(cache.mutex);
  // If another thread stored the key first, emplace keeps that entry and both callers get the same
  // image.
  return cache.images.emplace(key, std::move(named)).first->second;
}

ImagePtr Image::withData(std::string_view bytes, double scale) {
  auto bitmap = decodeImage(bytes);
  if (!bitmap) return nullptr;
  return std::make_shared<Image>(std::move(*bitmap), scale);
}

ImagePtr Image::withContentsOfFile(const std::string& path) {
  // A picture of the container (a chat's photo) is read as its other files are: only a regular file, without
  // waiting on a FIFO, and owner-only once read back.
  auto bytes = platform::fs::readFile(path);
  if (!bytes) return nullptr;
  std::string stem = path;
  if (size_t dot = stem.rfind('.'); dot != std::string::npos && stem.find('/', dot) == std::string::npos) {
    stem.resize(dot);
  }
  const double scale = endsWith(stem, "@2x") ? 2 : 1;
  // Only a PNG whose header passes the size limits stays encoded; any other file is decoded now.
  if (auto size = pngPixelSize(*bytes)) {
    auto encoded = std::make_shared<Encoded>();
    encoded->bytes = std::move(*bytes);
    return std::shared_ptr<Image>(new Image(std::move(encoded), size->width, size->height, scale));
  }
  return withData(*bytes, scale);
}

ImagePtr Image::animated(std::vector<ImagePtr> frames, double durationSeconds) {
  if (frames.empty() || !frames.front()) return nullptr;
  auto image = std::make_shared<Image>(*frames.front());
  image->name_.clear();
  image->frames_ = std::move(frames);
  image->duration_ = durationSeconds;
  return image;
}

Size Image::size() const {
  if (stretchedTo_.width > 0) return stretchedTo_;
  return {width_ / scale_, height_ / scale_};
}

Color Image::colorAtPoint(Point p) const {
  const Size points = size();
  // At scale 2, point (5.5, 3) reads pixel (11, 6); 10 pixels stretched over 100 points read point
  // 55 at pixel 5.
  const double perPointX = stretchedTo_.width > 0 ? width_ / points.width : scale_;
  const double perPointY = stretchedTo_.width > 0 ? height_ / points.height : scale_;
  return bitmap().colorAt(static_cast<int>(std::floor(p.x * perPointX)), static_cast<int>(std::floor(p.y * perPointY)));
}

bool Image::isResizable() const { return capInsets_ != EdgeInsets{}; }

ImagePtr Image::resizableImageWithCapInsets(EdgeInsets insets) const {
  auto image = std::make_shared<Image>(*this);
  image->capInsets_ = insets;
  // Frames are dropped, so a resizable form of an animated image is a still of its first frame.
  image->frames_.clear();
  return image;
}

ImagePtr Image::stretchableImage(double leftCapWidth, double topCapHeight) const {
  Size s = size();
  // One pixel in points, 0.5 at scale 2: a 20-point-wide image with a left cap of 9 gets 20 − 9 −
  // 0.5 = 10.5 as the inset from its width; a zero cap leaves its opposite inset zero.
  double pixel = 1 / scale_;
  EdgeInsets insets{topCapHeight, leftCapWidth, topCapHeight > 0 ? std::max(0.0, s.height - topCapHeight - pixel) : 0,
                    leftCapWidth > 0 ? std::max(0.0, s.width - leftCapWidth - pixel) : 0};
  return resizableImageWithCapInsets(insets);
}

ImagePtr Image::imageWithRenderingMode(ImageRenderingMode mode) const {
  auto image = std::make_shared<Image>(*this);
  image->renderingMode_ = mode;
  return image;
}

}  // namespace ui
