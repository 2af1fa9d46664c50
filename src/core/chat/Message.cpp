/*
 * Maps the chat message record to and from the stored Message entity, and describes the store's
 * two chat entities. Each entity() builds its description once, on the first call, as a
 * function-local static. assign copies the record's fields onto a stored object, and record reads
 * them back in the same order. convType, voiceStatus, videoStatus, isSent and isRead go through
 * the helpers in the anonymous namespace; every other field passes unchanged. Neither direction
 * touches the owner attribute.
 */
#include "core/chat/Message.h"

namespace {

// Absent stays absent in each conversion below, so a missing field is stored as missing rather
// than as zero or false.
std::optional<int64_t> toInteger(const std::optional<long>& value) {
  return value ? std::optional<int64_t>(*value) : std::nullopt;
}
// Any non-zero value counts as true, so a record value of 2 is stored as true and comes back
// through fromBoolean as 1.
std::optional<bool> toBoolean(const std::optional<long>& value) {
  return value ? std::optional<bool>(*value != 0) : std::nullopt;
}
// Casts the stored 64-bit integer back into the record's long.
std::optional<long> fromInteger(const std::optional<int64_t>& value) {
  return value ? std::optional<long>(static_cast<long>(*value)) : std::nullopt;
}
std::optional<long> fromBoolean(const std::optional<bool>& value) {
  return value ? std::optional<long>(*value ? 1 : 0) : std::nullopt;
}

}  // namespace

// The same description object is returned on every call; each inner list names one index's
// attributes in order.
const platform::storage::EntityDescription& Message::entity() {
  // Every look-up is by owner first: the save key and the look-ups by id, a conversation's history and unread
  // count, the friend-request list and its unread count.
  static const platform::storage::EntityDescription description(
      "Message", {msgId,       msgType,      senderId,     senderLogo,    receiverId,    convType,  sendTime,
                  msgBody,     friendSource, friendStatus, senderName,    isSent,        isRead,    sendStatus,
                  imageUrl,    imagePath,    voiceUrl,     voicePath,     videoUrl,      videoPath, voiceStatus,
                  videoStatus, longitude,    latitude,     voiceDuration, videoDuration, fileName,  locationName,
                  identity,    convId,       groupName,    groupLogo,     userId},
      {{userId.name, msgId.name},
       {userId.name, convId.name, sendTime.name},
       {userId.name, convId.name, isRead.name},
       {userId.name, msgType.name, sendTime.name},
       {userId.name, convType.name, isRead.name},
       // A launch looks for the messages a send left unfinished.
       {sendStatus.name}});
  return description;
}

// One attribute and no index list.
const platform::storage::EntityDescription& GivenMessageId::entity() {
  static const platform::storage::EntityDescription description("GivenMessageId", {msgId});
  return description;
}

// A new field has to be listed here, in record() and in entity()'s attribute list; userId is left
// for the caller to set.
void Message::assign(platform::storage::StoredObject& stored, const DBMessageModel& r) {
  stored.set(msgId, r.msgId);
  stored.set(msgType, r.msgType);
  stored.set(senderId, r.senderId);
  stored.set(senderLogo, r.senderLogo);
  stored.set(receiverId, r.receiverId);
  // The record holds these values as long, while the entity keeps integers or booleans, hence the
  // conversions.
  stored.set(convType, toInteger(r.convType));
  stored.set(sendTime, r.sendTime);
  stored.set(msgBody, r.msgBody);
  stored.set(friendSource, r.friendSource);
  stored.set(friendStatus, r.friendStatus);
  stored.set(senderName, r.senderName);
  stored.set(isSent, toBoolean(r.isSent));
  stored.set(isRead, toBoolean(r.isRead));
  stored.set(sendStatus, r.sendStatus);
  stored.set(imageUrl, r.imageUrl);
  stored.set(imagePath, r.imagePath);
  stored.set(voiceUrl, r.voiceUrl);
  stored.set(voicePath, r.voicePath);
  stored.set(videoUrl, r.videoUrl);
  stored.set(videoPath, r.videoPath);
  stored.set(voiceStatus, toInteger(r.voiceStatus));
  stored.set(videoStatus, toInteger(r.videoStatus));
  stored.set(longitude, r.longitude);
  stored.set(latitude, r.latitude);
  stored.set(voiceDuration, r.voiceDuration);
  stored.set(videoDuration, r.videoDuration);
  stored.set(fileName, r.fileName);
  stored.set(locationName, r.locationName);
  stored.set(identity, r.identity);
  stored.set(convId, r.convId);
  stored.set(groupName, r.groupName);
  stored.set(groupLogo, r.groupLogo);
}

// Attributes that were never set come back as empty optionals, and userId is not read.
DBMessageModel Message::record(const platform::storage::StoredObject& s) {
  DBMessageModel r;
  r.msgId = s.get(msgId);
  r.msgType = s.get(msgType);
  r.senderId = s.get(senderId);
  r.senderLogo = s.get(senderLogo);
  r.receiverId = s.get(receiverId);
  r.convType = fromInteger(s.get(convType));
  r.sendTime = s.get(sendTime);
  r.msgBody = s.get(msgBody);
  r.friendSource = s.get(friendSource);
  r.friendStatus = s.get(friendStatus);
  r.senderName = s.get(senderName);
  r.isSent = fromBoolean(s.get(isSent));
  r.isRead = fromBoolean(s.get(isRead));
  r.sendStatus = s.get(sendStatus);
  r.imageUrl = s.get(imageUrl);
  r.imagePath = s.get(imagePath);
  r.voiceUrl = s.get(voiceUrl);
  r.voicePath = s.get(voicePath);
  r.videoUrl = s.get(videoUrl);
  r.videoPath = s.get(videoPath);
  r.voiceStatus = fromInteger(s.get(voiceStatus));
  r.videoStatus = fromInteger(s.get(videoStatus));
  r.longitude = s.get(longitude);
  r.latitude = s.get(latitude);
  r.voiceDuration = s.get(voiceDuration);
  r.videoDuration = s.get(videoDuration);
  r.fileName = s.get(fileName);
  r.locationName = s.get(locationName);
  r.identity = s.get(identity);
  r.convId = s.get(convId);
  r.groupName = s.get(groupName);
  r.groupLogo = s.get(groupLogo);
  return r;
}
