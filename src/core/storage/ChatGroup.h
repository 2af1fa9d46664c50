#pragma once

#include "platform/storage/Attribute.h"
#include "platform/storage/EntityDescription.h"

// Entity of the chat model store: one record per hot-chat group a user collected, owned by that user.
struct ChatGroup {
  using Text = platform::storage::TextAttribute;

  static constexpr Text groupId{"groupId"};
  static constexpr Text groupName{"groupName"};
  static constexpr Text logo{"logo"};
  static constexpr Text userId{"userId"};  // the owner
  static constexpr Text createrId{"createrId"};
  static constexpr Text adminIds{"adminIds"};
  static constexpr Text groupType{"groupType"};
  static constexpr Text ownerId{"ownerId"};
  static constexpr Text groupNotice{"groupNotice"};
  static constexpr Text modifiedTime{"modifiedTime"};
  static constexpr Text status{"status"};
  static constexpr Text memberIds{"memberIds"};

  static const platform::storage::EntityDescription& entity();
};
