// A signed router call through the app's transport to a loopback server and back, beside a raw libcurl POST
// of the same bytes to the same server. Both reuse their connections.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <thread>

#include "core/network/NetworkStatus.h"
#include "core/network/RequestSignature.h"
#include "core/network/WebService.h"
#include "platform/json/Json.h"
#include "platform/net/FormBody.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"

namespace {

constexpr const char* kReply = R"({"successCount":"1","errorCount":"0","errInfoList":[]})";

struct LoopbackRouter {
  LoopbackRouter() {
    server.Post(
        "/forward/api/rest/router",
        // A type the server does not compress, so both sides measure the client and not the server's
        // compressor.
        [](const httplib::Request&, httplib::Response& res) { res.set_content(kReply, "application/octet-stream"); });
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
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

LoopbackRouter* gServer = nullptr;

platform::Json callFields() {
  return platform::Json{{"userId", "10086"}, {"rmac", "00:1e:08:a2:03:0f"}, {"pageNo", "1"}, {"pageSize", "20"}};
}

void BM_RouterCallThroughWebService(benchmark::State& state) {
  platform::ProcessOptions options;
  options.bundle = VELMO_RESOURCES_DIR;
  platform::Process process(options);
  platform::Settings::shared().override("ROUTER_BASE_URL", "http://127.0.0.1:" + std::to_string(gServer->port));
  NetworkStatus::set(NetworkStatus::kWiFi);
  for (auto _ : state) {
    bool done = false;
    WebService::startRequest(
        "tarka.steelyard.current.data.get", false, callFields(), nullptr,
        [&](const HttpOperation&, ResultModel result) { done = result.code == 0; },
        [&](const HttpOperation*, const WebError&) { done = true; });
    process.mainLoop().runUntil([&] { return done; }, std::chrono::seconds(10));
  }
}

// The part of a call spent before anything is sent: the common fields, the time stamp and the signature.
void BM_BuildSignedFields(benchmark::State& state) {
  platform::ProcessOptions options;
  options.bundle = VELMO_RESOURCES_DIR;
  platform::Process process(options);
  for (auto _ : state) {
    benchmark::DoNotOptimize(WebService::configurationParametersWith(callFields(), "tarka.steelyard.current.data.get"));
  }
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_RawCurlPost(benchmark::State& state) {
  // The same bytes a signed call sends, made once.
  platform::ProcessOptions options;
  options.bundle = VELMO_RESOURCES_DIR;
  platform::Process process(options);
  const platform::Json fields =
      WebService::configurationParametersWith(callFields(), "tarka.steelyard.current.data.get");
  platform::net::FormBody form;
  for (const auto& [key, value] : fields.items()) form.add(key, request_signature::valueText(value));
  const std::string body = form.encode();
  const std::string url = "http://127.0.0.1:" + std::to_string(gServer->port) + "/forward/api/rest/router";

  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // asks for compressed replies, as the app's client does
  for (auto _ : state) {
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("transfer failed");
  }
  curl_easy_cleanup(curl);
}

BENCHMARK(BM_RouterCallThroughWebService)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_BuildSignedFields);
BENCHMARK(BM_RawCurlPost)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  LoopbackRouter server;
  gServer = &server;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gServer = nullptr;
  std::printf("Compare the two median times: the router call should stay within 1.5x the raw POST.\n");
  curl_global_cleanup();
  return 0;
}
