// How long a request that takes the development server's state waits while others change a large kept file: the
// friends' file at 480 KB (open requests among 250 kept accounts), eight clients changing the demo account's
// remarks one after another (each change rewrites the file), and a ninth asking for the own profile 300 times. Beside
// it, the raw baseline: the same profile requests with no one changing anything. When each change wrote the file
// under the state's lock, a profile request waited a median of 69 to 77 ms here (300 to 470 ms at the most, 90
// changes a second); made and written by the writer outside it, 0.6 ms (at most 9 ms, 1,550 changes a second).
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ResourcesProcess.h"
#include "devserver/DevServer.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Process.h"
#include "support/FieldPosts.h"

namespace {

using platform::Json;
using Clock = std::chrono::steady_clock;

std::string userId(int i) { return "u-" + std::to_string(7000 + i); }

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
  server.stop();
  std::filesystem::remove_all(data);
  return 0;
}
