// The boundary between the app and its movie module, a shared library of ours around FFmpeg's libraries that is
// opened on the first movie: those libraries and the dozens of codec libraries they bring are large, and most
// runs show no movie, so they are not loaded with the app. Plain C types only, so that nothing of either side's
// C++ crosses the boundary.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// Raised whenever the table below changes shape; the app refuses a module of another version.
constexpr int kVelmoVideoModuleVersion = 1;

// Where a picture goes: the caller's 0xAARRGGBB words for `width` × `height` pixels, row after row without gaps;
// null refuses the picture.
typedef uint32_t* (*VelmoVideoPictureBuffer)(void* context, int width, int height);

struct VelmoVideoFacts {
  // The pictures' size as shown, after the display matrix's turn.
  int width;
  int height;
  double duration;
  double frameRate;
  // The decoder's short name; lives as long as the reader.
  const char* codecName;
};

struct VelmoVideoModule {
  int version;
  // Opens a movie from the open file `fd` of `size` bytes (which the caller keeps open and closes after `close`),
  // or, with `fd` below 0, from `size` bytes at `memory` (which the caller keeps). Pictures wider or higher than
  // `maxSide` are refused, and so is a stream that gives no picture within `maxPackets` packets. Null with a
  // platform::media::VideoReadError value in `error` when it cannot.
  void* (*open)(int fd, const uint8_t* memory, int64_t size, int maxSide, int maxPackets, int* error);
  void (*facts)(void* reader, VelmoVideoFacts* facts);
  // Decodes the next picture in showing order into a buffer of `context`'s, turned as the stream's display
  // matrix says (the buffer is asked for the turned size); zero at the end of the stream or once a picture did
  // not come (the reason in `error`). A picture the decoder marks as damaged is skipped; a damaged first picture,
  // or one that rests on a picture the decoder never had, is the end.
  int (*next)(void* reader, void* context, VelmoVideoPictureBuffer buffer, double* time, double* duration, int* error);
  void (*close)(void* reader);
};

// The module's one exported symbol.
#define VELMO_VIDEO_MODULE_ENTRY "velmo_video_module"
typedef const VelmoVideoModule* (*VelmoVideoModuleEntry)(void);
}
