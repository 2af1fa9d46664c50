// Animation items started together; a waiting group lets the sequence go on only once every item has
// finished. Every group its initialisers make waits. A plain record. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "views/YMAnimationItem.h"

class YMAnimationGroup {
 public:
  static std::shared_ptr<YMAnimationGroup> group();
  static std::shared_ptr<YMAnimationGroup> groupWithItem(std::shared_ptr<YMAnimationItem> item);
  static std::shared_ptr<YMAnimationGroup> groupWithItems(std::vector<std::shared_ptr<YMAnimationItem>> items);

  YMAnimationGroup() = default;
  explicit YMAnimationGroup(std::shared_ptr<YMAnimationItem> item);
  explicit YMAnimationGroup(std::vector<std::shared_ptr<YMAnimationItem>> items);

  std::vector<std::shared_ptr<YMAnimationItem>> items;
  bool waitUntilDone = true;
};
