/*
 * Builds and fills the own page's header cell. The constructor lays out every view in code with
 * fixed frames on a 320-wide, kHeight-high cell. configCellData reads the login state and profile
 * from the session store, and setIsLogin switches between the logged-in labels and the notice.
 * Taps on the avatar and the bottom buttons go through push, which finds the navigation controller
 * through the weakly held page and does nothing once that page is gone.
 */
#include "accounts/UserInfoCell.h"

#include <cstdio>

#include "accounts/LoginViewController.h"
#include "accounts/OwnProfile.h"
#include "accounts/UserHomePageViewController.h"
#include "accounts/UserInfoSettingViewController.h"
#include "core/session/AppDataService.h"
#include "merchants/IntegralDetailViewController.h"
#include "platform/imaging/WebImage.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "views/RoundImageView.h"

namespace {

// Shared styling for the cell's labels: white text of the given size and alignment.
std::shared_ptr<ui::Label> whiteLabel(ui::Rect frame, double size, ui::TextAlignment alignment) {
  auto label = std::make_shared<ui::Label>(frame);
  label->setFont(ui::Font::systemFont(size));
  label->setTextColor(ui::Color::whiteColor());
  label->setTextAlignment(alignment);
  return label;
}

}  // namespace

// The cell's layout: the avatar at the left of the upper part with the names beside it, the points and the
// money side by side along the bottom, each over its caption.
UserInfoCell::UserInfoCell() : ui::TableViewCell(ui::TableViewCellStyle::Default, "cellIdentifier") {
  setFrame(ui::Rect(0, 0, 320, kHeight));
  auto content = contentView();
  bgImageView_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, 320, kHeight));
  content->addSubview(bgImageView_);

  headImageView_ = std::make_shared<RoundImageView>(ui::Rect(20, 40, 70, 70));
  content->addSubview(headImageView_);
  // The button takes the avatar's exact frame and is added after it, so a tap on the picture lands
  // on the button.
  headBtn_ = std::make_shared<ui::Button>(ui::Rect(20, 40, 70, 70));
  headBtn_->setAccessibilityIdentifier("me.head");
  headBtn_->addTarget(ui::ControlEvents::TouchUpInside, [this](ui::Control&) { headImageButtonClicked(); });
  content->addSubview(headBtn_);

  nickNameLabel_ = whiteLabel(ui::Rect(105, 48, 200, 22), 17, ui::TextAlignment::Left);
  content->addSubview(nickNameLabel_);
  accountLabel_ = whiteLabel(ui::Rect(105, 80, 200, 18), 14, ui::TextAlignment::Left);
  content->addSubview(accountLabel_);
  // setIsLogin shows either this notice or the nickname and account lines, never both.
  unLoginLabel_ = whiteLabel(ui::Rect(105, 64, 200, 22), 16, ui::TextAlignment::Left);
  unLoginLabel_->setText("点击头像登录");
  content->addSubview(unLoginLabel_);

  velMoMoneyLabel_ = whiteLabel(ui::Rect(0, 138, 160, 24), 18, ui::TextAlignment::Center);
  velMoMoneyLabel_->setAccessibilityIdentifier("me.points");
  content->addSubview(velMoMoneyLabel_);
  auto pointsCaption = whiteLabel(ui::Rect(0, 164, 160, 18), 13, ui::TextAlignment::Center);
  pointsCaption->setText("墨币");
  content->addSubview(pointsCaption);
  moneyLabel_ = whiteLabel(ui::Rect(160, 138, 160, 24), 18, ui::TextAlignment::Center);
  moneyLabel_->setAccessibilityIdentifier("me.money");
  content->addSubview(moneyLabel_);
  auto moneyCaption = whiteLabel(ui::Rect(160, 164, 160, 18), 13, ui::TextAlignment::Center);
  moneyCaption->setText("余额");
  content->addSubview(moneyCaption);

  // Both bottom buttons share one handler, and moneyButtonClicked tells them apart by tag.
  auto bottomButton = [this, &content](ui::Rect frame, long tag, const char* id) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setTag(tag);
    button->setAccessibilityIdentifier(id);
    button->addTarget(ui::ControlEvents::TouchUpInside,
                      [this](ui::Control& sender) { moneyButtonClicked(static_cast<ui::Button&>(sender)); });
    content->addSubview(button);
    return button;
  };
  // Each button covers its half of the bottom strip, from 130 to 190, over its figure and caption.
  pointsButton_ = bottomButton(ui::Rect(0, 130, 160, 60), kPointsButtonTag, "me.pointsButton");
  moneyButton_ = bottomButton(ui::Rect(160, 130, 160, 60), kMoneyButtonTag, "me.moneyButton");
}

void UserInfoCell::awakeFromNib() {
  bgImageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  setClipsToBounds(true);
  // Rounds the button into a circle: a 70-high button gets a radius of 35.
  headBtn_->setCornerRadius(headBtn_->frame().height() / 2);
  headBtn_->setClipsToBounds(true);
  // The same figures that configCellData writes for a logged-out user.
  velMoMoneyLabel_->setText("0");
  moneyLabel_->setText("￥0.00");
}

void UserInfoCell::setIsLogin(bool isLogin) {
  isLogin_ = isLogin;
  unLoginLabel_->setHidden(isLogin);
  nickNameLabel_->setHidden(!isLogin);
  accountLabel_->setHidden(!isLogin);
  // The background colour follows the login state, one colour for each state.
  contentView()->setBackgroundColor(isLogin ? ui::Color::rgb255(85, 183, 0) : ui::Color::rgb255(58, 97, 158));
}

void UserInfoCell::setNickName(const std::string& nickName) {
  nickName_ = nickName;
  nickNameLabel_->setText(nickName);
}

void UserInfoCell::setAccountStr(const std::string& accountStr) {
  accountStr_ = accountStr;
  // The stored field keeps the bare account; only the label carries the prefix.
  accountLabel_->setText("账号:" + accountStr);
}

void UserInfoCell::setVelMoMoney(const std::string& velMoMoney) {
  velMoMoney_ = velMoMoney;
  velMoMoneyLabel_->setText(velMoMoney);
}

void UserInfoCell::setMoney(const std::string& money) {
  money_ = money;
  moneyLabel_->setText(money);
}

void UserInfoCell::configCellData() {
  auto& session = AppDataService::instance();
  setIsLogin(session.isLogin());
  if (!isLogin_) {
    // A logged-out phone shows no account: the figures and the picture of whoever was logged in before go, and
    // the placeholder stands beside "点击头像登录". A picture still on its way for the old address is dropped.
    setNickName("");
    setAccountStr("");
    setVelMoMoney("0");
    setMoney("￥0.00");
    headImageView_->setImageURL("");
    headImageView_->setImage(ui::Image::named(kPlaceholderImage));
    return;
  }
  const auto profile = session.userInfo();
  // With no stored profile an empty model stands in, which gives blank names, 0 points and ￥0.00.
  const UserInfoModel empty;
  const UserInfoModel& user = profile ? *profile : empty;
  setNickName(user.nickName.value_or(""));
  setAccountStr(user.phone.value_or(""));
  // The points text goes through own_profile::integerValue and is printed back with
  // std::to_string.
  setVelMoMoney(std::to_string(own_profile::integerValue(user.integral.value_or(""))));
  char money[64];
  // Two decimals after the yuan sign: a balance of "12.5" shows as ￥12.50.
  std::snprintf(money, sizeof money, "￥%.2f", own_profile::doubleValue(user.money.value_or("")));
  setMoney(money);
  platform::imaging::setImageWithURL(*headImageView_, user.logo.value_or(""), ui::Image::named(kPlaceholderImage));
}

void UserInfoCell::push(const std::shared_ptr<ui::ViewController>& screen) {
  auto page = homeViewController_.lock();
  // The page is held weakly, so a page already gone means no push.
  if (!page) return;
  if (auto navigation = page->navigationController()) navigation->pushViewController(screen, true);
}

void UserInfoCell::headImageButtonClicked() {
  // A logged-in user's avatar opens the profile editor; otherwise it opens the login.
  if (isLogin_) {
    push(std::make_shared<UserInfoSettingViewController>());
  } else {
    push(std::make_shared<LoginViewController>());
  }
}

void UserInfoCell::moneyButtonClicked(const ui::Button& sender) {
  // A logged-out user gets the login from either bottom button.
  if (!isLogin_) {
    push(std::make_shared<LoginViewController>());
  } else if (sender.tag() == kPointsButtonTag) {
    push(std::make_shared<IntegralDetailViewController>());
  }
}
