// The weight chart of the health screen: a grid with X labels under it and Y labels to its left, the weight
// line, a legend strip on top and the target weight as a straight line. Each part is drawn off screen into an
// image of its own: the grid and the line whenever their input changes, the texts (labels and legend) when they
// are first needed after a change, since laying out glyphs is the costly part and a chart nobody looks at needs
// none. drawRect only puts the images together. What the chart computed (the step of one label, every grid
// line, label origin and data point, the target line) is kept, so the screen and tests can read the geometry
// that was drawn. Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

class DYGridView : public ui::View {
 public:
  // The value at the bottom of the plot area until a caller gives another.
  static constexpr double kDefaultMarkValue = 53;
  static constexpr double kDefaultTargetValue = 55;

  struct Line {
    ui::Point from;
    ui::Point to;
    bool operator==(const Line&) const = default;
  };

  // The default chart: margins 20 (top), 15 (left), 20 (bottom) and 5 (right), X labels "1" to "8", Y labels
  // "60" down to "53", a demonstration line and the target 55.
  explicit DYGridView(ui::Rect frame);

  double marginTop() const { return marginTop_; }
  double marginLeft() const { return marginLeft_; }
  double marginBehind() const { return marginBehind_; }
  double marginRight() const { return marginRight_; }
  const ui::Color& dataLineColor() const { return dataLineColor_; }
  const ui::Color& targetLineColor() const { return targetLineColor_; }
  double targetValue() const { return targetValue_; }
  double markValue() const { return markValue_; }
  const std::vector<std::string>& xTitles() const { return xTitles_; }
  const std::vector<std::string>& yTitles() const { return yTitles_; }
  const std::vector<std::string>& dataValues() const { return dataValues_; }

  // The plot area: (marginLeft, marginTop) to the right and bottom margins.
  double plotWidth() const;
  double plotHeight() const;
  // The distance between two X grid lines, and between two Y grid lines (the height of one unit of value). With
  // fewer than two labels one label spans the whole plot, so nothing is divided by zero.
  double amountX() const { return amountX_; }
  double amountY() const { return amountY_; }

  // Stores the X labels and rebuilds their strip and the grid.
  void refreshXlineAnnotations(const std::vector<std::string>& titles);
  // Stores the Y labels (top to bottom) and rebuilds their strip and the grid.
  void refreshYlineAnnotations(const std::vector<std::string>& titles);
  // The weights, one number text per X label from the left; an empty text is a slot without a reading, which
  // the line passes over. `mark` becomes the value at the bottom of the plot area.
  void refreshData(const std::vector<std::string>& values, double mark = kDefaultMarkValue);
  void refreshTarget(double value, double mark = kDefaultMarkValue);

  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
  // The weights and the target, for the screen as text.
  std::string visibleText() const override;

  // --- The geometry drawn, in the coordinates of the image each part is drawn in (grid and data line: the
  // plot area's; labels: their strip's; legend and target line: the view's).
  const std::vector<Line>& gridLines() const { return gridLines_; }
  std::vector<ui::Point> xLabelOrigins() const;
  std::vector<ui::Point> yLabelOrigins() const;
  const std::vector<ui::Point>& dataPoints() const { return dataPoints_; }
  std::vector<Line> legendLines() const;
  // None while the target or the mark is not above 0.
  std::optional<Line> targetLine() const;

  const ui::ImagePtr& backGridImage() const { return backGridImage_; }
  const ui::ImagePtr& xLineAnnotation() const;
  const ui::ImagePtr& yLineAnnotation() const;
  const ui::ImagePtr& dataImage() const { return dataImage_; }
  const ui::ImagePtr& annotationArea() const;

  // The step between `count` labels along `length`: the whole length for fewer than two.
  static double labelStep(double length, size_t count);

 private:
  void rebuildGrid();
  void rebuildData();
  // Draws the texts that changed since they were last drawn.
  void drawTexts() const;
  ui::ImagePtr legendImage() const;
  ui::ImagePtr labelStrip(ui::Size size, const std::vector<std::string>& titles,
                          const std::vector<ui::Point>& origins) const;

  double marginTop_ = 20;
  double marginLeft_ = 15;
  double marginBehind_ = 20;
  double marginRight_ = 5;
  ui::Color dataLineColor_ = ui::Color::greenColor();
  ui::Color targetLineColor_ = ui::Color::redColor();
  ui::ImagePtr backGridImage_;
  mutable ui::ImagePtr xLineAnnotation_;
  mutable ui::ImagePtr yLineAnnotation_;
  ui::ImagePtr dataImage_;
  mutable ui::ImagePtr annotationArea_;
  mutable bool xTextsStale_ = true;
  mutable bool yTextsStale_ = true;
  mutable bool legendStale_ = true;
  double targetValue_ = kDefaultTargetValue;
  double markValue_ = kDefaultMarkValue;
  std::vector<std::string> xTitles_;
  std::vector<std::string> yTitles_;
  std::vector<std::string> dataValues_;
  double amountX_ = 0;
  double amountY_ = 0;
  std::vector<Line> gridLines_;
  std::vector<ui::Point> dataPoints_;
};
