/*
 * Turns a camera sample's pixel buffer into an opaque picture. The buffer is locked, its size
 * checked against its row length and data size, each 4-byte pixel copied into a bitmap with alpha
 * forced full, and the buffer unlocked on every path after the lock.
 */
#include "chatkit/XHVideoOutputSampleBufferFactory.h"

#include <cstdint>

#include "platform/ui/Bitmap.h"

ui::ImagePtr XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(
    const platform::camera::SampleBuffer& sampleBuffer) {
  const auto& buffer = sampleBuffer.imageBuffer;
  if (!buffer) return nullptr;
  buffer->lockBaseAddress();
  const size_t bytesPerRow = buffer->bytesPerRow();
  const int width = buffer->width();
  const int height = buffer->height();
  const uint8_t* base = buffer->baseAddress();
  // Rows must hold width × 4 bytes and the data must hold height whole rows: a frame 640 wide
  // needs at least 2560 bytes per row.
  if (!base || width <= 0 || height <= 0 || bytesPerRow < static_cast<size_t>(width) * 4 ||
      buffer->dataSize() / bytesPerRow < static_cast<size_t>(height)) {
    buffer->unlockBaseAddress();
    return nullptr;
  }
  ui::Bitmap bitmap(width, height);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = base + static_cast<size_t>(y) * bytesPerRow;
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = row + static_cast<size_t>(x) * 4;
      // Little-endian 32-bit pixels with the alpha byte skipped: blue, green, red, then the ignored byte.
      bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
          0xff000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
    }
  }
  buffer->unlockBaseAddress();
  return std::make_shared<const ui::Image>(std::move(bitmap), 1);
}
