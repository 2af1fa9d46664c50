// Runs animation groups one after another as view animations on the Process clock, from the first again when
// it repeats. A running sequence keeps itself alive through its animations' completions until they have all
// come back. Stopping only keeps further groups from starting: animations already started run to their end.
// A sequence that does not repeat ends with `running` still set, so it must be stopped before it starts again.
// Main thread.
#pragma once

#include <memory>
#include <vector>

#include "views/YMAnimationGroup.h"

class YMAnimationSequence : public std::enable_shared_from_this<YMAnimationSequence> {
 public:
  static std::shared_ptr<YMAnimationSequence> sequence();
  static std::shared_ptr<YMAnimationSequence> sequenceWithAnimationGroups(
      std::vector<std::shared_ptr<YMAnimationGroup>> groups);
  static std::shared_ptr<YMAnimationSequence> sequenceWithAnimationGroups(
      std::vector<std::shared_ptr<YMAnimationGroup>> groups, bool repeat);

  YMAnimationSequence() = default;
  explicit YMAnimationSequence(std::vector<std::shared_ptr<YMAnimationGroup>> groups, bool repeat = false);

  // Does nothing while running.
  void start();
  void stop() { running_ = false; }
  void performNextGroup();
  // One item of the current waiting group has finished.
  void animationFinished();

  const std::vector<std::shared_ptr<YMAnimationGroup>>& groups() const { return groups_; }
  bool repeat() const { return repeat_; }
  bool running() const { return running_; }
  size_t currentGroup() const { return currentGroup_; }
  size_t finishedCount() const { return finishedCount_; }

 private:
  std::vector<std::shared_ptr<YMAnimationGroup>> groups_;
  bool repeat_ = false;
  bool running_ = false;
  bool passTakesTime_ = false;
  size_t currentGroup_ = 0;
  size_t finishedCount_ = 0;
};
