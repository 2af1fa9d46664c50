#include "chatkit/ImageUtility.h"

#include "platform/fs/FileManager.h"
#include "platform/imaging/SharedDecoder.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImageCodec.h"

namespace image_utility {

ui::ImagePtr decode(const ui::ImagePtr& image) {
  if (!image) return nullptr;
  const ui::Size size = image->size();
  if (size.width < 1 || size.height < 1) return nullptr;
  ui::GraphicsContext context(size, ui::Opacity::NotOpaque, 1.0);
  context.drawImage(*image, ui::Rect{0, 0, size.width, size.height});
  return context.makeImage();
}

ui::ImagePtr fastImageWithData(std::string_view data) {
  // The platform decoder hands back pixels already in memory at scale 1, which is what a drawing pass would
  // make of them; drawing them again would only copy them.
  // A photo reaches its bubble, both caches and the browser: one set of pixels serves them all.
  return platform::imaging::decodeShared(data);
}

ui::ImagePtr fastImageWithContentsOfFile(const std::string& path) {
  auto bytes = platform::fs::readFile(path);
  return bytes ? fastImageWithData(*bytes) : nullptr;
}

}  // namespace image_utility
