// The chat screen's answers to its rows: voice playback (fetched first when the phone has no file of it), the
// photo browser, the user card behind an avatar, the bubble menu's delete and forward, and forwarding into the
// chat chosen in the friend picker.
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Utils/DateUtils.h"
#include "chat/ChatBaseViewController.h"
#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "chat/SelectSingleFriendViewController.h"
#include "chatkit/XHAudioPlayerHelper.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/chat/VoiceConverter.h"
#include "core/network/DBUserInfoModel.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/InterfaceManager.h"
#include "core/network/ResultModel.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/Friend.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "friends/FindFriendByIdModel.h"
#include "friends/FriendInfoViewController.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImConversation.h"
#include "platform/plist/PlistValue.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "views/CustomToastView.h"
#include "views/YMViewImagesViewController.h"

namespace {

std::string chatTapsBrowserTitle(size_t count) {
  std::string title = ChatBaseViewController::kPhotoBrowserTitleFormat;
  title.replace(title.find("%@"), 2, std::to_string(count));
  return title;
}

void chatTapsAnimate(XHMessageTableViewCell& cell, bool animate) {
  auto bubble = cell.messageBubbleView();
  auto voice = bubble ? bubble->animationVoiceImageView() : nullptr;
  if (!voice) return;
  if (animate) {
    voice->startAnimating();
  } else {
    voice->stopAnimating();
  }
}

}  // namespace

// --- Taps on bubbles.

void ChatBaseViewController::multiMediaMessageDidSelectedOnMessage(const std::shared_ptr<XHMessageModel>& message,
                                                                   const ui::IndexPath& /*indexPath*/,
                                                                   XHMessageTableViewCell& cell) {
  if (!message) return;
  switch (message->messageMediaType()) {
    case XHMessageMediaKind::Voice:
      playVoiceOfCell(message, std::static_pointer_cast<XHMessageTableViewCell>(cell.shared_from_this()));
      break;
    case XHMessageMediaKind::Photo:
      browsePhotos(message);
      break;
    default:
      break;
  }
}

void ChatBaseViewController::didDoubleSelectedOnTextMessage(const std::shared_ptr<XHMessageModel>& /*message*/,
                                                            const ui::IndexPath& /*indexPath*/) {}

void ChatBaseViewController::stopSelectedCellAnimation() {
  if (currentSelectedCell_) chatTapsAnimate(*currentSelectedCell_, false);
}

void ChatBaseViewController::playVoiceOfCell(const std::shared_ptr<XHMessageModel>& message,
                                             const std::shared_ptr<XHMessageTableViewCell>& cell) {
  // Heard now: the dot goes, in the list; the store learns it when the file is fetched.
  message->setIsRead(true);
  if (auto bubble = cell->messageBubbleView()) {
    if (auto dot = bubble->voiceUnreadDotView()) dot->setHidden(true);
  }
  auto& player = XHAudioPlayerHelper::shareInstance();
  player.setPlayDelegate(std::dynamic_pointer_cast<XHAudioPlayerHelperDelegate>(shared_from_this()));
  stopSelectedCellAnimation();
  if (currentSelectedCell_ == cell) {
    // A second tap on the playing bubble stops it.
    chatTapsAnimate(*cell, false);
    currentSelectedCell_.reset();
    player.stopAudio();
    return;
  }
  currentSelectedCell_ = cell;
  chatTapsAnimate(*cell, true);
  const std::string& fileName = message->voicePath();
  if (isSafeFileId(fileName)) {
    if (const auto folder = getAudioPath()) {
      const std::string path = *folder + "/" + fileName;
      if (platform::fs::exists(path)) {
        player.managerAudioWithFileName(path, true);
        return;
      }
    }
  }
  downloadAudioAndPlay(message, cell);
}

std::string ChatBaseViewController::fetchedVoiceFileName(const std::string& senderId, const std::string& msgId) {
  // The sender's length first, so that no other sender and id give the same bytes to digest.
  const std::string key = std::to_string(senderId.size()) + ":" + senderId + msgId;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
  // Base32 in lower case: the whole digest in 52 characters, one name on any file system, and neither the
  // digits alone of the user's own "ID.amr" nor the "_" of the names fetched voices had before.
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz234567";
  std::string name;
  unsigned int bits = 0;
  int pending = 0;
  for (unsigned int i = 0; i < length; ++i) {
    bits = (bits << 8) | digest[i];
    for (pending += 8; pending >= 5; pending -= 5) name += kAlphabet[(bits >> (pending - 5)) & 31];
  }
  if (pending > 0) name += kAlphabet[(bits << (5 - pending)) & 31];
  return name + ".amr";
}

void ChatBaseViewController::downloadAudioAndPlay(const std::shared_ptr<XHMessageModel>& message,
                                                  const std::shared_ptr<XHMessageTableViewCell>& cell) {
  auto& player = XHAudioPlayerHelper::shareInstance();
  auto& store = MessageDataHelper::instance();
  const std::string msgId = message->msgId();
  std::string senderId = message->senderId();
  const std::string convId = conversationId();
  const auto folder = getAudioPath();
  auto refuse = [this, &player, &cell](const std::string& text) {
    CustomToastView::toast(text);
    player.stopAudio();
    chatTapsAnimate(*cell, false);
    currentSelectedCell_.reset();
  };
  if (message->voiceUrl().empty() || !folder) {
    refuse(kInvalidVoiceUrlText);
    return;
  }
  if (senderId.empty()) {
    // A row of the remote history carries no sender. The stored copy of the same message (its id, at the same
    // address) says whose it is, so the voice is named and kept as played as the stored history shows it; with
    // none, the voice plays from a name of its own and no stored message is taken for it.
    if (auto stored = store.getMessageByMsgId(msgId, convId);
        stored && stored->get(Message::voiceUrl) == message->voiceUrl()) {
      senderId = stored->get(Message::senderId).value_or("");
    }
  }
  // A message id is only its sender's clock: the file is named by sender and id together.
  const std::string fileName = fetchedVoiceFileName(senderId, msgId);
  // Nothing another stored message plays is replaced, whatever names a peer chose.
  if (store.isVoicePathUsedByAnother(convId, fileName, msgId, senderId)) {
    refuse(kInvalidVoiceUrlText);
    return;
  }
  const std::string path = *folder + "/" + fileName;
  std::weak_ptr<ChatBaseViewController> weak = self();
  auto id = std::make_shared<HttpServiceWrapper::DownloadId>(0);
  // No voice message is longer than the converter plays, so a file past that is no voice message: a server
  // cannot fill the phone through one tap.
  *id = HttpServiceWrapper::instance().downloadFile(
      path, message->voiceUrl(),
      [weak, message, cell, msgId, senderId, convId, path, name = fileName, id](bool success,
                                                                                const ResultModel& result) {
        auto screen = weak.lock();
        if (screen) std::erase(screen->downloads_, *id);
        if (!success) {
          // Cancelled as the chat closed: nobody is there to tell.
          if (result.code != platform::net::http_error::kCancelled) CustomToastView::toast(result.message);
          XHAudioPlayerHelper::shareInstance().stopAudio();
          chatTapsAnimate(*cell, false);
          if (screen && screen->currentSelectedCell_ == cell) screen->currentSelectedCell_.reset();
          return;
        }
        if (auto stored =
                senderId.empty() ? nullptr : MessageDataHelper::instance().getMessageByMsgId(msgId, convId, senderId)) {
          stored->set(Message::voiceStatus, kVoiceStatusPlayed);
          stored->set(Message::voicePath, name);
          VelmoChatModel::mainContext().saveAndWait();
        }
        // Stopped by a second tap, or another bubble taken up, while the file came: it is kept, not played.
        if (!screen || screen->currentSelectedCell_ != cell) return;
        XHAudioPlayerHelper::shareInstance().managerAudioWithFileName(path, true);
      },
      static_cast<size_t>(VoiceConverter::kMaxAmrFileSize));
  if (*id != 0) downloads_.push_back(*id);
}

void ChatBaseViewController::cancelDownloads() {
  auto under = std::move(downloads_);
  downloads_.clear();
  for (const auto download : under) HttpServiceWrapper::instance().cancelDownload(download);
}

void ChatBaseViewController::didAudioPlayerBeginPlay(
    const std::shared_ptr<platform::media::AudioPlayer>& /*audioPlayer*/) {}

void ChatBaseViewController::didAudioPlayerPausePlay(
    const std::shared_ptr<platform::media::AudioPlayer>& /*audioPlayer*/) {}

void ChatBaseViewController::didAudioPlayerStopPlay(
    const std::shared_ptr<platform::media::AudioPlayer>& /*audioPlayer*/) {
  stopSelectedCellAnimation();
  currentSelectedCell_.reset();
}

void ChatBaseViewController::browsePhotos(const std::shared_ptr<XHMessageModel>& message) {
  // A photo without an address yet (one still being sent) is in no list the browser could show.
  if (message->thumbnailUrl().empty()) return;
  auto urls = std::make_shared<YMViewImagesViewController::ImagesArray>();
  unsigned long start = 0;
  for (const auto& shown : messages()) {
    if (shown->messageMediaType() != XHMessageMediaKind::Photo || shown->thumbnailUrl().empty()) continue;
    if (shown == message) start = static_cast<unsigned long>(urls->size());
    urls->push_back(platform::PlistValue(shown->thumbnailUrl()));
  }
  auto navigation = navigationController();
  if (!navigation) return;
  auto browser = std::make_shared<YMViewImagesViewController>();
  browser->navTitle = chatTapsBrowserTitle(urls->size());
  browser->imagesArray = std::move(urls);
  browser->selectedImageIndex = start;
  navigation->pushViewController(browser, true);
}

// --- Avatars.

void ChatBaseViewController::didSelectedAvatarOnMessage(const std::shared_ptr<XHMessageModel>& message,
                                                        const ui::IndexPath& /*indexPath*/) {
  if (!message) return;
  auto& session = AppDataService::instance();
  const auto profile = session.userInfo();
  const std::string senderId = message->senderId();
  std::weak_ptr<ChatBaseViewController> weak = self();
  auto push = [weak](DBUserInfoModel info, bool isFriend) {
    auto screen = weak.lock();
    auto navigation = screen ? screen->navigationController() : nullptr;
    if (!navigation) return;
    auto card = std::make_shared<FriendInfoViewController>();
    card->setFriendInfo(std::move(info));
    card->setIsFriend(isFriend);
    navigation->pushViewController(card, true);
  };
  if (profile && profile->userId && !senderId.empty() && senderId == *profile->userId) {
    push(session.getFriendInfo(*profile), false);
    return;
  }
  if (senderId.empty()) return;
  InterfaceManager::findUserById(
      senderId, [push, senderId](bool success, const std::optional<std::string>& text, const ReplyObject& reply) {
        auto found = reply.as<FindFriendByIdModel>();
        if (!success || !found || !found->friendInfoDto) {
          CustomToastView::toast(text.value_or(""));
          return;
        }
        push(AppDataService::instance().getUserInfoModelfromFriendInfo(*found->friendInfoDto),
             UserDataHelper::instance().isFriend(senderId));
      });
}

// --- The bubble menu.

void ChatBaseViewController::didSelectMenuItemWithBubbleMessageMediaType(XHMessageMediaKind mediaType,
                                                                         XHMenuActionKind actionType,
                                                                         const ui::IndexPath& indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  auto message = indexPath.row >= 0 && row < messages().size() ? messages()[row] : nullptr;
  didSelectMenuItemOnMessage(message, mediaType, actionType, indexPath);
}

void ChatBaseViewController::didSelectMenuItemOnMessage(const std::shared_ptr<XHMessageModel>& message,
                                                        XHMessageMediaKind mediaType, XHMenuActionKind actionType,
                                                        const ui::IndexPath& /*indexPath*/) {
  if (!AppDataService::instance().isLogin()) {
    CustomToastView::toast(kLoginToSendText);
    return;
  }
  if (!message) return;
  switch (actionType) {
    case XHMenuActionKindDelete:
      deleteShownMessage(message);
      break;
    case XHMenuActionKindTranspond:
      forwardShownMessage(message, mediaType);
      break;
    case XHMenuActionKindCopy:
      break;
  }
}

void ChatBaseViewController::deleteShownMessage(const std::shared_ptr<XHMessageModel>& message) {
  XHAudioPlayerHelper::shareInstance().stopAudio();
  auto& rows = messages();
  // The very model the menu was opened on; after the history was loaded anew, the row of the same message.
  auto found = std::find(rows.begin(), rows.end(), message);
  if (found == rows.end()) {
    found = std::find_if(rows.begin(), rows.end(), [&message](const auto& row) {
      return row->msgId() == message->msgId() && row->senderId() == message->senderId();
    });
  }
  if (found == rows.end()) return;
  // By the store's whole key: a peer's message may carry the id of one of the user's own.
  MessageDataHelper::instance().deleteMessageByKey(conversationId(), message->senderId(), message->msgId());
  const long row = found - rows.begin();
  rows.erase(found);
  auto table = messageTableView();
  if (!table) return;
  // One row goes, the others keep their heights; the row that followed it is measured again, as its time stamp
  // depends on the row before it.
  table->beginUpdates();
  table->deleteRowsAtIndexPaths({{0, row}}, ui::TableViewRowAnimation::None);
  if (static_cast<size_t>(row) < rows.size()) {
    table->reloadRowsAtIndexPaths({{0, row + 1}}, ui::TableViewRowAnimation::None);
  }
  table->endUpdates();
  // The rows below it moved up one.
  relabelVisibleCells();
}

void ChatBaseViewController::forwardShownMessage(const std::shared_ptr<XHMessageModel>& message,
                                                 XHMessageMediaKind mediaType) {
  auto navigation = navigationController();
  if (!navigation) return;
  auto picker = std::make_shared<SelectSingleFriendViewController>();
  std::weak_ptr<ChatBaseViewController> weak = self();
  picker->setupDidSelectFriendBlock(
      [weak, message, mediaType](const std::shared_ptr<platform::im::ImConversation>& conversation,
                                 const UserDataHelper::Record& chosen,
                                 const std::optional<platform::im::ImError>& error) {
        auto screen = weak.lock();
        auto stack = screen ? screen->navigationController() : nullptr;
        if (error || !conversation || !chosen || !stack) return;
        auto chat = std::make_shared<ChatRoomViewController>();
        chat->conversation = conversation;
        chat->name = chosen->get(Friend::nickName).value_or("");
        chat->logo = chosen->get(Friend::logo).value_or("");
        chat->chatType = kConversationTypeSingleChat;
        // Pushing loads the chat's view, which makes its conversation the one messages go out in.
        stack->pushViewController(chat, true);
        chat->view();
        chat->transpondMessage(message, mediaType);
      });
  navigation->presentViewController(std::make_shared<ui::NavigationController>(picker), true);
}

// --- Forwarding, on the target chat's screen.

std::shared_ptr<DBMessageModel> ChatBaseViewController::configBaseMessageForTranspond() {
  auto record = std::make_shared<DBMessageModel>();
  const auto now = platform::Process::current().clock().wallNow();
  const std::string convId = conversationId();
  record->msgId = MessageDataHelper::instance().newMessageId(now);
  record->sendTime = date_utils::stringFromDate(now);
  record->sendStatus = kMessageSendStatusSending;
  if (auto profile = AppDataService::instance().userInfo()) {
    record->senderName = profile->nickName;
    record->senderLogo = profile->logo;
    record->senderId = profile->userId;
  }
  record->receiverId = convId;
  record->convId = convId;
  record->convType = kConversationTypeSingleChat;
  record->isSent = 0;
  record->isRead = 1;
  auto& store = MessageDataHelper::instance();
  if (!store.isConversationExists(convId)) store.createSingleChatConversation(*record, name, logo);
  return record;
}

void ChatBaseViewController::transpondMessage(const std::shared_ptr<XHMessageModel>& message,
                                              XHMessageMediaKind mediaType) {
  if (!message || !conversation) return;
  auto record = configBaseMessageForTranspond();
  switch (mediaType) {
    case XHMessageMediaKind::Voice:
      if (message->voiceUrl().empty()) {
        CustomToastView::toast(kVoiceStillSendingText);
        return;
      }
      record->msgType = kMessageTypeVoice;
      record->voiceUrl = message->voiceUrl();
      record->voiceDuration = message->voiceDuration();
      record->voiceStatus = kVoiceStatusOwn;
      record->fileName = record->msgId;
      break;
    case XHMessageMediaKind::Photo:
      if (message->thumbnailUrl().empty()) {
        CustomToastView::toast(kPhotoStillSendingText);
        return;
      }
      record->msgType = kMessageTypeImage;
      record->imageUrl = message->thumbnailUrl();
      record->fileName = record->msgId;
      break;
    case XHMessageMediaKind::Text:
      record->msgType = kMessageTypeText;
      record->msgBody = message->text();
      break;
    default:
      return;
  }
  if (!ImSessionManager::instance().sendCommonMessage(record)) showUnkeptMessage(*record);
  finishSendMessageWithBubbleMessageType(mediaType);
}
