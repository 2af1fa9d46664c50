// The scheme, host and port of an address, read the way the HTTP layer (libcurl) reaches it. Whatever judges an
// address before it is loaded reads it here: the web container's check for the service's own pages and the
// trusted-host entries it compares with, the cleartext policy, the HTTP layer itself and the picture-fetch
// policy. So a host that one of them vouches for is the host the request goes to, and an address the check takes
// for the service's is one the HTTP layer loads. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::net {

// The scheme of an absolute address in lower case, its letters read without case as browsers read them ("HTTP:"
// is http); empty for a relative one.
std::string schemeOf(std::string_view address);

struct WebAddress {
  std::string scheme;  // "http" or "https"
  // In lower case, as libcurl reaches it: an IPv4 address in its dotted form ("127.1" is 127.0.0.1), an IPv6
  // address in brackets in its short form. A final dot stays: libcurl asks the resolver for such a host as it is
  // written, so "127.0.0.1." is a name to look up, not this machine's address, and "m.velmo.example." is not
  // the name "m.velmo.example" for any reader.
  std::string host;
  int port = 0;  // the one written, or the scheme's own
  bool portWritten = false;
  std::string path;  // as written, without query and fragment; "/" when empty
};

// An absolute http or https address as the HTTP layer reads it; none for any other address and for one it does
// not load (no host, a port that is no number from 1 to 65535, text libcurl refuses).
std::optional<WebAddress> webAddressOf(std::string_view address);

// The same, for an address whose authority every reader reads alike: "scheme://", at most one user part ending
// in "@", a host of letters, digits, "-" and "." or an IPv6 address in brackets, and an optional ":port"; no
// backslash, blank or escape in it. None for anything else: such an address names no host anyone can vouch for.
std::optional<WebAddress> plainWebAddressOf(std::string_view address);

// An origin as a setting names it: "host", "host:port" or "scheme://host:port" (an optional "/" after it), with
// IPv6 addresses in brackets and letter case ignored, read as the address "scheme://host:port/" is read (http
// when no scheme is written: `scheme` then stays empty). None for any other form: another scheme, a user part,
// a path, a query, a port that is no number from 1 to 65535.
struct NamedOrigin {
  std::string scheme;  // "http", "https", or empty when the text names none
  WebAddress address;
};
std::optional<NamedOrigin> originNamed(std::string_view text);

// The entries of a setting that lists origins ("SERVICE_FORMER_ORIGINS", "CLEARTEXT_HOSTS", "WEB_TRUSTED_HOSTS"), each
// read by originNamed, in their order; an entry of no valid form is left out, and its neighbours still count.
// Entries are separated by commas and blanks, a blank being a space, a tab or a line break (LF or CR): a value
// written one entry a line, as a property list or a shell's quotes keep it, lists each line's entry. Any other
// byte belongs to its entry, which a control byte makes invalid.
std::vector<NamedOrigin> originsListed(std::string_view setting);

// The name libcurl looks up for a host written with letters outside ASCII, a name in another script
// ("例子.example"): its ASCII form under IDNA as libidn2 makes it ("xn--fsqu00a.example"), the host read as UTF-8.
// libcurl itself reads such a host in the process's locale, which is C unless a program sets another, and then
// fails every request to it: a program that takes a host from a person asks here first, and names the host in
// this form. None, with the reason in `why`, when this machine's libcurl converts no such name or refuses this
// one. A host in ASCII is its own name.
std::optional<std::string> lookupNameOf(std::string_view host, std::string& why);

// 80 for "http", 443 for "https", none for any other scheme.
std::optional<int> defaultPortOf(std::string_view scheme);

}  // namespace platform::net
