/*
 * Lays a long text out on demand, piece by piece from the top. findPiece appends each piece with
 * its top and adds its kept lines' heights to the running height. linesBetween finds pieces as
 * deep as needed, then lays out again only the pieces that cross the asked range.
 */
#include "platform/ui/LazyTextLines.h"

#include <algorithm>
#include <string>

namespace ui {

LazyTextLines::LazyTextLines(std::string_view text, const Font& font, double width)
    : text_(text), font_(font), width_(width) {}

std::vector<TextLine> LazyTextLines::layOut(size_t begin, size_t cut) const {
  // The piece is laid out alone, and its line ranges are then shifted back into whole-text bytes.
  const platform::AttributedString piece{std::string(text_.substr(begin, cut - begin))};
  std::vector<TextLine> lines = layoutText(piece, {font_, width_, 0, LineBreakMode::WordWrap}).lines;
  for (TextLine& line : lines) {
    line.begin += begin;
    line.end += begin;
  }
  return lines;
}

std::vector<TextLine> LazyTextLines::linesOf(const Piece& piece) const {
  std::vector<TextLine> lines = layOut(piece.begin, piece.cut);
  // Drops the last line when findPiece did, so a re-laid piece gives exactly the lines that were
  // counted.
  lines.resize(std::min(lines.size(), piece.kept));
  return lines;
}

void LazyTextLines::findPiece() {
  if (isComplete()) return;
  const size_t begin = found_;
  size_t cut = std::min(text_.size(), begin + kPieceBytes);
  // A character is laid out whole or not at all.
  while (cut > begin + 1 && cut < text_.size() && (static_cast<unsigned char>(text_[cut]) & 0xC0) == 0x80) --cut;
  std::vector<TextLine> lines = layOut(begin, cut);
  size_t kept = lines.size();
  size_t next = cut;
  // The last line may have been split by the cut, so the next piece starts with it. A piece with a
  // single line keeps it whole, and the next piece starts at the cut.
  if (cut < text_.size() && kept > 1) {
    --kept;
    next = lines.back().begin;
  }
  pieces_.push_back({begin, cut, kept, height_});
  for (size_t k = 0; k < kept; ++k) height_ += lines[k].height;
  found_ = next;
}

void LazyTextLines::findTo(double height) {
  while (!isComplete() && height_ < height) findPiece();
}

double LazyTextLines::estimatedHeight() {
  if (pieces_.empty()) findPiece();
  if (isComplete() || found_ == 0) return height_;
  // For example, 800 points found over the first 4096 bytes of a 40960-byte text gives 800 + 36864
  // × 800 / 4096 = 8000.
  return height_ + static_cast<double>(text_.size() - found_) * height_ / static_cast<double>(found_);
}

std::vector<LazyTextLines::Line> LazyTextLines::linesBetween(double top, double bottom) {
  findTo(bottom);
  std::vector<Line> shown;
  // From the last piece that starts at or above `top`.
  auto after =
      std::upper_bound(pieces_.begin(), pieces_.end(), top, [](double y, const Piece& piece) { return y < piece.top; });
  for (auto piece = after == pieces_.begin() ? after : after - 1; piece != pieces_.end() && piece->top < bottom;
       ++piece) {
    double y = piece->top;
    for (const TextLine& line : linesOf(*piece)) {
      if (y < bottom && y + line.height > top) shown.push_back({line, y});
      y += line.height;
    }
  }
  return shown;
}

}  // namespace ui
