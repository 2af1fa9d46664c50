/*
 * Builds the add-friend screen, with a phone field and search button side by side and a contacts
 * button below, all laid out from the root view's width. Search, from the button or the return
 * key, sends the typed number to InterfaceManager::findFriendByPhone behind a spinner. The reply
 * keeps the first match in friendInfo_ and pushes a FriendInfoViewController for it; otherwise it
 * toasts the server's message, the fallback text or the not-found text. The contacts button pushes
 * UploadAddressViewController.
 */
#include "friends/AddFriendViewController.h"

#include "accounts/AccountForms.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "friends/FindFriendByPhoneModel.h"
#include "friends/FriendInfoViewController.h"
#include "friends/UploadAddressViewController.h"
#include "platform/text/NumberText.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "views/ColorHexRGB.h"
#include "views/CustomToastView.h"
#include "views/ViewSetBorder.h"

namespace {
constexpr const char* kSearchFailedText = "查询失败，请稍后重试";
}  // namespace

std::shared_ptr<AddFriendViewController> AddFriendViewController::self() {
  // shared_from_this needs the controller to be owned by a shared_ptr, which is why it is made
  // with std::make_shared.
  return std::static_pointer_cast<AddFriendViewController>(shared_from_this());
}

void AddFriendViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  auto me = self();
  auto root = view();
  const double width = root->bounds().width();

  // The 76 points left over hold the 68-point button and an 8-point gap. At a width of 375 the
  // field spans 12 to 287 and the button 295 to 363.
  accountField_ = std::make_shared<ui::TextField>(ui::Rect(12, 20, width - 24 - 76, 40));
  accountField_->setAccessibilityIdentifier("addFriend.phone");
  accountField_->setPlaceholder("请输入对方的手机号");
  accountField_->setKeyboardType(ui::KeyboardType::PhonePad);
  accountField_->setReturnKeyType(ui::ReturnKeyType::Search);
  accountField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  accountField_->setBackgroundColor(ui::Color::whiteColor());
  // The screen is its own delegate, so the keyboard's search key runs the same search as the
  // button.
  accountField_->setDelegate(me);
  root->addSubview(accountField_);

  searchButton_ = std::make_shared<ui::Button>(ui::Rect(width - 12 - 68, 20, 68, 40));
  searchButton_->setAccessibilityIdentifier("addFriend.search");
  searchButton_->setTitle("查找", ui::ControlState::Normal);
  searchButton_->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
  searchButton_->setBackgroundColor(color::colorFromHexRGB("55b700"));
  set_border::setborderCornerRadius(*searchButton_, 4);
  searchButton_->addTarget(me, &AddFriendViewController::onSearchBtnClicked, ui::ControlEvents::TouchUpInside);
  root->addSubview(searchButton_);

  addressButton_ = std::make_shared<ui::Button>(ui::Rect(12, 80, width - 24, 44));
  addressButton_->setAccessibilityIdentifier("addFriend.contacts");
  addressButton_->setTitle("添加手机通讯录好友", ui::ControlState::Normal);
  addressButton_->setTitleColor(color::colorFromHexRGB("333333"), ui::ControlState::Normal);
  addressButton_->setBackgroundColor(ui::Color::whiteColor());
  addressButton_->addTarget(me, &AddFriendViewController::onAddressBtnClicked, ui::ControlEvents::TouchUpInside);
  root->addSubview(addressButton_);

  account_forms::endEditingOnBackgroundTap(root);
}

void AddFriendViewController::onSearchBtnClicked() { searchUser(); }

bool AddFriendViewController::textFieldShouldReturn(ui::TextField& textField) {
  // The keyboard is dismissed before the request goes out, so it does not cover the spinner or the
  // card that follows.
  textField.resignFirstResponder();
  searchUser();
  return true;
}

void AddFriendViewController::onAddressBtnClicked() {
  if (auto navigation = navigationController()) {
    navigation->pushViewController(std::make_shared<UploadAddressViewController>(), true);
  }
}

void AddFriendViewController::searchUser() {
  const std::string phone = accountField_->text();
  if (phone.empty()) return;
  auto spinner = account_forms::spinner();
  if (spinner) {
    spinner->setLabelText(kSearchingText);
    spinner->show(true);
  }
  // The callback holds the screen weakly, so a screen popped before the reply arrives is neither
  // kept alive nor touched.
  std::weak_ptr<AddFriendViewController> weak = self();
  InterfaceManager::findFriendByPhone(
      phone, [weak](bool success, const std::optional<std::string>& message, const ReplyObject& reply) {
        // The spinner is hidden before the screen is checked, so it goes away even when the screen
        // is gone.
        if (auto spinner = account_forms::spinner()) spinner->hide(true);
        auto screen = weak.lock();
        if (!screen) return;
        auto found = reply.as<FindFriendByPhoneModel>();
        // A failed call, or a reply that does not read as the model, shows the server's message if
        // it sent one and the fallback text otherwise.
        if (!success || !found) {
          CustomToastView::toast(message.value_or(kSearchFailedText));
          return;
        }
        if (found->friendInfoDtos.empty()) {
          // An earlier match is cleared, so friendInfo() does not report a user this search did
          // not find.
          screen->friendInfo_.reset();
          CustomToastView::toast(kNotFoundText);
          return;
        }
        // Only the first match is kept and shown.
        screen->friendInfo_ = found->friendInfoDtos.front();
        auto navigation = screen->navigationController();
        if (!navigation) return;
        auto card = std::make_shared<FriendInfoViewController>();
        card->setFriendInfo(AppDataService::instance().getUserInfoModelfromFriendInfo(*screen->friendInfo_));
        // Only an isFriend that reads as 1 opens the card as an existing friend; a missing value
        // counts as not a friend.
        card->setIsFriend(platform::number_text::intValue(screen->friendInfo_->isFriend.value_or("")) == 1);
        navigation->pushViewController(card, true);
      });
}
