// Writes the demo scale's binding code as a picture: devices/scale-code.png, the QR code printed on the
// development server's demo scale. The text must stay the one in src/devserver/DemoData.h (kScaleCode); a test
// reads the picture back and compares.
#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <cairo.h>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "devices/scale-code.png";
  const std::string code = "authcode:VLM-S1-2026&rmac=8CDE521A037F";
  constexpr int kSide = 360;
  try {
    const ZXing::BitMatrix modules =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(24).encode(code, kSide, kSide);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, modules.width(), modules.height());
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int y = 0; y < modules.height(); ++y) {
      for (int x = 0; x < modules.width(); ++x) {
        if (modules.get(x, y)) cairo_rectangle(cr, x, y, 1, 1);
      }
    }
    cairo_fill(cr);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, out);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot write %s\n", out);
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cannot encode the code: %s\n", error.what());
    return 1;
  }
  std::printf("wrote %s\n", out);
  return 0;
}
