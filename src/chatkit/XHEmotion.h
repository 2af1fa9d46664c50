// One emotion of the emotion panel: the picture its grid cell shows and the path that choosing it sends. A
// plain record, shared by the group that lists it and the cell that shows it. Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/Image.h"

struct XHEmotion {
  // Null when the group's maker found no picture: the cell stays empty, the emotion can still be chosen.
  ui::ImagePtr emotionConverPhoto;
  // None when the group's maker found no file for the emotion.
  std::optional<std::string> emotionPath;
};
