// A scrolling strip of text tabs over a paging area that holds one screen's view per tab. Its delegate gives
// the tabs; a tap on a tab or a swipe of the pages selects a tab, and strip, selection line and pages follow
// one another. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

class SlideSwitchView;

class SlideSwitchViewDelegate {
 public:
  virtual ~SlideSwitchViewDelegate() = default;
  virtual unsigned long numberOfTab(SlideSwitchView& view) = 0;
  // The screen of a tab: its title is the tab's text and its view the page.
  virtual std::shared_ptr<ui::ViewController> viewOfTab(SlideSwitchView& view, unsigned long index) = 0;
  // A pan of the pages while they are at their left or right end.
  virtual void panLeftEdge(SlideSwitchView& /*view*/, ui::PanGestureRecognizer& /*pan*/) {}
  virtual void panRightEdge(SlideSwitchView& /*view*/, ui::PanGestureRecognizer& /*pan*/) {}
  // The tab now selected.
  virtual void didselectTab(SlideSwitchView& /*view*/, unsigned long /*index*/) {}
};

class SlideSwitchView : public ui::View {
 public:
  static constexpr double kStripHeight = 48;
  static constexpr double kMargin = 16;  // before the first tab, between tabs, and kept when a tab scrolls in
  static constexpr long kFirstTabTag = 100;
  static constexpr long kRightSideButtonTag = 999;
  static constexpr double kLineAnimation = 0.25;  // seconds

  // The strip with its bottom line and the paging area; no tabs until buildUI.
  explicit SlideSwitchView(ui::Rect frame = {});
  ~SlideSwitchView() override;

  const std::shared_ptr<ui::ScrollView>& rootScrollView() const { return rootScrollView_; }
  const std::shared_ptr<ui::ScrollView>& topScrollView() const { return topScrollView_; }
  // The selected tab's button tag: kFirstTabTag + its index.
  int64_t userSelectedChannelID() const { return userSelectedChannelID_; }

  std::shared_ptr<SlideSwitchViewDelegate> slideSwitchViewDelegate() const { return delegate_.lock(); }
  void setSlideSwitchViewDelegate(const std::shared_ptr<SlideSwitchViewDelegate>& delegate) { delegate_ = delegate; }

  // The look of the tabs, set by the screen before buildUI.
  const ui::Color& tabItemNormalColor() const { return tabItemNormalColor_; }
  void setTabItemNormalColor(const ui::Color& color) { tabItemNormalColor_ = color; }
  const ui::Color& tabItemSelectedColor() const { return tabItemSelectedColor_; }
  void setTabItemSelectedColor(const ui::Color& color) { tabItemSelectedColor_ = color; }
  const ui::ImagePtr& tabItemNormalBackgroundImage() const { return tabItemNormalBackgroundImage_; }
  void setTabItemNormalBackgroundImage(ui::ImagePtr image) { tabItemNormalBackgroundImage_ = std::move(image); }
  const ui::ImagePtr& tabItemSelectedBackgroundImage() const { return tabItemSelectedBackgroundImage_; }
  void setTabItemSelectedBackgroundImage(ui::ImagePtr image) { tabItemSelectedBackgroundImage_ = std::move(image); }
  // The selection line under the selected tab; its height is the line's.
  const ui::ImagePtr& shadowImage() const { return shadowImage_; }
  void setShadowImage(ui::ImagePtr image) { shadowImage_ = std::move(image); }

  // The screens of the tabs, in tab order.
  const std::vector<std::shared_ptr<ui::ViewController>>& viewArray() const { return viewArray_; }

  // An optional button at the right end of the strip, which the strip then leaves room for.
  const std::shared_ptr<ui::Button>& rigthSideButton() const { return rigthSideButton_; }
  void setRigthSideButton(const std::shared_ptr<ui::Button>& button);

  // Asks the delegate for the tabs, adds their pages and buttons, and reports the current tab. The screen calls
  // it once, after setting the delegate, the colours and the line image.
  void buildUI();
  // The tap action of every tab; also how a swipe selects one.
  void selectNameButton(ui::Button& sender);
  // Scrolls the strip so that the tab shows whole, kMargin from the edge it was hidden at.
  void adjustScrollViewContentX(ui::Button& sender);

  void layoutSubviews() override;

 private:
  class PagingDelegate;

  void createNameButtons();
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView);
  void scrollHandlePan(ui::PanGestureRecognizer& pan);

  std::shared_ptr<ui::ScrollView> rootScrollView_;
  std::shared_ptr<ui::ScrollView> topScrollView_;
  int64_t userSelectedChannelID_ = kFirstTabTag;
  std::weak_ptr<SlideSwitchViewDelegate> delegate_;
  ui::Color tabItemNormalColor_ = ui::Color::blackColor();
  ui::Color tabItemSelectedColor_ = ui::Color::blackColor();
  ui::ImagePtr tabItemNormalBackgroundImage_;
  ui::ImagePtr tabItemSelectedBackgroundImage_;
  ui::ImagePtr shadowImage_;
  std::vector<std::shared_ptr<ui::ViewController>> viewArray_;
  std::shared_ptr<ui::Button> rigthSideButton_;

  std::shared_ptr<ui::ImageView> shadowImageView_;
  bool isBuildUI_ = false;
  // The pages were moved by a swipe, so selecting the tab must not move them again.
  bool isRootScroll_ = false;
  // Hears the scroll views and the paging area's pan for this view while it lives.
  std::shared_ptr<PagingDelegate> pagingDelegate_;
};
