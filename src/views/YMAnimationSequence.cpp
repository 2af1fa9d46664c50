/*
 * Runs groups of animation items one after another. A waiting group gives each item a completion
 * that counts back through animationFinished. The next group starts only when that count matches
 * the group's item count. A group that does not wait moves on at once. With repeat, a pass that
 * ends starts over, but only if some waiting item took time.
 */
#include "views/YMAnimationSequence.h"

#include "platform/ui/View.h"

std::shared_ptr<YMAnimationSequence> YMAnimationSequence::sequence() { return std::make_shared<YMAnimationSequence>(); }

std::shared_ptr<YMAnimationSequence> YMAnimationSequence::sequenceWithAnimationGroups(
    std::vector<std::shared_ptr<YMAnimationGroup>> groups) {
  return std::make_shared<YMAnimationSequence>(std::move(groups));
}

std::shared_ptr<YMAnimationSequence> YMAnimationSequence::sequenceWithAnimationGroups(
    std::vector<std::shared_ptr<YMAnimationGroup>> groups, bool repeat) {
  return std::make_shared<YMAnimationSequence>(std::move(groups), repeat);
}

YMAnimationSequence::YMAnimationSequence(std::vector<std::shared_ptr<YMAnimationGroup>> groups, bool repeat)
    : groups_(std::move(groups)), repeat_(repeat) {}

// A second start while running is ignored; the counters are reset so each pass begins at group 0.
void YMAnimationSequence::start() {
  if (running_) return;
  running_ = true;
  currentGroup_ = 0;
  finishedCount_ = 0;
  passTakesTime_ = false;
  performNextGroup();
}

void YMAnimationSequence::performNextGroup() {
  if (!running_) return;
  if (currentGroup_ >= groups_.size()) {
    // A pass in which nothing waited for time to go by (animations off, or only zero-length steps) would
    // start the next one at once, for ever, and never give the main loop back: such a sequence ends instead.
    if (repeat_ && passTakesTime_) {
      running_ = false;
      // running_ is cleared first, since start would otherwise return at once.
      start();
    }
    return;
  }
  const std::shared_ptr<YMAnimationGroup> group = groups_[currentGroup_];
  if (!group) return;
  // Each completion holds the sequence, so the sequence lives until its animations end; it must
  // therefore be owned by a shared_ptr.
  auto self = shared_from_this();
  for (const auto& item : group->items) {
    if (!item) continue;
    std::function<void(bool)> completion;
    if (group->waitUntilDone) completion = [self](bool) { self->animationFinished(); };
    if (group->waitUntilDone && ui::View::areAnimationsEnabled() && item->duration + item->delay > 0) {
      passTakesTime_ = true;
    }
    ui::View::animate(item->duration, item->delay, item->options, item->animations, std::move(completion));
  }
  if (!group->waitUntilDone) {
    ++currentGroup_;
    performNextGroup();
  }
}

void YMAnimationSequence::animationFinished() {
  ++finishedCount_;
  if (currentGroup_ >= groups_.size() || !groups_[currentGroup_]) return;
  // Continues only when every item of the current group has reported back.
  if (finishedCount_ < groups_[currentGroup_]->items.size()) return;
  finishedCount_ = 0;
  ++currentGroup_;
  performNextGroup();
}
