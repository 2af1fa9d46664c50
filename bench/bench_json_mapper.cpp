// Mapping a reply onto records, against the JSON library's plain parse of the same bytes, which any reading of
// the reply must pay: a normal page of nearby merchants (20, about 5 KB, what the list asks for) and a large one
// (5,000). Mapping should run at 0.9 of the plain parse's rate or better on both, and so should the app-server
// reply path that the merchant list's call takes (reply code, record), on the normal page. The baseline is the library's
// plain type, not the app's ordered one, so that what the ordered type costs counts as the mapper's. Filling the
// records by hand after a plain parse is shown beside, for reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "RunThenReport.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/network/WebService.h"
#include "platform/json/Json.h"

namespace {

constexpr int kMerchants = 5000;
constexpr int kNormalPage = 20;

// A page of `count` merchants as the server sends it: mostly texts, some ids and ratings as numbers, some nulls.
std::string merchantsPage(int count) {
  static const char* const kNames[] = {"老北京炸酱面", "Starbucks 星巴克", "海底捞火锅", "7-Eleven", "全聚德烤鸭店"};
  static const char* const kCircles[] = {"王府井", "三里屯", "中关村", "西单", "望京"};
  static const char* const kCategories[] = {"美食", "咖啡", "火锅", "便利店", "烤鸭"};
  platform::Json page = platform::Json::object();
  page["totalCount"] = std::to_string(count);
  platform::Json& data = page["data"] = platform::Json::array();
  for (int i = 0; i < count; ++i) {
    platform::Json m = platform::Json::object();
    if (i % 3 == 0) {
      m["sid"] = 100000 + i;
    } else {
      m["sid"] = std::to_string(100000 + i);
    }
    m["logo"] = "http://img.velmo.cn/s/" + std::to_string(100000 + i) + ".png";
    m["sname"] = i % 2 == 0 ? std::string(kNames[i % 5]) : std::string(kNames[i % 5]) + std::to_string(i % 90) + "号店";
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
}

const std::string& merchantsReply() {
  static const std::string text = merchantsPage(kMerchants);
  return text;
}

const std::string& normalReply() {
  static const std::string text = merchantsPage(kNormalPage);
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

// The mapper's rate beside the plain parse's on one reply (1 or more: as fast), and whether every mapping was
// whole.
bool printRatio(const char* label, const std::string& text, int merchants, bool withAppPath) {
  // Both sides check their result, so neither can be optimised into less work than the other; a small reply is
  // timed over many runs a round.
  bool mapped = true;
  const int runs = std::max(1, 200'000 / static_cast<int>(text.size()));
  const auto repeat = [runs](auto work) {
    return [runs, work] {
      for (int i = 0; i < runs; ++i) work();
    };
  };
  const auto [mapSeconds, parseSeconds] =
      bestSeconds(repeat([&] {
                    auto page = NearbyMerchantsListModel::fromText(text);
                    mapped = mapped && page && page->data.size() == static_cast<size_t>(merchants);
                    benchmark::DoNotOptimize(page);
                  }),
                  repeat([&] {
                    auto value = nlohmann::json::parse(text, nullptr, false);
                    mapped = mapped && value.is_object();
                    benchmark::DoNotOptimize(value);
                  }));
  const double byHandSeconds = bestSeconds(repeat([&] {
                                             auto page = mapByHand(text);
                                             mapped = mapped && page;
                                             benchmark::DoNotOptimize(page);
                                           }),
                                           [] {})
                                   .first;
  // What the merchant list's call does with the reply it receives: its code and message, and its record.
  double appSeconds = 0;
  double appParseSeconds = 0;
  if (withAppPath) {
    std::tie(appSeconds, appParseSeconds) =
        bestSeconds(repeat([&] {
                      WebError error;
                      auto result = WebService::getResultOfReply(text, &NearbyMerchantsListModel::classInfo(), &error);
                      const auto page = result ? result->response.as<NearbyMerchantsListModel>() : nullptr;
                      mapped = mapped && page && page->data.size() == static_cast<size_t>(merchants);
                      benchmark::DoNotOptimize(result);
                    }),
                    repeat([&] {
                      auto value = nlohmann::json::parse(text, nullptr, false);
                      mapped = mapped && value.is_object();
                      benchmark::DoNotOptimize(value);
                    }));
  }
  const double mb = static_cast<double>(text.size()) * runs / 1e6;
  std::printf("%s reply: %zu bytes, %d merchants\n", label, text.size(), merchants);
  std::printf("mapper: %.1f MB/s, plain nlohmann::json parse: %.1f MB/s, parse and records by hand: %.1f MB/s\n",
              mb / mapSeconds, mb / parseSeconds, mb / byHandSeconds);
  if (!mapped) std::printf("(a side did not read the reply; the figure below is not a measurement)\n");
  std::printf("RATIO json mapper rate / plain parse rate, %s page: %.2f (target >= 0.9)\n", label,
              parseSeconds / mapSeconds);
  if (withAppPath) {
    std::printf("app-server reply path: %.1f MB/s, plain parse: %.1f MB/s\n", mb / appSeconds, mb / appParseSeconds);
    std::printf("RATIO app-server reply path rate / plain parse rate, %s page: %.2f (target >= 0.9)\n", label,
                appParseSeconds / appSeconds);
  }
  return mapped;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksThenReport(argc, argv, [] {
    const bool normal = printRatio("normal", normalReply(), kNormalPage, true);
    const bool large = printRatio("large", merchantsReply(), kMerchants, false);
    return normal && large ? 0 : 1;
  });
}
