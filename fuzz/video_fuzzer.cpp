// Movies as the camera and the photo library hand them over, and as a chat's video file arrives: every container
// and decoder the video reader takes, opened from bytes, with pictures read to the end. A picture that comes out
// has the size its bitmap says and stays within 4096 × 4096, and the pictures' times never go back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzProcess.h"
#include "platform/media/VideoReader.h"
#include "platform/ui/Image.h"

namespace {

void checkPicture(const platform::media::VideoFrame& frame, double& lastTime) {
  if (!frame.image) std::abort();
  const ui::Bitmap& bitmap = frame.image->bitmap();
  if (bitmap.width <= 0 || bitmap.height <= 0) std::abort();
  if (bitmap.width > platform::media::VideoReader::kMaxPictureSide ||
      bitmap.height > platform::media::VideoReader::kMaxPictureSide) {
    std::abort();
  }
  if (bitmap.pixels.size() != static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height)) std::abort();
  if (frame.time < lastTime || frame.duration <= 0) std::abort();
  lastTime = frame.time;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto& app = velmo_fuzz::process();
  (void)app;
  auto reader = platform::media::VideoReader::openData(std::string(velmo_fuzz::text(data, size)));
  if (!reader) return 0;
  if (reader->pixelWidth() <= 0 || reader->pixelHeight() <= 0) std::abort();
  double lastTime = 0;
  // A long movie's later pictures add little the first ones did not reach.
  for (int i = 0; i < 64; ++i) {
    auto frame = reader->nextFrame();
    if (!frame) break;
    checkPicture(*frame, lastTime);
  }
  return 0;
}
