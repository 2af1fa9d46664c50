// An address read as the HTTP layer reaches it, an origin as a setting names it, and a setting's list of origins:
// what every check that judges an address before it is loaded reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/net/WebAddress.h"

using namespace platform::net;

namespace {

struct Reached {
  std::string scheme;
  std::string host;
  int port;
  bool portWritten;
  std::string path;
};

void expectReached(const std::optional<WebAddress>& read, const std::optional<Reached>& expected) {
  ASSERT_EQ(read.has_value(), expected.has_value());
  if (!read) return;
  EXPECT_EQ(read->scheme, expected->scheme);
  EXPECT_EQ(read->host, expected->host);
  EXPECT_EQ(read->port, expected->port);
  EXPECT_EQ(read->portWritten, expected->portWritten);
  EXPECT_EQ(read->path, expected->path);
}

TEST(WebAddress, AnAddressIsReadAsTheHttpLayerReachesIt) {
  const struct {
    std::string address;
    std::optional<Reached> reached;  // none: the HTTP layer loads no such address
    bool plain;                      // plainWebAddressOf takes it too
  } cases[] = {
      {"http://127.0.0.1:8080/x?q=1#f", Reached{"http", "127.0.0.1", 8080, true, "/x"}, true},
      {"HTTP://Velmo.EXAMPLE", Reached{"http", "velmo.example", 80, false, "/"}, true},
      {"https://127.1", Reached{"https", "127.0.0.1", 443, false, "/"}, true},
      {"http://[::1]:8080/", Reached{"http", "[::1]", 8080, true, "/"}, true},
      {"http://m.velmo.example./p", Reached{"http", "m.velmo.example.", 80, false, "/p"}, true},
      // A user part names no host: the host is what follows it.
      {"http://user@127.0.0.1:8080/x", Reached{"http", "127.0.0.1", 8080, true, "/x"}, true},
      {"http://127.0.0.1:65535/", Reached{"http", "127.0.0.1", 65535, true, "/"}, true},
      // Port 0 reaches nothing, though libcurl takes it.
      {"http://127.0.0.1:0/", std::nullopt, false},
      {"http://127.0.0.1:65536/", std::nullopt, false},
      {"ftp://a.example/", std::nullopt, false},
      {"/img/user-2001.png", std::nullopt, false},
      {"http://", std::nullopt, false},
      {std::string("http://a\0b.example/", 19), std::nullopt, false},
      // Read by libcurl one way and by a browser another (a browser ends the host at the backslash and takes
      // 127.0.0.1): plainWebAddressOf takes neither, nor a second user part.
      {"http://127.0.0.1:8080\\@192.0.2.1/x", Reached{"http", "192.0.2.1", 80, false, "/x"}, false},
      {"http://%41.example/", Reached{"http", "a.example", 80, false, "/"}, false},
      {"http://a@b@127.0.0.1/", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    expectReached(webAddressOf(c.address), c.reached);
    EXPECT_EQ(plainWebAddressOf(c.address).has_value(), c.plain);
  }
}

TEST(WebAddress, AnOriginIsAHostWithAnOptionalSchemeAndPortAndNothingElse) {
  const struct {
    const char* text;
    std::optional<Reached> origin;  // its scheme as written (empty when none), host and port; path "/"
  } cases[] = {
      {"127.0.0.1:8080", Reached{"", "127.0.0.1", 8080, true, "/"}},
      {"http://127.0.0.1:8080/", Reached{"http", "127.0.0.1", 8080, true, "/"}},
      {"HTTPS://M.Velmo.Example", Reached{"https", "m.velmo.example", 443, false, "/"}},
      {"[::1]:80", Reached{"", "[::1]", 80, true, "/"}},
      {"10.1", Reached{"", "10.0.0.1", 80, false, "/"}},
      // A user part, a path, a query, another scheme and a port that reaches nothing name no origin.
      {"user@127.0.0.1:8080", std::nullopt},
      {"http://user@127.0.0.1:8080", std::nullopt},
      {"127.0.0.1:0", std::nullopt},
      {"http://127.0.0.1:0", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:80x", std::nullopt},
      {"ftp://127.0.0.1:21", std::nullopt},
      {"m.velmo.example/path", std::nullopt},
      {"m.velmo.example?q", std::nullopt},
      {"m.velmo\\example", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto named = originNamed(c.text);
    ASSERT_EQ(named.has_value(), c.origin.has_value());
    if (!named) continue;
    EXPECT_EQ(named->scheme, c.origin->scheme);
    Reached read = *c.origin;
    if (read.scheme.empty()) read.scheme = "http";
    expectReached(named->address, read);
  }
}

// Entries stand apart by commas and blanks, a line break and a tab among them, in any mix; any other byte belongs to
// its entry, and an entry of no valid form is left out without taking its neighbours with it.
TEST(WebAddress, ASettingListsItsOriginsApartByCommasBlanksTabsAndLineBreaks) {
  const struct {
    std::string setting;
    std::vector<std::string> hosts;
  } cases[] = {
      {"a.example,b.example", {"a.example", "b.example"}},
      {"a.example b.example", {"a.example", "b.example"}},
      {"a.example\tb.example", {"a.example", "b.example"}},
      {"a.example\nb.example", {"a.example", "b.example"}},
      {"a.example\r\nb.example\r\n", {"a.example", "b.example"}},
      {"\n a.example ,\n\tb.example,, ", {"a.example", "b.example"}},
      {"a.example\vb.example", {}},
      {"a.example\fb.example c.example", {"c.example"}},
      {"a.example/path\nb.example", {"b.example"}},
      {"user@a.example\tb.example", {"b.example"}},
      {"", {}},
      {" ,\n\t", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    std::vector<std::string> hosts;
    for (const auto& origin : originsListed(c.setting)) hosts.push_back(origin.address.host);
    EXPECT_EQ(hosts, c.hosts);
  }
}

}  // namespace
