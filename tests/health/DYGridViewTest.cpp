// The chart's geometry as it was drawn: grid lines, label origins, data points and the target line follow the
// drawing maths of the health chart exactly, and label lists shorter than two never divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "health/DYGridView.h"
#include "support/TestProcess.h"

namespace {

using Line = DYGridView::Line;

class DYGridViewTest : public velmo_test::ProcessTest {
 protected:
  // The health screen's chart: 300 × 200, so the plot is 280 × 160 at (15, 20).
  DYGridView chart{ui::Rect(10, 280, 300, 200)};
};

TEST_F(DYGridViewTest, DefaultChartFollowsTheDrawingMaths) {
  ASSERT_EQ(chart.plotWidth(), 280);
  ASSERT_EQ(chart.plotHeight(), 160);
  EXPECT_DOUBLE_EQ(chart.amountX(), 40);  // eight X labels: seven steps
  EXPECT_DOUBLE_EQ(chart.amountY(), 160.0 / 7);

  const double unit = 160.0 / 7;
  const std::vector<ui::Point> expected = {{0, 160 - 2 * unit},   {40, 160 - 3 * unit},  {80, 160 - 2.5 * unit},
                                           {120, 160 - 4 * unit}, {160, 160 - 5 * unit}, {200, 160 - 4.5 * unit},
                                           {240, 160 - 2 * unit}};
  ASSERT_EQ(chart.dataPoints().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(chart.dataPoints()[i].x, expected[i].x) << i;
    EXPECT_DOUBLE_EQ(chart.dataPoints()[i].y, expected[i].y) << i;
  }

  // Target 55 over the mark 53: two units above the plot's bottom edge at 180.
  const auto target = chart.targetLine();
  ASSERT_TRUE(target);
  EXPECT_DOUBLE_EQ(target->from.x, 15);
  EXPECT_DOUBLE_EQ(target->to.x, 295);
  EXPECT_DOUBLE_EQ(target->from.y, 180 - 2 * unit);
  EXPECT_DOUBLE_EQ(target->to.y, target->from.y);

  EXPECT_EQ(chart.legendLines(),
            (std::vector<Line>{{{40, 20.0 / 3}, {60, 20.0 / 3}}, {{250, 20.0 / 3}, {270, 20.0 / 3}}}));
  for (const auto& image : {chart.backGridImage(), chart.xLineAnnotation(), chart.yLineAnnotation(), chart.dataImage(),
                            chart.annotationArea()}) {
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
  }
  EXPECT_EQ(chart.xLineAnnotation()->size(), (ui::Size{280, 20}));
  EXPECT_EQ(chart.yLineAnnotation()->size(), (ui::Size{15, 160}));
}

TEST_F(DYGridViewTest, GridLinesAndLabelOriginsFollowTheLabels) {
  chart.refreshXlineAnnotations({"a", "b", "c", "d", "e"});
  chart.refreshYlineAnnotations({"3", "2", "1"});
  const std::vector<Line> grid = {
      {{0, 160}, {280, 160}}, {{0, 80}, {280, 80}},   {{0, 0}, {280, 0}},      // Y, from the bottom up
      {{0, 0}, {0, 160}},     {{70, 0}, {70, 160}},   {{140, 0}, {140, 160}},  // X, from the left
      {{210, 0}, {210, 160}}, {{280, 0}, {280, 160}},
  };
  EXPECT_EQ(chart.gridLines(), grid);
  EXPECT_EQ(chart.xLabelOrigins(), (std::vector<ui::Point>{{0, 0}, {70, 0}, {140, 0}, {210, 0}, {280, 0}}));
  EXPECT_EQ(chart.yLabelOrigins(), (std::vector<ui::Point>{{0, 0}, {0, 80}, {0, 160}}));
}

TEST_F(DYGridViewTest, ShortLabelListsNeverDivideByZero) {
  struct Case {
    size_t count;
    std::vector<Line> grid;  // with that many labels on both axes
    double amountX;
    double amountY;
  } cases[] = {
      {2, {{{0, 160}, {280, 160}}, {{0, 0}, {280, 0}}, {{0, 0}, {0, 160}}, {{280, 0}, {280, 160}}}, 280, 160},
      {1, {{{0, 159}, {280, 159}}, {{1, 0}, {1, 160}}}, 280, 160},
      {0, {}, 280, 160},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> labels(c.count, "x");
    chart.refreshXlineAnnotations(labels);
    chart.refreshYlineAnnotations(labels);
    chart.refreshData({"54", "55"}, 53);
    chart.refreshTarget(55, 53);
    EXPECT_EQ(chart.gridLines(), c.grid) << c.count << " labels";
    EXPECT_DOUBLE_EQ(chart.amountX(), c.amountX) << c.count << " labels";
    EXPECT_DOUBLE_EQ(chart.amountY(), c.amountY) << c.count << " labels";
    for (const auto& point : chart.dataPoints()) {
      EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << c.count << " labels";
    }
    ASSERT_TRUE(chart.targetLine());
    EXPECT_TRUE(std::isfinite(chart.targetLine()->from.y)) << c.count << " labels";
  }
}

TEST_F(DYGridViewTest, TargetAndMarkMoveTheLinesAndEmptySlotsAreSkipped) {
  // A target of 60.5 over the mark 53 lies 7.5 units above the plot's bottom edge.
  chart.refreshTarget(60.5);
  EXPECT_DOUBLE_EQ(chart.targetLine()->from.y, 180 - 7.5 * chart.amountY());

  // A higher mark lowers every point by the difference; slots without a reading leave gaps the line passes.
  chart.refreshData({"64", "", "66.5", "n/a", "65"}, 62);
  ASSERT_EQ(chart.dataPoints().size(), 3u);
  EXPECT_DOUBLE_EQ(chart.dataPoints()[0].x, 0);
  EXPECT_DOUBLE_EQ(chart.dataPoints()[0].y, 160 - 2 * chart.amountY());
  EXPECT_DOUBLE_EQ(chart.dataPoints()[1].x, 2 * chart.amountX());
  EXPECT_DOUBLE_EQ(chart.dataPoints()[2].x, 4 * chart.amountX());
  EXPECT_EQ(chart.markValue(), 62);

  chart.refreshTarget(0, 62);
  EXPECT_FALSE(chart.targetLine());
  chart.refreshTarget(63, 0);
  EXPECT_FALSE(chart.targetLine());
}

TEST_F(DYGridViewTest, DataFollowsLaterLabelChanges) {
  chart.refreshData({"54", "55"}, 53);
  chart.refreshXlineAnnotations({"1", "2", "3"});
  chart.refreshYlineAnnotations({"55", "54", "53"});
  EXPECT_EQ(chart.dataPoints(), (std::vector<ui::Point>{{0, 80}, {140, 0}}));
}

}  // namespace
