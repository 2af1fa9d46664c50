/*
 * Builds app-server requests by joining the settings' base address with a caller's path and
 * tagging them with the form content type, then passes sending and cancelling to one shared
 * transfer client. Cancelling by path first rebuilds the request a send would have made, so the
 * address is joined the same way before it is cut down to its path for matching.
 */
#include "core/network/CKHttpClient.h"

#include "platform/net/FormBody.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"

CKHttpClient& CKHttpClient::defaultHttpClient() { return platform::Process::current().singleton<CKHttpClient>(); }

std::string CKHttpClient::baseURL() const { return platform::Settings::shared().value("APP_SERVER_BASE_URL"); }

platform::net::HttpRequest CKHttpClient::requestWithMethod(platform::net::HttpMethod method,
                                                           std::string_view path) const {
  std::string url = baseURL();
  // A slash is added only when neither side has one, so "base" with "api/x" gives "base/api/x";
  // when both sides have one, both are kept.
  if (!path.empty() && path.front() != '/' && (url.empty() || url.back() != '/')) url += '/';
  url += path;
  platform::net::HttpRequest request(method, std::move(url));
  request.headers.set("Content-Type", std::string(platform::net::FormBody::kContentType));
  return request;
}

void CKHttpClient::send(platform::net::HttpRequest request, platform::net::HttpClient::Completion completion) {
  client_.send(std::move(request), std::move(completion));
}

void CKHttpClient::cancelAllHTTPOperationsWithMethod(std::optional<platform::net::HttpMethod> method,
                                                     std::string_view path) {
  // The method only helps build the request, whose address is what matters here; `method` itself,
  // which may be empty, is what the client filters on.
  const auto request = requestWithMethod(method.value_or(platform::net::HttpMethod::Get), path);
  client_.cancel(method, urlPath(request.url));
}

void CKHttpClient::cancelRequest(std::string_view path) {
  cancelAllHTTPOperationsWithMethod(platform::net::HttpMethod::Get, path);
}

void CKHttpClient::cancelAllRequest() { client_.cancelAll(); }

std::string urlPath(std::string_view url) {
  const auto scheme = url.find("://");
  std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
  // Finds where the host ends: "h/a/b?q#f" gives "/a/b", while "h?x=/a" stops at '?' and gives
  // "/".
  const auto slash = rest.find_first_of("/?#");
  if (slash == std::string_view::npos || rest[slash] != '/') return "/";
  rest.remove_prefix(slash);
  const auto end = rest.find_first_of("?#");
  return std::string(rest.substr(0, end));
}
