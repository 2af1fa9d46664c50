// A movie file's first video stream, decoded picture by picture in showing order into the toolkit's images. The
// file is outside input: it is read only below a size cap, only through the containers a phone's movies come in
// (MP4/QuickTime, AVI, Matroska/WebM, MPEG program and transport streams, raw H.264/MPEG-4 and YUV4MPEG), never
// asked to open another file or address, and a reader opens only when the stream's first picture decodes within
// a bounded number of packets and measures at most 4096 × 4096. A damaged or cut-short file opens as nothing, and
// so does one whose first picture the decoder marks as damaged or that rests on a picture the decoder never had;
// a damaged picture further on is left out. Pictures come turned and mirrored as the stream's display matrix says
// (to the nearest quarter turn), so a movie filmed upright reads upright.
// Any thread, one at a time per reader; the FFmpeg libraries stay behind this header.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"

namespace platform::media {

// One picture of a movie and when it shows, in seconds from the stream's start.
struct VideoFrame {
  ui::ImagePtr image;
  double time = 0;
  // How long the picture stands before the next; from the stream's frame rate when the file does not say.
  double duration = 0;
};

enum class VideoReadError {
  None,
  // Missing, not a plain file, or not readable.
  Unreadable,
  // Larger than the reader's byte cap.
  TooLarge,
  // Readable, but no container or video stream the reader takes, or no decoder for it.
  NotAVideo,
  // The stream's pictures are wider or higher than kMaxPictureSide.
  PictureTooLarge,
  // The first picture did not decode, or decoded damaged: the file is damaged or cut short, or packets ran past
  // the bound.
  NoPicture,
};

// Words for a log line or a test's message.
const char* describe(VideoReadError error);

class VideoReader {
 public:
  static constexpr int kMaxPictureSide = 4096;
  // A phone's movie files; the movie player's cap too.
  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
  // Packets read in search of one picture before the stream counts as damaged.
  static constexpr int kMaxPacketsPerPicture = 600;

  // Opens the file and decodes its first picture; none, with the reason in `error`, when it cannot.
  static std::unique_ptr<VideoReader> open(const std::string& path, VideoReadError* error = nullptr,
                                           std::uintmax_t maxBytes = kMaxFileBytes);
  // The same over bytes in memory (the reader keeps them).
  static std::unique_ptr<VideoReader> openData(std::string bytes, VideoReadError* error = nullptr);

  ~VideoReader();
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;

  // Pixel size of the stream's pictures as shown, turned as the display matrix says.
  int pixelWidth() const;
  int pixelHeight() const;
  // Seconds; 0 when the file does not say.
  double duration() const;
  // Pictures a second; 0 when the file does not say.
  double frameRate() const;
  // The decoder's short name, such as "h264".
  std::string codecName() const;

  // The next picture in showing order, the first one first; none at the end of the stream, or once a picture
  // failed to come within the packet bound. A picture the decoder marks as damaged is skipped.
  std::optional<VideoFrame> nextFrame();

 private:
  struct Impl;
  explicit VideoReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The first picture of a movie file; null for a missing, unreadable, damaged or non-video file. Any thread.
ui::ImagePtr firstVideoFrame(const std::string& path);

}  // namespace platform::media
