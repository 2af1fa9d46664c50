// One group of the emotion panel: the title of its button on the group bar and its emotions in panel order. A
// plain record, shared between the data source that makes it and the panel that shows it. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chatkit/XHEmotion.h"

struct XHEmotionManager {
  std::string emotionName;
  std::vector<std::shared_ptr<XHEmotion>> emotions;
};
