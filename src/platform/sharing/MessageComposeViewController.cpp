/*
 * Lays out the text-message sheet from the top: a caption, the recipient names, a hairline rule,
 * then the body sized to its text. Each of the two buttons ends the sheet with one result for the
 * delegate, which is told only when finish() returns true. Sending reads
 * ComposerFacts.sendingFails to choose Failed over Sent.
 */
#include "platform/sharing/MessageComposeViewController.h"

#include <algorithm>

#include "platform/sharing/ComposerFacts.h"

namespace platform::sharing {

bool MessageComposeViewController::canSendText() { return ComposerFacts::current().canSendText; }

void MessageComposeViewController::viewDidLoad() {
  addBarButton("取消", "sms.cancel", BarSide::Left, 0, [this] { cancel(); });
  addBarButton("发送", "sms.send", BarSide::Right, 0, [this] { send(); });
  // As the phone's composer: the recipients on a line of their own under the bar, then the text from the top of
  // the sheet down, as high as its lines.
  const double width = view()->bounds().width();
  auto to = std::make_shared<ui::Label>(ui::Rect(kSideMargin, kBarHeight, kRecipientsCaptionWidth, kRecipientsHeight));
  to->setText("收件人：");
  to->setFont(ui::Font::systemFont(15));
  to->setTextColor(ui::Color::rgb255(142, 142, 147));
  view()->addSubview(to);
  std::string names;
  // Joins the names with "、", so {"A","B","C"} becomes "A、B、C"; an empty list leaves the label
  // empty.
  for (const std::string& recipient : recipients_) names += (names.empty() ? "" : "、") + recipient;
  const double namesX = kSideMargin + kRecipientsCaptionWidth;
  auto recipients =
      std::make_shared<ui::Label>(ui::Rect(namesX, kBarHeight, width - namesX - kSideMargin, kRecipientsHeight));
  recipients->setText(names);
  recipients->setFont(ui::Font::systemFont(15));
  recipients->setTextColor(ui::Color::rgb255(0, 122, 255));
  recipients->setAccessibilityIdentifier("sms.recipients");
  view()->addSubview(recipients);
  // The rule is half a point high, sits right under the recipients row, and runs from the side
  // margin to the right edge.
  auto rule =
      std::make_shared<ui::View>(ui::Rect(kSideMargin, kBarHeight + kRecipientsHeight, width - kSideMargin, 0.5));
  rule->setBackgroundColor(ui::Color::rgb255(200, 199, 204));
  view()->addSubview(rule);

  const double top = kBarHeight + kRecipientsHeight + 10;
  // The room below the row is the view's height less the body's top and a 10-point bottom gap,
  // floored at 0 so that a short view never gives a negative height.
  const double room = std::max(0.0, view()->bounds().height() - top - 10);
  auto text = std::make_shared<ui::Label>(ui::Rect(kSideMargin, top, width - 2 * kSideMargin, room));
  text->setNumberOfLines(0);
  text->setFont(ui::Font::systemFont(16));
  text->setText(body_);
  text->setAccessibilityIdentifier("sms.body");
  // Shrinks the label to the height its text needs at this width, but never beyond the room, so a
  // long body is cut off at the sheet's bottom.
  text->setFrame(ui::Rect(kSideMargin, top, text->frame().width(),
                          std::min(room, text->sizeThatFits({text->frame().width(), 0}).height)));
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
