#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/SourceIncludes.h"

namespace {

// The views share a library with the shell but sit below it: they reach the shell only through seams they own
// (AppServices, MessagingManager, ScreenRegistry), so nothing here may name a header of a higher library.
TEST(ViewsLayerTest, NoIncludeOfTheViewsPointsToAHigherLibrary) {
  const std::set<std::string> below = {"platform", "core", "Utils", "views"};
  velmo_test::forEachInclude("views", [&](const std::string& top, const std::string& where) {
    EXPECT_TRUE(below.count(top)) << where;
  });
}

}  // namespace
