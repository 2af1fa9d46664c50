#pragma once

#include <optional>
#include <string>

// The one in-memory shape of a chat message: what the chat screens build when the user sends something, what
// the messaging manager makes of a friend action or a received envelope, what the merchant screen reads from a
// room's chat log, and what the chat store copies field by field. A plain value holder; every field starts
// unset, and unset is not the same as empty (an unset body writes an empty body element, an empty one an empty
// CDATA section); the braces let a record be written with designated initializers of the fields it sets. Shared
// by reference between a sender and its send completion.
class DBMessageModel {
 public:
  bool operator==(const DBMessageModel&) const = default;

  // The sender's local time when it was made, "yyyyMMddHHmmssSSSSSS"; the chat store's key, and the name of
  // its photo or voice file.
  std::optional<std::string> msgId{};
  std::optional<std::string> msgType{};  // kMessageType...
  std::optional<std::string> senderId{};
  std::optional<std::string> senderLogo{};
  std::optional<std::string> receiverId{};  // the conversation id again, kept for the chat store's rows
  std::optional<long> convType{};           // kConversationType...; unset on friend actions
  std::optional<std::string> sendTime{};    // local time, "yyyy-MM-dd HH:mm:ss"
  std::optional<std::string> msgBody{};
  std::optional<std::string> friendSource{};
  std::optional<std::string> friendStatus{};  // kFriendStatus...
  std::optional<std::string> senderName{};
  std::optional<long> isSent{};             // 0 or 1: the messaging service accepted it
  std::optional<long> isRead{};             // 0 or 1
  std::optional<std::string> sendStatus{};  // kMessageSendStatus...
  std::optional<std::string> imageUrl{};
  std::optional<std::string> imagePath{};  // file name inside the conversation's images folder
  std::optional<std::string> voiceUrl{};
  std::optional<std::string> voicePath{};  // file name inside the conversation's audio folder
  std::optional<std::string> videoUrl{};
  std::optional<std::string> videoPath{};
  std::optional<long> voiceStatus{};  // kVoiceStatus...
  std::optional<long> videoStatus{};
  std::optional<std::string> longitude{};
  std::optional<std::string> latitude{};
  std::optional<std::string> voiceDuration{};  // whole seconds, as decimal text
  std::optional<std::string> videoDuration{};
  std::optional<std::string> fileName{};  // the file as sent: the message id, also when forwarded
  std::optional<std::string> locationName{};
  std::optional<std::string> identity{};  // kGroupIdentity...; unset in single chats
  // The conversation id; on an outgoing friend action the target user's id instead.
  std::optional<std::string> convId{};
  std::optional<std::string> groupName{};
  std::optional<std::string> groupLogo{};
};
