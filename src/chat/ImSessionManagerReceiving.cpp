// Receiving: what either client hears. A message is checked against what the service itself says (who sent it,
// in which conversation) before anything of it is kept, because everything inside an envelope is only what its
// sender chose to write.
#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "Utils/NotificationNames.h"
#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/storage/UserDataHelper.h"
#include "platform/bundle/Bundle.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/media/AudioPlayer.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AlertView.h"
#include "shell/AppDelegate.h"

using platform::Json;
using platform::im::ImClient;
using platform::im::ImConversation;
using platform::im::ImError;

namespace {

constexpr const char* kLogoutAlertTitle = "下线通知";
constexpr const char* kLogoutAlertMessage = "您的维墨账号在其它设备上登录，请尽快修改密码";
constexpr const char* kLogInAgainTitle = "重新登录";
constexpr const char* kQuitTitle = "退出";
constexpr long kQuitButtonIndex = 1;

// The integer a text starts with, after blanks and an optional sign: what the service's and the envelope's
// numbers-as-text mean. Past 18 digits it stops reading, so no text overflows it.
long textIntegerValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (int digits = 0; i < text.size() && digits < 18 && std::isdigit(static_cast<unsigned char>(text[i]));
       ++i, ++digits) {
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

long integerValue(const Json& value) {
  if (value.is_number_integer()) return value.get<long>();
  if (value.is_number()) return static_cast<long>(value.get<double>());
  if (value.is_string()) return textIntegerValue(value.get_ref<const std::string&>());
  return 0;
}

long friendState(const DBMessageModel& record) { return textIntegerValue(record.friendStatus.value_or("")); }

const Json* attribute(const Json& attributes, const char* key) {
  if (!attributes.is_object()) return nullptr;
  auto it = attributes.find(key);
  return it == attributes.end() ? nullptr : &*it;
}

// A login token is a secret: compared without telling by the time taken how much of it matched.
bool sameSecret(const std::string& a, const std::string& b) {
  unsigned char difference = a.size() == b.size() ? 0 : 1;
  const std::string& longer = a.size() >= b.size() ? a : b;
  const std::string& other = &longer == &a ? b : a;
  for (size_t i = 0; i < longer.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(longer[i]);
    const unsigned char y = i < other.size() ? static_cast<unsigned char>(other[i]) : 0;
    difference |= static_cast<unsigned char>(x ^ y);
  }
  return difference == 0;
}

// The single chat of exactly these two users: the only place friend actions travel in.
bool isSingleChatOf(const ImConversation& conversation, const std::string& self, const std::string& peer) {
  if (self.empty() || peer.empty() || self == peer) return false;
  const Json attributes = conversation.attributes();
  const Json* type = attribute(attributes, kConversationAttributeType);
  if (!type || integerValue(*type) != kConversationTypeSingleChat) return false;
  std::vector<std::string> members = conversation.members();
  std::sort(members.begin(), members.end());
  std::vector<std::string> pair{self, peer};
  std::sort(pair.begin(), pair.end());
  return members == pair;
}

// The sender's role in a group, from the group's own attributes: an envelope may claim to come from the creator
// or an assistant, and only the group can say so. Being on one of the group's routers is the sender's word,
// and grants nothing.
std::string groupIdentity(const Json& attributes, const std::string& sender,
                          const std::optional<std::string>& claimed) {
  if (const Json* creater = attribute(attributes, kConversationAttributeCreater);
      creater && creater->is_string() && !sender.empty() && creater->get_ref<const std::string&>() == sender) {
    return kGroupIdentityCreater;
  }
  if (const Json* assistants = attribute(attributes, kConversationAttributeAssistant);
      assistants && assistants->is_array() && !sender.empty()) {
    for (const Json& assistant : *assistants) {
      if (assistant.is_string() && assistant.get_ref<const std::string&>() == sender) return kGroupIdentityAssistant;
    }
  }
  return claimed == kGroupIdentityConnected ? kGroupIdentityConnected : kGroupIdentityMember;
}

void post(const char* name) { platform::NotificationCenter::defaultCenter().post(name); }

}  // namespace

// Answers the logged-in-elsewhere alert for the manager, which the alert cannot hold.
class ImSessionManager::AlertListener : public ui::AlertViewDelegate {
 public:
  explicit AlertListener(ImSessionManager& manager) : manager_(manager) {}
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override {
    manager_.clickedButtonAtIndex(alert, buttonIndex);
  }

 private:
  ImSessionManager& manager_;
};

void ImSessionManager::sessionStateChanged() { post(kImSessionStateChangedNotification); }

void ImSessionManager::setVisibleConversationId(std::optional<std::string> conversationId) {
  visibleConversationId_ = std::move(conversationId);
}

const std::shared_ptr<platform::media::AudioPlayer>& ImSessionManager::audioPlayer() {
  if (!audioPlayerLoaded_) {
    audioPlayerLoaded_ = true;
    if (auto path = platform::Bundle::main().pathForResource("Pushin", "caf")) {
      audioPlayer_ = platform::media::AudioPlayer::withContentsOfFile(path->string());
      if (audioPlayer_) audioPlayer_->prepareToPlay();
    }
  }
  return audioPlayer_;
}

void ImSessionManager::playAudioWhenReceiveNewMessage(bool play) {
  if (!play) return;
  if (auto& player = audioPlayer(); player && !player->isPlaying()) player->play();
}

void ImSessionManager::didReceiveCommonMessage(ImClient& client, const std::shared_ptr<ImConversation>& conversation,
                                               const platform::im::ImMessage& message) {
  std::shared_ptr<DBMessageModel> record = messageWithImMessage(message);
  const std::string type = record->msgType.value_or("");
  if (type == kMessageTypeCoupon || type == kMessageTypeNewCoupon) return;
  if (type == kMessageTypeLogout) {
    receiveLogoutNotice(message, *record);
    return;
  }
  // Anyone can write any "from" into an envelope; the service names the client that really sent it.
  if (message.clientId.empty() || record->senderId != message.clientId) return;
  const std::string conversationId = conversation ? conversation->conversationId() : message.conversationId;
  // Looked up on the client that heard it: a guest's room is not the chat client's to find.
  const std::string self = client.clientId();
  queryConversationWithId(
      conversationId, client,
      [this, record, self](std::shared_ptr<ImConversation> found, const std::optional<ImError>& error) {
        if (error || !found) return;
        receiveInConversation(record, found, self);
      });
}

void ImSessionManager::receiveLogoutNotice(const platform::im::ImMessage& message, const DBMessageModel& record) {
  const std::string system = platform::Settings::shared().value(kImSystemClientIdSetting);
  if (system.empty() || message.clientId != system) return;
  const auto token = AppDataService::instance().token();
  const std::string newest = record.msgBody.value_or("");
  if (!token || token->empty() || newest.empty() || sameSecret(*token, newest)) return;
  closeIM();
  showLogoutAlert();
}

void ImSessionManager::receiveInConversation(const std::shared_ptr<DBMessageModel>& record,
                                             const std::shared_ptr<ImConversation>& conversation,
                                             const std::string& self) {
  const std::string conversationId = conversation->conversationId();
  record->convId = conversationId;
  const std::string sender = record->senderId.value_or("");
  const long state = friendState(*record);
  auto app = AppDelegate::shared();
  const bool chatOnScreen = app && app->isChatMessageRead;

  if (record->msgType == kMessageTypeFriend) {
    if (!isSingleChatOf(*conversation, self, sender)) return;
    record->isRead = app && app->isFriendMessageRead ? 1 : 0;
    playAudioWhenReceiveNewMessage(state != 9);
    if (state == 9) {
      removeFriend(sender);
      return;
    }
  } else {
    // A removal is a friend action between the two users alone; in any other message it means nothing.
    if (state == 9) return;
    record->isRead = chatOnScreen && visibleConversationId_ == conversationId ? 1 : 0;
    if (!conversation->muted()) playAudioWhenReceiveNewMessage(!chatOnScreen);
    const Json attributes = conversation->attributes();
    const Json* type = attribute(attributes, kConversationAttributeType);
    if (type && integerValue(*type) != 0) {
      const Json* logo = attribute(attributes, kConversationAttributeLogo);
      record->groupLogo =
          logo && logo->is_string() ? std::optional<std::string>(logo->get<std::string>()) : std::nullopt;
      record->convType = kConversationTypeGroup;
      record->groupName = conversation->name();
      record->identity = groupIdentity(attributes, sender, record->identity);
    } else {
      record->groupLogo.reset();
      record->convType = kConversationTypeSingleChat;
      record->identity.reset();
    }
  }
  if (state == -1) post(kReloadFriendsListNotification);
  store(record);
}

void ImSessionManager::store(const std::shared_ptr<DBMessageModel>& record) {
  MessageDataHelper::instance().saveMessage(
      *record, [record](bool succeeded, const std::optional<platform::storage::StorageError>&) {
        // What could not be kept is not announced: a screen would look for it and a row would point at nothing.
        if (!succeeded) return;
        auto& store = MessageDataHelper::instance();
        if (record->msgType == kMessageTypeFriend) {
          store.saveAddFriendConversation(*record);
          post(kReloadFriendRequestNotification);
          return;
        }
        platform::NotificationCenter::defaultCenter().post(kMessageSendNotification, record->msgId.value_or(""),
                                                           MessageSendInfo{record->convId, record->senderId});
        store.saveCommonConversation(*record);
      });
}

void ImSessionManager::removeFriend(const std::string& friendId) {
  InterfaceManager::deleteFriendById(friendId, [friendId](bool success, std::optional<std::string>, auto) {
    if (!success) return;
    UserDataHelper::instance().deleteFriendById(friendId);
    post(kReloadFriendsListNotification);
  });
}

std::shared_ptr<ui::AlertView> ImSessionManager::logoutAlert() const {
  auto alert = logoutAlert_.lock();
  return alert && alert->isVisible() ? alert : nullptr;
}

void ImSessionManager::showLogoutAlert() {
  // A second notice while the first is still being answered asks nothing new.
  if (logoutAlert()) return;
  if (!alertListener_) alertListener_ = std::make_shared<AlertListener>(*this);
  auto alert = std::make_shared<ui::AlertView>(kLogoutAlertTitle, kLogoutAlertMessage, alertListener_,
                                               std::optional<std::string>(kLogInAgainTitle),
                                               std::vector<std::string>{kQuitTitle});
  alert->setTag(kLogoutAlertTag);
  logoutAlert_ = alert;
  alert->show();
}

void ImSessionManager::clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) {
  if (alert.tag() != kLogoutAlertTag) return;
  if (buttonIndex == kQuitButtonIndex) {
    platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
    return;
  }
  auto app = AppDelegate::shared();
  if (!app) return;
  app->startLoading();
  platform::dispatch::background().async([app] { app->autoLogin(); });
}
