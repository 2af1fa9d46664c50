/*
 * Builds picture bytes for tests: PNGs encoded by the app's own image code, GIFs written with
 * giflib into a string, and a hand-assembled PNG whose small compressed data inflates to a large
 * all-zero picture. The GIF writer collects output through a callback appending to the string
 * handed to EGifOpen; the bomb is chunked by hand with zlib's deflate and CRC.
 */
#include "support/TestPictures.h"

#include <gif_lib.h>
#include <zlib.h>

#include <cstdint>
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
  // Empty bytes when the app's QR writer makes no code for `text`.
  if (!code) return {};
  return *ui::pngRepresentation(ui::Image(std::move(*code), 1));
}

namespace {

// giflib's output hook: appends each block to the string given to EGifOpen as user data and
// reports the whole length as written.
int testPicturesAppendGif(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

}  // namespace

std::string gif(int width, int height, const std::vector<GifFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, testPicturesAppendGif, &error);
  GifColorType colors[4] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  // The graphics control extension each frame carries needs GIF89a.
  EGifSetGifVersion(gif, true);
  for (const GifFrame& frame : frames) {
    // Not disposing leaves each frame in place so the next is drawn over it, and its transparent
    // index lets that lower frame show through.
    GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, frame.delay, frame.transparent};
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // A short pixel list leaves the rest at index 0, red; a long one is cut at width × height.
    for (size_t k = 0; k < pixels.size() && k < frame.pixels.size(); ++k) {
      pixels[k] = static_cast<GifPixelType>(frame.pixels[k]);
    }
    EGifPutLine(gif, pixels.data(), static_cast<int>(pixels.size()));
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

std::string gifMovie(const std::vector<int>& delays) {
  std::vector<GifFrame> frames;
  for (size_t i = 0; i < delays.size(); ++i) {
    // Eight pixels fill the 4 × 2 picture; frame 5, for one, is index 1, blue.
    frames.push_back({delays[i], NO_TRANSPARENT_COLOR, std::vector<int>(8, static_cast<int>(i % 4))});
  }
  return gif(4, 2, frames);
}

namespace {

void appendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void appendChunk(std::string& out, const char* type, const std::string& data) {
  appendBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  // PNG's CRC covers the type and the data but not the length.
  appendBigEndian(out, static_cast<uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

}  // namespace

std::string pngBomb(int width, int height) {
  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  appendBigEndian(header, static_cast<uint32_t>(width));
  appendBigEndian(header, static_cast<uint32_t>(height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
  appendChunk(png, "IHDR", header);
  // Every row: filter byte 0 and transparent black pixels, compressed row by row at the best level.
  z_stream stream{};
  deflateInit(&stream, Z_BEST_COMPRESSION);
  // Each row is the filter byte plus four zero bytes a pixel: width 8192 gives 32769 bytes.
  const std::string row(1 + static_cast<size_t>(width) * 4, '\0');
  std::string compressed;
  char buffer[64 * 1024];
  for (int y = 0; y < height; ++y) {
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    stream.avail_in = static_cast<uInt>(row.size());
    // Only the last row finishes the stream; earlier rows may stay buffered inside zlib.
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      compressed.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  appendChunk(png, "IDAT", compressed);
  appendChunk(png, "IEND", "");
  return png;
}

Reply pngReply(std::string bytes) {
  Reply reply;
  reply.contentType = "image/png";
  reply.body = std::move(bytes);
  return reply;
}

}  // namespace velmo_test
