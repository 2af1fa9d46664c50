// The own page's header row: the logged-in user's avatar, nickname, account, points total and money balance
// from the session store, or the logged-out notice. Its avatar opens the profile editor (or the login), its
// points button (tag 1) the points history (or the login). Made through table_view_cell_utils::cellFromNib.
// Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class RoundImageView;
class UserHomePageViewController;
namespace ui {
class Button;
class ImageView;
class Label;
class ViewController;
}  // namespace ui

class UserInfoCell : public ui::TableViewCell {
 public:
  static constexpr double kHeight = 200;
  static constexpr long kPointsButtonTag = 1;
  static constexpr long kMoneyButtonTag = 2;
  // The avatar of a user without a picture, and of the logged-out page.
  static constexpr const char* kPlaceholderImage = "img_head_mr2";

  UserInfoCell();

  void awakeFromNib();

  bool isLogin() const { return isLogin_; }
  void setIsLogin(bool isLogin);
  void setNickName(const std::string& nickName);
  void setAccountStr(const std::string& accountStr);
  void setVelMoMoney(const std::string& velMoMoney);
  void setMoney(const std::string& money);
  // Redraws the cell from the session store.
  void configCellData();

  void headImageButtonClicked();
  void moneyButtonClicked(const ui::Button& sender);

  // Not kept alive: the page owns the table that owns the cell.
  void setHomeViewController(const std::shared_ptr<UserHomePageViewController>& page) { homeViewController_ = page; }

  const std::shared_ptr<RoundImageView>& headImageView() const { return headImageView_; }
  const std::shared_ptr<ui::Button>& headBtn() const { return headBtn_; }
  const std::shared_ptr<ui::ImageView>& bgImageView() const { return bgImageView_; }
  const std::shared_ptr<ui::Label>& nickNameLabel() const { return nickNameLabel_; }
  const std::shared_ptr<ui::Label>& accountLabel() const { return accountLabel_; }
  const std::shared_ptr<ui::Label>& velMoMoneyLabel() const { return velMoMoneyLabel_; }
  const std::shared_ptr<ui::Label>& moneyLabel() const { return moneyLabel_; }
  const std::shared_ptr<ui::Label>& unLoginLabel() const { return unLoginLabel_; }
  const std::shared_ptr<ui::Button>& pointsButton() const { return pointsButton_; }
  const std::shared_ptr<ui::Button>& moneyButton() const { return moneyButton_; }

 private:
  void push(const std::shared_ptr<ui::ViewController>& screen);

  bool isLogin_ = false;
  std::shared_ptr<RoundImageView> headImageView_;
  std::shared_ptr<ui::Button> headBtn_;
  std::shared_ptr<ui::ImageView> bgImageView_;
  std::shared_ptr<ui::Label> nickNameLabel_;
  std::shared_ptr<ui::Label> accountLabel_;
  std::shared_ptr<ui::Label> velMoMoneyLabel_;
  std::shared_ptr<ui::Label> moneyLabel_;
  std::shared_ptr<ui::Label> unLoginLabel_;
  std::shared_ptr<ui::Button> pointsButton_;
  std::shared_ptr<ui::Button> moneyButton_;
  std::weak_ptr<UserHomePageViewController> homeViewController_;
  std::string nickName_;
  std::string accountStr_;
  std::string velMoMoney_;
  std::string money_;
};
