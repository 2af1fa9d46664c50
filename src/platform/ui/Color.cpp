/*
 * Converts components to rounded 0..255 integers and writes them as text.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// Out-of-range components are clamped first, so 1.2 gives 255 and −0.1 gives 0; 0.5 gives 127.5,
// which rounds up to 128.
int to255(double component) { return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255)); }

}  // namespace

int Color::red255() const { return to255(red); }
int Color::green255() const { return to255(green); }
int Color::blue255() const { return to255(blue); }
int Color::alpha255() const { return to255(alpha); }

std::string toString(const Color& c) {
  return "rgba(" + std::to_string(c.red255()) + "," + std::to_string(c.green255()) + "," + std::to_string(c.blue255()) +
         "," + std::to_string(c.alpha255()) + ")";
}

}  // namespace ui
