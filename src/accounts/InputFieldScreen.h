// What the user card hands the one-line editor ("InputFieldViewController", made by its class name) before
// pushing it: which text it edits, whose, and the record whose remark it rewrites on success, so the card shows
// the new remark when it comes back. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/network/DBUserInfoModel.h"

class InputFieldScreen {
 public:
  static constexpr const char* kClassName = "InputFieldViewController";
  static constexpr long kTypeRemark = 0;
  static constexpr long kTypeFriendRequest = 1;
  static constexpr long kTypeNickName = 2;

  virtual ~InputFieldScreen() = default;
  virtual void setType(long type) = 0;
  virtual void setUserId(std::optional<std::string> userId) = 0;
  // Shared with the opener: the editor writes the new remark into it.
  virtual void setFriendInfo(std::shared_ptr<DBUserInfoModel> friendInfo) = 0;
};
