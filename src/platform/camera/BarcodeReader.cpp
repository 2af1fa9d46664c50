#include "platform/camera/BarcodeReader.h"

// The library's text accessors hand back UTF-8 with this set; its other form is a wide string.
#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

#include <cstdint>
#include <exception>
#include <vector>

namespace platform::camera {

namespace {

BarcodeFormat ourFormat(ZXing::BarcodeFormat format) {
  using Z = ZXing::BarcodeFormat;
  switch (format) {
    case Z::Aztec:
      return BarcodeFormat::Aztec;
    case Z::Codabar:
      return BarcodeFormat::Codabar;
    case Z::Code39:
      return BarcodeFormat::Code39;
    case Z::Code93:
      return BarcodeFormat::Code93;
    case Z::Code128:
      return BarcodeFormat::Code128;
    case Z::DataBar:
      return BarcodeFormat::RSS14;
    case Z::DataBarExpanded:
      return BarcodeFormat::RSSExpanded;
    case Z::DataMatrix:
      return BarcodeFormat::DataMatrix;
    case Z::EAN8:
      return BarcodeFormat::EAN8;
    case Z::EAN13:
      return BarcodeFormat::EAN13;
    case Z::ITF:
      return BarcodeFormat::ITF;
    case Z::MaxiCode:
      return BarcodeFormat::MaxiCode;
    case Z::PDF417:
      return BarcodeFormat::PDF417;
    case Z::QRCode:
      return BarcodeFormat::QRCode;
    case Z::UPCA:
      return BarcodeFormat::UPCA;
    case Z::UPCE:
      return BarcodeFormat::UPCE;
    case Z::MicroQRCode:
      return BarcodeFormat::MicroQRCode;
    default:
      return BarcodeFormat::Other;
  }
}

// The picture as grey levels, laid on white paper: the bitmap is premultiplied, so a transparent pixel would
// otherwise read as black ink.
std::vector<uint8_t> luminance(const ui::Bitmap& picture) {
  std::vector<uint8_t> grey(picture.pixels.size());
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t argb = picture.pixels[i];
    const unsigned paper = 255 - (argb >> 24);
    const unsigned r = ((argb >> 16) & 0xff) + paper;
    const unsigned g = ((argb >> 8) & 0xff) + paper;
    const unsigned b = (argb & 0xff) + paper;
    grey[i] = static_cast<uint8_t>((306 * r + 601 * g + 117 * b + 0x200) >> 10);
  }
  return grey;
}

}  // namespace

std::optional<DecodedBarcode> readBarcode(const ui::Bitmap& picture, const BarcodeReadLimits& limits) {
  if (picture.empty() || picture.width > limits.maxSide || picture.height > limits.maxSide ||
      static_cast<long long>(picture.width) * picture.height > limits.maxPixels ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
    return std::nullopt;
  }
  try {
    const std::vector<uint8_t> grey = luminance(picture);
    const ZXing::ImageView view(grey.data(), picture.width, picture.height, ZXing::ImageFormat::Lum);
    const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints());
    if (!result.isValid()) return std::nullopt;
    DecodedBarcode found{ourFormat(result.format()), result.text()};
    if (found.text.size() > limits.maxTextBytes) return std::nullopt;
    return found;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<ui::Bitmap> makeQRCode(std::string_view text, int side, int margin) {
  if (side < 21 || side > 4096 || margin < 0) return std::nullopt;
  try {
    const ZXing::BitMatrix modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                         .setMargin(margin)
                                         .setEncoding(ZXing::CharacterSet::UTF8)
                                         .encode(std::string(text), side, side);
    if (modules.width() <= 0 || modules.height() <= 0 || modules.width() > 4096 || modules.height() > 4096) {
      return std::nullopt;
    }
    ui::Bitmap picture(modules.width(), modules.height());
    for (int y = 0; y < modules.height(); ++y) {
      for (int x = 0; x < modules.width(); ++x) {
        picture.pixels[static_cast<size_t>(y) * static_cast<size_t>(picture.width) + static_cast<size_t>(x)] =
            modules.get(x, y) ? 0xff000000u : 0xffffffffu;
      }
    }
    return picture;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform::camera
