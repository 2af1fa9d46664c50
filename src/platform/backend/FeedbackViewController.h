// The hosted service's feedback screen: a full-screen sheet with the thread's title in its bar and "关闭" to
// leave it, the messages this device has sent so far, and a line to write a new one with "发送" (or the return
// key). What is sent goes to the service's feedback thread (UserFeedback) with the screen's title and contact.
// A screen presents it and it dismisses itself. Made with std::make_shared. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace platform::backend {

class FeedbackViewController : public ui::ViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::TextFieldDelegate {
 public:
  static constexpr double kBarHeight = 64;
  static constexpr double kInputHeight = 50;
  static constexpr const char* kDefaultTitle = "意见反馈";

  // The thread's title; kDefaultTitle until set.
  const std::string& feedbackTitle() const { return feedbackTitle_; }
  void setFeedbackTitle(std::string title);
  // How the developers may answer the person; none: no contact goes with the feedback.
  const std::optional<std::string>& contact() const { return contact_; }
  void setContact(std::optional<std::string> contact) { contact_ = std::move(contact); }

  void loadView() override;
  void viewDidLoad() override;

  // Sends what the line holds, then empties it and shows the message in the list; a line of blanks sends
  // nothing.
  void send();
  void close();

  long numberOfRowsInSection(ui::TableView& tableView, long section) override;
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                           const ui::IndexPath& indexPath) override;
  bool textFieldShouldReturn(ui::TextField& textField) override;

  const std::shared_ptr<ui::TableView>& messagesTable() const { return messagesTable_; }
  const std::shared_ptr<ui::TextField>& inputField() const { return inputField_; }
  const std::shared_ptr<ui::Button>& sendButton() const { return sendButton_; }

 private:
  std::string feedbackTitle_ = kDefaultTitle;
  std::optional<std::string> contact_;
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::TableView> messagesTable_;
  std::shared_ptr<ui::TextField> inputField_;
  std::shared_ptr<ui::Button> sendButton_;
  std::shared_ptr<ui::View> inputBar_;
  // The input line rides on the keyboard, so what is typed and the send button stay in sight.
  std::vector<ObserverToken> keyboardTokens_;
};

}  // namespace platform::backend
