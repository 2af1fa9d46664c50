// The boundary between the app and its barcode module, a shared library of ours around zxing-cpp that is
// opened on the first scan: the barcode library is large, and most runs never scan, so it is not loaded with
// the app. Plain C types only, so that nothing of either side's C++ crosses the boundary; the module keeps the
// library's exceptions inside.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Raised whenever the table below changes shape; the app refuses a module of another version.
constexpr int kVelmoBarcodeModuleVersion = 1;

enum VelmoBarcodeReadResult : int {
  kVelmoBarcodeNotFound = 0,
  kVelmoBarcodeFound = 1,
  // A code was found whose text does not fit in the caller's buffer.
  kVelmoBarcodeTooLong = 2,
};

// Receives a written code's modules, row by row, one byte each (non-zero: ink); called at most once.
typedef void (*VelmoBarcodeModulesSink)(void* context, int width, int height, const uint8_t* modules);

struct VelmoBarcodeModule {
  int version;
  // Looks for the first barcode of any format in `width` × `height` grey levels with the multi-format reader's
  // default hints. On kVelmoBarcodeFound the text (UTF-8) is in `text`, its length in `textLength` and the
  // format, a value of platform::camera::BarcodeFormat, in `format`.
  int (*read)(const uint8_t* grey, int width, int height, char* text, size_t textCapacity, size_t* textLength,
              int* format);
  // Encodes `text` (UTF-8) as a QR code of at least `side` pixels square with a quiet zone of `margin`, and
  // hands its modules to `sink`. Zero when the text does not fit in a QR code.
  int (*makeQRCode)(const char* text, size_t length, int side, int margin, void* context, VelmoBarcodeModulesSink sink);
};

// The module's one exported symbol.
#define VELMO_BARCODE_MODULE_ENTRY "velmo_barcode_module"
typedef const VelmoBarcodeModule* (*VelmoBarcodeModuleEntry)(void);
}
