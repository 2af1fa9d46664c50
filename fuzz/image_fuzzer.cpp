// Pictures as downloads and the bundle hand them over: PNG, JPEG and GIF from bytes, every frame of a GIF, and a
// PNG file read lazily, its pixels decoded on first use. Every decode is forced, and a decoded picture has the
// size its image states.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzProcess.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"

namespace {

void checkPixels(const ui::Image& image) {
  const ui::Bitmap& bitmap = image.bitmap();
  if (bitmap.width != image.pixelWidth() || bitmap.height != image.pixelHeight()) std::abort();
  if (bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto& app = velmo_fuzz::process();
  static const std::string file = (app.container() / "fuzz-picture.png").string();
  const std::string_view bytes = velmo_fuzz::text(data, size);

  if (auto image = ui::Image::withData(bytes)) checkPixels(*image);
  if (auto frames = ui::decodeGifFrames(bytes)) {
    for (const auto& frame : *frames) {
      if (frame.image) checkPixels(*frame.image);
    }
  }
  if (ui::pngPixelSize(bytes)) {
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    if (auto image = ui::Image::withContentsOfFile(file)) checkPixels(*image);
  }
  return 0;
}
