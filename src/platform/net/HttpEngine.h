// The transfer machinery behind HttpClient: every transfer of every client of a Process goes through one libcurl
// multi handle, so connections to a host are kept and reused across requests and clients. One thread per
// Process waits for the network and drives what it brings; a caller hands its own order to libcurl when that
// thread is not driving at that moment, so a request goes out without a thread switch, and the main loop, while
// it sleeps with transfers in flight, waits on the network in that thread's stead, so a reply reaches the
// thread that runs its completion without a second thread waking first. Not for use outside this folder.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpMethod.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResult.h"

namespace platform {
class Process;
}

namespace platform::net::detail {

// Shared by a client and its transfers: completions of a client that has gone are not called.
struct ClientToken {
  explicit ClientToken(uint64_t identifier) : id(identifier) {}
  const uint64_t id;
  std::atomic<bool> alive{true};
  std::atomic<uint64_t> nextTransfer{1};
};

struct TransferOrder {
  HttpRequest request;
  std::optional<std::filesystem::path> destination;  // set for a download
  std::function<void(HttpResult)> completion;
  std::shared_ptr<ClientToken> client;
  uint64_t id = 0;  // the transfer's, unique within its client
  // When the caller asked: the request's timeout counts from here until its reply's last byte.
  std::chrono::steady_clock::time_point submitted = std::chrono::steady_clock::now();
};

// The phone's marks of a Process (PhoneMark.h), by origin: a request of its own to an origin carries the newest held
// for it. Any thread.
class MarkRegistry {
 public:
  // None, with nothing held, for an origin the HTTP layer does not read.
  std::optional<uint64_t> add(const std::string& origin, std::string mark);
  void remove(uint64_t id);
  // The mark a request to that origin carries ("scheme://host:port", as Transfer::hostKey names it); none when none
  // is held for it.
  std::optional<std::string> markFor(const std::string& originKey) const;

 private:
  struct Held {
    uint64_t id;
    std::string originKey;
    std::string mark;
  };
  mutable std::mutex mutex_;
  std::vector<Held> held_;
  uint64_t next_ = 1;
};

class HttpEngine {
 public:
  // The engine of the current Process, started on first use. Any thread.
  static std::shared_ptr<HttpEngine> ofCurrentProcess();

  // Completions go to the Process's main loop; the transfer thread acts as that Process (its settings, its
  // device's language). The Process outlives the engine.
  explicit HttpEngine(Process& process);
  ~HttpEngine();
  HttpEngine(const HttpEngine&) = delete;
  HttpEngine& operator=(const HttpEngine&) = delete;

  static uint64_t nextClientId();

  // The phone's marks its transfers carry. Any thread.
  std::shared_ptr<MarkRegistry> marks() const;

  // Any thread; nothing here waits on the network. Orders are handled in the order they were given, so a
  // cancel reaches exactly the transfers handed in before it.
  void submit(TransferOrder order);
  // Ends the client's queued and running transfers whose method (when given) and URL path (when given,
  // compared percent-decoded) match, each with a cancellation error. Any thread.
  void cancel(uint64_t client, std::optional<HttpMethod> method, std::optional<std::string> path);
  // Ends one transfer of the client, queued or running, with a cancellation error. Any thread.
  void cancelTransfer(uint64_t client, uint64_t transfer);
  // Ends every transfer without reporting and stops the thread; later orders are dropped. Not from the
  // transfer thread.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net::detail
