// The cover of a video message: the movie file's first picture, which the chat screen sends with the movie. Any
// thread; the chat screen calls it on a worker thread, since a movie is decoded to get it.
#pragma once

#include <string>

#include "platform/ui/Image.h"

class XHMessageVideoConverPhotoFactory {
 public:
  // The first picture of the movie at that path; null for a missing, unreadable, damaged or non-video file, and
  // for one whose pictures are larger than the video reader takes.
  static ui::ImagePtr videoConverPhotoWithVideoPath(const std::string& videoPath);
};
