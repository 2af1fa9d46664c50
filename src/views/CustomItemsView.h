// A fixed row of equal-width titles over a paging area of given views, with a green bar under the title of the
// page in view. A tap on a title scrolls to its page; the bar and the selection follow the pages as they
// scroll. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class CustomItemsViewDelegate {
 public:
  virtual ~CustomItemsViewDelegate() = default;
  virtual void didChangeItemWithIndex(long /*index*/) {}
};

class CustomItemsView : public ui::View {
 public:
  static constexpr double kTitleBarHeight = 40;
  static constexpr long kFirstTitleTag = 10000;

  // One title per page; the page of title i is views[i] when there is one, and empty otherwise.
  CustomItemsView(ui::Rect frame, std::vector<std::string> titles, std::vector<std::shared_ptr<ui::View>> views);
  ~CustomItemsView() override;

  std::shared_ptr<CustomItemsViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CustomItemsViewDelegate>& delegate) { delegate_ = delegate; }
  const std::shared_ptr<ui::ScrollView>& itemScrollView() const { return itemScrollView_; }
  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::vector<std::shared_ptr<ui::View>>& viewArray() const { return viewArray_; }
  const std::shared_ptr<ui::View>& selectedLineView() const { return selectedLineView_; }
  double itemWidth() const { return itemWidth_; }
  long currentPage() const { return currentPage_; }

  // The tap action of the titles.
  void titleButtonClicked(ui::Button& sender);

 private:
  class PagingDelegate;

  void itemScrollViewDidScroll(ui::ScrollView& scrollView);
  std::shared_ptr<ui::Button> titleButton(long index) const;

  std::weak_ptr<CustomItemsViewDelegate> delegate_;
  std::shared_ptr<ui::ScrollView> itemScrollView_;
  std::vector<std::string> titleArray_;
  std::vector<std::shared_ptr<ui::View>> viewArray_;
  std::shared_ptr<ui::View> titleBar_;
  std::shared_ptr<ui::View> selectedLineView_;
  double itemWidth_ = 0;
  long currentPage_ = 0;
  std::shared_ptr<PagingDelegate> pagingDelegate_;
};
