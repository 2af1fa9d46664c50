/*
 * Factories and constructors for a group of animation items; every group they make waits for its
 * items before the sequence moves on.
 */
#include "views/YMAnimationGroup.h"

std::shared_ptr<YMAnimationGroup> YMAnimationGroup::group() { return std::make_shared<YMAnimationGroup>(); }

std::shared_ptr<YMAnimationGroup> YMAnimationGroup::groupWithItem(std::shared_ptr<YMAnimationItem> item) {
  return std::make_shared<YMAnimationGroup>(std::move(item));
}

std::shared_ptr<YMAnimationGroup> YMAnimationGroup::groupWithItems(
    std::vector<std::shared_ptr<YMAnimationItem>> items) {
  return std::make_shared<YMAnimationGroup>(std::move(items));
}

// The braces make a one-item vector; a null item is kept as given.
YMAnimationGroup::YMAnimationGroup(std::shared_ptr<YMAnimationItem> item) : items{std::move(item)} {}

YMAnimationGroup::YMAnimationGroup(std::vector<std::shared_ptr<YMAnimationItem>> items) : items(std::move(items)) {}
