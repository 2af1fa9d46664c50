// The device's text-message composer: a full-screen sheet that a screen presents with its recipients and a body
// filled in, both shown from the top under the bar. The person sends the message ("发送") or cancels ("取消"); the
// composer then tells its delegate once, and the delegate dismisses it. Made with std::make_shared. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sharing/ComposeViewController.h"

namespace platform::sharing {

class MessageComposeViewController;

enum class MessageComposeResult { Cancelled, Sent, Failed };

class MessageComposeViewControllerDelegate {
 public:
  virtual ~MessageComposeViewControllerDelegate() = default;
  virtual void messageComposeDidFinish(MessageComposeViewController& /*controller*/, MessageComposeResult /*result*/) {}
};

class MessageComposeViewController : public ComposeViewController {
 public:
  // Whether the device sends text messages (ComposerFacts).
  static bool canSendText();

  MessageComposeViewController() : ComposeViewController("新信息") {}

  // Not kept alive.
  void setMessageComposeDelegate(const std::shared_ptr<MessageComposeViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }
  void setRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
  void setBody(std::string body) { body_ = std::move(body); }
  const std::vector<std::string>& recipients() const { return recipients_; }
  const std::string& body() const { return body_; }

  // The person's choices, as the buttons make them.
  void send();
  void cancel();

  void viewDidLoad() override;

 private:
  static constexpr double kSideMargin = 15;
  static constexpr double kRecipientsHeight = 44;
  static constexpr double kRecipientsCaptionWidth = 64;

  void finishWith(MessageComposeResult result);

  std::weak_ptr<MessageComposeViewControllerDelegate> delegate_;
  std::vector<std::string> recipients_;
  std::string body_;
};

}  // namespace platform::sharing
