#pragma once

#include <cstddef>
#include <memory>

#include "platform/json/JsonFwd.h"

class PushMessageListModel;

namespace platform {
class Process;
namespace media {
class AudioPlayer;
}
}  // namespace platform

// Stores every pushed notice in the pushed-message database and routes it: the arrival sound while the app is
// in front, tab 0 at its root when the person opened it. Also pulls the list of notices newer than the newest
// stored one. Main thread, except where a method says otherwise.
class PushManager {
 public:
  static constexpr const char* kReloadNotification = "kNotificationReloadPushMessages";

  // Any thread; the first use makes it.
  static PushManager& instance();

  // Stores one push payload and routes it; a payload without "ID", "LogoUrl", "MessageTitle", "aps" → "alert"
  // or "Coord", or with one of them neither text nor number or longer than a push can be, is dropped.
  void handlePushInfo(const platform::Json& payload);
  // Pulls the notices newer than the newest stored one into "messageInfo". Any thread.
  void loadPushMessagesList();
  // Pulls the nearby-discount notices into "nearbyDiscountInfo". Any thread.
  void loadPushDiscountMessageList();

  // Stores every item of a pulled list into "messageInfo", in list order, unread and not deleted, all in one
  // transaction; the push inbox's own pull stores through it too. Returns how many items it stored: the whole
  // list, or 0 when it could not be stored whole (nothing of it is then).
  static size_t storePushMessageList(const PushMessageListModel& list);

  // The arrival sound, loaded on first use; null when it cannot be loaded.
  const std::shared_ptr<platform::media::AudioPlayer>& audioPlayer();

 private:
  friend class platform::Process;
  PushManager() = default;
  std::shared_ptr<platform::media::AudioPlayer> audioPlayer_;
  bool playerLoaded_ = false;
};
