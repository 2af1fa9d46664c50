#include "platform/sharing/MessageComposeViewController.h"

#include "platform/sharing/ComposerFacts.h"

namespace platform::sharing {

bool MessageComposeViewController::canSendText() { return ComposerFacts::current().canSendText; }

void MessageComposeViewController::viewDidLoad() {
  addBarButton("取消", "sms.cancel", BarSide::Left, 0, [this] { cancel(); });
  addBarButton("发送", "sms.send", BarSide::Right, 0, [this] { send(); });
  auto text = std::make_shared<ui::Label>(contentFrame());
  text->setNumberOfLines(0);
  text->setText(body_);
  text->setAccessibilityIdentifier("sms.body");
  view()->addSubview(text);
}

void MessageComposeViewController::send() {
  finishWith(ComposerFacts::current().sendingFails ? MessageComposeResult::Failed : MessageComposeResult::Sent);
}

void MessageComposeViewController::cancel() { finishWith(MessageComposeResult::Cancelled); }

void MessageComposeViewController::finishWith(MessageComposeResult result) {
  if (!finish()) return;
  auto keep = shared_from_this();
  if (auto delegate = delegate_.lock()) delegate->messageComposeDidFinish(*this, result);
}

}  // namespace platform::sharing
