// The boundary between the tests and their movie writer, a shared library around FFmpeg's encoders and muxers
// that the tests open on the first movie they make, as the app opens its movie reader: linked into the test
// programs, FFmpeg's libraries would be loaded by every one of them at every start. Plain C types only.
#pragma once

#include <cstdint>

extern "C" {

struct VelmoTestMovie {
  // Where the file goes; its container follows the name's extension (".mp4", ".mov", ".avi", ...).
  const char* path;
  // The encoder's codec: "h264", "mpeg4" or "mjpeg".
  const char* codec;
  int width;
  int height;
  // The picture size the container states, when not zero; the coded pictures keep `width` × `height`, as in a
  // file whose header does not tell the truth. Best with "mjpeg", whose every picture states its own size.
  int statedWidth;
  int statedHeight;
  int framesPerSecond;
  // `count` pictures of `width` × `height` words 0xAARRGGBB, row after row.
  int count;
  const uint32_t* pixels;
  // A picture every `keyInterval` is a key picture.
  int keyInterval;
  // The display matrix the stream carries, made as FFmpeg makes it: a clockwise turn of `rotation` degrees,
  // then the flips. With `matrix` set, these nine words instead, as they are.
  int hasMatrix;
  double rotation;
  int flipHorizontally;
  int flipVertically;
  const int32_t* matrix;
  // When not negative, the colour matrix the container states for the track (FFmpeg's AVColorSpace numbering).
  // A number FFmpeg has no name for is written as BT.709 (1), for the caller to restate in the file's bytes.
  int colourMatrix;
  // When not negative, the colour range the container states (FFmpeg's AVColorRange numbering: 1 studio, 2 full).
  // A number FFmpeg has no name for is written as the studio range (1), for the caller to restate.
  int colourRange;
};

struct VelmoTestMovieFacts {
  // Where each picture's coded bytes lie in the file, in the order written (the writer codes no picture ahead of
  // its showing), for the first `capacity`; `written` says how many were written.
  int64_t* offsets;
  int* sizes;
  int capacity;
  int written;
};

// Writes the movie and fills `facts`; zero with a reason in `error` (`errorSize` bytes) when it cannot.
typedef int (*VelmoTestMovieWrite)(const VelmoTestMovie* movie, VelmoTestMovieFacts* facts, char* error, int errorSize);
#define VELMO_TEST_MOVIE_WRITER_ENTRY "velmo_test_write_movie"
}
