#include "platform/ui/WebPageReader.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "platform/intl/Utf.h"

namespace ui {
namespace web_page_reading {
namespace {

std::string lowerCased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

void appendCodePoint(std::string& out, unsigned long cp) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  platform::intl::appendUtf8(out, static_cast<char32_t>(cp));
}

// The longest character reference read, "&" to ";" in bytes: "&#x10FFFF;" and every named one the reader knows fit.
// An "&" with no ";" this near is text as written, and the search for one ends here: a page of "&" would otherwise
// be searched to its end once for each.
constexpr size_t kLongestReference = 11;

// The text with its character references read, handed to `take` in pieces; unknown references stay as written.
// Stops when `take` answers false.
template <typename Take>
void decodeEntities(std::string_view text, Take&& take) {
  size_t plain = 0;  // where the text not yet handed over starts
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    size_t semicolon = text.substr(i, kLongestReference).find(';');
    if (semicolon == std::string_view::npos) continue;
    semicolon += i;
    std::string_view name = text.substr(i + 1, semicolon - i - 1);
    std::string decoded;
    if (!name.empty() && name[0] == '#') {
      const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      std::string digits(name.substr(hex ? 2 : 1));
      if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](unsigned char c) {
            return hex ? std::isxdigit(c) != 0 : std::isdigit(c) != 0;
          })) {
        appendCodePoint(decoded, std::stoul(digits, nullptr, hex ? 16 : 10));
      }
    } else if (name == "amp") {
      decoded = "&";
    } else if (name == "lt") {
      decoded = "<";
    } else if (name == "gt") {
      decoded = ">";
    } else if (name == "quot") {
      decoded = "\"";
    } else if (name == "apos") {
      decoded = "'";
    } else if (name == "nbsp") {
      decoded = " ";
    }
    if (decoded.empty()) continue;
    if (!take(text.substr(plain, i - plain)) || !take(decoded)) return;
    i = semicolon;
    plain = semicolon + 1;
  }
  take(text.substr(plain));
}

std::string decodedEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());  // a reference read is never longer than as written
  decodeEntities(text, [&out](std::string_view piece) {
    out += piece;
    return true;
  });
  return out;
}

// Where the end tag "</name" first starts at or after `from`, in any case; `name` is in lower case. Searched from
// where the element starts, so each script or style costs its own length and no more.
size_t findEndTag(std::string_view html, size_t from, std::string_view name) {
  for (size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 1)) {
    const std::string_view candidate = html.substr(at + 2, name.size());
    if (std::equal(candidate.begin(), candidate.end(), name.begin(), name.end(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
        })) {
      return at;
    }
  }
  return std::string_view::npos;
}

// The value of attribute `name` in a tag's inside ("a href='x' class=y"); none when absent.
std::optional<std::string> attribute(std::string_view tag, std::string_view name) {
  const std::string lowered = lowerCased(tag);
  size_t at = 0;
  while ((at = lowered.find(name, at)) != std::string::npos) {
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(lowered[at - 1]));
    size_t p = at + name.size();
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (!starts || p >= tag.size() || tag[p] != '=') {
      at += name.size();
      continue;
    }
    ++p;
    while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p]))) ++p;
    if (p >= tag.size()) return std::string();
    if (tag[p] == '"' || tag[p] == '\'') {
      const size_t end = tag.find(tag[p], p + 1);
      return decodedEntities(tag.substr(p + 1, (end == std::string_view::npos ? tag.size() : end) - p - 1));
    }
    size_t end = p;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>') ++end;
    return decodedEntities(tag.substr(p, end - p));
  }
  return std::nullopt;
}

bool isPageSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Text with its white space runs as single spaces and none at either end, built piece by piece and held to a
// bound: a page's text costs what is kept of it, however much white space or text the page holds.
class CollapsedText {
 public:
  explicit CollapsedText(size_t limit) : limit_(limit) {}

  // Takes `piece`, up to the bound; false once the text is full, when the rest of the piece was left out.
  bool append(std::string_view piece) {
    if (full_) return false;
    for (const char c : piece) {
      if (isPageSpace(c)) {
        space_ = !text_.empty();
        continue;
      }
      if (text_.size() + (space_ ? 1 : 0) + 1 > limit_) {
        full_ = true;
        dropUnendedCharacter();
        return false;
      }
      if (space_) text_ += ' ';
      space_ = false;
      text_ += c;
    }
    return true;
  }
  // A break between blocks ("<p>", "<br>"), which reads as a space.
  void breakWords() { space_ = !text_.empty(); }

  bool full() const { return full_; }
  size_t size() const { return text_.size(); }
  const std::string& text() const { return text_; }
  // The text, holding no more room than it fills: what a page costs is what is kept of it.
  std::string take() {
    text_.shrink_to_fit();
    return std::move(text_);
  }

 private:
  // A character is kept whole or not at all: the bytes of one begun and not ended at the bound go, and the space
  // before it.
  void dropUnendedCharacter() {
    const auto byte = [this](size_t k) { return static_cast<unsigned char>(text_[k]); };
    size_t lead = text_.size();
    while (lead > 0 && text_.size() - lead < 3 && (byte(lead - 1) & 0xC0) == 0x80) --lead;
    if (lead == 0) return;
    --lead;
    const unsigned char first = byte(lead);
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (lead + length <= text_.size()) return;
    text_.resize(lead);
    if (!text_.empty() && text_.back() == ' ') text_.pop_back();
  }

  size_t limit_;
  std::string text_;
  bool space_ = false;  // a space is due before the next character
  bool full_ = false;
};

}  // namespace
}  // namespace web_page_reading

WebPage readWebPage(std::string_view html) {
  using namespace web_page_reading;
  WebPage page;
  CollapsedText text(WebPage::kMaxText);
  CollapsedText title(WebPage::kMaxText);
  size_t addressBytes = 0;
  bool inTitle = false;
  // Whether a link's words are being read, and where the text stood when it began.
  bool linkOpen = false;
  size_t linkStart = 0;
  auto endLink = [&] {
    if (!linkOpen) return;
    linkOpen = false;
    const size_t start = linkStart;
    // The words are the text read since the link began, less the space that parted them from what came before.
    const std::string& sofar = text.text();
    const size_t place = start < sofar.size() && sofar[start] == ' ' ? start + 1 : start;
    if (place < sofar.size()) {
      page.linkPlaces.back() = place;
      page.links.back().text = sofar.substr(place);
    } else {
      page.linkPlaces.back() = sofar.size();
    }
  };
  size_t i = 0;
  while (i < html.size() && !text.full()) {
    if (html[i] != '<') {
      const size_t next = std::min(html.find('<', i), html.size());
      CollapsedText& into = inTitle ? title : text;
      decodeEntities(html.substr(i, next - i), [&into](std::string_view piece) { return into.append(piece); });
      i = next;
      continue;
    }
    if (html.substr(i, 4) == "<!--") {
      const size_t end = html.find("-->", i + 4);
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    const size_t close = html.find('>', i);
    if (close == std::string_view::npos) break;
    std::string_view inside = html.substr(i + 1, close - i - 1);
    i = close + 1;
    const bool ending = !inside.empty() && inside[0] == '/';
    size_t n = ending ? 1 : 0;
    while (n < inside.size() && std::isalnum(static_cast<unsigned char>(inside[n]))) ++n;
    const std::string name = lowerCased(inside.substr(ending ? 1 : 0, n - (ending ? 1 : 0)));
    if (!ending && (name == "script" || name == "style")) {
      const size_t end = findEndTag(html, i, name);
      i = end == std::string_view::npos ? html.size() : end;
      continue;
    }
    if (name == "title") {
      inTitle = !ending;
    } else if (name == "a") {
      endLink();
      if (ending) continue;
      if (auto href = attribute(inside, "href")) {
        if (page.links.size() >= WebPage::kMaxLinks || addressBytes + href->size() > WebPage::kMaxLinkAddresses) {
          page.cut = true;
          continue;
        }
        addressBytes += href->size();
        href->shrink_to_fit();  // room reserved for the address as written, references and all
        page.links.push_back({std::move(*href), {}});
        page.linkPlaces.push_back(text.size());
        linkOpen = true;
        linkStart = text.size();
      }
    } else if (name == "br" || name == "p" || name == "div" || name == "li" || name == "tr" || name == "td" ||
               (name.size() == 2 && name[0] == 'h' && std::isdigit(static_cast<unsigned char>(name[1])))) {
      text.breakWords();
    }
  }
  endLink();
  page.cut = page.cut || text.full() || title.full();
  page.title = title.take();
  page.text = text.take();
  return page;
}

}  // namespace ui
