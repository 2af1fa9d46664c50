// A fresh app container for each test of the `velmo` program, the program on the manual clock against its
// embedded development server, and the few ways the tests drive it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/Program.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Process.h"

namespace velmo_test {

class ProgramFixture : public ::testing::Test {
 protected:
  ProgramFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-program-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    home = pattern;
  }
  ~ProgramFixture() override {
    program.reset();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  static std::filesystem::path bundle() { return std::filesystem::path(VELMO_SOURCE_DIR) / "resources"; }

  // Any free port: tests run side by side, each with its own server.
  velmo_app::ProgramOptions options() const {
    velmo_app::ProgramOptions o;
    o.home = home;
    o.bundle = bundle();
    o.fast = true;
    o.port = 0;
    return o;
  }

  // A container in which the guide was seen: this version is recorded and the first launch is over.
  void seenTheGuide() {
    platform::Process process({home, bundle(), platform::ClockKind::Manual});
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(*platform::Bundle::main().infoString("CFBundleShortVersionString"), "appVersion");
    defaults.setString(*platform::Bundle::main().infoString("CFBundleVersion"), "appBuild");
    defaults.setBool(false, "isFirstLaunch");
    defaults.synchronize();
  }

  // Starts the program with errors kept apart from what the app shows.
  void start(velmo_app::ProgramOptions o) {
    program = std::make_unique<velmo_app::Program>(std::move(o), out, err);
    ASSERT_TRUE(program->start()) << out.str() << err.str();
  }
  void start() { start(options()); }

  // One command: what it printed, and what it came to.
  std::string run(const std::string& command, velmo_app::Outcome expected = velmo_app::Outcome::Done) {
    out.str("");
    err.str("");
    EXPECT_EQ(program->execute(command), expected) << command << "\n" << out.str() << err.str();
    return out.str();
  }

  // Types the number and the password into the login screen on top and submits them.
  void submitLogin(const std::string& phone, const std::string& password) {
    run("type #login.phone " + phone);
    run("type #login.password " + password);
    run("tap #login.submit");
  }
  // Logs in from the 我的 tab's login screen, not waiting for the reply.
  void logInWith(const std::string& phone, const std::string& password) {
    run("tap 我的");
    run("open LoginViewController");
    submitLogin(phone, password);
  }
  // Logs the demo account in from the 我的 tab's login screen and lets the app run the seconds after it.
  void logInAsDemo(int seconds = 5) {
    logInWith("13800000000", "velmo2026");
    run("wait " + std::to_string(seconds));
  }

  // The phone contacts screen of the logged-in account, the address book allowed as the script answers the phone's
  // question: the matching request is on its way.
  void openMatchedContacts() {
    run("open AddFriendViewController");
    run("tap 添加手机通讯录好友");
    run("tap #uploadAddress.upload");
    run("contacts allow");
  }

  // The default device as `change` leaves it, in a file of the home named `name`; its photos and camera movie still
  // found where the device's folder keeps them.
  std::filesystem::path changedDevice(const std::string& name, const std::function<void(platform::Json&)>& change) {
    const auto devices = std::filesystem::path(VELMO_SOURCE_DIR) / "devices";
    std::ifstream in(devices / "default.json");
    std::stringstream text;
    text << in.rdbuf();
    auto profile = platform::parseJson(text.str());
    EXPECT_TRUE(profile && profile->is_object());
    if (!profile) return {};
    platform::Json& device = *profile;
    device["cameraMovie"] = (devices / device["cameraMovie"].get<std::string>()).string();
    for (auto& photo : device["photos"]) photo = (devices / photo.get<std::string>()).string();
    change(device);
    const auto file = home / name;
    std::ofstream(file) << device.dump();
    return file;
  }

  // The code the keyboard offers typed into the code field, and 下一步: what the screen then shows.
  std::string answerTheOfferedCode() {
    run("tap #register.code");
    run("tap #keyboard.code");
    run("tap 下一步");
    return run("wait 2");
  }
  // The registration's details, with the service terms read and agreed to, up to the profile's screen.
  void enterRegistrationDetails(const std::string& nickName, const std::string& password) {
    run("type #registerInfo.nickName " + nickName);
    run("type #registerInfo.password " + password);
    run("tap #registerInfo.terms");
    run("back");
    run("tap 完成");
    run("wait 2");
  }
  // Logs the account out from the settings screen of the 我的 tab.
  void logOut() {
    run("tap 我的");
    run("tap #me.settings");
    run("tap #settings.logout");
    run("tap 确定");
    run("wait 2");
  }

  // Registers the number from the 我的 tab's login screen with the code the phone was sent, as the tour does, and
  // completes the profile, with the library's `photo` when given, which a woman's gender submits: the new account
  // is logged in.
  void registerNumber(const std::string& phone, const std::string& nickName, const std::string& password,
                      const std::string& photo = "") {
    run("tap 我的");
    run("open LoginViewController");
    run("tap 注册");
    run("type #register.phone " + phone);
    run("tap #register.getCode");
    answerTheOfferedCode();
    enterRegistrationDetails(nickName, password);
    if (!photo.empty()) {
      run("tap #profile.headImage");
      run("tap 本地照片");
      run("pick photo " + photo);
    }
    run("tap #profile.female");
    run("tap 提交");
    run("wait 3");
  }

  // "忘记密码?" from the 我的 tab's login screen with the number's accepted code, up to the new password's screen;
  // what that screen printed.
  std::string askForANewPassword(const std::string& phone) {
    run("tap 我的");
    run("open LoginViewController");
    run("tap 忘记密码?");
    run("type #register.phone " + phone);
    run("tap #register.getCode");
    // The code the text message brought, as the keyboard offers it in the code field.
    run("tap #register.code");
    run("tap #keyboard.code");
    run("tap 下一步");
    return run("wait 2");
  }
  // The number's password set anew, then logged in with it from the login screen that follows.
  void setANewPasswordAndLogIn(const std::string& phone, const std::string& password) {
    askForANewPassword(phone);
    run("type #setPassword.password " + password);
    run("type #setPassword.confirm " + password);
    run("tap 完成");
    run("wait 2");
    submitLogin(phone, password);
    run("wait 5");
  }

  // The logged-in account's id; empty when nobody is logged in.
  std::string loggedInId() {
    platform::Process::Scope in(program->process());
    auto& session = AppDataService::instance();
    if (!session.isLogin()) return {};
    auto profile = session.userInfo();
    return profile && profile->userId ? *profile->userId : std::string();
  }

  // Runs the program a little at a time until the screen shows the text.
  bool waitForScreen(const std::string& text) {
    for (int turn = 0; turn < 100; ++turn) {
      if (program->screen().find(text) != std::string::npos) return true;
      program->wait(0.2);
    }
    return false;
  }

  static bool shows(const std::string& printed, const std::string& text) {
    return printed.find(text) != std::string::npos;
  }

  std::filesystem::path home;
  std::ostringstream out;
  std::ostringstream err;
  std::unique_ptr<velmo_app::Program> program;
};

// The program's folder is the process's: given back however the test ends.
struct InFolder {
  explicit InFolder(const std::filesystem::path& folder) : before(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  std::filesystem::path before;
};

// `velmo` as a shell runs it, in this process: its exit status, standard output and standard error.
struct VelmoRun {
  int status;
  std::string out;
  std::string err;
};
inline VelmoRun runVelmoAsAShellWould(std::vector<std::string> args) {
  args.insert(args.begin(), "velmo");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = velmo_app::runVelmo(static_cast<int>(argv.size()), argv.data());
  std::string printed = ::testing::internal::GetCapturedStdout();
  return {status, std::move(printed), ::testing::internal::GetCapturedStderr()};
}

}  // namespace velmo_test
