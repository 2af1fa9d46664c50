#include "platform/ui/TextLayout.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/TextMetrics.h"

namespace ui {
namespace {

constexpr char32_t kEllipsis = 0x2026;

struct Glyph {
  size_t begin = 0;
  size_t end = 0;
  char32_t c = 0;
  double advance = 0;
  Font font;
};

// One code point from `text` at `i`; an ill-formed sequence counts as U+FFFD of one byte.
char32_t decode(std::string_view text, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  length = 1;
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 && b0 <= 0xF4 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : -1;
  if (extra < 0 || i + extra >= text.size()) return 0xFFFD;
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
  }
  if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF))) {
    return 0xFFFD;
  }
  length = static_cast<size_t>(extra) + 1;
  return c;
}

bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

bool breaksAround(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF01 && c <= 0xFF60) || c >= 0x1F000;
}

// Makes `iterator` for this thread once: making one loads ICU's rules, and labels lay out often.
template <typename Make>
icu::BreakIterator* threadIterator(std::unique_ptr<icu::BreakIterator>& iterator, Make make) {
  if (!iterator) {
    UErrorCode status = U_ZERO_ERROR;
    iterator.reset(make(status));
    if (U_FAILURE(status)) iterator.reset();
  }
  return iterator.get();
}

// Where a line may start, by glyph: Unicode's line-breaking rules as ICU's root line iterator applies them, so
// closing punctuation ("。", "，", "）") stays with the character before it and an opening one with the one
// after. Only the places to break come from ICU; the widths stay those of the text model. When ICU cannot
// take the text, spaces and CJK characters are the places, as a plain word wrap would have them.
std::vector<bool> lineStarts(std::string_view s, const std::vector<Glyph>& glyphs) {
  const size_t n = glyphs.size();
  std::vector<bool> starts(n + 1, false);
  auto fallback = [&] {
    for (size_t j = 1; j < n; ++j) {
      const char32_t before = glyphs[j - 1].c;
      starts[j] = isSpace(before) || breaksAround(before) || breaksAround(glyphs[j].c);
    }
    return starts;
  };
  // Each byte takes at most one UTF-16 unit; ICU counts in 32-bit lengths.
  if (s.size() >= static_cast<size_t>(INT32_MAX)) return fallback();
  thread_local std::unique_ptr<icu::BreakIterator> lines;
  icu::BreakIterator* breaks = threadIterator(
      lines, [](UErrorCode& status) { return icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status); });
  if (!breaks) return fallback();
  icu::UnicodeString text;
  std::vector<size_t> glyphAt;  // the glyph starting at each UTF-16 offset, n where none starts
  glyphAt.reserve(s.size() + 1);
  for (size_t j = 0; j < n; ++j) {
    for (size_t i = glyphs[j].begin; i < glyphs[j].end;) {
      size_t length = 1;
      const char32_t c = decode(s, i, length);
      text.append(static_cast<UChar32>(c));
      glyphAt.push_back(i == glyphs[j].begin ? j : n);
      if (c > 0xFFFF) glyphAt.push_back(n);
      i += length;
    }
  }
  glyphAt.push_back(n);
  breaks->setText(text);
  for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next()) {
    if (at > 0 && static_cast<size_t>(at) < glyphAt.size()) starts[glyphAt[static_cast<size_t>(at)]] = true;
  }
  starts[n] = true;
  return starts;
}

struct CodePoint {
  size_t begin = 0;
  size_t end = 0;
  char32_t c = 0;
};

// Whether a character may join the one before or after it into one grapheme cluster: a mark, a joiner or selector,
// a Hangul jamo or syllable, a regional indicator, a prepended mark. Between any others (letters, ideographs,
// digits, symbols, pictographs, controls) Unicode's rules always break.
bool mayJoin(char32_t c) {
  const auto kind =
      static_cast<UGraphemeClusterBreak>(u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK));
  return kind != U_GCB_OTHER && kind != U_GCB_CONTROL && kind != U_GCB_CR && kind != U_GCB_LF;
}

// Where each grapheme cluster starts, by code point, as ICU's character iterator finds them; a line break always
// stands alone. Without a character that may join another, each code point is one and ICU is not asked: most
// lines, Chinese ones included, are measured at every drawing.
std::vector<bool> clusterStarts(const std::vector<CodePoint>& points) {
  const size_t n = points.size();
  std::vector<bool> starts(n + 1, true);
  const bool joins = std::any_of(points.begin(), points.end(), [](const CodePoint& p) { return mayJoin(p.c); });
  if (!joins || n > static_cast<size_t>(INT32_MAX / 2)) return starts;
  thread_local std::unique_ptr<icu::BreakIterator> characters;
  icu::BreakIterator* clusters = threadIterator(characters, [](UErrorCode& status) {
    return icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status);
  });
  if (!clusters) return starts;
  icu::UnicodeString text;
  std::vector<size_t> pointAt;  // the code point at each UTF-16 offset, n inside a surrogate pair
  pointAt.reserve(n * 2 + 1);
  for (size_t k = 0; k < n; ++k) {
    text.append(static_cast<UChar32>(points[k].c));
    pointAt.push_back(k);
    if (points[k].c > 0xFFFF) pointAt.push_back(n);
  }
  pointAt.push_back(n);
  std::fill(starts.begin(), starts.end(), false);
  clusters->setText(text);
  for (int32_t at = clusters->first(); at != icu::BreakIterator::DONE; at = clusters->next()) {
    if (at >= 0 && static_cast<size_t>(at) < pointAt.size()) starts[pointAt[static_cast<size_t>(at)]] = true;
  }
  for (size_t k = 0; k < n; ++k) {
    if (points[k].c == '\n') starts[k] = starts[k + 1] = true;
  }
  starts[0] = starts[n] = true;
  return starts;
}

// The text's glyphs: one per grapheme cluster, measured whole by the model.
std::vector<Glyph> glyphsOf(const platform::AttributedString& text, const Font& base, const TextMetrics& metrics) {
  std::string_view s = text.string();
  std::vector<CodePoint> points;
  points.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t length = 1;
    const char32_t c = decode(s, i, length);
    points.push_back({i, i + length, c});
    i += length;
  }
  const std::vector<bool> starts = clusterStarts(points);
  std::vector<Glyph> glyphs;
  glyphs.reserve(points.size());
  const auto& runs = text.runs();
  size_t run = 0;
  std::u32string cluster;
  for (size_t k = 0; k < points.size();) {
    size_t last = k + 1;
    while (!starts[last]) ++last;
    cluster.clear();
    for (size_t m = k; m < last; ++m) cluster.push_back(points[m].c);
    const size_t begin = points[k].begin;
    while (run + 1 < runs.size() && runs[run].location + runs[run].length <= begin) ++run;
    const Font font = runs.empty() ? base : fontOfRun(runs[run].attributes, base);
    const char32_t c = points[k].c;
    glyphs.push_back(
        Glyph{begin, points[last - 1].end, c, c == '\n' ? 0 : metrics.clusterAdvance(cluster, font), font});
    k = last;
  }
  return glyphs;
}

TextLine makeLine(const std::vector<Glyph>& glyphs, size_t from, size_t to, const Font& base,
                  const TextMetrics& metrics, size_t textEnd) {
  size_t shownEnd = to;
  while (shownEnd > from && isSpace(glyphs[shownEnd - 1].c)) --shownEnd;
  TextLine line;
  line.begin = from < glyphs.size() ? glyphs[from].begin : textEnd;
  line.end = shownEnd > from ? glyphs[shownEnd - 1].end : line.begin;
  double ascender = 0;
  double descender = 0;
  bool any = false;
  for (size_t k = from; k < to; ++k) {
    if (k < shownEnd) line.width += glyphs[k].advance;
    ascender = std::max(ascender, metrics.ascender(glyphs[k].font));
    descender = std::min(descender, metrics.descender(glyphs[k].font));
    any = true;
  }
  if (!any) {
    ascender = metrics.ascender(base);
    descender = metrics.descender(base);
  }
  line.ascender = ascender;
  line.height = ascender - descender;
  return line;
}

// Cuts the line's characters from the end until they and "…" fit in `maxWidth` (no limit when 0 or less).
void truncate(TextLine& line, const std::vector<Glyph>& glyphs, double maxWidth, const TextMetrics& metrics,
              const Font& font) {
  double ellipsis = metrics.advance(kEllipsis, font);
  size_t first = 0;
  while (first < glyphs.size() && glyphs[first].begin < line.begin) ++first;
  size_t last = first;
  double width = 0;
  while (last < glyphs.size() && glyphs[last].end <= line.end) width += glyphs[last++].advance;
  while (maxWidth > 0 && last > first && width + ellipsis > maxWidth) width -= glyphs[--last].advance;
  while (last > first && isSpace(glyphs[last - 1].c)) width -= glyphs[--last].advance;
  line.end = last > first ? glyphs[last - 1].end : line.begin;
  line.width = width + ellipsis;
  line.truncated = true;
}

}  // namespace

Font fontOfRun(const platform::AttributedString::Attributes& attributes, const Font& fallback) {
  if (!attributes.font || attributes.font->pointSize <= 0) return fallback;
  Font font = fallback;
  font.pointSize = attributes.font->pointSize;
  return font;
}

std::vector<ClusterRoom> clusterRooms(const platform::AttributedString& text, const Font& base) {
  const std::vector<Glyph> glyphs = glyphsOf(text, base, TextMetrics::current());
  std::vector<ClusterRoom> rooms;
  rooms.reserve(glyphs.size());
  for (const Glyph& g : glyphs) rooms.push_back({g.begin, g.advance});
  return rooms;
}

TextLayout layoutText(const platform::AttributedString& text, const TextStyle& style) {
  const TextMetrics& metrics = TextMetrics::current();
  TextLayout layout;
  if (text.string().empty()) return layout;
  std::vector<Glyph> glyphs = glyphsOf(text, style.font, metrics);
  layout.rooms.reserve(glyphs.size());
  for (const Glyph& g : glyphs) layout.rooms.push_back({g.begin, g.advance});
  const bool wraps = style.numberOfLines != 1 && style.maxWidth > 0 && style.lineBreakMode != LineBreakMode::Clip;
  const bool wordWrap = style.lineBreakMode != LineBreakMode::CharWrap;
  const size_t n = glyphs.size();
  const std::vector<bool> mayStart =
      wraps && wordWrap ? lineStarts(text.string(), glyphs) : std::vector<bool>(n + 1, false);
  bool moreText = false;  // text is left after the last line kept

  size_t i = 0;
  bool endedByNewline = false;
  while (i < n || endedByNewline) {
    if (style.numberOfLines > 0 && layout.lines.size() == static_cast<size_t>(style.numberOfLines)) {
      moreText = true;
      break;
    }
    size_t start = i;
    size_t end = n;
    size_t next = n;
    size_t lastBreak = start;
    double width = 0;
    endedByNewline = false;
    bool wrapped = false;
    for (size_t j = start; j < n; ++j) {
      const Glyph& g = glyphs[j];
      if (g.c == '\n') {
        end = j;
        next = j + 1;
        endedByNewline = true;
        break;
      }
      if (wordWrap && j > start && mayStart[j]) lastBreak = j;
      if (wraps && j > start && !isSpace(g.c) && width + g.advance > style.maxWidth) {
        end = next = (wordWrap && lastBreak > start) ? lastBreak : j;
        wrapped = true;
        break;
      }
      width += g.advance;
    }
    layout.lines.push_back(makeLine(glyphs, start, end, style.font, metrics, text.string().size()));
    i = next;
    if (wrapped) {
      while (i < n && isSpace(glyphs[i].c)) ++i;
    }
    if (endedByNewline && i >= n) {
      // A final line break starts one more, empty line.
      if (style.numberOfLines > 0 && layout.lines.size() == static_cast<size_t>(style.numberOfLines)) {
        moreText = true;
        break;
      }
      layout.lines.push_back(makeLine(glyphs, n, n, style.font, metrics, text.string().size()));
      endedByNewline = false;
    }
  }

  const bool truncating = style.lineBreakMode == LineBreakMode::TruncateTail ||
                          style.lineBreakMode == LineBreakMode::TruncateHead ||
                          style.lineBreakMode == LineBreakMode::TruncateMiddle;
  if (truncating && !layout.lines.empty()) {
    TextLine& last = layout.lines.back();
    if (moreText || (style.maxWidth > 0 && last.width > style.maxWidth)) {
      truncate(last, glyphs, style.maxWidth, metrics, style.font);
    }
  }

  double widest = 0;
  double height = 0;
  layout.lineSpacing = std::max(0.0, style.lineSpacing);
  for (const TextLine& line : layout.lines) {
    widest = std::max(widest, line.width);
    height += line.height;
  }
  if (!layout.lines.empty()) height += layout.lineSpacing * static_cast<double>(layout.lines.size() - 1);
  if (style.maxWidth > 0 && (truncating || style.lineBreakMode == LineBreakMode::Clip || wraps)) {
    widest = std::min(widest, style.maxWidth);
  }
  // Rounding guards against sums such as 0.1 + 0.2 landing a hair above a whole number.
  auto up = [](double v) { return std::ceil(v - 1e-9); };
  layout.size = {up(widest), up(height)};
  return layout;
}

}  // namespace ui
