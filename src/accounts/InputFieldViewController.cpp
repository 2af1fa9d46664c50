/*
 * One-line editor whose type, set before the view loads, picks its title, placeholder, button text
 * and length limit from kPurposes. Each edit of the field re-enables or disables the right button
 * by that limit. The button or the return key sends the text through InterfaceManager under the
 * shared spinner. finished() then shows the outcome and stores the new remark or nickname, or
 * passes the friend request on to messaging, before popping the screen.
 */
#include "accounts/InputFieldViewController.h"

#include "accounts/AccountForms.h"
#include "accounts/OwnProfile.h"
#include "core/network/InterfaceManager.h"
#include "core/session/UserInfoModel.h"
#include "platform/json/Json.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"

namespace {

struct Purpose {
  const char* title;
  const char* placeholder;
  const char* button;
  long limit;
};

// By type: the remark, the friend request and the nickname.
constexpr Purpose kPurposes[] = {
    {"备注信息", "请输入备注信息", "确定", 10},
    {"添加好友", "向TA说句话打个招呼", "发送", 20},
    {"修改昵称", "请输入昵称", "确定", 8},
};

const Purpose* purposeOf(long type) {
  // A type outside the table gives null. For example, type 2 gives the nickname entry with limit
  // 8, while type 3 gives null, leaving title, placeholder and button unset and kOtherLimit in
  // force.
  if (type < 0 || type >= static_cast<long>(std::size(kPurposes))) return nullptr;
  return &kPurposes[type];
}

constexpr const char* kWaitText = "请稍候...";
// The state of a friend request in the friend message.
constexpr const char* kRequestState = "0";

}  // namespace

std::shared_ptr<InputFieldViewController> InputFieldViewController::self() {
  return std::static_pointer_cast<InputFieldViewController>(shared_from_this());
}

void InputFieldViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  initData();
  initUI();
}

void InputFieldViewController::initData() {
  const Purpose* purpose = purposeOf(type_);
  textLengthLimit_ = purpose ? purpose->limit : kOtherLimit;
}

void InputFieldViewController::initUI() {
  // The screen's layout: one white line across the top.
  const double width = ui::Screen::mainBounds().width();
  inputField_ = std::make_shared<ui::TextField>(ui::Rect(0, 15, width, 44));
  inputField_->setAccessibilityIdentifier("input.field");
  inputField_->setBackgroundColor(ui::Color::whiteColor());
  // self() goes through shared_from_this, so the controller must already be held by a shared_ptr
  // when its view loads.
  inputField_->setDelegate(self());
  view()->addSubview(inputField_);
  if (const Purpose* purpose = purposeOf(type_)) {
    setTitle(purpose->title);
    inputField_->setPlaceholder(purpose->placeholder);
    initRightButtonWithTitle(purpose->button);
  }
  if (showString_) inputField_->setText(*showString_);
  inputField_->becomeFirstResponder();
  inputField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
}

void InputFieldViewController::viewDidAppear(bool animated) {
  BaseViewController::viewDidAppear(animated);
  // The view joins the window only as it appears; the keyboard comes up then at the latest.
  if (!inputField_->isFirstResponder()) inputField_->becomeFirstResponder();
}

bool InputFieldViewController::withinLimit(const std::string& text) const {
  // The limit is inclusive: with the nickname limit of 8, an 8-character text passes and a
  // 9-character one fails.
  return static_cast<long>(ui::textLength(text)) <= textLengthLimit_;
}

void InputFieldViewController::setRightButtonEnabled(bool enabled) {
  if (!rightButton()) return;
  rightButton()->setEnabled(enabled);
  rightButton()->setTitleColor(enabled ? ui::Color::whiteColor() : ui::Color::grayColor(), ui::ControlState::Normal);
}

bool InputFieldViewController::shouldChangeCharactersInRange(ui::TextField& textField, ui::TextRange range,
                                                             const std::string& replacement) {
  // The field still holds the old text at this point, so the text after the edit is built first.
  // The edit itself is always accepted: an over-long text is shown but cannot be sent.
  setRightButtonEnabled(withinLimit(ui::replacingRange(textField.text(), range, replacement)));
  return true;
}

bool InputFieldViewController::textFieldShouldReturn(ui::TextField&) {
  // The return key follows the button's state. Without a right button (an unknown type) it sends
  // nothing.
  if (rightButton() && rightButton()->isEnabled()) {
    inputField_->resignFirstResponder();
    operate();
  }
  return true;
}

void InputFieldViewController::onTapRightButton() {
  // The limit is checked again here, since the button can still be tapped before any edit has
  // updated its state.
  if (!withinLimit(inputField_->text())) return;
  inputField_->resignFirstResponder();
  operate();
}

void InputFieldViewController::showSpinner(const std::string& label) {
  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText(label);
    spinner->show(true);
  }
}

void InputFieldViewController::operate() {
  const std::string text = inputField_->text();
  std::weak_ptr<InputFieldViewController> weak = self();
  // The text is captured as it was sent. If the screen has closed by the time the answer lands,
  // only the spinner is hidden.
  auto landed = [weak, text](bool success, std::optional<std::string> message, ReplyObject) {
    if (auto screen = weak.lock()) {
      screen->finished(success, message, text);
    } else if (auto spinner = account_forms::spinner()) {
      spinner->hide(true);
    }
  };
  switch (type_) {
    case kTypeRemark:
      // Without the other user nothing can be sent; a spinner would wait for an answer that never comes.
      if (!userId_ || !withinLimit(text)) return;
      showSpinner(kWaitText);
      InterfaceManager::updateFriendMark(userId_, text, landed);
      break;
    case kTypeFriendRequest:
      if (!userId_) return;
      showSpinner("");
      InterfaceManager::requestAddFriend(userId_, "0", text, landed);
      break;
    case kTypeNickName:
      // An empty nickname is refused without any message.
      if (text.empty() || !withinLimit(text)) return;
      showSpinner(kWaitText);
      InterfaceManager::updateUserInfo(platform::Json({{"nickName", text}}), landed);
      break;
    default:
      break;
  }
}

void InputFieldViewController::finished(bool success, const std::optional<std::string>& message,
                                        const std::string& text) {
  // The spinner is hidden first so that the outcome toast is not covered by it.
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
  if (!success) {
    // A failure without a message shows an empty toast.
    CustomToastView::toast(message.value_or(""));
    return;
  }
  switch (type_) {
    case kTypeRemark:
      CustomToastView::toast("修改成功");
      // The record is shared with the user card, so the card shows the new remark when it comes
      // back.
      if (friendInfo_) friendInfo_->remark = text;
      break;
    case kTypeFriendRequest:
      addFriendByIm();
      break;
    case kTypeNickName:
      // own_profile::save reports whether the change was kept locally, which picks the toast text.
      CustomToastView::toast(own_profile::save([&text](UserInfoModel& profile) { profile.nickName = text; })
                                 ? "修改成功"
                                 : own_profile::kChangeNotKeptText);
      break;
    default:
      // An unknown type returns here, so the screen stays open.
      return;
  }
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void InputFieldViewController::addFriendByIm() {
  auto* messaging = MessagingManager::current();
  if (!messaging || !userId_) return;
  // Sends the field's current text with kRequestState. Nothing happens without a messaging manager
  // or a user id.
  messaging->handleFriendRequest(*userId_, inputField_->text(), kRequestState);
}
