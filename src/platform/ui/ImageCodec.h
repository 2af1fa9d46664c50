// Reading and writing image files: PNG (cairo), JPEG (libjpeg-turbo) and GIF (giflib, reading only). Failures
// are values: a damaged or unknown file gives none, never an exception. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"

namespace ui {

// How large a picture a decode may make. A file's header states its size before any pixel is read, so a small
// file that claims a huge picture is refused before anything is allocated for it.
struct ImageDecodeLimits {
  int maxSide = 16384;                   // pixels, either way
  long long maxPixels = 1LL << 26;       // of one picture (a GIF's canvas or any of its frames)
  long long maxTotalPixels = 1LL << 27;  // of all the frames of an animated GIF together
};

// The pixels of a PNG, JPEG or GIF file (a GIF's first frame), told apart by their first bytes; none for a
// picture beyond the limits.
std::optional<Bitmap> decodeImage(std::string_view bytes, const ImageDecodeLimits& limits);
std::optional<Bitmap> decodeImage(std::string_view bytes);

// A PNG file's size in pixels as its header states it, without decoding; none for bytes that are not a PNG or
// a size beyond the limits.
struct PixelSize {
  int width = 0;
  int height = 0;
};
std::optional<PixelSize> pngPixelSize(std::string_view bytes, const ImageDecodeLimits& limits = {});

struct GifFrame {
  ImagePtr image;      // the whole picture at that frame, earlier frames composed under it
  double delay = 0.1;  // seconds; a missing or zero delay counts as 0.1 s, as browsers do
};
// Every frame of a GIF with its delay; none for bytes that are not a GIF, a GIF with no frame, a damaged one, or
// one beyond the limits.
std::optional<std::vector<GifFrame>> decodeGifFrames(std::string_view bytes, double scale = 1,
                                                     const ImageDecodeLimits& limits = {});

// The image as a PNG file.
std::optional<std::string> pngRepresentation(const Image& image);
// The image as a baseline JPEG file at `compressionQuality` from 0 (smallest) to 1 (best), clamped; JPEG has
// no transparency, so transparent parts come out black. None only when the encoder fails or the image is
// empty.
std::optional<std::string> jpegRepresentation(const Image& image, double compressionQuality);

// The image as a PNG file compressed for speed, as screenshots want: a little larger than pngRepresentation, made
// several times faster. None only when the encoder fails or the image is empty.
std::optional<std::string> fastPNGRepresentation(const Image& image);
// Writes fastPNGRepresentation to a file, atomically. False when it cannot be written.
bool writePNG(const Image& image, const std::string& path);

}  // namespace ui
