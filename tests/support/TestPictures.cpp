#include "support/TestPictures.h"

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

Reply pngReply(std::string bytes) {
  Reply reply;
  reply.contentType = "image/png";
  reply.body = std::move(bytes);
  return reply;
}

}  // namespace velmo_test
