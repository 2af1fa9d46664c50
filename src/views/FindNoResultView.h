// The empty state of the nearby lists (hot-chat rooms, coupons, stores): a picture over the line
// "附近暂时没有内容哦", centred in whatever frame it is given. Main thread.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class FindNoResultView : public ui::View {
 public:
  // The view as its layout resource describes it.
  static std::shared_ptr<FindNoResultView> findNoResultView();

  explicit FindNoResultView(ui::Rect frame = {});

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> imageView_;
  std::shared_ptr<ui::Label> messageLabel_;
};
