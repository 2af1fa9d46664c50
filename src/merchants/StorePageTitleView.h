// The store page's title in the navigation bar. The page's back and close buttons and its share button are
// 44 points wide for the finger but draw their marks near the bar's edges, so the room their frames leave
// would cut a store's name that the bar has room for. This view spans the bar under its items and sets the
// title, in the bar's title font and colour, between what the items draw: in the middle of the bar when it
// fits there, otherwise as near the middle as that room lets it, cut only when it is wider than the room.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class StorePageTitleView : public ui::View {
 public:
  // Between the title and what an item draws, as the bar keeps it from its back button.
  static constexpr double kGap = 6;

  StorePageTitleView();

  void setTitle(const std::string& title);
  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  // The bar's left and right item views, which the title keeps clear of; not kept alive.
  void setItems(const std::shared_ptr<ui::View>& left, const std::shared_ptr<ui::View>& right);

  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::weak_ptr<ui::View> left_;
  std::weak_ptr<ui::View> right_;
};
