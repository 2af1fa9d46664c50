// Mapping a large reply onto records, against parsing the same bytes alone. The nearby-merchants page is the
// largest reply the app maps routinely, so mapping should cost little beyond the parse it cannot avoid.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>

#include "core/network/NearbyMerchantsModel.h"
#include "platform/json/Json.h"

namespace {

constexpr int kMerchants = 5000;

// A page of merchants as the server sends it: mostly texts, some ids and ratings as numbers, some nulls.
const std::string& merchantsReply() {
  static const std::string text = [] {
    static const char* const kNames[] = {"老北京炸酱面", "Starbucks 星巴克", "海底捞火锅", "7-Eleven", "全聚德烤鸭店"};
    static const char* const kCircles[] = {"王府井", "三里屯", "中关村", "西单", "望京"};
    static const char* const kCategories[] = {"美食", "咖啡", "火锅", "便利店", "烤鸭"};
    platform::Json page = platform::Json::object();
    page["totalCount"] = std::to_string(kMerchants);
    platform::Json& data = page["data"] = platform::Json::array();
    for (int i = 0; i < kMerchants; ++i) {
      platform::Json m = platform::Json::object();
      if (i % 3 == 0) {
        m["sid"] = 100000 + i;
      } else {
        m["sid"] = std::to_string(100000 + i);
      }
      m["logo"] = "http://img.velmo.cn/s/" + std::to_string(100000 + i) + ".png";
      m["sname"] =
          i % 2 == 0 ? std::string(kNames[i % 5]) : std::string(kNames[i % 5]) + std::to_string(i % 90) + "号店";
      m["businessCircle"] = kCircles[i % 5];
      if (i % 4 == 0) {
        m["promotion"] = nullptr;
      } else {
        m["promotion"] = "满" + std::to_string(50 + i % 100) + "减" + std::to_string(5 + i % 20) + "元";
      }
      m["servicestar"] = i % 2 == 0 ? platform::Json(i % 6) : platform::Json(std::to_string(i % 6));
      m["categlory"] = kCategories[i % 5];
      m["geo"] = std::to_string(116.3 + (i % 1000) * 0.0001) + "," + std::to_string(39.9 + (i % 700) * 0.0001);
      m["valuation"] = "人均" + std::to_string(20 + i % 180) + "元";
      m["target"] = i % 7 == 0 ? platform::Json(0.5 + i % 10) : platform::Json("shop");
      data.push_back(std::move(m));
    }
    return page.dump();
  }();
  return text;
}

void BM_MapNearbyMerchants(benchmark::State& state) {
  const std::string& text = merchantsReply();
  for (auto _ : state) {
    auto page = NearbyMerchantsListModel::fromText(text);
    if (!page || page->data.size() != kMerchants) state.SkipWithError("reply did not map");
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_MapNearbyMerchants)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  const std::string& text = merchantsReply();
  for (auto _ : state) {
    auto value = platform::Json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

// Seconds per run of each of two tasks, the best of interleaved rounds, so that both meet the same load and a
// stray interruption counts for neither.
template <class A, class B>
std::pair<double, double> bestSeconds(A&& first, B&& second) {
  auto timeOf = [](auto& work) {
    constexpr int kRuns = 3;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count() / kRuns;
  };
  std::pair<double, double> best{1e30, 1e30};
  for (int round = 0; round < 10; ++round) {
    best.first = std::min(best.first, timeOf(first));
    best.second = std::min(best.second, timeOf(second));
  }
  return best;
}

void printRateRatio() {
  const std::string& text = merchantsReply();
  const auto [mapSeconds, parseSeconds] = bestSeconds(
      [&] {
        auto page = NearbyMerchantsListModel::fromText(text);
        benchmark::DoNotOptimize(page);
      },
      [&] {
        auto value = platform::Json::parse(text);
        benchmark::DoNotOptimize(value);
      });
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::printf("reply: %zu bytes, %d merchants\n", text.size(), kMerchants);
  std::printf("mapping: %.1f MB/s, raw parse: %.1f MB/s\n", mb / mapSeconds, mb / parseSeconds);
  std::printf("mapping/raw rate ratio: %.2f (target >= 0.7)\n", parseSeconds / mapSeconds);
}

}  // namespace

// BENCHMARK_MAIN() defines main itself and leaves no room for the ratio after the runs, so this is its body
// followed by the ratio.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printRateRatio();
  return 0;
}
