#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/im/ImCallbacks.h"
#include "platform/im/ImClientDelegate.h"
#include "platform/json/JsonFwd.h"
#include "platform/runtime/NotificationCenter.h"
#include "views/MessagingManager.h"

class DBMessageModel;
namespace platform {
class Process;
}
namespace platform::im {
class ImClient;
class ImConversation;
struct ImError;
}  // namespace platform::im
namespace platform::media {
class AudioPlayer;
}
namespace ui {
class AlertView;
class AlertViewDelegate;
}  // namespace ui

// The one error the manager makes itself: a conversation asked for by an empty id.
inline constexpr const char* kImSessionErrorDomain = "ImSessionErrorDomain";
inline constexpr long kImSessionErrorNoConversation = -100003;

// The setting that names the messaging service's own sender: the one client whose logout notices count.
inline constexpr const char* kImSystemClientIdSetting = "IM_SYSTEM_CLIENT_ID";

// The app's connection to the hosted messaging service. It holds two clients that take turns: the chat client,
// opened under the logged-in user's id, and the guest "observe" client, opened under the device identifier
// while nobody is logged in, so that a guest can read the stores' hot-chat rooms. It finds or makes the single
// chat of two users, finds conversations by id and keeps the current conversation that chat screens open. It
// stores, announces and sends what the user writes, and hears both clients: what they receive is checked,
// stored and announced, their lost and regained connections are passed on to the session banner.
// Main thread, except that the guest client may be opened from a background thread at launch (the shared
// instance may be made there too). Completions run on the main thread.
class ImSessionManager : public MessagingManager {
 public:
  // The logged-in-elsewhere alert; button 1 is "退出", any other "重新登录".
  static constexpr long kLogoutAlertTag = 101;
  // Toasted whenever a save of the chat store failed: what the person sent, changed or deleted is not kept.
  static constexpr const char* kChatNotKeptText = "聊天记录保存失败，请检查手机存储空间";
  // Toasted when the messaging service refuses a message of the person's for its length: it is failed, not sent.
  static constexpr const char* kMessageTooLongText = "消息过长，发送失败";
  // Toasted when the messaging service could not keep a message of the person's: it is failed, not sent.
  static constexpr const char* kMessageNotKeptByServiceText = "服务端无法保存消息，发送失败，请您稍后再试";

  static ImSessionManager& instance();
  ~ImSessionManager() override;
  ImSessionManager(const ImSessionManager&) = delete;
  ImSessionManager& operator=(const ImSessionManager&) = delete;

  // Owned by the manager, for its whole life.
  platform::im::ImClient& chatClient() const { return *chatClient_; }
  platform::im::ImClient& observeClient() const { return *observeClient_; }

  // The conversation every outgoing message is sent in; none until a chat screen or the friend path sets it,
  // and never cleared.
  const std::shared_ptr<platform::im::ImConversation>& conversation() const { return conversation_; }
  void setConversation(std::shared_ptr<platform::im::ImConversation> conversation);

  // Opens the chat client under the user's id; when that succeeds the guest client closes. A failure leaves
  // both as they are, and is not reported.
  void openWithClientId(const std::string& clientId) override;
  void openWithClientId(const std::string& clientId, platform::im::ImBooleanCallback callback);
  // Opens the guest client under the device identifier. Any thread.
  void observeWithClientId(const std::string& clientId) override;
  void closeWithCallback(platform::im::ImBooleanCallback callback);
  // Closes the chat client; when that succeeds the guest client opens under the device identifier.
  void closeIM() override;
  void closeObserveClient();
  // The two steps every open and close goes through. Any thread.
  void openClientWithId(const std::string& clientId, platform::im::ImClient& client,
                        platform::im::ImBooleanCallback callback);
  void closeClient(platform::im::ImClient& client, platform::im::ImBooleanCallback callback);

  // Whether the client of the present login state is open: the chat client for a logged-in user, the guest
  // client otherwise.
  bool isSessionOpened() const;
  // Whether the chat client is anything but unopened, closing or closed.
  bool isSessionRunning() const;

  // The single chat of the logged-in user with `userId`, made when there is none. Only a conversation of
  // type 0 whose members are exactly the two users counts: one that merely holds both (a third member was
  // added) is not their single chat.
  void fetchConversationWithUserId(const std::string& userId, platform::im::ImConversationCallback callback) override;
  // A new single chat with `userId`; the service adds the logged-in user.
  void createConversationWithUserId(const std::string& userId, platform::im::ImConversationCallback callback);
  // A group of the users, named after them in their order: each friend's remark name when it has one, else
  // the nickname, joined by ", ".
  void createConvWithUserIds(const std::vector<std::string>& userIds, platform::im::ImConversationCallback callback);
  // The conversation with that id as the chat client sees it.
  void fetchConvWithId(const std::string& conversationId, platform::im::ImConversationCallback callback);
  // The conversation with that id on `client`: none without an error when there is no such conversation; an
  // empty id gets the error -100003 "会话不存在" at once, inside the call.
  void queryConversationWithId(const std::string& conversationId, platform::im::ImClient& client,
                               platform::im::ImConversationCallback callback);
  // Renames the conversation and/or replaces its attributes (an object), each only when given.
  void updateConversation(platform::im::ImConversation& conversation, const std::optional<std::string>& name,
                          const std::optional<platform::Json>& attrs, platform::im::ImBooleanCallback callback);

  // Opens the room of that conversation id on the navigation stack with the app-wide loading HUD: for a
  // logged-in user it is fetched and joined first when the user is not a member; a guest sees it without
  // joining. A failed lookup toasts "网络连接失败，请检查网络设置", a room not found "服务端异常，请您稍后再试";
  // a failed join opens nothing and says why ("服务端无法保存您的加入，暂时不能进入热聊，请您稍后再试" when the
  // service could not keep it). The stack is not kept alive while the lookup runs.
  void addGroupChat(const std::string& conversationId,
                    const std::shared_ptr<ui::NavigationController>& navigation) override;
  // Why a room could not be joined, in words: the person stays where they were and would not know otherwise.
  static const char* joinFailedText(const std::optional<platform::im::ImError>& error);
  void joinGroupTalk(const std::string& conversationId, const std::string& selfId,
                     const std::shared_ptr<ui::NavigationController>& navigation);
  // Before a member's room opens (joined just now or before): what the service said there that the chat store does not
  // have (what came while it could not keep it, or the room's history when it holds nothing of it) is taken in as
  // received, then `then` runs, whatever the service answered. Main thread.
  void catchUpRoom(const std::shared_ptr<platform::im::ImConversation>& room, std::function<void()> then);

  // ---- Sending. A record is shared with its send completion, which writes its send state into it.

  // Told once the chat store has answered for a record: whether it holds it. Main thread.
  using KeptCallback = std::function<void(bool kept)>;
  // Stores the record, announces it ("kMessageSendNotification" with its id) and, once it is held, updates its
  // conversation row; `kept` hears whether the store's save reported no error, and only a kept record may be sent. One
  // whose save failed is not kept (messageNotKept). A friend action is not kept on the sending side: nothing, and
  // `kept` hears true at once. False when the chat store cannot take the record at all: then it is neither announced
  // nor to be sent, and its state is "4" (failed), for its sender to show.
  bool saveMessageForSend(const std::shared_ptr<DBMessageModel>& message, KeptCallback kept = nullptr);
  // A record the chat store did not keep is not sent: its state becomes "4" (failed) and sent NO, in the record
  // and in the store's copy, and "kMessageNotKeptNotification" gives its chat's row the failed mark.
  void messageNotKept(const std::shared_ptr<DBMessageModel>& message);
  // Sends the record's envelope in the record's own conversation (its `convId`; for a friend action the single
  // chat with the user `convId` names), whatever conversation is current. Then a chat message's send state
  // becomes "1" or "4" (also when its conversation cannot be found), is stored, and its row updated again.
  void sendMessageByIm(const std::shared_ptr<DBMessageModel>& message);
  // Both, the send once the store reported the record kept; a record the store could not take is not sent
  // (false), nor one whose save failed, so that what the chat shows as failed never reaches the other side.
  bool sendCommonMessage(const std::shared_ptr<DBMessageModel>& message);
  // A new friend-action record from the logged-in user to `userId`: `state` its friend state, `content` its
  // body (unset stays unset).
  std::shared_ptr<DBMessageModel> configMessage(const std::string& userId, const std::optional<std::string>& content,
                                                const std::string& state) const;
  // Finds or makes the single chat with `userId`, makes it current and sends the friend action there. A
  // failed lookup sends nothing and tells nobody.
  void handleFriendRequest(const std::string& userId, const std::optional<std::string>& content,
                           const std::string& state) override;
  // Pushes the single chat's screen (chat type 0) on the navigation stack.
  void openSingleChat(const std::shared_ptr<platform::im::ImConversation>& conversation, const std::string& name,
                      const std::string& logo, const std::shared_ptr<ui::NavigationController>& navigation) override;

  // ---- Receiving.

  // The conversation whose chat screen is on screen, which the chat screen sets when it appears and clears when
  // it leaves: a message received in it counts as read, one of any other conversation does not.
  const std::optional<std::string>& visibleConversationId() const { return visibleConversationId_; }
  void setVisibleConversationId(std::optional<std::string> conversationId);
  // Plays the new-message sound when `play` and it is not playing already.
  void playAudioWhenReceiveNewMessage(bool play);
  // The new-message sound, "Pushin.caf", loaded on first use; null when it cannot be read. Owned by the manager.
  const std::shared_ptr<platform::media::AudioPlayer>& audioPlayer();
  // The answer to the logged-in-elsewhere alert; other alerts are not the manager's.
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex);
  // The alert while it is shown; null otherwise.
  std::shared_ptr<ui::AlertView> logoutAlert() const;

  // The envelope that carries the record as the content of the service's text message.
  std::string getFinalMessage(const DBMessageModel& message) const;
  // A new record read from the envelope a received message carries: what could be read of it, never none (a
  // message that is no envelope gives a record of the current time alone). The caller owns it.
  std::shared_ptr<DBMessageModel> messageWithImMessage(const platform::im::ImMessage& message) const;

 private:
  friend class platform::Process;
  class ClientListener;
  class AlertListener;
  ImSessionManager();

  // The delegate calls of either client, with the client they came from.
  void sessionStateChanged();
  void didReceiveCommonMessage(platform::im::ImClient& client,
                               const std::shared_ptr<platform::im::ImConversation>& conversation,
                               const platform::im::ImMessage& message);
  void receiveLogoutNotice(const platform::im::ImMessage& message, const DBMessageModel& record);
  // `self`: the id of the client that heard it.
  void receiveInConversation(const std::shared_ptr<DBMessageModel>& record,
                             const std::shared_ptr<platform::im::ImConversation>& conversation,
                             const std::string& self);
  void removeFriend(const std::string& friendId);
  void store(const std::shared_ptr<DBMessageModel>& record);
  void showLogoutAlert();

  // The conversation the record goes out in; none (with the error, if any) when it cannot be found.
  void conversationOf(const DBMessageModel& message, platform::im::ImConversationCallback callback);
  void sendMessage(const std::shared_ptr<DBMessageModel>& message,
                   const std::shared_ptr<platform::im::ImConversation>& conversation);
  void sendFinished(const std::shared_ptr<DBMessageModel>& message, bool succeeded);

  std::shared_ptr<platform::im::ImConversation> conversation_;
  std::optional<std::string> visibleConversationId_;
  bool audioPlayerLoaded_ = false;
  std::shared_ptr<platform::media::AudioPlayer> audioPlayer_;
  std::shared_ptr<AlertListener> alertListener_;
  std::weak_ptr<ui::AlertView> logoutAlert_;
  std::unique_ptr<ClientListener> observeListener_;
  std::unique_ptr<ClientListener> chatListener_;
  // They end with the manager, and a client that has ended completes nothing: the completions that call back
  // into the manager never find it gone.
  std::shared_ptr<platform::im::ImClient> observeClient_;
  std::shared_ptr<platform::im::ImClient> chatClient_;
  std::vector<platform::ObserverToken> observers_;
};
