// One step of an animation sequence: a view animation's duration and delay (seconds), options and block.
// A plain record. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Animation.h"

class YMAnimationItem {
 public:
  // 0 s, no delay, the linear curve, no block.
  static std::shared_ptr<YMAnimationItem> item();
  static std::shared_ptr<YMAnimationItem> itemWithDuration(double duration, double delay, ui::AnimationOptions options,
                                                           std::function<void()> animations);

  YMAnimationItem() = default;
  YMAnimationItem(double duration, double delay, ui::AnimationOptions options, std::function<void()> animations);

  double duration = 0;
  double delay = 0;
  ui::AnimationOptions options = ui::AnimationOptions::CurveLinear;
  std::function<void()> animations;
};
