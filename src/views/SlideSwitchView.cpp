/*
 * Builds a paged tab switcher: a horizontal strip of title buttons above a paging scroll view that
 * holds one controller's view per tab. buildUI asks the delegate for the tabs and must run first,
 * since layoutSubviews does nothing until isBuildUI_ is set. userSelectedChannelID_ holds the
 * chosen button's tag. A button tap and a finished swipe both go through selectNameButton, which
 * moves the underline, scrolls the pages for a tap and tells the delegate; isRootScroll_ tells it
 * whether a swipe started the selection. Pans at either end of the pages go to the delegate.
 */
#include "views/SlideSwitchView.h"

#include <algorithm>
#include <cmath>

#include "platform/text/AttributedString.h"
#include "platform/ui/TextLayout.h"

namespace {

// The same font measures and draws each title, so every button is exactly as wide as its title.
const ui::Font kTabFont = ui::Font::systemFont(17);

}  // namespace

// The scroll views keep their delegate weakly and the pan its targets for ever; this object, owned by the
// switch view, stands between them and the view, so nothing calls into a view that has gone.
class SlideSwitchView::PagingDelegate : public ui::ScrollViewDelegate {
 public:
  // The reference stays valid for as long as the switch view lives, because the switch view owns
  // this object through pagingDelegate_.
  explicit PagingDelegate(SlideSwitchView& owner) : owner_(owner) {}
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override {
    owner_.scrollViewDidEndDecelerating(scrollView);
  }
  void pan(ui::PanGestureRecognizer& recognizer) { owner_.scrollHandlePan(recognizer); }

 private:
  SlideSwitchView& owner_;
};

SlideSwitchView::SlideSwitchView(ui::Rect frame)
    : View(frame),
      rootScrollView_(std::make_shared<ui::ScrollView>()),
      topScrollView_(std::make_shared<ui::ScrollView>()),
      pagingDelegate_(std::make_shared<PagingDelegate>(*this)) {
  const double width = frame.width();
  topScrollView_->setFrame({0, 0, width, kStripHeight});
  topScrollView_->setBackgroundColor(ui::Color::whiteColor());
  topScrollView_->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth);
  topScrollView_->setShowsHorizontalScrollIndicator(false);
  topScrollView_->setShowsVerticalScrollIndicator(false);
  topScrollView_->setPagingEnabled(false);
  // The strip and the pages share this delegate; scrollViewDidEndDecelerating ignores the strip by
  // comparing the scroll view with rootScrollView_.
  topScrollView_->setDelegate(pagingDelegate_);
  addSubview(topScrollView_);

  // A half-point divider along the bottom edge of the strip.
  auto line = std::make_shared<ui::View>(ui::Rect(0, kStripHeight - 0.5, width, 0.5));
  line->setBackgroundColor(ui::Color::rgb255(230, 230, 230));
  addSubview(line);

  rootScrollView_->setFrame({0, kStripHeight, width, frame.height() - kStripHeight});
  // Paging makes each stop land on a whole page, which scrollViewDidEndDecelerating turns into a
  // tab index. Without bounces the offset stays between the first and last page, the range
  // scrollHandlePan compares against.
  rootScrollView_->setPagingEnabled(true);
  rootScrollView_->setBounces(false);
  rootScrollView_->setShowsHorizontalScrollIndicator(false);
  rootScrollView_->setShowsVerticalScrollIndicator(false);
  rootScrollView_->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight |
                                       ui::AutoresizingMask::FlexibleBottomMargin);
  rootScrollView_->setDelegate(pagingDelegate_);
  std::weak_ptr<PagingDelegate> hears = pagingDelegate_;
  // The target holds the delegate weakly, so a pan after the switch view is gone does nothing.
  rootScrollView_->panGestureRecognizer()->addTarget([hears](ui::GestureRecognizer& r) {
    if (auto d = hears.lock()) d->pan(static_cast<ui::PanGestureRecognizer&>(r));
  });
  addSubview(rootScrollView_);
}

SlideSwitchView::~SlideSwitchView() = default;

void SlideSwitchView::setRigthSideButton(const std::shared_ptr<ui::Button>& button) {
  // viewWithTag can return the view itself when its own tag matches, and the view must not remove
  // itself.
  if (auto old = viewWithTag(kRightSideButtonTag); old && old.get() != this) old->removeFromSuperview();
  rigthSideButton_ = button;
  // A null button only removes the old one; layoutSubviews then gives the strip the full width.
  if (!button) return;
  button->setTag(kRightSideButtonTag);
  addSubview(button);
}

// --- Building -----------------------------------------------------------------------------------------------------

void SlideSwitchView::buildUI() {
  // keep holds the view alive while the delegate calls run.
  auto keep = shared_from_this();
  auto delegate = slideSwitchViewDelegate();
  // With no delegate there are no tabs, but the view is still marked as built.
  const unsigned long count = delegate ? delegate->numberOfTab(*this) : 0;
  for (unsigned long i = 0; i < count; ++i) {
    auto controller = delegate->viewOfTab(*this, i);
    // A tab with no controller is skipped, so later tabs move up and button indices count only the
    // controllers that were kept.
    if (!controller) continue;
    viewArray_.push_back(controller);
    rootScrollView_->addSubview(controller->view());
  }
  createNameButtons();
  // The delegate hears the starting index, userSelectedChannelID_ minus kFirstTabTag, even when
  // there are no tabs.
  if (delegate) delegate->didselectTab(*this, static_cast<unsigned long>(userSelectedChannelID_ - kFirstTabTag));
  isBuildUI_ = true;
  setNeedsLayout();
}

void SlideSwitchView::createNameButtons() {
  shadowImageView_ = std::make_shared<ui::ImageView>();
  shadowImageView_->setImage(shadowImage_);
  topScrollView_->addSubview(shadowImageView_);
  // The underline is as tall as the shadow image; with no image it has zero height.
  const double lineHeight = shadowImage_ ? shadowImage_->size().height : 0;

  // Buttons are laid out left to right, starting at one margin and with one margin between them.
  // With a margin of 10 and titles 40 and 60 wide, the buttons start at 10 and 60 and the content
  // ends at 130.
  double x = kMargin;
  for (size_t i = 0; i < viewArray_.size(); ++i) {
    const std::string& title = viewArray_[i]->title();
    // Each title is one tail-truncated line no wider than the strip, so a very long title is
    // capped at the strip's width.
    ui::TextStyle style{kTabFont, topScrollView_->bounds().width(), 1, ui::LineBreakMode::TruncateTail};
    const double width = ui::layoutText(platform::AttributedString(title), style).size.width;

    auto button = std::make_shared<ui::Button>(ui::Rect(x, 0, width, kStripHeight));
    button->titleLabel()->setFont(kTabFont);
    button->setTitle(title, ui::ControlState::Normal);
    button->setTitleColor(tabItemNormalColor_, ui::ControlState::Normal);
    button->setTitleColor(tabItemSelectedColor_, ui::ControlState::Selected);
    button->setBackgroundImage(tabItemNormalBackgroundImage_, ui::ControlState::Normal);
    button->setBackgroundImage(tabItemSelectedBackgroundImage_, ui::ControlState::Selected);
    // The tag is how a button is found again by index: tab i has tag kFirstTabTag + i.
    button->setTag(kFirstTabTag + static_cast<long>(i));
    // The first button starts selected and carries the underline.
    if (i == 0) {
      shadowImageView_->setFrame({x, kStripHeight - lineHeight, width, lineHeight});
      button->setSelected(true);
    }
    button->addTarget(ui::ControlEvents::TouchUpInside,
                      [this](ui::Control& sender) { selectNameButton(static_cast<ui::Button&>(sender)); });
    topScrollView_->addSubview(button);
    x += width + kMargin;
  }
  topScrollView_->setContentSize({x, kStripHeight});
}

void SlideSwitchView::layoutSubviews() {
  // Before buildUI there are no pages or buttons to place.
  if (!isBuildUI_) return;
  const double width = bounds().width();
  double stripWidth = width;
  // A right-side button is placed only if it already has a width. It keeps that width at the right
  // end of the strip's row, and the strip narrows by the same amount.
  if (rigthSideButton_ && rigthSideButton_->frame().width() > 0) {
    const double buttonWidth = rigthSideButton_->frame().width();
    rigthSideButton_->setFrame({width - buttonWidth, 0, buttonWidth, kStripHeight});
    stripWidth = width - buttonWidth;
  }
  topScrollView_->setFrame({0, 0, stripWidth, kStripHeight});
  rootScrollView_->setFrame({0, kStripHeight, width, bounds().height() - kStripHeight});
  const ui::Size page = rootScrollView_->bounds().size;
  // The content width is the view's width times the tab count, one page per tab.
  rootScrollView_->setContentSize({width * static_cast<double>(viewArray_.size()), page.height});
  for (size_t i = 0; i < viewArray_.size(); ++i) {
    viewArray_[i]->view()->setFrame({static_cast<double>(i) * page.width, 0, page.width, page.height});
  }
  // Each layout pass jumps the pages to the chosen tab without animation; tab 2 in a 375-wide view
  // lands at x 750.
  rootScrollView_->setContentOffset({static_cast<double>(userSelectedChannelID_ - kFirstTabTag) * width, 0});
  if (auto selected = std::dynamic_pointer_cast<ui::Button>(topScrollView_->viewWithTag(userSelectedChannelID_))) {
    adjustScrollViewContentX(*selected);
  }
}

// --- Selecting ----------------------------------------------------------------------------------------------------

void SlideSwitchView::adjustScrollViewContentX(ui::Button& sender) {
  const double x = sender.frame().x();
  const double width = sender.frame().width();
  // With no right-side button the strip and the view are the same width. A 300-wide strip, a
  // margin of 10 and a 60-wide button at 400 with offset 0 give 400 > 230, so the offset becomes
  // 170 and the button ends one margin before the right edge.
  if (x - topScrollView_->contentOffset().x > bounds().width() - (width + kMargin)) {
    const double stripWidth = topScrollView_->bounds().width();
    topScrollView_->setContentOffset({x - (stripWidth - (width + kMargin)), 0}, true);
  }
  // A button closer than one margin to the visible left edge scrolls the strip so one margin shows
  // before it. This check runs after the first one and can override it.
  if (x - topScrollView_->contentOffset().x < kMargin) topScrollView_->setContentOffset({x - kMargin, 0}, true);
}

void SlideSwitchView::selectNameButton(ui::Button& sender) {
  auto keep = shared_from_this();
  adjustScrollViewContentX(sender);
  // A tap on another button deselects the last one and records the new tag; a tap on the chosen
  // button changes neither.
  if (sender.tag() != userSelectedChannelID_) {
    if (auto last = std::dynamic_pointer_cast<ui::Button>(topScrollView_->viewWithTag(userSelectedChannelID_))) {
      last->setSelected(false);
    }
    userSelectedChannelID_ = sender.tag();
  }
  // The flag is read and cleared on every call, so it describes only this selection.
  const bool bySwipe = isRootScroll_;
  isRootScroll_ = false;
  // An already selected button stops here, with no animation, no page move and no delegate call.
  if (sender.isSelected()) return;
  sender.setSelected(true);
  // shared_from_this gives the button's owning pointer, so the animation blocks can hold the
  // button.
  auto button = std::static_pointer_cast<ui::Button>(sender.shared_from_this());
  auto line = shadowImageView_;
  animate(
      kLineAnimation,
      [line, button] {
        // Only the underline's x and width follow the button; its y and height stay as they are.
        if (line)
          line->setFrame({button->frame().x(), line->frame().y(), button->frame().width(), line->frame().height()});
      },
      [weak = std::weak_ptr<View>(keep), button, bySwipe](bool) {
        // The view is held weakly, so if it is gone when the animation ends nothing happens.
        auto self = std::static_pointer_cast<SlideSwitchView>(weak.lock());
        if (!self) return;
        const long index = button->tag() - kFirstTabTag;
        // After a swipe the pages already show this tab, so only a tap scrolls them, with
        // animation.
        if (!bySwipe)
          self->rootScrollView_->setContentOffset({static_cast<double>(index) * self->bounds().width(), 0}, true);
        if (auto delegate = self->slideSwitchViewDelegate())
          delegate->didselectTab(*self, static_cast<unsigned long>(index));
      });
}

void SlideSwitchView::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  // Only the page view picks tabs, and a zero width would make the division below meaningless.
  if (&scrollView != rootScrollView_.get() || bounds().width() <= 0) return;
  // The offset is cut down to a whole page: 750 in a 375-wide view is page 2, so the tag is
  // kFirstTabTag + 2.
  const long page = static_cast<long>(scrollView.contentOffset().x / bounds().width());
  auto button = std::dynamic_pointer_cast<ui::Button>(topScrollView_->viewWithTag(kFirstTabTag + page));
  if (!button) return;
  // The flag is set just before selecting so that selectNameButton skips scrolling the pages.
  isRootScroll_ = true;
  selectNameButton(*button);
}

void SlideSwitchView::scrollHandlePan(ui::PanGestureRecognizer& pan) {
  auto delegate = slideSwitchViewDelegate();
  if (!delegate) return;
  const double offset = rootScrollView_->contentOffset().x;
  // On the first page the pan goes to panLeftEdge, on the last page to panRightEdge, and in
  // between to neither. With a single page both conditions hold and the left edge wins.
  if (offset <= 0) {
    delegate->panLeftEdge(*this, pan);
  } else if (offset >= rootScrollView_->contentSize().width - rootScrollView_->bounds().width()) {
    delegate->panRightEdge(*this, pan);
  }
}
