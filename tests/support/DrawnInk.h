// Reading a drawn picture as a person reads it: where, inside an area of the screen, the pixels of some kind
// (ink) lie. Areas are in points; the picture's own scale turns them into pixels.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace velmo_test {

using InkTest = std::function<bool(const ui::Color&)>;

// The mean of the three components, from 0 (black) to 1 (white).
double lightness(const ui::Color& color);
// Ink darker, or lighter, than the level.
InkTest darkerThan(double level);
InkTest lighterThan(double level);

// How many pixels of the area pass the test.
int inkPixels(const ui::Image& picture, const ui::Rect& area, const InkTest& ink);
// The smallest rectangle holding them; none when there are none.
std::optional<ui::Rect> inkBounds(const ui::Image& picture, const ui::Rect& area, const InkTest& ink);
// From left to right, the stretches (left and right edge) of the area's columns that hold ink, a gap narrower
// than `gap` points joining two stretches into one: the words of a line, or the letters of a word.
std::vector<std::pair<double, double>> inkRuns(const ui::Image& picture, const ui::Rect& area, const InkTest& ink,
                                               double gap);
// From top to bottom, the stretches (top and bottom edge) of the area's rows that hold ink, joined the same way:
// the lines of a text, or the letters of a column.
std::vector<std::pair<double, double>> inkRowRuns(const ui::Image& picture, const ui::Rect& area, const InkTest& ink,
                                                  double gap);

// `text` drawn blue on white by a label as wide as the model measures it, with room to spare on the right (four
// ems) so that nothing drawn past the measured width is cut away, at `scale`.
ui::ImagePtr drawnLabel(const std::string& text, const ui::Font& font, double scale);

}  // namespace velmo_test
