// The chat screen's set-up, history and display: what it shows of the chat store and the messaging session.
// Sending is ChatBaseViewControllerSending.cpp.
#include "chat/ChatBaseViewController.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <utility>

#include "Utils/DateUtils.h"
#include "Utils/NotificationNames.h"
#include "Utils/StringUtils.h"
#include "accounts/LoginViewController.h"
#include "chat/EmotionUtils.h"
#include "chat/ImSessionManager.h"
#include "chatkit/XHAudioPlayerHelper.h"
#include "chatkit/XHBubblePhotoImageView.h"
#include "chatkit/XHMessage.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceHelper.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/UserDataHelper.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/runtime/Dispatch.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "shell/AppDelegate.h"
#include "views/CustomToastView.h"

namespace {

// What a row shows until its sender's avatar has loaded.
constexpr const char* kChatBaseDefaultAvatar = "img_head_mr2";

// Two rows further apart than this show the later one's time too.
constexpr long kChatBaseTimestampGapSeconds = 180;

// What a row may fetch: an address that is not http or https (a file, a data address, anything a peer's
// envelope may name) is shown as if there were none.
std::string chatBaseFetchableUrl(const std::optional<std::string>& url) {
  if (!url) return {};
  if (url->starts_with("http://") || url->starts_with("https://")) return *url;
  return {};
}

std::string chatBaseText(const std::optional<std::string>& text) { return text.value_or(""); }

}  // namespace

ChatBaseViewController::ChatBaseViewController() = default;

ChatBaseViewController::~ChatBaseViewController() {
  // The observers go first, so no handler runs on a screen being taken apart.
  observers_.clear();
  cancelDownloads();
}

std::shared_ptr<ChatBaseViewController> ChatBaseViewController::self() {
  return std::static_pointer_cast<ChatBaseViewController>(shared_from_this());
}

std::string ChatBaseViewController::conversationId() const {
  return conversation ? conversation->conversationId() : std::string();
}

// --- Life cycle.

void ChatBaseViewController::viewDidLoad() {
  XHMessageTableViewController::viewDidLoad();
  initSessionStateView();
  initBottomMenus();
  currentUser_ = AppDataService::instance().userInfo();
  if (conversation) ImSessionManager::instance().setConversation(conversation);
  getUserIdentity();
  loadMessageData();
  addNotificatons();
}

void ChatBaseViewController::viewWillAppear(bool animated) {
  XHMessageTableViewController::viewWillAppear(animated);
  if (auto app = AppDelegate::shared()) app->isChatMessageRead = true;
  auto& manager = ImSessionManager::instance();
  // Only this screen's conversation is being read: a message arriving in another one stays unread.
  manager.setVisibleConversationId(conversation ? std::optional<std::string>(conversationId()) : std::nullopt);
  // Back on screen after another chat lay on top of it: what the user writes here goes out here again.
  if (conversation && manager.conversation() != conversation) manager.setConversation(conversation);
  if (!conversation) return;
  auto& store = MessageDataHelper::instance();
  store.updateConversationStatus(conversationId());
  store.updateMessageReadStatus(conversationId());
}

void ChatBaseViewController::viewWillDisappear(bool animated) {
  XHMessageTableViewController::viewWillDisappear(animated);
  if (auto app = AppDelegate::shared()) app->isChatMessageRead = false;
  auto& manager = ImSessionManager::instance();
  if (conversation && manager.visibleConversationId() == conversationId())
    manager.setVisibleConversationId(std::nullopt);
  XHAudioPlayerHelper::shareInstance().stopAudio();
  cancelDownloads();
}

// --- Set-up.

void ChatBaseViewController::initSessionStateView() {
  stateView_ = std::make_shared<ImSessionStateView>(ui::Rect(0, 0, view()->frame().width(), 44));
  stateView_->setDelegate(std::dynamic_pointer_cast<ImSessionStateViewDelegate>(shared_from_this()));
  isSessionStateViewVisible_ = false;
  stateView_->observeSessionState();
}

void ChatBaseViewController::initBottomMenus() {
  if (auto table = messageTableView()) table->setBackgroundColor(ui::Color::rgb255(245, 245, 245));
  std::vector<XHShareMenuItemPtr> items = {
      std::make_shared<XHShareMenuItem>(ui::Image::named("icon_chatpanel_photo"), "相册"),
      std::make_shared<XHShareMenuItem>(ui::Image::named("icon_chatpanel_camere"), "拍照"),
  };
  setShareMenuItems(items);
  // The kit's view load made the menu with its own (empty) entries already: it gets these and redraws.
  auto menu = shareMenuView();
  menu->setShareMenuItems(std::move(items));
  menu->reloadData();
  emotionManagers_ = EmotionUtils::getCustomEmotionManagers();
  auto panel = emotionManagerView();
  panel->setIsShowEmotionStoreButton(false);
  panel->reloadData();
  // Reading the panels brought them to the front: a banner shown already stays in front of them.
  if (isSessionStateViewVisible_ && stateView_) view()->bringSubviewToFront(*stateView_);
}

void ChatBaseViewController::getUserIdentity() {
  long identity = kIdentityOther;
  const std::string userId = currentUser_ && currentUser_->userId ? *currentUser_->userId : std::string();
  const platform::Json attributes = conversation ? conversation->attributes() : platform::Json::object();
  auto text = [&attributes](const char* key) -> std::string {
    if (!attributes.is_object()) return {};
    auto it = attributes.find(key);
    return it != attributes.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto assistants = [&attributes, &userId] {
    if (!attributes.is_object() || userId.empty()) return false;
    auto it = attributes.find(kConversationAttributeAssistant);
    if (it == attributes.end() || !it->is_array()) return false;
    for (const auto& id : *it) {
      if (id.is_string() && id.get<std::string>() == userId) return true;
    }
    return false;
  };
  if (!userId.empty() && text(kConversationAttributeCreater) == userId) {
    identity = kIdentityCreator;
  } else if (assistants()) {
    identity = kIdentityAssistant;
  } else {
    const std::string bssid = DeviceHelper::currentWifiSSID();
    const std::string macs = text(kConversationAttributeMac);
    size_t from = 0;
    while (!bssid.empty() && from <= macs.size()) {
      const size_t comma = macs.find(',', from);
      const size_t end = comma == std::string::npos ? macs.size() : comma;
      if (macs.compare(from, end - from, bssid) == 0) {
        identity = kIdentityConnected;
        break;
      }
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }
  identity_ = identity;
  UserDataHelper::instance().updateUserIdentity(identity);
}

void ChatBaseViewController::addNotificatons() {
  auto& center = platform::NotificationCenter::defaultCenter();
  // The tokens end with the screen, before anything else of it: a handler never finds it gone.
  observers_.push_back(center.addObserver(kMessageSendNotification,
                                          [this](const platform::Notification& note) { insertNewMessage(note); }));
  observers_.push_back(center.addObserver(kMessageStatusRefreshNotification,
                                          [this](const platform::Notification& note) { refreshMessageStatus(note); }));
  // A message whose save failed is not sent: its row gets the failed mark as a failed send's does.
  observers_.push_back(center.addObserver(kMessageNotKeptNotification,
                                          [this](const platform::Notification& note) { refreshMessageStatus(note); }));
  observers_.push_back(
      center.addObserver(kJoinGroupChatNotification, [this](const platform::Notification& note) { joinTalk(note); }));
  observers_.push_back(center.addObserver(kChatHistoryClearedNotification,
                                          [this](const platform::Notification& note) { clearShownHistory(note); }));
}

// --- History.

void ChatBaseViewController::loadMessageData() {
  // The newest page only: a long chat shows at once and costs no more than a short one; the older pages come
  // as the user scrolls up to them (loadMoreMessagesScrollTotop).
  ++historyLoads_;
  const int generation = ++historyGeneration_;
  historyCursor_ = {};
  appendedKeys_.clear();
  setLoadingMoreMessage(false);
  std::weak_ptr<ChatBaseViewController> weak = self();
  platform::dispatch::background().async([weak, viewer = viewer(), generation] {
    lookAtFilesFolders(viewer.conversationId);
    MessageDataHelper::HistoryCursor cursor;
    auto messages = getOlderCachedMessages(viewer, cursor);
    platform::dispatch::main().async(
        [weak, messages = std::move(messages), cursor = std::move(cursor), generation]() mutable {
          auto shown = weak.lock();
          if (!shown) return;
          if (generation == shown->historyGeneration_) shown->historyCursor_ = std::move(cursor);
          shown->installMessages(std::move(messages));
        });
  });
}

void ChatBaseViewController::loadMoreMessagesScrollTotop() {
  // Not before the newest page is in, nor while a page is on its way.
  if (loadingMoreMessage() || historyLoads_ > 0 || !historyCursor_.started || historyCursor_.exhausted) return;
  setLoadingMoreMessage(true);
  std::weak_ptr<ChatBaseViewController> weak = self();
  platform::dispatch::background().async(
      [weak, viewer = viewer(), cursor = historyCursor_, generation = historyGeneration_]() mutable {
        auto older = getOlderCachedMessages(viewer, cursor);
        platform::dispatch::main().async(
            [weak, older = std::move(older), cursor = std::move(cursor), generation]() mutable {
              auto shown = weak.lock();
              if (!shown || generation != shown->historyGeneration_) return;
              shown->historyCursor_ = std::move(cursor);
              const auto avatar = ui::Image::named(kChatBaseDefaultAvatar);
              std::erase_if(older, [&shown](const auto& message) {
                return shown->appendedKeys_.count(message->msgId() + "\n" + message->senderId()) > 0;
              });
              for (const auto& message : older) {
                if (auto row = std::dynamic_pointer_cast<XHMessage>(message)) row->setAvatar(avatar);
              }
              if (older.empty()) {
                shown->setLoadingMoreMessage(false);
                return;
              }
              std::weak_ptr<ChatBaseViewController> again = shown;
              shown->insertOldMessages(std::move(older), [again, generation] {
                auto screen = again.lock();
                if (screen && generation == screen->historyGeneration_) screen->setLoadingMoreMessage(false);
              });
            });
      });
}

void ChatBaseViewController::loadMessageWithRemote() {
  ++historyLoads_;
  std::weak_ptr<ChatBaseViewController> weak = self();
  platform::dispatch::background().async([weak, viewer = viewer(), conversation = conversation] {
    auto messages = getRemoteCachedMessages(viewer, conversation);
    platform::dispatch::main().async([weak, messages = std::move(messages)]() mutable {
      if (auto shown = weak.lock()) shown->installMessages(std::move(messages));
    });
  });
}

void ChatBaseViewController::installMessages(Messages messages) {
  // Bundle pictures are read on the main thread: the history's rows get theirs as they are installed.
  const auto avatar = ui::Image::named(kChatBaseDefaultAvatar);
  for (const auto& message : messages) {
    if (auto shown = std::dynamic_pointer_cast<XHMessage>(message)) shown->setAvatar(avatar);
  }
  // A message stored and appended while the history was read (one forwarded into a chat as it opens) stays,
  // once, whether the read saw it or not.
  for (const auto& appended : appendedDuringLoad_) {
    const bool loaded = std::any_of(messages.begin(), messages.end(), [&appended](const auto& message) {
      return message->msgId() == appended->msgId() && message->senderId() == appended->senderId();
    });
    if (!loaded) messages.push_back(appended);
  }
  if (historyLoads_ > 0) --historyLoads_;
  if (historyLoads_ == 0) appendedDuringLoad_.clear();
  setMessages(std::move(messages));
  if (auto table = messageTableView()) table->reloadData();
  scrollToBottomAnimated(false);
}

ChatBaseViewController::Viewer ChatBaseViewController::viewer() const {
  Viewer viewer;
  viewer.conversationId = conversationId();
  if (currentUser_) viewer.userId = chatBaseText(currentUser_->userId);
  // The session's profile, which the profile editor keeps up to date, rather than what a record says.
  if (auto profile = AppDataService::instance().userInfo()) {
    viewer.nickName = chatBaseText(profile->nickName);
    viewer.logo = chatBaseText(profile->logo);
  }
  return viewer;
}

XHMessageTableViewController::Messages ChatBaseViewController::getLocalCachedMessages(const Viewer& viewer) {
  Messages shown;
  if (viewer.conversationId.empty()) return shown;
  for (const auto& stored : MessageDataHelper::instance().findMessagesByConvId(viewer.conversationId)) {
    if (auto message = getXHMessageByMessage(Message::record(*stored), true, viewer)) {
      shown.push_back(std::move(message));
    }
  }
  return shown;
}

XHMessageTableViewController::Messages ChatBaseViewController::getOlderCachedMessages(
    const Viewer& viewer, MessageDataHelper::HistoryCursor& cursor) {
  Messages shown;
  if (viewer.conversationId.empty()) {
    cursor.started = cursor.exhausted = true;
    return shown;
  }
  // A page of kinds the list does not show (a run of friend notices) reads on, so that every page gives the
  // user something to scroll through.
  while (shown.size() < kHistoryPageSize && !cursor.exhausted) {
    const auto page =
        MessageDataHelper::instance().findOlderMessagesByConvId(viewer.conversationId, cursor, kHistoryPageSize);
    Messages chunk;
    for (auto stored = page.rbegin(); stored != page.rend(); ++stored) {
      if (auto message = getXHMessageByMessage(Message::record(**stored), true, viewer)) {
        chunk.push_back(std::move(message));
      }
    }
    // Older than everything read before it: in front.
    shown.insert(shown.begin(), std::make_move_iterator(chunk.begin()), std::make_move_iterator(chunk.end()));
  }
  return shown;
}

XHMessageTableViewController::Messages ChatBaseViewController::getRemoteCachedMessages(
    const Viewer& viewer, const std::shared_ptr<platform::im::ImConversation>& conversation) {
  Messages shown = getLocalCachedMessages(viewer);
  if (!shown.empty() || !conversation) return shown;
  for (const auto& record : MessageDataHelper::instance().findRemoteMessageByConversation(conversation)) {
    if (auto message = getXHMessageByMessage(record, false, viewer)) shown.push_back(std::move(message));
  }
  return shown;
}

std::shared_ptr<XHMessage> ChatBaseViewController::getXHMessageByMessage(const DBMessageModel& message,
                                                                         bool fromStore) const {
  auto shown = getXHMessageByMessage(message, fromStore, viewer(), sendingPhotoFile_, sendingPhoto_);
  if (shown) shown->setAvatar(ui::Image::named(kChatBaseDefaultAvatar));
  return shown;
}

std::shared_ptr<XHMessage> ChatBaseViewController::getXHMessageByMessage(const DBMessageModel& message, bool fromStore,
                                                                         const Viewer& viewer,
                                                                         const std::string& photoFile,
                                                                         const ui::ImagePtr& photo) {
  const auto timestamp = message.sendTime ? string_utils::dateFromString(*message.sendTime) : std::nullopt;
  const std::string sender = chatBaseText(message.senderName);
  const std::string type = chatBaseText(message.msgType);
  std::shared_ptr<XHMessage> shown;
  if (type == kMessageTypeText || type == kMessageTypeCard) {
    shown = std::make_shared<XHMessage>(XHMessage::initWithText(chatBaseText(message.msgBody), sender, timestamp));
  } else if (type == kMessageTypeImage) {
    const std::string imageUrl = chatBaseFetchableUrl(message.imageUrl);
    ui::ImagePtr local;
    const std::string fileName = chatBaseText(message.imagePath);
    // The folder is only looked up here, never made: a name that could leave it is not looked for at all.
    if (photo && !photoFile.empty() && fileName == photoFile) {
      local = photo;
    } else if (isSafeFileId(fileName) && isSafeFileId(viewer.conversationId)) {
      const auto file =
          platform::fs::documentationDirectory() / "files" / viewer.conversationId / kImagesFolder / fileName;
      if (platform::fs::exists(file)) local = ui::Image::withContentsOfFile(file.string());
    }
    shown =
        std::make_shared<XHMessage>(local ? XHMessage::initWithPhoto(local, "", "", sender, timestamp)
                                          : XHMessage::initWithPhoto(nullptr, imageUrl, imageUrl, sender, timestamp));
    shown->setThumbnailUrl(imageUrl);
  } else if (type == kMessageTypeEmotionImage) {
    shown =
        std::make_shared<XHMessage>(XHMessage::initWithEmotionPath(chatBaseText(message.imagePath), sender, timestamp));
  } else if (type == kMessageTypeVoice) {
    const bool isRead = message.voiceStatus.value_or(0) != 0;
    const std::string voiceUrl = chatBaseFetchableUrl(message.voiceUrl);
    const std::string voicePath = chatBaseText(message.voicePath);
    const std::string duration = chatBaseText(message.voiceDuration);
    shown = std::make_shared<XHMessage>(
        !voiceUrl.empty() ? XHMessage::initWithVoicePath("", voiceUrl, duration, sender, timestamp, isRead)
                          : XHMessage::initWithVoicePath(voicePath, "", duration, sender, timestamp, isRead));
    shown->setVoicePath(voicePath);
    shown->setVoiceUrl(voiceUrl);
  } else {
    return nullptr;
  }
  shown->setMsgId(chatBaseText(message.msgId));
  if (fromStore) shown->setSenderId(chatBaseText(message.senderId));
  if (!viewer.userId.empty() && message.senderId == viewer.userId) {
    shown->setBubbleMessageType(XHBubbleSide::Sending);
    shown->setSendFailed(message.sendStatus == kMessageSendStatusFailed);
    shown->setAvatarUrl(chatBaseFetchableUrl(viewer.logo));
    shown->setSender(viewer.nickName);
  } else {
    shown->setBubbleMessageType(XHBubbleSide::Receiving);
    shown->setAvatarUrl(chatBaseFetchableUrl(message.senderLogo));
    shown->setSender(sender);
  }
  return shown;
}

// --- Notification handlers.

void ChatBaseViewController::insertNewMessage(const platform::Notification& notification) {
  if (!conversation) return;
  // By the store's whole key: a peer's message may carry the id of one of the user's own.
  const auto* key = std::any_cast<MessageSendInfo>(&notification.userInfo);
  if (!key || key->convId != conversationId()) return;
  auto stored =
      MessageDataHelper::instance().getMessageByMsgId(notification.textObject(), conversationId(), key->senderId);
  if (!stored) return;
  const DBMessageModel record = Message::record(*stored);
  if (record.convId != conversationId()) return;
  appendShownMessage(getXHMessageByMessage(record, true));
}

void ChatBaseViewController::showUnkeptMessage(const DBMessageModel& record) {
  // Not in the store, so no notification brings it: the row is added here, with the failed mark, and goes with
  // the screen.
  appendShownMessage(getXHMessageByMessage(record, true));
}

void ChatBaseViewController::appendShownMessage(std::shared_ptr<XHMessage> shown) {
  if (!shown) return;
  // A message may already have its row: the history read sees a save the store has begun, whose announcement
  // comes after that history is installed, and the service hands a room's recent history again to a member who
  // joins anew. One row per message, by the store's whole key; the newest rows are the likely ones.
  const bool alreadyShown = std::any_of(messages().rbegin(), messages().rend(), [&shown](const auto& row) {
    return row->msgId() == shown->msgId() && row->senderId() == shown->senderId();
  });
  if (alreadyShown) return;
  if (historyLoads_ > 0) appendedDuringLoad_.push_back(shown);
  appendedKeys_.insert(shown->msgId() + "\n" + shown->senderId());
  messages().push_back(std::move(shown));
  // One row more, measured alone: the rows above keep their places and heights (a row's time stamp depends
  // only on the row before it).
  if (auto table = messageTableView()) {
    table->insertRowsAtIndexPaths({{0, static_cast<long>(messages().size()) - 1}}, ui::TableViewRowAnimation::None);
  }
  scrollToBottomAnimated(true);
}

void ChatBaseViewController::refreshMessageStatus(const platform::Notification& notification) {
  if (messages().empty()) {
    scrollToBottomAnimated(false);
    return;
  }
  messages().back()->setIsRead(true);
  // Only the last row and the message whose send state changed are drawn again: a long chat must not lay out
  // its whole history for one state. One that could not go out gets the failed mark.
  std::vector<ui::IndexPath> rows{{0, static_cast<long>(messages().size()) - 1}};
  // Only the user's own messages have a send state, and the store keys them by conversation, sender and id:
  // one row at most, usually among the newest, so it is looked for from the end.
  const std::string changed = notification.textObject();
  const std::string own = currentUser_ && currentUser_->userId ? *currentUser_->userId : std::string();
  if (!changed.empty() && !own.empty() && conversation) {
    if (auto stored = MessageDataHelper::instance().getMessageByMsgId(changed, conversationId(), own)) {
      const bool failed = stored->get(Message::sendStatus) == kMessageSendStatusFailed;
      for (size_t i = messages().size(); i-- > 0;) {
        const auto& row = messages()[i];
        if (row->msgId() != changed || row->senderId() != own) continue;
        if (auto* message = dynamic_cast<XHMessage*>(row.get())) message->setSendFailed(failed);
        if (i + 1 != messages().size()) rows.push_back({0, static_cast<long>(i)});
        break;
      }
    }
  }
  if (auto table = messageTableView()) table->reloadRowsAtIndexPaths(rows, ui::TableViewRowAnimation::None);
  scrollToBottomAnimated(false);
}

void ChatBaseViewController::clearShownHistory(const platform::Notification& notification) {
  if (!conversation || notification.textObject() != conversationId()) return;
  // What was deleted leaves the screen behind the settings at once, as it would be gone on reopening.
  messages().clear();
  appendedDuringLoad_.clear();
  if (auto table = messageTableView()) table->reloadData();
}

void ChatBaseViewController::joinTalk(const platform::Notification& /*notification*/) {
  currentUser_ = AppDataService::instance().userInfo();
  loadMessageData();
  if (!conversation) return;
  std::weak_ptr<ChatBaseViewController> weak = self();
  ImSessionManager::instance().fetchConvWithId(
      conversationId(),
      [weak](std::shared_ptr<platform::im::ImConversation> fetched, const std::optional<platform::im::ImError>& error) {
        auto screen = weak.lock();
        if (!screen || error) return;
        if (!fetched) {
          CustomToastView::toast(kServerFailureText);
          return;
        }
        screen->conversation = fetched;
        ImSessionManager::instance().setConversation(fetched);
        const std::string userId =
            screen->currentUser_ && screen->currentUser_->userId ? *screen->currentUser_->userId : std::string();
        const auto members = fetched->members();
        if (std::find(members.begin(), members.end(), userId) != members.end()) return;
        fetched->join([fetched](bool succeeded, const std::optional<platform::im::ImError>&) {
          if (!succeeded) return;
          auto& store = MessageDataHelper::instance();
          if (store.isConversationExists(fetched->conversationId())) return;
          const platform::Json attributes = fetched->attributes();
          std::optional<std::string> logo;
          if (attributes.is_object()) {
            auto it = attributes.find(kConversationAttributeLogo);
            if (it != attributes.end() && it->is_string()) logo = it->get<std::string>();
          }
          store.createGroupChatConversation(*fetched, fetched->name(), logo);
        });
      });
}

// --- Answers to the kit.

bool ChatBaseViewController::shouldDisplayTimestampForRowAtIndexPath(const ui::IndexPath& indexPath) {
  if (indexPath.row == 0) return true;
  const auto& rows = messages();
  const auto row = static_cast<size_t>(indexPath.row);
  if (indexPath.row < 0 || row >= rows.size()) return false;
  const auto previous = rows[row - 1]->timestamp();
  const auto current = rows[row]->timestamp();
  if (!previous || !current) return false;
  const long seconds =
      static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(*current - *previous).count());
  return seconds > kChatBaseTimestampGapSeconds;
}

void ChatBaseViewController::configureCell(XHMessageTableViewCell& cell, const ui::IndexPath& indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  if (indexPath.row < 0 || row >= messages().size()) return;
  // Each row is named by its place in the list ("message.N" on what takes its taps, "message.N.avatar"), so
  // that a person at `velmo` can tap, play and long-press it; a reused row loses its last names first.
  const std::string id = "message." + std::to_string(indexPath.row);
  if (auto bubble = cell.messageBubbleView()) {
    auto photo = bubble->bubblePhotoImageView();
    auto image = bubble->bubbleImageView();
    if (photo) photo->setAccessibilityIdentifier("");
    if (image) image->setAccessibilityIdentifier("");
    std::shared_ptr<ui::View> target = image;
    if (messages()[row]->messageMediaType() == XHMessageMediaKind::Photo) target = photo;
    if (target) target->setAccessibilityIdentifier(id);
  }
  if (auto avatar = cell.avatarButton()) avatar->setAccessibilityIdentifier(id + ".avatar");
  if (!shouldDisplayTimestampForRowAtIndexPath(indexPath)) return;
  const auto timestamp = messages()[row]->timestamp();
  auto label = cell.timestampLabel();
  if (label && timestamp) label->setText(date_utils::formattedDateDescription(*timestamp));
}

void ChatBaseViewController::inputTextViewDidBeginEditing(XHMessageTextView& textView) {
  XHMessageTableViewController::inputTextViewDidBeginEditing(textView);
}

long ChatBaseViewController::numberOfEmotionManagers() { return static_cast<long>(emotionManagers_.size()); }

std::shared_ptr<XHEmotionManager> ChatBaseViewController::emotionManagerForColumn(long column) {
  if (column < 0 || static_cast<size_t>(column) >= emotionManagers_.size()) return nullptr;
  return emotionManagers_[static_cast<size_t>(column)];
}

std::vector<std::shared_ptr<XHEmotionManager>> ChatBaseViewController::emotionManagersAtManager() {
  return emotionManagers_;
}

// --- The banner.

void ChatBaseViewController::sessionBrokenWithStateView(ImSessionStateView& banner) {
  if (isSessionStateViewVisible_) return;
  isSessionStateViewVisible_ = true;
  view()->addSubview(banner.shared_from_this());
  view()->bringSubviewToFront(banner);
}

void ChatBaseViewController::sessionFineWithStateView(ImSessionStateView& banner) {
  if (!isSessionStateViewVisible_) return;
  isSessionStateViewVisible_ = false;
  banner.removeFromSuperview();
}
