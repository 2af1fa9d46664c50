/*
 * Loads the barcode module once per BarcodeLibrary and passes it pictures and QR requests through
 * its table of C functions. read() checks the picture against the limits, turns premultiplied ARGB
 * into one grey byte per pixel, and copies the module's text and format back after bounding both.
 * makeQRCode() passes a sink that turns the module's bytes into a black-and-white bitmap. Both go
 * through module(), whose outcome (a table or an error) is fixed by the first call. readBarcode
 * and makeQRCode use the shared library named at build time.
 */
#include "platform/camera/BarcodeReader.h"

#include <dlfcn.h>

#include <cstdint>
#include <vector>

#include "platform/camera/BarcodeModule.h"
#include "platform/runtime/Console.h"

#ifndef VELMO_BARCODE_MODULE_PATH
#error "the build names the barcode module's file"
#endif

namespace platform::camera {

namespace {

// The picture as grey levels, laid on white paper: the bitmap is premultiplied, so a transparent pixel would
// otherwise read as black ink.
std::vector<uint8_t> luminance(const ui::Bitmap& picture) {
  std::vector<uint8_t> grey(picture.pixels.size());
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t argb = picture.pixels[i];
    // paper is how much of the white background shows through: 255 for a transparent pixel and 0
    // for an opaque one. It is added to each premultiplied channel.
    const unsigned paper = 255 - (argb >> 24);
    const unsigned r = ((argb >> 16) & 0xff) + paper;
    const unsigned g = ((argb >> 8) & 0xff) + paper;
    const unsigned b = (argb & 0xff) + paper;
    // The weights add up to 1024, so the shift by 10 divides them out and 0x200 rounds to nearest.
    // A fully transparent pixel gives r=g=b=255 and (1024·255 + 512) >> 10 = 255, white; opaque
    // black gives 512 >> 10 = 0.
    grey[i] = static_cast<uint8_t>((306 * r + 601 * g + 117 * b + 0x200) >> 10);
  }
  return grey;
}

struct MadeCode {
  std::optional<ui::Bitmap> picture;
};

void takeModules(void* context, int width, int height, const uint8_t* modules) {
  auto& made = *static_cast<MadeCode*>(context);
  // Sizes outside 1..4096 or a null array leave made.picture empty. makeQRCode then returns none
  // even though the module reported success.
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || modules == nullptr) return;
  ui::Bitmap picture(width, height);
  // Reads one module byte per bitmap pixel in row order: ink becomes opaque black and anything
  // else opaque white.
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = modules[i] ? 0xff000000u : 0xffffffffu;
  made.picture = std::move(picture);
}

}  // namespace

BarcodeLibrary::BarcodeLibrary(std::string path) : path_(std::move(path)) {}

BarcodeLibrary& BarcodeLibrary::shared() {
  static BarcodeLibrary library(VELMO_BARCODE_MODULE_PATH);
  return library;
}

const VelmoBarcodeModule* BarcodeLibrary::module() {
  // call_once runs the load a single time even when many threads call at once. Later calls return
  // the stored module_ or null without retrying, and error_ is written only in here.
  std::call_once(once_, [this] {
    // Never closed: a module's code may still be on some thread's stack, and it costs nothing once loaded.
    void* handle = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      error_ = why != nullptr ? why : "cannot open " + path_;
    } else if (auto entry = reinterpret_cast<VelmoBarcodeModuleEntry>(::dlsym(handle, VELMO_BARCODE_MODULE_ENTRY));
               entry == nullptr) {
      error_ = path_ + " is no barcode module";
    } else if (const VelmoBarcodeModule* table = entry(); table == nullptr ||
                                                          table->version != kVelmoBarcodeModuleVersion ||
                                                          table->read == nullptr || table->makeQRCode == nullptr) {
      error_ = path_ + " is a barcode module of another version";
    } else {
      module_ = table;
    }
    if (module_ == nullptr) consoleLog("the barcode reader is not available, no code can be read: %s", error_.c_str());
  });
  return module_;
}

std::string BarcodeLibrary::loadError() {
  // Forces the load attempt, so error_ is settled before it is read.
  module();
  return error_;
}

std::optional<DecodedBarcode> BarcodeLibrary::read(const ui::Bitmap& picture, const BarcodeReadLimits& limits) {
  // The limits are checked before module(), so an oversized picture never causes the library to be
  // opened. The size test also makes luminance produce exactly width × height bytes for the
  // module.
  if (picture.empty() || picture.width > limits.maxSide || picture.height > limits.maxSide ||
      static_cast<long long>(picture.width) * picture.height > limits.maxPixels ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {
    return std::nullopt;
  }
  const VelmoBarcodeModule* reader = module();
  if (reader == nullptr) return std::nullopt;
  const std::vector<uint8_t> grey = luminance(picture);
  // The buffer's size caps the text. A longer code comes back as kVelmoBarcodeTooLong, which, like
  // NotFound, yields none.
  std::string text(limits.maxTextBytes, '\0');
  size_t length = 0;
  int format = static_cast<int>(BarcodeFormat::Other);
  // A length larger than the buffer is treated as no result, so resize never reaches past what the
  // module could have written.
  if (reader->read(grey.data(), picture.width, picture.height, text.data(), text.size(), &length, &format) !=
          kVelmoBarcodeFound ||
      length > text.size()) {
    return std::nullopt;
  }
  text.resize(length);
  // A format the enum does not have, such as 42 or -1, is reported as Other.
  if (format < 0 || format > static_cast<int>(BarcodeFormat::Other)) format = static_cast<int>(BarcodeFormat::Other);
  return DecodedBarcode{static_cast<BarcodeFormat>(format), std::move(text)};
}

std::optional<ui::Bitmap> BarcodeLibrary::makeQRCode(std::string_view text, int side, int margin) {
  // These are the header's bounds for side; a bad size is refused without opening the module.
  if (side < 21 || side > 4096 || margin < 0) return std::nullopt;
  const VelmoBarcodeModule* writer = module();
  if (writer == nullptr) return std::nullopt;
  MadeCode made;
  if (writer->makeQRCode(text.data(), text.size(), side, margin, &made, takeModules) == 0) return std::nullopt;
  return std::move(made.picture);
}

std::optional<DecodedBarcode> readBarcode(const ui::Bitmap& picture, const BarcodeReadLimits& limits) {
  return BarcodeLibrary::shared().read(picture, limits);
}

std::optional<ui::Bitmap> makeQRCode(std::string_view text, int side, int margin) {
  return BarcodeLibrary::shared().makeQRCode(text, side, margin);
}

}  // namespace platform::camera
