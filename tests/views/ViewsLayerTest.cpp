#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

// The views share a library with the shell but sit below it: they reach the shell only through seams they own
// (AppServices, MessagingManager, ScreenRegistry), so nothing here may name a header of a higher library.
TEST(ViewsLayerTest, NoIncludeOfTheViewsPointsToAHigherLibrary) {
  const std::set<std::string> below = {"platform", "core", "Utils", "views"};
  const std::regex include(R"re(^\s*#\s*include\s*"([^/"]+)/[^"]*")re");
  const std::filesystem::path dir = std::filesystem::path(VELMO_SOURCE_DIR) / "src" / "views";
  ASSERT_TRUE(std::filesystem::is_directory(dir));
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      EXPECT_TRUE(below.count(m[1].str())) << entry.path().filename().string() << ":" << n << ": " << line;
    }
  }
}

}  // namespace
