// A photo sent in the merchant's room through `velmo` is still there in the next run on the same home: the room
// keeps its message, and the development server the photo it names, in the home's `DevServer/chat` folder, under
// the same address.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <regex>
#include <string>

#include "ProgramFixture.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Image.h"

namespace {

class ProgramKeptFilesTest : public velmo_test::ProgramFixture {
 protected:
  ProgramKeptFilesTest() { seenTheGuide(); }
};

TEST_F(ProgramKeptFilesTest, APhotoSentInTheRoomOpensInTheNextRun) {
  start();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  run("tap #inputBar.multiMedia");
  run("tap [icon_chatpanel_camere]");
  run("pick camera portrait.png");
  run("wait 2");
  program.reset();

  // The address the room's kept message names.
  const auto kept = platform::fs::readFile(home / "DevServer" / "messaging.json");
  ASSERT_TRUE(kept);
  std::smatch named;
  ASSERT_TRUE(std::regex_search(*kept, named, std::regex(R"(/files/chat/[0-9a-f]{32}\.(jpg|png))")));
  const std::string path = named.str();

  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  std::string base;
  {
    platform::Process::Scope in(program->process());
    base = platform::Settings::shared().value("ROUTER_BASE_URL");
  }
  httplib::Client server(base);
  const auto got = server.Get(path);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200) << path;
  const auto photo = ui::Image::withData(got->body);
  ASSERT_TRUE(photo) << "the photo as it was sent";
  EXPECT_GT(photo->size().width, 0);
}

}  // namespace
