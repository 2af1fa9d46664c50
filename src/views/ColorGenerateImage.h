// One-pixel colour images, which screens use as bar and button backgrounds. Main thread.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"

namespace color {

// A 1 × 1 point image at scale 1, not opaque, filled with the colour.
ui::ImagePtr convertColorToImage(const ui::Color& color);

}  // namespace color
