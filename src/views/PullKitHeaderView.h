// The pull-down header of a list: it sits its own height above the content, turns its arrow while pulled far
// enough, and on release (or by code) asks the screen to reload while it keeps itself in view. It shows the one
// app-wide date of the last completed pull-down refresh, kept in the user defaults. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/runtime/Clock.h"
#include "views/PullKitBaseView.h"

class PullKitHeaderView : public PullKitBaseView {
 public:
  // The user-defaults key of the last refresh date, one for every header of the app.
  static constexpr const char* kLastUpdateTimeKey = "PullKitHeaderView";

  // A new header with a zero frame (so kHeight high), in state Normal.
  static std::shared_ptr<PullKitHeaderView> header();
  explicit PullKitHeaderView(ui::Rect frame = {});

  const std::optional<platform::WallTime>& lastUpdateTime() const { return lastUpdateTime_; }
  // Keeps the date, writes it (none: removes it) to the user defaults at once and shows it.
  void setLastUpdateTime(std::optional<platform::WallTime> date);
  // Made on first use (at the header's first layout), when it reads the stored date.
  std::shared_ptr<ui::Label> lastUpdateTimeLabel();
  // "最近更新：" and the date as "今天 HH:mm" on the same day, "MM-dd HH:mm" in the same year and
  // "yyyy-MM-dd HH:mm" otherwise; nothing changes without a date.
  void updateTimeLabel();

  // Every call posts "PullKitFooterViewKey" first, so that lists at their end leave that state.
  void setState(PullKitState state) override;
  void adjustStateWithContentOffset() override;

 protected:
  void layoutParts() override;
  void didAttach(ui::ScrollView& scrollView) override;

 private:
  std::optional<platform::WallTime> lastUpdateTime_;
  std::weak_ptr<ui::Label> lastUpdateTimeLabel_;
};
