/*
 * Runs the app's two messaging clients and its conversation lookups. The constructor makes a chat
 * client and a guest client from the current service, gives each its own ClientListener so that a
 * received message reaches the manager with the client it came from, and subscribes a toast to
 * chat-store save failures. Opening the chat client closes the guest client once the open
 * succeeds; closing the chat client reopens the guest client under the device identifier. A single
 * chat is found by a member query narrowed to exact pairs and created when none matches.
 */
#include "chat/ImSessionManager.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "Utils/NotificationNames.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "core/storage/Friend.h"
#include "core/storage/UserDataHelper.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImConversationQuery.h"
#include "platform/im/ImService.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "views/CustomToastView.h"

using platform::Json;
using platform::im::ImBooleanCallback;
using platform::im::ImClient;
using platform::im::ImClientStatus;
using platform::im::ImConversation;
using platform::im::ImConversationCallback;
using platform::im::ImError;

namespace {

// Query keys of the messaging service.
constexpr const char* kQueryKeyType = "attr.type";
// The members key; with containsAll it matches any conversation that holds both users, whatever
// else it holds.
constexpr const char* kQueryKeyMembers = "m";
constexpr const char* kQueryKeyId = "objectId";

// Exactly the two users, each once; a conversation with a third member added is a group in all but name.
bool isSingleChatBetween(const ImConversation& conversation, const std::string& self, const std::string& other) {
  // Sorting both lists makes the comparison independent of member order.
  std::vector<std::string> members = conversation.members();
  std::vector<std::string> pair{self, other};
  std::sort(members.begin(), members.end());
  std::sort(pair.begin(), pair.end());
  // A chat with oneself collapses to one id, so it matches a conversation whose only member is
  // that user; duplicate members in the conversation still fail the comparison.
  pair.erase(std::unique(pair.begin(), pair.end()), pair.end());
  return members == pair;
}

}  // namespace

// The process-wide instance, made by Process::singleton.
ImSessionManager& ImSessionManager::instance() { return platform::Process::current().singleton<ImSessionManager>(); }

// Hears one client for the manager, so that the manager knows which of its two clients a report came from.
class ImSessionManager::ClientListener : public platform::im::ImClientDelegate {
 public:
  // client_ stays null until listenTo, and messages heard before then are dropped.
  explicit ClientListener(ImSessionManager& manager) : manager_(manager) {}

  // Pause and resume reports carry no client; the manager handles them alike for both clients.
  void imClientPaused(ImClient&) override { manager_.sessionStateChanged(); }
  void imClientResuming(ImClient&) override { manager_.sessionStateChanged(); }
  void imClientResumed(ImClient&) override { manager_.sessionStateChanged(); }
  void didReceiveCommonMessage(const std::shared_ptr<ImConversation>& conversation,
                               const platform::im::ImMessage& message) override {
    if (client_) manager_.didReceiveCommonMessage(*client_, conversation, message);
  }

  void listenTo(ImClient* client) { client_ = client; }

 private:
  ImSessionManager& manager_;
  ImClient* client_ = nullptr;
};

// Both listeners exist before the body runs, so they can be attached at once.
ImSessionManager::ImSessionManager()
    : observeListener_(std::make_unique<ClientListener>(*this)),
      chatListener_(std::make_unique<ClientListener>(*this)) {
  auto service = platform::im::ImService::current();
  observeClient_ = service->createClient();
  chatClient_ = service->createClient();
  // Each listener learns its client before becoming its delegate, so that the first message
  // already finds client_ set.
  observeListener_->listenTo(observeClient_.get());
  chatListener_->listenTo(chatClient_.get());
  observeClient_->setDelegate(observeListener_.get());
  chatClient_->setDelegate(chatListener_.get());
  // Every chat, and every other screen that stores chat records, says alike that the store did not keep them.
  observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      kChatStoreSaveFailedNotification,
      [](const platform::Notification&) { CustomToastView::toast(kChatNotKeptText); }));
}

// Unhooks both listeners, which end with the manager, so neither client reports to a destroyed
// listener.
ImSessionManager::~ImSessionManager() {
  observeClient_->setDelegate(nullptr);
  chatClient_->setDelegate(nullptr);
}

void ImSessionManager::setConversation(std::shared_ptr<ImConversation> conversation) {
  conversation_ = std::move(conversation);
}

void ImSessionManager::openWithClientId(const std::string& clientId) {
  // Only a successful open closes the guest client; on failure the guest client stays open.
  openClientWithId(clientId, *chatClient_, [this](bool succeeded, const std::optional<ImError>&) {
    if (succeeded) closeObserveClient();
  });
}

void ImSessionManager::openWithClientId(const std::string& clientId, ImBooleanCallback callback) {
  openClientWithId(clientId, *chatClient_, std::move(callback));
}

void ImSessionManager::observeWithClientId(const std::string& clientId) {
  // No completion: the caller learns nothing of the guest client's open.
  openClientWithId(clientId, *observeClient_, nullptr);
}

void ImSessionManager::closeWithCallback(ImBooleanCallback callback) { closeClient(*chatClient_, std::move(callback)); }

void ImSessionManager::closeIM() {
  // After a logout succeeds, a guest client under the device identifier takes over.
  closeClient(*chatClient_, [this](bool succeeded, const std::optional<ImError>&) {
    if (succeeded) observeWithClientId(DeviceUDID::UDID());
  });
}

void ImSessionManager::closeObserveClient() { closeClient(*observeClient_, nullptr); }

void ImSessionManager::openClientWithId(const std::string& clientId, ImClient& client, ImBooleanCallback callback) {
  client.open(clientId, std::move(callback));
}

void ImSessionManager::closeClient(ImClient& client, ImBooleanCallback callback) { client.close(std::move(callback)); }

bool ImSessionManager::isSessionOpened() const {
  // The login state decides which client counts, so a logged-in user with only the guest client
  // open reads as not opened.
  const ImClient& client = AppDataService::instance().isLogin() ? *chatClient_ : *observeClient_;
  return client.status() == ImClientStatus::Opened;
}

bool ImSessionManager::isSessionRunning() const {
  const ImClientStatus status = chatClient_->status();
  // Opening, paused and resuming all count as running.
  return status != ImClientStatus::None && status != ImClientStatus::Closing && status != ImClientStatus::Closed;
}

void ImSessionManager::fetchConversationWithUserId(const std::string& userId, ImConversationCallback callback) {
  // Taken at call time; the completion compares against this id even if the client reopens
  // meanwhile.
  const std::string self = chatClient_->clientId();
  platform::im::ImConversationQuery query;
  query.whereKeyEqualTo(kQueryKeyType, kConversationTypeSingleChat);
  // containsAll also returns groups holding both users, hence the exact-pair check in the
  // completion.
  query.whereKeyContainsAllObjectsIn(kQueryKeyMembers, {self, userId});
  chatClient_->findConversations(
      query, [this, self, userId, callback = std::move(callback)](
                 std::vector<std::shared_ptr<ImConversation>> conversations, const std::optional<ImError>& error) {
        // A query error ends the lookup without creating a conversation.
        if (error) {
          if (callback) callback(nullptr, error);
          return;
        }
        for (auto& conversation : conversations) {
          // The first exact pair wins; later matches are ignored.
          if (isSingleChatBetween(*conversation, self, userId)) {
            if (callback) callback(std::move(conversation), std::nullopt);
            return;
          }
        }
        // Reached only when the query succeeded with no exact pair.
        createConversationWithUserId(userId, callback);
      });
}

void ImSessionManager::createConversationWithUserId(const std::string& userId, ImConversationCallback callback) {
  // No name and one listed member; the conversation is typed as a single chat.
  chatClient_->createConversation({}, {userId}, Json{{kConversationAttributeType, kConversationTypeSingleChat}},
                                  std::move(callback));
}

void ImSessionManager::createConvWithUserIds(const std::vector<std::string>& userIds, ImConversationCallback callback) {
  std::string name;
  // A user who is not a friend, or has neither name, adds an empty part: ["a","b"] with only "a"
  // known as "Ann" gives "Ann, ".
  for (const auto& userId : userIds) {
    std::string shown;
    if (auto record = UserDataHelper::instance().findFriendById(userId)) {
      shown = record->get(Friend::remarkName).value_or("");
      if (shown.empty()) shown = record->get(Friend::nickName).value_or("");
    }
    if (!name.empty()) name += ", ";
    name += shown;
  }
  // Typed as a group, so fetchConversationWithUserId never returns it.
  chatClient_->createConversation(name, userIds, Json{{kConversationAttributeType, kConversationTypeGroup}},
                                  std::move(callback));
}

void ImSessionManager::fetchConvWithId(const std::string& conversationId, ImConversationCallback callback) {
  queryConversationWithId(conversationId, *chatClient_, std::move(callback));
}

void ImSessionManager::queryConversationWithId(const std::string& conversationId, ImClient& client,
                                               ImConversationCallback callback) {
  // Fails inside the call, before any query, with the manager's own error.
  if (conversationId.empty()) {
    if (callback) callback(nullptr, ImError{kImSessionErrorDomain, kImSessionErrorNoConversation, "会话不存在"});
    return;
  }
  platform::im::ImConversationQuery query;
  query.whereKeyEqualTo(kQueryKeyId, conversationId);
  client.findConversations(
      query, [callback = std::move(callback)](std::vector<std::shared_ptr<ImConversation>> conversations,
                                              const std::optional<ImError>& error) {
        // Without a callback the result is dropped.
        if (!callback) return;
        if (error) {
          callback(nullptr, error);
        } else {
          // Only the first match is returned; no match gives null without an error.
          callback(conversations.empty() ? nullptr : std::move(conversations.front()), std::nullopt);
        }
      });
}

void ImSessionManager::updateConversation(ImConversation& conversation, const std::optional<std::string>& name,
                                          const std::optional<Json>& attrs, ImBooleanCallback callback) {
  // Starts as an empty object, so a call with neither value still sends an update, with no
  // changes.
  Json changes = Json::object();
  if (name) changes["name"] = *name;
  if (attrs) changes["attrs"] = *attrs;
  // The callback reports the service's answer; nothing here changes the local copy.
  conversation.update(changes, std::move(callback));
}

std::string ImSessionManager::getFinalMessage(const DBMessageModel& message) const {
  return ChatMessageEnvelope::getFinalMessage(message);
}

std::shared_ptr<DBMessageModel> ImSessionManager::messageWithImMessage(const platform::im::ImMessage& message) const {
  // Always a new record, even when the content is no envelope.
  return std::make_shared<DBMessageModel>(ChatMessageEnvelope::messageWithEnvelope(message.content));
}
