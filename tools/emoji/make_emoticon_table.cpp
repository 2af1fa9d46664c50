// Writes the emoticon rows of src/chat/EmotionTables.inc: one VELMO_EMOTICON(name, code point) line for each
// character of the Unicode emoticons block from U+1F600 to U+1F64F, less U+1F641 to U+1F644, named after the
// character's Unicode name in lower camel case with spaces and hyphens dropped (GRINNING FACE: grinningFace).
//
// The names come from ICU, so a hand-typed name cannot drift from the character it stands for. Unicode never
// changes a character's name once given, so any ICU gives the same rows. Only the lines between the file's two
// marker lines are replaced; the other tables of the file are kept as they are.

#include <unicode/uchar.h>
#include <unicode/utypes.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const std::string kBegin = "// --- Emoticons: written by tools/emoji/make_emoticon_table.cpp from here.";
const std::string kEnd = "// --- Emoticons: to here.";

bool inTable(UChar32 c) { return c >= 0x1F600 && c <= 0x1F64F && !(c >= 0x1F641 && c <= 0x1F644); }

std::string camelName(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  char name[256];
  u_charName(c, U_UNICODE_CHAR_NAME, name, sizeof name, &status);
  if (U_FAILURE(status) || name[0] == '\0') return {};
  std::string out;
  bool upper = false;
  for (const char* p = name; *p; ++p) {
    if (*p == ' ' || *p == '-') {
      upper = !out.empty();
      continue;
    }
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(lower))) : lower;
    upper = false;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_emoticon_table src/chat/EmotionTables.inc\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string text = whole.str();
  const auto begin = text.find(kBegin);
  const auto end = text.find(kEnd);
  if (!in || begin == std::string::npos || end == std::string::npos || end < begin) {
    std::cerr << argv[1] << ": the marker lines are missing; nothing written\n";
    return 1;
  }
  std::string rows;
  for (UChar32 c = 0x1F600; c <= 0x1F64F; ++c) {
    if (!inTable(c)) continue;
    const std::string name = camelName(c);
    if (name.empty()) {
      std::cerr << "ICU knows no name for U+" << std::hex << c << "; nothing written\n";
      return 1;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", static_cast<unsigned>(c));
    rows += "VELMO_EMOTICON(" + name + ", " + code + ")\n";
  }
  const std::string head = text.substr(0, begin + kBegin.size()) + "\n";
  std::ofstream out(argv[1], std::ios::trunc);
  out << head << rows << text.substr(end);
  return out ? 0 : 1;
}
