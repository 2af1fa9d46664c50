// A least one-line editor registered as "InputFieldViewController" until the editor itself lands: it keeps
// what its opener hands it and shows the title of its type, so the user card's remark and friend-request
// buttons lead somewhere. It sends nothing. Main thread.
#pragma once

#include <memory>
#include <string>

#include "friends/InputFieldScreen.h"
#include "views/BaseViewController.h"

class InputFieldViewControllerStandIn : public BaseViewController, public InputFieldScreen {
 public:
  void viewDidLoad() override;

  void setType(int type) override { type_ = type; }
  void setUserId(const std::string& userId) override { userId_ = userId; }
  void setFriendInfo(std::shared_ptr<DBUserInfoModel> friendInfo) override { friendInfo_ = std::move(friendInfo); }

  int type() const { return type_; }
  const std::string& userId() const { return userId_; }
  const std::shared_ptr<DBUserInfoModel>& friendInfo() const { return friendInfo_; }

 private:
  int type_ = kTypeRemark;
  std::string userId_;
  std::shared_ptr<DBUserInfoModel> friendInfo_;
};

// Registers the stand-in under "InputFieldViewController".
void registerInputFieldViewControllerStandIn();
