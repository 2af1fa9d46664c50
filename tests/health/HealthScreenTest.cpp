/*
 * Sets up the health-screen fixture. The constructor fixes the locale, clock, network state and
 * logged-in user, then registers one router responder that replies with whatever `answer` scripted
 * under the request's "method" form value. Tests drive the loop with `waitForCalls` and
 * `waitForAlerts` and read or dismiss alerts found in the view tree. The backend's threads and the
 * test thread share the replies map, so both lock the mutex.
 */
#include "health/HealthScreenTest.h"

#include <chrono>

#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "health/HealthLibrary.h"
#include "platform/camera/BarcodeReader.h"
#include "platform/device/Device.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ViewQuery.h"

namespace velmo_test {

using namespace std::chrono;

// The backend answers from its own threads with what this fixture holds: it stops before that is gone.
HealthScreenTest::~HealthScreenTest() { backend.stop(); }

HealthScreenTest::HealthScreenTest() {
  setUpHealthLibrary();
  platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai");
  // 02:00 UTC on 13 December 2026, which the Shanghai zone set above shows as 10:00 local.
  app.process().manualClock().setWallTime(sys_days{year{2026} / 12 / 13} + hours{2});
  platform::Device::current().updateProfile(
      [](platform::DeviceProfile& p) { p.reachability = platform::NetworkReachability::WiFi; });
  NetworkStatus::set(NetworkStatus::kWiFi);
  auto user = std::make_shared<UserInfoModel>();
  user->userId = "u1";
  AppDataService::instance().setUserInfo(user);
  backend.on("POST", "/forward/api/rest/router", Responder([this](const RecordedRequest& request) {
               std::lock_guard lock(mutex_);
               // A method with no scripted reply gets a router failure, so an unexpected call
               // still completes.
               auto found = replies_.find(request.formValue("method").value_or(""));
               return found != replies_.end() ? found->second : routerFailure("no reply scripted");
             }));
}

void HealthScreenTest::answer(const std::string& method, Reply reply) {
  std::lock_guard lock(mutex_);
  // A later answer for the same method replaces the earlier one for every call after it.
  replies_[method] = std::move(reply);
}

void HealthScreenTest::waitForCalls(const std::string& method, size_t count) {
  // A request can be recorded while its reply is still in flight, so the count alone is not
  // enough; the second wait holds until no transfer remains.
  ASSERT_TRUE(app.runUntil([&] { return routerCalls(method).size() >= count; })) << method << " was not called";
  // Its reply comes back over loopback and then runs on the main loop.
  ASSERT_TRUE(app.runUntil([] { return platform::net::HttpClient::transfersInFlight() == 0; })) << "no reply came";
  settle();
}

void HealthScreenTest::waitForAlerts(size_t count) {
  ASSERT_TRUE(app.runUntil([&] { return alerts().size() >= count; })) << "fewer than " << count << " alerts";
}

std::vector<std::shared_ptr<ui::AlertView>> HealthScreenTest::alerts() const { return ui::findAll<ui::AlertView>(); }

std::vector<std::string> HealthScreenTest::alertMessages() const {
  std::vector<std::string> messages;
  for (const auto& alert : alerts()) messages.push_back(alert->message());
  return messages;
}

void HealthScreenTest::dismissNewestAlert() {
  auto shown = alerts();
  ASSERT_FALSE(shown.empty()) << "no alert to dismiss";
  auto button = shown.back()->buttonAtIndex(0);
  ASSERT_TRUE(button);
  EXPECT_ACTS(ui::tap(*button));
  app.runUntilIdle();
}

ui::ImagePtr HealthScreenTest::codePicture(const std::string& text) {
  auto code = platform::camera::makeQRCode(text, 240);
  if (!code) return nullptr;
  // At scale 1 the 240-pixel code is 240 points wide.
  return std::make_shared<const ui::Image>(std::move(*code), 1);
}

}  // namespace velmo_test
