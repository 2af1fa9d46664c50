/*
 * Builds the mail sheet's three bar buttons, subject line and body view when it loads, and turns
 * each tap into one result for the delegate. A send reads ComposerFacts to choose Sent or Failed,
 * and the delegate hears of it only when finish() returns true.
 */
#include "platform/sharing/MailComposeViewController.h"

#include "platform/sharing/ComposerFacts.h"
#include "platform/ui/WebView.h"

namespace platform::sharing {

bool MailComposeViewController::canSendMail() { return ComposerFacts::current().canSendMail; }

void MailComposeViewController::setMessageBody(std::string body, bool isHTML) {
  body_ = std::move(body);
  html_ = isHTML;
}

void MailComposeViewController::viewDidLoad() {
  addBarButton("取消", "mail.cancel", BarSide::Left, 0, [this] { cancel(); });
  addBarButton("发送", "mail.send", BarSide::Right, 0, [this] { send(); });
  addBarButton("存草稿", "mail.save", BarSide::Right, 1, [this] { saveDraft(); });
  const ui::Rect content = contentFrame();
  auto subject = std::make_shared<ui::Label>(ui::Rect(content.x(), content.y(), content.width(), 30));
  subject->setText(subject_);
  subject->setAccessibilityIdentifier("mail.subject");
  view()->addSubview(subject);
  // The body starts 40 points below the subject's top (its 30-point line plus a 10-point gap) and
  // is 40 points shorter than the content area.
  const ui::Rect bodyFrame(content.x(), content.y() + 40, content.width(), content.height() - 40);
  // An HTML body is rendered in a web view; a plain body goes in a label.
  if (html_) {
    auto page = std::make_shared<ui::WebView>(bodyFrame);
    page->setAccessibilityIdentifier("mail.body");
    page->loadHTMLString(body_);
    view()->addSubview(page);
  } else {
    auto text = std::make_shared<ui::Label>(bodyFrame);
    text->setNumberOfLines(0);
    text->setText(body_);
    text->setAccessibilityIdentifier("mail.body");
    view()->addSubview(text);
  }
}

void MailComposeViewController::send() {
  if (ComposerFacts::current().sendingFails) {
    finishWith(MailComposeResult::Failed, ShareError{1, "邮件发送失败"});
  } else {
    finishWith(MailComposeResult::Sent);
  }
}

void MailComposeViewController::saveDraft() { finishWith(MailComposeResult::Saved); }

void MailComposeViewController::cancel() { finishWith(MailComposeResult::Cancelled); }

void MailComposeViewController::finishWith(MailComposeResult result, const std::optional<ShareError>& error) {
  if (!finish()) return;
  // Holds this controller alive through the callback, since the delegate dismisses it and may drop
  // the last reference while the call is still running.
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->mailComposeDidFinish(*this, result, error);
}

}  // namespace platform::sharing
