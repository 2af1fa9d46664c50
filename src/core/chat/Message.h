#pragma once

#include "core/chat/DBMessageModel.h"
#include "platform/storage/Attribute.h"
#include "platform/storage/EntityDescription.h"
#include "platform/storage/StoredObject.h"

// Entity of the chat model store: one stored chat message, with every field of the message record under the
// same name, and its owner. Declared at its first use in the store.
struct Message {
  using Text = platform::storage::TextAttribute;
  using Integer = platform::storage::IntegerAttribute;
  using Boolean = platform::storage::BooleanAttribute;

  static constexpr Text msgId{"msgId"};  // the wire id: the sender's clock, unique only with sender and conversation
  static constexpr Text msgType{"msgType"};
  static constexpr Text senderId{"senderId"};
  static constexpr Text senderLogo{"senderLogo"};
  static constexpr Text receiverId{"receiverId"};
  static constexpr Integer convType{"convType"};  // 2 on friend messages, whatever the record said
  static constexpr Text sendTime{"sendTime"};     // "yyyy-MM-dd HH:mm:ss": every order of the store sorts this text
  static constexpr Text msgBody{"msgBody"};
  static constexpr Text friendSource{"friendSource"};
  static constexpr Text friendStatus{"friendStatus"};
  static constexpr Text senderName{"senderName"};
  static constexpr Boolean isSent{"isSent"};
  static constexpr Boolean isRead{"isRead"};
  static constexpr Text sendStatus{"sendStatus"};
  static constexpr Text imageUrl{"imageUrl"};
  static constexpr Text imagePath{"imagePath"};
  static constexpr Text voiceUrl{"voiceUrl"};
  static constexpr Text voicePath{"voicePath"};
  static constexpr Text videoUrl{"videoUrl"};
  static constexpr Text videoPath{"videoPath"};
  static constexpr Integer voiceStatus{"voiceStatus"};
  static constexpr Integer videoStatus{"videoStatus"};
  static constexpr Text longitude{"longitude"};
  static constexpr Text latitude{"latitude"};
  static constexpr Text voiceDuration{"voiceDuration"};
  static constexpr Text videoDuration{"videoDuration"};
  static constexpr Text fileName{"fileName"};
  static constexpr Text locationName{"locationName"};
  static constexpr Text identity{"identity"};
  static constexpr Text convId{"convId"};
  static constexpr Text groupName{"groupName"};
  static constexpr Text groupLogo{"groupLogo"};
  // The owner: the user logged in when the message was stored. The next account on the device does not see it.
  static constexpr Text userId{"userId"};

  static const platform::storage::EntityDescription& entity();

  // Every field of the record onto the stored message (the owner is not a field of the record).
  static void assign(platform::storage::StoredObject& stored, const DBMessageModel& record);
  // The stored message as a record, for code that takes either.
  static DBMessageModel record(const platform::storage::StoredObject& stored);
};

// Entity of the chat model store: the newest message id the home has given its own messages. Kept apart from the
// messages, so that deleting one never frees its id for a later message (which the service would hold as the
// same one). One row, saved with the message that took the id.
struct GivenMessageId {
  static constexpr platform::storage::TextAttribute msgId{"msgId"};

  static const platform::storage::EntityDescription& entity();
};
