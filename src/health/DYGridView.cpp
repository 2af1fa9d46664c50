/*
 * Draws a weight line chart with x and y labels, a grid, a data line, a legend and an optional
 * target line. Values arrive as strings, and a slot that can't be read is left out. Each refresh
 * rebuilds the cached grid and data images at once and marks the label strips stale. drawTexts
 * redraws the strips lazily, from drawRect or from the getters. drawRect then lays the cached
 * images into the margins and plot area and strokes the target line fresh each time. The
 * constructor fills sample labels and readings so the view shows a chart before real data arrives.
 */
#include "health/DYGridView.h"

#include <algorithm>
#include <cmath>

#include "platform/text/AttributedString.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextLayout.h"

namespace {

// Every part is drawn at the phone's 2x scale, whatever screen shows it.
constexpr double kImageScale = 2;
constexpr double kGridLineWidth = 0.5;
constexpr double kDataLineWidth = 2;

// Measuring and drawing share one font, so measured label widths match what is drawn.
ui::Font labelFont() { return ui::Font::systemFont(12); }
ui::Color labelColor() { return ui::Color::grayColor(); }

// The reading of a slot; none for a slot without one (an empty text, or one that is no finite number).
std::optional<double> slotValue(const std::string& text) {
  auto value = platform::number_text::parseDouble(text);
  // Rejects an empty or unparsable text and also infinities and NaN, so no reading turns into a
  // point off the plot.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// One layout serves both measuring in xLabelOrigins and drawing, so the two always agree.
ui::TextLayout chartLabelLayout(const platform::AttributedString& shown) {
  return ui::layoutText(shown, ui::TextStyle{labelFont(), 0, 1, ui::LineBreakMode::Clip});
}

void drawLabel(ui::GraphicsContext& context, const std::string& text, ui::Point origin) {
  if (text.empty()) return;
  const platform::AttributedString shown(text);
  const ui::TextLayout layout = chartLabelLayout(shown);
  context.drawText(shown, layout, ui::Rect(origin, layout.size), ui::TextAlignment::Left, labelFont(), labelColor());
}

void strokeLine(ui::GraphicsContext& context, const DYGridView::Line& line, const ui::Color& color, double width) {
  context.setStrokeColor(color);
  context.setLineWidth(width);
  context.moveTo(line.from);
  context.lineTo(line.to);
  context.strokePath();
}

}  // namespace

// Eight x labels, eight y labels and seven readings; each call rebuilds the grid or data images in
// turn.
DYGridView::DYGridView(ui::Rect frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::whiteColor());
  refreshXlineAnnotations({"1", "2", "3", "4", "5", "6", "7", "8"});
  refreshYlineAnnotations({"60", "59", "58", "57", "56", "55", "54", "53"});
  refreshData({"55", "56", "55.5", "57", "58", "57.5", "55"});
}

// Both can be zero or negative when the margins exceed the bounds; then no grid or data image is
// made.
double DYGridView::plotWidth() const { return bounds().width() - marginLeft_ - marginRight_; }
double DYGridView::plotHeight() const { return bounds().height() - marginTop_ - marginBehind_; }

// With n labels, the first sits at 0 and the last at length, e.g. 300 points and 8 labels gives
// 300 / 7 ≈ 42.86. Zero or one label gives the whole length.
double DYGridView::labelStep(double length, size_t count) {
  return count < 2 ? length : length / static_cast<double>(count - 1);
}

void DYGridView::refreshXlineAnnotations(const std::vector<std::string>& titles) {
  xTitles_ = titles;
  // rebuildGrid also rebuilds the data line, since its points are measured in these steps.
  rebuildGrid();
  xTextsStale_ = true;
  setNeedsDisplay();
}

void DYGridView::refreshYlineAnnotations(const std::vector<std::string>& titles) {
  yTitles_ = titles;
  rebuildGrid();
  yTextsStale_ = true;
  setNeedsDisplay();
}

// mark is the value drawn at the plot's bottom edge. Only the data image changes; the grid and
// label strips stay.
void DYGridView::refreshData(const std::vector<std::string>& values, double mark) {
  dataValues_ = values;
  markValue_ = mark;
  rebuildData();
  setNeedsDisplay();
}

void DYGridView::refreshTarget(double value, double mark) {
  targetValue_ = value;
  // The target line itself is never cached, so only a changed mark costs a data rebuild.
  if (markValue_ != mark) {
    markValue_ = mark;
    rebuildData();
  }
  setNeedsDisplay();
}

std::vector<ui::Point> DYGridView::xLabelOrigins() const {
  const double strip = plotWidth();
  std::vector<ui::Point> origins;
  for (size_t i = 0; i < xTitles_.size(); ++i) {
    double x = static_cast<double>(i) * amountX_;
    // A label that starts on the strip but would run past its end (today's "14" on the month's last line) moves
    // left until it ends there, so it is read whole instead of as "1". One that starts at the end stays off it.
    if (x < strip && !xTitles_[i].empty()) {
      const double width = chartLabelLayout(platform::AttributedString(xTitles_[i])).size.width;
      if (x + width > strip) x = std::max(0.0, strip - width);
    }
    origins.push_back({x, 0});
  }
  return origins;
}

std::vector<ui::Point> DYGridView::yLabelOrigins() const {
  std::vector<ui::Point> origins;
  // The first label is at the top, so labels read top-down; the sample "60" sits on the top grid
  // line. Each origin is a top-left corner, so the text hangs just below its line.
  for (size_t i = 0; i < yTitles_.size(); ++i) origins.push_back({0, static_cast<double>(i) * amountY_});
  return origins;
}

std::vector<DYGridView::Line> DYGridView::legendLines() const {
  const double width = bounds().width();
  const double y = marginTop_ / 3;
  // Two 20-point legend strokes at a third of the top margin: one just after "体重", the other
  // between "目标" and the right edge.
  return {{{40, y}, {60, y}}, {{width - 50, y}, {width - 30, y}}};
}

std::optional<DYGridView::Line> DYGridView::targetLine() const {
  // Written with "!(x > 0)", which also rejects NaN; with no positive target or mark, no line is
  // drawn.
  if (!(targetValue_ > 0) || !(markValue_ > 0)) return std::nullopt;
  // Measured from the plot area's bottom edge, where the mark value lies.
  const double y = marginTop_ + plotHeight() - (targetValue_ - markValue_) * amountY_;
  return Line{{marginLeft_, y}, {bounds().width() - marginRight_, y}};
}

void DYGridView::rebuildGrid() {
  const double w = plotWidth();
  const double h = plotHeight();
  amountX_ = labelStep(w, xTitles_.size());
  amountY_ = labelStep(h, yTitles_.size());
  gridLines_.clear();
  // A lone y label gets one line at h − 1; several run from the bottom (y = h) up to the top (y =
  // 0). With no labels, no lines are added.
  if (yTitles_.size() == 1) {
    gridLines_.push_back({{0, h - 1}, {w, h - 1}});
  } else {
    for (size_t i = 0; i < yTitles_.size(); ++i) {
      const double y = h - static_cast<double>(i) * amountY_;
      gridLines_.push_back({{0, y}, {w, y}});
    }
  }
  if (xTitles_.size() == 1) {
    // A lone x label gets one line at x = 1; several run from 0 to the plot's full width.
    gridLines_.push_back({{1, 0}, {1, h}});
  } else {
    for (size_t i = 0; i < xTitles_.size(); ++i) {
      const double x = static_cast<double>(i) * amountX_;
      gridLines_.push_back({{x, 0}, {x, h}});
    }
  }
  backGridImage_.reset();
  // No plot area means no image, and drawRect skips the grid.
  if (w > 0 && h > 0) {
    ui::GraphicsContext context({w, h}, ui::Opacity::NotOpaque, kImageScale);
    for (const Line& line : gridLines_) strokeLine(context, line, ui::Color::grayColor(), kGridLineWidth);
    backGridImage_ = context.makeImage();
  }
  // The line is measured in the grid's steps, so it follows every change of the labels.
  rebuildData();
}

void DYGridView::rebuildData() {
  const double h = plotHeight();
  dataPoints_.clear();
  for (size_t i = 0; i < dataValues_.size(); ++i) {
    const auto value = slotValue(dataValues_[i]);
    // A skipped slot keeps its place along x, so the line joins the readings on each side of the
    // gap.
    if (!value) continue;
    // For example, h 200, step 200 / 7, value 55 and mark 53 give 200 − 2 × 28.57 ≈ 142.86; one y
    // step stands for one unit of value.
    dataPoints_.push_back({static_cast<double>(i) * amountX_, h - (*value - markValue_) * amountY_});
  }
  dataImage_.reset();
  const double w = plotWidth();
  // An empty image is still made when nothing could be read, as long as the plot area is positive.
  if (w <= 0 || h <= 0) return;
  ui::GraphicsContext context({w, h}, ui::Opacity::NotOpaque, kImageScale);
  if (dataPoints_.size() > 1) {
    context.setStrokeColor(dataLineColor_);
    context.setLineWidth(kDataLineWidth);
    context.moveTo(dataPoints_.front());
    for (size_t i = 1; i < dataPoints_.size(); ++i) context.lineTo(dataPoints_[i]);
    context.strokePath();
  } else if (dataPoints_.size() == 1) {
    // A single reading is a dot: a line needs two ends.
    context.setFillColor(dataLineColor_);
    const ui::Point p = dataPoints_.front();
    context.addEllipse(ui::Rect(p.x - kDataLineWidth, p.y - kDataLineWidth, 2 * kDataLineWidth, 2 * kDataLineWidth));
    context.fillPath();
  }
  dataImage_ = context.makeImage();
}

const ui::ImagePtr& DYGridView::xLineAnnotation() const {
  // The getters are const yet may redraw stale strips first, so a caller never gets an out-of-date
  // strip.
  drawTexts();
  return xLineAnnotation_;
}

const ui::ImagePtr& DYGridView::yLineAnnotation() const {
  drawTexts();
  return yLineAnnotation_;
}

const ui::ImagePtr& DYGridView::annotationArea() const {
  drawTexts();
  return annotationArea_;
}

void DYGridView::drawTexts() const {
  // The x strip is the plot's width by the bottom margin; the y strip is the left margin by the
  // plot's height.
  if (xTextsStale_) xLineAnnotation_ = labelStrip({plotWidth(), marginBehind_}, xTitles_, xLabelOrigins());
  if (yTextsStale_) yLineAnnotation_ = labelStrip({marginLeft_, plotHeight()}, yTitles_, yLabelOrigins());
  if (legendStale_) annotationArea_ = legendImage();
  // Each stale flag clears once its image is redrawn, so each image is redrawn only after
  // something marks it stale again.
  xTextsStale_ = yTextsStale_ = legendStale_ = false;
}

ui::ImagePtr DYGridView::legendImage() const {
  const double width = bounds().width();
  // Spans the view's full width within the top margin; with no room, there is no legend.
  if (width <= 0 || marginTop_ <= 0) return nullptr;
  ui::GraphicsContext context({width, marginTop_}, ui::Opacity::NotOpaque, kImageScale);
  drawLabel(context, "体重", {5, 0});
  drawLabel(context, "目标", {width - 80, 0});
  const auto lines = legendLines();
  strokeLine(context, lines[0], dataLineColor_, 1);
  strokeLine(context, lines[1], targetLineColor_, 1);
  return context.makeImage();
}

ui::ImagePtr DYGridView::labelStrip(ui::Size size, const std::vector<std::string>& titles,
                                    const std::vector<ui::Point>& origins) const {
  if (size.width <= 0 || size.height <= 0) return nullptr;
  ui::GraphicsContext context(size, ui::Opacity::NotOpaque, kImageScale);
  // Titles and origins are paired up to the shorter of the two lists.
  for (size_t i = 0; i < titles.size() && i < origins.size(); ++i) drawLabel(context, titles[i], origins[i]);
  return context.makeImage();
}

void DYGridView::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
  const double width = bounds().width();
  const double height = bounds().height();
  const double w = plotWidth();
  const double h = plotHeight();
  // Drawn first so the label strips exist before they are placed.
  drawTexts();
  // Later images draw over earlier ones: the data line over the grid. The target line goes last,
  // above everything.
  if (backGridImage_) context.drawImage(*backGridImage_, ui::Rect(marginLeft_, marginTop_, w, h));
  if (xLineAnnotation_) {
    context.drawImage(*xLineAnnotation_, ui::Rect(marginLeft_, height - marginBehind_, w, marginBehind_));
  }
  if (yLineAnnotation_) context.drawImage(*yLineAnnotation_, ui::Rect(0, marginTop_, marginLeft_, h));
  if (dataImage_) context.drawImage(*dataImage_, ui::Rect(marginLeft_, marginTop_, w, h));
  if (annotationArea_) context.drawImage(*annotationArea_, ui::Rect(0, 0, width, marginTop_));
  // Stroked fresh on each draw so it follows refreshTarget without rebuilding any image.
  if (auto target = targetLine()) strokeLine(context, *target, targetLineColor_, kGridLineWidth);
}

std::string DYGridView::visibleText() const {
  std::string text = "体重";
  bool any = false;
  // Readable values are listed as given, not reformatted; unreadable ones are left out.
  for (const std::string& value : dataValues_) {
    if (!slotValue(value)) continue;
    text += " " + value;
    any = true;
  }
  // " -" stands for no reading at all; the target follows only when it is positive, as written by
  // decimalText.
  if (!any) text += " -";
  if (targetValue_ > 0) text += " 目标 " + platform::number_text::decimalText(targetValue_);
  return text;
}
