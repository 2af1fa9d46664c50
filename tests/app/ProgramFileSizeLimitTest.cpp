// `velmo` itself under a file-size limit (`ulimit -f`), in a process of its own as a shell starts it, the signal
// such a limit sends as the shell leaves it: a write past the limit is a full disk that comes sooner. A chat photo
// past it is refused in words, by the phone that would keep it and by the development server a local client uploads
// it to, and `velmo` goes on answering commands. A chat message the chat store cannot keep shows failed, is said,
// is not sent, and the next launch shows nothing of it as sent. A login the phone cannot keep, a registration's
// included, names the phone's storage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ChatBubbles.h"
#include "ProgramFixture.h"
#include "VelmoThroughPipes.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"
#include "support/FieldPosts.h"

namespace {

class ProgramFileSizeLimitTest : public velmo_test::ProgramFixture {};

// `velmo` with no file of it growing past `bytes`.
class VelmoUnderAFileSizeLimit : public velmo_test::VelmoThroughPipes {
 public:
  VelmoUnderAFileSizeLimit(const std::filesystem::path& home, rlim_t bytes) : VelmoThroughPipes(home, bytes) {}
};

// A camera picture of noise, which no JPEG makes much smaller: the app's copy of it (a JPEG at half quality) takes
// more than a megabyte.
std::string noisePicture(int width, int height) {
  ui::Bitmap bitmap(width, height);
  std::mt19937 random(7);
  for (auto& pixel : bitmap.pixels) pixel = 0xFF000000u | (random() & 0xFFFFFFu);
  return ui::jpegRepresentation(ui::Image(std::move(bitmap), 1), 0.9).value_or("");
}

// Under a limit of 1 MiB a file, which every other file of the run keeps within: the person's photo in the merchant's
// room is refused "图片保存失败" and not sent; a local client's upload of a chat photo to the development server is
// refused "文件保存失败"; velmo answers the next command and ends as asked, not by the limit's signal.
TEST_F(ProgramFileSizeLimitTest, APhotoPastTheLimitIsRefusedInWordsAndVelmoGoesOn) {
  seenTheGuide();
  const std::string photo = noisePicture(2000, 1500);
  ASSERT_GT(photo.size(), size_t{2} << 20);
  ASSERT_LT(photo.size(), size_t{4} << 20) << "within what the server takes of a chat file";
  const auto photoFile = home / "noise.jpg";
  ASSERT_TRUE(platform::fs::writeFileAtomically(photoFile, photo));

  VelmoUnderAFileSizeLimit velmo(home, rlim_t{1} << 20);
  ASSERT_TRUE(velmo.started());
  const std::string server = velmo.lineAfter("development server: ");
  ASSERT_FALSE(server.empty()) << velmo.printed();
  ASSERT_TRUE(velmo.waitFor("TabBarButton")) << velmo.printed();

  for (const char* line : {"tap 我的", "open LoginViewController", "type #login.phone 13800000000",
                           "type #login.password velmo2026", "tap #login.submit", "wait 5", "tap 商家",
                           "tap #business.chat", "wait 3", "tap #inputBar.multiMedia", "tap [icon_chatpanel_camere]"}) {
    velmo.typeLine(line);
  }
  velmo.typeLine("pick camera " + photoFile.string());
  if (!velmo.waitFor("\"图片保存失败\"")) {
    const auto status = velmo.waitForStatus(std::chrono::seconds(10));
    FAIL() << "the phone did not refuse the photo in words"
           << (status && WIFSIGNALED(*status) ? ": velmo was ended by signal " + std::to_string(WTERMSIG(*status)) : "")
           << "\n"
           << velmo.printed();
  }

  {
    const platform::Process signer({{}, bundle(), platform::ClockKind::Manual});
    httplib::Client client(server);
    const std::string token = velmo_test::demoAccountToken(client);
    ASSERT_FALSE(token.empty());
    const platform::Json reply =
        velmo_test::routerReply(client, "tarka.velmo.chat.file.upload", {{"contentType", "image/*"}},
                                velmo_test::Body::Multipart, token, photo);
    EXPECT_NE(reply.dump().find("文件保存失败"), std::string::npos) << reply.dump();
  }

  velmo.typeLine("screen");
  EXPECT_TRUE(velmo.waitFor("\"Velmo咖啡(科技园店)(5)\"")) << "velmo answers the next command\n" << velmo.printed();
  velmo.typeLine("quit");
  const auto status = velmo.waitForStatus(std::chrono::seconds(60));
  ASSERT_TRUE(status) << velmo.printed();
  EXPECT_FALSE(WIFSIGNALED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

// Under a limit of 128 KiB a file the chat store opens, but none of its saves gets through: each text the person
// sends to 李雷, found among the room's 最近活跃成员, shows the failed mark, the person is told in words, none of it
// reaches 李雷 (the single chat the messaging service holds, which 李雷's own words in it show is the one read, has
// none of them), and the next launch on the same home, without the limit, shows none as sent. The room opened in
// that first session, whose history and whose message said meanwhile the store could not keep, shows both at that
// launch, as the service holds them.
TEST_F(ProgramFileSizeLimitTest, ChatTextsTheStoreCannotKeepShowFailedAreNotSentAndNotShownSentNextLaunch) {
  seenTheGuide();
  const std::vector<std::string> texts = {"存不下的第一条", "存不下的第二条", "存不下的第三条"};
  const std::string saidByLiLei = "李雷这边说的";
  const std::string saidInTheRoom = "满盘时店里有人说";
  {
    VelmoUnderAFileSizeLimit velmo(home, rlim_t{128} << 10);
    ASSERT_TRUE(velmo.started());
    const std::string server = velmo.lineAfter("development server: ");
    ASSERT_FALSE(server.empty()) << velmo.printed();
    // The single chat is read as one of its members, the account the phone logs into: 李雷 has no login. Logged in
    // before the phone is, so that the server tells the phone of no login elsewhere.
    const platform::Process signer({{}, bundle(), platform::ClockKind::Manual});
    httplib::Client client(server);
    const std::string token = velmo_test::demoAccountToken(client);
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(velmo.waitFor("TabBarButton")) << velmo.printed();
    for (const char* line : {"tap 我的", "open LoginViewController", "type #login.phone 13800000000",
                             "type #login.password velmo2026", "tap #login.submit", "wait 5"}) {
      velmo.typeLine(line);
    }
    for (const auto& line : velmo_test::toLiLeisChatThroughTheRoom()) velmo.typeLine(line);
    for (const auto& text : texts) {
      velmo.typeLine("type #inputBar.text " + text);
      velmo.typeLine("return #inputBar.text");
      velmo.typeLine("wait 1");
    }
    velmo.typeLine("peer u-2002 say g-1001 " + saidInTheRoom);
    velmo.typeLine("wait 1");
    // 李雷 writes in the single chat, made now if the phone made none, once the texts have had their time.
    velmo.typeLine("peer u-3001 say me " + saidByLiLei);
    const std::string chat = velmo.lineAfter("u-3001 sent in ");
    ASSERT_FALSE(chat.empty()) << velmo.printed();
    const std::string log =
        velmo_test::routerReply(client, "tarka.velmo.chat.log.get", {{"convId", chat}, {"limitNum", "50"}},
                                velmo_test::Body::Form, token)
            .dump();
    ASSERT_TRUE(shows(log, saidByLiLei)) << "the chat with 李雷 on the service\n" << log;
    for (const auto& text : texts) EXPECT_FALSE(shows(log, text)) << text << " reached 李雷\n" << log;
    velmo.typeLine("screen");
    velmo.typeLine("quit");
    const auto status = velmo.waitForStatus(std::chrono::seconds(120));
    ASSERT_TRUE(status) << velmo.printed();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << velmo.printed();
    const std::string& printed = velmo.printed();
    // The last screen printed: the app's window, then the keyboard's over it.
    const size_t keyboard = printed.rfind("Window (");
    ASSERT_NE(keyboard, std::string::npos) << printed;
    const size_t app = printed.rfind("Window (", keyboard - 1);
    ASSERT_NE(app, std::string::npos) << printed;
    const std::string screen = printed.substr(app);
    ASSERT_TRUE(shows(screen, "\"李雷\"")) << "the chat with 李雷 is open\n" << screen;
    for (const auto& text : texts) {
      EXPECT_TRUE(velmo_test::showsFailed(screen, text)) << text << "\n" << screen;
      EXPECT_FALSE(velmo_test::showsSent(screen, text)) << text << "\n" << screen;
    }
    EXPECT_TRUE(shows(printed, "\"聊天记录保存失败，请检查手机存储空间\"")) << printed;
  }

  // The launch logs the kept account in again.
  start();
  run("wait 3");
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("#chatRoom.option")) << program->screen();
  run("wait 1");
  const std::string room = program->screen();
  // The newest message of the history the join handed over, and what was said later.
  EXPECT_TRUE(shows(room, "\"连上店内WiFi领8折券 <满30可用> & 周末买一送一\"")) << room;
  EXPECT_TRUE(shows(room, "\"" + saidInTheRoom + "\"")) << room;
  run("back");
  for (const auto& line : velmo_test::toLiLeisChatThroughTheRoom()) run(line);
  ASSERT_TRUE(waitForScreen("#chatRoom.settings")) << program->screen();
  const std::string screen = program->screen();
  ASSERT_TRUE(shows(screen, "\"李雷\"")) << screen;
  for (const auto& text : texts) EXPECT_FALSE(velmo_test::showsSent(screen, text)) << text << "\n" << screen;
}

// Texts said in the merchant's room with the network gone, each under a limit that lets the chat store's log grow
// by less than the one before (from fourteen of its 4 KiB pages down to one), set on the running `velmo` as the
// text is sent: some texts are kept whole, one has its first save kept and its failed state refused, the rest are
// not kept at all. Every one shows failed in the run; the next launch, with no limit, shows every one it has failed
// and none sent, and none reached the messaging service.
TEST_F(ProgramFileSizeLimitTest, RoomTextsWithTheNetworkGoneShowFailedNowAndAtTheNextLaunch) {
  seenTheGuide();
  std::vector<std::string> texts;
  {
    velmo_test::VelmoThroughPipes velmo(home);
    ASSERT_TRUE(velmo.started());
    ASSERT_TRUE(velmo.waitFor("TabBarButton")) << velmo.printed();
    for (const char* line : {"tap 我的", "open LoginViewController", "type #login.phone 13800000000",
                             "type #login.password velmo2026", "tap #login.submit", "wait 5", "tap 商家",
                             "tap #business.chat", "wait 3", "network none"}) {
      velmo.typeLine(line);
    }
    velmo.typeLine("# in the room");
    const auto log = home / "Documents" / "VelmoChatModel.sqlite-wal";
    // A page of the log and the frame header before it.
    constexpr rlim_t kFrame = 4096 + 24;
    for (rlim_t frames = 14; frames >= 1; --frames) {
      // Every line before has run once the screen the last one printed is read.
      velmo.typeLine("screen");
      ASSERT_TRUE(velmo.waitFor(texts.empty() ? "\"Velmo咖啡(科技园店)(5)\"" : "\"" + texts.back() + "\""))
          << velmo.printed();
      std::error_code error;
      const auto size = std::filesystem::file_size(log, error);
      ASSERT_FALSE(error) << log;
      const rlimit limit{static_cast<rlim_t>(size) + frames * kFrame, RLIM_INFINITY};
      ASSERT_EQ(::prlimit(velmo.pid(), RLIMIT_FSIZE, &limit, nullptr), 0) << std::strerror(errno);
      texts.push_back("断网时说的第" + std::to_string(15 - frames) + "句");
      velmo.typeLine("type #inputBar.text " + texts.back());
      velmo.typeLine("return #inputBar.text");
    }
    velmo.typeLine("screen");
    ASSERT_TRUE(velmo.waitFor("\"" + texts.back() + "\"")) << velmo.printed();
    velmo.typeLine("quit");
    const auto status = velmo.waitForStatus(std::chrono::seconds(120));
    ASSERT_TRUE(status) << velmo.printed();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << velmo.printed();
    // Each text as the screen printed right after it was sent.
    const std::string& printed = velmo.printed();
    for (const auto& text : texts) {
      // From the first line that shows its bubble on.
      size_t line = 0;
      while (line < printed.size()) {
        const size_t end = std::min(printed.find('\n', line), printed.size());
        const std::string_view shown(printed.data() + line, end - line);
        if (shown.find("Label (") != std::string_view::npos && shown.find("\"" + text + "\"") != std::string_view::npos) {
          break;
        }
        line = end + 1;
      }
      ASSERT_LT(line, printed.size()) << text << "\n" << printed;
      const std::string after = printed.substr(line);
      EXPECT_TRUE(velmo_test::showsFailed(after, text)) << text << "\n" << printed;
      EXPECT_FALSE(velmo_test::showsSent(after, text)) << text << "\n" << printed;
    }
  }
  for (const char* kept : {"messaging.json", "messaging.journal"}) {
    const std::string held = platform::fs::readFile(home / "DevServer" / kept).value_or("");
    for (const auto& text : texts) EXPECT_FALSE(shows(held, text)) << text << " reached the service (" << kept << ")";
  }

  start();
  run("wait 3");
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  // The whole list, half a screen at a time from its end.
  std::string screens = program->screen();
  for (int i = 0; i < 12; ++i) screens += run("swipe down");
  // A text the store never kept is not there; every other is there failed. The first was kept whole.
  EXPECT_TRUE(shows(screens, "\"" + texts.front() + "\"")) << screens;
  for (const auto& text : texts) {
    if (shows(screens, "\"" + text + "\"")) {
      EXPECT_TRUE(velmo_test::showsFailed(screens, text)) << text << "\n" << screens;
    }
    EXPECT_FALSE(velmo_test::showsSent(screens, text)) << text << "\n" << screens;
  }
}

// Under a limit of 16 KiB a fresh chat store cannot keep its own tables: a number registered, whose registration logs it in, and
// the login with the password it then sets through "忘记密码?" are each said to be logins the phone's storage could
// not keep, not a failure of the network. The development server keeps the account all the same.
TEST_F(ProgramFileSizeLimitTest, ARegistrationAndALoginWithANewPasswordThePhoneCannotKeepNameItsStorage) {
  seenTheGuide();
  VelmoUnderAFileSizeLimit velmo(home, rlim_t{16} << 10);
  ASSERT_TRUE(velmo.started());
  ASSERT_TRUE(velmo.waitFor("TabBarButton")) << velmo.printed();
  // With no choice made on 完善资料, 提交 logs the new account in at once.
  for (const char* line :
       {"tap 我的", "open LoginViewController", "tap 注册", "type #register.phone 13900000001", "tap #register.getCode",
        "tap #register.code", "tap #keyboard.code", "tap 下一步", "wait 2", "type #registerInfo.nickName 新朋友",
        "type #registerInfo.password secret1", "tap 完成", "wait 2", "tap 提交", "wait 5", "open LoginViewController",
        "tap 忘记密码?", "type #register.phone 13900000001", "tap #register.getCode", "tap #register.code",
        "tap #keyboard.code", "tap 下一步", "wait 2", "type #setPassword.password fresh-pass",
        "type #setPassword.confirm fresh-pass", "tap 完成", "wait 2", "type #login.phone 13900000001",
        "type #login.password fresh-pass", "tap #login.submit", "wait 5", "quit"}) {
    velmo.typeLine(line);
  }
  const auto status = velmo.waitForStatus(std::chrono::seconds(90));
  ASSERT_TRUE(status) << velmo.printed();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << velmo.printed();
  const std::string& printed = velmo.printed();
  const std::string notKept = "\"登录成功，但手机存储空间不足，登录信息未能保存\"";
  const std::string account = "\"账号:13900000001\"";
  // The registration's last screen, the password's recovery and the login screen it goes back to, in that order.
  const size_t registered = printed.find("\"完善资料\"");
  const size_t recovery = printed.find("\"找回密码\"");
  const size_t newPassword = printed.rfind("\"找回密码\"");
  ASSERT_TRUE(registered != std::string::npos && recovery != std::string::npos && registered < recovery) << printed;
  const std::string registration = printed.substr(registered, recovery - registered);
  EXPECT_TRUE(shows(registration, notKept)) << "the registration's login\n" << registration;
  EXPECT_TRUE(shows(registration, account)) << registration;
  // Gone before the new password is set: the words after it are the login's own.
  EXPECT_FALSE(shows(printed.substr(recovery, newPassword - recovery), notKept)) << printed;
  const std::string login = printed.substr(newPassword);
  EXPECT_TRUE(shows(login, notKept)) << "the login with the new password\n" << login;
  EXPECT_TRUE(shows(login, account)) << login;
  EXPECT_FALSE(shows(printed, "请检查网络设置")) << printed;
  const std::string kept = platform::fs::readFile(home / "DevServer" / "profiles.json").value_or("");
  EXPECT_TRUE(shows(kept, "13900000001")) << "the server keeps the account\n" << kept;
}

}  // namespace
