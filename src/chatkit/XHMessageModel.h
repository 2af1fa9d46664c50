#pragma once

#include <optional>
#include <string>

#include "platform/device/DeviceProfile.h"
#include "platform/runtime/Clock.h"
#include "platform/ui/Image.h"

// What the kit's rows and bubbles show of one message. Both enumerations are signed integers underneath: a
// model may carry a value outside the named ones, and each reader says what it does with such a value.

// The media kind of a message: which content fields the bubble shows.
enum class XHMessageMediaKind : long {
  Text = 0,
  Photo = 1,
  Video = 2,
  Voice = 3,
  Emotion = 4,
  LocalPosition = 5,
};

// The side a message's bubble and avatar stand on.
enum class XHBubbleSide : long {
  Sending = 0,    // the user's own message, on the right
  Receiving = 1,  // someone else's, on the left
};

// The kit reads a message only through this interface, so any model that provides it can be listed. Texts are
// empty, pictures null and the optional values none when a message has no such content.
class XHMessageModel {
 public:
  virtual ~XHMessageModel() = default;

  virtual const std::string& text() const = 0;
  virtual const ui::ImagePtr& photo() const = 0;
  virtual const std::string& thumbnailUrl() const = 0;
  virtual const std::string& originPhotoUrl() const = 0;
  virtual const ui::ImagePtr& videoConverPhoto() const = 0;
  virtual const std::string& videoPath() const = 0;
  virtual const std::string& videoUrl() const = 0;
  virtual const std::string& voicePath() const = 0;
  virtual const std::string& voiceUrl() const = 0;
  virtual const std::string& voiceDuration() const = 0;
  virtual const ui::ImagePtr& localPositionPhoto() const = 0;
  virtual const std::string& geolocations() const = 0;
  virtual const std::optional<platform::GeoCoordinate>& location() const = 0;
  virtual const std::string& emotionPath() const = 0;
  virtual const ui::ImagePtr& avatar() const = 0;
  virtual const std::string& avatarUrl() const = 0;
  virtual const std::string& msgId() const = 0;
  virtual XHMessageMediaKind messageMediaType() const = 0;
  virtual XHBubbleSide bubbleMessageType() const = 0;

  // A model may leave these out. One that does shows no sender name and no time, and counts as played: an
  // unread mark it could never clear would stay for good.
  virtual std::string sender() const { return {}; }
  virtual std::string senderId() const { return {}; }
  virtual std::optional<platform::WallTime> timestamp() const { return std::nullopt; }
  virtual bool isRead() const { return true; }
  virtual void setIsRead(bool /*isRead*/) {}
  // Whether the person's own message could not go out (send state "4"); a model that leaves it out never failed.
  virtual bool sendFailed() const { return false; }
};
