// A login or verification screen pushed on a navigation stack in the key window, its router requests answered
// by the fake backend, the messaging manager recorded. Time runs on the manual clock; replies arrive over
// loopback.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/MessagingManager.h"

namespace velmo_test {

// What the account screens asked of the messaging manager.
struct RecordingMessaging : MessagingManager {
  std::vector<std::string> calls;
  void openWithClientId(const std::string& id) override { calls.push_back("open " + id); }
  void observeWithClientId(const std::string& id) override { calls.push_back("observe " + id); }
  void closeIM() override { calls.push_back("close"); }
};

class AccountScreenTest : public UiTest {
 protected:
  AccountScreenTest();
  ~AccountScreenTest() override;

  // Pushes the screen (not animated) over the stack's first screen and lets it load.
  void push(const std::shared_ptr<ui::ViewController>& screen);

  // Router replies: the envelope of a success with the extra fields, and of a failure with that description.
  static Reply routerSuccess(const std::string& extraFields = "");
  static Reply routerFailure(const std::string& description);
  // Every router method answered with `reply`.
  void answerRouter(Reply reply);
  // The router requests of that method so far, in order.
  std::vector<RecordedRequest> routerCalls(const std::string& method) const;

  // Background transfers that hold every connection the backend's host allows them, as the app's refreshes do
  // against a server that does not answer; they end with the returned client.
  std::unique_ptr<platform::net::HttpClient> holdTheBackend();

  // Runs the loop until the screen's request has had its reply: the app-wide spinner is down again.
  void waitForReply();
  // Background work done, then what it posted to the main loop.
  void settle();
  // Moves the manual clock on one second at a time, settling after each.
  void advanceSeconds(int seconds);

  // The title of the alert on screen (none when there is none); the alert is then dismissed with "确定".
  std::optional<std::string> takeAlert();
  // The message of the alert on screen; empty when there is none.
  std::string alertMessage() const;
  // The text of the toast on the key window; none when there is none.
  std::optional<std::string> toastText() const;

  FakeBackend backend;
  RecordingMessaging messaging;
  std::shared_ptr<ui::NavigationController> navigation;
};

}  // namespace velmo_test
