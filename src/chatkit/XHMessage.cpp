/*
 * Builds chat message values, one factory per media kind, and writes them to and reads them from a
 * keyed archive. The archived helpers turn each field into a plist value, or the null object when
 * it is empty. FieldReader reads the fields back and marks itself damaged at the first value of
 * the wrong kind. It checks picture headers and a shared pixel budget as it goes, and decodes
 * pixels only once every field has been read. initWithCoder returns none when the reader or the
 * coder ends damaged. copy rebuilds a message through its kind's factory.
 */
#include "chatkit/XHMessage.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using platform::PlistValue;

// Both keys serve the writer and the reader, so a renamed key must change in one place to keep old
// archives readable.
constexpr const char* kLatitudeKey = "latitude";
constexpr const char* kLongitudeKey = "longitude";

// An empty text becomes the null object; reading it back through value_or("") restores the empty
// text, so the round trip keeps it.
PlistValue archivedText(const std::string& text) { return text.empty() ? PlistValue() : PlistValue(text); }

// A null picture is archived as the null object, like a missing field.
PlistValue archivedPicture(const ui::ImagePtr& picture) {
  if (!picture) return {};
  auto png = ui::pngRepresentation(*picture);
  // A picture without pixels has no PNG form; it is archived as no picture rather than failing the archive.
  return png ? PlistValue::data(std::move(*png)) : PlistValue();
}

// The two degrees go into one dictionary; the reader rejects the whole message unless both come
// back as finite reals.
PlistValue archivedLocation(const std::optional<platform::GeoCoordinate>& location) {
  if (!location) return {};
  PlistValue degrees = PlistValue::dictionary();
  degrees.set(kLatitudeKey, PlistValue::real(location->latitude));
  degrees.set(kLongitudeKey, PlistValue::real(location->longitude));
  return degrees;
}

// No time is archived as the null object, so the reader gives back no time for it.
PlistValue archivedDate(const std::optional<platform::WallTime>& time) {
  return time ? PlistValue::date(*time) : PlistValue();
}

// Reads one message's fields; the first field of the wrong kind makes the whole message unreadable.
class FieldReader {
 public:
  // Holds only a reference to the coder, so the reader must not outlive it; initWithCoder keeps
  // both within one call.
  explicit FieldReader(const platform::KeyedUnarchiver& coder) : coder_(coder) {}

  // Damage is either this reader's own mark or the coder's failure flag, so a failure inside the
  // coder also rejects the message.
  bool damaged() const { return damaged_ || coder_.failed(); }

  // A key without a string reads as the empty text; this method does not mark the reader damaged
  // itself.
  std::string text(std::string_view key) const { return coder_.decodeStringForKey(key).value_or(""); }

  // Checks a picture's PNG header and the message's pixel budget now; the pixels are made by decodePictures, once
  // every field has been read, so a damaged archive costs no decoding.
  void picture(std::string_view key, ui::ImagePtr& into) {
    // A missing key leaves the target picture null and is not damage.
    auto value = coder_.decodeObjectForKey(key);
    if (!value) return;
    const std::string* bytes = value->asData();
    // A value that is not data, or data without a PNG header within the limits, gives no size and
    // marks damage.
    const auto size = bytes ? ui::pngPixelSize(*bytes, XHMessage::kArchivedPictureLimits) : std::nullopt;
    if (!size) return fail();
    // The product is taken in long long so that large sides cannot overflow. With a budget of 1 <<
    // 25, two 4096 × 4096 pictures use exactly all of it and leave 0; any further pixel takes it
    // below zero.
    pixelsLeft_ -= static_cast<long long>(size->width) * size->height;
    if (pixelsLeft_ < 0) return fail();
    // Keeps a pointer into the message's field and a copy of the bytes; the message must stay
    // where it is until decodePictures has run.
    pictures_.push_back({&into, *bytes});
  }

  // Stops at the first damage, including damage from a field read after the pictures, such as a
  // bad location or date. Each picture is made at scale 1.
  void decodePictures() {
    for (auto& [into, bytes] : pictures_) {
      if (damaged()) return;
      auto bitmap = ui::decodeImage(bytes, XHMessage::kArchivedPictureLimits);
      if (!bitmap) return fail();
      *into = std::make_shared<const ui::Image>(std::move(*bitmap), 1);
    }
  }

  // Both degrees must be present finite reals. A missing key, a non-real value, NaN or an infinity
  // marks damage and gives no location.
  std::optional<platform::GeoCoordinate> location(std::string_view key) {
    auto value = coder_.decodeObjectForKey(key);
    if (!value) return std::nullopt;
    const PlistValue* latitude = value->find(kLatitudeKey);
    const PlistValue* longitude = value->find(kLongitudeKey);
    // Plain doubles with NaN for "absent": GCC's optimiser warns falsely about reading an empty optional here.
    constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();
    // NaN stands for a missing or non-real degree, so the single isfinite test below rejects it
    // together with an archived infinity.
    const double lat = latitude ? latitude->asReal().value_or(kAbsent) : kAbsent;
    const double lon = longitude ? longitude->asReal().value_or(kAbsent) : kAbsent;
    if (!std::isfinite(lat) || !std::isfinite(lon)) {
      fail();
      return std::nullopt;
    }
    return platform::GeoCoordinate{lat, lon};
  }

  // A value that is present but not a date marks damage; the empty result then also leaves the
  // message without a time.
  std::optional<platform::WallTime> date(std::string_view key) {
    auto value = coder_.decodeObjectForKey(key);
    if (!value) return std::nullopt;
    auto time = value->asDate();
    if (!time) fail();
    return time;
  }

 private:
  // Only ever sets the mark; nothing clears it.
  void fail() { damaged_ = true; }

  const platform::KeyedUnarchiver& coder_;
  bool damaged_ = false;
  // Starts at the per-message budget; each picture subtracts its width × height.
  long long pixelsLeft_ = XHMessage::kArchivedPixelBudget;
  // A picture waiting for pixel decoding: the field to fill and its PNG bytes.
  struct Pending {
    ui::ImagePtr* into;
    std::string bytes;
  };
  std::vector<Pending> pictures_;
};

}  // namespace

// A phone camera's photo is about 12 million pixels: one picture may have a little more, and the four of a
// message together twice that, which still bounds what a hostile archive can make a read allocate.
const ui::ImageDecodeLimits XHMessage::kArchivedPictureLimits{8192, 1LL << 24, 1LL << 24};

// The kind is set last. Every field not passed here keeps its default, including the side,
// Sending.
XHMessage XHMessage::initWithText(std::string text, std::string sender, std::optional<platform::WallTime> timestamp) {
  XHMessage message;
  message.setText(std::move(text));
  message.setSender(std::move(sender));
  message.setTimestamp(timestamp);
  message.setMessageMediaType(XHMessageMediaKind::Text);
  return message;
}

XHMessage XHMessage::initWithPhoto(ui::ImagePtr photo, std::string thumbnailUrl, std::string originPhotoUrl,
                                   std::string sender, std::optional<platform::WallTime> timestamp) {
  XHMessage message;
  message.setPhoto(std::move(photo));
  message.setThumbnailUrl(std::move(thumbnailUrl));
  message.setOriginPhotoUrl(std::move(originPhotoUrl));
  message.setSender(std::move(sender));
  message.setTimestamp(timestamp);
  message.setMessageMediaType(XHMessageMediaKind::Photo);
  return message;
}

XHMessage XHMessage::initWithVideoConverPhoto(ui::ImagePtr videoConverPhoto, std::string videoPath,
                                              std::string videoUrl, std::string sender,
                                              std::optional<platform::WallTime> timestamp) {
  XHMessage message;
  message.setVideoConverPhoto(std::move(videoConverPhoto));
  message.setVideoPath(std::move(videoPath));
  message.setVideoUrl(std::move(videoUrl));
  message.setSender(std::move(sender));
  message.setTimestamp(timestamp);
  message.setMessageMediaType(XHMessageMediaKind::Video);
  return message;
}

// Forwards with isRead true, which is how copy makes a voice copy count as played.
XHMessage XHMessage::initWithVoicePath(std::string voicePath, std::string voiceUrl, std::string voiceDuration,
                                       std::string sender, std::optional<platform::WallTime> timestamp) {
  return initWithVoicePath(std::move(voicePath), std::move(voiceUrl), std::move(voiceDuration), std::move(sender),
                           timestamp, true);
}

XHMessage XHMessage::initWithVoicePath(std::string voicePath, std::string voiceUrl, std::string voiceDuration,
                                       std::string sender, std::optional<platform::WallTime> timestamp, bool isRead) {
  XHMessage message;
  message.setVoicePath(std::move(voicePath));
  message.setVoiceUrl(std::move(voiceUrl));
  message.setVoiceDuration(std::move(voiceDuration));
  message.setSender(std::move(sender));
  message.setTimestamp(timestamp);
  message.setIsRead(isRead);
  message.setMessageMediaType(XHMessageMediaKind::Voice);
  return message;
}

XHMessage XHMessage::initWithEmotionPath(std::string emotionPath, std::string sender,
                                         std::optional<platform::WallTime> timestamp) {
  XHMessage message;
  message.setEmotionPath(std::move(emotionPath));
  message.setSender(std::move(sender));
  message.setTimestamp(timestamp);
  message.setMessageMediaType(XHMessageMediaKind::Emotion);
  return message;
}

XHMessage XHMessage::initWithLocalPositionPhoto(ui::ImagePtr localPositionPhoto, std::string geolocations,
                                                std::optional<platform::GeoCoordinate> location, std::string sender,
                                                std::optional<platform::WallTime> timestamp) {
  XHMessage message;
  message.setLocalPositionPhoto(std::move(localPositionPhoto));
  message.setGeolocations(std::move(geolocations));
  message.setLocation(location);
  message.setSender(std::move(sender));
  message.setTimestamp(timestamp);
  message.setMessageMediaType(XHMessageMediaKind::LocalPosition);
  return message;
}

// Writes all 20 fields under the same names that initWithCoder reads. The kind, side and flags are
// never written.
void XHMessage::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeObject(archivedText(text()), "text");
  coder.encodeObject(archivedPicture(photo()), "photo");
  coder.encodeObject(archivedText(thumbnailUrl()), "thumbnailUrl");
  coder.encodeObject(archivedText(originPhotoUrl()), "originPhotoUrl");
  coder.encodeObject(archivedPicture(videoConverPhoto()), "videoConverPhoto");
  coder.encodeObject(archivedText(videoPath()), "videoPath");
  coder.encodeObject(archivedText(videoUrl()), "videoUrl");
  coder.encodeObject(archivedText(voicePath()), "voicePath");
  coder.encodeObject(archivedText(voiceUrl()), "voiceUrl");
  coder.encodeObject(archivedText(voiceDuration()), "voiceDuration");
  coder.encodeObject(archivedText(emotionPath()), "emotionPath");
  coder.encodeObject(archivedPicture(localPositionPhoto()), "localPositionPhoto");
  coder.encodeObject(archivedText(geolocations()), "geolocations");
  coder.encodeObject(archivedLocation(location()), "location");
  coder.encodeObject(archivedPicture(avatar()), "avatar");
  coder.encodeObject(archivedText(avatarUrl()), "avatarUrl");
  coder.encodeObject(archivedText(msgId()), "msgId");
  coder.encodeObject(archivedText(sender()), "sender");
  coder.encodeObject(archivedText(senderId()), "senderId");
  coder.encodeObject(archivedDate(timestamp()), "timestamp");
}

// The fields are assigned straight to the members and pictures are filled through pointers, so the
// message keeps its default kind, Text, and its default side.
std::optional<XHMessage> XHMessage::initWithCoder(const platform::KeyedUnarchiver& coder) {
  FieldReader read(coder);
  XHMessage message;
  message.text_ = read.text("text");
  read.picture("photo", message.photo_);
  message.thumbnailUrl_ = read.text("thumbnailUrl");
  message.originPhotoUrl_ = read.text("originPhotoUrl");
  read.picture("videoConverPhoto", message.videoConverPhoto_);
  message.videoPath_ = read.text("videoPath");
  message.videoUrl_ = read.text("videoUrl");
  message.voicePath_ = read.text("voicePath");
  message.voiceUrl_ = read.text("voiceUrl");
  message.voiceDuration_ = read.text("voiceDuration");
  message.emotionPath_ = read.text("emotionPath");
  read.picture("localPositionPhoto", message.localPositionPhoto_);
  message.geolocations_ = read.text("geolocations");
  message.location_ = read.location("location");
  read.picture("avatar", message.avatar_);
  message.avatarUrl_ = read.text("avatarUrl");
  message.msgId_ = read.text("msgId");
  message.sender_ = read.text("sender");
  message.senderId_ = read.text("senderId");
  message.timestamp_ = read.date("timestamp");
  // Pixels are made only now, after every field has had the chance to mark damage, so a damaged
  // archive decodes nothing.
  read.decodePictures();
  // Checked after decoding, because a failed decode also marks damage.
  if (read.damaged()) return std::nullopt;
  return message;
}

// Pictures are passed as the same shared pointers, so the copy shares them rather than duplicating
// pixels.
std::optional<XHMessage> XHMessage::copy() const {
  switch (messageMediaType()) {
    case XHMessageMediaKind::Text:
      return initWithText(text(), sender(), timestamp());
    case XHMessageMediaKind::Photo:
      return initWithPhoto(photo(), thumbnailUrl(), originPhotoUrl(), sender(), timestamp());
    case XHMessageMediaKind::Video:
      return initWithVideoConverPhoto(videoConverPhoto(), videoPath(), videoUrl(), sender(), timestamp());
    case XHMessageMediaKind::Voice:
      return initWithVoicePath(voicePath(), voiceUrl(), voiceDuration(), sender(), timestamp());
    case XHMessageMediaKind::Emotion:
      return initWithEmotionPath(emotionPath(), sender(), timestamp());
    case XHMessageMediaKind::LocalPosition:
      return initWithLocalPositionPhoto(localPositionPhoto(), geolocations(), location(), sender(), timestamp());
  }
  // Reached only for a kind value outside the six cases above.
  return std::nullopt;
}
