// Opening group and hot-chat rooms: the one entry every screen uses to show a room by its conversation id.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "chat/ChatRoomViewController.h"
#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImError.h"
#include "platform/im/ImMessage.h"
#include "platform/json/Json.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "views/CustomToastView.h"

using platform::im::ImConversation;
using platform::im::ImError;

namespace {

// Shown both when a room lookup returns an error and when a join fails because the client is not
// opened or not connected.
constexpr const char* kLookupFailedText = "网络连接失败，请检查网络设置";
constexpr const char* kNoRoomText = "服务端异常，请您稍后再试";
constexpr const char* kJoinNotKeptText = "服务端无法保存您的加入，暂时不能进入热聊，请您稍后再试";
constexpr const char* kJoinFailedText = "加入热聊失败，请您稍后再试";

// Does nothing when there is no app delegate; each call below is matched by a stopLoading in the
// callback that ends that wait.
void startLoading() {
  if (auto delegate = AppDelegate::shared()) delegate->startLoading();
}

void stopLoading() {
  if (auto delegate = AppDelegate::shared()) delegate->stopLoading();
}

// Empty when the attributes are not an object, have no logo key, or hold a logo that is not a
// string, so callers never need to check for null.
std::string roomLogo(const ImConversation& conversation) {
  const platform::Json attributes = conversation.attributes();
  if (!attributes.is_object()) return {};
  auto logo = attributes.find(kConversationAttributeLogo);
  return logo != attributes.end() && logo->is_string() ? logo->get<std::string>() : std::string();
}

// The member count is taken from the conversation as looked up, so it is only as current as that
// lookup.
std::shared_ptr<ChatRoomViewController> roomScreen(const std::shared_ptr<ImConversation>& conversation) {
  auto room = std::make_shared<ChatRoomViewController>();
  room->conversation = conversation;
  room->chatType = kConversationTypeGroup;
  room->name = conversation->name();
  room->logo = roomLogo(*conversation);
  room->memberCount = static_cast<long>(conversation->members().size());
  return room;
}

// A member's room is on the conversation list from the moment it opens.
void keepRoomRow(const ImConversation& conversation) {
  auto& store = MessageDataHelper::instance();
  // Skipping an existing row means opening the same room again never adds a second row for it.
  if (store.isConversationExists(conversation.conversationId())) return;
  store.createGroupChatConversation(conversation, conversation.name(), roomLogo(conversation));
}

// The stack is held weakly, so if the screen went away while a lookup was pending, nothing is
// pushed.
void push(const std::weak_ptr<ui::NavigationController>& navigation,
          const std::shared_ptr<ImConversation>& conversation) {
  if (auto stack = navigation.lock()) stack->pushViewController(roomScreen(conversation), true);
}

// Whether a lookup found a room; toasts why not.
bool found(const std::shared_ptr<ImConversation>& conversation, const std::optional<ImError>& error) {
  // An error wins over a missing conversation, so a failed lookup always reads as a network
  // problem rather than a missing room.
  if (error) {
    CustomToastView::toast(kLookupFailedText);
    return false;
  }
  if (!conversation) {
    CustomToastView::toast(kNoRoomText);
    return false;
  }
  return true;
}

}  // namespace

// Only errors from the IM domain are mapped; a missing error, another domain or an unlisted code
// all fall back to the generic join failure.
const char* ImSessionManager::joinFailedText(const std::optional<ImError>& error) {
  if (!error || error->domain != platform::im::kImErrorDomain) return kJoinFailedText;
  switch (error->code) {
    case platform::im::im_error::kNotOpened:
    case platform::im::im_error::kNotConnected:
      return kLookupFailedText;
    case platform::im::im_error::kNotKept:
      return kJoinNotKeptText;
    case platform::im::im_error::kConversationNotFound:
      return kNoRoomText;
    default:
      return kJoinFailedText;
  }
}

void ImSessionManager::addGroupChat(const std::string& conversationId,
                                    const std::shared_ptr<ui::NavigationController>& navigation) {
  // A logged-in user joins the room; anyone else only views it through observeClient_, with no
  // join, no row on the list and no catch-up.
  if (AppDataService::instance().isLogin()) {
    // A missing "userId" value is passed on as an empty string.
    joinGroupTalk(conversationId, AppDataService::instance().valueForKey("userId").value_or(""), navigation);
    return;
  }
  std::weak_ptr<ui::NavigationController> weak = navigation;
  startLoading();
  queryConversationWithId(
      conversationId, *observeClient_,
      [weak](const std::shared_ptr<ImConversation>& conversation, const std::optional<ImError>& error) {
        stopLoading();
        if (found(conversation, error)) push(weak, conversation);
      });
}

void ImSessionManager::catchUpRoom(const std::shared_ptr<ImConversation>& room, std::function<void()> then) {
  // With no room there is nothing to ask for, but the continuation still runs so the caller's next
  // step is not lost.
  if (!room) {
    if (then) then();
    return;
  }
  // A member hears a room's messages only while the phone is there to hear them; what came meanwhile, or while the
  // store could not keep it, is asked for again, so that the room opened shows it.
  room->queryMessagesBeforeId(
      "", 0, MessageDataHelper::kRoomCatchUpMessages,
      [this, room, then = std::move(then)](std::vector<platform::im::ImMessage> newest,
                                           const std::optional<ImError>& error) {
        // On an error nothing is caught up, yet the room still opens with whatever the store
        // already holds.
        if (!error) {
          for (auto& record : MessageDataHelper::instance().roomMessagesMissed(room->conversationId(), newest)) {
            // Each missed record goes through the same checks as a live message, with the chat
            // client's id as self, or an empty id when there is no chat client.
            receiveInConversation(std::make_shared<DBMessageModel>(std::move(record)), room,
                                  chatClient_ ? chatClient_->clientId() : std::string());
          }
        }
        // Runs only after every missed record has been handed on.
        if (then) then();
      });
}

void ImSessionManager::joinGroupTalk(const std::string& conversationId, const std::string& selfId,
                                     const std::shared_ptr<ui::NavigationController>& navigation) {
  std::weak_ptr<ui::NavigationController> weak = navigation;
  startLoading();
  fetchConvWithId(conversationId, [weak, selfId](const std::shared_ptr<ImConversation>& conversation,
                                                 const std::optional<ImError>& error) {
    // Stopped before any toast; a join starts its own wait again below.
    stopLoading();
    if (!found(conversation, error)) return;
    const auto members = conversation->members();
    // A known member skips the join: the row is kept, the room is caught up, then the screen is
    // pushed.
    if (std::find(members.begin(), members.end(), selfId) != members.end()) {
      keepRoomRow(*conversation);
      ImSessionManager::instance().catchUpRoom(conversation, [weak, conversation] { push(weak, conversation); });
      return;
    }
    startLoading();
    conversation->join([weak, conversation](bool succeeded, const std::optional<ImError>& error) {
      stopLoading();
      // A failed join shows the mapped text and opens nothing, so no row is kept for a room the
      // user is not in.
      if (!succeeded) {
        CustomToastView::toast(ImSessionManager::joinFailedText(error));
        return;
      }
      keepRoomRow(*conversation);
      // A join the service already had (the phone did not know itself a member) hands over no history.
      ImSessionManager::instance().catchUpRoom(conversation, [weak, conversation] { push(weak, conversation); });
    });
  });
}
