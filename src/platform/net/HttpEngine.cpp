#include "platform/net/HttpEngine.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <list>
#include <mutex>
#include <set>
#include <thread>
#include <variant>
#include <vector>

#include "platform/net/AddressQuery.h"
#include "platform/net/CleartextPolicy.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PeerAddressPolicy.h"
#include "platform/net/PhoneMark.h"
#include "platform/net/RawReplyReader.h"
#include "platform/net/WebAddress.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/settings/Settings.h"

namespace platform::net::detail {
namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 16;
constexpr auto kLongestPoll = std::chrono::milliseconds(1000);

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// "" and "/" name the same resource, the root.
std::string comparablePath(std::string path) { return path.empty() ? "/" : std::move(path); }

bool validHeaderText(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool validHeaders(const HttpHeaders& headers) {
  return std::all_of(headers.fields().begin(), headers.fields().end(), [](const HttpHeaders::Field& field) {
    return !field.first.empty() && validHeaderText(field.first) && field.first.find(':') == std::string::npos &&
           field.first.find_first_of(" \t") == std::string::npos && validHeaderText(field.second);
  });
}

// What the engine needs to know of a request's URL before sending it.
struct Target {
  std::string scheme;
  std::string host;
  std::string hostKey;  // scheme, host and port: the connections that the per-host allowance counts
  std::string path;     // percent-decoded, for cancel()
};

// None when the URL is not an absolute http or https URL. Read as every judge of an address reads it, so the
// cleartext policy and the peer-address policy judge the host the transfer reaches.
std::optional<Target> targetOf(const std::string& url) {
  auto address = webAddressOf(url);
  if (!address) return std::nullopt;
  std::string hostKey = address->scheme + "://" + address->host + ":" + std::to_string(address->port);
  return Target{std::move(address->scheme), std::move(address->host), std::move(hostKey),
                comparablePath(percentDecoded(address->path))};
}

// The address a redirect from `from` to `location` (absolute or relative) leads to, as libcurl resolves it; none
// when it does not parse.
std::optional<std::string> redirectTarget(const char* from, const std::string& location) {
  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  std::optional<std::string> target;
  char* next = nullptr;
  if (from && location.find('\0') == std::string::npos && curl_url_set(parsed, CURLUPART_URL, from, 0) == CURLUE_OK &&
      curl_url_set(parsed, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_URL, &next, 0) == CURLUE_OK) {
    target = next;
  }
  curl_free(next);
  curl_url_cleanup(parsed);
  return target;
}

long errorCodeFor(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return http_error::kTimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return http_error::kInvalidRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return http_error::kCannotFindHost;
    case CURLE_COULDNT_CONNECT:
      return http_error::kCannotConnectToHost;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return http_error::kNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
      return http_error::kTooManyRedirects;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
      return http_error::kBadServerResponse;
    case CURLE_PEER_FAILED_VERIFICATION:
      return http_error::kServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return http_error::kSecureConnectionFailed;
    default:
      return http_error::kUnknown;
  }
}

// One transfer from its order to its completion; lives on the transfer thread.
struct Transfer {
  TransferOrder order;
  std::string path;  // percent-decoded, for cancel()
  std::string hostKey;
  std::string cleartextHosts;  // the setting as it was when the transfer started, for its redirects
  CURL* easy = nullptr;
  CURLM* attachedTo = nullptr;  // the multi handle running it, once admitted
  curl_slist* headerList = nullptr;
  std::optional<std::string> body;
  HttpReply reply;
  int fileDescriptor = -1;
  std::filesystem::path temporaryFile;
  bool tooLarge = false;
  bool writeFailed = false;
  bool insecureRedirect = false;
  bool unreadableRedirect = false;  // its Location reads as no http or https address
  // It carries the phone's mark (PhoneMark.h), which must not leave its origin; and a redirect would have taken it
  // elsewhere.
  bool marked = false;
  bool markLeavingOrigin = false;
  uint64_t bodyBytes = 0;  // of the final reply, wherever they went

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() { release(); }

  // Frees the handle (taking it from libcurl first) and, when the download did not complete, its temporary file.
  void release() {
    if (easy && attachedTo) curl_multi_remove_handle(attachedTo, easy);
    attachedTo = nullptr;
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (headerList) curl_slist_free_all(headerList);
    headerList = nullptr;
    releaseFile();
  }

  void releaseFile() {
    if (fileDescriptor >= 0) ::close(fileDescriptor);
    fileDescriptor = -1;
    if (!temporaryFile.empty()) {
      std::error_code ec;
      std::filesystem::remove(temporaryFile, ec);
      temporaryFile.clear();
    }
  }

  bool isDownload() const { return order.destination.has_value(); }

  bool isUserInitiated() const { return order.request.priority == HttpPriority::UserInitiated; }
  bool followsRedirects() const { return order.request.method == HttpMethod::Get; }
  // A download's accepted body goes to its file; anything else is held in memory, within maxReplyBytes.
  bool holdsBodyInMemory(long status) const {
    return !isDownload() || !HttpReplyReader::isAcceptableStatus(static_cast<int>(status));
  }

  SteadyClock::time_point deadline() const {
    Duration timeout = order.request.timeout;
    if (timeout <= Duration::zero()) timeout = HttpRequest::kDefaultTimeout;
    // Waiting for a connection, for the server, behind other transfers and for the reply's last byte all
    // counts: the person who asked is waiting the whole time, and a server that drips its reply a byte at a
    // time must not hold the request for ever.
    const SteadyClock::time_point from = order.submitted;
    if (timeout >= SteadyClock::time_point::max() - from) return SteadyClock::time_point::max();
    return from + std::chrono::duration_cast<SteadyClock::duration>(timeout);
  }

  long currentStatus() const {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
  }
};

// The announced body length; none when absent or not a plain number.
std::optional<uint64_t> announcedLength(const HttpHeaders& headers) {
  const auto field = headers.get("Content-Length");
  if (!field || field->empty()) return std::nullopt;
  uint64_t length = 0;
  const auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), length);
  if (error != std::errc() || end != field->data() + field->size()) return std::nullopt;
  return length;
}

// At the blank line that ends one response's header. False stops the transfer (a write error, told apart by
// the flag set here).
bool headerEnded(Transfer& transfer) {
  const long status = transfer.currentStatus();
  if (status < 200) return true;  // an interim reply; the real one follows
  const auto location = transfer.reply.headers.get("Location");
  if (transfer.followsRedirects() && status >= 300 && status < 400 && status != 304 && location) {
    char* from = nullptr;
    curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &from);
    const auto next = redirectTarget(from, *location);
    // A location that none of the checks below can read is never left to libcurl, which reads more than they do (a
    // blank in the path, "http://host/a b") and would follow it, request headers and all, past every check.
    const auto target = next ? targetOf(*next) : std::nullopt;
    if (!target) {
      transfer.unreadableRedirect = true;
      return false;
    }
    if (!cleartext_policy::permits(target->scheme, target->host, transfer.cleartextHosts)) {
      transfer.insecureRedirect = true;
      return false;
    }
    // libcurl sends a request's own header fields on to wherever a redirect leads: the mark goes no further than
    // its origin, and neither does the transfer.
    if (transfer.marked && target->hostKey != transfer.hostKey) {
      transfer.markLeavingOrigin = true;
      return false;
    }
    return true;  // libcurl follows it; the reply is the next response
  }
  transfer.bodyBytes = 0;
  // Waiting for a body that could never be kept would only hold the connection and the person waiting; a
  // download's file is bound as a body in memory is.
  const bool bodyFollows = status != 204 && status != 304;
  const auto length = announcedLength(transfer.reply.headers);
  if (bodyFollows && length && *length > transfer.order.request.maxReplyBytes) {
    transfer.tooLarge = true;
    return false;
  }
  return true;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new response begins (after a redirect or an interim 1xx): only the last one's fields count.
    transfer->reply.headers = HttpHeaders();
    return length;
  }
  if (line.empty()) return headerEnded(*transfer) ? length : 0;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return length;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  transfer->reply.headers.add(std::string(line.substr(0, colon)), std::string(value));
  return length;
}

bool writeAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  // Whatever the body's length was announced to be (or not at all), what arrives is counted.
  if (transfer->bodyBytes + length > transfer->order.request.maxReplyBytes) {
    transfer->tooLarge = true;
    return 0;
  }
  transfer->bodyBytes += length;
  // A download's file takes only an accepted body; an error page is kept in memory for the error.
  if (!transfer->holdsBodyInMemory(transfer->currentStatus())) {
    if (!writeAll(transfer->fileDescriptor, data, length)) {
      transfer->writeFailed = true;
      return 0;
    }
    return length;
  }
  transfer->reply.body.append(data, length);
  return length;
}

// Whether a URL's host is this machine's name or an address literal outside the public internet.
bool isPrivateLiteral(std::string host) {
  if (cleartext_policy::isLoopbackHost(host)) return true;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  in6_addr v6{};
  const bool literal = ::inet_pton(AF_INET, host.c_str(), &v4) == 1 || ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
  return literal && !peer_address_policy::isPublic(host);
}

// Makes the socket of a connection of a transfer that may reach public addresses and its allowed origins only,
// once libcurl has resolved the name: a refused address gets no socket, and no byte goes to it.
curl_socket_t onOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* transfer = static_cast<Transfer*>(user);
  const HttpRequest& request = transfer->order.request;
  if (!peer_address_policy::isPublic(&address->addr)) {
    // The host being reached: the request's, or that of the redirect being followed.
    char* current = nullptr;
    curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &current);
    const std::string origin = peer_address_policy::originOf(current ? current : request.url);
    if (std::find(request.allowedOrigins.begin(), request.allowedOrigins.end(), origin) ==
        request.allowedOrigins.end()) {
      return CURL_SOCKET_BAD;
    }
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

struct CancelOrder {
  uint64_t client = 0;
  std::optional<HttpMethod> method;
  std::optional<std::string> path;   // none: every path
  std::optional<uint64_t> transfer;  // none: every transfer that matches the rest
};

using Command = std::variant<TransferOrder, CancelOrder>;

// What one look at the engine's descriptors found.
struct Harvest {
  std::vector<std::pair<curl_socket_t, int>> ready;  // sockets, with libcurl's CURL_CSELECT_ mask
  bool timerFired = false;
};

}  // namespace

struct HttpEngine::Impl {
  explicit Impl(Process& owner) : process(owner), loop(owner.mainLoop()) {
    initialiseCurlOnce();
    multi = curl_multi_init();
    epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    threadFd = ::epoll_create1(EPOLL_CLOEXEC);
    controlFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    usable = multi && epollFd >= 0 && wakeFd >= 0 && timerFd >= 0 && threadFd >= 0 && controlFd >= 0 &&
             watchFd(epollFd, wakeFd) && watchFd(epollFd, timerFd) && watchFd(threadFd, controlFd) &&
             watchFd(threadFd, epollFd);
    if (multi) {
      // The allowances are kept here, by priority (see admit()); libcurl's own cap only stops a redirect to
      // another host from piling up connections there.
      curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS,
                        static_cast<long>(2 * HttpClient::kMaxConnectionsPerHost));
      curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, onSocket);
      curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
      curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, onTimer);
      curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
    }
    worker = std::thread([this] {
      const Process::Scope scope(process);
      run();
    });
    if (usable) {
      lender = std::make_shared<Lender>(*this);
      loop.setWaitSource(lender);
    }
  }

  ~Impl() { stop(); }

  static bool watchFd(int pollFd, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(pollFd, EPOLL_CTL_ADD, fd, &event) == 0;
  }

  // Lends the engine's descriptors to the main loop while it sleeps with transfers in flight: a reply is then
  // taken up by the thread that runs its completion, without the transfer thread waking first to hand it over.
  // The transfer thread keeps waiting, but not on the lent descriptors, so only one thread wakes; it has them
  // back before the loop runs anything else.
  class Lender : public WaitSource {
   public:
    explicit Lender(Impl& impl) : impl_(&impl) {}
    int lend() override {
      std::lock_guard lock(mutex_);
      return impl_ ? impl_->lend() : -1;
    }
    void settle(bool ready) override {
      std::lock_guard lock(mutex_);
      if (impl_) impl_->settle(ready);
    }
    // After this the engine is no longer reached; waits for a lend or settle under way.
    void detach() {
      std::lock_guard lock(mutex_);
      impl_ = nullptr;
    }

   private:
    std::mutex mutex_;
    Impl* impl_;
  };

  // Loop thread, about to sleep. Only while something is in flight, and never a transfer that reads or writes
  // files: those stay off the main thread.
  int lend() {
    std::unique_lock driving(drive, std::try_to_lock);
    if (!driving.owns_lock() || ended || idle.load()) return -1;
    for (const auto* list : {&active, &waiting}) {
      for (const auto& transfer : *list) {
        if (transfer->isDownload() || std::holds_alternative<MultipartBody>(transfer->order.request.body)) return -1;
      }
    }
    if (::epoll_ctl(threadFd, EPOLL_CTL_DEL, epollFd, nullptr) != 0) return -1;
    return epollFd;
  }

  // Loop thread, awake again. Drives what woke it unless the transfer thread is driving already (it then sees
  // the same descriptors once it has them back).
  void settle(bool ready) {
    if (ready) {
      std::unique_lock driving(drive, std::try_to_lock);
      if (driving.owns_lock()) {
        const Process::Scope scope(process);
        const Harvest found = harvest();
        if (found.timerFired || found.ready.empty()) armed.reset();
        drivePass(found.ready, Driver::Caller);
      }
    }
    watchFd(threadFd, epollFd);
  }

  // What the engine's own descriptors have ready now, without waiting; the wake and timer counts are read off.
  Harvest harvest() {
    constexpr int kEventsAtOnce = 16;
    epoll_event events[kEventsAtOnce];
    Harvest found;
    const int count = ::epoll_wait(epollFd, events, kEventsAtOnce, 0);
    for (int i = 0; i < count; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wakeFd || fd == timerFd) {
        uint64_t drained = 0;
        [[maybe_unused]] const ssize_t got = ::read(fd, &drained, sizeof drained);
        found.timerFired = found.timerFired || fd == timerFd;
        continue;
      }
      int mask = 0;
      if (events[i].events & EPOLLIN) mask |= CURL_CSELECT_IN;
      if (events[i].events & EPOLLOUT) mask |= CURL_CSELECT_OUT;
      if (events[i].events & (EPOLLERR | EPOLLHUP)) mask |= CURL_CSELECT_ERR;
      found.ready.emplace_back(fd, mask);
    }
    return found;
  }

  void wake() {
    if (!usable) {
      std::lock_guard lock(mutex);
      woken = true;
      unusableWake.notify_all();
      return;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
  }

  // The caller's thread hands its order to libcurl itself when no other thread is driving the transfers, so
  // that a request goes out without waiting for the transfer thread to wake; that thread is woken only when the
  // order has to wait for it.
  void enqueue(Command command) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      commands.push_back(std::move(command));
    }
    // An order given while this thread drives (a completion dropped there may end its client) waits for the
    // next turn.
    std::unique_lock driving(drive, std::defer_lock);
    if (driver.load() == std::this_thread::get_id() || !driving.try_lock()) {
      wake();
      return;
    }
    const Process::Scope scope(process);
    drivePass({}, Driver::Caller);
  }

  // An order whose start reads or writes files (a download's temporary file, a multipart body's sources) is
  // left to the transfer thread: the caller may be the main thread.
  static bool touchesFiles(const Command& command) {
    const auto* order = std::get_if<TransferOrder>(&command);
    return order && (order->destination || std::holds_alternative<MultipartBody>(order->request.body));
  }

  void stop() {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      stopping = true;
    }
    if (lender) {
      lender->detach();
      loop.clearWaitSource(lender.get());
    }
    wake();
    if (controlFd >= 0) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(controlFd, &one, sizeof one);
    }
    if (worker.joinable()) worker.join();
    // The transfer thread has ended and no caller drives any more, so the state is ours now. Completions are
    // dropped here, on the stopping thread, rather than on a thread their captures may not expect.
    std::lock_guard driving(drive);
    ended = true;
    for (auto& transfer : active) transfer->release();
    active.clear();
    for (auto& transfer : waiting) transfer->release();
    waiting.clear();
    std::vector<Command> dropped;  // destroyed outside the lock: a completion may end a client, which cancels
    {
      std::lock_guard lock(mutex);
      dropped.swap(commands);
    }
    dropped.clear();
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
    for (int* fd : {&timerFd, &wakeFd, &controlFd, &threadFd, &epollFd}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  // The transfer thread waits for the sockets libcurl watches, for its own wake-up and for the next due time
  // (libcurl's timer or a transfer's deadline), then drives what is ready. It waits on them through its own
  // epoll set, which holds the engine's while they are not lent to the main loop.
  void run() {
    constexpr int kEventsAtOnce = 4;
    epoll_event events[kEventsAtOnce];
    for (;;) {
      Harvest found;
      if (usable) {
        // With nothing to transfer and nothing due the thread sleeps until an order, a socket or stop() wakes
        // it: an idle app has no reason to wake. Otherwise it looks again at least every kLongestPoll.
        const int timeout = idle.load() ? -1 : static_cast<int>(kLongestPoll.count());
        const int count = ::epoll_wait(threadFd, events, kEventsAtOnce, timeout);
        bool engineReady = false;
        for (int i = 0; i < count; ++i) {
          if (events[i].data.fd == controlFd) {
            uint64_t drained = 0;
            [[maybe_unused]] const ssize_t got = ::read(controlFd, &drained, sizeof drained);
          } else {
            engineReady = true;
          }
        }
        {
          std::lock_guard lock(mutex);
          if (stopping) return;
        }
        std::lock_guard driving(drive);
        if (engineReady) found = harvest();
        // Also after a timeout of the wait: the timer may have fired unread while a caller was setting it.
        if (found.timerFired || found.ready.empty()) armed.reset();
        drivePass(found.ready);
        continue;
      }
      // Without its descriptors the engine can only refuse what it is given, when it is woken.
      {
        std::unique_lock lock(mutex);
        unusableWake.wait(lock, [&] { return woken || stopping; });
        woken = false;
        if (stopping) return;
      }
      std::lock_guard driving(drive);
      armed.reset();
      drivePass({});
    }
  }

  // One turn of the transfers, by whichever thread holds `drive`: the orders given so far, in their order, then
  // the ready sockets, libcurl's due timer, finished and overdue transfers, and the timer set for the next due
  // time.
  enum class Driver { TransferThread, Caller };

  void drivePass(const std::vector<std::pair<curl_socket_t, int>>& ready, Driver by = Driver::TransferThread) {
    if (ended) return;
    driver.store(std::this_thread::get_id());
    struct Release {
      std::atomic<std::thread::id>& driver;
      ~Release() { driver.store(std::thread::id()); }
    } release{driver};
    std::vector<Command> batch;
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      batch.swap(commands);
    }
    for (auto it = batch.begin(); it != batch.end(); ++it) {
      if (by == Driver::Caller && touchesFiles(*it)) {
        // This order and those after it, in their order, go back ahead of any given meanwhile.
        {
          std::lock_guard lock(mutex);
          commands.insert(commands.begin(), std::make_move_iterator(it), std::make_move_iterator(batch.end()));
        }
        wake();
        break;
      }
      if (auto* order = std::get_if<TransferOrder>(&*it)) {
        start(std::move(*order));
      } else {
        cancel(std::get<CancelOrder>(*it));
      }
    }
    if (!usable) {
      endEach([](const Transfer&) { return true; }, http_error::kUnknown);
      return;
    }
    admit();
    int running = 0;
    for (const auto& [fd, mask] : ready) curl_multi_socket_action(multi, fd, mask, &running);
    runDueTimer();
    collectFinished();
    expireOverdue();
    if (admit()) runDueTimer();
    collectFinished();
    armTimer();
    idle.store(active.empty() && waiting.empty() && !curlDue);
  }

  // libcurl asks for a call as soon as its timer is due; a few rounds cover the steps it takes at once.
  void runDueTimer() {
    int running = 0;
    for (int round = 0; round < 4 && curlDue && *curlDue <= SteadyClock::now(); ++round) {
      const auto was = curlDue;
      curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &running);
      if (curlDue == was) {
        // libcurl kept the same time, not yet due by its own reading of the clock: ask again shortly rather
        // than at once and over and over.
        curlDue = SteadyClock::now() + std::chrono::milliseconds(1);
        break;
      }
    }
  }

  // The timer descriptor wakes the transfer thread at the next due time, however the due times were set.
  void armTimer() {
    std::optional<SteadyClock::time_point> due = curlDue;
    for (const auto* list : {&active, &waiting}) {
      for (const auto& transfer : *list) {
        const auto deadline = transfer->deadline();
        if (deadline != SteadyClock::time_point::max() && (!due || deadline < *due)) due = deadline;
      }
    }
    // Setting the timer costs a system call on every turn, and due times mostly move later as transfers go on:
    // it is set only when something falls due sooner than it fires. Firing early costs one turn, which sets it
    // again.
    if (!due || (armed && *armed <= *due)) return;
    armed = due;
    itimerspec timer{};
    const auto since = std::max(due->time_since_epoch(), SteadyClock::duration(1));
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    timer.it_value.tv_sec = static_cast<time_t>(seconds.count());
    timer.it_value.tv_nsec =
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count());
    ::timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &timer, nullptr);
  }

  // Keeps the epoll set to the sockets libcurl asks to watch. libcurl calls only when what it wants of a socket
  // changes, and a number it closed may come back as a new socket that epoll has forgotten, so every call is
  // passed on. A failure is not returned: libcurl would give up on every transfer, where a socket left out of
  // the set costs only its own transfer, which then ends at its timeout.
  static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) {
    auto* self = static_cast<Impl*>(user);
    if (what == CURL_POLL_REMOVE) {
      if (self->watched.erase(socket) != 0) ::epoll_ctl(self->epollFd, EPOLL_CTL_DEL, socket, nullptr);
      return 0;
    }
    epoll_event event{};
    event.events = ((what & CURL_POLL_IN) ? EPOLLIN : 0u) | ((what & CURL_POLL_OUT) ? EPOLLOUT : 0u);
    event.data.fd = socket;
    const bool known = self->watched.count(socket) != 0;
    if (::epoll_ctl(self->epollFd, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, socket, &event) != 0) {
      ::epoll_ctl(self->epollFd, known ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, socket, &event);
    }
    self->watched.insert(socket);
    return 0;
  }

  static int onTimer(CURLM*, long milliseconds, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (milliseconds < 0) {
      self->curlDue.reset();
    } else {
      self->curlDue = SteadyClock::now() + std::chrono::milliseconds(milliseconds);
    }
    return 0;
  }

  void start(TransferOrder order) {
    auto transfer = std::make_unique<Transfer>();
    transfer->order = std::move(order);
    const HttpRequest& request = transfer->order.request;
    auto target = targetOf(request.url);
    if (!target || !validHeaders(request.headers)) {
      complete(std::move(transfer), HttpError::make(http_error::kInvalidRequest));
      return;
    }
    transfer->path = std::move(target->path);
    transfer->hostKey = std::move(target->hostKey);
    transfer->cleartextHosts = Settings::shared().value(cleartext_policy::kHostsSetting);
    if (!cleartext_policy::permits(target->scheme, target->host, transfer->cleartextHosts)) {
      complete(std::move(transfer), HttpError::make(http_error::kSecureConnectionRequired));
      return;
    }
    // An address literal or this machine's name is judged at once: a connection to it that is already open
    // would be reused without a new socket to judge.
    if (request.publicAddressesOnly && isPrivateLiteral(target->host) &&
        std::find(request.allowedOrigins.begin(), request.allowedOrigins.end(),
                  peer_address_policy::originOf(request.url)) == request.allowedOrigins.end()) {
      complete(std::move(transfer), HttpError::make(http_error::kCannotConnectToHost));
      return;
    }
    auto prepared = request.prepare();
    if (auto* error = std::get_if<HttpError>(&prepared)) {
      complete(std::move(transfer), std::move(*error));
      return;
    }
    auto& wire = std::get<HttpRequest::Prepared>(prepared);
    // The app's own request to a server of this program that holds a mark with it. Only in the header list
    // libcurl sends: never in anything the caller, the log or the completion sees.
    if (request.ownRequest && !request.publicAddressesOnly) {
      if (auto mark = marks->markFor(transfer->hostKey)) {
        wire.headers.set(PhoneMark::kHeader, std::move(*mark));
        transfer->marked = true;
      }
    }
    transfer->body = std::move(wire.body);
    if (transfer->isDownload() && !openTemporaryFile(*transfer)) {
      complete(std::move(transfer), HttpError::make(http_error::kCannotWriteFile));
      return;
    }
    if (!configure(*transfer, wire.headers)) {
      complete(std::move(transfer), HttpError::make(http_error::kUnknown));
      return;
    }
    // The app's log holds each request that goes out: its method and its address with the query's values masked
    // (a token travels there); never its headers or body.
    process.console().write(std::string(httpMethodName(request.method)) + " " + redactedAddress(request.url));
    waiting.push_back(std::move(transfer));
  }

  // Hands waiting transfers to libcurl, in the order they came, while their host's allowance for their
  // priority has room: background transfers share kMaxConnectionsPerHost per host, and transfers a person
  // started have as many again, so that refreshes holding every connection cannot keep a login waiting.
  bool admit() {
    bool added = false;
    for (auto it = waiting.begin(); it != waiting.end();) {
      Transfer& candidate = **it;
      const auto busy = std::count_if(active.begin(), active.end(), [&](const auto& running) {
        return running->hostKey == candidate.hostKey && running->isUserInitiated() == candidate.isUserInitiated();
      });
      if (busy >= HttpClient::kMaxConnectionsPerHost) {
        ++it;
        continue;
      }
      std::unique_ptr<Transfer> transfer = std::move(*it);
      it = waiting.erase(it);
      if (curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
        complete(std::move(transfer), HttpError::make(http_error::kUnknown));
        continue;
      }
      transfer->attachedTo = multi;
      active.push_back(std::move(transfer));
      added = true;
    }
    return added;
  }

  static bool openTemporaryFile(Transfer& transfer) {
    const std::filesystem::path& destination = *transfer.order.destination;
    if (destination.filename().empty()) return false;
    std::filesystem::path folder = destination.parent_path();
    if (folder.empty()) folder = ".";
    // Beside the destination, so that the final rename stays within one file system and is atomic.
    std::string pattern = (folder / ("." + destination.filename().string() + ".download-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    transfer.fileDescriptor = fd;
    transfer.temporaryFile = pattern;
    return true;
  }

  static bool configure(Transfer& transfer, const HttpHeaders& headers) {
    CURL* easy = curl_easy_init();
    if (!easy) return false;
    transfer.easy = easy;
    const HttpRequest& request = transfer.order.request;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A loopback address is this machine; no proxy stands between.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, request.caFile.c_str());
      curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    // Redirects are followed for GET alone: repeating another method elsewhere is not the caller's to
    // assume. A cross-host redirect drops the Authorization header (libcurl's default, kept).
    const bool follow = request.method == HttpMethod::Get;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);

    const std::string method(httpMethodName(request.method));
    if (request.method == HttpMethod::Post) {
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      if (!transfer.body) transfer.body.emplace();
    } else if (request.method == HttpMethod::Get && !transfer.body) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());  // libcurl copies option texts
    }
    if (transfer.body) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body->data());
    }
    std::vector<std::string> lines;
    for (const auto& [name, value] : headers.fields()) {
      // "Name;" is libcurl's way to send a field with an empty value ("Name:" would delete it).
      std::string line = name;
      if (value.empty()) {
        line += ';';
      } else {
        line.append(": ").append(value);
      }
      lines.push_back(std::move(line));
    }
    // libcurl would otherwise announce a form body that nobody asked for, and hold a larger body back for a
    // "100 Continue" that a server may never send.
    if (transfer.body && !headers.contains("Content-Type")) lines.emplace_back("Content-Type:");
    if (!headers.contains("Expect")) lines.emplace_back("Expect:");
    for (const auto& line : lines) {
      curl_slist* extended = curl_slist_append(transfer.headerList, line.c_str());
      if (!extended) return false;
      transfer.headerList = extended;
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);

    if (request.publicAddressesOnly) {
      curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
      curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &transfer);
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    return true;
  }

  void collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(active.begin(), active.end(),
                             [&](const auto& transfer) { return transfer->easy == message->easy_handle; });
      if (it == active.end()) continue;
      const CURLcode code = message->data.result;
      std::unique_ptr<Transfer> transfer = std::move(*it);
      active.erase(it);
      finish(std::move(transfer), code);
    }
  }

  // Ends, with `error`, every transfer (running or waiting) that `matches`.
  template <class Predicate>
  void endEach(const Predicate& matches, long error) {
    for (auto* list : {&active, &waiting}) {
      for (auto it = list->begin(); it != list->end();) {
        if (!matches(**it)) {
          ++it;
          continue;
        }
        std::unique_ptr<Transfer> transfer = std::move(*it);
        it = list->erase(it);
        complete(std::move(transfer), HttpError::make(error));
      }
    }
  }

  void expireOverdue() {
    const auto now = SteadyClock::now();
    endEach([&](const Transfer& transfer) { return now >= transfer.deadline(); }, http_error::kTimedOut);
  }

  void cancel(const CancelOrder& order) {
    const std::optional<std::string> path =
        order.path ? std::optional(comparablePath(percentDecoded(*order.path))) : std::nullopt;
    endEach(
        [&](const Transfer& candidate) {
          return candidate.order.client->id == order.client &&
                 (!order.transfer || *order.transfer == candidate.order.id) &&
                 (!order.method || *order.method == candidate.order.request.method) &&
                 (!path || *path == candidate.path);
        },
        http_error::kCancelled);
  }

  void finish(std::unique_ptr<Transfer> transfer, CURLcode code) {
    if (code != CURLE_OK) {
      long error = errorCodeFor(code);
      if (code == CURLE_WRITE_ERROR) {
        error = transfer->tooLarge             ? http_error::kDataLengthExceedsMaximum
                : transfer->writeFailed        ? http_error::kCannotWriteFile
                : transfer->insecureRedirect   ? http_error::kSecureConnectionRequired
                : transfer->markLeavingOrigin  ? http_error::kCannotConnectToHost
                : transfer->unreadableRedirect ? http_error::kBadServerResponse
                                               : http_error::kUnknown;
      }
      complete(std::move(transfer), HttpError::make(error));
      return;
    }
    HttpReply& reply = transfer->reply;
    reply.status = static_cast<int>(transfer->currentStatus());
    char* effective = nullptr;
    curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &effective);
    if (effective) reply.url = effective;

    std::optional<HttpError> refusal;
    if (transfer->isDownload()) {
      refusal = RawReplyReader().read(reply);
      if (!refusal) refusal = moveIntoPlace(*transfer);
    } else {
      const auto& reader = transfer->order.request.replyReader;
      refusal = reader ? reader->read(reply) : RawReplyReader().read(reply);
    }
    if (refusal) {
      refusal->reply = std::make_shared<const HttpReply>(std::move(reply));
      complete(std::move(transfer), std::move(*refusal));
      return;
    }
    HttpReply accepted = std::move(reply);
    complete(std::move(transfer), std::move(accepted));
  }

  static std::optional<HttpError> moveIntoPlace(Transfer& transfer) {
    const int fd = transfer.fileDescriptor;
    transfer.fileDescriptor = -1;
    std::error_code ec;
    if (::close(fd) != 0) return HttpError::make(http_error::kCannotWriteFile);
    std::filesystem::rename(transfer.temporaryFile, *transfer.order.destination, ec);
    if (ec) return HttpError::make(http_error::kCannotWriteFile);
    transfer.temporaryFile.clear();
    return std::nullopt;
  }

  // Hands the completion to the main loop, which calls it only while its client lives (a completion not called
  // is still destroyed there), and frees the transfer here. A download's temporary file goes first, since the
  // completion may look for it; the handle goes after, so that the caller is not kept waiting for it.
  void complete(std::unique_ptr<Transfer> transfer, HttpResult result) {
    transfer->releaseFile();
    auto client = std::move(transfer->order.client);
    auto completion = std::move(transfer->order.completion);
    loop.post([client = std::move(client), completion = std::move(completion), result = std::move(result)]() mutable {
      if (client->alive.load() && completion) completion(std::move(result));
    });
    transfer.reset();
  }

  Process& process;
  RunLoop& loop;
  const std::shared_ptr<MarkRegistry> marks = std::make_shared<MarkRegistry>();
  CURLM* multi = nullptr;
  int epollFd = -1;
  int wakeFd = -1;     // written to wake the transfer thread
  int timerFd = -1;    // fires at the next due time
  int threadFd = -1;   // what the transfer thread waits on: the engine's set (when not lent) and controlFd
  int controlFd = -1;  // written to stop the transfer thread
  bool usable = false;
  std::thread worker;
  std::shared_ptr<Lender> lender;

  std::mutex mutex;
  std::vector<Command> commands;  // guarded by mutex
  bool stopping = false;          // guarded by mutex
  bool woken = false;             // guarded by mutex; only while not usable
  std::condition_variable unusableWake;

  // Everything below belongs to the thread that holds `drive`: the transfer thread or a caller handing in its
  // order. Taken before `mutex`, never after it.
  std::mutex drive;
  std::atomic<std::thread::id> driver;           // the thread in drivePass, if any
  bool ended = false;                            // stop() has freed the multi handle
  std::list<std::unique_ptr<Transfer>> active;   // handed to libcurl
  std::list<std::unique_ptr<Transfer>> waiting;  // for room in their host's allowance, in order of arrival
  std::set<curl_socket_t> watched;               // the sockets in the epoll set
  std::optional<SteadyClock::time_point> curlDue;
  std::optional<SteadyClock::time_point> armed;  // what the timer descriptor is set to
  std::atomic<bool> idle{true};                  // after the last turn: nothing to transfer, nothing due
};

namespace {

// Lives as a Process singleton, so the engine stops with the Process that made it even while clients that
// outlive that Process still refer to it. It stops before any singleton ends: the transfer thread describes a
// failure in the device's language, a singleton that may be younger than the engine.
class EngineHolder {
 public:
  EngineHolder() : engine(std::make_shared<HttpEngine>(Process::current())) {
    Process::current().atTeardown([engine = engine] { engine->stop(); });
  }
  ~EngineHolder() { engine->stop(); }
  EngineHolder(const EngineHolder&) = delete;
  EngineHolder& operator=(const EngineHolder&) = delete;

  std::shared_ptr<HttpEngine> engine;
};

}  // namespace

std::shared_ptr<HttpEngine> HttpEngine::ofCurrentProcess() {
  return Process::current().singleton<EngineHolder>().engine;
}

HttpEngine::HttpEngine(Process& process) : impl_(std::make_unique<Impl>(process)) {}

HttpEngine::~HttpEngine() = default;

uint64_t HttpEngine::nextClientId() {
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

std::shared_ptr<MarkRegistry> HttpEngine::marks() const { return impl_->marks; }

std::optional<uint64_t> MarkRegistry::add(const std::string& origin, std::string mark) {
  auto target = targetOf(origin);
  if (!target) return std::nullopt;
  std::lock_guard lock(mutex_);
  const uint64_t id = next_++;
  held_.push_back({id, std::move(target->hostKey), std::move(mark)});
  return id;
}

void MarkRegistry::remove(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(held_, [id](const Held& held) { return held.id == id; });
}

std::optional<std::string> MarkRegistry::markFor(const std::string& originKey) const {
  std::lock_guard lock(mutex_);
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    if (it->originKey == originKey) return it->mark;
  }
  return std::nullopt;
}

void HttpEngine::submit(TransferOrder order) { impl_->enqueue(std::move(order)); }

void HttpEngine::cancel(uint64_t client, std::optional<HttpMethod> method, std::optional<std::string> path) {
  impl_->enqueue(CancelOrder{client, method, std::move(path), std::nullopt});
}

void HttpEngine::cancelTransfer(uint64_t client, uint64_t transfer) {
  impl_->enqueue(CancelOrder{client, std::nullopt, std::nullopt, transfer});
}

void HttpEngine::stop() { impl_->stop(); }

}  // namespace platform::net::detail
