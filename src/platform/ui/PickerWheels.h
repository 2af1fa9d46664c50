// How the phone draws a picker's wheels, shared by the row picker and the date picker: the chosen row of each
// wheel in black on the middle line between two hairlines, the rows around it in grey above and below, and rows
// a person cannot turn to (a date past the latest one) paler still. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/GraphicsContext.h"

namespace ui {

enum class WheelRowTone { Chosen, Other, Unreachable };

struct WheelRow {
  long offset = 0;  // rows from the chosen one: negative above, positive below
  std::string title;
  WheelRowTone tone = WheelRowTone::Other;
};

// One wheel: its share of the picker's width and the rows it shows.
struct Wheel {
  double x = 0;
  double width = 0;
  std::vector<WheelRow> rows;
};

inline constexpr double kWheelRowHeight = 32;
// Rows shown on each side of the chosen one.
inline constexpr long kWheelRowsAround = 3;

void drawWheels(GraphicsContext& context, const Rect& rect, const std::vector<Wheel>& wheels);

}  // namespace ui
