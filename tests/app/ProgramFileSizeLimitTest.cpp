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
class VelmoUnderAFileSizeLimit {
 public:
  VelmoUnderAFileSizeLimit(const std::filesystem::path& home, rlim_t bytes) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {VELMO_PROGRAM, "--home", home.string(), "--port", "0", "--fast"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const rlimit limit{bytes, bytes};
    pid_ = ::fork();
    if (pid_ == 0) {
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
    input_ = in[1];
    output_ = out[0];
  }
  ~VelmoUnderAFileSizeLimit() {
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  VelmoUnderAFileSizeLimit(const VelmoUnderAFileSizeLimit&) = delete;
  VelmoUnderAFileSizeLimit& operator=(const VelmoUnderAFileSizeLimit&) = delete;

  bool started() const { return pid_ > 0 && input_ >= 0; }
  void type(const std::string& line) {
    const std::string typed = line + "\n";
    ASSERT_EQ(::write(input_, typed.data(), typed.size()), static_cast<ssize_t>(typed.size())) << line;
  }
  // Reads what it prints until `text` shows after what an earlier call found, within the time given.
  bool waitFor(const std::string& text, std::chrono::seconds within = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
      if (const size_t at = printed_.find(text, seen_); at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (!readSome(until)) return false;
    }
  }
  // How it ended, once its output has ended within the time given: its wait status; none when it did not end.
  std::optional<int> waitForEnd(std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (readSome(until)) {
    }
    if (!ended_) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return status;
  }
  const std::string& printed() const { return printed_; }

 private:
  bool readSome(std::chrono::steady_clock::time_point until) {
    if (ended_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{output_, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    printed_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string printed_;
  size_t seen_ = 0;
  bool ended_ = false;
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
    velmo.type(line);
  }
  velmo.type("pick camera " + photoFile.string());
  if (!velmo.waitFor("\"图片保存失败\"")) {
    const auto status = velmo.waitForEnd(std::chrono::seconds(10));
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

  velmo.type("screen");
  EXPECT_TRUE(velmo.waitFor("\"Velmo咖啡(科技园店)(5)\"")) << "velmo answers the next command\n" << velmo.printed();
  velmo.type("quit");
  const auto status = velmo.waitForEnd(std::chrono::seconds(60));
  ASSERT_TRUE(status) << velmo.printed();
  EXPECT_FALSE(WIFSIGNALED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
