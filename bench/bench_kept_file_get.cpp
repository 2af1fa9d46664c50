// A kept chat photo fetched from the development server, as the chat screens fetch one, at 1 and at 8 clients at
// once, beside httplib alone serving the same file from the same folder (its own mount point, which reads the file
// for each request): the rate of GETs each answers, timed in turn within one run, and their ratio. Each GET is a
// connection of its own, as the development server answers one request a connection, asked for by the same plain
// client on both sides.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Interleaved.h"
#include "devserver/DevServer.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Process.h"
#include "support/FieldPosts.h"

namespace {

// A photo as the chat's picker makes one: a JPEG at quality 0.5 of a phone's picture is a few hundred kilobytes.
constexpr size_t kPhotoBytes = 200 << 10;
constexpr int kGetsARound = 800;
constexpr int kRounds = 9;

platform::ProcessOptions benchOptions() {
  platform::ProcessOptions options;
  options.bundle = VELMO_SOURCE_DIR "/resources";
  return options;
}

// httplib's own server, listening with the system's backlog as the development server does: httplib listens with
// a backlog of 5, so eight clients connecting at once would wait a second for the kernel to try again, which would
// measure the backlog rather than the serving.
class PlainServer : public httplib::Server {
 public:
  int listenOnAnyPort() {
    const int port = bind_to_any_port("127.0.0.1");
    return port > 0 && ::listen(svr_sock_, SOMAXCONN) == 0 ? port : -1;
  }
};

// One GET of `path` on a connection of its own, read to its end: whether it came whole.
bool fetch(int port, const std::string& path, size_t bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  const std::string request =
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  bool whole = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  static thread_local std::vector<char> buffer(1 << 20);
  size_t received = 0;
  bool ok = false;
  for (ssize_t n; whole && (n = ::recv(fd, buffer.data(), buffer.size(), 0)) != 0;) {
    if (n < 0) {
      whole = false;
      break;
    }
    if (received == 0) ok = std::string_view(buffer.data(), static_cast<size_t>(n)).rfind("HTTP/1.1 200", 0) == 0;
    received += static_cast<size_t>(n);
  }
  ::close(fd);
  return whole && ok && received > bytes;
}

// `gets` GETs shared out among `clients` threads.
bool fetchAll(int port, const std::string& path, int clients) {
  std::atomic<int> next{0};
  std::atomic<bool> whole{true};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      while (next++ < kGetsARound) {
        if (!fetch(port, path, kPhotoBytes)) whole = false;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  return whole;
}

}  // namespace

int main() {
  platform::Process process(benchOptions());
  const auto data = process.containerDirectory() / "server-data";
  devserver::DevServer server;
  server.setDataDirectory(data);
  if (!server.start()) {
    std::fprintf(stderr, "the development server did not start\n");
    return 1;
  }
  // The photo is uploaded and kept as the chat screen's upload keeps one.
  httplib::Client client("127.0.0.1", server.port());
  const auto router = [&](const char* method, const platform::Json& fields, velmo_test::Body body,
                          const std::string& token = {}, const std::string& file = {}) {
    const auto answer = velmo_test::postFields(client, "/forward/api/rest/router",
                                               velmo_test::routerFields(method, fields), body, token, file);
    const auto reply = answer ? platform::parseJson(answer->body) : std::nullopt;
    return reply ? *reply : platform::Json::object();
  };
  const std::string token =
      router("tarka.velmo.user.login", {{"phone", "13800000000"}, {"password", "velmo2026"}}, velmo_test::Body::Form)
          .value("token", "");
  std::string photo = "\xFF\xD8";
  photo.resize(kPhotoBytes, 'p');
  const std::string url =
      router("tarka.velmo.chat.file.upload", {{"contentType", "image/*"}}, velmo_test::Body::Multipart, token, photo)
          .value("url", "");
  if (url.rfind(server.baseUrl(), 0) != 0) {
    std::fprintf(stderr, "the photo was not kept\n");
    return 1;
  }
  const std::string path = url.substr(server.baseUrl().size());

  // httplib alone, serving the folder the photo was kept in.
  PlainServer plain;
  if (!plain.set_mount_point("/files/chat", (data / "chat").string())) return 1;
  const int plainPort = plain.listenOnAnyPort();
  if (plainPort <= 0) return 1;
  std::thread serving([&plain] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::yield();

  int status = 0;
  for (const int clients : {1, 8}) {
    bool failed = false;
    const auto [kept, alone] =
        bench_support::interleaved(kRounds, {[&] { return fetchAll(server.port(), path, clients); }},
                                   {[&] { return fetchAll(plainPort, path, clients); }}, failed);
    if (failed) {
      std::fprintf(stderr, "a GET was not answered whole at %d clients\n", clients);
      status = 1;
    }
    std::printf("kept chat photo of %zu KB, %d client%s: development server %.0f GETs/s, httplib alone %.0f GETs/s\n",
                kPhotoBytes >> 10, clients, clients == 1 ? "" : "s", kGetsARound / kept, kGetsARound / alone);
    std::printf("RATIO kept chat photo GET rate at %d client%s / httplib alone: %.2f (target >= 1)\n", clients,
                clients == 1 ? "" : "s", alone / kept);
  }
  plain.stop();
  serving.join();
  server.stop();
  return status;
}
