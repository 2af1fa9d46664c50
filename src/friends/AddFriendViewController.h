// Add a friend ("添加好友"): finds a user by the phone number typed and opens that user's card, from which the
// friend request goes out; a number nobody has says so in a toast. Also leads to matching the phone's address
// book. Pushed by the friends list; made with std::make_shared. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "core/network/FriendInfoModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "views/BaseViewController.h"

class AddFriendViewController : public BaseViewController, public ui::TextFieldDelegate {
 public:
  static constexpr const char* kTitle = "添加好友";
  static constexpr const char* kNotFoundText = "您搜索的好友不存在";
  static constexpr const char* kSearchingText = "正在查询...";

  void viewDidLoad() override;

  void onSearchBtnClicked();
  void onAddressBtnClicked();
  // Sends the typed text as it stands; an empty field sends nothing.
  void searchUser();

  bool textFieldShouldReturn(ui::TextField& textField) override;

  // The user the last search found; none before a search found one.
  const std::optional<FriendInfoModel>& friendInfo() const { return friendInfo_; }
  const std::shared_ptr<ui::TextField>& accountField() const { return accountField_; }

 private:
  std::shared_ptr<AddFriendViewController> self();

  std::optional<FriendInfoModel> friendInfo_;
  std::shared_ptr<ui::TextField> accountField_;
  std::shared_ptr<ui::Button> searchButton_;
  std::shared_ptr<ui::Button> addressButton_;
};
