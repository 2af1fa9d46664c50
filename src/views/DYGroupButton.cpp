/*
 * Lays the titles out as equal-width buttons side by side, tagging each with its index so a tap
 * maps back to a position. targetButtonClicked is the one selection path for both taps and
 * defaultSelect: it repaints all buttons, tells the delegate, records the index, then calls the
 * stored target action.
 */
#include "views/DYGroupButton.h"

DYGroupButton::DYGroupButton(ui::Rect frame, const std::vector<std::string>& titles, const ui::Color& selectedColor,
                             const ui::Color& normalColor, const std::shared_ptr<DYGroupButtenDelegate>& delegate)
    : View(frame), selectedColor_(selectedColor), normalColor_(normalColor), delegate_(delegate) {
  if (titles.empty()) return;
  // Each button is the frame width over the title count: with 300 points and 3 titles they sit at
  // x 0, 100 and 200, each 100 wide.
  const double width = frame.width() / static_cast<double>(titles.size());
  for (size_t i = 0; i < titles.size(); ++i) {
    auto button = std::make_shared<ui::Button>(ui::Rect(static_cast<double>(i) * width, 0, width, frame.height()));
    button->setTitle(titles[i], ui::ControlState::Normal);
    button->setTitleColor(ui::Color::blackColor(), ui::ControlState::Normal);
    button->setBackgroundColor(normalColor_);
    // The tag is how targetButtonClicked recovers this button's index.
    button->setTag(static_cast<long>(i));
    button->addTarget(ui::ControlEvents::TouchUpInside,
                      [this](ui::Control& sender) { targetButtonClicked(static_cast<ui::Button&>(sender)); });
    addSubview(button);
    buttons_.push_back(button);
  }
}

void DYGroupButton::defaultSelect(long index) {
  if (index < 0 || index >= static_cast<long>(buttons_.size())) return;
  targetButtonClicked(*buttons_[static_cast<size_t>(index)]);
}

void DYGroupButton::targetButtonClicked(ui::Button& sender) {
  const long index = sender.tag();
  // A repeated tap on the selected button, or defaultSelect of the current index, changes and
  // reports nothing.
  if (index == selectedIndex_) return;
  // Keeps the group alive through the delegate and action callbacks.
  auto keep = weak_from_this().lock();
  for (const auto& button : buttons_)
    button->setBackgroundColor(button.get() == &sender ? selectedColor_ : normalColor_);
  if (auto d = delegate()) d->groupButton(*this, index);
  // Stored after the delegate call, so the delegate still reads the previous selection through
  // selectedIndex().
  selectedIndex_ = index;
  // The action gets the type-erased target, which the lambda built in addTarget casts back to its
  // type.
  if (target_ && action_) action_(target_.get(), *this);
}
