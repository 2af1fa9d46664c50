/*
 * Decodes PNG, JPEG and GIF bytes into bitmaps of premultiplied ARGB pixels held as 32-bit words,
 * and encodes images back to PNG or JPEG. decodeImage picks a decoder by the leading signature
 * bytes, and every decoder checks the stated dimensions against ImageDecodeLimits before it
 * allocates pixels. The libpng and libjpeg calls sit in functions that take all their outputs and
 * buffers by pointer, so an error's longjmp skips no destructor; the thin wrappers around them own
 * those objects. GIF frames are drawn onto one canvas in turn, applying each frame's disposal, and
 * each frame is kept as a full copy of that canvas.
 */
#include "platform/ui/ImageCodec.h"

#include <cairo.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fs/FileManager.h"

namespace ui {
namespace {

// --- PNG: read through libpng, written through cairo --------------------------------------------------------------

// Bytes being read by a decoder that asks for them piece by piece (the PNG and GIF readers), and how far it has
// come.
struct ReadCursor {
  // `offset` never exceeds the size of `bytes`, so the remaining count computed by the read
  // callbacks cannot wrap.
  std::string_view bytes;
  size_t offset = 0;
};

cairo_status_t writePng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Zero or negative sides fail here, so no caller builds an empty or negative-sized bitmap from a
// header.
bool withinLimits(long long width, long long height, const ImageDecodeLimits& limits) {
  return width > 0 && height > 0 && width <= limits.maxSide && height <= limits.maxSide &&
         width * height <= limits.maxPixels;
}

// Reads four bytes with the first most significant: bytes 00 00 01 00 give 256.
uint32_t bigEndian32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A short read raises a libpng error rather than returning partial data, so a truncated file fails
// the whole decode.
void pngRead(png_structp png, png_bytep out, size_t length) {
  auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
  if (cursor->bytes.size() - cursor->offset < length) png_error(png, "truncated");
  std::memcpy(out, cursor->bytes.data() + cursor->offset, length);
  cursor->offset += length;
}

// Jumps back to the setjmp in decodePngInto; warnings are discarded by pngQuiet.
void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuiet(png_structp, png_const_charp) {}

// A colour channel times an alpha, rounded as cairo rounds it, so that pictures come out as they did when cairo
// read them.
uint32_t premultiplied(uint32_t alpha, uint32_t channel) {
  // Rounds alpha × channel / 255 to nearest: alpha 128 and channel 255 give 32768, then (32768 +
  // 128) >> 8 = 128.
  const uint32_t product = alpha * channel + 0x80;
  return (product + (product >> 8)) >> 8;
}

// Decodes straight into the bitmap's own pixels (as R, G, B, A bytes, the same four bytes a pixel) and turns them
// into premultiplied ARGB where they lie: a picture is held once while it is read, not in a reader's buffer and
// then again in the bitmap. Kept apart from every object with a destructor: libpng's errors longjmp out of this
// frame.
bool decodePngInto(ReadCursor* input, const ImageDecodeLimits* limits, Bitmap* out, std::vector<png_bytep>* rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // setjmp returns nonzero when pngFail jumps back, so every later libpng error lands here and
  // frees both structs.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_set_read_fn(png, input, pngRead);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int depth = 0;
  int colorType = 0;
  int interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
  // Checked before any pixel memory is made, since the header sets the bitmap size.
  if (!withinLimits(width, height, *limits)) png_error(png, "too large");
  // Every kind of PNG becomes 8-bit RGBA; no gamma is applied.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // The filler adds an opaque alpha byte to images without one, so every row is four bytes a
  // pixel.
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // The rows are read straight into the bitmap's 32-bit pixels, so any other row size would run
  // past or short of them.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4) png_error(png, "unexpected row layout");
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  *out = Bitmap(w, h);
  rows->resize(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    (*rows)[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(&out->pixels[static_cast<size_t>(y) * w]);
  }
  // Interlaced images are assembled by libpng across its passes into these same rows.
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Each word is read byte by byte in memory order, R, G, B, A as libpng wrote them, then
  // rewritten as one ARGB value.
  for (uint32_t& pixel : out->pixels) {
    const auto* rgba = reinterpret_cast<const unsigned char*>(&pixel);
    const uint32_t alpha = rgba[3];
    uint32_t red = rgba[0];
    uint32_t green = rgba[1];
    uint32_t blue = rgba[2];
    // With full alpha the rounding gives back each channel itself, so the step is skipped.
    if (alpha != 0xff) {
      red = premultiplied(alpha, red);
      green = premultiplied(alpha, green);
      blue = premultiplied(alpha, blue);
    }
    pixel = alpha << 24 | red << 16 | green << 8 | blue;
  }
  return true;
}

std::optional<Bitmap> decodePng(std::string_view bytes, const ImageDecodeLimits& limits) {
  // libpng would allocate whatever the header says.
  if (!pngPixelSize(bytes, limits)) return std::nullopt;
  ReadCursor input{bytes};
  Bitmap bitmap;
  std::vector<png_bytep> rows;
  // `rows` lives here so its destructor stays outside the frame a longjmp leaves.
  if (!decodePngInto(&input, &limits, &bitmap, &rows)) return std::nullopt;
  return bitmap;
}

// --- JPEG, through libjpeg-turbo --------------------------------------------------------------------------------

struct JpegError {
  // The manager comes first, so the err pointer libjpeg hands back can be cast to the whole record
  // to reach `jump`.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}
void jpegNoMessage(j_common_ptr) {}

// Kept apart from every object with a destructor: longjmp leaves this frame.
bool decodeJpegInto(const unsigned char* data, size_t size, const ImageDecodeLimits* limits, Bitmap* out,
                    std::vector<unsigned char>* row) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegQuiet;
  error.manager.output_message = jpegNoMessage;
  // Any libjpeg error after this point returns false with the decompressor freed.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  // The header's dimensions are checked before decompression allocates anything.
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !withinLimits(info.image_width, info.image_height, *limits)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Asking for RGB makes grayscale and YCbCr files come out as three components, which the check
  // below requires.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width);
  const int h = static_cast<int>(info.output_height);
  if (!withinLimits(w, h, *limits) || info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  *out = Bitmap(w, h);
  row->resize(static_cast<size_t>(w) * 3);
  // One scanline at a time through a single reused row buffer; each pixel is opaque since JPEG has
  // no alpha.
  while (info.output_scanline < info.output_height) {
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[1] = {row->data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = row->data() + static_cast<size_t>(x) * 3;
      out->pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool encodeJpegInto(const Bitmap* bitmap, int quality, unsigned char** buffer, unsigned long* size,
                    std::vector<unsigned char>* row) {
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegFail;
  error.manager.emit_message = jpegQuiet;
  error.manager.output_message = jpegNoMessage;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // libjpeg allocates and grows `buffer`; the caller frees it, on success and failure alike.
  jpeg_mem_dest(&info, buffer, size);
  info.image_width = static_cast<JDIMENSION>(bitmap->width);
  info.image_height = static_cast<JDIMENSION>(bitmap->height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Quality runs 0 to 100; TRUE forces baseline-compatible quantisation tables.
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  row->resize(static_cast<size_t>(bitmap->width) * 3);
  while (info.next_scanline < info.image_height) {
    const size_t y = info.next_scanline;
    for (int x = 0; x < bitmap->width; ++x) {
      // Premultiplied components are the colour composed over black.
      uint32_t p = bitmap->pixels[y * static_cast<size_t>(bitmap->width) + x];
      unsigned char* q = row->data() + static_cast<size_t>(x) * 3;
      q[0] = static_cast<unsigned char>(p >> 16);
      q[1] = static_cast<unsigned char>(p >> 8);
      q[2] = static_cast<unsigned char>(p);
    }
    JSAMPROW rows[1] = {row->data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

std::optional<Bitmap> decodeJpeg(std::string_view bytes, const ImageDecodeLimits& limits) {
  Bitmap bitmap;
  std::vector<unsigned char> row;
  // The bitmap and row buffer are owned here, so decodeJpegInto's longjmp passes no destructor.
  if (!decodeJpegInto(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &limits, &bitmap, &row)) {
    return std::nullopt;
  }
  return bitmap;
}

// --- PNG files for screenshots, through zlib at its fastest level --------------------------------------------------
// Cairo's writer leaves zlib at its default level, where a screenshot spends most of its time compressing; at
// the fastest level, with every row differenced against the row above, a screen's flat areas and text still
// shrink well.

void putBigEndian32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Writes length, type, data and CRC; the length counts only the data and the CRC covers type and
// data, so an empty IEND is 12 bytes.
void appendChunk(std::string& out, const char* type, std::string_view data) {
  putBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + start);
  putBigEndian32(out, static_cast<uint32_t>(crc32(0, checked, static_cast<uInt>(out.size() - start))));
}

// Premultiplied pixels back to straight colour, rounded as cairo rounds them; the alpha left out of an opaque
// picture.
void straightRow(const uint32_t* pixels, int width, bool opaque, unsigned char* out) {
  for (int x = 0; x < width; ++x) {
    const uint32_t px = pixels[x];
    const uint32_t a = px >> 24;
    uint32_t rgb[3] = {(px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF};
    if (a != 0xFF) {
      // Divides out alpha with rounding: channel 128 at alpha 128 gives (32640 + 64) / 128 = 255.
      // Alpha 0 gives black, avoiding division by zero.
      for (uint32_t& c : rgb) c = a == 0 ? 0 : (c * 255 + a / 2) / a;
    }
    for (uint32_t c : rgb) *out++ = static_cast<unsigned char>(c);
    if (!opaque) *out++ = static_cast<unsigned char>(a);
  }
}

std::optional<std::string> fastPng(const Bitmap& bitmap) {
  if (bitmap.empty()) return std::nullopt;
  // An image with every pixel opaque is written as RGB, three bytes a pixel instead of four.
  const bool opaque =
      std::all_of(bitmap.pixels.begin(), bitmap.pixels.end(), [](uint32_t px) { return px >> 24 == 0xFF; });
  const int channels = opaque ? 3 : 4;
  const size_t rowBytes = static_cast<size_t>(bitmap.width) * channels;

  std::string header;
  putBigEndian32(header, static_cast<uint32_t>(bitmap.width));
  putBigEndian32(header, static_cast<uint32_t>(bitmap.height));
  header.push_back(8);                                  // bits per channel
  header.push_back(static_cast<char>(opaque ? 2 : 6));  // RGB or RGBA
  header.append(3, '\0');                               // deflate, adaptive filtering, no interlacing

  // Zero-initialising the stream leaves its allocator fields null, which deflateInit takes as the
  // defaults.
  z_stream zs{};
  if (deflateInit(&zs, Z_BEST_SPEED) != Z_OK) return std::nullopt;
  std::string compressed;
  // `above` starts at zero, so the first row's "up" filter leaves it unchanged, as PNG treats the
  // row above the first as zeros.
  std::vector<unsigned char> above(rowBytes, 0);
  std::vector<unsigned char> row(rowBytes);
  std::vector<unsigned char> filtered(rowBytes + 1);
  std::vector<unsigned char> buffer(1 << 16);
  bool ok = true;
  // Runs deflate into the 64 KiB buffer until a call leaves room in it, which means all pending
  // output has been taken.
  auto pump = [&](int flush) {
    do {
      zs.next_out = buffer.data();
      zs.avail_out = static_cast<uInt>(buffer.size());
      const int status = deflate(&zs, flush);
      if (status == Z_STREAM_ERROR) ok = false;
      compressed.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - zs.avail_out);
    } while (ok && zs.avail_out == 0);
  };
  for (int y = 0; y < bitmap.height && ok; ++y) {
    straightRow(&bitmap.pixels[static_cast<size_t>(y) * bitmap.width], bitmap.width, opaque, row.data());
    filtered[0] = 2;  // "up": each byte less the one above it
    for (size_t i = 0; i < rowBytes; ++i) filtered[i + 1] = static_cast<unsigned char>(row[i] - above[i]);
    // The swap makes this row the next one's `above`; the old one is overwritten by straightRow
    // next pass.
    row.swap(above);
    zs.next_in = filtered.data();
    zs.avail_in = static_cast<uInt>(filtered.size());
    pump(Z_NO_FLUSH);
  }
  // Z_FINISH flushes the rest and ends the deflate stream; a stream error drops the whole result.
  if (ok) pump(Z_FINISH);
  deflateEnd(&zs);
  if (!ok) return std::nullopt;

  std::string out("\x89PNG\r\n\x1a\n", 8);
  appendChunk(out, "IHDR", header);
  appendChunk(out, "IDAT", compressed);
  appendChunk(out, "IEND", {});
  return out;
}

// --- GIF, through giflib ----------------------------------------------------------------------------------------

int readGif(GifFileType* gif, GifByteType* data, int length) {
  auto* cursor = static_cast<ReadCursor*>(gif->UserData);
  size_t n = std::min(static_cast<size_t>(std::max(length, 0)), cursor->bytes.size() - cursor->offset);
  std::memcpy(data, cursor->bytes.data() + cursor->offset, n);
  cursor->offset += n;
  return static_cast<int>(n);
}

struct GifCanvasFrame {
  Bitmap bitmap;
  // Used when a frame's delay is zero or it has no control block.
  double delay = 0.1;
};

enum class GifFrames { First, All };

// Reads one frame's indices, row by row, interlaced rows in their four passes.
bool readGifRaster(GifFileType* gif, int width, int height, bool interlaced, std::vector<GifPixelType>* raster) {
  // Starts zeroed so rows not read remain index 0.
  raster->assign(static_cast<size_t>(width) * height, 0);
  auto row = [&](int y) { return DGifGetLine(gif, raster->data() + static_cast<size_t>(y) * width, width) == GIF_OK; };
  if (!interlaced) {
    for (int y = 0; y < height; ++y) {
      if (!row(y)) return false;
    }
    return true;
  }
  // Interlaced passes: for height 10 these read rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) {
      if (!row(y)) return false;
    }
  }
  return true;
}

// The frames as whole pictures. Read a record at a time rather than slurped, so that every frame's stated size
// is checked before its raster is allocated. A damaged file gives no frames.
std::vector<GifCanvasFrame> decodeGif(std::string_view bytes, GifFrames which, const ImageDecodeLimits& limits) {
  std::vector<GifCanvasFrame> frames;
  ReadCursor cursor{bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&cursor, readGif, &error);
  if (gif == nullptr) return frames;
  // A canvas beyond the limits is never allocated and ends the decode with no frames.
  bool ok = withinLimits(gif->SWidth, gif->SHeight, limits);
  const long long canvasPixels = static_cast<long long>(gif->SWidth) * gif->SHeight;
  Bitmap canvas;
  if (ok) canvas = Bitmap(gif->SWidth, gif->SHeight);
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  std::vector<GifPixelType> raster;
  GifRecordType type = UNDEFINED_RECORD_TYPE;
  while (ok && type != TERMINATE_RECORD_TYPE) {
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      ok = false;
      break;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* extension = nullptr;
      if (DGifGetExtension(gif, &code, &extension) != GIF_OK) {
        ok = false;
        break;
      }
      // extension[0] is the block length; a graphics control block needs at least four bytes to
      // parse.
      if (code == GRAPHICS_EXT_FUNC_CODE && extension != nullptr && extension[0] >= 4) {
        DGifExtensionToGCB(extension[0], extension + 1, &control);
      }
      // Every sub-block is consumed, whether used or not, to reach the next record.
      while (extension != nullptr) {
        if (DGifGetExtensionNext(gif, &extension) != GIF_OK) {
          ok = false;
          break;
        }
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) != GIF_OK) {
      ok = false;
      break;
    }
    const GifImageDesc d = gif->Image;
    // Each kept frame is a full canvas copy, so the next frame is refused once frames.size() + 1
    // canvases would exceed maxTotalPixels.
    if (!withinLimits(d.Width, d.Height, limits) ||
        static_cast<long long>(frames.size() + 1) * canvasPixels > limits.maxTotalPixels ||
        !readGifRaster(gif, d.Width, d.Height, d.Interlace, &raster)) {
      ok = false;
      break;
    }
    // A frame's own colour map takes precedence over the screen's; with neither, the frame adds no
    // pixels.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    // Saved for DISPOSE_PREVIOUS, which restores the canvas as it was before this frame.
    Bitmap before = canvas;
    if (map != nullptr) {
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          int cx = d.Left + x;
          int cy = d.Top + y;
          // Parts of a frame outside the canvas are clipped.
          if (cx < 0 || cy < 0 || cx >= canvas.width || cy >= canvas.height) continue;
          int index = raster[static_cast<size_t>(y) * d.Width + x];
          // Transparent and out-of-range indices leave the canvas pixel beneath showing.
          if (index == control.TransparentColor || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          canvas.pixels[static_cast<size_t>(cy) * canvas.width + cx] =
              0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue;
        }
      }
    }
    // Delays are in hundredths of a second: 5 gives 0.05 s, and 0 gives 0.1 s.
    frames.push_back({canvas, control.DelayTime > 0 ? control.DelayTime / 100.0 : 0.1});
    if (which == GifFrames::First) break;
    // Disposal is applied after the frame is kept, so it changes only what later frames draw over;
    // background clears the frame's clipped area to zero.
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = std::max(0, d.Top); y < std::min(canvas.height, d.Top + d.Height); ++y) {
        for (int x = std::max(0, d.Left); x < std::min(canvas.width, d.Left + d.Width); ++x) {
          canvas.pixels[static_cast<size_t>(y) * canvas.width + x] = 0;
        }
      }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = std::move(before);
    }
    // A control block speaks for the one image that follows it.
    control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  }
  DGifCloseFile(gif, &error);
  // A failure at any record discards frames already read.
  if (!ok) frames.clear();
  return frames;
}

bool startsWith(std::string_view bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && bytes.substr(0, magic.size()) == magic;
}

}  // namespace

std::optional<Bitmap> decodeImage(std::string_view bytes) { return decodeImage(bytes, ImageDecodeLimits{}); }

std::optional<PixelSize> pngPixelSize(std::string_view bytes, const ImageDecodeLimits& limits) {
  // The first chunk is IHDR, whose first fields are the width and the height.
  if (!startsWith(bytes, "\x89PNG\r\n\x1a\n") || bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  const uint32_t width = bigEndian32(bytes, 16);
  const uint32_t height = bigEndian32(bytes, 20);
  // A header within the limits gives the size without reading the image body.
  if (!withinLimits(width, height, limits)) return std::nullopt;
  return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

std::optional<Bitmap> decodeImage(std::string_view bytes, const ImageDecodeLimits& limits) {
  // Chooses by the leading signature; bytes matching none of the three give null.
  if (startsWith(bytes, "\x89PNG\r\n\x1a\n")) return decodePng(bytes, limits);
  if (startsWith(bytes, "\xFF\xD8\xFF")) return decodeJpeg(bytes, limits);
  if (startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a")) {
    auto frames = decodeGif(bytes, GifFrames::First, limits);
    if (frames.empty()) return std::nullopt;
    // Only the first frame is composited, since decodeGif stops after it.
    return std::move(frames.front().bitmap);
  }
  return std::nullopt;
}

std::optional<std::vector<GifFrame>> decodeGifFrames(std::string_view bytes, double scale,
                                                     const ImageDecodeLimits& limits) {
  if (!startsWith(bytes, "GIF87a") && !startsWith(bytes, "GIF89a")) return std::nullopt;
  auto frames = decodeGif(bytes, GifFrames::All, limits);
  if (frames.empty()) return std::nullopt;
  std::vector<GifFrame> result;
  result.reserve(frames.size());
  // Each frame becomes its own image at the given scale, paired with its delay.
  for (auto& frame : frames) result.push_back({std::make_shared<Image>(std::move(frame.bitmap), scale), frame.delay});
  return result;
}

std::optional<std::string> pngRepresentation(const Image& image) {
  const Bitmap& bitmap = image.bitmap();
  if (bitmap.empty()) return std::nullopt;
  // The bitmap's words are already premultiplied ARGB, cairo's ARGB32 layout, so rows are copied
  // as they are.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return std::nullopt;
  }
  // Flush before writing the surface's memory and mark it dirty after, as cairo requires for
  // direct access.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // The surface's stride can exceed width × 4, so each row is copied to its own offset.
  for (int y = 0; y < bitmap.height; ++y) {
    std::memcpy(data + static_cast<ptrdiff_t>(y) * stride, &bitmap.pixels[static_cast<size_t>(y) * bitmap.width],
                static_cast<size_t>(bitmap.width) * 4);
  }
  cairo_surface_mark_dirty(surface);
  std::string out;
  cairo_status_t status = cairo_surface_write_to_png_stream(surface, writePng, &out);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return out;
}

std::optional<std::string> jpegRepresentation(const Image& image, double compressionQuality) {
  const Bitmap& bitmap = image.bitmap();
  if (bitmap.empty()) return std::nullopt;
  // NaN becomes 0 and other values are clamped to 0–1, so 0.85 becomes quality 85.
  double q = std::isnan(compressionQuality) ? 0 : std::clamp(compressionQuality, 0.0, 1.0);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<unsigned char> row;
  bool ok = encodeJpegInto(&bitmap, static_cast<int>(std::lround(q * 100)), &buffer, &size, &row);
  std::optional<std::string> out;
  // `size` is the number of bytes libjpeg wrote into its buffer.
  if (ok && buffer != nullptr) out = std::string(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

std::optional<std::string> fastPNGRepresentation(const Image& image) { return fastPng(image.bitmap()); }

bool writePNG(const Image& image, const std::string& path) {
  auto bytes = fastPNGRepresentation(image);
  if (!bytes) return false;
  // Fails without writing when the image cannot be encoded.
  return platform::fs::writeFileAtomically(path, *bytes);
}

}  // namespace ui
