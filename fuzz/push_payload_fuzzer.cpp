// Push payloads as the push service delivers them, to an app that has launched. The first byte says whether the
// app is in front or in the background when the payload arrives and whether it arrives through the
// application (as the system hands it over) or straight to the push manager; the rest is the payload's JSON.
#include <cstdint>
#include <memory>

#include "FuzzProcess.h"
#include "core/network/CoreReplyModels.h"
#include "core/storage/DBHelper.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "shell/PushManager.h"

namespace {

// Stored notices are dropped this often, so that a long run's database stays small.
constexpr int kInputsPerDatabase = 2000;

std::shared_ptr<AppDelegate> launch() {
  auto& app = velmo_fuzz::process();
  registerCoreReplyModels();
  // Offline, and every server on a closed loopback port: nothing an input starts leaves the machine.
  platform::Device::current().updateProfile(
      [](platform::DeviceProfile& p) { p.reachability = platform::NetworkReachability::None; });
  for (const char* name : {"ROUTER_BASE_URL", "ROUTER_UPLOAD_URL", "APP_SERVER_BASE_URL", "IP_GEO_BASE_URL",
                           "PUSH_PAGE_BASE_URL", "BINDING_CHECK_BASE_URL", "OFFICIAL_SITE_URL", "MERCHANT_SITE_URL"}) {
    platform::Settings::shared().override(name, "http://127.0.0.1:9");
  }
  auto delegate = std::make_shared<AppDelegate>();
  ui::Application::shared().setDelegate(delegate);
  ui::Application::shared().launch();
  app.runUntilIdle();
  DBHelper::instance().upgradeDB();
  return delegate;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::shared_ptr<AppDelegate> delegate = launch();
  static int inputs = 0;
  if (size == 0) return 0;
  auto payload = platform::parseJson(velmo_fuzz::text(data + 1, size - 1));
  if (!payload) return 0;

  auto& application = ui::Application::shared();
  const bool inFront = application.applicationState() == ui::ApplicationState::Active;
  if ((data[0] & 1) && !inFront) application.enterForeground();
  if (!(data[0] & 1) && inFront) application.enterBackground();
  if (data[0] & 2) {
    application.receiveRemoteNotification(*payload);
  } else {
    PushManager::instance().handlePushInfo(*payload);
  }
  velmo_fuzz::process().runUntilIdle();
  if (++inputs % kInputsPerDatabase == 0) DBHelper::instance().upgradeDB();
  return 0;
}
