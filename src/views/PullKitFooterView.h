// The pull-up footer of a list: it sits right below the content (or at the bottom of the visible area when the
// content is shorter) and asks the screen for the next page when a person drags the list up past it. At the
// end of the list it says so, and a pull then ends by itself without asking the screen. Main thread.
#pragma once

#include <memory>

#include "views/PullKitBaseView.h"

class PullKitFooterView : public PullKitBaseView {
 public:
  static constexpr const char* kLoadingText = "加载中...";
  static constexpr const char* kEndText = "亲，没有了哦";

  // A new footer with a zero frame (so kHeight high), in state Normal.
  static std::shared_ptr<PullKitFooterView> footer();
  explicit PullKitFooterView(ui::Rect frame = {});

  // The rows (or items) the list had when the last load began.
  long lastRefreshCount() const { return lastRefreshCount_; }
  // Rows of all sections of a table view, items of all sections of a collection view, 0 for other scroll views.
  long totalDataCountInScrollView() const;
  // How far the content reaches below the visible area (negative when it is shorter).
  double heightForContentBreakView() const;
  // The offset beyond which pulling up begins.
  double happenOffsetY() const;
  // Places the footer below the content, or at the bottom of the visible area when the content is shorter.
  void adjustFrameWithContentSize();

  // The status text says at once whether the list has reached its end.
  void setIsHitTheEnd(bool hit) override;
  void setState(PullKitState state) override;
  void adjustStateWithContentOffset() override;

 protected:
  void layoutParts() override;
  void didAttach(ui::ScrollView& scrollView) override;

 private:
  void showStatusText();

  long lastRefreshCount_ = 0;
  ui::ScrollView::Observation sizeObservation_;
};
