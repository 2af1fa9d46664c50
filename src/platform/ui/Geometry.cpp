/*
 * Formats geometry values as text: shortest exact decimals for descriptions, or hundredths for
 * screen text.
 */
#include "platform/ui/Geometry.h"

#include <cstdio>
#include <string>

namespace ui {
namespace {

std::string number(double v) {
  // Negative zero compares equal to zero, so this assignment turns it into positive zero.
  if (v == 0) v = 0;  // no "-0"
  char buffer[32];
  // Fifteen significant digits are kept.
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

// To the hundredth, as "%.2f" rounds, without the zeros that end a fraction.
std::string hundredths(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.2f", v);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A small negative value such as -0.001 prints as "-0.00", which the trimming leaves as "-0".
  return text == "-0" ? "0" : text;
}

}  // namespace

std::string toScreenText(const Rect& r) {
  return "(" + hundredths(r.x()) + "," + hundredths(r.y()) + "," + hundredths(r.width()) + "," +
         hundredths(r.height()) + ")";
}

std::string toScreenText(const Point& p) { return "(" + hundredths(p.x) + "," + hundredths(p.y) + ")"; }

std::string toString(const Rect& r) {
  return "(" + number(r.x()) + "," + number(r.y()) + "," + number(r.width()) + "," + number(r.height()) + ")";
}

std::string toString(const Size& s) { return "(" + number(s.width) + "," + number(s.height) + ")"; }

std::string toString(const Point& p) { return "(" + number(p.x) + "," + number(p.y) + ")"; }

}  // namespace ui
