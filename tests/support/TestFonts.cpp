/*
 * Builds a TrueType font in memory whose every mapped character draws as one filled rectangle.
 * Each table is assembled with the big-endian Bytes writer and stored by tag in a std::map, and
 * the file's directory follows that map's order. Characters are sorted and de-duplicated first,
 * since glyph order, cmap segments and the OS/2 character range all rest on that order. Glyph 0,
 * .notdef, is empty; sorted character i is glyph i + 1.
 */
#include "support/TestFonts.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <string_view>

namespace velmo_test {
namespace {

constexpr int kUnitsPerEm = 1000;
constexpr int kAscent = 800;
constexpr int kDescent = 200;

// Big-endian fields, as every TrueType table is written.
struct Bytes {
  std::string data;
  void u8(unsigned v) { data += static_cast<char>(v & 0xFF); }
  void u16(unsigned v) {
    u8(v >> 8);
    u8(v);
  }
  // Goes through int16_t so a negative value is written in two's complement: -200 becomes FF 38.
  void s16(int v) { u16(static_cast<unsigned>(static_cast<uint16_t>(static_cast<int16_t>(v)))); }
  void u32(uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  }
  void zeros(size_t n) { data.append(n, '\0'); }
  void pad4() {
    while (data.size() % 4 != 0) u8(0);
  }
};

// Each byte becomes one UTF-16 code unit with a zero high byte, so "B" becomes 00 42, which is
// exact for ASCII text.
std::string utf16be(std::string_view ascii) {
  std::string out;
  for (const char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

// The highest power of two not above `n`, and its base-2 logarithm, as the lookup headers name them.
std::pair<unsigned, unsigned> powerOfTwoBelow(unsigned n) {
  unsigned power = 1;
  unsigned log = 0;
  // For 10 this returns 8 and 3; for 1 it returns 1 and 0.
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  return {power, log};
}

uint32_t checksum(const std::string& table) {
  // Sums big-endian 32-bit words with wraparound; a length not divisible by four is zero-padded
  // for the sum only, while the directory records the unpadded length.
  std::string padded = table;
  while (padded.size() % 4 != 0) padded += '\0';
  uint32_t sum = 0;
  for (size_t i = 0; i < padded.size(); i += 4) {
    sum += (static_cast<uint32_t>(static_cast<unsigned char>(padded[i])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(padded[i + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(padded[i + 2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(padded[i + 3]));
  }
  return sum;
}

}  // namespace

std::string trueTypeFont(const BoxFont& font) {
  std::vector<char32_t> characters = font.characters;
  std::sort(characters.begin(), characters.end());
  // Duplicates are dropped so no two cmap segments cover one code, and sorting gives the
  // increasing order the segments need.
  characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
  const unsigned glyphs = static_cast<unsigned>(characters.size()) + 1;  // .notdef first, empty
  // The default 2 ems gives advance 2000, left 200 and right 1800, so each box spans 200..1800.
  const int advance = static_cast<int>(font.advance * kUnitsPerEm);
  const int left = advance / 10;
  const int right = advance - advance / 10;
  std::map<std::string, std::string> tables;

  Bytes glyf;
  Bytes loca;
  // Long offsets, one more than the glyph count: each glyph runs from its entry to the next, so
  // .notdef's 0 to 0 is empty.
  loca.u32(0);
  loca.u32(0);  // .notdef: no outline
  for (unsigned g = 1; g < glyphs; ++g) {
    glyf.s16(1);  // one contour
    glyf.s16(left);
    glyf.s16(-kDescent);
    glyf.s16(right);
    glyf.s16(kAscent);
    glyf.u16(3);                                // its last point
    glyf.u16(0);                                // no instructions
    for (int p = 0; p < 4; ++p) glyf.u8(0x01);  // on the outline, coordinates as 16-bit deltas
    // With no short or repeat bits in the flags, these 16-bit deltas trace (200,-200),
    // (1800,-200), (1800,800), (200,800) for advance 2000: one closed rectangle.
    for (const int dx : {left, right - left, 0, left - right}) glyf.s16(dx);
    for (const int dy : {-kDescent, 0, kAscent + kDescent, 0}) glyf.s16(dy);
    // Each glyph is 34 bytes, padded to 36, so two characters give loca 0, 0, 36, 72.
    glyf.pad4();
    loca.u32(static_cast<uint32_t>(glyf.data.size()));
  }
  tables["glyf"] = glyf.data;
  tables["loca"] = loca.data;

  Bytes head;
  head.u32(0x00010000);
  head.u32(0x00010000);
  head.u32(0);  // whole-file checksum adjustment, which readers do not check
  head.u32(0x5F0F3CF5);
  head.u16(0x000B);
  head.u16(kUnitsPerEm);
  head.zeros(16);  // created and modified
  head.s16(left);
  head.s16(-kDescent);
  head.s16(right);
  head.s16(kAscent);
  head.u16(0);  // regular
  head.u16(8);
  head.s16(2);
  head.s16(1);  // long offsets in loca
  head.s16(0);
  tables["head"] = head.data;

  Bytes hhea;
  hhea.u32(0x00010000);
  hhea.s16(kAscent);
  hhea.s16(-kDescent);
  hhea.s16(0);
  hhea.u16(static_cast<unsigned>(advance));
  hhea.s16(0);
  hhea.s16(advance - right);
  hhea.s16(right);
  hhea.s16(1);
  hhea.s16(0);
  hhea.s16(0);
  hhea.zeros(8);
  hhea.s16(0);
  hhea.u16(glyphs);
  tables["hhea"] = hhea.data;

  Bytes hmtx;
  hmtx.u16(static_cast<unsigned>(advance));
  hmtx.s16(0);
  for (unsigned g = 1; g < glyphs; ++g) {
    hmtx.u16(static_cast<unsigned>(advance));
    hmtx.s16(left);
  }
  tables["hmtx"] = hmtx.data;

  Bytes maxp;
  maxp.u32(0x00010000);
  maxp.u16(glyphs);
  maxp.u16(4);  // points
  maxp.u16(1);  // contours
  maxp.zeros(4);
  maxp.u16(2);  // zones
  maxp.zeros(18);
  tables["maxp"] = maxp.data;

  // One segment for each character, and the closing one.
  Bytes cmap;
  const unsigned segments = static_cast<unsigned>(characters.size()) + 1;
  const auto [searchPower, searchLog] = powerOfTwoBelow(segments);
  Bytes format4;
  format4.u16(4);
  format4.u16(16 + 8 * segments);
  format4.u16(0);
  format4.u16(segments * 2);
  format4.u16(searchPower * 2);
  format4.u16(searchLog);
  // Three characters make four segments: search range 8, selector 2, shift 0; two characters make
  // three: 4, 1 and 2.
  format4.u16(segments * 2 - searchPower * 2);
  for (const char32_t c : characters) format4.u16(static_cast<unsigned>(c));
  format4.u16(0xFFFF);
  format4.u16(0);
  for (const char32_t c : characters) format4.u16(static_cast<unsigned>(c));
  format4.u16(0xFFFF);
  // Start + delta must wrap to glyph i + 1: for 'A' (65) first, 1 - 65 is written as FFC0, and 65
  // + FFC0 mod 65536 is 1.
  for (size_t i = 0; i < characters.size(); ++i) format4.u16((i + 1 - characters[i]) & 0xFFFF);
  // The closing 0xFFFF segment maps to glyph 0, as FFFF + 1 wraps to 0; all range offsets are
  // zero, so deltas alone decide.
  format4.u16(1);
  format4.zeros(2 * segments);
  cmap.u16(0);
  cmap.u16(1);
  cmap.u16(3);  // Windows, Unicode's basic plane
  cmap.u16(1);
  cmap.u32(12);
  cmap.data += format4.data;
  tables["cmap"] = cmap.data;

  const std::string postscript = [&] {
    std::string name;
    for (const char c : font.family) {
      if (c != ' ') name += c;
    }
    return name + "-Regular";
  }();
  const std::pair<unsigned, std::string> names[] = {
      {1, font.family}, {2, "Regular"}, {4, font.family + " Regular"}, {6, postscript}};
  Bytes name;
  name.u16(0);
  name.u16(std::size(names));
  name.u16(6 + 12 * std::size(names));
  std::string strings;
  for (const auto& [id, text] : names) {
    const std::string encoded = utf16be(text);
    name.u16(3);
    name.u16(1);
    name.u16(0x0409);
    name.u16(id);
    name.u16(static_cast<unsigned>(encoded.size()));
    name.u16(static_cast<unsigned>(strings.size()));
    strings += encoded;
  }
  name.data += strings;
  tables["name"] = name.data;

  Bytes os2;
  os2.u16(1);
  os2.s16(advance);
  os2.u16(400);   // regular weight
  os2.u16(5);     // normal width
  os2.u16(0);     // may be embedded
  os2.zeros(20);  // sub- and superscript sizes, strikeout
  os2.s16(0);
  os2.zeros(10);  // panose
  os2.zeros(16);  // Unicode ranges
  os2.data += "VLMO";
  os2.u16(0x0040);  // regular
  // Sorted order makes these the lowest and highest character; an empty list writes 0 for both.
  os2.u16(characters.empty() ? 0 : static_cast<unsigned>(characters.front()));
  os2.u16(characters.empty() ? 0 : static_cast<unsigned>(characters.back()));
  os2.s16(kAscent);
  os2.s16(-kDescent);
  os2.s16(0);
  os2.u16(kAscent);
  os2.u16(kDescent);
  os2.zeros(8);  // code pages
  tables["OS/2"] = os2.data;

  Bytes post;
  post.u32(0x00030000);  // no glyph names
  post.zeros(28);
  tables["post"] = post.data;

  // The table directory, tables in the order of their tags, each on a four-byte boundary.
  const unsigned count = static_cast<unsigned>(tables.size());
  const auto [power, log] = powerOfTwoBelow(count);
  Bytes file;
  file.u32(0x00010000);
  file.u16(count);
  file.u16(power * 16);
  file.u16(log);
  file.u16(count * 16 - power * 16);
  // Ten tables make a 172-byte header and directory, a multiple of four, so the first table starts
  // aligned; padding the body after each table keeps the rest aligned.
  uint32_t offset = 12 + 16 * count;
  std::string body;
  // std::map yields tags in byte order, "OS/2" first since uppercase sorts before lowercase, which
  // gives the sorted directory the format asks for.
  for (const auto& [tag, table] : tables) {
    file.data += tag;
    file.u32(checksum(table));
    file.u32(offset);
    file.u32(static_cast<uint32_t>(table.size()));
    body += table;
    while (body.size() % 4 != 0) body += '\0';
    offset = 12 + 16 * count + static_cast<uint32_t>(body.size());
  }
  return file.data + body;
}

bool writeTrueTypeFont(const BoxFont& font, const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << trueTypeFont(font);
  // flush returns the stream, whose state reflects a failed open or a failed write.
  return static_cast<bool>(out.flush());
}

}  // namespace velmo_test
