/*
 * Shows alerts one at a time through a per-Process queue. show() appends the alert to
 * AlertTurns.waiting and calls showNextWaiting, which moves the front alert onto the key window
 * only when no shown alert is still up in a window. Dismissing, by a tap or by
 * dismissWithClickedButtonIndex, takes the alert out of the queue or off the window, tells the
 * delegate, then calls showNextWaiting so the next alert in line appears. shown_ and waiting_ are
 * never both true, and they decide what a dismissal undoes.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>
#include <deque>

#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

constexpr double kAlertMargin = 16;
constexpr double kAlertButtonHeight = 44;
// The panel keeps this far from the window's top and bottom edges, as the phone's alert does.
constexpr double kWindowMargin = 20;
const Color kButtonColor = Color::rgba(0, 122 / 255.0, 1, 1);

// The Process's alerts in their turn: the one on the screen and those shown after it, oldest first.
struct AlertTurns {
  // Weak, so this record does not keep a removed alert alive; a dead or window-less alert lets the
  // next one show.
  std::weak_ptr<AlertView> shown;
  // Holds strong references, so a waiting alert stays alive even after its caller drops its own
  // pointer.
  std::deque<std::shared_ptr<AlertView>> waiting;
};

// One queue per Process, so alerts of different Processes never wait on each other.
AlertTurns& alertTurns() { return platform::Process::current().singleton<AlertTurns>(); }

}  // namespace

AlertView::AlertView(std::string title, std::string message, const std::shared_ptr<AlertViewDelegate>& delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)),
      message_(std::move(message)),
      delegate_(delegate),
      panel_(std::make_shared<View>()),
      textScroll_(std::make_shared<ScrollView>()),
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
  textScroll_->setShowsHorizontalScrollIndicator(false);
  textScroll_->setBackgroundColor(Color::clearColor());
  panel_->addSubview(textScroll_);
  textScroll_->addSubview(titleLabel_);
  textScroll_->addSubview(messageLabel_);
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
  // The constructor sets cancelIndex_ to 0 before adding the cancel title, so only that first
  // button gets the bold font.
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
  // With no key window the alert is not even queued. Calling show again on an alert that is shown
  // or waiting does nothing.
  if (shown_ || waiting_ || !Application::shared().keyWindow()) return;
  alertTurns().waiting.push_back(std::static_pointer_cast<AlertView>(shared_from_this()));
  waiting_ = true;
  showNextWaiting();
}

void AlertView::showNextWaiting() {
  AlertTurns& turns = alertTurns();
  // An alert taken off the screen some other way (its window gone) no longer holds the others back.
  if (auto up = turns.shown.lock(); up && up->shown_ && up->window()) return;
  auto window = Application::shared().keyWindow();
  // Alerts left waiting here stay queued until a later show or dismissal calls this again.
  if (!window || turns.waiting.empty()) return;
  auto next = std::move(turns.waiting.front());
  turns.waiting.pop_front();
  next->waiting_ = false;
  // Covers the whole window so the backdrop dims it entirely and layoutSubviews centers the panel
  // within it.
  next->setFrame(window->bounds());
  window->addSubview(next);
  next->shown_ = true;
  turns.shown = next;
}

void AlertView::buttonTapped(long index) {
  // Keeps the alert alive while the queue entry or the superview, which may hold the last
  // references, let go of it.
  auto keep = shared_from_this();
  if (auto d = delegate()) d->clickedButtonAtIndex(*this, index);
  dismissWithClickedButtonIndex(index, true);
}

void AlertView::dismissWithClickedButtonIndex(long index, bool) {
  auto keep = shared_from_this();
  if (waiting_) {
    auto& waiting = alertTurns().waiting;
    // std::remove compares shared_ptrs by address, so only this alert's entry leaves the queue.
    waiting.erase(std::remove(waiting.begin(), waiting.end(), keep), waiting.end());
    waiting_ = false;
  } else if (shown_) {
    shown_ = false;
    removeFromSuperview();
  } else {
    return;
  }
  if (auto d = delegate()) d->didDismissWithButtonIndex(*this, index);
  // Runs after the delegate's callback. An alert the delegate shows from didDismiss therefore
  // lines up behind those already waiting.
  showNextWaiting();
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
  // A title 20 tall and a message 32 tall: y goes 20, then 40, then 44, and textHeight = 44 + 32 +
  // 16 + 4 = 96.
  const double textHeight = y + messageSize.height + kAlertMargin + 4;

  // Two buttons share a row; otherwise each has its own.
  std::vector<std::pair<size_t, Rect>> rows;
  double buttonsHeight = 0;
  // Exactly two buttons share a row in index order, which puts cancel, index 0, on the left when
  // present.
  if (buttons_.size() == 2) {
    rows.push_back({0, {0, 0, kPanelWidth / 2, kAlertButtonHeight}});
    rows.push_back({1, {kPanelWidth / 2, 0, kPanelWidth / 2, kAlertButtonHeight}});
    buttonsHeight = kAlertButtonHeight;
  } else {
    // The cancel button goes last when the buttons are stacked.
    std::vector<size_t> order;
    for (size_t i = 0; i < buttons_.size(); ++i) {
      if (static_cast<long>(i) != cancelIndex_) order.push_back(i);
    }
    // The bounds check appends cancel once, and only when one exists.
    if (cancelIndex_ >= 0 && cancelIndex_ < numberOfButtons()) order.push_back(static_cast<size_t>(cancelIndex_));
    for (size_t i : order) {
      rows.push_back({i, {0, buttonsHeight, kPanelWidth, kAlertButtonHeight}});
      buttonsHeight += kAlertButtonHeight;
    }
  }

  // A long title or message must not push the buttons off the window: the text scrolls within what the window
  // leaves above the buttons, so the alert can always be answered.
  const Rect b = bounds();
  double shownText = textHeight;
  // A 400-tall window with three stacked buttons (132) leaves 228, so 96 fits. A 200-tall window
  // leaves 28, and the text scrolls within 28. Zero bounds, before any frame is set, keep the full
  // text height.
  if (b.height() > 0) shownText = std::min(textHeight, std::max(0.0, b.height() - 2 * kWindowMargin - buttonsHeight));
  textScroll_->setFrame({0, 0, kPanelWidth, shownText});
  textScroll_->setContentSize({kPanelWidth, textHeight});
  for (const auto& [i, frame] : rows) {
    buttons_[i]->setFrame({frame.x(), shownText + frame.y(), frame.width(), frame.height()});
  }
  const double panelHeight = shownText + buttonsHeight;
  // The panel is centered in the alert's bounds, which match the window.
  panel_->setFrame({b.midX() - kPanelWidth / 2, b.midY() - panelHeight / 2, kPanelWidth, panelHeight});
}

}  // namespace ui
