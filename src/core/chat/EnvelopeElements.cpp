#include "core/chat/EnvelopeElements.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <pugixml.hpp>
#include <utility>

#include "platform/intl/UnicodeText.h"
#include "platform/intl/Utf.h"

namespace {

constexpr std::string_view kCdataStart = "<![CDATA[";
constexpr std::string_view kCdataEnd = "]]>";
constexpr std::string_view kCommentStart = "<!--";
constexpr std::string_view kCommentEnd = "-->";

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Trimmed of white space and line breaks, the set every peer trims with.
std::string trimmed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t begin = -1;
  int32_t end = 0;
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !platform::intl::isWhitespaceOrNewline(static_cast<char32_t>(c))) {
      if (begin < 0) begin = start;
      end = i;
    }
  }
  if (begin < 0) return {};
  return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

// Character references can name what UTF-8 cannot carry (a lone surrogate), and a sender can put ill-formed
// bytes anywhere; the app's texts are well-formed UTF-8 from here on.
std::string wellFormed(std::string text) {
  if (platform::intl::isValidUtf8(text)) return text;
  return platform::intl::toUtf8(platform::intl::toUtf16(text));
}

// The parser takes a NUL byte for the end of its text, yet a peer's text may hold one and the service delivers
// it. The parser is handed 0xFF in its place, a byte no UTF-8 text holds; a 0xFF that came in is read as what
// an ill-formed byte reads as anyway (U+FFFD), so the one stand-in found afterwards is always a NUL.
constexpr char kNulStandIn = '\xFF';
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

std::string withNulsStoodIn(std::string_view xml) {
  std::string out;
  out.reserve(xml.size());
  for (const char c : xml) {
    if (c == '\0') {
      out += kNulStandIn;
    } else if (c == kNulStandIn) {
      out += kReplacementCharacter;
    } else {
      out += c;
    }
  }
  return out;
}

// The character reference at the start of `text` ("&" first) read into `out`; its length, or 0 when it is none
// and stays as written. The parser's forms: the five named references, "&#" decimal digits ";" and "&#x" hex
// digits ";". A lone surrogate is written as its three bytes, which wellFormed then replaces.
size_t readReference(std::string_view text, std::string& out) {
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& [name, character] : kNamed) {
    if (text.starts_with(name)) {
      out += character;
      return name.size();
    }
  }
  const bool hex = text.starts_with("&#x");
  if (!hex && !text.starts_with("&#")) return 0;
  size_t i = hex ? 3 : 2;
  const size_t firstDigit = i;
  uint32_t point = 0;
  bool tooLarge = false;
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = (c | 0x20) - 'a' + 10;
    } else {
      break;
    }
    point = point * (hex ? 16 : 10) + digit;
    if (point > 0x10ffff) {
      tooLarge = true;
      point = 0x10ffff + 1;  // held there, so that no number of digits wraps it round to a character
    }
  }
  if (i == firstDigit || i >= text.size() || text[i] != ';') return 0;
  if (point == 0) {
    out += kNulStandIn;
  } else {
    platform::intl::appendUtf8(out, tooLarge ? 0xfffd : point);
  }
  return i + 1;
}

// The text of a text node as written, its character references read. The parser reads them itself, but writes
// the NUL that "&#0;" names into its text, where it ends the text as a NUL byte would: a peer could make the rest
// of a message vanish with it. Here it becomes the NUL stand-in, as a NUL byte does.
std::string withReferencesRead(std::string_view text) {
  std::string out;
  out.reserve(text.size());  // a reference read is never longer than as written
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      if (const size_t length = readReference(text.substr(i), out); length > 0) {
        i += length;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// The element's text when it holds nothing but text and CDATA; none when it holds elements.
std::optional<std::string> textOf(pugi::xml_node element) {
  std::string text;
  for (pugi::xml_node child : element.children()) {
    if (child.type() == pugi::node_pcdata) {
      text += withReferencesRead(child.value());
    } else if (child.type() == pugi::node_cdata) {
      text += child.value();
    } else {
      return std::nullopt;
    }
  }
  text = trimmed(text);
  if (text.empty()) return std::nullopt;
  std::replace(text.begin(), text.end(), kNulStandIn, '\0');
  return wellFormed(std::move(text));
}

// Whether the element that starts at `start` (its "<") is closed inside `xml`: its start tag ends, its
// content is plain text and whole CDATA sections or comments, and its own end tag follows. The parser says
// only that, and roughly where, a document broke off; an element it was still inside when it did is not
// complete, and must not pass for one.
bool isClosed(std::string_view xml, size_t start, std::string_view name) {
  size_t i = start + 1 + name.size();
  while (true) {
    if (i >= xml.size()) return false;
    const char c = xml[i];
    if (c == '"' || c == '\'') {
      i = xml.find(c, i + 1);
      if (i == std::string_view::npos) return false;
    } else if (c == '>') {
      if (xml[i - 1] == '/') return true;
      ++i;
      break;
    }
    ++i;
  }
  while (true) {
    i = xml.find('<', i);
    if (i == std::string_view::npos) return false;
    const std::string_view rest = xml.substr(i);
    if (rest.starts_with(kCdataStart) || rest.starts_with(kCommentStart)) {
      const bool cdata = rest.starts_with(kCdataStart);
      const std::string_view end = cdata ? kCdataEnd : kCommentEnd;
      const size_t found = xml.find(end, i + (cdata ? kCdataStart : kCommentStart).size());
      if (found == std::string_view::npos) return false;
      i = found + end.size();
      continue;
    }
    if (!rest.starts_with("</") || rest.substr(2, name.size()) != name) return false;
    size_t j = i + 2 + name.size();
    while (j < xml.size() && isXmlSpace(xml[j])) ++j;
    return j < xml.size() && xml[j] == '>';
  }
}

// The root's child that holds the first element nested deeper than `maxDepth` below the root; a null node
// when there is none. Walks the tree without recursion, since the nesting is what is being checked.
pugi::xml_node firstTooDeep(pugi::xml_node root, int maxDepth) {
  int depth = 0;
  pugi::xml_node top;
  pugi::xml_node node = root.first_child();
  if (node) depth = 1;
  while (node) {
    if (depth == 1) top = node;
    if (node.type() == pugi::node_element && depth > maxDepth) return top;
    if (pugi::xml_node child = node.first_child()) {
      node = child;
      ++depth;
      continue;
    }
    while (node != root && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node == root) break;
    node = node.next_sibling();
  }
  return {};
}

}  // namespace

EnvelopeElements EnvelopeElements::read(std::string_view xml, Limits limits) {
  EnvelopeElements elements;
  const std::string source = withNulsStoodIn(xml.substr(0, std::min(xml.size(), limits.maxLength)));
  xml = source;

  pugi::xml_document document;
  // The type declaration is parsed only to be found: an envelope never has one, and nothing it declares
  // (entities above all) is ever expanded.
  // Character references are read by withReferencesRead, not by the parser.
  const pugi::xml_parse_result result = document.load_buffer(
      xml.data(), xml.size(), (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_doctype, pugi::encoding_utf8);
  for (pugi::xml_node node : document.children()) {
    if (node.type() == pugi::node_doctype) return elements;
  }
  const pugi::xml_node root = document.document_element();
  if (!root) return elements;

  pugi::xml_node end = firstTooDeep(root, limits.maxDepth);
  if (!end && !result) {
    // Every element before the last one was closed before the parser moved on; the last one may be the one
    // it broke off in.
    pugi::xml_node last = root.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    if (last) {
      const ptrdiff_t offset = last.offset_debug();
      if (offset <= 0 || !isClosed(xml, static_cast<size_t>(offset) - 1, last.name())) end = last;
    }
  }
  for (pugi::xml_node child = root.first_child(); child && child != end; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    elements.texts_.emplace(child.name(), textOf(child));
  }
  return elements;
}

std::optional<std::string> EnvelopeElements::text(std::string_view name) const {
  const auto found = texts_.find(name);
  if (found == texts_.end()) return std::nullopt;
  return found->second;
}
