// How long a request that takes the development server's state waits while others change a large kept file: the
// friends' file at 480 KB (open requests among 250 kept accounts), eight clients changing the demo account's
// remarks one after another (each change rewrites the file), and a ninth asking for the own profile 300 times. Beside
// it, the raw baseline: the same profile requests with no one changing anything. When each change wrote the file
// under the state's lock, a profile request waited a median of 69 to 77 ms here (300 to 470 ms at the most, 90
// changes a second); made and written by the writer outside it, 0.6 ms (at most 9 ms, 1,550 changes a second).
// Then the points: a point's time for the demo account once it holds its 1,000 records, beside the raw baseline of a
// line of its length appended to a file and flushed (in turn with the points), and 8,000 points earned by 20
// accounts, eight clients at once, with the profile asked beside them. When each point rewrote the whole points
// file and waited for the disk under the state's lock, a point took 9.8 ms at 1,000 records, the 8,000 took 78 to
// 89 s, and the profile waited a median of 16 to 19 ms beside them (up to 0.49 s).
#include <fcntl.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ResourcesProcess.h"
#include "devserver/DevServer.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Process.h"
#include "platform/text/Hex.h"
#include "support/FieldPosts.h"

namespace {

using platform::Json;
using Clock = std::chrono::steady_clock;

std::string userId(int i) { return "u-" + std::to_string(7000 + i); }
// The accounts that earn points, with the password "secret1".
constexpr int kEarners = 20;
std::string earner(int i) { return "137" + std::to_string(10000000 + i); }

// Kept accounts, and open requests among them filling the friends' file to about `bytes`.
void keepWorld(const std::filesystem::path& data, size_t bytes) {
  const Json hash = {{"scheme", "pbkdf2-sha256"},
                     {"rounds", 1},
                     {"salt", "30313233343536373839616263646566"},
                     {"hash", std::string(64, '0')}};
  Json profiles = Json::object();
  for (int i = 0; i < 250; ++i) {
    profiles["139" + std::to_string(10000000 + i)] = {{"userId", userId(i)}, {"nickName", "用户"}, {"password", hash}};
  }
  // "secret1" as the server keeps a password of its earlier scheme, at one round.
  const std::string salt = "0123456789abcdef";
  unsigned char derived[32];
  PKCS5_PBKDF2_HMAC("secret1", 7, reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()), 1,
                    EVP_sha256(), sizeof derived, derived);
  const Json earners = {{"scheme", "pbkdf2-sha256"},
                        {"rounds", 1},
                        {"salt", "30313233343536373839616263646566"},
                        {"hash", platform::hex::lower(derived, sizeof derived)}};
  for (int i = 0; i < kEarners; ++i) {
    profiles[earner(i)] = {{"userId", "u-" + std::to_string(8000 + i)}, {"nickName", "赚"}, {"password", earners}};
  }
  Json open = Json::array();
  for (int from = 0; from < 250 && open.size() * 60 < bytes; ++from) {
    for (int to = 0; to < 250 && open.size() * 60 < bytes; ++to) {
      if (from != to) open.push_back({{"from", userId(from)}, {"to", userId(to)}});
    }
  }
  platform::fs::writeFileAtomically(data / "profiles.json", profiles.dump(2));
  // The demo account keeps its friends, whose remarks the writers change.
  Json friends = Json::array();
  for (int i = 1; i <= 6; ++i) friends.push_back({{"userId", "u-300" + std::to_string(i)}, {"remark", ""}});
  platform::fs::writeFileAtomically(data / "friends.json",
                                    Json{{"friendLists", {{"u-1001", friends}}}, {"friendRequests", open}}.dump(2));
}

Json router(int port, const char* method, const Json& fields, const std::string& token = {}) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  const auto reply = velmo_test::postFields(client, "/forward/api/rest/router",
                                            velmo_test::routerFields(method, fields), velmo_test::Body::Form, token);
  return reply ? platform::parseJson(reply->body).value_or(Json()) : Json();
}

// The profile asked `count` times in turn: each wait in milliseconds, sorted.
std::vector<double> profileWaits(int port, const std::string& token, int count) {
  std::vector<double> waits;
  for (int i = 0; i < count; ++i) {
    const auto asked = Clock::now();
    router(port, "tarka.velmo.user.info.get", Json::object(), token);
    waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
  }
  std::sort(waits.begin(), waits.end());
  return waits;
}

// A point read for, as the notice's page earns it: whether it was earned.
bool earn(int port, const std::string& token, int i) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  const auto reply =
      client.Post("/app/integral", {{"Authorization", "Bearer " + token}},
                  httplib::Params{{"relatedid", std::to_string(i)}, {"type", "2"}, {"remark", "查看未读消息送墨币"}});
  return reply && reply->status == 200 && reply->body.find("totalValue") != std::string::npos;
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The raw baseline of a point: a line of a point's length appended to a file of the data directory and flushed to
// the disk, what the disk alone takes, timed in turn with the points so that both meet the disk as it is then.
class LineSyncs {
 public:
  explicit LineSyncs(std::filesystem::path file)
      : file_(std::move(file)), fd_(::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600)) {}
  ~LineSyncs() {
    if (fd_ >= 0) ::close(fd_);
    std::filesystem::remove(file_);
  }
  // The milliseconds one line took; none when it could not be written.
  std::optional<double> once() {
    const std::string line(190, 'x');
    const auto asked = Clock::now();
    if (fd_ < 0 || ::write(fd_, line.data(), line.size()) < 0 || ::fdatasync(fd_) != 0) return std::nullopt;
    return milliseconds(Clock::now() - asked);
  }

 private:
  std::filesystem::path file_;
  int fd_;
};

}  // namespace

int main() {
  const ResourcesProcess process;

  const auto data = std::filesystem::temp_directory_path() / ("velmo-bench-kept-writes-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  keepWorld(data, 480 << 10);
  devserver::DevServer server;
  server.setDataDirectory(data);
  if (!server.start()) return 1;
  const int port = server.port();
  const std::string token =
      router(port, "tarka.velmo.user.login", {{"phone", "13800000000"}, {"password", "velmo2026"}}).value("token", "");
  if (token.empty()) return 1;
  std::printf("friends.json: %ju bytes\n", static_cast<uintmax_t>(std::filesystem::file_size(data / "friends.json")));

  constexpr int kAsked = 300;
  const std::vector<double> alone = profileWaits(port, token, kAsked);
  std::atomic<bool> done{false};
  std::atomic<size_t> changes{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w) {
    writers.emplace_back([&, w] {
      const char* friends[] = {"u-3001", "u-3002", "u-3003", "u-3004", "u-3005", "u-3006"};
      for (int i = 0; !done; ++i) {
        const Json said =
            router(port, "tarka.velmo.friend.remark.update",
                   {{"friendId", friends[(w + i) % 6]}, {"remark", "备注" + std::to_string(i % 100)}}, token);
        if (said.value("successCount", "") == "1") ++changes;
      }
    });
  }
  const auto began = Clock::now();
  const std::vector<double> busy = profileWaits(port, token, kAsked);
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
  done = true;
  for (auto& writer : writers) writer.join();
  const auto median = [](const std::vector<double>& waits) { return waits[waits.size() / 2]; };
  std::printf("profile alone:            median %7.2f ms, most %7.2f ms\n", median(alone), alone.back());
  std::printf("beside 8 clients writing: median %7.2f ms, most %7.2f ms (%.0f changes a second)\n", median(busy),
              busy.back(), static_cast<double>(changes) / seconds);
  std::printf("RATIO profile's median wait beside the writers / alone: %.2f (target <= 5)\n",
              median(busy) / median(alone));

  // The demo account brought to its 1,000 records, then a point's time there.
  for (int i = 0; i < 1000; ++i) earn(port, token, i);
  std::vector<double> points;
  std::vector<double> syncs;
  LineSyncs flushed(data / "bench-sync");
  for (int i = 0; i < 200; ++i) {
    const auto asked = Clock::now();
    if (!earn(port, token, i)) return 1;
    points.push_back(milliseconds(Clock::now() - asked));
    const auto synced = flushed.once();
    if (!synced) return 1;
    syncs.push_back(*synced);
  }
  std::sort(points.begin(), points.end());
  std::sort(syncs.begin(), syncs.end());
  std::printf("a point at 1,000 records:  median %7.2f ms, most %7.2f ms\n", median(points), points.back());
  std::printf("a line flushed alone:      median %7.2f ms, most %7.2f ms\n", median(syncs), syncs.back());
  // What a point cannot cost less than: a request answered and a line on the disk.
  std::printf("RATIO a point's median time at 1,000 records / a profile answered and a line flushed: %.2f "
              "(target <= 2)\n",
              median(points) / (median(alone) + median(syncs)));

  std::vector<std::string> tokens;
  for (int i = 0; i < kEarners; ++i) {
    tokens.push_back(
        router(port, "tarka.velmo.user.login", {{"phone", earner(i)}, {"password", "secret1"}}).value("token", ""));
    if (tokens.back().empty()) return 1;
  }
  constexpr int kPoints = 8000;
  std::atomic<int> next{0};
  std::atomic<int> earned{0};
  std::atomic<bool> earning{true};
  std::vector<double> beside;
  std::thread asker([&] {
    while (earning) {
      const auto asked = Clock::now();
      router(port, "tarka.velmo.user.info.get", Json::object(), token);
      beside.push_back(milliseconds(Clock::now() - asked));
    }
  });
  const auto pointsBegan = Clock::now();
  std::vector<std::thread> earners;
  for (int w = 0; w < 8; ++w) {
    earners.emplace_back([&] {
      for (int i; (i = next++) < kPoints;) earned += earn(port, tokens[static_cast<size_t>(i % kEarners)], i) ? 1 : 0;
    });
  }
  for (auto& thread : earners) thread.join();
  const double pointsSeconds = std::chrono::duration<double>(Clock::now() - pointsBegan).count();
  earning = false;
  asker.join();
  std::sort(beside.begin(), beside.end());
  uintmax_t kept = 0;
  for (const char* name : {"points.json", "points.journal"}) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(data / name, ec);
    if (!ec) kept += bytes;
  }
  std::printf("%d of %d points from %d accounts: %.2f s; points files %ju bytes\n", earned.load(), kPoints, kEarners,
              pointsSeconds, kept);
  std::printf("profile beside the points: median %7.2f ms, most %7.2f ms\n", median(beside), beside.back());
  std::printf("RATIO profile's median wait beside the points / alone: %.2f (target <= 5)\n",
              median(beside) / median(alone));
  server.stop();
  std::filesystem::remove_all(data);
  return 0;
}
