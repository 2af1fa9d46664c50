// The health and scan screens on a navigation stack in the key window, a logged-in user, the device on WiFi,
// and the scale's router methods answered by the fake backend method by method. Wall time is Sunday
// 13 December 2026, 10:00 in Shanghai; time runs on the manual clock and replies arrive over loopback.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accounts/AccountScreenTest.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"

namespace velmo_test {

class HealthScreenTest : public AccountScreenTest {
 protected:
  static constexpr const char* kHistory = "tarka.steelyard.history.data.get";
  static constexpr const char* kBasic = "tarka.steelyard.basic.data.get";
  static constexpr const char* kScan = "tarka.steelyard.scan.qr.code";
  static constexpr const char* kCurrent = "tarka.steelyard.current.data.get";

  HealthScreenTest();
  ~HealthScreenTest() override;

  // The reply of every later call of that router method.
  void answer(const std::string& method, Reply reply);
  // Runs the loop until the method was called `count` times and its replies are in (the loop idle after).
  void waitForCalls(const std::string& method, size_t count);
  // Runs the loop until that many alerts show (one at a time: those after it wait their turn).
  void waitForAlerts(size_t count);
  std::vector<std::shared_ptr<ui::AlertView>> alerts() const;
  std::vector<std::string> alertMessages() const;
  // Taps "确定" on the alert on the screen (the newest, were there several) and lets the app react.
  void dismissNewestAlert();

  // A QR code of `text` as a picture.
  static ui::ImagePtr codePicture(const std::string& text);

 private:
  std::mutex mutex_;
  std::map<std::string, Reply> replies_;
};

}  // namespace velmo_test
