/*
 * Guards the chat kit's place between layers by scanning source includes: the kit may include only
 * itself and the listed lower libraries except the dev server, and none of those libraries may
 * include the kit or the chat screens above it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/SourceIncludes.h"

namespace {

namespace fs = std::filesystem;
using velmo_test::forEachInclude;

// The chat kit stands between the accounts (whose login screen it pushes) and the chat screens built on it.
const std::set<std::string> kBelowTheKit = {"platform", "Utils",     "core",     "devserver", "views",
                                            "shell",    "merchants", "accounts", "friends",   "health"};

TEST(ChatkitLayerTest, TheKitIncludesOnlyItselfAndTheLibrariesBelowIt) {
  // Fails at once if the kit's sources are missing, since an empty scan would pass every check.
  ASSERT_TRUE(fs::is_directory(fs::path(VELMO_SOURCE_DIR) / "src" / "chatkit"));
  forEachInclude("chatkit", [](const std::string& top, const std::string& where) {
    EXPECT_TRUE(top == "chatkit" || (kBelowTheKit.count(top) && top != "devserver")) << where;
  });
}

TEST(ChatkitLayerTest, NothingBelowTheKitIncludesIt) {
  for (const auto& folder : kBelowTheKit) {
    forEachInclude(folder, [](const std::string& top, const std::string& where) {
      EXPECT_NE(top, "chatkit") << where;
      EXPECT_NE(top, "chat") << where;
    });
  }
}

}  // namespace
