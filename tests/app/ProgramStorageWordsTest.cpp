// What a person is told when the phone or its server could not keep something, read where the person reads it: the
// words on the screen, drawn where nothing covers them (above the keyboard while it is up), for a text the chat
// store did not keep, a voice the recorder could not write, a profile change, a chat the messaging service could
// not make, a point the server did not keep and logins the phone could not keep.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "ProgramPicture.h"
#include "Unwritable.h"
#include "VelmoThroughPipes.h"
#include "platform/ui/Image.h"
#include "shell/AutoLogin.h"

namespace {

constexpr const char* kStoreFailedText = "聊天记录保存失败，请检查手机存储空间";
constexpr const char* kVoiceNotKeptText = "语音保存失败，请检查手机存储空间";
constexpr const char* kChangeNotKeptText = "修改成功，但手机存储空间不足，资料未能保存在手机上";
// The keyboard's top while it is up on the 320 × 568 screen.
constexpr double kKeyboardTop = 352;

class ProgramStorageWordsTest : public velmo_test::ProgramFixture {
 protected:
  // The frame of the last toast the screen's text lists.
  static std::optional<ui::Rect> toastFrame(const std::string& screen) {
    static const std::regex toast(R"(CustomToastView \(([-0-9.]+),([-0-9.]+),([-0-9.]+),([-0-9.]+)\))");
    std::optional<ui::Rect> last;
    for (std::sregex_iterator it(screen.begin(), screen.end(), toast), end; it != end; ++it) {
      last = ui::Rect(std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]));
    }
    return last;
  }

  // The toast the screen lists last is drawn in the picture: its dark panel, with light letters on it, fills its
  // frame (keys drawn over it would be light grey).
  static void expectToastDrawn(const ui::Image& picture, const std::string& screen) {
    const auto frame = toastFrame(screen);
    ASSERT_TRUE(frame) << screen;
    const ui::Rect inner(frame->x() + 6, frame->y() + 4, frame->width() - 12, frame->height() - 8);
    const int all = velmo_test::pixelsIn(picture, inner, [](const ui::Color&) { return true; });
    const int panel = velmo_test::pixelsIn(picture, inner, velmo_test::isDark);
    const int letters = velmo_test::pixelsIn(picture, inner, velmo_test::isLight);
    EXPECT_GT(panel, all / 2) << "the toast's panel at " << frame->x() << "," << frame->y() << "\n" << screen;
    EXPECT_GT(letters, 20) << "the toast's words at " << frame->x() << "," << frame->y() << "\n" << screen;
  }

  // The chat store moved from its name: every save of it fails, as on a full disk, until it is put back.
  class StoreAside {
   public:
    explicit StoreAside(const std::filesystem::path& home) : file_(home / "Documents" / "VelmoChatModel.sqlite") {
      std::filesystem::rename(file_, aside());
    }
    ~StoreAside() { std::filesystem::rename(aside(), file_); }
    StoreAside(const StoreAside&) = delete;
    StoreAside& operator=(const StoreAside&) = delete;

   private:
    std::filesystem::path aside() const { return file_.string() + ".aside"; }
    std::filesystem::path file_;
  };

  // The demo account's card of 李雷, from its friends.
  void openLiLeisCard() {
    run("open FriendListViewController");
    ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
    run("tap 李雷");
    ASSERT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
  }

  ui::ImagePtr picture() { return velmo_test::savedScreen(*program, home / "screen.png"); }
};

// A text sent with the Send key, the store not keeping it: the words stand above the keys, which stay up, drawn
// there on their dark panel. A change of the profile the store does not keep says that it is not kept.
TEST_F(ProgramStorageWordsTest, WordsShownWhileTheKeyboardIsUpStandAboveItAndAProfileChangeNotKeptSaysSo) {
  seenTheGuide();
  start();
  logInAsDemo();
  openLiLeisCard();
  run("tap #friendInfo.send");
  ASSERT_TRUE(waitForScreen("#chatRoom.settings")) << program->screen();
  run("type #inputBar.text 存不下的话");
  {
    const StoreAside aside(home);
    run("return #inputBar.text");
  }
  const std::string screen = program->screen();
  ASSERT_TRUE(shows(screen, "PeripheralHostView (0,352,320,216)")) << "the keyboard is up\n" << screen;
  ASSERT_TRUE(shows(screen, std::string("\"") + kStoreFailedText + "\"")) << screen;
  const auto frame = toastFrame(screen);
  ASSERT_TRUE(frame) << screen;
  EXPECT_EQ(frame->maxY(), kKeyboardTop - 100) << "100 points above the keys, as above the screen's foot";
  const auto shown = picture();
  ASSERT_TRUE(shown);
  expectToastDrawn(*shown, screen);

  // The chat stands right on the tab's own screen. Each change of 个人信息 the server takes and the store does not
  // keep, by each of its screens (the nickname's, the signature's, the gender sheet and an uploaded avatar), says so.
  run("back");
  run("tap 我的");
  run("tap #me.head");
  struct Change {
    std::vector<std::string> choose;
    std::string send;
  };
  const Change changes[] = {
      {{"tap 昵称", "type #input.field 存不下的昵称"}, "tap 确定"},
      {{"tap 签名", "type #input.text 存不下的签名"}, "tap 确定"},
      {{"tap 性别"}, "tap 男"},
      {{"tap 头像", "tap 从相册中选择"}, "pick photo portrait.png"},
  };
  for (const auto& change : changes) {
    // The words of the change before have gone.
    run("wait 3");
    for (const auto& line : change.choose) run(line);
    ASSERT_FALSE(shows(program->screen(), kChangeNotKeptText)) << change.send << "\n" << program->screen();
    {
      const StoreAside aside(home);
      run(change.send);
    }
    const std::string changed = program->screen();
    ASSERT_TRUE(shows(changed, std::string("\"") + kChangeNotKeptText + "\"")) << change.send << "\n" << changed;
    const auto drawn = picture();
    ASSERT_TRUE(drawn);
    expectToastDrawn(*drawn, changed);
  }
}

// The development server's files made unwritable while `velmo` runs: a point read for is refused in the server's
// words, shown, and 发消息 on a friend's card, whose new chat the messaging service cannot keep, says why.
TEST_F(ProgramStorageWordsTest, AChatOrAPointTheServerCannotKeepSaysWhy) {
  start();
  for (const char* line : {"swipe left", "swipe left", "tap #guide.start"}) run(line);
  logInAsDemo();
  run("tap 消息");
  run("tap 通知");
  ASSERT_TRUE(waitForScreen("周末咖啡买一送一")) << program->screen();
  run("tap 周末咖啡买一送一");
  const velmo_test::Unwritable unwritable({home / "DevServer"});
  if (!unwritable.refused().empty()) {
    GTEST_SKIP() << "this machine does not let the test make a file immutable (" << unwritable.refused()
                 << "); it needs CAP_LINUX_IMMUTABLE and a file system with the flag";
  }
  run("link 阅读领墨币");
  ASSERT_TRUE(waitForScreen("\"服务器未能保存，请稍后再试\"")) << program->screen();
  const std::string refused = program->screen();
  EXPECT_TRUE(shows(refused, "[ic_actionbar_share_normal.png]")) << refused;
  EXPECT_FALSE(shows(refused, "\"墨币+1\"")) << refused;
  const auto said = picture();
  ASSERT_TRUE(said);
  expectToastDrawn(*said, refused);

  run("back");
  run("tap 我的");
  openLiLeisCard();
  const std::string card = run("tap #friendInfo.send");
  EXPECT_TRUE(shows(card, "\"详细资料\"")) << card;
  ASSERT_TRUE(shows(card, "\"服务端无法保存会话，暂时不能发消息，请您稍后再试\"")) << card;
  const auto drawn = picture();
  ASSERT_TRUE(drawn);
  expectToastDrawn(*drawn, card);
}

// Under a limit of 128 KiB a file, a voice held for 20 s (its recording passes the limit after about 8) is said not
// to be kept, never "too short", in words drawn on the screen.
TEST_F(ProgramStorageWordsTest, AVoiceTheRecorderCouldNotWriteIsSaidNotKeptNeverTooShort) {
  seenTheGuide();
  const auto errors = home / "errors.txt";
  velmo_test::VelmoThroughPipes velmo(home, rlim_t{128} << 10, errors);
  ASSERT_TRUE(velmo.started());
  ASSERT_TRUE(velmo.waitFor("TabBarButton")) << velmo.printed();
  for (const char* line : {"tap 我的", "open LoginViewController", "type #login.phone 13800000000",
                           "type #login.password velmo2026", "tap #login.submit", "wait 5",
                           "open FriendListViewController", "wait 2", "tap 李雷", "wait 2", "tap #friendInfo.send",
                           "wait 2", "tap #inputBar.voice", "mic tone", "hold #inputBar.holdToTalk 20", "png /dev/stdout",
                           "screen", "quit"}) {
    velmo.typeLine(line);
  }
  const auto status = velmo.waitForStatus(std::chrono::seconds(120));
  ASSERT_TRUE(status) << velmo.printed();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << velmo.printed();
  const std::string& printed = velmo.printed();
  EXPECT_FALSE(shows(printed, "录音时间过短")) << printed;
  const size_t start = printed.rfind("\x89PNG\r\n\x1a\n");
  const size_t end = printed.find("IEND", start);
  ASSERT_TRUE(start != std::string::npos && end != std::string::npos) << "no picture on standard output";
  const auto picture = ui::Image::withData(printed.substr(start, end + 8 - start), 2);
  ASSERT_TRUE(picture);
  const std::string screen = printed.substr(end);
  ASSERT_TRUE(shows(screen, std::string("\"") + kVoiceNotKeptText + "\"")) << screen;
  expectToastDrawn(*picture, screen);
}

// Under a limit of 4 KiB a file, less than one page of the chat store's log, the kept login of the launch and the
// one after 重新登录 each name the phone's storage, as the login screen's does, and the nickname's 确定 says the
// change the server took was not kept.
TEST_F(ProgramStorageWordsTest, TheLaunchsLoginTheOneAfterLogInAgainAndANewNicknameNameThePhonesStorage) {
  seenTheGuide();
  start();
  logInAsDemo();
  program.reset();

  velmo_test::VelmoThroughPipes velmo(home, rlim_t{4} << 10);
  ASSERT_TRUE(velmo.started());
  const std::string notKept = std::string("\"") + auto_login::kLoginNotKeptText + "\"";
  velmo.typeLine("screen");
  EXPECT_TRUE(velmo.waitFor(notKept)) << "the launch's login\n" << velmo.printed();
  for (const char* line : {"peer system logout", "tap 重新登录", "screen", "wait 3", "tap 我的", "tap #me.head",
                           "tap 昵称", "type #input.field 新的昵称", "tap 确定", "screen", "quit"}) {
    velmo.typeLine(line);
  }
  const auto status = velmo.waitForStatus(std::chrono::seconds(60));
  ASSERT_TRUE(status) << velmo.printed();
  const std::string& printed = velmo.printed();
  const size_t again = printed.find("\"重新登录\"");
  const size_t nickname = printed.rfind("\"修改昵称\"");
  ASSERT_NE(again, std::string::npos) << printed;
  ASSERT_NE(nickname, std::string::npos) << printed;
  EXPECT_NE(printed.find(notKept, again), std::string::npos) << "the login after 重新登录\n" << printed;
  EXPECT_FALSE(shows(printed, "\"登录成功\"")) << printed;
  const std::string changed = printed.substr(nickname);
  EXPECT_TRUE(shows(changed, std::string("\"") + kChangeNotKeptText + "\"")) << changed;
  EXPECT_TRUE(shows(changed, "\"新的昵称\"")) << "个人信息 shows the nickname the server took\n" << changed;
}

}  // namespace
