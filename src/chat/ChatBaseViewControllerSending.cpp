// The chat screen's send hooks: the login gates, the outgoing record, the attachment folders, and the road of a
// photo or voice message (kept in its folder, stored and shown, uploaded, stored again with its address, sent).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "Utils/DateUtils.h"
#include "accounts/LoginViewController.h"
#include "chat/ChatBaseViewController.h"
#include "chat/ImSessionManager.h"
#include "chat/UploadChatFileModel.h"
#include "chatkit/XHMessage.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "core/network/ResultModel.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/runtime/Console.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/NavigationController.h"
#include "views/CustomToastView.h"

namespace {

// The JPEG quality photos are kept and sent at.
constexpr double kChatPhotoQuality = 0.5;
constexpr size_t kChatMaxFileIdLength = 64;

// A recording that does not become a message goes: nothing would ever play or remove it. Only the kit's own
// recordings, made in Caches, are the screen's to remove; a stored message's file lives elsewhere.
void dropRecording(const std::string& recordingPath) {
  const std::filesystem::path file = std::filesystem::path(recordingPath).lexically_normal();
  if (file.parent_path() != platform::fs::cachesDirectory().lexically_normal()) return;
  std::error_code error;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file, error))) platform::fs::removeItem(file);
}

}  // namespace

bool ChatBaseViewController::isSafeFileId(std::string_view id) {
  if (id.empty() || id.size() > kChatMaxFileIdLength || id == "." || id == "..") return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

// --- Gates.

bool ChatBaseViewController::pushLoginWhenLoggedOut() {
  if (AppDataService::instance().isLogin()) return false;
  auto login = std::make_shared<LoginViewController>();
  login->setShouldJoinGroupChat(true);
  if (auto navigation = navigationController()) navigation->pushViewController(login, true);
  return true;
}

void ChatBaseViewController::didSelecteShareMenuItem(const XHShareMenuItemPtr& item, long index) {
  if (pushLoginWhenLoggedOut()) return;
  XHMessageTableViewController::didSelecteShareMenuItem(item, index);
}

// --- The record.

std::shared_ptr<DBMessageModel> ChatBaseViewController::configBaseMessageWithDate(
    platform::WallTime date, const std::optional<std::string>& text) {
  auto message = std::make_shared<DBMessageModel>();
  const std::string convId = conversationId();
  message->msgId = MessageDataHelper::instance().newMessageId(date);
  message->msgType = sendMsgType_;
  message->msgBody = text;
  message->sendTime = date_utils::stringFromDate(date);
  message->sendStatus = kMessageSendStatusSending;
  if (currentUser_) {
    message->senderName = currentUser_->nickName;
    message->senderLogo = currentUser_->logo;
    message->senderId = currentUser_->userId;
  }
  message->receiverId = convId;
  message->convId = convId;
  message->convType = chatType;
  message->isSent = 0;
  message->isRead = 1;
  if (chatType != kConversationTypeSingleChat) {
    message->groupName = name;
    message->groupLogo = logo;
    message->identity = std::to_string(identity_);
  } else {
    auto& store = MessageDataHelper::instance();
    if (!store.isConversationExists(convId)) store.createSingleChatConversation(*message, name, logo);
  }
  return message;
}

// --- Folders.

std::optional<std::string> ChatBaseViewController::getFilesPath(const std::string& subFolder) const {
  const std::string convId = conversationId();
  // The id comes from the messaging service and names a folder: nothing but a plain name may reach the path.
  if (!isSafeFileId(convId) || !isSafeFileId(subFolder)) {
    platform::consoleLog("error when create dir: unsafe conversation or folder name");
    return std::nullopt;
  }
  const auto path = platform::fs::documentationDirectory() / "files" / convId / subFolder;
  // Made or found through folders only: a link or a file standing where one of them belongs is set aside and a
  // real folder made, so that no attachment is written out of the container.
  if (!platform::fs::createDirectories(path)) {
    platform::consoleLog("error when create dir: %s", path.c_str());
    return std::nullopt;
  }
  return path.string();
}

void ChatBaseViewController::lookAtFilesFolders(const std::string& conversationId) {
  if (!isSafeFileId(conversationId)) return;
  const auto conversation = platform::fs::documentationDirectory() / "files" / conversationId;
  // Reached through folders only, each narrowed on the way: an older build, or a hand, may have left them open
  // to others, and they hold the chat's photos and voices.
  for (const char* sub : {kImagesFolder, kAudioFolder, kVideoFolder, kTempFolder}) {
    platform::fs::checkOwnFolder(conversation / sub);
  }
}

std::optional<std::string> ChatBaseViewController::getImagePath() const { return getFilesPath(kImagesFolder); }
std::optional<std::string> ChatBaseViewController::getAudioPath() const { return getFilesPath(kAudioFolder); }
std::optional<std::string> ChatBaseViewController::getVideoPath() const { return getFilesPath(kVideoFolder); }

std::optional<std::string> ChatBaseViewController::tmpPath() const {
  auto folder = getFilesPath(kTempFolder);
  if (!folder) return std::nullopt;
  return *folder + "tmp";
}

// --- Hooks.

void ChatBaseViewController::didSendText(const std::string& text, const std::optional<std::string>& /*sender*/,
                                         platform::WallTime date) {
  if (pushLoginWhenLoggedOut()) return;
  sendMsgType_ = kMessageTypeText;
  if (text.empty()) return;
  auto message = configBaseMessageWithDate(date, text);
  if (!ImSessionManager::instance().sendCommonMessage(message)) showUnkeptMessage(*message);
  finishSendMessageWithBubbleMessageType(XHMessageMediaKind::Text);
}

void ChatBaseViewController::didSendPhoto(const ui::ImagePtr& photo, const std::optional<std::string>& /*sender*/,
                                          platform::WallTime date) {
  sendMsgType_ = kMessageTypeImage;
  if (!photo) return;
  auto message = configBaseMessageWithDate(date, std::nullopt);
  const std::string fileName = message->msgId.value_or("") + ".png";
  const auto folder = getImagePath();
  if (!folder || !isSafeFileId(fileName)) return;
  const std::string path = *folder + "/" + fileName;
  const auto jpeg = ui::jpegRepresentation(*photo, kChatPhotoQuality);
  if (!jpeg || !platform::fs::writeFileAtomically(path, *jpeg)) {
    CustomToastView::toast(kPhotoNotKeptText);
    return;
  }
  message->imagePath = fileName;
  // Its row shows the picture in hand: decoding the file just written would hold a second copy of it.
  sendingPhotoFile_ = fileName;
  sendingPhoto_ = photo;
  // Uploaded, and so sent, only once the store holds it.
  auto screen = self();
  const bool taken = ImSessionManager::instance().saveMessageForSend(message, [screen, message, path](bool kept) {
    if (kept) screen->uploadAndSend(message, path, kMessageTypeImage, false);
  });
  if (!taken) showUnkeptMessage(*message);
  sendingPhotoFile_.clear();
  sendingPhoto_.reset();
  finishSendMessageWithBubbleMessageType(XHMessageMediaKind::Photo);
}

void ChatBaseViewController::didSendVoice(const std::string& voicePath, const std::string& voiceDuration,
                                          const std::optional<std::string>& /*sender*/, platform::WallTime date) {
  if (std::atol(voiceDuration.c_str()) <= 0) {
    CustomToastView::toast(kVoiceTooShortText);
    dropRecording(voicePath);
    return;
  }
  sendMsgType_ = kMessageTypeVoice;
  auto message = configBaseMessageWithDate(date, std::nullopt);
  const std::string fileName = message->msgId.value_or("") + ".amr";
  const auto folder = getAudioPath();
  const std::string path = folder ? *folder + "/" + fileName : std::string();
  // A conversation's voice folder the phone could not make, or a voice it could not move there, is not kept.
  if (!folder || !isSafeFileId(fileName) || !platform::fs::exists(voicePath) ||
      !platform::fs::moveItem(voicePath, path)) {
    CustomToastView::toast(kVoiceNotKeptText);
    dropRecording(voicePath);
    return;
  }
  message->voicePath = fileName;
  message->voiceDuration = voiceDuration;
  message->voiceStatus = kVoiceStatusOwn;
  auto screen = self();
  const bool taken = ImSessionManager::instance().saveMessageForSend(message, [screen, message, path](bool kept) {
    if (kept) screen->uploadAndSend(message, path, kMessageTypeVoice, true);
  });
  if (!taken) showUnkeptMessage(*message);
}

void ChatBaseViewController::uploadAndSend(const std::shared_ptr<DBMessageModel>& message, const std::string& path,
                                           const char* contentType, bool refreshWhateverTheSave) {
  // The completion keeps the screen: a message whose upload ends after the screen closed is still sent.
  auto screen = self();
  HttpServiceWrapper::instance().uploadFile(
      "file", path, platform::Json{{"contentType", contentType}}, kRequestTypeUploadChatFile,
      [screen, message, contentType, refreshWhateverTheSave](bool success, const ResultModel& result) {
        const auto reply = result.response.as<UploadChatFileModel>();
        const std::string url = reply && reply->url ? *reply->url : std::string();
        // A file that is not at an http(s) address could never be fetched by the receiver.
        if (!success || !(url.starts_with("http://") || url.starts_with("https://"))) {
          uploadFailed(message);
          return;
        }
        if (std::string_view(contentType) == kMessageTypeImage) {
          message->imageUrl = url;
        } else {
          message->voiceUrl = url;
        }
        message->fileName = message->msgId;
        screen->showUploadedAddress(*message);
        // Its address is sent only once the store holds it too: a message whose save failed is not sent.
        MessageDataHelper::instance().saveMessage(*message,
                                                  [screen, message, refreshWhateverTheSave](bool saved, const auto&) {
                                                    if (saved || refreshWhateverTheSave)
                                                      screen->refreshMessageStatus(platform::Notification{});
                                                    auto& messaging = ImSessionManager::instance();
                                                    if (saved) {
                                                      messaging.sendMessageByIm(message);
                                                    } else {
                                                      messaging.messageNotKept(message);
                                                    }
                                                  });
      });
}

void ChatBaseViewController::showUploadedAddress(const DBMessageModel& message) {
  const bool photo = message.msgType == kMessageTypeImage;
  const std::string url = (photo ? message.imageUrl : message.voiceUrl).value_or("");
  // The user's own message, among the newest: looked for from the end, by the store's key.
  auto& rows = messages();
  for (size_t i = rows.size(); i-- > 0;) {
    auto* row = dynamic_cast<XHMessage*>(rows[i].get());
    if (!row || row->msgId() != message.msgId.value_or("") || row->senderId() != message.senderId.value_or("")) {
      continue;
    }
    if (photo) {
      row->setThumbnailUrl(url);
    } else {
      row->setVoiceUrl(url);
    }
    return;
  }
}

void ChatBaseViewController::uploadFailed(const std::shared_ptr<DBMessageModel>& message) {
  message->sendStatus = kMessageSendStatusFailed;
  message->isSent = 0;
  MessageDataHelper::instance().updateMessageSendStatus(*message);
}

void ChatBaseViewController::didSendEmotion(const std::string& /*emotionPath*/,
                                            const std::optional<std::string>& /*sender*/, platform::WallTime /*date*/) {
  if (pushLoginWhenLoggedOut()) return;
  sendMsgType_ = kMessageTypeEmotionImage;
}

void ChatBaseViewController::didSendVideoConverPhoto(const ui::ImagePtr& /*videoConverPhoto*/,
                                                     const std::string& /*videoPath*/,
                                                     const std::optional<std::string>& /*sender*/,
                                                     platform::WallTime /*date*/) {
  sendMsgType_ = kMessageTypeVideo;
}

void ChatBaseViewController::didSendGeoLocationsPhoto(const ui::ImagePtr& /*geoLocationsPhoto*/,
                                                      const std::string& /*geolocations*/,
                                                      const std::optional<platform::GeoCoordinate>& /*location*/,
                                                      const std::optional<std::string>& /*sender*/,
                                                      platform::WallTime /*date*/) {
  sendMsgType_ = kMessageTypeLocation;
}
