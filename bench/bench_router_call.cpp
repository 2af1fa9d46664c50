// A signed router call as a screen makes it, through InterfaceManager, to a loopback server and back, beside a
// raw libcurl POST of the same bytes (the same body, the same header fields) to the same server. Both reuse
// their connections. The two sides alternate call by call within one run, so that a busy machine slows both
// alike, and the ratio of their medians is printed at the end.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestSignature.h"
#include "core/network/WebService.h"
#include "platform/json/Json.h"
#include "platform/net/FormBody.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr const char* kReply = R"({"successCount":"1","errorCount":"0","errInfoList":[]})";
constexpr const char* kMethod = "tarka.steelyard.heartbeat.data";
constexpr int kCallsPerRepetition = 1000;
constexpr int kWarmUpCalls = 20;

// What the server saw of one request, to check that both sides send the same thing.
struct Seen {
  std::multimap<std::string, std::string> headers;
  size_t bodySize = 0;
};

struct LoopbackRouter {
  LoopbackRouter() {
    server.Post(WebService::kRouterPath, [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex);
        last.headers.clear();
        for (const auto& [name, value] : req.headers) {
          // The server's own notes on the connection, not what the client sent.
          if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
          last.headers.emplace(name, value);
        }
        last.bodySize = req.body.size();
      }
      // A type the server does not compress, so both sides measure the client and not the server's compressor.
      res.set_content(kReply, "application/octet-stream");
    });
    server.set_tcp_nodelay(true);  // replies go out in two writes; without this Nagle holds the second
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // Connections are accepted once the socket is bound; listening only has to begin before the first reply.
    while (!server.is_running()) std::this_thread::yield();
  }
  ~LoopbackRouter() {
    server.stop();
    thread.join();
  }
  Seen lastSeen() {
    std::lock_guard lock(mutex);
    return last;
  }

  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  Seen last;
};

LoopbackRouter* gServer = nullptr;

platform::Json callFields() {
  return platform::Json{{"userId", "10086"}, {"rmac", "00:1e:08:a2:03:0f"}, {"weight", "63.5"}, {"status", "1"}};
}

std::string routerBase() { return "http://127.0.0.1:" + std::to_string(gServer->port); }

platform::ProcessOptions benchOptions() {
  platform::ProcessOptions options;
  options.bundle = VELMO_RESOURCES_DIR;
  return options;
}

// The app's side: one heartbeat of the scale screen, from the main thread until its completion runs there.
bool routerCall(platform::Process& process) {
  bool done = false;
  bool ok = false;
  InterfaceManager::healthHeartbeat(callFields(), [&](bool success, std::optional<std::string>, ReplyObject) {
    ok = success;
    done = true;
  });
  process.mainLoop().runUntil([&] { return done; }, std::chrono::seconds(10));
  return ok;
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The raw side: the bytes of one signed call, made once, posted with libcurl on a handle that keeps its
// connection.
class RawPost {
 public:
  RawPost() {
    const platform::Json fields = WebService::configurationParametersWith(callFields(), kMethod);
    platform::net::FormBody form;
    for (const auto& [key, value] : fields.items()) form.add(key, request_signature::valueText(value));
    body_ = form.encode();
    url_ = routerBase() + WebService::kRouterPath;
    headers_ = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    curl_ = curl_easy_init();
    curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body_.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body_.size()));
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl_, CURLOPT_ACCEPT_ENCODING, "");  // asks for compressed replies, as the app's client does
  }
  ~RawPost() {
    curl_easy_cleanup(curl_);
    curl_slist_free_all(headers_);
  }
  RawPost(const RawPost&) = delete;
  RawPost& operator=(const RawPost&) = delete;

  bool post() { return curl_easy_perform(curl_) == CURLE_OK; }

 private:
  std::string body_;
  std::string url_;
  curl_slist* headers_ = nullptr;
  CURL* curl_ = nullptr;
};

double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

std::vector<double> gRouterMicros;
std::vector<double> gRawMicros;
bool gSameRequest = true;

void BM_RouterCallBesideRawPost(benchmark::State& state) {
  platform::Process process(benchOptions());
  platform::Settings::shared().override("ROUTER_BASE_URL", routerBase());
  NetworkStatus::set(NetworkStatus::kWiFi);
  RawPost raw;

  for (int i = 0; i < kWarmUpCalls; ++i) {
    if (!routerCall(process) || !raw.post()) {
      state.SkipWithError("transfer failed");
      return;
    }
  }
  // Both sides must put the same thing on the wire, or the ratio compares different work.
  routerCall(process);
  const Seen app = gServer->lastSeen();
  raw.post();
  const Seen plain = gServer->lastSeen();
  if (app.headers != plain.headers || app.bodySize != plain.bodySize) gSameRequest = false;

  std::vector<double> routerMicros;
  std::vector<double> rawMicros;
  bool routerFirst = true;
  for (auto _ : state) {
    double router = 0;
    double plainPost = 0;
    for (int side = 0; side < 2; ++side) {
      const bool routerTurn = (side == 0) == routerFirst;
      const auto start = SteadyClock::now();
      const bool ok = routerTurn ? routerCall(process) : raw.post();
      const double micros = std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
      if (!ok) state.SkipWithError("transfer failed");
      (routerTurn ? router : plainPost) = micros;
    }
    routerFirst = !routerFirst;  // neither side always runs on the other's warm caches
    routerMicros.push_back(router);
    rawMicros.push_back(plainPost);
    state.SetIterationTime((router + plainPost) / 1e6);
  }
  state.counters["router_us"] = median(routerMicros);
  state.counters["raw_us"] = median(rawMicros);
  state.counters["ratio"] = median(routerMicros) / median(rawMicros);
  gRouterMicros.insert(gRouterMicros.end(), routerMicros.begin(), routerMicros.end());
  gRawMicros.insert(gRawMicros.end(), rawMicros.begin(), rawMicros.end());
}

// The part of a call spent before anything is sent: the common fields, the time stamp and the signature.
void BM_BuildSignedFields(benchmark::State& state) {
  platform::Process process(benchOptions());
  for (auto _ : state) {
    benchmark::DoNotOptimize(WebService::configurationParametersWith(callFields(), kMethod));
  }
}

BENCHMARK(BM_RouterCallBesideRawPost)->Iterations(kCallsPerRepetition)->Repetitions(5)->UseManualTime();
BENCHMARK(BM_BuildSignedFields);

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int status = 0;
  {
    LoopbackRouter server;
    gServer = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gServer = nullptr;
  }
  if (!gSameRequest) {
    std::fprintf(stderr, "the router call and the raw POST sent different header fields or body sizes\n");
    status = 1;
  }
  if (!gRouterMicros.empty() && !gRawMicros.empty()) {
    const double router = median(gRouterMicros);
    const double raw = median(gRawMicros);
    std::printf("router call median: %.1f us, raw libcurl POST median: %.1f us\n", router, raw);
    std::printf("RATIO router call / raw libcurl POST: %.2f (target <= 1.5)\n", router / raw);
  }
  curl_global_cleanup();
  return status;
}
