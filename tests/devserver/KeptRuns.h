// What the kept-world tests share: runs of the development server one after another on one data directory, each a
// new server asked over loopback as the app asks it, and kept password hashes made here as the server writes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/KeptHashes.h"
#include "platform/json/Json.h"
#include "support/TestProcess.h"

namespace platform::im {
class InProcessImService;
}

namespace velmo_test {

// A conversation as the messaging file keeps it, and a message of it.
platform::Json keptConversation(const std::string& id, const platform::Json& members, int type,
                                platform::Json messages = platform::Json::array());
platform::Json keptMessage(const std::string& id, const std::string& from, const std::string& content);

class KeptRunsTest : public ProcessTest {
 protected:
  KeptRunsTest();
  ~KeptRunsTest() override;

  // A new run's server on the data directory, the app's hosts pointed at it; the last one stops first.
  devserver::DevServer& nextRun();
  // A new run's server on the data directory with this messaging service, the last one stopped first: whether it
  // started.
  bool nextRunWith(const std::shared_ptr<platform::im::InProcessImService>& messaging);

  platform::Json send(std::string_view type, const platform::Json& parameters);
  // The refusal's words; empty for a success.
  static std::string refusal(const platform::Json& reply);
  void verified(const char* phone, const char* type);
  platform::Json registerAs(const char* phone, const char* nickName, const char* password);
  platform::Json resetPassword(const char* phone, const char* password);
  // The router's login: its reply, with the user id and the profile.
  platform::Json login(const std::string& phone, const std::string& password);
  // The app server's login, which the app's token session uses: whether it gave a token.
  bool tokenLogin(const std::string& phone, const std::string& password);
  // The name the server gives a user, as other phones see it.
  std::string nameOf(const std::string& userId);

  std::filesystem::path data = app.container() / "server-data";
  std::unique_ptr<devserver::DevServer> server;
};

// Runs of the server, each with a messaging service of its own, as launches of `velmo` have.
class KeptMessagingRunsTest : public KeptRunsTest {
 protected:
  // What the conversation of this run's service holds, oldest first.
  std::vector<std::string> contentsOf(const std::string& conversation) const;
  // A new run with a service of its own.
  void nextRunWithAService();

  std::shared_ptr<platform::im::InProcessImService> service;
};

}  // namespace velmo_test
