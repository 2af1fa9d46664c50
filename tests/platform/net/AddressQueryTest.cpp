// The form an address takes in the console: what may carry a secret (the user and password of a server given
// on the command line, a token in the query, a fragment) is masked, read as the address is sent.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/AddressQuery.h"

namespace {

using platform::net::redactedAddress;

TEST(AddressQueryTest, AnAddressIsLoggedWithItsSecretsMasked) {
  const struct {
    const char* address;
    const char* logged;
  } cases[] = {
      {"http://127.0.0.1:47821/app/friends", "http://127.0.0.1:47821/app/friends"},
      {"http://127.0.0.1:47821/app/friends?t=tok-9&phone=139", "http://127.0.0.1:47821/app/friends?t=***&phone=***"},
      {"https://user:pw-9@example.com/a?x=1", "https://***@example.com/a?x=***"},
      {"https://pw-9@example.com", "https://***@example.com"},
      {"https://a@b:pw-9@example.com/a", "https://***@example.com/a"},
      // An "@" in the path or the query names no user.
      {"https://example.com/a@b?c=d@e", "https://example.com/a@b?c=***"},
      {"https://example.com/a%3Ft=tok-9", "https://example.com/a***"},
      {"https://example.com/a?%74=tok-9&&y", "https://example.com/a?***&&***"},
      {"https://example.com/a#t=tok-9", "https://example.com/a#***"},
      {"https://example.com/a#", "https://example.com/a#"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactedAddress(c.address), c.logged) << c.address;
}

}  // namespace
