/*
 * Pairs a white title bar of equal-width buttons with a paging scroll area holding one page per
 * title. A title tap scrolls to its page. Each scroll event moves the green line under the page
 * nearest the offset. Only a change of page recolours the titles and tells the delegate.
 * PagingDelegate forwards the scroll view's callbacks and is owned by this view, because the
 * scroll view keeps it only weakly.
 */
#include "views/CustomItemsView.h"

#include <cmath>

#include "platform/ui/Screen.h"

namespace {

const ui::Color kSelectedTitleColor = ui::Color::rgb255(85, 183, 0);

}  // namespace

// Stands between the paging area, which keeps its delegate weakly, and the view that owns it.
class CustomItemsView::PagingDelegate : public ui::ScrollViewDelegate {
 public:
  // Holds the owner by reference, and the owner holds the delegate.
  explicit PagingDelegate(CustomItemsView& owner) : owner_(owner) {}
  void scrollViewDidScroll(ui::ScrollView& scrollView) override { owner_.itemScrollViewDidScroll(scrollView); }

 private:
  CustomItemsView& owner_;
};

CustomItemsView::CustomItemsView(ui::Rect frame, std::vector<std::string> titles,
                                 std::vector<std::shared_ptr<ui::View>> views)
    : View(frame),
      itemScrollView_(std::make_shared<ui::ScrollView>()),
      titleArray_(std::move(titles)),
      viewArray_(std::move(views)),
      pagingDelegate_(std::make_shared<PagingDelegate>(*this)) {
  const double screenWidth = ui::Screen::mainBounds().width();
  const auto count = static_cast<double>(titleArray_.size());
  // No titles give width 0 instead of a division by zero. A 375-point frame with 3 titles gives
  // 125.
  itemWidth_ = count > 0 ? frame.width() / count : 0;

  titleBar_ = std::make_shared<ui::View>(ui::Rect(0, 0, screenWidth, kTitleBarHeight));
  titleBar_->setBackgroundColor(ui::Color::whiteColor());
  addSubview(titleBar_);
  auto line = std::make_shared<ui::View>(ui::Rect(0, kTitleBarHeight - 1, screenWidth, 1));
  line->setBackgroundColor(ui::Color::rgb255(190, 190, 190));
  titleBar_->addSubview(line);
  for (size_t i = 0; i < titleArray_.size(); ++i) {
    auto button = std::make_shared<ui::Button>(
        ui::Rect(static_cast<double>(i) * itemWidth_, 0, itemWidth_, kTitleBarHeight), ui::ButtonType::Custom);
    button->titleLabel()->setFont(ui::Font::systemFont(14));
    button->setTitle(titleArray_[i], ui::ControlState::Normal);
    // Only the first title starts green, matching the line placed under it below.
    button->setTitleColor(i == 0 ? kSelectedTitleColor : ui::Color::blackColor(), ui::ControlState::Normal);
    button->setTag(kFirstTitleTag + static_cast<long>(i));
    button->addTarget(ui::ControlEvents::TouchUpInside,
                      [this](ui::Control& sender) { titleButtonClicked(static_cast<ui::Button&>(sender)); });
    titleBar_->addSubview(button);
  }
  selectedLineView_ = std::make_shared<ui::View>(ui::Rect(0, kTitleBarHeight - 2, itemWidth_, 2));
  selectedLineView_->setBackgroundColor(kSelectedTitleColor);
  titleBar_->addSubview(selectedLineView_);

  const double areaHeight = frame.height() - kTitleBarHeight;
  itemScrollView_->setFrame({0, kTitleBarHeight, screenWidth, areaHeight});
  itemScrollView_->setBackgroundColor(ui::Color::clearColor());
  itemScrollView_->setPagingEnabled(true);
  itemScrollView_->setShowsHorizontalScrollIndicator(false);
  itemScrollView_->setShowsVerticalScrollIndicator(false);
  // The content is one frame width per title, so paging stops at the last page.
  itemScrollView_->setContentSize({frame.width() * count, areaHeight});
  itemScrollView_->setDelegate(pagingDelegate_);
  addSubview(itemScrollView_);
  // Pages pair with titles only up to the shorter list, and a null page leaves its slot empty.
  for (size_t i = 0; i < titleArray_.size() && i < viewArray_.size(); ++i) {
    const auto& page = viewArray_[i];
    if (!page) continue;
    // Each page is a screen width wide and 30 points shorter than the area.
    page->setFrame({static_cast<double>(i) * screenWidth, 0, screenWidth, areaHeight - 30});
    page->setBackgroundColor(ui::Color::clearColor());
    itemScrollView_->addSubview(page);
  }
}

CustomItemsView::~CustomItemsView() = default;

std::shared_ptr<ui::Button> CustomItemsView::titleButton(long index) const {
  // Returns null when no button carries that tag, so callers must check.
  return std::dynamic_pointer_cast<ui::Button>(titleBar_->viewWithTag(kFirstTitleTag + index));
}

void CustomItemsView::titleButtonClicked(ui::Button& sender) {
  const long index = sender.tag() - kFirstTitleTag;
  // The animated scroll sends scroll events, which move the line and recolour the titles.
  itemScrollView_->setContentOffset({static_cast<double>(index) * itemScrollView_->bounds().width(), 0}, true);
}

void CustomItemsView::itemScrollViewDidScroll(ui::ScrollView& scrollView) {
  const double width = scrollView.bounds().width();
  if (width <= 0) return;
  // The page nearest to the offset: it changes half way between two pages.
  const long page = static_cast<long>(std::floor((scrollView.contentOffset().x - width / 2) / width)) + 1;
  const ui::Rect bar = selectedLineView_->frame();
  // The line moves on every scroll event, jumping between title slots rather than following the
  // finger.
  selectedLineView_->setFrame({static_cast<double>(page) * itemWidth_, bar.y(), bar.width(), bar.height()});
  // Titles and the delegate are touched only when the nearest page changes.
  if (page == currentPage_) return;
  if (auto old = titleButton(currentPage_)) old->setTitleColor(ui::Color::blackColor(), ui::ControlState::Normal);
  currentPage_ = page;
  if (auto now = titleButton(page)) now->setTitleColor(kSelectedTitleColor, ui::ControlState::Normal);
  if (auto d = delegate()) d->didChangeItemWithIndex(page);
}
