// The development server's start on a data directory that keeps much (what `velmo` pays at each launch), beside
// the raw JSON parse of the same files, which any reading of them must pay: friends.json with 15,000 and with
// 30,000 open friend requests among 250 kept accounts, and profiles.json with 6,000 and with 12,000 entries (the
// larger 3.4 MB, within the bound past which a kept file is set aside unread). A start that reads in time growing
// with the files takes twice as long for twice the file (1.9 measured for each); one that compared each request
// with every one read before took 19 s for 30,000 requests and 3 min 27 s for 100,000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "Interleaved.h"
#include "RunThenReport.h"
#include "devserver/DevServer.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Process.h"

namespace {

using platform::Json;

constexpr int kAccounts = 250;

std::string userId(int i) { return "u-" + std::to_string(7000 + i); }

// What a server keeps for `accounts` accounts (past the thousand the server keeps, entries only a hand-edited file
// could hold) and `requests` open requests among the first 250, as the server writes them.
struct KeptFiles {
  std::string profiles;
  std::string friends;
};
KeptFiles keptFiles(int accounts, int requests) {
  const Json hash = {{"scheme", "pbkdf2-sha256"},
                     {"rounds", 1},
                     {"salt", "30313233343536373839616263646566"},
                     {"hash", std::string(64, '0')}};
  Json profiles = Json::object();
  auto& entries = profiles.get_ref<Json::object_t&>();
  for (int i = 0; i < accounts; ++i) {
    entries.emplace_back("139" + std::to_string(10000000 + i),
                         Json{{"userId", userId(i)}, {"nickName", "用户"}, {"password", hash}});
  }
  Json open = Json::array();
  for (int from = 0; from < kAccounts && static_cast<int>(open.size()) < requests; ++from) {
    for (int to = 0; to < kAccounts && static_cast<int>(open.size()) < requests; ++to) {
      if (from != to) open.push_back({{"from", userId(from)}, {"to", userId(to)}});
    }
  }
  return {profiles.dump(2), Json{{"friendLists", Json::object()}, {"friendRequests", open}}.dump(2)};
}

// A server started on the data directory, and stopped.
bool startOn(const std::filesystem::path& data) {
  devserver::DevServer server;
  server.setDataDirectory(data);
  return server.start() && !server.users().empty();
}

bool parseRaw(const KeptFiles& files) {
  return platform::parseJson(files.profiles).has_value() && platform::parseJson(files.friends).has_value();
}

struct Size {
  const char* name;
  int accounts;
  int requests;
};
constexpr Size kSizes[] = {{"15,000 requests", kAccounts, 15000},
                           {"30,000 requests", kAccounts, 30000},
                           {"6,000 profiles", 6000, 0},
                           {"12,000 profiles", 12000, 0}};

std::filesystem::path dataFor(platform::Process& process, const KeptFiles& files, const char* name) {
  const auto data = process.containerDirectory() / (std::string("kept-") + name);
  platform::fs::writeFileAtomically(data / "profiles.json", files.profiles);
  platform::fs::writeFileAtomically(data / "friends.json", files.friends);
  return data;
}

void BM_StartOnKeptWorld(benchmark::State& state) {
  const Size& size = kSizes[state.range(0)];
  state.SetLabel(size.name);
  platform::Process process;
  const auto data = dataFor(process, keptFiles(size.accounts, size.requests), size.name);
  for (auto _ : state) {
    if (!startOn(data)) state.SkipWithError("the server did not start");
  }
}
BENCHMARK(BM_StartOnKeptWorld)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_StartOnKeptWorld_RawParse(benchmark::State& state) {
  const Size& size = kSizes[state.range(0)];
  state.SetLabel(size.name);
  const KeptFiles files = keptFiles(size.accounts, size.requests);
  for (auto _ : state) benchmark::DoNotOptimize(parseRaw(files));
}
BENCHMARK(BM_StartOnKeptWorld_RawParse)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Each kind of file at both sizes: the start beside the raw parse, and the larger start beside the smaller.
bool printRatios() {
  platform::Process process;
  bool failed = false;
  std::pair<double, double> starts[4];
  for (int i = 0; i < 4; ++i) {
    const Size& size = kSizes[i];
    const KeptFiles files = keptFiles(size.accounts, size.requests);
    const auto data = dataFor(process, files, size.name);
    starts[i] =
        bench_support::interleaved(7, {[&] { return startOn(data); }}, {[&] { return parseRaw(files); }}, failed);
    std::printf("start on %s (%zu bytes kept) in %.1f ms, raw parse %.1f ms\n", size.name,
                files.profiles.size() + files.friends.size(), starts[i].first * 1e3, starts[i].second * 1e3);
    std::printf("RATIO kept world start / raw parse, %s: %.1f (target <= none)\n", size.name,
                starts[i].first / starts[i].second);
  }
  for (int i = 0; i < 4; i += 2) {
    // Twice the file takes twice as long in time growing with it, four times comparing each entry with the rest.
    std::printf("raw parse of %s / of %s: %.2f\n", kSizes[i + 1].name, kSizes[i].name,
                starts[i + 1].second / starts[i].second);
    std::printf("RATIO kept world start on %s / on %s: %.2f (target <= 2.5)\n", kSizes[i + 1].name, kSizes[i].name,
                starts[i + 1].first / starts[i].first);
  }
  if (failed) std::printf("(a server did not start; the figures above are not a measurement)\n");
  return !failed;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksThenReport(argc, argv, [] { return printRatios() ? 0 : 1; });
}
