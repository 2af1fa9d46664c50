// Fonts a test makes: a small TrueType file whose glyphs are solid boxes, for characters of the test's choosing,
// so that a test can stand a font of another machine beside the app's own (an image tool's fonts, which claim
// brackets and technical signs the app's fonts draw otherwise).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmo_test {

struct BoxFont {
  std::string family;
  std::vector<char32_t> characters;  // of the basic plane
  double advance = 2;                // in ems: each box fills it but for a tenth at each side
};

// The font's file, as TrueType bytes.
std::string trueTypeFont(const BoxFont& font);
// Writes it to `file`; whether it was written.
bool writeTrueTypeFont(const BoxFont& font, const std::filesystem::path& file);

}  // namespace velmo_test
