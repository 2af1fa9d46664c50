// Mapping a large reply onto records, against the JSON library alone doing the same work: plain nlohmann::json
// parsing the same bytes and filling the same records by hand. The nearby-merchants page is the largest reply
// the app maps routinely, so mapping should cost little beyond the parse it cannot avoid. The baseline is the
// library's plain type, not the app's ordered one, so that what the ordered type costs counts as the mapper's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "RunThenReport.h"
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

// A value as a text field takes it: text as it is, a number as its decimal text, null as nothing.
std::optional<std::string> textField(nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return std::move(it->get_ref<std::string&>());
  if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
  if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
  return it->dump();
}

// The same records filled by hand from a plain nlohmann::json parse: what the library alone does for the page.
std::optional<NearbyMerchantsListModel> mapByHand(const std::string& text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  auto data = value.find("data");
  if (data == value.end() || !data->is_array()) return std::nullopt;
  NearbyMerchantsListModel page;
  page.totalCount = textField(value, "totalCount");
  page.data.reserve(data->size());
  for (auto& m : *data) {
    if (!m.is_object()) return std::nullopt;
    NearbyMerchantsModel& merchant = page.data.emplace_back();
    merchant.sid = textField(m, "sid");
    merchant.logo = textField(m, "logo");
    merchant.sname = textField(m, "sname");
    merchant.businessCircle = textField(m, "businessCircle");
    merchant.promotion = textField(m, "promotion");
    merchant.servicestar = textField(m, "servicestar");
    merchant.categlory = textField(m, "categlory");
    merchant.geo = textField(m, "geo");
    merchant.valuation = textField(m, "valuation");
    merchant.target = textField(m, "target");
  }
  return page;
}

void BM_PlainNlohmannByHand(benchmark::State& state) {
  const std::string& text = merchantsReply();
  for (auto _ : state) {
    auto page = mapByHand(text);
    if (!page || page->data.size() != kMerchants) state.SkipWithError("reply did not map");
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainNlohmannByHand)->Unit(benchmark::kMillisecond);

void BM_PlainNlohmannParseOnly(benchmark::State& state) {
  const std::string& text = merchantsReply();
  for (auto _ : state) {
    auto value = nlohmann::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainNlohmannParseOnly)->Unit(benchmark::kMillisecond);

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

void printRatio() {
  const std::string& text = merchantsReply();
  // Both sides check their result, so neither can be optimised into less work than the other.
  bool mapped = true;
  const auto [mapSeconds, plainSeconds] = bestSeconds(
      [&] {
        auto page = NearbyMerchantsListModel::fromText(text);
        mapped = mapped && page && page->data.size() == kMerchants;
        benchmark::DoNotOptimize(page);
      },
      [&] {
        auto page = mapByHand(text);
        mapped = mapped && page && page->data.size() == kMerchants;
        benchmark::DoNotOptimize(page);
      });
  const double mb = static_cast<double>(text.size()) / 1e6;
  std::printf("reply: %zu bytes, %d merchants\n", text.size(), kMerchants);
  std::printf("mapper: %.1f MB/s, plain nlohmann::json by hand: %.1f MB/s\n", mb / mapSeconds, mb / plainSeconds);
  if (!mapped) std::printf("(a side did not map the reply; the figure below is not a measurement)\n");
  // The issue sets no target for this one.
  std::printf("RATIO json mapper / plain nlohmann::json: %.2f (target <= none)\n", mapSeconds / plainSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksThenReport(argc, argv, [] {
    printRatio();
    return 0;
  });
}
