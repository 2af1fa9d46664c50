#include "platform/ui/Geometry.h"

#include <cstdio>

namespace ui {
namespace {

std::string number(double v) {
  if (v == 0) v = 0;  // no "-0"
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

}  // namespace

std::string toString(const Rect& r) {
  return "(" + number(r.x()) + "," + number(r.y()) + "," + number(r.width()) + "," + number(r.height()) + ")";
}

std::string toString(const Size& s) { return "(" + number(s.width) + "," + number(s.height) + ")"; }

std::string toString(const Point& p) { return "(" + number(p.x) + "," + number(p.y) + ")"; }

}  // namespace ui
