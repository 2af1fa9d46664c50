// The codes of the transfer failures that HttpClient reports, all in one domain. They follow the phone's own
// transfer error codes, so that code written against those (and texts keyed by them) reads the same here.
// -1000 is left out on purpose: the transports above use it for "no network" themselves.
#pragma once

#include <string_view>

namespace platform::net {

inline constexpr std::string_view kHttpErrorDomain = "NSURLErrorDomain";

namespace http_error {

inline constexpr long kUnknown = -1;
// cancel(), cancelAll() or the end of the Process stopped the transfer.
inline constexpr long kCancelled = -999;
// The request's whole exchange, from submission to the reply's last byte, did not end within its timeout.
inline constexpr long kTimedOut = -1001;
// The URL does not parse or is not http/https, or a header name or value holds a line break or NUL.
inline constexpr long kInvalidRequest = -1002;
inline constexpr long kCannotFindHost = -1003;
// Refused or unreachable, or an address the request may not reach (HttpRequest::publicAddressesOnly).
inline constexpr long kCannotConnectToHost = -1004;
// The connection broke while sending or receiving.
inline constexpr long kNetworkConnectionLost = -1005;
inline constexpr long kTooManyRedirects = -1007;
// The server's reply was malformed or empty (a redirect among them whose Location reads as no http or https
// address, which is never followed), or its status lies outside 200-299; in the last case the error carries the
// status and the reply.
inline constexpr long kBadServerResponse = -1011;
// The reply reader does not accept the reply's Content-Type.
inline constexpr long kUnacceptableContentType = -1016;
// The request, or a redirect it met, would go over cleartext http to a host that may only be reached over
// https (see CleartextPolicy.h). Refused before anything is sent.
inline constexpr long kSecureConnectionRequired = -1022;
// The reply reader expected JSON and the body is not valid JSON.
inline constexpr long kCannotParseResponse = -1017;
// A reply, held in memory or written to a download's file, grew or was announced to grow past the request's
// limit.
inline constexpr long kDataLengthExceedsMaximum = -1103;
// A multipart file part's source file could not be read.
inline constexpr long kFileUnreadable = -1102;
// The TLS handshake failed for another reason than trust (protocol, cipher, unreadable CA file).
inline constexpr long kSecureConnectionFailed = -1200;
// The server's certificate chain is not trusted or does not name the host.
inline constexpr long kServerCertificateUntrusted = -1202;
// A download's file could not be created, written or moved into place.
inline constexpr long kCannotWriteFile = -3003;

}  // namespace http_error
}  // namespace platform::net
