// The device's e-mail composer: a full-screen sheet that a screen presents with a subject and a body (plain
// text or HTML) filled in. The person sends the mail ("发送"), keeps it as a draft ("存草稿") or cancels
// ("取消"); the composer then tells its delegate once, and the delegate dismisses it. Made with
// std::make_shared. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sharing/ComposeViewController.h"
#include "platform/sharing/ShareItem.h"

namespace platform::sharing {

class MailComposeViewController;

enum class MailComposeResult { Cancelled, Saved, Sent, Failed };

class MailComposeViewControllerDelegate {
 public:
  virtual ~MailComposeViewControllerDelegate() = default;
  // `error` is set for a failed send.
  virtual void mailComposeDidFinish(MailComposeViewController& /*controller*/, MailComposeResult /*result*/,
                                    const std::optional<ShareError>& /*error*/) {}
};

class MailComposeViewController : public ComposeViewController {
 public:
  // Whether the device has an e-mail account to send from (ComposerFacts).
  static bool canSendMail();

  MailComposeViewController() : ComposeViewController("新邮件") {}

  // Not kept alive.
  void setMailComposeDelegate(const std::shared_ptr<MailComposeViewControllerDelegate>& delegate) {
    delegate_ = delegate;
  }
  void setSubject(std::string subject) { subject_ = std::move(subject); }
  void setToRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
  void setMessageBody(std::string body, bool isHTML);

  const std::string& subject() const { return subject_; }
  const std::vector<std::string>& toRecipients() const { return recipients_; }
  const std::string& messageBody() const { return body_; }
  bool isBodyHTML() const { return html_; }

  // The person's choices, as the buttons make them.
  void send();
  void saveDraft();
  void cancel();

  void viewDidLoad() override;

 private:
  void finishWith(MailComposeResult result, const std::optional<ShareError>& error = std::nullopt);

  std::weak_ptr<MailComposeViewControllerDelegate> delegate_;
  std::string subject_;
  std::vector<std::string> recipients_;
  std::string body_;
  bool html_ = false;
};

}  // namespace platform::sharing
