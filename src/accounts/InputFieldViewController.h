// One line of text for one purpose, chosen by the type: 0 a friend's remark (10 characters), 1 the greeting of
// a friend request (20), 2 the user's own nickname (8); lengths in UTF-16 units. The right button is on exactly
// while the text is within the limit; a send shows the app-wide HUD and, on success, updates the record it
// was given (the friend's remark, the session's nickname) and pops. A friend request reaches the other user
// through the messaging manager once the server took it. Pushed by the profile editor (nickname) and the user
// card (remark, friend request). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/network/DBUserInfoModel.h"
#include "accounts/InputFieldScreen.h"
#include "platform/ui/TextField.h"
#include "views/BaseViewController.h"

class InputFieldViewController : public BaseViewController, public ui::TextFieldDelegate, public InputFieldScreen {
 public:
  // The limit of a type no purpose has.
  static constexpr long kOtherLimit = 10;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  long type() const { return type_; }
  void setType(long type) override { type_ = type; }
  const std::optional<std::string>& showString() const { return showString_; }
  void setShowString(std::optional<std::string> showString) { showString_ = std::move(showString); }
  const std::optional<std::string>& userId() const { return userId_; }
  void setUserId(std::optional<std::string> userId) override { userId_ = std::move(userId); }
  // Shared with the opener: a remark sent here shows in its record.
  const std::shared_ptr<DBUserInfoModel>& friendInfo() const { return friendInfo_; }
  void setFriendInfo(std::shared_ptr<DBUserInfoModel> friendInfo) override { friendInfo_ = std::move(friendInfo); }
  long textLengthLimit() const { return textLengthLimit_; }
  const std::shared_ptr<ui::TextField>& inputField() const { return inputField_; }

  void initData();
  void initUI();
  void onTapRightButton() override;
  void operate();
  void addFriendByIm();

  bool shouldChangeCharactersInRange(ui::TextField& textField, ui::TextRange range,
                                     const std::string& replacement) override;
  bool textFieldShouldReturn(ui::TextField& textField) override;

 private:
  std::shared_ptr<InputFieldViewController> self();
  bool withinLimit(const std::string& text) const;
  void setRightButtonEnabled(bool enabled);
  void showSpinner(const std::string& label);
  void finished(bool success, const std::optional<std::string>& message, const std::string& text);

  long textLengthLimit_ = kOtherLimit;
  long type_ = kTypeRemark;
  std::optional<std::string> showString_;
  std::optional<std::string> userId_;
  std::shared_ptr<DBUserInfoModel> friendInfo_;
  std::shared_ptr<ui::TextField> inputField_;
};
