/*
 * Produces movies and pictures for tests: a YUV4MPEG2 stream written byte by byte, and encoded
 * movies made by a writer library loaded at run time that reports where each coded picture landed.
 * writeEncodedMovie flattens the pictures into one pixel array, calls the writer, then for a
 * Matroska colour matrix or range rewrites that one header byte with stateColourElement. The
 * returned offsets are what damagePicture needs to scramble one picture inside an intact
 * container. Problems are reported as gtest failures with empty results.
 */
#include "support/TestMovies.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "platform/fs/FileManager.h"
#include "support/ffmpeg/MovieWriterModule.h"

namespace velmo_test {

std::string demoMoviePath() { return std::string(VELMO_SOURCE_DIR) + "/devices/movies/demo.mp4"; }

std::string y4mMovie(int width, int height, const std::vector<ui::Color>& pictures) {
  // Y4M header: 10 pictures a second, progressive, square pixels and 4:4:4, so each frame holds
  // three full-size planes.
  std::string out = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F10:1 Ip A1:1 C444\n";
  const auto plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  auto byte = [](double v) {
    // Rounds and clamps to 0..255 before the narrowing cast, so an out-of-range result cannot
    // wrap.
    return static_cast<char>(static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L)));
  };
  for (const ui::Color& c : pictures) {
    // BT.601 in the studio range, as a decoder that is told nothing else reads it.
    const double y = 16 + 65.481 * c.red + 128.553 * c.green + 24.966 * c.blue;
    const double u = 128 - 37.797 * c.red - 74.203 * c.green + 112.0 * c.blue;
    const double v = 128 + 112.0 * c.red - 93.786 * c.green - 18.214 * c.blue;
    out += "FRAME\n";
    out.append(plane, byte(y));
    out.append(plane, byte(u));
    out.append(plane, byte(v));
  }
  return out;
}

ui::Bitmap quarteredPicture(int width, int height, const std::array<ui::Color, 4>& quarters) {
  ui::Bitmap picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Indices 0 and 1 cover the top half, 2 and 3 the bottom; with width 5 only columns 0 and 1
      // count as left, so the right quarters are one column wider.
      picture.setColorAt(x, y, quarters[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)]);
    }
  }
  return picture;
}

namespace {

// Matroska's elements of a track's colour that the tests restate, each of one byte: their IDs and size.
constexpr std::string_view kMatrixCoefficients("\x55\xB1\x81", 3);
constexpr std::string_view kRange("\x55\xB9\x81", 3);

// Puts `value` in place of the one-byte value of the Matroska track's colour `element` (ID and size), which lies
// in the header before the first picture.
bool stateColourElement(const std::string& path, std::string_view element, int value, int64_t firstPicture) {
  // The value replaces a single byte, so anything outside 0..255 is refused before the file is
  // read.
  if (value < 0 || value > 255) {
    ADD_FAILURE() << "a Matroska colour element of one byte is 0 to 255, not " << value;
    return false;
  }
  auto bytes = platform::fs::readFile(path);
  if (!bytes) {
    ADD_FAILURE() << path << " was not read back";
    return false;
  }
  // Only bytes before the first coded picture are searched, so picture data holding the same three
  // bytes is never rewritten.
  const std::string_view header = std::string_view(*bytes).substr(0, static_cast<size_t>(firstPicture));
  const size_t at = header.find(element);
  // The value byte three bytes after the match must lie inside the header, and the element must
  // occur exactly once there, or which byte to change would be unclear.
  if (at == std::string_view::npos || at + 3 >= header.size() ||
      header.find(element, at + 1) != std::string_view::npos) {
    ADD_FAILURE() << path << " holds no one such colour element of one byte before its first picture (a .mkv file?)";
    return false;
  }
  (*bytes)[at + 3] = static_cast<char>(static_cast<unsigned char>(value));
  if (!platform::fs::writeFileAtomically(path, *bytes)) {
    ADD_FAILURE() << path << " was not written back";
    return false;
  }
  return true;
}

}  // namespace

std::optional<std::vector<CodedPicture>> writeEncodedMovie(const std::string& path, const EncodedMovie& movie) {
  // Opened once and kept, as the app keeps its movie reader.
  static const auto write = []() -> VelmoTestMovieWrite {
    // Looked up once per process: if opening or the symbol lookup fails, `write` stays null and
    // every later call fails here.
    void* handle = ::dlopen(VELMO_TEST_MOVIE_WRITER_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle ? reinterpret_cast<VelmoTestMovieWrite>(::dlsym(handle, VELMO_TEST_MOVIE_WRITER_ENTRY)) : nullptr;
  }();
  if (!write) {
    ADD_FAILURE() << "the movie writer " << VELMO_TEST_MOVIE_WRITER_PATH << " does not open";
    return std::nullopt;
  }
  if (movie.pictures.empty()) {
    ADD_FAILURE() << "a movie needs a picture";
    return std::nullopt;
  }
  // The first picture sets the size every other must match, since all pixels go to the writer as
  // one flat array.
  const int width = movie.pictures.front().width;
  const int height = movie.pictures.front().height;
  std::vector<uint32_t> pixels;
  for (const ui::Bitmap& picture : movie.pictures) {
    if (picture.width != width || picture.height != height) {
      ADD_FAILURE() << "the pictures of a movie differ in size";
      return std::nullopt;
    }
    pixels.insert(pixels.end(), picture.pixels.begin(), picture.pixels.end());
  }
  // Unset options go as 0 for the stated size, null for the matrix and -1 for colour matrix and
  // range; giving `matrix` alone also turns on the display matrix.
  const VelmoTestMovie request{path.c_str(),
                               movie.codec.c_str(),
                               width,
                               height,
                               movie.statedSize ? movie.statedSize->first : 0,
                               movie.statedSize ? movie.statedSize->second : 0,
                               movie.framesPerSecond,
                               static_cast<int>(movie.pictures.size()),
                               pixels.data(),
                               movie.keyInterval,
                               movie.displayMatrix || movie.matrix ? 1 : 0,
                               movie.rotation,
                               movie.flipHorizontally ? 1 : 0,
                               movie.flipVertically ? 1 : 0,
                               movie.matrix ? movie.matrix->data() : nullptr,
                               movie.colourMatrix ? *movie.colourMatrix : -1,
                               movie.colourRange ? *movie.colourRange : -1};
  // The writer fills one offset and size per picture into these arrays and sets `written` to how
  // many it produced.
  std::vector<int64_t> offsets(movie.pictures.size());
  std::vector<int> sizes(movie.pictures.size());
  VelmoTestMovieFacts facts{offsets.data(), sizes.data(), static_cast<int>(offsets.size()), 0};
  char error[256] = "";
  if (!write(&request, &facts, error, sizeof error)) {
    ADD_FAILURE() << "the movie " << path << " was not written: " << error;
    return std::nullopt;
  }
  // Any other count would leave entries of `offsets` and `sizes` unset.
  if (facts.written != static_cast<int>(movie.pictures.size())) {
    ADD_FAILURE() << "the movie " << path << " holds " << facts.written << " coded pictures";
    return std::nullopt;
  }
  std::vector<CodedPicture> pictures;
  for (size_t i = 0; i < offsets.size(); ++i) pictures.push_back(CodedPicture{offsets[i], sizes[i]});
  // The first listed picture's offset marks where the header search in stateColourElement ends.
  const int64_t firstPicture = pictures.front().offset;
  if (movie.colourMatrix && !stateColourElement(path, kMatrixCoefficients, *movie.colourMatrix, firstPicture)) {
    return std::nullopt;
  }
  if (movie.colourRange && !stateColourElement(path, kRange, *movie.colourRange, firstPicture)) return std::nullopt;
  return pictures;
}

std::string movieLargerThanItsHeader(const std::string& path, int width, int height, const ui::Color& colour) {
  EncodedMovie movie;
  movie.codec = "mjpeg";
  movie.pictures.assign(2, quarteredPicture(width, height, {colour, colour, colour, colour}));
  // Two equal MJPEG pictures, each carrying its own size, under a container header claiming 320 ×
  // 240.
  movie.statedSize = std::pair{320, 240};
  return writeEncodedMovie(path, movie) ? path : std::string();
}

void damagePicture(const std::string& path, const CodedPicture& picture, int from) {
  auto bytes = platform::fs::readFile(path);
  ASSERT_TRUE(bytes) << path;
  ASSERT_LE(static_cast<size_t>(picture.offset + picture.size), bytes->size());
  // XOR with 0x55 changes every byte in range; a `from` at or past the picture's size changes
  // nothing.
  for (int64_t i = picture.offset + from; i < picture.offset + picture.size; ++i) {
    (*bytes)[static_cast<size_t>(i)] = static_cast<char>((*bytes)[static_cast<size_t>(i)] ^ 0x55);
  }
  ASSERT_TRUE(platform::fs::writeFileAtomically(path, *bytes));
}

bool colourNear(const ui::Color& colour, int red, int green, int blue, int tolerance) {
  // Channels are scaled to 0..255 and rounded: a red of 0.5 becomes 128, within tolerance 2 of
  // 130.
  auto near = [&](double channel, int want) { return std::abs(std::lround(channel * 255) - want) <= tolerance; };
  return near(colour.red, red) && near(colour.green, green) && near(colour.blue, blue);
}

}  // namespace velmo_test
