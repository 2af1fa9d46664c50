// An image view clipped to a circle: its corner radius is half the width of the frame it is made with.
// Main thread.
#pragma once

#include "platform/ui/ImageView.h"

class RoundImageView : public ui::ImageView {
 public:
  explicit RoundImageView(ui::Rect frame = {});
};
