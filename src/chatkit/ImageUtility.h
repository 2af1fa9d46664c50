// Pictures decoded before they are shown: the remote-image cache decodes on its own queue, so that the main
// thread never pays for it. Decoding keeps within the platform downloader's pixel limits, so a small file that
// claims a huge picture costs nothing. Any thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui/Image.h"

namespace image_utility {

// The image drawn once at (0, 0) into a bitmap of its size in points at scale 1; null for null or an empty
// image.
ui::ImagePtr decode(const ui::ImagePtr& image);
// The decoded picture of a PNG, JPEG or GIF file's bytes at scale 1; null when they are no picture or one past
// the limits.
ui::ImagePtr fastImageWithData(std::string_view data);
ui::ImagePtr fastImageWithContentsOfFile(const std::string& path);

}  // namespace image_utility
