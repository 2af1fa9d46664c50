#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/ConnectionBounds.h"

namespace platform::im {
class InProcessImService;
}

namespace devserver {

// The product's servers in one local process, for running the app without them: the router API, the app
// server, the configured requests, the IP-city lookup and the page hosts, answering from the demo world on
// 127.0.0.1 only. Requests are checked the way the real servers check them (signatures, the application key,
// login tokens), so the app shows what a real session would.
//
// Construct and start it on a thread that has a current Process: the signing secrets and keys are taken from
// its settings at start, and the phone's time zone (the device's, the host's when the device names none), in which
// the server dates what it writes, as the phone's clock shows the moment. The server answers from threads of its own;
// stop() (or destruction) waits for them.
class DevServer {
 public:
  DevServer();
  ~DevServer();
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free port the system picks). False when it cannot listen.
  bool start(int port = 0);
  void stop();

  int port() const;
  // "http://127.0.0.1:<port>"
  std::string baseUrl() const;
  // The messaging service that the server's notices go out on (a second login of an account tells the first
  // that it has been logged in elsewhere), whose rooms the rooms' logs are read from, and whose friend requests
  // the server records as its own. With a data directory its conversations are kept there too
  // ("messaging.json" and its journal: ids, members, attributes, muting, the rooms' newest messages): what the
  // directory kept is put back into the service once the server has started (before the owner adds its own), and
  // every change is written down before it is made, one the kept bounds cannot take refused to whoever made it.
  // `makeOwn`, when given, is run once what the directory kept is back and before changes are written down: what
  // the owner makes there (the demo world's rooms and their first messages, where none was kept) is written into
  // the file whole on the server's writer thread, as what the service held before, rather than flushed to the
  // disk change by change while the owner waits. Nobody has heard of it, and a run that has not kept it makes it
  // the same again. Any thread.
  void setMessagingService(std::shared_ptr<platform::im::InProcessImService> messaging,
                           std::function<void()> makeOwn = {});

  // What draws each verification code the server sends: six digits of OpenSSL's generator unless set; a maker
  // answering none refuses the code "服务器繁忙，请稍后再试". A code answered other than 4 to 8 digits is not sent. The
  // code goes only to the phone of the Process current where the server starts, as a text message
  // (platform/device/TextMessageInbox.h), never in an answer, a file or the console. Before start().
  void setCodeMaker(std::function<std::optional<std::string>()> maker);

  // Whether the code flows (a verification code asked or answered, a registration, a new password, by the app's
  // requests or the account service's calls) answer every client, or the phone alone. The phone is the Process
  // current where the server starts: the server draws a mark for the run, in memory only, that the network layer
  // of that Process adds to the app's own requests to this server (platform/net/PhoneMark.h), and no other client
  // can learn. Closed (the phone alone) by default: a request of any other client is refused
  // "仅限本机应用获取验证码、注册或重置密码" before it touches a code, so that what a code proves stays with the
  // person whose phone it reached. Open where whoever asks may know the codes anyway, as with a code fixed for a
  // run that a script registers with. Whether open or not, the phone's logins are slowed apart from every other
  // client's, and its password derivations never wait behind theirs. Before start().
  void setCodeFlowsOpen(bool open);

  // What clients may make the server hold (ConnectionBounds' defaults unless set). Before start().
  void setConnectionBounds(const ConnectionBounds& bounds);

  // Where what people did to the demo world is kept, so a later server started on the same directory answers
  // with it: the accounts registered, the passwords set (as salted hashes), the profile edits and avatars, the chat
  // photos and voice messages uploaded, the friendships and the open friend requests, the merchants recommended and
  // followed, the messaging service's conversations, and the origins the server was served at. None by default (kept in
  // memory only; the uploads in a private folder of the server's own). Before start().
  void setDataDirectory(std::filesystem::path directory);

  // Who a user of the demo world is, as other phones see them: the name shown (an account's nickname with its
  // edits) and the avatar's address. None for a user the world does not know. Any thread, after start().
  struct UserFace {
    std::string name;
    std::string logo;
  };
  std::optional<UserFace> userFace(const std::string& userId) const;

  // Every user of the demo world and every account, ordered by id: the id, the nickname (empty for a user
  // without one) and the phone number. Any thread, after start().
  struct User {
    std::string userId;
    std::string nickName;
    std::string phone;
  };
  std::vector<User> users() const;

  // What another user's own phone tells the server of a friendship with `otherId` before its message goes out on
  // the messaging service: a friend request, the acceptance or refusal of `otherId`'s request, or the end of the
  // friendship. The server's refusal (as its reply words it), or none when the server took it. Any thread, after
  // start().
  enum class FriendAction { Ask, Accept, Refuse, End };
  std::optional<std::string> actOnFriendship(const std::string& userId, const std::string& otherId,
                                             FriendAction action);

  // The host settings that send every request of the app here, as (setting name, value); with a data directory
  // that earlier runs were served from at other origins, those origins too ("SERVICE_FORMER_ORIGINS"), so that the
  // addresses the phone stored then reach this server.
  std::vector<std::pair<std::string, std::string>> hostSettings() const;

  // Test control: every password derivation in the program (a login's, a registration's) first calls `gate` on
  // its own thread, which may hold it there; an empty one lets derivations begin at once. Any thread.
  static void setDerivationGate(std::function<void()> gate);
  // Test control: every server in the program calls `gate` with a kept file's name ("friends.json") before it writes
  // the file, on the thread that writes it, which the gate may hold there; an empty one writes at once. Any thread.
  static void setKeptFileGate(std::function<void(const std::string& name)> gate);
  // Test control: every server in the program calls `gate` with a kept file's name once the file is written, on the
  // thread that wrote it, before the requests that wait for it are answered (where a kill would leave the file
  // written and those requests unfinished); an empty one goes on at once. Any thread.
  static void setKeptFileWrittenGate(std::function<void(const std::string& name)> gate);
  // Test control: every avatar upload whose account is kept calls `gate` on its request's thread before the picture
  // takes its place, which the gate may hold there; an empty one goes on at once. Any thread.
  static void setAvatarGate(std::function<void()> gate);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devserver
