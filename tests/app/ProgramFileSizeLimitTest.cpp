// `velmo` itself under a file-size limit (`ulimit -f`), in a process of its own as a shell starts it, the signal
// such a limit sends as the shell leaves it: a write past the limit is a full disk that comes sooner. A chat photo
// past it is refused in words, by the phone that would keep it and by the development server a local client uploads
// it to, and `velmo` goes on answering commands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "VelmoChild.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"
#include "support/FieldPosts.h"

extern char** environ;

namespace {

class ProgramFileSizeLimitTest : public velmo_test::ProgramFixture {};

// `velmo --home HOME --port 0 --fast` with no file of it growing past `bytes`, its standard output and error read
// together as they come, its input the test's.
class VelmoUnderAFileSizeLimit : public velmo_test::VelmoChild {
 public:
  VelmoUnderAFileSizeLimit(const std::filesystem::path& home, rlim_t bytes) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      return;
    }
    std::vector<std::string> args = {VELMO_PROGRAM, "--home", home.string(), "--port", "0", "--fast"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const rlimit limit{bytes, bytes};
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The signal as a shell leaves it to the programs it starts: whatever the program does with it is its own.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGXFSZ, SIG_DFL);
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || ::dup2(in[0], STDIN_FILENO) < 0 ||
          ::dup2(out[1], STDOUT_FILENO) < 0 || ::dup2(out[1], STDERR_FILENO) < 0) {
        ::_exit(126);
      }
      ::execve(VELMO_PROGRAM, argv.data(), environ);
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    adopt(pid, in[1], out[0]);
  }
  // A line typed, with its end.
  void typeLine(const std::string& line) { type(line + "\n"); }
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
  const std::string note = "development server: ";
  ASSERT_TRUE(velmo.waitFor(note)) << velmo.printed();
  ASSERT_TRUE(velmo.waitFor("\n")) << velmo.printed();
  const std::string& printed = velmo.printed();
  const size_t from = printed.find(note) + note.size();
  const std::string server = printed.substr(from, printed.find('\n', from) - from);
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

}  // namespace
