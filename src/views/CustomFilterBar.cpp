/*
 * Builds the tab strip once, in build, in one of three forms. Taps in the filter form go to
 * showFilterView, and taps in the tab forms go to changeFilterView. Both record currentIndex_ from
 * the tapped button's tag and tell the delegate. The drop-down half uses two views owned by the
 * bar, extendedView_ and the lazily made grayView_. showExtendedView inserts them into the weakly
 * held base view, hideExtendedView slides them away and removeSubviews takes them out after the
 * animation. changeTitle depends on currentIndex_ still naming the open tab, so it must run before
 * hideExtendedView resets it.
 */
#include "views/CustomFilterBar.h"

#include <chrono>

#include "Utils/ColorChange.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/Image.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "views/ColorGenerateImage.h"
#include "views/ColorHexRGB.h"

namespace {

// Title grey after a reset, and the grey of the bottom line and the filter separators.
const ui::Color kDarkGrey = ui::Color::rgb255(51, 51, 51);
const ui::Color kLineGrey = ui::Color::rgb255(190, 190, 190);
// The closed, open and "holds a choice" arrow images.
constexpr const char* kClosedArrow = "icon_zb_jb_2";
constexpr const char* kOpenArrow = "icon_xl";
constexpr const char* kChosenArrow = "icon_xl2";

}  // namespace

// With no titles, build makes only the white background and the bottom line.
CustomFilterBar::CustomFilterBar(ui::Rect frame) : View(frame) { build(Form::Filter); }

CustomFilterBar::CustomFilterBar(ui::Rect frame, std::vector<std::string> titles, Form form)
    : View(frame), titleArray_(std::move(titles)) {
  build(form);
}

// Each tab's share of the bar: 320 points over 4 titles gives 80.
double CustomFilterBar::tabWidth() const {
  // No titles leave no tabs, and a line under nothing is as wide as nothing.
  return titleArray_.empty() ? 0 : bounds().width() / static_cast<double>(titleArray_.size());
}

void CustomFilterBar::build(Form form) {
  const double W = bounds().width();
  const double H = bounds().height();
  const double w = tabWidth();
  setBackgroundColor(ui::Color::whiteColor());
  // The filter form starts with no tab open, and the tab forms start with the first tab selected,
  // matching the line placed under it below.
  currentIndex_ = form == Form::Filter ? -1 : 0;

  auto bottom = std::make_shared<ui::View>(ui::Rect(0, H - 0.5, W, 0.5));
  bottom->setBackgroundColor(kLineGrey);
  addSubview(bottom);

  // One highlighted image is shared by every tab button.
  const ui::ImagePtr highlighted = color::convertColorToImage(ui::Color::blackColor().withAlpha(0.16));
  for (size_t i = 0; i < titleArray_.size(); ++i) {
    // The index is signed so it can join the long tags and stay comparable with currentIndex_,
    // whose "none" is −1.
    const long index = static_cast<long>(i);
    const double x = w * static_cast<double>(i);
    auto cell = std::make_shared<ui::View>(ui::Rect(x, 0, w, H));
    cell->setBackgroundColor(ui::Color::clearColor());
    addSubview(cell);

    auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, w, H));
    label->setBackgroundColor(ui::Color::clearColor());
    label->setTextColor(ui::Color::blackColor());
    label->setFont(ui::Font::systemFont(14));
    label->setTextAlignment(ui::TextAlignment::Center);
    // Tags are how changeTitle finds the views again through viewWithTag.
    label->setTag(kFirstLabelTag + index);
    label->setText(titleArray_[i]);
    cell->addSubview(label);
    labelArray_.push_back(label);

    if (form == Form::Filter) {
      // A 9-point arrow placed 16 points in from the tab's right edge and 18 up from its bottom.
      auto arrow = std::make_shared<ui::ImageView>(ui::Rect(w - 16, H - 18, 9, 9));
      arrow->setImage(ui::Image::named(kClosedArrow));
      arrow->setTag(kFirstArrowTag + index);
      cell->addSubview(arrow);
      imageArray_.push_back(arrow);
    } else if (i == 0) {
      // In the tab forms the first title starts in the selection colour, because index 0 starts
      // selected.
      label->setTextColor(ColorChange::getColor(form == Form::Voucher ? "FE6600" : "55b700"));
    }

    // The button covers the whole cell, so a tap anywhere on the tab reaches the action. Its tag
    // minus 10000 gives the tab index back.
    auto button = std::make_shared<ui::Button>(ui::Rect(0, 0, w, H), ui::ButtonType::Custom);
    button->setBackgroundImage(highlighted, ui::ControlState::Highlighted);
    button->setTag(kFirstButtonTag + index);
    if (form == Form::Filter) {
      button->addTarget(ui::ControlEvents::TouchUpInside,
                        [this](ui::Control& sender) { showFilterView(static_cast<ui::Button&>(sender)); });
    } else {
      button->addTarget(ui::ControlEvents::TouchUpInside,
                        [this](ui::Control& sender) { changeFilterView(static_cast<ui::Button&>(sender)); });
    }
    cell->addSubview(button);

    // Separators sit on the left edge of every tab except the first, and the message form has
    // none.
    if (i == 0 || form == Form::Message) continue;
    const bool voucher = form == Form::Voucher;
    auto separator = std::make_shared<ui::View>(ui::Rect(x, (H - 20) / 2, voucher ? 1 : 0.5, 20));
    separator->setBackgroundColor(voucher ? color::colorWithHexString("e6e6e6") : kLineGrey);
    addSubview(separator);
  }

  if (form == Form::Filter) return;
  // The selection line starts under the first tab, which is 2 points high at the bar's bottom.
  selectedLineView_ = std::make_shared<ui::View>(ui::Rect(0, H - 2, w, 2));
  selectedLineView_->setBackgroundColor(form == Form::Voucher ? ColorChange::getColor("FE6600")
                                                              : ui::Color::rgb255(85, 183, 0));
  addSubview(selectedLineView_);
  if (form != Form::Message) return;
  auto badge = [this](ui::Rect frame) {
    auto tip = std::make_shared<ui::Button>(frame, ui::ButtonType::Custom);
    tip->setBackgroundColor(ui::Color::redColor());
    tip->setCornerRadius(9);
    tip->setTitle("5", ui::ControlState::Normal);
    tip->titleLabel()->setFont(ui::Font::systemFont(11));
    tip->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
    addSubview(tip);
    return tip;
  };
  // Both badges sit at fixed points and show the fixed text "5".
  commendTip_ = badge({96, 10, 18, 18});
  nearbyTip_ = badge({256, 10, 18, 18});
}

// Returns null for an index with no label, such as −1, so callers must check.
std::shared_ptr<ui::Label> CustomFilterBar::labelAt(long index) const {
  if (index < 0 || index >= static_cast<long>(labelArray_.size())) return nullptr;
  return labelArray_[static_cast<size_t>(index)];
}

std::shared_ptr<ui::ImageView> CustomFilterBar::arrowAt(long index) const {
  if (index < 0 || index >= static_cast<long>(imageArray_.size())) return nullptr;
  return imageArray_[static_cast<size_t>(index)];
}

// --- Tabs ---------------------------------------------------------------------------------------------------------

void CustomFilterBar::setFilterBar() {
  // Only the filter form has arrows, so imageArray_ is empty in the tab forms and the second loop
  // does nothing there.
  for (const auto& label : labelArray_) label->setTextColor(kDarkGrey);
  for (const auto& arrow : imageArray_) arrow->setImage(ui::Image::named(kClosedArrow));
}

void CustomFilterBar::showFilterView(ui::Button& sender) {
  // Holds a strong reference to the bar while the tap is handled, including the delegate call.
  auto keep = shared_from_this();
  setFilterBar();
  // A tap on the open tab closes it, and hideExtendedView then sets the index to −1. For example,
  // with tab 2 open, button 10002 closes it.
  if (sender.tag() == currentIndex_ + kFirstButtonTag) {
    hideExtendedView();
    return;
  }
  // A tap on another tab only moves the open index and recolours that tab. Showing the drop-down
  // is left to showExtendedView.
  currentIndex_ = sender.tag() - kFirstButtonTag;
  auto arrow = arrowAt(currentIndex_);
  auto label = labelAt(currentIndex_);
  animate(kAnimation, [arrow, label] {
    if (arrow) arrow->setImage(ui::Image::named(kOpenArrow));
    if (label) label->setTextColor(color::colorWithHexString("fe6600"));
  });
  if (auto d = delegate()) d->tabBarButtonClicked();
}

void CustomFilterBar::changeFilterView(ui::Button& sender) {
  auto keep = shared_from_this();
  setFilterBar();
  // A tap on the already selected tab does not change the index or tell the delegate, but the line
  // is still moved below.
  if (sender.tag() != currentIndex_ + kFirstButtonTag) {
    currentIndex_ = sender.tag() - kFirstButtonTag;
    auto label = labelAt(currentIndex_);
    animate(kAnimation, [label] {
      if (label) label->setTextColor(ColorChange::getColor("FE6600"));
    });
    if (auto d = delegate()) d->tabBarButtonClicked();
  }
  scrollSelectedLineView();
}

// Does nothing in the filter form, which has no line.
void CustomFilterBar::scrollSelectedLineView() {
  if (!selectedLineView_) return;
  if (currentIndex_ == -1) {
    selectedLineView_->setHidden(true);
    return;
  }
  auto line = selectedLineView_;
  // Tab width 80 and index 2 move the line to x 160, 2 points high at the bar's bottom.
  const ui::Rect to{tabWidth() * static_cast<double>(currentIndex_), bounds().height() - 2, tabWidth(), 2};
  animate(kAnimation, [line, to] {
    line->setFrame(to);
    line->setHidden(false);
  });
}

void CustomFilterBar::changeTitle(const std::string& text) {
  // With no open tab this looks up tags 999 and 99999, which are none of the tags build gives out.
  // The cast skips any view of another type.
  if (auto label = std::dynamic_pointer_cast<ui::Label>(viewWithTag(currentIndex_ + kFirstLabelTag))) {
    label->setText(text);
    label->setTextColor(kDarkGrey);
  }
  if (auto arrow = std::dynamic_pointer_cast<ui::ImageView>(viewWithTag(currentIndex_ + kFirstArrowTag))) {
    // The "chosen" arrow marks a tab that holds a choice once the tabs reset.
    arrow->setImage(ui::Image::named(kChosenArrow));
  }
}

// --- The drop-down ------------------------------------------------------------------------------------------------

std::shared_ptr<ui::View> CustomFilterBar::grayView() {
  // The mask is made once and reused by every later show and hide.
  if (grayView_) return grayView_;
  const double H = bounds().height();
  auto base = baseSuperView();
  const double baseHeight = base ? base->bounds().height() : 0;
  // The mask starts at the bar's height and reaches the base view's bottom, with height 0 when
  // there is no base.
  grayView_ = std::make_shared<ui::View>(ui::Rect(0, H, bounds().width(), baseHeight - H));
  grayView_->setBackgroundColor(ui::Color::blackColor().withAlpha(0.7));
  grayView_->setAlpha(1);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // The recognizer holds the bar only weakly, so the mask, which the bar owns, does not keep the
  // bar alive.
  std::weak_ptr<View> weak = weak_from_this();
  tap->addTarget([weak](ui::GestureRecognizer&) {
    if (auto bar = std::static_pointer_cast<CustomFilterBar>(weak.lock())) bar->backgroundTapped();
  });
  grayView_->addGestureRecognizer(tap);
  return grayView_;
}

void CustomFilterBar::showExtendedView() {
  auto base = baseSuperView();
  // Without a base view or a drop-down nothing is shown, and the mask is not made.
  if (!base || !extendedView_) return;
  auto mask = grayView();
  auto dropDown = extendedView_;
  // Stacks bar over drop-down over mask. Inserting again on later shows only restacks the same
  // views.
  base->insertSubviewBelow(dropDown, *this);
  base->insertSubviewBelow(mask, *dropDown);
  const double H = bounds().height();
  // BeginFromCurrentState lets a show that starts during a hide continue from where the views are.
  // The drop-down ends with its top at the bar's bottom, and the mask fades to 0.7.
  animate(kAnimation, 0, ui::AnimationOptions::BeginFromCurrentState, [mask, dropDown, H] {
    mask->setAlpha(0.7);
    const ui::Rect f = dropDown->frame();
    dropDown->setFrame({f.x(), H, f.width(), f.height()});
  });
}

void CustomFilterBar::hideExtendedView() {
  // This early return is what makes a second hide do nothing.
  if (currentIndex_ == -1) return;
  currentIndex_ = -1;
  auto mask = grayView_;
  auto dropDown = extendedView_;
  const double W = bounds().width();
  const double H = bounds().height();
  animate(kAnimation, 0, ui::AnimationOptions::BeginFromCurrentState, [mask, dropDown, W, H] {
    if (mask) mask->setAlpha(0);
    // The drop-down slides up until its bottom meets the bar's bottom, so it sits behind the bar,
    // full width. Both views stay in the base view.
    if (dropDown) dropDown->setFrame({0, H - dropDown->frame().height(), W, dropDown->frame().height()});
  });
}

void CustomFilterBar::removeSubviews() {
  std::weak_ptr<View> weak = weak_from_this();
  // Waits the 0.25-second hide animation, converted to the dispatcher's duration type.
  auto delay = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(kAnimation));
  platform::dispatch::main().asyncAfter(delay, [weak] {
    // A bar freed before the delay ends removes nothing.
    if (auto bar = std::static_pointer_cast<CustomFilterBar>(weak.lock())) bar->removeExtendedView();
  });
}

void CustomFilterBar::removeExtendedView() {
  if (extendedView_) extendedView_->removeFromSuperview();
  if (grayView_) grayView_->removeFromSuperview();
}

void CustomFilterBar::backgroundTapped() {
  auto keep = shared_from_this();
  // The hide runs first because it returns early once no tab is open. The tabs are then reset to
  // closed arrows and grey titles.
  hideExtendedView();
  setFilterBar();
}
