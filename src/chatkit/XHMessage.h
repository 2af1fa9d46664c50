#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "chatkit/XHMessageModel.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/ui/ImageCodec.h"

// One row's message as the chat screens show it: a plain in-memory value, filled by one initialiser per media
// kind and then given its side, avatar, sender and identifiers by the screen that made it. Pictures are shared
// (they never change once made); everything else is the message's own. Main thread, like the screens that hold
// it.
class XHMessage : public XHMessageModel, public platform::Codable {
 public:
  XHMessage() = default;

  // Each sets exactly the fields it names and its kind; everything else stays empty, the side sending.
  static XHMessage initWithText(std::string text, std::string sender, std::optional<platform::WallTime> timestamp);
  static XHMessage initWithPhoto(ui::ImagePtr photo, std::string thumbnailUrl, std::string originPhotoUrl,
                                 std::string sender, std::optional<platform::WallTime> timestamp);
  static XHMessage initWithVideoConverPhoto(ui::ImagePtr videoConverPhoto, std::string videoPath, std::string videoUrl,
                                            std::string sender, std::optional<platform::WallTime> timestamp);
  // A voice message made without a read state counts as played.
  static XHMessage initWithVoicePath(std::string voicePath, std::string voiceUrl, std::string voiceDuration,
                                     std::string sender, std::optional<platform::WallTime> timestamp);
  static XHMessage initWithVoicePath(std::string voicePath, std::string voiceUrl, std::string voiceDuration,
                                     std::string sender, std::optional<platform::WallTime> timestamp, bool isRead);
  static XHMessage initWithEmotionPath(std::string emotionPath, std::string sender,
                                       std::optional<platform::WallTime> timestamp);
  static XHMessage initWithLocalPositionPhoto(ui::ImagePtr localPositionPhoto, std::string geolocations,
                                              std::optional<platform::GeoCoordinate> location, std::string sender,
                                              std::optional<platform::WallTime> timestamp);

  // The archive holds the 20 content and identity fields, each under its own name, an empty or missing value as
  // the null object: pictures as PNG data (read back at scale 1), the location as a dictionary of "latitude" and
  // "longitude" in degrees, the time as an archived date (kept to the microsecond). The kind, the side and the
  // read and sent flags are left out, so a message read back is a sending-side text message, unread.
  static constexpr std::string_view kArchiveClassName = "XHMessage";
  std::string archiveClassName() const override { return std::string(kArchiveClassName); }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  // None when a field holds a value of the wrong kind, a picture that is not a PNG within kArchivedPictureLimits
  // or past kArchivedPixelBudget with the other pictures, or a location without two finite degrees.
  static std::optional<XHMessage> initWithCoder(const platform::KeyedUnarchiver& coder);

  // What a picture read from an archive may be: each within these limits, all of one message's together within
  // the budget, checked from the PNG's header before any pixel is made.
  static const ui::ImageDecodeLimits kArchivedPictureLimits;
  static constexpr long long kArchivedPixelBudget = 1LL << 25;

  // A new message made by its kind's initialiser from that initialiser's fields alone: the identifiers, the
  // avatar and the side are dropped, and a voice copy counts as played. None for a kind outside the six.
  std::optional<XHMessage> copy() const;

  const std::string& text() const override { return text_; }
  void setText(std::string text) { text_ = std::move(text); }
  const ui::ImagePtr& photo() const override { return photo_; }
  void setPhoto(ui::ImagePtr photo) { photo_ = std::move(photo); }
  const std::string& thumbnailUrl() const override { return thumbnailUrl_; }
  void setThumbnailUrl(std::string url) { thumbnailUrl_ = std::move(url); }
  const std::string& originPhotoUrl() const override { return originPhotoUrl_; }
  void setOriginPhotoUrl(std::string url) { originPhotoUrl_ = std::move(url); }
  const ui::ImagePtr& videoConverPhoto() const override { return videoConverPhoto_; }
  void setVideoConverPhoto(ui::ImagePtr photo) { videoConverPhoto_ = std::move(photo); }
  const std::string& videoPath() const override { return videoPath_; }
  void setVideoPath(std::string path) { videoPath_ = std::move(path); }
  const std::string& videoUrl() const override { return videoUrl_; }
  void setVideoUrl(std::string url) { videoUrl_ = std::move(url); }
  const std::string& voicePath() const override { return voicePath_; }
  void setVoicePath(std::string path) { voicePath_ = std::move(path); }
  const std::string& voiceUrl() const override { return voiceUrl_; }
  void setVoiceUrl(std::string url) { voiceUrl_ = std::move(url); }
  // Whole seconds as decimal text.
  const std::string& voiceDuration() const override { return voiceDuration_; }
  void setVoiceDuration(std::string duration) { voiceDuration_ = std::move(duration); }
  const std::string& emotionPath() const override { return emotionPath_; }
  void setEmotionPath(std::string path) { emotionPath_ = std::move(path); }
  const ui::ImagePtr& localPositionPhoto() const override { return localPositionPhoto_; }
  void setLocalPositionPhoto(ui::ImagePtr photo) { localPositionPhoto_ = std::move(photo); }
  // The address text of a location message.
  const std::string& geolocations() const override { return geolocations_; }
  void setGeolocations(std::string address) { geolocations_ = std::move(address); }
  const std::optional<platform::GeoCoordinate>& location() const override { return location_; }
  void setLocation(std::optional<platform::GeoCoordinate> location) { location_ = location; }
  const ui::ImagePtr& avatar() const override { return avatar_; }
  void setAvatar(ui::ImagePtr avatar) { avatar_ = std::move(avatar); }
  const std::string& avatarUrl() const override { return avatarUrl_; }
  void setAvatarUrl(std::string url) { avatarUrl_ = std::move(url); }
  // The stored message this one shows; the kit only carries it.
  const std::string& msgId() const override { return msgId_; }
  void setMsgId(std::string id) { msgId_ = std::move(id); }
  // The sender's display name.
  std::string sender() const override { return sender_; }
  void setSender(std::string sender) { sender_ = std::move(sender); }
  std::string senderId() const override { return senderId_; }
  void setSenderId(std::string id) { senderId_ = std::move(id); }
  std::optional<platform::WallTime> timestamp() const override { return timestamp_; }
  void setTimestamp(std::optional<platform::WallTime> timestamp) { timestamp_ = timestamp; }
  // Kept for the model's shape; nothing sets or reads it.
  bool sended() const { return sended_; }
  void setSended(bool sended) { sended_ = sended; }
  XHMessageMediaKind messageMediaType() const override { return messageMediaType_; }
  void setMessageMediaType(XHMessageMediaKind kind) { messageMediaType_ = kind; }
  XHBubbleSide bubbleMessageType() const override { return bubbleMessageType_; }
  void setBubbleMessageType(XHBubbleSide side) { bubbleMessageType_ = side; }
  // For a voice message: it has been played.
  bool isRead() const override { return isRead_; }
  void setIsRead(bool isRead) override { isRead_ = isRead; }
  bool sendFailed() const override { return sendFailed_; }
  void setSendFailed(bool failed) { sendFailed_ = failed; }

 private:
  std::string text_;
  ui::ImagePtr photo_;
  std::string thumbnailUrl_;
  std::string originPhotoUrl_;
  ui::ImagePtr videoConverPhoto_;
  std::string videoPath_;
  std::string videoUrl_;
  std::string voicePath_;
  std::string voiceUrl_;
  std::string voiceDuration_;
  std::string emotionPath_;
  ui::ImagePtr localPositionPhoto_;
  std::string geolocations_;
  std::optional<platform::GeoCoordinate> location_;
  ui::ImagePtr avatar_;
  std::string avatarUrl_;
  std::string msgId_;
  std::string sender_;
  std::string senderId_;
  std::optional<platform::WallTime> timestamp_;
  bool sended_ = false;
  XHMessageMediaKind messageMediaType_ = XHMessageMediaKind::Text;
  XHBubbleSide bubbleMessageType_ = XHBubbleSide::Sending;
  bool isRead_ = false;
  bool sendFailed_ = false;
};
