#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "core/network/CoreReplyModels.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "platform/device/Device.h"
#include "platform/settings/Settings.h"
#include "support/FakeBackend.h"
#include "support/TestProcess.h"

namespace velmo_test {

// What one facade call handed its completion.
struct FacadeOutcome {
  int calls = 0;
  bool success = false;
  std::optional<std::string> message;
  ReplyObject reply;
};

// A Process whose every host setting points at one fake backend, on WiFi with a joined router.
class FacadeTest : public ProcessTest {
 protected:
  static constexpr const char* kRouterAddress = "00:1e:08:a2:03:0f";

  FacadeTest() { setUpProcess(); }

  // As the app launched again over the same container: the hosts point at the backend again.
  void relaunch() {
    app.relaunch();
    setUpProcess();
  }

  void setUpProcess() {
    registerCoreReplyModels();
    NetworkStatus::set(NetworkStatus::kWiFi);
    auto& settings = platform::Settings::shared();
    backend.serveTheServiceHosts();
    settings.override("ROUTER_UPLOAD_URL", backend.url("/upload/forward/api/rest/router"));
    joinRouter(kRouterAddress);
  }

  static void joinRouter(std::optional<std::string> bssid) {
    platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
      p.reachability = bssid ? platform::NetworkReachability::WiFi : platform::NetworkReachability::Cellular;
      p.currentNetworks.clear();
      if (bssid) p.currentNetworks["en0"] = platform::NetworkInfo{"VELMO-Cafe", *bssid};
    });
  }

  InterfaceManager::Completion record(FacadeOutcome& o) {
    return [&o](bool success, std::optional<std::string> message, ReplyObject reply) {
      ++o.calls;
      o.success = success;
      o.message = std::move(message);
      o.reply = std::move(reply);
    };
  }

  // Makes the call and runs the loop until its completion came.
  FacadeOutcome call(const std::function<void(InterfaceManager::Completion)>& start) {
    FacadeOutcome o;
    start(record(o));
    EXPECT_TRUE(app.runUntil([&] { return o.calls > 0; })) << "no completion";
    return o;
  }

  FakeBackend backend;
};

}  // namespace velmo_test
