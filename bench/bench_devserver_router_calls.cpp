// Signed router calls answered by the development server at 8 and at 64 clients at once, as many phones' screens
// would make them, beside httplib alone answering the same POST with the same reply: the rate of calls each
// answers, timed in turn within one run, and their ratio. Each call is a connection of its own, as the development
// server answers one request a connection, sent by the same plain client on both sides.
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Interleaved.h"
#include "SharedOut.h"
#include "devserver/DevServer.h"
#include "devserver/RawClient.h"
#include "platform/json/Json.h"
#include "platform/net/FormBody.h"
#include "platform/runtime/Process.h"
#include "support/FieldPosts.h"

namespace {

constexpr int kCallsARound = 4000;
constexpr int kRounds = 15;
// A call the server answers from the fields alone, so that the rows time the serving and not a route's work: a
// method the router does not know, refused in its envelope.
constexpr const char* kMethod = "tarka.velmo.no.such.method";
constexpr const char* kRouterPath = "/forward/api/rest/router";

platform::ProcessOptions benchOptions() {
  platform::ProcessOptions options;
  options.bundle = VELMO_SOURCE_DIR "/resources";
  return options;
}

// httplib's own server, listening with the system's backlog as the development server does (httplib's own backlog
// of 5 would time the kernel's retries rather than the serving).
class PlainServer : public httplib::Server {
 public:
  int listenOnAnyPort() {
    const int port = bind_to_any_port("127.0.0.1");
    return port > 0 && ::listen(svr_sock_, SOMAXCONN) == 0 ? port : -1;
  }
};

// One call on a connection of its own, read to its end: whether it was answered with `reply`.
bool call(int port, const std::string& body, const std::string& reply) {
  const int fd = raw_client::connectTo(port);
  if (fd < 0) return false;
  bool whole = raw_client::sendAll(
      fd, "POST " + std::string(kRouterPath) + " HTTP/1.1\r\n" + raw_client::hostLine(port) +
              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
              "\r\nConnection: close\r\n\r\n" + body);
  std::string answer;
  char buffer[4096];
  for (ssize_t n; whole && (n = ::recv(fd, buffer, sizeof buffer, 0)) != 0;) {
    whole = n > 0;
    if (whole) answer.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return whole && answer.rfind("HTTP/1.1 200", 0) == 0 && answer.find(reply) != std::string::npos;
}

// The round's calls shared out among `clients` threads.
bool callAll(int port, const std::string& body, const std::string& reply, int clients) {
  return velmo_bench::sharedOut(kCallsARound, clients, [&] { return call(port, body, reply); });
}

}  // namespace

int main() {
  platform::Process process(benchOptions());
  devserver::DevServer server;
  server.setDataDirectory(process.containerDirectory() / "server-data");
  if (!server.start()) {
    std::fprintf(stderr, "the development server did not start\n");
    return 1;
  }
  platform::net::FormBody form;
  const platform::Json fields = velmo_test::routerFields(kMethod, platform::Json::object());
  for (const auto& [name, value] : fields.items()) {
    form.add(name, value.get<std::string>());
  }
  const std::string body = form.encode();
  // What the server answers the call, which httplib alone answers too.
  std::string reply;
  {
    httplib::Client client("127.0.0.1", server.port());
    const auto answer = client.Post(kRouterPath, body, "application/x-www-form-urlencoded");
    if (!answer || answer->status != 200 || answer->body.find("\"METHOD_UNKNOWN\"") == std::string::npos) {
      std::fprintf(stderr, "the development server did not answer the call\n");
      return 1;
    }
    reply = answer->body;
  }

  PlainServer plain;
  plain.Post(kRouterPath, [&reply](const httplib::Request&, httplib::Response& response) {
    response.set_content(reply, "application/json");
  });
  const int plainPort = plain.listenOnAnyPort();
  if (plainPort <= 0) return 1;
  std::thread serving([&plain] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::yield();

  int status = 0;
  for (const int clients : {8, 64}) {
    bool failed = false;
    const auto [served, alone] =
        bench_support::interleaved(kRounds, {[&] { return callAll(server.port(), body, reply, clients); }},
                                   {[&] { return callAll(plainPort, body, reply, clients); }}, failed);
    if (failed) {
      std::fprintf(stderr, "a router call was not answered whole at %d clients\n", clients);
      status = 1;
    }
    std::printf("router call, %d clients: development server %.0f calls/s, httplib alone %.0f calls/s\n", clients,
                kCallsARound / served, kCallsARound / alone);
    std::printf("RATIO router call rate at %d clients / httplib alone: %.2f (target >= 1)\n", clients, alone / served);
  }
  plain.stop();
  serving.join();
  server.stop();
  return status;
}
