// The conversation half of the chat store: the rows of the conversation list.
#include <algorithm>

#include "Utils/DateUtils.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatStoreSupport.h"
#include "core/chat/Conversation.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "platform/im/ImConversation.h"
#include "platform/runtime/Process.h"
#include "platform/text/NumberText.h"

using platform::storage::Predicate;
using platform::storage::SortDescriptor;
using platform::storage::SortOrder;
using namespace chat_store;

namespace {

using Record = MessageDataHelper::Record;

// Every conversation look-up in this file starts from this predicate, so a row stored under
// another user id is never found, counted or changed here.
Predicate ownConversations() { return Predicate().where(Conversation::userId, currentUserId()); }

Record findOwn(const std::optional<std::string>& convId) {
  // A missing or unmatched id gives no row, and each caller then returns without saving.
  return context().findFirst(Conversation::entity(), ownConversations().where(Conversation::convId, convId));
}

// The friend-request row is found by its type alone, so saveAddFriendConversation updates one row
// for every friend message instead of making one per sender.
Record newFriendsRow() {
  return context().findFirst(Conversation::entity(),
                             ownConversations().where(Conversation::convType, int64_t{kConversationTypeNewFriends}));
}

// None stays none, so a message without a conversation type also clears the row's type when
// saveCommonConversation copies it.
std::optional<int64_t> conversationInteger(const std::optional<long>& value) {
  return value ? std::optional<int64_t>(*value) : std::nullopt;
}

// The row's text for a friend message, with the sender's name; none keeps the row's previous text.
std::optional<std::string> friendPreview(const DBMessageModel& message) {
  // A missing state counts as 0, a pending request. For example, state "-1" from sender "Ann"
  // gives "Ann同意了您的好友请求", while a state such as "3" gives none.
  const int64_t status = message.friendStatus ? platform::number_text::longLongValue(*message.friendStatus) : 0;
  const std::string name = message.senderName.value_or("");
  switch (status) {
    case 0:
      return name + "请求添加您为好友";
    case -1:
      return name + "同意了您的好友请求";
    case -2:
      return name + "拒绝了您的好友请求";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> MessageDataHelper::previewOf(const DBMessageModel& message) {
  // Only these three types get a fixed placeholder. Every other type, friend messages included,
  // shows its body, which may be none.
  if (message.msgType == kMessageTypeCard) return kMessagePreviewCard;
  if (message.msgType == kMessageTypeImage) return kMessagePreviewImage;
  if (message.msgType == kMessageTypeVoice) return kMessagePreviewVoice;
  return message.msgBody;
}

std::vector<Record> MessageDataHelper::findAllConversation() {
  // Rows are first sorted by last-message time, newest first. The pinned row is then taken out and
  // put back at the front, so the list keeps its length.
  std::vector<Record> rows = context().findAll(Conversation::entity(), ownConversations(),
                                               SortDescriptor(Conversation::lastMsgTime, SortOrder::Descending));
  // Only the one row findTopConversation returns is lifted. Any other row with the pin flag stays
  // at its time position.
  Record top = findTopConversation();
  if (!top) return rows;
  std::erase(rows, top);
  rows.insert(rows.begin(), top);
  return rows;
}

Record MessageDataHelper::findTopConversation() {
  // No sort is given, so with several pinned rows this returns whichever one the store yields
  // first.
  return context().findFirst(Conversation::entity(), ownConversations().where(Conversation::isOnTop, int64_t{1}));
}

Record MessageDataHelper::findConversationById(const std::optional<std::string>& convId) { return findOwn(convId); }

bool MessageDataHelper::isConversationExists(const std::optional<std::string>& convId) {
  // This is true for any number of matching rows, so duplicates still answer YES.
  return context().count(Conversation::entity(), ownConversations().where(Conversation::convId, convId)) > 0;
}

void MessageDataHelper::createSingleChatConversation(const DBMessageModel& message,
                                                     const std::optional<std::string>& name,
                                                     const std::optional<std::string>& logo) {
  Record row = context().create(Conversation::entity());
  // The store could not make a row, so nothing is set or saved and no refresh follows.
  if (!row) return;
  row->set(Conversation::convId, message.convId);
  row->set(Conversation::convType, int64_t{kConversationTypeSingleChat});
  row->set(Conversation::convName, name);
  row->set(Conversation::logo, logo);
  // Made before the message is held, and saved on its own: the row names no message until saveCommonConversation
  // gives it one the store holds, so a first message the store never took leaves no preview naming it.
  row->set(Conversation::lastMsgTime, message.sendTime);
  row->set(Conversation::isMute, false);
  // The count is taken from messages already held, including unsaved ones in the main context, so
  // a row made late starts with their count.
  row->set(Conversation::unreadCount, getUnreadCountByConvId(message.convId));
  row->set(Conversation::userId, currentUserId());
  row->set(Conversation::isOnTop, int64_t{0});
  saveAndRefreshConversations();
}

void MessageDataHelper::createGroupChatConversation(const platform::im::ImConversation& room,
                                                    const std::optional<std::string>& /*name*/,
                                                    const std::optional<std::string>& logo) {
  Record row = context().create(Conversation::entity());
  if (!row) return;
  const std::string roomId = room.conversationId();
  auto profile = AppDataService::instance().userInfo();
  // Without a profile or nickname, the row's text is " 加入热聊" with its leading space.
  const std::string nickName = profile && profile->nickName ? *profile->nickName : "";
  row->set(Conversation::convId, roomId);
  row->set(Conversation::groupId, roomId);
  // The room's own name: callers pass the same as `name`.
  row->set(Conversation::convName, room.name());
  row->set(Conversation::convType, int64_t{kConversationTypeGroup});
  row->set(Conversation::logo, logo);
  row->set(Conversation::isMute, false);
  // The join time becomes the row's time, so a newly joined room sorts first in
  // findAllConversation unless another row is pinned.
  row->set(Conversation::lastMsgTime, date_utils::stringFromDate(platform::currentWallTime()));
  row->set(Conversation::lastMsg, nickName + " 加入热聊");
  row->set(Conversation::unreadCount, getUnreadCountByConvId(roomId));
  row->set(Conversation::userId, currentUserId());
  row->set(Conversation::isOnTop, int64_t{0});
  saveAndRefreshConversations();
}

void MessageDataHelper::saveAddFriendConversation(const DBMessageModel& message) {
  Record row = newFriendsRow();
  // An existing friend-request row is reused; a new one is made only when none is found.
  if (!row) row = context().create(Conversation::entity());
  if (!row) return;
  row->set(Conversation::convType, int64_t{kConversationTypeNewFriends});
  row->set(Conversation::convName, std::string("新的朋友"));
  row->set(Conversation::senderName, message.senderName);
  row->set(Conversation::lastMsgId, message.msgId);
  // Only a known state changes the text. For an unknown state, an existing row keeps its previous
  // text and a new row has none.
  if (auto preview = friendPreview(message)) row->set(Conversation::lastMsg, preview);
  row->set(Conversation::lastMsgTime, message.sendTime);
  row->set(Conversation::senderId, message.senderId);
  row->set(Conversation::receiverId, message.receiverId);
  row->set(Conversation::isMute, false);
  // The count comes from the friend-request count, not from a conversation id, because this row
  // has no conversation id.
  row->set(Conversation::unreadCount, getUnreadCountForFriendRquest());
  row->set(Conversation::userId, currentUserId());
  row->set(Conversation::isOnTop, int64_t{0});
  saveAndRefreshConversations();
}

void MessageDataHelper::saveCommonConversation(const DBMessageModel& message) {
  Record row = findOwn(message.convId);
  // The pin and mute defaults are set only on a new row; an existing row keeps the person's
  // choices.
  if (!row) {
    row = context().create(Conversation::entity());
    if (!row) return;
    row->set(Conversation::isOnTop, int64_t{0});
    row->set(Conversation::isMute, false);
  }
  row->set(Conversation::convId, message.convId);
  if (message.convType == kConversationTypeGroup) {
    // A group row is named after the group on every message, whoever sent it.
    row->set(Conversation::convName, message.groupName);
    row->set(Conversation::logo, message.groupLogo);
  } else if (message.senderId != currentUserId()) {
    // The peer's name and avatar; an own message keeps those the chat screen gave when it made the row.
    row->set(Conversation::convName, message.senderName);
    row->set(Conversation::logo, message.senderLogo);
  }
  row->set(Conversation::convType, conversationInteger(message.convType));
  row->set(Conversation::senderId, message.senderId);
  row->set(Conversation::senderName, message.senderName);
  row->set(Conversation::receiverId, message.receiverId);
  row->set(Conversation::lastMsgId, message.msgId);
  row->set(Conversation::lastMsgTime, message.sendTime);
  row->set(Conversation::lastMsg, previewOf(message));
  // The count is recounted rather than incremented, so saving the same message twice does not
  // count it twice.
  row->set(Conversation::unreadCount, getUnreadCountByConvId(message.convId));
  row->set(Conversation::userId, currentUserId());
  saveAndRefreshConversations();
}

void MessageDataHelper::updateConversationStatus(const std::optional<std::string>& convId) {
  Record row = findOwn(convId);
  if (!row) return;
  // Only the row's count is reset here; the messages' read flags are left unchanged.
  row->set(Conversation::unreadCount, int64_t{0});
  saveAndRefreshConversations();
}

void MessageDataHelper::clearConversationLastMessage(const std::optional<std::string>& convId) {
  Record row = findOwn(convId);
  if (!row) return;
  // The last-message time and the pin are left alone, which keeps the row's place in the list.
  row->set(Conversation::senderId, std::nullopt);
  row->set(Conversation::senderName, std::nullopt);
  row->set(Conversation::receiverId, std::nullopt);
  row->set(Conversation::lastMsgId, std::nullopt);
  row->set(Conversation::lastMsg, std::nullopt);
  row->set(Conversation::unreadCount, getUnreadCountByConvId(convId));
  saveAndRefreshConversations();
}

void MessageDataHelper::updateConversation(const std::optional<std::string>& convId, bool muted, Callback callback) {
  Record row = findOwn(convId);
  if (!row) return;
  row->set(Conversation::isMute, muted);
  // This saves directly with the caller's callback. The save's own success flag is ignored, and
  // success means only that no error came back, as the Callback type defines.
  context().save([callback = std::move(callback)](bool, const std::optional<platform::storage::StorageError>& error) {
    if (callback) callback(!error, error);
  });
}

void MessageDataHelper::deleteAddFriendConversation() {
  Record row = newFriendsRow();
  if (!row) return;
  // Only the row is deleted. The friend messages stay, so a row made again later starts with their
  // unread count.
  context().deleteObject(row);
  saveAndRefreshConversations();
}

void MessageDataHelper::deleteCommonConversation(const std::optional<std::string>& convId) {
  Record row = findOwn(convId);
  if (!row) return;
  // Deleting only the row leaves the conversation's messages, so getUnreadCountByConvId still
  // counts them if the row is made again.
  context().deleteObject(row);
  saveAndRefreshConversations();
}
