/*
 * Runs two simulated phones for chat tests: each Phone has its own app loop, window, delegate and
 * logged-in user, and all of them share one in-process messaging service. Calls on a phone run
 * inside that phone's enter() guard. Construction installs the service, sets up the library and
 * logs in, while destruction drops observers, uninstalls the manager and drains pending work.
 * settle pumps both phones in turn until a full round runs nothing, and deliver pushes a message
 * through the service and then settles.
 */
#include "TwoPhones.h"

#include <chrono>

#include "Utils/NotificationNames.h"
#include "chat/ChatLibrary.h"
#include "chat/ImSessionManager.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImConversation.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "views/MessagingManager.h"

namespace velmo_test {

namespace {

using ConversationPtr = std::shared_ptr<platform::im::ImConversation>;

}  // namespace

// The service is made current before the library is set up and before logIn opens the client
// through the manager.
Phone::Phone(const std::shared_ptr<platform::im::InProcessImService>& service, const FakeBackend& backend,
             PhoneUser who)
    : user(std::move(who)) {
  auto in = enter();
  platform::im::ImService::setCurrent(service);
  backend.serveTheServiceHosts();
  registerCoreReplyModels();
  setUpChatLibrary();
  window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  delegate = std::make_shared<AppDelegate>();
  ui::Application::shared().setDelegate(delegate);
  logIn();
}

// Observers are dropped first, so that callbacks capturing this cannot run during teardown.
// Background work is awaited before the loop is cleared, so that nothing it posts is left queued.
Phone::~Phone() {
  auto in = enter();
  observers_.clear();
  MessagingManager::install(nullptr);
  app.process().waitForBackgroundWork();
  app.loop().clear();
}

// Builds the login reply a server would send, saves it together with the phone and password, and
// opens the chat client under the user's id.
void Phone::logIn() {
  auto in = enter();
  LoginInfoModel reply;
  reply.token = user.token;
  reply.userId = user.userId;
  UserInfoModel profile;
  profile.userId = user.userId;
  profile.nickName = user.nickName;
  profile.logo = "http://img.example/" + user.userId + ".png";
  reply.dbUserInfo = profile;
  AppDataService::instance().saveLoginUser(reply, user.phone, user.password);
  manager().openWithClientId(user.userId);
  app.runUntilIdle();
}

// Announces an account change with false, then closes the user's chat client.
void Phone::asGuest() {
  auto in = enter();
  platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
  manager().closeIM();
  app.runUntilIdle();
}

// Entries read "name:text" when the object carries non-empty text, and "name:YES" or "name:NO" for
// any other object; a notification with no object adds just its name.
void Phone::record(const std::vector<std::string>& names) {
  auto in = enter();
  for (const auto& name : names) {
    observers_.push_back(
        platform::NotificationCenter::defaultCenter().addObserver(name, [this](const platform::Notification& n) {
          posted.push_back(n.hasObject() && !n.textObject().empty() ? n.name + ":" + n.textObject()
                           : n.hasObject()                          ? n.name + ":" + (n.boolObject() ? "YES" : "NO")
                                                                    : n.name);
        }));
  }
}

ImSessionManager& Phone::manager() { return ImSessionManager::instance(); }

// The fetch answers through its callback on the loop, so the result is null if the callback has
// not run by the time the loop is idle.
ConversationPtr Phone::singleChatWith(const std::string& userId) {
  auto in = enter();
  ConversationPtr found;
  manager().fetchConversationWithUserId(userId, [&](ConversationPtr c, const auto&) { found = std::move(c); });
  app.runUntilIdle();
  return found;
}

ConversationPtr Phone::conversation(const std::string& conversationId) {
  auto in = enter();
  ConversationPtr found;
  manager().fetchConvWithId(conversationId, [&](ConversationPtr c, const auto&) { found = std::move(c); });
  app.runUntilIdle();
  return found;
}

TwoPhones::TwoPhones() = default;

TwoPhones::~TwoPhones() = default;

void TwoPhones::settle() {
  // Each phone's work may hand the other more; a bounded number of rounds, for a fault that would ping-pong.
  for (int round = 0; round < 100; ++round) {
    size_t ran = 0;
    for (Phone* phone : {&alice, &bob}) {
      auto in = phone->enter();
      phone->app.process().waitForBackgroundWork();
      // The chat store writes on a thread of its own and reports back on the loop.
      VelmoChatModel::mainContext().saveAndWait();
      ran += phone->app.runUntilIdle();
    }
    // The phones have settled only when neither ran any work in the same round.
    if (ran == 0) return;
  }
  ADD_FAILURE() << "the phones never came to rest";
}

// Settles, runs the given phone until done holds, settles again, and then rechecks done under that
// phone.
bool TwoPhones::settleUntil(Phone& phone, const std::function<bool()>& done) {
  settle();
  {
    auto in = phone.enter();
    phone.app.runUntil(done);
  }
  settle();
  auto in = phone.enter();
  return done();
}

std::string TwoPhones::systemSender() const {
  // enter() is non-const, hence the cast; the setting is read on Alice's phone.
  auto in = const_cast<Phone&>(alice).enter();
  return platform::Settings::shared().value(kImSystemClientIdSetting);
}

void TwoPhones::deliver(const std::string& conversationId, const std::string& from, const std::string& content) {
  // A failed delivery stops the test's helper before it settles, and reports the conversation id.
  ASSERT_TRUE(service->deliverMessage(conversationId, from, content)) << conversationId;
  settle();
}

}  // namespace velmo_test
