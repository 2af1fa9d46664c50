#include "support/TestPictures.h"

#include <gif_lib.h>

#include <utility>

#include "platform/camera/BarcodeReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"

namespace velmo_test {

std::string solidPng(int width, int height, const ui::Color& color) {
  ui::Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.setColorAt(x, y, color);
  }
  return *ui::pngRepresentation(ui::Image(bitmap, 1));
}

std::string qrCodePng(const std::string& text, int side) {
  auto code = platform::camera::makeQRCode(text, side);
  if (!code) return {};
  return *ui::pngRepresentation(ui::Image(std::move(*code), 1));
}

namespace {

int testPicturesAppendGif(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

}  // namespace

std::string gifMovie(const std::vector<int>& delays) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, testPicturesAppendGif, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, 4, 2, 2, 0, map);
  EGifSetGifVersion(gif, true);
  for (size_t i = 0; i < delays.size(); ++i) {
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delays[i], NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    EGifPutImageDesc(gif, 0, 0, 4, 2, false, nullptr);
    std::vector<GifPixelType> pixels(8, static_cast<GifPixelType>(i % 4));
    EGifPutLine(gif, pixels.data(), 8);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

Reply pngReply(std::string bytes) {
  Reply reply;
  reply.contentType = "image/png";
  reply.body = std::move(bytes);
  return reply;
}

}  // namespace velmo_test
