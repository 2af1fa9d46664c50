#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// The top folder of src/ that each quoted include of a file under `folder` names, with the file and line.
template <class Check>
void forEachInclude(const std::string& folder, Check check) {
  const std::regex include(R"re(^\s*#\s*include\s*"([^/"]+)/[^"]*")re");
  const fs::path dir = fs::path(VELMO_SOURCE_DIR) / "src" / folder;
  if (!fs::is_directory(dir)) return;  // a library folder not started yet
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path());
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::smatch m;
      if (line.find("include") != std::string::npos && std::regex_search(line, m, include)) {
        check(m[1].str(),
              fs::relative(entry.path(), dir.parent_path()).string() + ":" + std::to_string(n) + ": " + line);
      }
    }
  }
}

// The chat kit stands between the accounts (whose login screen it pushes) and the chat screens built on it.
const std::set<std::string> kBelowTheKit = {"platform", "Utils",     "core",     "devserver", "views",
                                            "shell",    "merchants", "accounts", "friends",   "health"};

TEST(ChatkitLayerTest, TheKitIncludesOnlyItselfAndTheLibrariesBelowIt) {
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
