// The accounts, the friends and the health screens share a floor above the merchants, in one direction: the
// friends stand on the accounts (the login gate, the forms, the one-line editor they make by name), and the
// health screens need neither. Each registers its own screens, so no folder of the floor names a higher one.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/SourceIncludes.h"

namespace {

using velmo_test::forEachInclude;

const std::set<std::string> kBelowTheFloor = {"platform", "Utils", "core", "views", "shell", "merchants"};

TEST(AccountsLayerTest, EachFolderIncludesOnlyItselfAndWhatItStandsOn) {
  struct Case {
    const char* folder;
    std::set<std::string> standsOn;
  };
  const Case cases[] = {
      {"accounts", {}},
      {"friends", {"accounts"}},
      {"health", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    forEachInclude(c.folder, [&](const std::string& top, const std::string& where) {
      EXPECT_TRUE(top == c.folder || kBelowTheFloor.count(top) || c.standsOn.count(top)) << where;
    });
  }
}

TEST(AccountsLayerTest, NothingBelowTheFloorIncludesIt) {
  for (const auto& folder : kBelowTheFloor) {
    forEachInclude(folder, [](const std::string& top, const std::string& where) {
      EXPECT_FALSE(top == "accounts" || top == "friends" || top == "health") << where;
    });
  }
}

}  // namespace
