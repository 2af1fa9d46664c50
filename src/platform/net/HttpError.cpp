/*
 * Turns failure codes into HttpError values. make(code) looks the code up in a fixed table and
 * picks the Chinese or English wording from the device locale at each call, falling back to the
 * unknown-error text. make(code, description) only fills the fields. unacceptableStatus builds a
 * kBadServerResponse error whose text combines a reason phrase with the status number, and also
 * records the status.
 */
#include "platform/net/HttpError.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/intl/DeviceLocale.h"
#include "platform/net/HttpReply.h"

namespace platform::net {
namespace {

// One table row: a failure code and its two wordings, held as string_views over literals so that
// the table can be constexpr.
struct Description {
  long code;
  std::string_view chinese;
  std::string_view english;
};

// The phone's own wording where it has one, so that a failure reads the same as in the system's other apps.
constexpr Description kDescriptions[] = {
    {http_error::kCancelled, "已取消", "cancelled"},
    {http_error::kTimedOut, "请求超时。", "The request timed out."},
    {http_error::kInvalidRequest, "请求无效。", "The request is not valid."},
    {http_error::kCannotFindHost, "未能找到使用指定主机名的服务器。",
     "A server with the specified hostname could not be found."},
    {http_error::kCannotConnectToHost, "未能连接到服务器。", "Could not connect to the server."},
    {http_error::kNetworkConnectionLost, "网络连接已中断。", "The network connection was lost."},
    {http_error::kTooManyRedirects, "重定向次数过多。", "There were too many redirects."},
    {http_error::kBadServerResponse, "服务器响应错误。", "The server returned a bad response."},
    {http_error::kUnacceptableContentType, "服务器回复的内容类型无法接受。",
     "The reply's content type is not acceptable."},
    {http_error::kSecureConnectionRequired, "因为App传输安全策略要求使用安全连接，所以无法载入资源。",
     "The resource could not be loaded because the App Transport Security policy requires the use of a secure "
     "connection."},
    {http_error::kCannotParseResponse, "未能读取数据，因为它的格式不正确。",
     "The data couldn't be read because it isn't in the correct format."},
    {http_error::kDataLengthExceedsMaximum, "服务器回复过大。", "The reply is too large."},
    {http_error::kFileUnreadable, "未能读取要发送的文件。", "The file to send could not be read."},
    {http_error::kSecureConnectionFailed, "发生了SSL错误，无法建立与该服务器的安全连接。",
     "A secure connection to the server could not be made."},
    {http_error::kServerCertificateUntrusted, "此服务器的证书无效。", "The certificate for this server is invalid."},
    {http_error::kCannotWriteFile, "未能存储下载的文件。", "The downloaded file could not be saved."},
};
constexpr Description kUnknownDescription{http_error::kUnknown, "发生未知错误。", "An unknown error occurred."};

// The phone describes transfer failures in its own language, whatever the app's. The default device speaks
// Chinese; "en_US_POSIX" is only what ICU makes of a host with no language set, so it does not count as a
// choice of English.
bool deviceSpeaksEnglish() {
  // The locale is read on every call, so a change of device language shows from the next error
  // built.
  const std::string locale = intl::DeviceLocale::currentLocaleIdentifier();
  // The language is the part before the first '_', '@' or '-': "en_GB" gives "en" and "zh-Hans"
  // gives "zh". When none of these is present, find_first_of returns npos and substr keeps the
  // whole string.
  const std::string_view language = std::string_view(locale).substr(0, locale.find_first_of("_@-"));
  // "en_US_POSIX" yields the language "en" but contains "POSIX", so it gives false and the Chinese
  // wording is used.
  return language == "en" && locale.find("POSIX") == std::string::npos;
}

std::string_view describe(long code) {
  // A linear search over the 16 rows; the first row with a matching code is used.
  const auto* found = std::find_if(std::begin(kDescriptions), std::end(kDescriptions),
                                   [code](const Description& d) { return d.code == code; });
  // Any code missing from the table, kUnknown among them, gets the unknown-error wording.
  const Description& description = found == std::end(kDescriptions) ? kUnknownDescription : *found;
  return deviceSpeaksEnglish() ? description.english : description.chinese;
}

// Listed statuses get their own lower-case phrase; any other falls through to the class ranges
// below.
std::string_view reasonPhrase(int status) {
  switch (status) {
    case 300:
      return "multiple choices";
    case 301:
      return "moved permanently";
    case 302:
      return "found";
    case 303:
      return "see other";
    case 304:
      return "not modified";
    case 307:
      return "temporary redirect";
    case 308:
      return "permanent redirect";
    case 400:
      return "bad request";
    case 401:
      return "unauthorized";
    case 403:
      return "forbidden";
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 408:
      return "request timed out";
    case 409:
      return "conflict";
    case 410:
      return "no longer exists";
    case 413:
      return "request too large";
    case 415:
      return "unsupported media type";
    case 429:
      return "too many requests";
    case 500:
      return "internal server error";
    case 501:
      return "unimplemented";
    case 502:
      return "bad gateway";
    case 503:
      return "service unavailable";
    case 504:
      return "gateway timed out";
    default:
      break;
  }
  // For example, 418 is not listed and gives "client error". A status from 200 to 299, below 100
  // or from 600 up gives "unknown status".
  if (status >= 100 && status < 200) return "informational";
  if (status >= 300 && status < 400) return "redirected";
  if (status >= 400 && status < 500) return "client error";
  if (status >= 500 && status < 600) return "server error";
  return "unknown status";
}

}  // namespace

// The view is copied into a std::string because HttpError owns its description.
HttpError HttpError::make(long code) { return make(code, std::string(describe(code))); }

HttpError HttpError::make(long code, std::string description) {
  HttpError error;
  error.code = code;
  error.description = std::move(description);
  return error;
}

// 404 gives "Request failed: not found (404)". httpStatus is set here, but reply is left empty for
// the caller to attach.
HttpError HttpError::unacceptableStatus(int status) {
  HttpError error = make(http_error::kBadServerResponse,
                         "Request failed: " + std::string(reasonPhrase(status)) + " (" + std::to_string(status) + ")");
  error.httpStatus = status;
  return error;
}

}  // namespace platform::net
