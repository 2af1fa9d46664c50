#include "platform/text/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace platform::terminal {

namespace {

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  char buffer[12];
  std::snprintf(buffer, sizeof buffer, "%s%0*x", prefix, digits, value);
  out += buffer;
}

// The length of the valid UTF-8 sequence that starts at `at` (its code point in `point`), or 0.
size_t sequenceAt(std::string_view text, size_t at, uint32_t& point) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  uint32_t min = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2, point = lead & 0x1f, min = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3, point = lead & 0x0f, min = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4, point = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
    point = (point << 6) | (byte(at + i) & 0x3f);
  }
  // Overlong forms, surrogates and points past Unicode's last are no valid UTF-8.
  if (point < min || (point >= 0xd800 && point <= 0xdfff) || point > 0x10ffff) return 0;
  return length;
}

// Characters that are no control to the terminal yet change what a line shows: the bidi embeddings, overrides
// and isolates and the direction marks make a terminal that applies bidi draw the rest of the line (what a peer
// wrote after them, and the app's own words) in another order, so "txt.exe" can read as "exe.txt"; the line and
// paragraph separators start a new line in viewers that follow Unicode's line breaks, as NEL does.
bool reordersOrBreaksLines(uint32_t point) {
  return point == 0x061c || point == 0x200e || point == 0x200f || (point >= 0x2028 && point <= 0x202e) ||
         (point >= 0x2066 && point <= 0x2069);
}

// Characters a terminal draws as nothing: the soft hyphen (drawn only where a line breaks at it, which a terminal
// never does), the zero-width space, non-joiner and joiner, the word joiner and the invisible operators, the byte
// order mark, the deprecated format controls and the interlinear annotation marks. Slipped into a name or an address
// they make two texts that print alike differ, or hide part of one.
bool invisible(uint32_t point) {
  return point == 0x00ad || (point >= 0x200b && point <= 0x200d) || (point >= 0x2060 && point <= 0x2064) ||
         (point >= 0x206a && point <= 0x206f) || point == 0xfeff || (point >= 0xfff9 && point <= 0xfffb);
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\\') {
      // The backslash that starts every escape is escaped itself: the four characters "\x1b" typed by a peer print
      // as "\\x1b", apart from a real ESC.
      out += "\\\\";
      ++at;
      continue;
    }
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    if (c < 0x80) {
      switch (c) {
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\0':
          out += "\\0";
          break;
        default:
          appendHex(out, "\\x", c, 2);
      }
      ++at;
      continue;
    }
    uint32_t point = 0;
    const size_t length = sequenceAt(text, at, point);
    if (length == 0) {
      appendHex(out, "\\x", c, 2);
      ++at;
    } else if (point <= 0x9f || reordersOrBreaksLines(point) || invisible(point)) {
      appendHex(out, "\\u", point, 4);
      at += length;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace platform::terminal
