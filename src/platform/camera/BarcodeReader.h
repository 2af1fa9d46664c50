// Reading and making barcodes with zxing-cpp: the decoder of camera frames and still pictures, and the QR writer
// that tests and tools make their pictures with. The library lives in the app's barcode module
// (BarcodeModule.h), opened on the first use; when it cannot be opened nothing is read or made. Failures are
// values; the library's exceptions stay inside. Any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Bitmap.h"

struct VelmoBarcodeModule;

namespace platform::camera {

// The symbologies a decoder can report. MicroQRCode and Other are formats the app has no name for.
enum class BarcodeFormat {
  Aztec,
  Codabar,
  Code39,
  Code93,
  Code128,
  DataMatrix,
  EAN8,
  EAN13,
  ITF,
  MaxiCode,
  PDF417,
  QRCode,
  RSS14,
  RSSExpanded,
  UPCA,
  UPCE,
  UPCEANExtension,
  MicroQRCode,
  Other,
};

struct DecodedBarcode {
  BarcodeFormat format = BarcodeFormat::Other;
  std::string text;  // UTF-8
};

struct BarcodeReadLimits {
  // Larger pictures are not looked at: a camera frame or an album picture of a phone is far smaller, and the
  // decoder's time and memory grow with the pixels.
  int maxSide = 4096;
  long long maxPixels = 4096LL * 4096LL;
  // A longer text is no code this app reads (a QR code holds at most 7,089 digits).
  size_t maxTextBytes = 8192;
};

// The first barcode of any format found in the picture, with the multi-format reader's default hints. A
// transparent pixel counts as white paper. None when nothing is found, the picture is empty or beyond the
// limits, or the text is too long.
std::optional<DecodedBarcode> readBarcode(const ui::Bitmap& picture, const BarcodeReadLimits& limits = {});

// A QR code of `text` (UTF-8), black on white with a quiet zone of at least `margin` pixels, scaled to `side`
// pixels square (at least the code's own size). None when the text does not fit in a QR code or `side` is not
// between 21 and 4096.
std::optional<ui::Bitmap> makeQRCode(std::string_view text, int side, int margin = 16);

// A barcode module file, opened on the first read or write and then kept open for the life of the program.
class BarcodeLibrary {
 public:
  explicit BarcodeLibrary(std::string path);
  BarcodeLibrary(const BarcodeLibrary&) = delete;
  BarcodeLibrary& operator=(const BarcodeLibrary&) = delete;

  // The app's own module, the one its build makes; readBarcode and makeQRCode above use it.
  static BarcodeLibrary& shared();

  std::optional<DecodedBarcode> read(const ui::Bitmap& picture, const BarcodeReadLimits& limits = {});
  std::optional<ui::Bitmap> makeQRCode(std::string_view text, int side, int margin = 16);
  // Why the module cannot be used (it is opened now if it was not yet); empty when it can.
  std::string loadError();

 private:
  // Null when the module cannot be used.
  const VelmoBarcodeModule* module();

  std::string path_;
  std::once_flag once_;
  const VelmoBarcodeModule* module_ = nullptr;
  std::string error_;
};

}  // namespace platform::camera
