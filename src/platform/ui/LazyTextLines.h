// A long text wrapped to a width in one font, laid out only as far as it has been read: what a screenful of a
// page of megabytes costs is the screenful, not the page.
//
// The lines are found from the top, a piece of the text at a time (kPieceBytes): a piece is laid out whole, its
// lines are kept but the last, which the next piece starts with, since the cut may have fallen inside it; so two
// pieces in a row move on by a piece at least, and each byte is laid out about twice at most. A line longer than
// a piece in bytes (only characters that take no room make one) ends where its piece does. Each piece keeps where
// it starts, where it was cut, its top and how many lines it gave; the lines of any stretch already found are
// laid out again from their pieces, as they were found. The text is viewed, not copied: it must outlive the lines and
// not change. Main thread (the text model is the current Process's).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"

namespace ui {

class LazyTextLines {
 public:
  static constexpr size_t kPieceBytes = 4096;

  // A line found, with its byte range in the whole text and its top (0: the first line's).
  struct Line {
    TextLine line;
    double top = 0;
  };

  LazyTextLines() = default;
  // Nothing is laid out until asked for. A width of 0 or less lays nothing out.
  LazyTextLines(std::string_view text, const Font& font, double width);

  std::string_view text() const { return text_; }
  const Font& font() const { return font_; }
  double width() const { return width_; }

  // Whether every line has been found, and the height of those found.
  bool isComplete() const { return found_ >= text_.size() || width_ <= 0; }
  double foundHeight() const { return height_; }
  // The height of all the lines: exact once they are all found; until then the height found and the rest of the
  // text at the height per byte of what was found. Finds the first piece when none was.
  double estimatedHeight();
  // Finds lines until those found reach `height`, or the text ends.
  void findTo(double height);
  // The lines that lie wholly or partly between `top` and `bottom`, top to bottom, found first as far as needed.
  std::vector<Line> linesBetween(double top, double bottom);

 private:
  struct Piece {
    size_t begin = 0;  // where its first line starts
    size_t cut = 0;    // where the text laid out for it ends
    size_t kept = 0;   // lines kept of it
    double top = 0;
  };

  void findPiece();
  // The lines of a piece as they were found, with byte ranges in the whole text.
  std::vector<TextLine> linesOf(const Piece& piece) const;
  std::vector<TextLine> layOut(size_t begin, size_t cut) const;

  std::string_view text_;
  Font font_;
  double width_ = 0;
  std::vector<Piece> pieces_;
  size_t found_ = 0;  // where the next line to find starts
  double height_ = 0;
};

}  // namespace ui
