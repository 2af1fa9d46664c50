/*
 * Builds the entity description once, on first use, from its twelve text attributes and the one
 * attribute group of owner, then group identifier.
 */
#include "core/storage/ChatGroup.h"

const platform::storage::EntityDescription& ChatGroup::entity() {
  static const platform::storage::EntityDescription description(
      "ChatGroup",
      {groupId, groupName, logo, userId, createrId, adminIds, groupType, ownerId, groupNotice, modifiedTime, status,
       memberIds},
      {{userId.name, groupId.name}});
  return description;
}
