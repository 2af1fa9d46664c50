/*
 * Reads and writes single pixels, converting between straight colours and the stored premultiplied
 * ARGB words. Coordinates outside the bitmap read as clear, and writes to them are ignored.
 */
#include "platform/ui/Bitmap.h"

#include <algorithm>
#include <cmath>

namespace ui {

Color Bitmap::colorAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color::clearColor();
  uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  double a = ((p >> 24) & 0xFF) / 255.0;
  if (a == 0) return Color::clearColor();
  // Dividing by alpha undoes the premultiplication, and min caps rounding overshoot. For example,
  // alpha byte 128 with red byte 64 reads as red 0.5.
  auto channel = [&](int shift) { return std::min(1.0, ((p >> shift) & 0xFF) / 255.0 / a); };
  return {channel(16), channel(8), channel(0), a};
}

void Bitmap::setColorAt(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  // Each channel is multiplied by the clamped alpha before it is rounded to a byte. For example,
  // red 1.0 at alpha 0.5 stores lround(127.5) = 128, with alpha also 128, so it reads back as 1.0.
  auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  double a = std::clamp(c.alpha, 0.0, 1.0);
  pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
      (byte(a) << 24) | (byte(c.red * a) << 16) | (byte(c.green * a) << 8) | byte(c.blue * a);
}

}  // namespace ui
