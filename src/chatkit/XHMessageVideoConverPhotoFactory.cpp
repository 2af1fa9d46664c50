/*
 * Hands the path to the platform's video reader for the first frame.
 */
#include "chatkit/XHMessageVideoConverPhotoFactory.h"

#include "platform/media/VideoReader.h"

ui::ImagePtr XHMessageVideoConverPhotoFactory::videoConverPhotoWithVideoPath(const std::string& videoPath) {
  return platform::media::firstVideoFrame(videoPath);
}
