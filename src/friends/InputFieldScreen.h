// What the user card hands the one-line editor ("InputFieldViewController", made by its class name) before
// pushing it: which text it edits, whose, and the record whose remark it rewrites on success, so the card shows
// the new remark when it comes back. Main thread.
#pragma once

#include <memory>
#include <string>

#include "core/network/DBUserInfoModel.h"

class InputFieldScreen {
 public:
  static constexpr const char* kClassName = "InputFieldViewController";
  static constexpr int kTypeRemark = 0;
  static constexpr int kTypeFriendRequest = 1;
  static constexpr int kTypeNickName = 2;

  virtual ~InputFieldScreen() = default;
  virtual void setType(int type) = 0;
  virtual void setUserId(const std::string& userId) = 0;
  // Shared with the opener: the editor writes the new remark into it.
  virtual void setFriendInfo(std::shared_ptr<DBUserInfoModel> friendInfo) = 0;
};
