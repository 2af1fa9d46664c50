// The system alert: a title, a message and buttons in a panel over a dimmed window. The panel stays inside the
// window: a title and message taller than the room above the buttons scroll, and the buttons stay in view. The
// cancel button, when there is one, has index 0 and the others follow in order. show() puts it above everything
// on the key window; a tap on a button tells the delegate its index and takes the alert away. As on the phone,
// one alert shows at a time over one dim: an alert shown while another is up waits, kept by the Process, and
// shows when the ones before it have been answered, in the order they were shown. Made with std::make_shared.
// An alert may be made on any thread; show it on the main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class AlertView;
class ScrollView;

// Every method has a default that does nothing.
class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  // A person tapped the button at `buttonIndex`.
  virtual void clickedButtonAtIndex(AlertView&, long /*buttonIndex*/) {}
  // The alert has gone.
  virtual void didDismissWithButtonIndex(AlertView&, long /*buttonIndex*/) {}
};

class AlertView : public View {
 public:
  static constexpr double kPanelWidth = 270;

  AlertView(std::string title, std::string message, const std::shared_ptr<AlertViewDelegate>& delegate,
            std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  // Not kept alive by the alert.
  std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<AlertViewDelegate>& delegate) { delegate_ = delegate; }

  long addButtonWithTitle(std::string title);
  long numberOfButtons() const { return static_cast<long>(titles_.size()); }
  std::string buttonTitleAtIndex(long index) const;
  long cancelButtonIndex() const { return cancelIndex_; }
  // The button of that index; null when there is none.
  std::shared_ptr<Button> buttonAtIndex(long index) const;
  // The scrolling part of the panel that holds the title and the message.
  std::shared_ptr<ScrollView> textScrollView() const { return textScroll_; }

  // On the key window, above everything, or after the alert shown now; nothing when there is no key window.
  void show();
  // Whether show() put it up and it has not gone: on the screen, or waiting for its turn.
  bool isVisible() const { return shown_ || waiting_; }
  // Whether it is on the screen now.
  bool isShown() const { return shown_; }
  // Takes the alert away as if the button had been chosen, without the click callback; one still waiting for its
  // turn leaves the queue. The next waiting alert shows.
  void dismissWithClickedButtonIndex(long index, bool animated);

  void layoutSubviews() override;

 private:
  // Puts the first waiting alert on the key window, unless one is up.
  static void showNextWaiting();
  void buttonTapped(long index);

  std::string title_;
  std::string message_;
  std::weak_ptr<AlertViewDelegate> delegate_;
  std::vector<std::string> titles_;
  long cancelIndex_ = -1;
  std::shared_ptr<View> panel_;
  std::shared_ptr<ScrollView> textScroll_;  // the title and the message, scrolling when they are too tall
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Label> messageLabel_;
  std::vector<std::shared_ptr<Button>> buttons_;
  bool shown_ = false;
  bool waiting_ = false;
};

}  // namespace ui
