/*
 * Builds the head row's four labels once and places them in layoutSubviews. configCellData then
 * switches between the user's phone-and-points labels and the full-height login label, according
 * to the session store. The labels are only refilled, never rebuilt, so configCellData can run
 * again when the row is reused or after a login change.
 */
#include "views/MoreHeadCell.h"

#include <string>

#include "core/session/AppDataService.h"
#include "platform/text/NumberText.h"
#include "views/SettingTableViewCell.h"

namespace {

constexpr double kHeadMargin = 15;

}  // namespace

MoreHeadCell::MoreHeadCell()
    : TableViewCell(ui::TableViewCellStyle::Default, kReuseIdentifier),
      userPhoneLabel_(std::make_shared<ui::Label>()),
      pointsLabel_(std::make_shared<ui::Label>()),
      pointsValueLabel_(std::make_shared<ui::Label>()),
      loginLabel_(std::make_shared<ui::Label>()) {
  userPhoneLabel_->setFont(ui::Font::boldSystemFont(17));
  userPhoneLabel_->setTextColor(ui::Color::rgb255(51, 51, 51));
  pointsLabel_->setFont(ui::Font::systemFont(14));
  pointsLabel_->setTextColor(ui::Color::grayColor());
  pointsLabel_->setText("墨币:");
  pointsValueLabel_->setFont(ui::Font::systemFont(14));
  pointsValueLabel_->setTextColor(ui::Color::rgb255(254, 102, 0));
  loginLabel_->setFont(ui::Font::systemFont(17));
  loginLabel_->setTextColor(ui::Color::rgb255(51, 51, 51));
  loginLabel_->setText("登录/注册");
  for (const auto& label : {userPhoneLabel_, pointsLabel_, pointsValueLabel_, loginLabel_}) {
    contentView()->addSubview(label);
  }
}

void MoreHeadCell::awakeFromNib() { setAccessoryView(SettingTableViewCell::listArrowView()); }

void MoreHeadCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const ui::Rect area = contentView()->bounds();
  const double width = area.width() - 2 * kHeadMargin;
  // Placed around the middle of the row: in the 80-point row the name sits at y 14–38 and the
  // points line at 44–64; the login label takes the whole height.
  userPhoneLabel_->setFrame({kHeadMargin, area.height() / 2 - 26, width, 24});
  pointsLabel_->setFrame({kHeadMargin, area.height() / 2 + 4, 40, 20});
  pointsValueLabel_->setFrame({kHeadMargin + 40, area.height() / 2 + 4, width - 40, 20});
  loginLabel_->setFrame({kHeadMargin, 0, width, area.height()});
}

void MoreHeadCell::configCellData() {
  auto& session = AppDataService::instance();
  const bool loggedIn = session.isLogin();
  userPhoneLabel_->setHidden(!loggedIn);
  pointsLabel_->setHidden(!loggedIn);
  pointsValueLabel_->setHidden(!loggedIn);
  loginLabel_->setHidden(loggedIn);
  // A guest's labels keep their old texts but stay hidden.
  if (!loggedIn) return;
  // The total goes through an integer reading, so it shows with no fraction; a missing total is
  // read as an empty text.
  pointsValueLabel_->setText(std::to_string(platform::number_text::intValue(session.totalIntegral().value_or(""))));
  auto profile = session.userInfo();
  const std::string phone = profile && profile->phone ? *profile->phone : std::string();
  const std::string nickName = profile && profile->nickName ? *profile->nickName : std::string();
  // An absent or empty phone falls back to the nickname, which may itself be empty.
  userPhoneLabel_->setText(phone.empty() ? nickName : phone);
}
