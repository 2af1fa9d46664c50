/*
 * Builds a search bar from a rounded text field and a cancel button that starts hidden, forwarding
 * the field's editing events and the button's tap to a weakly held delegate through tell. Layout
 * centres the field vertically at up to 28 points high and gives it the width left after the side
 * insets and, when shown, the cancel button's width.
 */
#include "platform/ui/SearchBar.h"

#include <algorithm>

namespace ui {

namespace {
// Example: bounds 320 × 44 with no cancel button give a field 304 wide at x 8, y 8, height 28; the
// cancel frame has width 0 at x 316.
constexpr double kInset = 8;
constexpr double kFieldHeight = 28;
}  // namespace

SearchBar::SearchBar(Rect frame) : View(frame) {
  setBackgroundColor(Color::rgb255(201, 201, 206));
  field_ = std::make_shared<TextField>();
  field_->setBorderStyle(TextBorderStyle::RoundedRect);
  field_->setBackgroundColor(Color::whiteColor());
  field_->setReturnKeyType(ReturnKeyType::Search);
  addSubview(field_);
  cancel_ = std::make_shared<Button>();
  cancel_->setTitle("取消", ControlState::Normal);
  cancel_->setTitleColor(Color::rgb255(0, 122, 255), ControlState::Normal);
  cancel_->setHidden(true);
  addSubview(cancel_);

  // The bar reports through its field's own events, so typing, focus and the return key reach the delegate
  // whichever way a person gets to them. The bar owns both controls, so `this` outlives their actions.
  field_->addTarget(ControlEvents::EditingDidBegin, [this](Control&) {
    tell([this](SearchBarDelegate& d) { d.searchBarTextDidBeginEditing(*this); });
  });
  field_->addTarget(ControlEvents::EditingDidEnd,
                    [this](Control&) { tell([this](SearchBarDelegate& d) { d.searchBarTextDidEndEditing(*this); }); });
  field_->addTarget(ControlEvents::EditingChanged, [this](Control&) {
    tell([this](SearchBarDelegate& d) { d.searchBarTextDidChange(*this, field_->text()); });
  });
  field_->addTarget(ControlEvents::EditingDidEndOnExit, [this](Control&) {
    tell([this](SearchBarDelegate& d) { d.searchBarSearchButtonClicked(*this); });
  });
  cancel_->addTarget(ControlEvents::TouchUpInside, [this](Control&) {
    tell([this](SearchBarDelegate& d) { d.searchBarCancelButtonClicked(*this); });
  });
  setNeedsLayout();
}

// Does nothing once the delegate is gone, since the bar keeps it only as a weak reference.
template <class Report>
void SearchBar::tell(Report report) {
  if (auto delegate = delegate_.lock()) report(*delegate);
}

// The relayout lets the field take back or give up the cancel button's width.
void SearchBar::setShowsCancelButton(bool shows) {
  showsCancel_ = shows;
  cancel_->setHidden(!shows);
  setNeedsLayout();
}

void SearchBar::layoutSubviews() {
  View::layoutSubviews();
  const Rect b = bounds();
  const double cancelWidth = showsCancel_ ? kCancelWidth : 0;
  const double fieldWidth = std::max(0.0, b.width() - 2 * kInset - cancelWidth);
  // A bar shorter than 28 points puts the field at the top and shrinks it to the bar's height.
  const double y = std::max(0.0, (b.height() - kFieldHeight) / 2);
  field_->setFrame(Rect(kInset, y, fieldWidth, std::min(kFieldHeight, b.height())));
  // Starts half an inset right of where the field's right inset ends, so the button overlaps that
  // margin.
  cancel_->setFrame(
      Rect(b.width() - kInset - cancelWidth + kInset / 2, y, cancelWidth, std::min(kFieldHeight, b.height())));
}

}  // namespace ui
