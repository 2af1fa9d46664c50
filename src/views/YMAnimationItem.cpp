/*
 * Factories and constructors for one animation step. item() gives the defaults: zero duration, no
 * delay, a linear curve and no block. itemWithDuration sets every field at once.
 */
#include "views/YMAnimationItem.h"

std::shared_ptr<YMAnimationItem> YMAnimationItem::item() { return std::make_shared<YMAnimationItem>(); }

std::shared_ptr<YMAnimationItem> YMAnimationItem::itemWithDuration(double duration, double delay,
                                                                   ui::AnimationOptions options,
                                                                   std::function<void()> animations) {
  return std::make_shared<YMAnimationItem>(duration, delay, options, std::move(animations));
}

// The block is moved in, so the caller's copy is left empty.
YMAnimationItem::YMAnimationItem(double duration, double delay, ui::AnimationOptions options,
                                 std::function<void()> animations)
    : duration(duration), delay(delay), options(options), animations(std::move(animations)) {}
