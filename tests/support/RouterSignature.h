// An independent computation of the router `sign`, written apart from the app's own signing code so that
// tests of the app compare two implementations rather than one with itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/HttpFields.h"

namespace velmo_test {

// Lower-case hex MD5 of the bytes.
std::string md5Hex(std::string_view bytes);

// The order of signed keys: ascending ignoring ASCII letter case and character width (full-width U+FF01 to U+FF5E
// fold to ASCII), runs of ASCII digits compared by their numeric value, and keys still equal after that ordered by
// their bytes.
bool routerKeyLess(std::string_view a, std::string_view b);

// The keys of `fields` except `sign`, in signing order.
std::vector<std::string> routerSigningOrder(const Fields& fields);

// MD5 of the secret, then each field except `sign` as key followed by value in signing order, then the secret.
std::string signFor(const Fields& fields, std::string_view secret);

// Success when `fields` hold a `sign` equal to signFor(fields, secret); otherwise says what was expected.
::testing::AssertionResult checkRouterSign(const Fields& fields, std::string_view secret);

}  // namespace velmo_test
