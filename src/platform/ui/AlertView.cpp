#include "platform/ui/AlertView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

constexpr double kAlertMargin = 16;
constexpr double kAlertButtonHeight = 44;
const Color kButtonColor = Color::rgba(0, 122 / 255.0, 1, 1);

}  // namespace

AlertView::AlertView(std::string title, std::string message, const std::shared_ptr<AlertViewDelegate>& delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)),
      message_(std::move(message)),
      delegate_(delegate),
      panel_(std::make_shared<View>()),
      titleLabel_(std::make_shared<Label>()),
      messageLabel_(std::make_shared<Label>()) {
  setBackgroundColor(Color::blackColor().withAlpha(0.4));
  panel_->setBackgroundColor(Color::withWhite(0.97, 1));
  panel_->setCornerRadius(7);
  panel_->setClipsToBounds(true);
  addSubview(panel_);
  titleLabel_->setFont(Font::boldSystemFont(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setText(title_);
  messageLabel_->setFont(Font::systemFont(13));
  messageLabel_->setTextAlignment(TextAlignment::Center);
  messageLabel_->setNumberOfLines(0);
  messageLabel_->setText(message_);
  panel_->addSubview(titleLabel_);
  panel_->addSubview(messageLabel_);
  if (cancelButtonTitle) {
    cancelIndex_ = 0;
    addButtonWithTitle(std::move(*cancelButtonTitle));
  }
  for (auto& t : otherButtonTitles) addButtonWithTitle(std::move(t));
}

long AlertView::addButtonWithTitle(std::string title) {
  long index = static_cast<long>(titles_.size());
  auto button = std::make_shared<Button>();
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(kButtonColor, ControlState::Normal);
  button->titleLabel()->setFont(index == cancelIndex_ ? Font::boldSystemFont(17) : Font::systemFont(17));
  button->setBorderWidth(0.5);
  button->setBorderColor(Color::withWhite(0.8, 1));
  button->addTarget(ControlEvents::TouchUpInside, [this, index](Control&) { buttonTapped(index); });
  titles_.push_back(std::move(title));
  buttons_.push_back(button);
  panel_->addSubview(button);
  setNeedsLayout();
  return index;
}

std::string AlertView::buttonTitleAtIndex(long index) const {
  return index >= 0 && index < numberOfButtons() ? titles_[static_cast<size_t>(index)] : std::string();
}

std::shared_ptr<Button> AlertView::buttonAtIndex(long index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<size_t>(index)] : nullptr;
}

void AlertView::show() {
  auto window = Application::shared().keyWindow();
  if (!window) return;
  setFrame(window->bounds());
  window->addSubview(shared_from_this());
  visible_ = true;
}

void AlertView::buttonTapped(long index) {
  auto keep = shared_from_this();
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool) {
  auto keep = shared_from_this();
  if (!visible_) return;
  visible_ = false;
  removeFromSuperview();
  if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
}

void AlertView::layoutSubviews() {
  const double inner = kPanelWidth - 2 * kAlertMargin;
  double y = kAlertMargin + 4;
  Size titleSize = title_.empty() ? Size{} : titleLabel_->sizeThatFits({inner, 0});
  titleLabel_->setFrame({kAlertMargin, y, inner, titleSize.height});
  y += titleSize.height;
  Size messageSize = message_.empty() ? Size{} : messageLabel_->sizeThatFits({inner, 0});
  if (!message_.empty()) y += 4;
  messageLabel_->setFrame({kAlertMargin, y, inner, messageSize.height});
  y += messageSize.height + kAlertMargin + 4;
  // Two buttons share a row; otherwise each has its own.
  if (buttons_.size() == 2) {
    buttons_[0]->setFrame({0, y, kPanelWidth / 2, kAlertButtonHeight});
    buttons_[1]->setFrame({kPanelWidth / 2, y, kPanelWidth / 2, kAlertButtonHeight});
    y += kAlertButtonHeight;
  } else {
    // The cancel button goes last when the buttons are stacked.
    std::vector<size_t> order;
    for (size_t i = 0; i < buttons_.size(); ++i) {
      if (static_cast<long>(i) != cancelIndex_) order.push_back(i);
    }
    if (cancelIndex_ >= 0 && cancelIndex_ < numberOfButtons()) order.push_back(static_cast<size_t>(cancelIndex_));
    for (size_t i : order) {
      buttons_[i]->setFrame({0, y, kPanelWidth, kAlertButtonHeight});
      y += kAlertButtonHeight;
    }
  }
  const Rect b = bounds();
  panel_->setFrame({b.midX() - kPanelWidth / 2, b.midY() - y / 2, kPanelWidth, y});
}

}  // namespace ui
