// How many verification-code requests the development server answers a second at the most, as a local process
// floods it where the code flows are open to every client (a run whose codes a script fixed; otherwise only the
// phone asks for codes, and any other client's request is refused before it reaches the book): each request signed
// as the app signs it, for a number no one asked for before, on a connection of its own (the server answers one
// request a connection), 8, 32 and 64 clients at once, the requests made before the clock starts so that the
// clients cost the least. The codes the server keeps are sized by this rate: a person's code must outlive a minute
// of such a flood, so the book must hold a minute of the most it answers (the ratio).
// Beside it, the raw baseline: the same connections answered by httplib alone with a fixed reply. Only answers that
// sent a code count: a refusal (a request addressed elsewhere, a code the book would not take) costs the server
// less and keeps no code, so counting one would size the book by work it never does.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ResourcesProcess.h"
#include "core/network/RequestSignature.h"
#include "devserver/CodeBook.h"
#include "devserver/DevServer.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"

namespace {

using platform::Json;
using Clock = std::chrono::steady_clock;

// A router request's body as the app's code request.
std::string codeRequestBody(const std::string& phone) {
  const auto& settings = platform::Settings::shared();
  Json fields = {{"userPhone", phone},
                 {"type", "1"},
                 {"areaNo", "86"},
                 {"verifyType", "0"},
                 {"appKey", settings.value("API_APP_KEY")},
                 {"method", "tarka.velmo.sms.code.send"}};
  fields["sign"] = request_signature::sign(fields, settings.value("ROUTER_SIGNING_SECRET"));
  httplib::Params form;
  for (const auto& [name, value] : fields.items()) form.emplace(name, value.get<std::string>());
  return httplib::detail::params_to_query_str(form);
}

// The requests of `bodies`, as raw bytes addressed to the server at `port` as the app addresses it.
std::vector<std::string> codeRequests(const std::vector<std::string>& bodies, int port) {
  const std::string head = "POST /forward/api/rest/router HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  std::vector<std::string> requests;
  requests.reserve(bodies.size());
  for (const std::string& body : bodies) {
    requests.push_back(head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  return requests;
}

// What answers a code request that sent one; the baseline's fixed reply says the same.
constexpr std::string_view kCodeSent = "\"successCount\":\"1\"";

// Sends the request on a connection of its own and reads the answer to the connection's end: whether it came and
// said a code was sent.
bool exchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  for (size_t sent = 0; ok && sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    ok = n > 0;
    if (ok) sent += static_cast<size_t>(n);
  }
  std::string answer;
  char buffer[4096];
  for (ssize_t n; ok && (n = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
    ok = n > 0 && answer.size() < 65536;
    if (ok) answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ok && answer.rfind("HTTP/1.1 200", 0) == 0 && answer.find(kCodeSent) != std::string::npos;
}

// Answers that sent a code a second, `clients` at once, over `requests` (each sent once) for `seconds`.
double rate(int port, const std::vector<std::string>& requests, size_t clients, double seconds) {
  std::atomic<size_t> next{0};
  std::atomic<size_t> answered{0};
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  const auto began = Clock::now();
  std::vector<std::thread> threads;
  for (size_t t = 0; t < clients; ++t) {
    threads.emplace_back([&] {
      for (size_t i; Clock::now() < until && (i = next++) < requests.size();) answered += exchange(port, requests[i]);
    });
  }
  for (auto& thread : threads) thread.join();
  return static_cast<double>(answered) / std::chrono::duration<double>(Clock::now() - began).count();
}

}  // namespace

int main() {
  const ResourcesProcess process;

  constexpr double kSeconds = 3;
  std::vector<std::string> bodies;
  for (size_t i = 0; i < 400000; ++i) {
    char phone[16];
    std::snprintf(phone, sizeof phone, "137%08zu", i);
    bodies.push_back(codeRequestBody(phone));
  }
  httplib::Server raw;
  raw.Post(".*", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(R"({"successCount":"1","msg":"验证码已发送"})", "application/json");
  });
  const int rawPort = raw.bind_to_any_port("127.0.0.1");
  std::thread rawThread([&] { raw.listen_after_bind(); });
  const std::vector<std::string> rawRequests = codeRequests(bodies, rawPort);

  double most = 0;
  for (const size_t clients : {8, 32, 64}) {
    devserver::DevServer server;
    server.setCodeFlowsOpen(true);
    if (!server.start()) return 1;
    const double served = rate(server.port(), codeRequests(bodies, server.port()), clients, kSeconds);
    const double baseline = rate(rawPort, rawRequests, clients, kSeconds);
    std::printf("%2zu clients: the server answers %8.0f code requests a second with a code sent, httplib alone %8.0f\n",
                clients, served, baseline);
    most = std::max(most, served);
  }
  raw.stop();
  rawThread.join();
  if (most == 0) {
    std::fprintf(stderr, "no code request was answered with a code sent\n");
    return 1;
  }
  const double kept = static_cast<double>(devserver::CodeBook::Bounds{}.most);
  std::printf("most code requests a second: %.0f, %.0f in a minute; the book keeps %.0f\n", most, most * 60, kept);
  std::printf("RATIO codes the server keeps / code requests it answers in a minute: %.2f (target >= 1)\n",
              kept / (most * 60));
  return 0;
}
