// The phone's mark: how a server running inside the same program as the phone (the app's development server) tells
// the phone's own requests from those of any other process of the machine, which can all reach a loopback port and
// send it what they like, as a carrier vouches for its own phone's traffic. The server draws the mark for its run and
// hands it to the network layer of its Process in memory; nothing else learns it. The network layer adds it, as the
// header kHeader, to the app's own requests to that server's origin (its scheme, host and port) and to nothing else:
// not to what a page the web view shows asks (HttpRequest::ownRequest), not to an address someone outside supplied
// (HttpRequest::publicAddressesOnly), not to another origin (`--server`'s included), and a transfer that carries it
// ends where a redirect would take it to another origin rather than follow it. The mark is never logged (the log
// names a request's method and address alone), written or shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::net {

namespace detail {
class MarkRegistry;
}

class PhoneMark {
 public:
  // The header field that carries the mark.
  static constexpr const char* kHeader = "Velmo-Phone";
  // The chance a mark is drawn from: as much as no one guesses.
  static constexpr size_t kBytes = 32;

  // A new mark, for one run of a server: kBytes of the kernel's generator as twice as many lower-case hexadecimal
  // digits; none when the kernel gives none, since a mark anyone could work out would vouch for anyone. Any thread.
  static std::optional<std::string> drawn();

  // Vouches for nothing.
  PhoneMark() = default;
  // From now until it ends, the current Process's own requests to `origin` ("http://127.0.0.1:27821", read as the
  // HTTP layer reaches it) carry `mark`; while two are held for one origin, the newer. An origin the HTTP layer does
  // not read gets nothing. Any thread with a current Process.
  PhoneMark(const std::string& origin, std::string mark);
  ~PhoneMark();
  PhoneMark(PhoneMark&& other) noexcept;
  PhoneMark& operator=(PhoneMark&& other) noexcept;
  PhoneMark(const PhoneMark&) = delete;
  PhoneMark& operator=(const PhoneMark&) = delete;

 private:
  void withdraw();

  std::shared_ptr<detail::MarkRegistry> registry_;
  uint64_t id_ = 0;
};

}  // namespace platform::net
