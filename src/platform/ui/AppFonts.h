// The fonts the app draws with, as a phone's system fonts are one fixed set: the files the setup's font packages
// install (the CJK font, the colour emoji font, the Noto fonts and DejaVu that stand in for what the CJK font
// lacks), each named, in a font configuration of the app's own. Nothing else the machine has (other fonts, a
// user's or the system's fontconfig rules, FONTCONFIG_FILE) reaches it, so a picture and the width table made
// from these fonts (GlyphWidths.inc) are the same on every machine with the setup's packages. A file that is not
// there is said at start by `velmo` and fails the platform tests; it is never drawn from another font. Any thread.
#pragma once

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ui::app_fonts {

struct FontFile {
  std::string_view package;  // the Debian package that installs it
  std::string_view path;     // under the fonts folder
};

// Every file, in the order the packages are named in scripts/setup.sh.
std::span<const FontFile> files();

// Where the files are looked for: /usr/share/fonts, or the folder the environment's VELMO_FONTS_FOLDER names (a
// machine that keeps the same files elsewhere). Read once.
const std::filesystem::path& folder();

// The files that are no regular file in the folder (all of them when the folder named is no absolute path or
// holds "*" or "?", which a font configuration would read as a pattern).
std::vector<FontFile> missing();

// What `velmo` says at start and a test fails with when `files` are missing: one line for each package, naming
// its first missing file and how many more; empty when none is.
std::string missingNotice(const std::vector<FontFile>& files);

// The configuration holding those files and nothing else, built on the first call (reading fontconfig's caches of
// their folders where they are current, about 10 ms; a cache made anew goes to the user's cache folder) and kept
// until the program ends: the family names it
// knows are the files' own, "emoji" names the colour emoji font, and after the CJK font come Noto Sans and DejaVu
// Sans. It is made fontconfig's current configuration as well, so nothing in the program loads the system's.
// Owned here.
FcConfig* configuration();

}  // namespace ui::app_fonts
