// Pixels of an image: 32-bit premultiplied ARGB in native byte order, row by row without padding (the layout
// cairo draws into). A value; any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/Color.h"

namespace ui {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  Bitmap() = default;
  Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}

  bool empty() const { return width <= 0 || height <= 0; }
  // The colour of one pixel, not premultiplied; clear outside the bitmap.
  Color colorAt(int x, int y) const;
  void setColorAt(int x, int y, const Color& color);
};

}  // namespace ui
