// The barcode module: zxing-cpp behind the plain table of BarcodeModule.h. Built as a shared library of its own
// and opened by the app on the first scan; nothing else of the app is linked into it.
#include <cstring>
#include <exception>
#include <string>

#include "platform/camera/BarcodeModule.h"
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

#include <vector>

namespace {

using platform::camera::BarcodeFormat;

// Maps zxing-cpp's format onto the module's BarcodeFormat. DataBar and DataBarExpanded become
// RSS14 and RSSExpanded, and any library format without a case here reads as Other instead of
// failing.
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

// Decodes at most one barcode from a grey image with one luminance byte per pixel. It reports the
// text's byte length and the mapped format through the out-parameters and returns one of the
// kVelmoBarcode result codes.
int readCode(const uint8_t* grey, int width, int height, char* text, size_t textCapacity, size_t* textLength,
             int* format) {
  // `text` is not checked here: it is written only when the result is non-empty and fits in
  // textCapacity.
  if (grey == nullptr || width <= 0 || height <= 0 || textLength == nullptr || format == nullptr) {
    return kVelmoBarcodeNotFound;
  }
  // No library exception may cross this C table, so any throw reads as NotFound.
  try {
    const ZXing::ImageView view(grey, width, height, ZXing::ImageFormat::Lum);
    const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints());
    if (!result.isValid()) return kVelmoBarcodeNotFound;
    // The text is UTF-8 because ZX_USE_UTF8 is set above.
    const std::string found = result.text();
    *textLength = found.size();
    *format = static_cast<int>(ourFormat(result.format()));
    // Length and format are set before this check, so the caller learns the size it needs. For
    // example, a 40-byte text with a capacity of 32 returns TooLong with *textLength 40, and
    // `text` is left untouched. No terminating NUL is ever written.
    if (found.size() > textCapacity) return kVelmoBarcodeTooLong;
    if (!found.empty()) std::memcpy(text, found.data(), found.size());
    return kVelmoBarcodeFound;
  } catch (...) {
    return kVelmoBarcodeNotFound;
  }
}

// Encodes the bytes as a QR code of the requested side and margin, then hands the module grid to
// `sink` once. Returns 1 on success and 0 on bad arguments, an empty matrix or a library
// exception.
int makeCode(const char* text, size_t length, int side, int margin, void* context, VelmoBarcodeModulesSink sink) {
  // A null text is accepted only with length 0, and it encodes as the empty string.
  if ((text == nullptr && length > 0) || sink == nullptr) return 0;
  try {
    const ZXing::BitMatrix modules = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                         .setMargin(margin)
                                         .setEncoding(ZXing::CharacterSet::UTF8)
                                         .encode(std::string(text == nullptr ? "" : text, length), side, side);
    if (modules.width() <= 0 || modules.height() <= 0) return 0;
    // The sizes are multiplied as size_t so the product cannot overflow int. For example, a
    // 100×100 matrix gives 10000 bytes, and row y starts at y*100.
    std::vector<uint8_t> rows(static_cast<size_t>(modules.width()) * static_cast<size_t>(modules.height()));
    for (int y = 0; y < modules.height(); ++y) {
      for (int x = 0; x < modules.width(); ++x) {
        rows[static_cast<size_t>(y) * static_cast<size_t>(modules.width()) + static_cast<size_t>(x)] =
            modules.get(x, y) ? 1 : 0;
      }
    }
    // `rows` is local, so the pointer is valid only during the sink call, and the sink must copy
    // what it keeps.
    sink(context, modules.width(), modules.height(), rows.data());
    return 1;
  } catch (...) {
    return 0;
  }
}

// The table has static storage, so the pointer handed out stays valid for as long as the library
// is loaded.
constexpr VelmoBarcodeModule kModule = {kVelmoBarcodeModuleVersion, readCode, makeCode};

}  // namespace

// C linkage and default visibility let this be looked up by its unmangled name. It returns the
// same table on every call.
extern "C" __attribute__((visibility("default"))) const VelmoBarcodeModule* velmo_barcode_module() { return &kModule; }
