/*
 * Implements the account-screen fixture. The constructor points the router address at the fake
 * backend, installs the recording messaging manager and puts a navigation stack in the window. The
 * helpers push screens, script and read router traffic, hold every connection to the backend, run
 * the loop until a reply or alert arrives, and step the manual clock. The destructor waits for
 * background work before it uninstalls the messaging manager.
 */
#include "accounts/AccountScreenTest.h"

#include <chrono>

#include "accounts/AccountForms.h"
#include "accounts/AccountLibrary.h"
#include "platform/settings/Settings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"
#include "views/BaseViewController.h"
#include "views/CustomToastView.h"

namespace velmo_test {

AccountScreenTest::AccountScreenTest() {
  setUpAccountLibrary();
  // Overridden before any screen is built, so every router request goes to the fake backend.
  platform::Settings::shared().override("ROUTER_BASE_URL", backend.baseUrl());
  MessagingManager::install(&messaging);
  navigation = std::make_shared<ui::NavigationController>(std::make_shared<BaseViewController>());
  window->setRootViewController(navigation);
  // Lets the root screen load before a test pushes over it.
  app.runUntilIdle();
}

AccountScreenTest::~AccountScreenTest() {
  // A countdown may still be counting on the background queue.
  app.process().waitForBackgroundWork();
  // Uninstalled only after the wait, so background work that ends during the wait still finds the
  // recording manager.
  MessagingManager::install(nullptr);
}

void AccountScreenTest::push(const std::shared_ptr<ui::ViewController>& screen) {
  navigation->pushViewController(screen, false);
  app.runUntilIdle();
}

Reply AccountScreenTest::routerSuccess(const std::string& extraFields) {
  return Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[])" +
                     (extraFields.empty() ? "" : "," + extraFields) + "}");
}

Reply AccountScreenTest::routerFailure(const std::string& description) {
  // A description of "超时" gives an errInfoList of
  // [{"errorCode":"E1","errorDes":"超时","pkInfo":""}].
  return Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"E1","errorDes":")" +
                     description + R"(","pkInfo":""}]})");
}

void AccountScreenTest::answerRouter(Reply reply) { backend.on("POST", "/forward/api/rest/router", std::move(reply)); }

std::vector<RecordedRequest> AccountScreenTest::routerCalls(const std::string& method) const {
  std::vector<RecordedRequest> calls;
  for (auto& request : backend.requestsTo("/forward/api/rest/router")) {
    // Every router call goes to one path, so the method is told apart by its "method" form field.
    if (request.formValue("method") == method) calls.push_back(std::move(request));
  }
  return calls;
}

std::unique_ptr<platform::net::HttpClient> AccountScreenTest::holdTheBackend() {
  // /refresh answers only after kMaxDelay, so each request holds its connection that long.
  backend.on("GET", "/refresh", Reply::json("{}").after(FakeBackend::kMaxDelay));
  auto client = std::make_unique<platform::net::HttpClient>();
  const size_t before = backend.requestCount();
  // Sends one request per allowed connection, filling them all.
  for (int i = 0; i < platform::net::HttpClient::kMaxConnectionsPerHost; ++i) {
    client->send(platform::net::HttpRequest(platform::net::HttpMethod::Get, backend.url("/refresh")), nullptr);
  }
  // Counts from the requests seen before, so earlier traffic does not satisfy the wait.
  EXPECT_TRUE(backend.waitForRequests(before + platform::net::HttpClient::kMaxConnectionsPerHost));
  // The transfers belong to the returned client and end with it.
  return client;
}

void AccountScreenTest::waitForReply() {
  ASSERT_TRUE(app.runUntil([] {
    auto spinner = account_forms::spinner();
    // Waits while the spinner is missing or still showing.
    return spinner && !spinner->isShowing();
  })) << "no reply came";
}

void AccountScreenTest::settle() {
  // Background work posts to the main loop, whose tasks may hand work to the background again.
  do {
    app.process().waitForBackgroundWork();
  } while (app.runUntilIdle() > 0);
}

void AccountScreenTest::advanceSeconds(int seconds) {
  for (int i = 0; i < seconds; ++i) {
    // One second at a time, so each timer tick's work is settled before the next tick, as a
    // countdown needs.
    app.advance(std::chrono::seconds(1));
    settle();
  }
}

std::optional<std::string> AccountScreenTest::takeAlert() {
  app.runUntilIdle();
  auto alert = ui::findFirst<ui::AlertView>();
  if (!alert) return std::nullopt;
  std::string title = alert->title();
  // Fails the test when the alert has no "确定" to tap.
  EXPECT_ACTS(ui::tapText("确定", alert.get()));
  app.runUntilIdle();
  return title;
}

std::string AccountScreenTest::alertMessage() const {
  auto alert = ui::findFirst<ui::AlertView>();
  return alert ? alert->message() : std::string();
}

std::optional<std::string> AccountScreenTest::toastText() const {
  auto toasts = CustomToastView::toastForView(*window);
  if (toasts.empty()) return std::nullopt;
  // The last toast in the list is the one reported.
  return toasts.back()->textLabel()->text();
}

}  // namespace velmo_test
