// The chat's multimedia menu: the panel that takes the keyboard's place under the input bar, a horizontally
// paged grid of icon cells that reports the tapped entry and its position. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "chatkit/XHShareMenuItem.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

class XHShareMenuView;

// The one optional method lives in its own interface so the panel can tell a delegate that answers to it.
class XHShareMenuViewDelegate {
 public:
  virtual ~XHShareMenuViewDelegate() = default;
};

class XHShareMenuViewSelecting {
 public:
  virtual ~XHShareMenuViewSelecting() = default;
  virtual void didSelecteShareMenuItem(const XHShareMenuItemPtr& shareMenuItem, long index) = 0;
};

// The grid of one idiom, in points.
struct XHShareMenuGrid {
  long perPage;
  long perRow;
  long rows;
  double itemWidth;
  double itemHeight;
  double paddingX;
  double paddingY;

  // A device that cannot tell its idiom counts as a phone.
  static XHShareMenuGrid current();
};

class XHShareMenuView : public ui::View, public ui::ScrollViewDelegate {
 public:
  static constexpr double kPageControlHeight = 30;

  // The scroll view takes the panel as its delegate, so the panel is made shared before it is set up.
  static std::shared_ptr<XHShareMenuView> create(ui::Rect frame);

  // Stores the entries only; the grid follows on reloadData() or when the panel is put in a superview.
  void setShareMenuItems(std::vector<XHShareMenuItemPtr> items) { shareMenuItems_ = std::move(items); }
  const std::vector<XHShareMenuItemPtr>& shareMenuItems() const { return shareMenuItems_; }

  std::shared_ptr<XHShareMenuViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<XHShareMenuViewDelegate>& delegate) { delegate_ = delegate; }

  // Owned by the panel's subviews.
  std::shared_ptr<ui::ScrollView> shareMenuScrollView() const { return shareMenuScrollView_.lock(); }
  std::shared_ptr<ui::PageControl> shareMenuPageControl() const { return shareMenuPageControl_.lock(); }

  // With no entries the grid on screen stays as it was.
  void reloadData();
  void shareMenuItemButtonClicked(const ui::View& sender);

  // The cell's frame at that index: pages lie side by side, one panel width apart.
  static ui::Rect getFrameWithPerRowItemCount(long perRowItemCount, long perColumItemCount, double itemWidth,
                                              double itemHeight, double paddingX, double paddingY, long index,
                                              long page, double pageWidth);

  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

 protected:
  void didMoveToSuperview() override;

 private:
  explicit XHShareMenuView(ui::Rect frame) : View(frame) {}
  void setup();

  std::vector<XHShareMenuItemPtr> shareMenuItems_;
  std::weak_ptr<XHShareMenuViewDelegate> delegate_;
  std::weak_ptr<ui::ScrollView> shareMenuScrollView_;
  std::weak_ptr<ui::PageControl> shareMenuPageControl_;
};
