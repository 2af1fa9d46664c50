// Two phones chatting: each its own Process (container, loop, stores, messaging manager) with a key window and
// its user logged in, both on one in-process messaging service and one fake backend.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/im/InProcessImService.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Window.h"
#include "support/FakeBackend.h"
#include "support/TestProcess.h"

class AppDelegate;
class ImSessionManager;
namespace platform::im {
class ImConversation;
}

namespace velmo_test {

// Who a phone's user is.
struct PhoneUser {
  std::string userId;
  std::string nickName;
  std::string phone;
  std::string password;
  std::string token;
};

// One phone. Its application delegate is not launched: it is there for the read flags and the app-wide HUD.
class Phone {
 public:
  Phone(const std::shared_ptr<platform::im::InProcessImService>& service, const FakeBackend& backend, PhoneUser user);
  ~Phone();

  // Makes this phone's Process the current one until the scope ends.
  [[nodiscard]] platform::Process::Scope enter() { return app.enter(); }
  // The user's chat client opens (the guest client closes).
  void logIn();
  // Nobody logged in, the guest client open under the device identifier.
  void asGuest();

  // Notifications of these names this phone posted, in order: the name, then ":" and the text object if any.
  void record(const std::vector<std::string>& names);
  std::vector<std::string> posted;

  ImSessionManager& manager();
  // The single chat with that user, found or made through this phone's manager.
  std::shared_ptr<platform::im::ImConversation> singleChatWith(const std::string& userId);
  // The conversation with that id as this phone's chat client sees it.
  std::shared_ptr<platform::im::ImConversation> conversation(const std::string& conversationId);

  TestProcess app;
  PhoneUser user;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<AppDelegate> delegate;

 private:
  std::vector<platform::ObserverToken> observers_;
};

class TwoPhones : public ::testing::Test {
 protected:
  TwoPhones();
  ~TwoPhones() override;

  // Runs both phones until neither has work left: messages cross the service from one loop to the other.
  void settle();
  // Also lets the fake backend's replies reach `phone`, until `done` (asked on that phone) holds; false when it
  // never does.
  bool settleUntil(Phone& phone, const std::function<bool()>& done);

  // The service's own sender of logout notices, as the settings name it.
  std::string systemSender() const;
  // Sends `content` in the conversation as the client `from`, whatever client the service has open for it.
  void deliver(const std::string& conversationId, const std::string& from, const std::string& content);

  std::shared_ptr<platform::im::InProcessImService> service = platform::im::InProcessImService::create();
  FakeBackend backend;
  Phone alice{service, backend, {"u-alice", "Alice", "13800000001", "pw-alice", "tok-alice"}};
  Phone bob{service, backend, {"u-bob", "Bob", "13800000002", "pw-bob", "tok-bob"}};
};

}  // namespace velmo_test
