// Lines of a text as the text model (TextMetrics) breaks them: the geometry labels, buttons and drawn text
// use. Values; main thread (the metrics are the current Process's).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/text/AttributedString.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace ui {

enum class TextAlignment { Left, Center, Right, Justified, Natural };

// Wrapping modes break lines at word boundaries (spaces, and around every CJK character) or at any character.
// The truncating modes break like word wrapping and end the last line shown with "…" when text is left over;
// head and middle truncation are drawn as tail truncation. Clipping cuts the last line at the edge.
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

struct TextStyle {
  Font font;              // for characters whose run names no font
  double maxWidth = 0;    // 0 or less: lines are not wrapped
  int numberOfLines = 1;  // 0: as many as the text needs; 1: explicit line breaks only start hidden lines
  LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
  // Extra room between one line and the next, in points (a paragraph's line spacing); none after the last.
  double lineSpacing = 0;
};

struct TextLine {
  size_t begin = 0;  // byte range of the text shown on the line, trailing spaces left out
  size_t end = 0;
  double width = 0;  // the shown characters, "…" included
  double height = 0;
  double ascender = 0;
  bool truncated = false;  // the line ends in "…"
};

// The room the text model gives a grapheme cluster (a character with what Unicode keeps with it: marks,
// selectors, joined pictures, a flag's two letters): where it starts, as a byte offset, and its advance.
struct ClusterRoom {
  size_t begin = 0;
  double advance = 0;
};

struct TextLayout {
  std::vector<TextLine> lines;
  // The widest line and the lines' total height with the spacing between them, each rounded up to whole
  // points; (0, 0) for the empty text.
  Size size;
  // The style's line spacing, which drawing puts between the lines too.
  double lineSpacing = 0;
  // The rooms of every cluster of the text in order (a line break takes none): drawing places what it draws of each
  // cluster in its room. A layout put together from lines found elsewhere has none, and drawing measures them.
  std::vector<ClusterRoom> rooms;
};

TextLayout layoutText(const platform::AttributedString& text, const TextStyle& style);

// The rooms of every cluster of `text` in order, `base` for characters whose run names no font, as layoutText
// gives them.
std::vector<ClusterRoom> clusterRooms(const platform::AttributedString& text, const Font& base);

// The font a run's attributes give, the style's font when they name none.
Font fontOfRun(const platform::AttributedString::Attributes& attributes, const Font& fallback);

}  // namespace ui
