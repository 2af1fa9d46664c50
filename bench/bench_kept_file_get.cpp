// A kept chat photo fetched from the development server, as the chat screens fetch one, at 1 and at 8 clients at
// once, a photo as the picker makes one and a small one (a thumbnail's size, where the connection's own work
// shows rather than the copying), beside httplib alone serving the same file from the same folder (its own mount point,
// which reads the file for each request): the rate of GETs each answers, timed in turn within one run, and their ratio.
// Each GET is a connection of its own, as the development server answers one request a connection, asked for by the
// same plain client on both sides.
#include <httplib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Interleaved.h"
#include "SharedOut.h"
#include "devserver/DevServer.h"
#include "devserver/RawClient.h"
#include "platform/runtime/Process.h"
#include "support/FieldPosts.h"

namespace {

// A photo as the chat's picker makes one: a JPEG at quality 0.5 of a phone's picture is a few hundred kilobytes;
// and a small one.
constexpr size_t kPhotoSizes[] = {200 << 10, 8 << 10};
constexpr int kGetsARound = 800;
constexpr int kRounds = 15;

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

// One GET of `path` on a connection of its own, read to its end as it comes, nothing kept: whether it came whole.
bool fetch(int port, const std::string& path, size_t photoBytes) {
  const int fd = raw_client::connectTo(port);
  if (fd < 0) return false;
  bool whole = raw_client::sendAll(
      fd, "GET " + path + " HTTP/1.1\r\n" + raw_client::hostLine(port) + "Connection: close\r\n\r\n");
  static thread_local std::vector<char> buffer(1 << 20);
  size_t received = 0;
  bool answered = false;
  for (ssize_t n; whole && (n = ::recv(fd, buffer.data(), buffer.size(), 0)) != 0;) {
    whole = n > 0;
    if (whole && received == 0)
      answered = std::string_view(buffer.data(), static_cast<size_t>(n)).rfind("HTTP/1.1 200", 0) == 0;
    received += whole ? static_cast<size_t>(n) : 0;
  }
  ::close(fd);
  return whole && answered && received > photoBytes;
}

// `gets` GETs shared out among `clients` threads.
bool fetchAll(int port, const std::string& path, size_t photoBytes, int clients) {
  return velmo_bench::sharedOut(kGetsARound, clients, [&] { return fetch(port, path, photoBytes); });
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
  // The photos are uploaded and kept as the chat screen's upload keeps one.
  httplib::Client client("127.0.0.1", server.port());
  const std::string token = velmo_test::demoAccountToken(client);
  std::vector<std::string> paths;
  for (const size_t bytes : kPhotoSizes) {
    std::string photo = "\xFF\xD8";
    photo.resize(bytes, 'p');
    const std::string url = velmo_test::chatUploadAddress(client, token, photo);
    if (url.rfind(server.baseUrl(), 0) != 0) {
      std::fprintf(stderr, "the photo was not kept\n");
      return 1;
    }
    paths.push_back(url.substr(server.baseUrl().size()));
  }

  // httplib alone, serving the folder the photos were kept in (their uploader's own) at the addresses the uploads
  // answered.
  const std::string& path = paths.front();
  const std::string name = path.substr(path.rfind('/') + 1);
  std::filesystem::path folder;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "chat")) {
    if (entry.path().filename() == name) folder = entry.path().parent_path();
  }
  PlainServer plain;
  if (folder.empty() || !plain.set_mount_point(path.substr(0, path.rfind('/')), folder.string())) {
    std::fprintf(stderr, "the kept photo was not found\n");
    return 1;
  }
  const int plainPort = plain.listenOnAnyPort();
  if (plainPort <= 0) return 1;
  std::thread serving([&plain] { plain.listen_after_bind(); });
  while (!plain.is_running()) std::this_thread::yield();

  int status = 0;
  for (size_t photo = 0; photo < paths.size(); ++photo) {
    const size_t bytes = kPhotoSizes[photo];
    const std::string& photoPath = paths[photo];
    // The first photo's rows keep the names they have always had.
    const std::string row = photo == 0 ? "kept chat photo" : "kept " + std::to_string(bytes >> 10) + " KB chat photo";
    for (const int clients : {1, 8}) {
      bool failed = false;
      const auto [kept, alone] =
          bench_support::interleaved(kRounds, {[&] { return fetchAll(server.port(), photoPath, bytes, clients); }},
                                     {[&] { return fetchAll(plainPort, photoPath, bytes, clients); }}, failed);
      if (failed) {
        std::fprintf(stderr, "a GET of %zu KB was not answered whole at %d clients\n", bytes >> 10, clients);
        status = 1;
      }
      std::printf("kept chat photo of %zu KB, %d client%s: development server %.0f GETs/s, httplib alone %.0f GETs/s\n",
                  bytes >> 10, clients, clients == 1 ? "" : "s", kGetsARound / kept, kGetsARound / alone);
      std::printf("RATIO %s GET rate at %d client%s / httplib alone: %.2f (target >= 1)\n", row.c_str(), clients,
                  clients == 1 ? "" : "s", alone / kept);
    }
  }
  plain.stop();
  serving.join();
  server.stop();
  return status;
}
