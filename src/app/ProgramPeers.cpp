// Other users acting on the in-process messaging service, so that a person at `velmo` can be written to,
// befriended, answered, removed and logged out elsewhere: each message goes out as that user's client would
// send it, with the service naming that user as its sender, and a friend action is told to the embedded
// server first, as that user's phone would tell it. With the embedded server only its users act.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "devserver/DevServer.h"
#include "devserver/Notices.h"
#include "platform/im/ImError.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"
#include "platform/text/TerminalText.h"

namespace velmo_app {

namespace {

constexpr const char* kPeerUsage =
    "cannot: say peer USER say CONVERSATION|me TEXT, peer USER voice CONVERSATION|me, peer USER friend 0|-1|-2|9 "
    "[TEXT] or peer system logout\n";
// Ids and texts typed at the terminal go into envelopes as they are; past these they are not a person's typing.
constexpr size_t kMaxPeerId = 64;
constexpr size_t kMaxPeerText = 2000;

std::string loggedInUser() {
  auto& session = AppDataService::instance();
  if (!session.isLogin()) return {};
  auto profile = session.userInfo();
  return profile && profile->userId ? *profile->userId : std::string();
}

// How the demo world names a user and pictures them, as that user's own client fills in its messages; the id
// itself with another server than the embedded one, which knows nobody here.
devserver::DevServer::UserFace faceOf(const devserver::DevServer* server, const std::string& userId) {
  if (server) {
    if (auto face = server->userFace(userId)) return *face;
  }
  return {userId, ""};
}

// What the server is told of a friend message's state, as the peer's phone tells it.
devserver::DevServer::FriendAction friendAction(const std::string& state) {
  using Action = devserver::DevServer::FriendAction;
  if (state == kFriendStatusAccepted) return Action::Accept;
  if (state == kFriendStatusRefused) return Action::Refuse;
  if (state == kFriendStatusRemoved) return Action::End;
  return Action::Ask;
}

std::string freshToken() {
  static const char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string token;
  for (int i = 0; i < 32; ++i) token += kHex[device() % 16];
  return token;
}

std::string messageId() {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
  return std::to_string(micros.count());
}

// The single chat of the two users on the service, made as the peer's client would make it when there is none;
// empty, with the service's refusal in `refusal`, when it could not be made.
std::string singleChat(platform::im::InProcessImService& service, const std::string& peer, const std::string& me,
                       platform::im::ImError& refusal) {
  std::vector<std::string> pair{peer, me};
  std::sort(pair.begin(), pair.end());
  for (const auto& id : service.conversationIds()) {
    auto record = service.conversation(id);
    if (!record) continue;
    auto type = record->attributes.find(kConversationAttributeType);
    if (type == record->attributes.end() || !type->is_number() || type->get<double>() != 0) continue;
    auto members = record->members;
    std::sort(members.begin(), members.end());
    if (members == pair) return id;
  }
  return service.createConversation(
      "", {peer, me}, platform::Json{{kConversationAttributeType, kConversationTypeSingleChat}}, peer, &refusal);
}

}  // namespace

void Program::peer(std::istringstream& words) {
  std::string who, verb;
  words >> who >> verb;
  if (!messaging_) {
    fail() << "cannot: the messaging service is not the program's own\n";
    return;
  }
  if (who.empty() || who.size() > kMaxPeerId) {
    fail() << kPeerUsage;
    return;
  }
  const std::string me = loggedInUser();
  if (me.empty()) {
    fail() << "cannot: nobody is logged in to hear it\n";
    return;
  }
  std::string conversation;
  platform::im::ImError refused;
  if (who == "system") {
    if (verb != "logout" || !rest(words).empty()) {
      fail() << kPeerUsage;
      return;
    }
    // As the embedded server tells it: to the user's phones open now, kept nowhere.
    if (!devserver::tellLoggedInElsewhere(*messaging_, platform::Settings::shared().value("IM_SYSTEM_CLIENT_ID"), me,
                                          freshToken())) {
      fail() << "cannot: no notice conversation for " << echo(me) << "\n";
      return;
    }
    out_ << "the service sent in " << echo(devserver::noticeConversationId(me)) << "\n";
    wait(1.0);
    printScreen();
    return;
  }
  if (who == me) {
    fail() << "cannot: a peer is another user than the one logged in\n";
    return;
  }
  if (server_ && !server_->userFace(who)) {
    fail() << "cannot: the demo world has no user " << platform::terminal::printable(who) << "; its users:\n";
    users(err_);
    return;
  }
  // A text past what a person types at the terminal: said, and true.
  const auto tooLong = [this](const char* what, const std::string& text) {
    if (text.size() <= kMaxPeerText) return false;
    fail() << "cannot: the " << what << " is " << text.size() << " bytes long; a peer says at most " << kMaxPeerText
           << " bytes\n";
    return true;
  };
  const auto face = faceOf(server_.get(), who);
  DBMessageModel message{.msgId = messageId(), .senderId = who, .senderLogo = face.logo, .senderName = face.name};
  if (verb == "say") {
    words >> conversation;
    const std::string text = rest(words);
    if (conversation.empty() || text.empty()) {
      fail() << kPeerUsage;
      return;
    }
    if (tooLong("text", text)) return;
    if (conversation == "me") conversation = singleChat(*messaging_, who, me, refused);
    message.msgType = kMessageTypeText;
    message.msgBody = text;
  } else if (verb == "voice") {
    // The development server's own voice message, "hello.amr", as the peer's phone would have uploaded it.
    words >> conversation;
    const std::string server = server_ ? server_->baseUrl() : options_.serverUrl.value_or("");
    if (conversation.empty() || !rest(words).empty() || server.empty()) {
      fail() << kPeerUsage;
      return;
    }
    if (conversation == "me") conversation = singleChat(*messaging_, who, me, refused);
    message.msgType = kMessageTypeVoice;
    message.voiceUrl = server + "/files/chat/hello.amr";
    message.voiceDuration = "4";
    message.fileName = message.msgId;
  } else if (verb == "friend") {
    std::string state;
    words >> state;
    const std::string greeting = rest(words);
    const std::vector<std::string> states = {kFriendStatusRequest, kFriendStatusAccepted, kFriendStatusRefused,
                                             kFriendStatusRemoved};
    if (std::find(states.begin(), states.end(), state) == states.end()) {
      fail() << kPeerUsage;
      return;
    }
    if (tooLong("greeting", greeting)) return;
    // The server hears of it first, as from the peer's phone, so the lists the app reloads agree with the inbox.
    if (server_) {
      if (auto refusal = server_->actOnFriendship(who, me, friendAction(state))) {
        fail() << "cannot: the development server refuses it: " << *refusal
               << (state == kFriendStatusAccepted || state == kFriendStatusRefused
                       ? " (a peer answers a request the logged-in user sent: 加好友 on the user's card, then 发送)\n"
                       : "\n");
        return;
      }
    }
    conversation = singleChat(*messaging_, who, me, refused);
    message.msgType = kMessageTypeFriend;
    message.friendStatus = state;
    if (!greeting.empty()) message.msgBody = greeting;
  } else {
    fail() << kPeerUsage;
    return;
  }
  if (conversation.empty()) {
    fail() << "cannot: the single chat is not made: " << echo(refused.description) << "\n";
    return;
  }
  message.convId = conversation;
  message.sendTime = "";
  const std::string envelope = ChatMessageEnvelope::getFinalMessage(message);
  if (!messaging_->deliverMessage(conversation, who, envelope, &refused)) {
    if (!refused.description.empty()) {
      fail() << "cannot: the message is not sent: " << echo(refused.description) << "\n";
    } else {
      fail() << "cannot: no conversation " << echo(conversation) << "\n";
    }
    return;
  }
  out_ << echo(who) << " sent in " << echo(conversation) << "\n";
  wait(1.0);
  printScreen();
}

void Program::users(std::ostream& to) {
  if (!server_) {
    fail() << "cannot: the users are the embedded development server's, and --server names another\n";
    return;
  }
  for (const auto& user : server_->users()) {
    to << "  " << user.userId << "  "
       << (user.nickName.empty() ? "(no nickname)" : platform::terminal::printable(user.nickName)) << "  "
       << platform::terminal::printable(user.phone) << "\n";
  }
}

}  // namespace velmo_app
