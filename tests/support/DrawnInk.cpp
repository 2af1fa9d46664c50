/*
 * Measures ink in rendered pictures: each helper turns an area in points into a clamped pixel box,
 * then tests each pixel's colour with an `InkTest`. From the pixels that pass, it counts them,
 * finds their bounding rectangle, or groups inked columns or rows into runs, joining runs across
 * narrow gaps. Results are turned back into points by the picture's scale. `drawnLabel` draws text
 * for these helpers to read.
 */
#include "support/DrawnInk.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/ViewRenderer.h"

namespace velmo_test {

namespace {

// The box covers columns left to right-1 and rows top to bottom-1, so an empty area gives an empty
// box.
struct InkPixelArea {
  int left;
  int top;
  int right;
  int bottom;
};

InkPixelArea inkPixelArea(const ui::Image& picture, const ui::Rect& area) {
  const ui::Bitmap& bitmap = picture.bitmap();
  const double scale = picture.scale();
  const auto clampTo = [](double value, int limit) {
    // Each edge is rounded and then clamped to the bitmap. At scale 2, x from 10.3 to 20.7 points
    // becomes pixels 21 to 41, and an area lying fully outside the picture becomes empty.
    return static_cast<int>(std::clamp(std::round(value), 0.0, static_cast<double>(limit)));
  };
  return {clampTo(area.minX() * scale, bitmap.width), clampTo(area.minY() * scale, bitmap.height),
          clampTo(area.maxX() * scale, bitmap.width), clampTo(area.maxY() * scale, bitmap.height)};
}

}  // namespace

double lightness(const ui::Color& color) { return (color.red + color.green + color.blue) / 3; }

InkTest darkerThan(double level) {
  return [level](const ui::Color& color) { return lightness(color) < level; };
}

InkTest lighterThan(double level) {
  return [level](const ui::Color& color) { return lightness(color) > level; };
}

int inkPixels(const ui::Image& picture, const ui::Rect& area, const InkTest& ink) {
  const ui::Bitmap& bitmap = picture.bitmap();
  const InkPixelArea at = inkPixelArea(picture, area);
  int count = 0;
  for (int y = at.top; y < at.bottom; ++y) {
    for (int x = at.left; x < at.right; ++x) count += ink(bitmap.colorAt(x, y)) ? 1 : 0;
  }
  return count;
}

std::optional<ui::Rect> inkBounds(const ui::Image& picture, const ui::Rect& area, const InkTest& ink) {
  const ui::Bitmap& bitmap = picture.bitmap();
  const InkPixelArea at = inkPixelArea(picture, area);
  // The bounds start inverted so that the first inked pixel sets all four. If no pixel is inked,
  // right stays below left.
  int left = at.right, top = at.bottom, right = at.left - 1, bottom = at.top - 1;
  for (int y = at.top; y < at.bottom; ++y) {
    for (int x = at.left; x < at.right; ++x) {
      if (!ink(bitmap.colorAt(x, y))) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < left) return std::nullopt;
  const double scale = picture.scale();
  // Right and bottom are the last inked pixels, hence the +1. At scale 2, inked columns 4 to 7
  // give x 2 and width 2 points.
  return ui::Rect(left / scale, top / scale, (right + 1 - left) / scale, (bottom + 1 - top) / scale);
}

namespace {

// The stretches of the area's columns (or rows) that hold ink, in order, a gap narrower than `gap` points joined.
std::vector<std::pair<double, double>> inkStretches(const ui::Image& picture, const ui::Rect& area, const InkTest& ink,
                                                    double gap, bool rows) {
  const ui::Bitmap& bitmap = picture.bitmap();
  const InkPixelArea at = inkPixelArea(picture, area);
  const double scale = picture.scale();
  const int first = rows ? at.top : at.left;
  const int past = rows ? at.bottom : at.right;
  const int acrossFirst = rows ? at.left : at.top;
  const int acrossPast = rows ? at.right : at.bottom;
  std::vector<std::pair<double, double>> runs;
  for (int along = first; along < past; ++along) {
    bool inked = false;
    // A line across the area counts as inked as soon as one pixel passes, so the scan stops at the
    // first one.
    for (int across = acrossFirst; across < acrossPast && !inked; ++across) {
      inked = ink(rows ? bitmap.colorAt(across, along) : bitmap.colorAt(along, across));
    }
    if (!inked) continue;
    const double start = along / scale;
    const double end = (along + 1) / scale;
    // The gap runs from the last run's end to this line's start. At scale 2 with gap 1, a run
    // ending at 6 takes a line starting at 6.5 but not one at 8. With gap 0, adjacent lines
    // (difference 0) are not joined.
    if (!runs.empty() && start - runs.back().second < gap) {
      runs.back().second = end;
    } else {
      runs.emplace_back(start, end);
    }
  }
  return runs;
}

}  // namespace

std::vector<std::pair<double, double>> inkRuns(const ui::Image& picture, const ui::Rect& area, const InkTest& ink,
                                               double gap) {
  return inkStretches(picture, area, ink, gap, false);
}

std::vector<std::pair<double, double>> inkRowRuns(const ui::Image& picture, const ui::Rect& area, const InkTest& ink,
                                                  double gap) {
  return inkStretches(picture, area, ink, gap, true);
}

ui::ImagePtr drawnLabel(const std::string& text, const ui::Font& font, double scale) {
  // The first small frame only carries the text and font to be measured. The real frame is set
  // from the fitted size, widened by four times the point size.
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 10, 10));
  label->setText(text);
  label->setFont(font);
  label->setTextColor(ui::Color::blueColor());
  label->setBackgroundColor(ui::Color::whiteColor());
  const ui::Size fits = label->sizeThatFits({0, 0});
  label->setFrame({0, 0, fits.width + 4 * font.pointSize, fits.height});
  return ui::render(*label, scale);
}

}  // namespace velmo_test
