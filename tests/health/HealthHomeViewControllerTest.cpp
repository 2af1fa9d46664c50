// The health screen against the fake backend: the chart draws the history the server sent for each range and
// the user's target; after a scan the screen sends the upload once and shows both answers; a failed upload
// is shown and stays pending.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "health/HealthHomeViewController.h"
#include "health/HealthManager.h"
#include "health/HealthScreenTest.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/DrawnInk.h"

namespace velmo_test {
namespace {

class HealthHomeViewControllerTest : public HealthScreenTest {
 protected:
  HealthHomeViewControllerTest() {
    answer(kHistory, routerSuccess(R"("weight":"65.5","userHealthList":[)"
                                   R"({"date":"20261207","weight":"66.1","height":"172","bodyFat":"19.0"},)"
                                   R"({"date":"20261213","weight":"65.5","height":"172","bodyFat":"18.2"}])"));
    answer(kBasic, routerSuccess(R"("weight":"63")"));
    answer(kScan, routerSuccess(R"("result":"1")"));
    answer(kCurrent, routerSuccess(R"("height":"172","weight":"65.5","bodyFat":"18.2","result":"1")"));
  }

  // Pushes the screen and lets its history and target come in.
  void open() {
    screen = std::make_shared<HealthHomeViewController>();
    push(screen);
    waitForCalls(kHistory, 1);
    waitForCalls(kBasic, 1);
  }

  // Another screen over the health screen and back, as the scan screen is.
  void coverAndReturn() {
    navigation->pushViewController(std::make_shared<BaseViewController>(), false);
    app.runUntilIdle();
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }

  void scanned(const std::string& mac) {
    HealthManager::shareInstance().setMACStr(mac);
    HealthManager::shareInstance().setState(HealthManager::kStateScanned);
  }

  std::shared_ptr<HealthHomeViewController> screen;
};

TEST_F(HealthHomeViewControllerTest, WeekDrawsTheFetchedHistoryAndTheTarget) {
  open();
  const auto history = routerCalls(kHistory);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].formValue("userId"), "u1");
  EXPECT_EQ(history[0].formValue("type"), "0");
  EXPECT_EQ(history[0].formValue("startDate"), "20261206");
  EXPECT_EQ(history[0].formValue("endDate"), "20261213");
  EXPECT_EQ(routerCalls(kBasic)[0].formValue("userId"), "u1");

  const auto& chart = *screen->gridView();
  EXPECT_EQ(chart.dataValues(), (std::vector<std::string>{"66.1", "", "", "", "", "", "65.5"}));
  EXPECT_EQ(chart.xTitles(), (std::vector<std::string>{"07", "08", "09", "10", "11", "12", "13", "13"}));
  EXPECT_EQ(chart.targetValue(), 63);
  EXPECT_EQ(chart.markValue(), 62);
  // The target lies one unit above the bottom of the plot.
  EXPECT_DOUBLE_EQ(chart.targetLine()->from.y, 180 - chart.amountY());
  EXPECT_TRUE(screen->emptyLabel()->isHidden());
  EXPECT_EQ(screen->dateLabel()->text(), "12/07~12/13");
  EXPECT_EQ(screen->weightLabel()->text(), "体重 65.5kg");
  EXPECT_EQ(screen->heightLabel()->text(), "身高 172cm");
  EXPECT_EQ(screen->fatLabel()->text(), "体脂 18.2%");
  EXPECT_EQ(screen->title(), "我的健康");
  EXPECT_TRUE(routerCalls(kScan).empty());
  EXPECT_TRUE(alerts().empty());
}

TEST_F(HealthHomeViewControllerTest, OnlyAPositiveTargetMovesTheTargetLine) {
  struct Case {
    const char* fields;
    double target;
  } cases[] = {{R"("weight":"0")", 55},
               {R"("weight":"")", 55},
               {R"("sex":"1")", 55},
               {R"("weight":"1e400")", 55},
               {R"("weight":"60.5")", 60.5}};
  for (const auto& c : cases) {
    answer(kBasic, routerSuccess(c.fields));
    backend.clear();
    open();
    EXPECT_EQ(screen->gridView()->targetValue(), c.target) << c.fields;
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }
}

TEST_F(HealthHomeViewControllerTest, MonthAndYearDrawTheirOwnHistoryNeverInventedNumbers) {
  open();
  answer(kHistory, routerSuccess(R"("weight":"65","userHealthList":[{"date":"20261120","weight":"67.2"}])"));
  screen->groupButtonView()->defaultSelect(1);
  waitForCalls(kHistory, 2);
  EXPECT_EQ(routerCalls(kHistory)[1].formValue("startDate"), "20261113");
  std::vector<std::string> month(30);
  month[6] = "67.2";
  EXPECT_EQ(screen->gridView()->dataValues(), month);
  EXPECT_EQ(screen->dateLabel()->text(), "11/14~12/13");

  // The year fails: it says so, and draws nothing.
  answer(kHistory, routerFailure("历史数据暂不可用"));
  screen->groupButtonView()->defaultSelect(2);
  waitForCalls(kHistory, 3);
  EXPECT_EQ(screen->gridView()->dataValues(), std::vector<std::string>(12));
  EXPECT_FALSE(screen->emptyLabel()->isHidden());
  EXPECT_EQ(screen->emptyLabel()->text(), "历史数据暂不可用");

  // Back to the month: the same readings as before, without asking again; the week likewise.
  screen->groupButtonView()->defaultSelect(1);
  app.runUntilIdle();
  EXPECT_EQ(screen->gridView()->dataValues(), month);
  screen->groupButtonView()->defaultSelect(0);
  app.runUntilIdle();
  EXPECT_EQ(screen->gridView()->dataValues(), (std::vector<std::string>{"66.1", "", "", "", "", "", "65.5"}));
  EXPECT_EQ(routerCalls(kHistory).size(), 3u);
}

// Today's label stands under the chart's last slot, which lies close to the strip's right end in every range
// (the month's 30 slots leave it 9 points): it is drawn whole there, its ink as wide as the same text drawn on
// its own, never cut to its first digit.
TEST_F(HealthHomeViewControllerTest, TodaysLabelIsDrawnWholeInEveryRange) {
  open();
  const auto inkWidthAlone = [](const std::string& text) {
    const ui::Font font = ui::Font::systemFont(12);
    const platform::AttributedString shown(text);
    const ui::TextLayout layout = ui::layoutText(shown, ui::TextStyle{font, 0, 1, ui::LineBreakMode::Clip});
    ui::GraphicsContext context({60, 20}, ui::Opacity::Opaque, 2);
    context.setFillColor(ui::Color::whiteColor());
    context.fillRect({0, 0, 60, 20});
    context.drawText(shown, layout, ui::Rect({10, 0}, layout.size), ui::TextAlignment::Left, font,
                     ui::Color::grayColor());
    const auto ink = inkBounds(*context.makeImage(), {0, 0, 60, 20}, darkerThan(0.9));
    return ink ? ink->width() : 0.0;
  };
  const struct {
    const char* segment;
    const char* today;
  } cases[] = {{"周", "13"}, {"月", "13"}, {"年", "12"}};
  for (const auto& c : cases) {
    EXPECT_ACTS(ui::tap(*ui::findByText(c.segment)));
    app.runUntilIdle();
    auto& chart = *screen->gridView();
    const size_t last = chart.xTitles().size() - 2;  // the slot of today; one more label follows off the strip
    ASSERT_EQ(chart.xTitles()[last], c.today) << c.segment;
    const double x = chart.marginLeft() + chart.xLabelOrigins()[last].x;
    const double stripEnd = chart.marginLeft() + chart.plotWidth();
    const ui::Rect strip(x - 1, chart.bounds().height() - chart.marginBehind(), stripEnd - x + 1, chart.marginBehind());
    const auto picture = ui::render(chart, 2);
    ASSERT_TRUE(picture);
    const auto ink = inkBounds(*picture, strip, darkerThan(0.9));
    ASSERT_TRUE(ink) << c.segment << ": today's label is not drawn";
    EXPECT_NEAR(ink->width(), inkWidthAlone(c.today), 0.5) << c.segment << ": today's label is cut";
    EXPECT_LE(ink->maxX(), stripEnd) << c.segment;
  }
}

TEST_F(HealthHomeViewControllerTest, EmptyHistoryShowsTheEmptyState) {
  answer(kHistory, routerSuccess(R"("weight":"","userHealthList":[])"));
  open();
  EXPECT_EQ(screen->gridView()->dataPoints().size(), 0u);
  EXPECT_FALSE(screen->emptyLabel()->isHidden());
  EXPECT_EQ(screen->emptyLabel()->text(), "暂无体重数据");
}

// The empty chart's words stand on their patch within the chart, whatever the server's message: in the plot's middle
// when they fit there, moved in from the chart's right edge when they would cross it, and cut to the chart's width
// when wider; in the picture no word's ink lies beside the chart.
TEST_F(HealthHomeViewControllerTest, TheEmptyChartsWordsStandWithinTheChart) {
  open();
  const ui::Rect chart = screen->gridView()->frame();
  const double plotMiddle = chart.minX() + screen->gridView()->marginLeft() + screen->gridView()->plotWidth() / 2;
  const ui::Font font = screen->emptyLabel()->font();
  // The patch of a message of `n` characters: the words and 8 points on either side.
  const auto patchOf = [&](const std::string& text) {
    return ui::layoutText(platform::AttributedString(text), ui::TextStyle{font, 0, 1, ui::LineBreakMode::Clip})
               .size.width +
           16;
  };
  // Made to be wider than the plot's middle leaves it up to the chart's right edge, but not wider than the chart.
  std::string crossing = "数据";
  const double room = 2 * (chart.maxX() - plotMiddle);
  while (patchOf(crossing + "暂") <= room) crossing += "暂";
  while (patchOf(crossing) <= room) crossing += ".";
  ASSERT_LT(patchOf(crossing), chart.width()) << "a message that crosses the edge only where the plot's middle puts it";
  const std::string wider = crossing + crossing + crossing;
  ASSERT_GT(patchOf(wider), chart.width());
  navigation->popViewControllerAnimated(false);
  app.runUntilIdle();

  for (const std::string& message : {std::string("历史数据暂不可用"), crossing, wider}) {
    SCOPED_TRACE(message);
    answer(kHistory, routerFailure(message));
    backend.clear();
    open();
    const auto& words = *screen->emptyLabel();
    ASSERT_FALSE(words.isHidden());
    ASSERT_EQ(words.text(), message);
    const ui::Rect patch = words.frame();
    EXPECT_GE(patch.minX(), chart.minX());
    EXPECT_LE(patch.maxX(), chart.maxX());
    EXPECT_GE(patch.minY(), chart.minY());
    EXPECT_LE(patch.maxY(), chart.maxY());
    if (patchOf(message) <= 2 * (chart.maxX() - plotMiddle)) {
      EXPECT_DOUBLE_EQ(patch.midX(), plotMiddle);
    }

    const auto picture = ui::render(*window, 2);
    ASSERT_TRUE(picture);
    const ui::Rect band = words.convertRect(words.bounds(), nullptr);
    const ui::Rect drawnChart = screen->gridView()->convertRect(screen->gridView()->bounds(), nullptr);
    const auto grey = darkerThan(0.85);
    EXPECT_EQ(inkPixels(*picture, {0, band.minY(), drawnChart.minX(), band.height()}, grey), 0);
    EXPECT_EQ(inkPixels(*picture, {drawnChart.maxX(), band.minY(), 320 - drawnChart.maxX(), band.height()}, grey), 0);
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }
}

TEST_F(HealthHomeViewControllerTest, OnlyAPendingScanIsUploadedAndOnlyOnce) {
  for (long state : {HealthManager::kStateNone, HealthManager::kStateWeighed}) {
    HealthManager::shareInstance().setState(state);
    open();
    coverAndReturn();
    EXPECT_TRUE(routerCalls(kScan).empty()) << "state " << state;
    EXPECT_TRUE(routerCalls(kCurrent).empty()) << "state " << state;
    navigation->popViewControllerAnimated(false);
    app.runUntilIdle();
  }

  scanned("8CDE521A037F");
  answer(kScan, routerSuccess(R"("result":"1")").after(std::chrono::milliseconds(200)));
  screen = std::make_shared<HealthHomeViewController>();
  push(screen);
  // Marked as sent before the answer: showing the screen again meanwhile sends nothing more.
  EXPECT_EQ(HealthManager::shareInstance().state(), HealthManager::kStateWeighed);
  coverAndReturn();
  waitForCalls(kScan, 1);
  const auto scans = routerCalls(kScan);
  ASSERT_EQ(scans.size(), 1u);
  EXPECT_EQ(scans[0].formValue("smac"), "8CDE521A037F");
  EXPECT_FALSE(scans[0].formValue("equipmentId").value_or("").empty());
}

TEST_F(HealthHomeViewControllerTest, ScanAnswerAndCurrentReadingAreShown) {
  scanned("8CDE521A037F");
  open();
  waitForCalls(kScan, 1);
  waitForCalls(kCurrent, 1);
  // One alert at a time: the scan's answer, and the reading once that has been answered.
  waitForAlerts(1);
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"扫码接口返回数据 result ：1"}));
  EXPECT_EQ(alerts()[0]->tag(), HealthHomeViewController::kScanAlertTag);
  EXPECT_EQ(routerCalls(kCurrent)[0].formValue("smac"), "8CDE521A037F");

  dismissNewestAlert();  // the scan's answer asks for the reading once more, and shows nothing on success
  waitForCalls(kCurrent, 2);
  EXPECT_EQ(alertMessages(),
            (std::vector<std::string>{
                "扫码后获取当前数据成功 result ：height = 172; weight = 65.5; bodyFat = 18.2; result = 1"}));
  EXPECT_EQ(alerts()[0]->tag(), HealthHomeViewController::kCurrentDataAlertTag);
  dismissNewestAlert();  // the reading: no action
  app.runUntilIdle();
  EXPECT_EQ(routerCalls(kCurrent).size(), 2u);
  EXPECT_TRUE(alerts().empty());
}

TEST_F(HealthHomeViewControllerTest, ScanWithoutSuccessCountShowsOnlyItsAnswer) {
  answer(kScan, Reply::json(R"({"successCount":"0","errorCount":"0","errInfoList":[],"result":"0"})"));
  answer(kCurrent, routerFailure("体重秤未上报数据"));
  scanned("8CDE521A037F");
  open();
  waitForCalls(kScan, 1);
  waitForAlerts(1);
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"扫码接口返回数据 result ：0"}));
  EXPECT_TRUE(routerCalls(kCurrent).empty());

  dismissNewestAlert();
  waitForCalls(kCurrent, 1);
  waitForAlerts(1);
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"扫码后获取当前数据出错 result ：体重秤未上报数据"}));
}

TEST_F(HealthHomeViewControllerTest, FailedScanUploadIsShownAndStaysPending) {
  answer(kScan, routerFailure("未识别的体重秤"));
  scanned("8CDE521A037F");
  open();
  waitForCalls(kScan, 1);
  waitForAlerts(1);
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"扫码上传失败：未识别的体重秤"}));
  EXPECT_EQ(HealthManager::shareInstance().state(), HealthManager::kStateScanned);
  EXPECT_TRUE(routerCalls(kCurrent).empty());
  dismissNewestAlert();
  EXPECT_TRUE(routerCalls(kCurrent).empty());

  // The next time the screen shows, the upload goes again.
  answer(kScan, routerSuccess(R"("result":"1")"));
  coverAndReturn();
  waitForCalls(kScan, 2);
  EXPECT_EQ(HealthManager::shareInstance().state(), HealthManager::kStateWeighed);
}

TEST_F(HealthHomeViewControllerTest, RecordTextListsTheFieldsThatHaveValues) {
  HealthCurrentDataModel record;
  record.weight = "65.5";
  record.result = "1";
  EXPECT_EQ(HealthHomeViewController::recordText(record), "weight = 65.5; result = 1");
  EXPECT_EQ(HealthHomeViewController::recordText(HealthCurrentDataModel()), "");
}

}  // namespace
}  // namespace velmo_test
