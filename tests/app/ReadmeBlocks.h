// The README's fenced blocks, which the tests run as a newcomer would: the tour's ```velmo lines, a script's
// ```bash lines.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velmo_test {

// The README's blocks fenced as ```LANGUAGE, in order, each as its lines.
inline std::vector<std::vector<std::string>> readmeBlocks(const std::string& language) {
  std::ifstream in(std::filesystem::path(VELMO_SOURCE_DIR) / "README.md");
  std::vector<std::vector<std::string>> blocks;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("```")) {
      inside = !inside && line == "```" + language;
      if (inside) blocks.emplace_back();
      continue;
    }
    if (inside) blocks.back().push_back(line);
  }
  return blocks;
}

// The tour: the README's ```velmo blocks, the guide's block first.
inline std::vector<std::vector<std::string>> readmeTourBlocks() { return readmeBlocks("velmo"); }

}  // namespace velmo_test
