/*
 * Walks every regular file below src/`folder` of the source tree line by line and passes each
 * quoted include that has a folder part to `check`, with the text before its first slash and a
 * locator line for messages.
 */
#include "support/SourceIncludes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace velmo_test {

namespace fs = std::filesystem;

void forEachInclude(const std::string& folder,
                    const std::function<void(const std::string& top, const std::string& where)>& check) {
  // The capture stops at the first slash, so an include of "X.h" with no folder, and any <...>
  // include, never matches.
  const std::regex include(R"re(^\s*#\s*include\s*"([^/"]+)/[^"]*")re");
  const fs::path dir = fs::path(VELMO_SOURCE_DIR) / "src" / folder;
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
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

}  // namespace velmo_test
