/*
 * Draws every wheel of a picker. Two hairlines bound the middle row band, then each row's title is
 * laid out as one tail-truncated line in its wheel's column. The title is centred vertically in a
 * 32-point slot placed by the row's offset from the chosen one.
 */
#include "platform/ui/PickerWheels.h"

#include "platform/ui/TextLayout.h"

namespace ui {

void drawWheels(GraphicsContext& context, const Rect& rect, const std::vector<Wheel>& wheels) {
  const Font font = Font::systemFont(20);
  // The top of the chosen row's band, centred on the rect: a rect from 0 to 216 gives 108 - 16 =
  // 92.
  const double middle = rect.midY() - kWheelRowHeight / 2;
  context.setFillColor(Color::rgb255(200, 199, 204));
  context.fillRect({rect.x(), middle, rect.width(), 0.5});
  context.fillRect({rect.x(), middle + kWheelRowHeight, rect.width(), 0.5});
  for (const Wheel& wheel : wheels) {
    for (const WheelRow& row : wheel.rows) {
      // The offset counts whole rows from the band: -2 puts the slot 64 points above it.
      const double y = middle + static_cast<double>(row.offset) * kWheelRowHeight;
      // Slots lying wholly above or below the rect are skipped. Ones only partly inside are still
      // drawn.
      if (y + kWheelRowHeight <= rect.y() || y >= rect.maxY()) continue;
      platform::AttributedString title(row.title);
      TextLayout layout = layoutText(title, TextStyle{font, wheel.width, 1, LineBreakMode::TruncateTail});
      const Rect box(rect.x() + wheel.x, y + (kWheelRowHeight - layout.size.height) / 2, wheel.width,
                     layout.size.height);
      // Chosen rows are black, other rows grey, and unreachable rows a paler grey.
      Color color = Color::blackColor();
      if (row.tone == WheelRowTone::Other) color = Color::grayColor();
      if (row.tone == WheelRowTone::Unreachable) color = Color::rgb255(205, 205, 210);
      context.drawText(title, layout, box, TextAlignment::Center, font, color);
    }
  }
}

}  // namespace ui
