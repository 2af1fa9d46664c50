// Pictures clipped to a rounded rectangle, the shape of the chat's avatars. Any thread.
#pragma once

#include "platform/ui/Image.h"

namespace xh_rounded {

// The picture at its size in points, each side cut to whole points, drawn at scale 1 inside a rounded
// rectangle with corners of `radius` (0 means 8; at most half the shorter side), transparent outside. Null for
// null or an image less than a point across.
ui::ImagePtr createRoundedWithRadius(const ui::ImagePtr& image, double radius);

}  // namespace xh_rounded
