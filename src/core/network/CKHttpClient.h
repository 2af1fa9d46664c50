#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"

namespace platform {
class Process;
}

// The one HTTP client of router calls, app-server calls and the WiFi portal binding, so that they share
// connections. It holds no settings for its callers: every request carries its own encoder, reply reader
// and headers, so calls made at the same time from several threads each go out as their caller built them.
// Any thread.
class CKHttpClient {
 public:
  static CKHttpClient& defaultHttpClient();

  // The app server's address ("APP_SERVER_BASE_URL" of the settings).
  std::string baseURL() const;

  // A request for the base address joined with `path`, carrying the form content type that the client sets
  // on each fetch.
  platform::net::HttpRequest requestWithMethod(platform::net::HttpMethod method, std::string_view path) const;

  void send(platform::net::HttpRequest request, platform::net::HttpClient::Completion completion);

  // Cancels every queued or running transfer whose address has the path of a request for `path` and, when a
  // method is given, that method.
  void cancelAllHTTPOperationsWithMethod(std::optional<platform::net::HttpMethod> method, std::string_view path);
  void cancelRequest(std::string_view path);
  void cancelAllRequest();

 private:
  friend class platform::Process;
  CKHttpClient() = default;
  platform::net::HttpClient client_;
};

// The path of an absolute address ("/" when it has none), without query or fragment.
std::string urlPath(std::string_view url);
