// What `velmo` holds while a local process floods its development server: a whole `velmo` on a fresh home, and
// thousands of each request a client can send it without the app (device registrations, verification codes,
// logins, points, chat uploads, avatars), ordinary and with texts as long as a body lets them be, eight at a time.
// After each kind, the process's resident memory now and at its most so far, from the kernel's account; at the
// end, the disk the home's `DevServer` folder takes. The figures are memory; each kind's seconds are printed beside
// them (the points of 20 accounts took 12 times as long when each point rewrote the whole points file).
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ResourcesProcess.h"
#include "core/network/RequestSignature.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/text/Base64.h"
#include "support/FieldPosts.h"

extern char** environ;

namespace {
// The code every verification code of the flooded `velmo` is.
constexpr const char* kScriptCode = "135790";
}  // namespace

namespace {

namespace fs = std::filesystem;
using platform::Json;

std::string setting(const char* name) { return platform::Settings::shared().value(name); }

// A line of /proc/PID/status in MiB ("VmRSS", "VmHWM").
double statusMiB(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::string(field).size() + 1)) / 1024.0;
  }
  return 0;
}

using velmo_test::Body;

// One request on a connection of its own (the server answers one a connection); whether an answer came, and
// its body.
bool post(int port, const std::string& path, const Json& fields, Body body, const std::string& token,
          const std::string& file, const char* part, std::string& answer) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  httplib::Result result = velmo_test::postFields(client, path, fields, body, token, file, part);
  if (!result) return false;
  answer = result->body;
  return true;
}

using velmo_test::portalFields;

std::string phoneNumber(size_t i) {
  char number[16];
  std::snprintf(number, sizeof number, "137%08zu", i);
  return number;
}

// `count` requests, eight at a time: `send(i)` sends the i-th.
void sendMany(size_t count, const std::function<void(size_t)>& send, size_t atOnce = 8) {
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (size_t t = 0; t < atOnce; ++t) {
    threads.emplace_back([&] {
      for (size_t i; (i = next++) < count;) send(i);
    });
  }
  for (auto& thread : threads) thread.join();
}

class Flooder {
 public:
  explicit Flooder(int port) : port_(port) {}

  std::string router(const char* method, Json fields, const std::string& token = {}, Body body = Body::Form,
                     const std::string& file = {}, const char* part = "file") {
    std::string answer;
    post(port_, "/forward/api/rest/router", velmo_test::routerFields(method, std::move(fields)), body, token, file,
         part, answer);
    return answer;
  }
  std::string app(const char* path, const Json& fields, Body body = Body::Form, const std::string& token = {}) {
    std::string answer;
    post(port_, path, fields, body, token, {}, "file", answer);
    return answer;
  }
  // A router login's token, or an account registered with a verification code and then logged in.
  std::string login(const std::string& phone, const std::string& password) {
    const std::string answer = router("tarka.velmo.user.login", {{"phone", phone}, {"password", password}});
    std::smatch token;
    return std::regex_search(answer, token, std::regex(R"re("token":"([0-9a-f]+)")re")) ? token[1].str() : "";
  }
  std::string newAccount(const std::string& phone) {
    router("tarka.velmo.sms.code.send", {{"userPhone", phone}, {"type", "1"}, {"areaNo", "86"}});
    router("tarka.velmo.sms.code.validate", {{"userPhone", phone}, {"type", "1"}, {"code", kScriptCode}});
    router("tarka.velmo.user.register", {{"phone", phone}, {"pwd", "secret1"}, {"nickName", "flood"}});
    return login(phone, "secret1");
  }

 private:
  int port_;
};

}  // namespace

int main() {
  const ResourcesProcess process;
  // The flooder is a script on this machine: it takes the run's codes from the variable, not from the phone.
  ::setenv("VELMO_DEV_SERVER_CODE", kScriptCode, 1);

  const fs::path work = fs::temp_directory_path() / ("velmo-bench-floods-" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path output = work / "output.txt";
  int input[2];
  if (::pipe(input) != 0) return 1;
  std::vector<std::string> args = {VELMO_PROGRAM, "--home", (work / "home").string(), "--port", "0", "--fast"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, input[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  if (spawned != 0) return 1;

  // The port the server took, from the first lines `velmo` prints.
  int port = 0;
  for (int turn = 0; turn < 600 && port == 0; ++turn) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream printed(output);
    const std::string text(std::istreambuf_iterator<char>(printed), {});
    std::smatch found;
    if (std::regex_search(text, found, std::regex(R"(development server: http://127\.0\.0\.1:([0-9]+))"))) {
      port = std::stoi(found[1].str());
    }
  }
  if (port == 0) {
    ::kill(pid, SIGKILL);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  Flooder flood(port);
  std::printf("%-58s %10s %10s %10s\n", "after", "RSS MiB", "peak MiB", "seconds");
  const double launched = statusMiB(pid, "VmHWM");
  auto since = std::chrono::steady_clock::now();
  auto report = [&](const char* what) {
    const auto now = std::chrono::steady_clock::now();
    std::printf("%-58s %10.1f %10.1f %10.2f\n", what, statusMiB(pid, "VmRSS"), statusMiB(pid, "VmHWM"),
                std::chrono::duration<double>(now - since).count());
    std::fflush(stdout);
    since = now;
  };
  report("the launch");

  const std::string longText(60 << 10, '7');
  const std::string fourMegabytes(4 << 20, '7');
  sendMany(10000, [&](size_t i) { flood.app("/app/register", portalFields("device-" + std::to_string(i))); });
  sendMany(1000, [&](size_t i) { flood.app("/app/register", portalFields(longText + std::to_string(i)), Body::Json); });
  report("10,000 device registrations and 1,000 of 60 KB ids");

  sendMany(100000, [&](size_t i) {
    flood.router("tarka.velmo.sms.code.send", {{"userPhone", phoneNumber(i)}, {"type", "1"}, {"areaNo", "86"}});
  });
  sendMany(
      50,
      [&](size_t i) {
        flood.router("tarka.velmo.sms.code.send",
                     {{"userPhone", fourMegabytes + std::to_string(i)}, {"type", "1"}, {"areaNo", "86"}}, {},
                     Body::Multipart);
      },
      2);
  report("100,000 verification codes and 50 for 4 MB numbers");

  const Json tokenLogin = {{"phone", "13800000000"},
                           {"password", "velmo2026"},
                           {"appKey", setting("API_APP_KEY")},
                           {"secretKey", setting("REQUEST_SIGNING_SECRET")}};
  sendMany(5000, [&](size_t i) {
    flood.router("tarka.velmo.user.login",
                 {{"phone", "13800000000"}, {"password", "velmo2026"}, {"equipmentId", phoneNumber(i)}});
    flood.app("/tarka.velmo.user.login", tokenLogin);
  });
  sendMany(500, [&](size_t i) {
    flood.router("tarka.velmo.user.login",
                 {{"phone", "13800000000"}, {"password", "velmo2026"}, {"equipmentId", longText + std::to_string(i)}},
                 {}, Body::Multipart);
  });
  report("10,000 logins and 500 naming 60 KB phones");

  const std::string demo = flood.login("13800000000", "velmo2026");
  sendMany(5000, [&](size_t i) {
    flood.app("/app/integral", {{"type", "2"}, {"relatedid", std::to_string(i)}, {"remark", "阅读消息"}}, Body::Form,
              demo);
  });
  sendMany(500, [&](size_t i) {
    flood.app("/app/integral", {{"type", "2"}, {"relatedid", "1"}, {"remark", longText + std::to_string(i)}},
              Body::Json, demo);
  });
  report("5,000 points records and 500 of 60 KB remarks");

  // Points of many accounts with texts as long as they may be, past all accounts' bound: what a thousand accounts
  // of a thousand records each would otherwise make.
  std::vector<std::string> pointers;
  for (size_t i = 0; i < 20; ++i) pointers.push_back(flood.newAccount(phoneNumber(800000 + i)));
  const std::string longest(256, '7');
  sendMany(20000, [&](size_t i) {
    flood.app("/app/integral", {{"type", "2"}, {"relatedid", longest}, {"remark", longest}}, Body::Form,
              pointers[i % pointers.size()]);
  });
  report("20,000 points records of 256-byte texts from 20 accounts");

  std::vector<std::string> accounts;
  for (size_t i = 0; i < 16; ++i) accounts.push_back(flood.newAccount(phoneNumber(900000 + i)));
  sendMany(
      16 * 9,
      [&](size_t i) {
        std::string photo = "\xFF\xD8" + std::to_string(i);
        photo.resize(4 << 20, 'p');
        flood.router("tarka.velmo.chat.file.upload", {{"contentType", "image/*"}}, accounts[i % 16], Body::Multipart,
                     photo);
      },
      2);
  sendMany(1000, [&](size_t i) {
    flood.router("tarka.velmo.chat.file.upload", {{"contentType", "image/*"}}, demo, Body::Multipart,
                 "\xFF\xD8" + std::to_string(i));
  });
  report("16 accounts' 144 chat photos of 4 MB, 1,000 small ones");

  sendMany(
      160,
      [&](size_t i) {
        std::string avatar = "\xFF\xD8" + std::to_string(i);
        avatar.resize(2 << 20, 'a');
        flood.router("tarka.velmo.user.info.update", Json::object(), accounts[i % 16], Body::Multipart, avatar, "logo");
      },
      2);
  report("160 avatars of 2 MB from 16 accounts");

  uint64_t disk = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(work / "home" / "DevServer", ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec)) disk += it->file_size(ec);
  }
  std::printf("DevServer folder: %.1f MiB\n", static_cast<double>(disk) / (1 << 20));
  const double peak = statusMiB(pid, "VmHWM");
  [[maybe_unused]] const ssize_t written = ::write(input[1], "quit\n", 5);
  ::close(input[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Two 4 MB bodies read at once and the derivations' memory come on top of the launch; the README states the peak.
  std::printf("RATIO velmo's peak memory through the floods / after its launch: %.2f (target <= 3)\n", peak / launched);
  fs::remove_all(work, ec);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
