/*
 * Builds the feedback screen in code and connects it to the shared UserFeedback store. loadView
 * lays out the title bar, message table and input bar from the screen size. viewDidLoad then sets
 * the title, registers keyboard observers, and installs the controller as data source and
 * delegates. Sending, by button or return key, goes through UserFeedback.shared(), and the table
 * rereads that store's messages for its row count and cells. Button targets and observers hold the
 * controller weakly, so they never keep it alive.
 */
#include "platform/backend/FeedbackViewController.h"

#include <algorithm>
#include <any>

#include "platform/backend/UserFeedback.h"
#include "platform/device/Device.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Keyboard.h"

namespace platform::backend {

namespace {

// Used both to register the cell factory and to dequeue cells, so the two must match.
constexpr const char* kCellIdentifier = "FeedbackCell";
const ui::Color kBarColor = ui::Color::rgb255(247, 247, 247);
const ui::Color kActionColor = ui::Color::rgb255(0, 122, 255);

}  // namespace

// The label exists only after loadView. Before that, the title is kept and applied in viewDidLoad.
void FeedbackViewController::setFeedbackTitle(std::string title) {
  feedbackTitle_ = std::move(title);
  if (titleLabel_) titleLabel_->setText(feedbackTitle_);
}

// The bar takes kBarHeight at the top, the input bar kInputHeight at the bottom, and the table the
// rest. On an 800-point screen the table runs from 64 with height 686, and the input bar sits at
// 750.
void FeedbackViewController::loadView() {
  const auto screen = Device::current().screenBounds();
  const double width = screen.width;
  const double height = screen.height;
  auto root = std::make_shared<ui::View>(ui::Rect(0, 0, width, height));
  root->setBackgroundColor(ui::Color::whiteColor());

  auto bar = std::make_shared<ui::View>(ui::Rect(0, 0, width, kBarHeight));
  bar->setBackgroundColor(kBarColor);
  // Inset 72 on each side, clearing the close button (8 + 64), so the centred title stays centred
  // on screen.
  titleLabel_ = std::make_shared<ui::Label>(ui::Rect(72, 20, width - 144, 44));
  titleLabel_->setFont(ui::Font::boldSystemFont(17));
  titleLabel_->setTextAlignment(ui::TextAlignment::Center);
  bar->addSubview(titleLabel_);
  auto closeButton = std::make_shared<ui::Button>(ui::Rect(8, 20, 64, 44));
  closeButton->setTitle("关闭", ui::ControlState::Normal);
  closeButton->setTitleColor(kActionColor, ui::ControlState::Normal);
  closeButton->setAccessibilityIdentifier("feedback.close");
  bar->addSubview(closeButton);
  root->addSubview(bar);

  messagesTable_ = std::make_shared<ui::TableView>(ui::Rect(0, kBarHeight, width, height - kBarHeight - kInputHeight),
                                                   ui::TableViewStyle::Plain);
  messagesTable_->setRowHeight(60);
  messagesTable_->setAccessibilityIdentifier("feedback.messages");
  root->addSubview(messagesTable_);

  auto inputBar = std::make_shared<ui::View>(ui::Rect(0, height - kInputHeight, width, kInputHeight));
  inputBar->setBackgroundColor(kBarColor);
  // The width leaves 88 points: 64 for the send button and three 8-point margins. That puts the
  // button at width - 72.
  inputField_ = std::make_shared<ui::TextField>(ui::Rect(8, 8, width - 88, kInputHeight - 16));
  inputField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  inputField_->setPlaceholder("请输入您的意见或建议");
  inputField_->setReturnKeyType(ui::ReturnKeyType::Send);
  inputField_->setAccessibilityIdentifier("feedback.input");
  inputBar->addSubview(inputField_);
  sendButton_ = std::make_shared<ui::Button>(ui::Rect(width - 72, 8, 64, kInputHeight - 16));
  sendButton_->setTitle("发送", ui::ControlState::Normal);
  sendButton_->setTitleColor(kActionColor, ui::ControlState::Normal);
  sendButton_->setAccessibilityIdentifier("feedback.send");
  inputBar->addSubview(sendButton_);
  root->addSubview(inputBar);
  // Kept so the keyboard handler can move the bar.
  inputBar_ = inputBar;
  setView(root);

  // weak_from_this yields the base type, hence the static casts back to this class inside the
  // targets.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Wraps a member function in a control target that does nothing once the controller is gone.
  auto act = [weak](void (FeedbackViewController::*method)()) {
    return [weak, method](ui::Control&) {
      if (auto self = std::static_pointer_cast<FeedbackViewController>(weak.lock())) ((*self).*method)();
    };
  };
  closeButton->addTarget(ui::ControlEvents::TouchUpInside, act(&FeedbackViewController::close));
  sendButton_->addTarget(ui::ControlEvents::TouchUpInside, act(&FeedbackViewController::send));
}

void FeedbackViewController::viewDidLoad() {
  // Applies a title set before the view existed, when setFeedbackTitle had no label to update.
  titleLabel_->setText(feedbackTitle_);
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  // Places the input bar's bottom at the top of the keyboard's end frame, converted from window
  // coordinates. Clamping to the view's bottom returns the bar there when the keyboard leaves.
  // With bottom 800 and keyboard top 500, the bar moves to y 450.
  auto follow = [weakSelf](const Notification& n) {
    auto self = std::static_pointer_cast<FeedbackViewController>(weakSelf.lock());
    const auto* info = std::any_cast<ui::KeyboardInfo>(&n.userInfo);
    if (!self || !info || !self->isViewLoaded()) return;
    auto& bar = *self->inputBar_;
    const double bottom = self->view()->bounds().height();
    const double top = std::min(bottom, self->view()->convertPointFrom(info->frameEnd.origin, nullptr).y);
    ui::View::animate(info->animationDuration, [&] {
      bar.setFrame({0, top - kInputHeight, bar.frame().width(), kInputHeight});
    });
  };
  auto& center = Process::current().notificationCenter();
  // The tokens are kept for the controller's life, so the observers stay registered with it.
  keyboardTokens_.push_back(center.addObserver(ui::kKeyboardWillShowNotification, follow));
  keyboardTokens_.push_back(center.addObserver(ui::kKeyboardWillHideNotification, follow));
  // shared_from_this needs the controller to be owned by a shared_ptr, as make_shared gives.
  auto self = std::static_pointer_cast<FeedbackViewController>(shared_from_this());
  messagesTable_->setDataSource(self);
  messagesTable_->setDelegate(self);
  inputField_->setDelegate(self);
  // Cells show up to two lines of a message and cannot be selected.
  messagesTable_->registerClass(kCellIdentifier, [] {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->textLabel()->setNumberOfLines(2);
    cell->textLabel()->setFont(ui::Font::systemFont(15));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    return cell;
  });
}

void FeedbackViewController::send() {
  // Forces the view to load, so inputField_ and messagesTable_ exist even when send runs before
  // the screen is shown.
  view();
  // A blank line is refused by the store; the field is then left as it is and nothing reloads.
  if (!UserFeedback::shared().send(feedbackTitle_, contact_, inputField_->text())) return;
  inputField_->setText("");
  messagesTable_->reloadData();
  // Counts from the same store as the data source, so the scroll targets the message just added.
  const long count = numberOfRowsInSection(*messagesTable_, 0);
  messagesTable_->scrollToRowAtIndexPath({0, count - 1}, ui::TableViewScrollPosition::Bottom, false);
}

void FeedbackViewController::close() {
  // Dismisses the keyboard first. The check covers a close before the view was loaded.
  if (inputField_) inputField_->resignFirstResponder();
  dismissViewController(true);
}

// The list has one section, so the section argument is ignored.
long FeedbackViewController::numberOfRowsInSection(ui::TableView&, long) {
  return static_cast<long>(UserFeedback::shared().messages().size());
}

std::shared_ptr<ui::TableViewCell> FeedbackViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                                 const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier, indexPath);
  // A copy taken under the store's lock. A row past its end shows empty text.
  const auto messages = UserFeedback::shared().messages();
  const auto row = static_cast<size_t>(indexPath.row);
  cell->textLabel()->setText(row < messages.size() ? messages[row].content : std::string());
  return cell;
}

// The return key acts like the send button.
bool FeedbackViewController::textFieldShouldReturn(ui::TextField&) {
  send();
  return false;
}

}  // namespace platform::backend
