/*
 * Builds a dimmed full-host view holding a panel with a title label and one button per title,
 * which layoutSubviews stacks upward from the bottom edge. The constructor fixes the index order
 * through add(): destructive first, then the others, then cancel. It sets destructiveIndex_ and
 * cancelIndex_ before the matching add so that add can style by index. A tap runs buttonTapped,
 * which reports the click to the delegate and then dismisses. Dismissal removes the sheet from its
 * host and reports only if showInView has set visible_.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/Window.h"

namespace ui {
namespace {

constexpr double kButtonHeight = 44;
constexpr double kMargin = 8;

}  // namespace

ActionSheet::ActionSheet(std::string title, const std::shared_ptr<ActionSheetDelegate>& delegate,
                         std::optional<std::string> cancelButtonTitle,
                         std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)),
      delegate_(delegate),
      panel_(std::make_shared<View>()),
      titleLabel_(std::make_shared<Label>()) {
  setBackgroundColor(Color::blackColor().withAlpha(0.4));
  addSubview(panel_);
  titleLabel_->setFont(Font::systemFont(13));
  titleLabel_->setTextColor(Color::grayColor());
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setText(title_);
  panel_->addSubview(titleLabel_);
  if (destructiveButtonTitle) {
    // Set before add, while titles_ is still empty, so that add sees index 0 as destructive and
    // colors that button red.
    destructiveIndex_ = 0;
    add(std::move(*destructiveButtonTitle));
  }
  for (auto& t : otherButtonTitles) add(std::move(t));
  if (cancelButtonTitle) {
    // The count before add is the index add will assign: a destructive button and two others make
    // the cancel index 3.
    cancelIndex_ = static_cast<long>(titles_.size());
    add(std::move(*cancelButtonTitle));
  }
}

void ActionSheet::add(std::string title) {
  long index = static_cast<long>(titles_.size());
  auto button = std::make_shared<Button>();
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(index == destructiveIndex_ ? Color::redColor() : Color::rgba(0, 122 / 255.0, 1, 1),
                        ControlState::Normal);
  button->titleLabel()->setFont(Font::systemFont(20));
  button->setBackgroundColor(Color::withWhite(0.97, 1));
  button->setCornerRadius(4);
  // Each closure captures the index fixed at this moment, so every button reports its own
  // position.
  button->addTarget(ControlEvents::TouchUpInside, [this, index](Control&) { buttonTapped(index); });
  titles_.push_back(std::move(title));
  buttons_.push_back(button);
  panel_->addSubview(button);
}

std::string ActionSheet::buttonTitleAtIndex(long index) const {
  return index >= 0 && index < numberOfButtons() ? titles_[static_cast<size_t>(index)] : std::string();
}

std::shared_ptr<Button> ActionSheet::buttonAtIndex(long index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void ActionSheet::showInView(View& view) {
  std::shared_ptr<View> host = view.window();
  // When the view is in no window, the sheet covers the view itself. If the view is not owned by a
  // shared_ptr, the lock fails and nothing is shown.
  if (!host) host = view.weak_from_this().lock();
  if (!host) return;
  // Covering the host's whole bounds lets the backdrop dim everything and lets layoutSubviews
  // anchor the panel to the host's bottom.
  setFrame(host->bounds());
  host->addSubview(shared_from_this());
  visible_ = true;
}

void ActionSheet::buttonTapped(long index) {
  // Holds the sheet alive while dismissal removes it from its host, whose reference may be the
  // last one. shared_from_this requires that the sheet was made through make_shared.
  auto keep = shared_from_this();
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::dismissWithClickedButtonIndex(long index, bool) {
  auto keep = shared_from_this();
  // A second dismissal returns here, so the delegate hears of the dismissal only once.
  if (!visible_) return;
  visible_ = false;
  removeFromSuperview();
  if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}

void ActionSheet::layoutSubviews() {
  const Rect b = bounds();
  const double width = b.width() - 2 * kMargin;
  double y = 0;
  if (!title_.empty()) {
    Size s = titleLabel_->sizeThatFits({width - 2 * kMargin, 0});
    titleLabel_->setFrame({kMargin, kMargin, width - 2 * kMargin, s.height});
    y = s.height + 2 * kMargin;
  }
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // The cancel button stands apart below the others.
    if (static_cast<long>(i) == cancelIndex_) y += kMargin;
    buttons_[i]->setFrame({0, y, width, kButtonHeight});
    y += kButtonHeight + 1;
  }
  y += kMargin;
  // The panel's height is the running y, and its bottom sits at maxY. With no title, one other
  // button and cancel at index 1: the first button is at 0, the cancel button at 53, y ends at 98
  // + 8 = 106, and the panel spans maxY − 106 to maxY.
  panel_->setFrame({kMargin, b.maxY() - y, width, y});
}

}  // namespace ui
