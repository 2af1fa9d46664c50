// The tour's screens in the pictures `png` saves, read where a person reads them: the points history's headings
// over their columns and the guide's title, today's label under the health chart's month, the own page after a
// logout, and the phone contacts' index beside the list rather than over the search bar.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ProgramFixture.h"
#include "accounts/UserHomePageViewController.h"
#include "accounts/UserInfoCell.h"
#include "app/ProgramParts.h"
#include "friends/PhoneContactsViewController.h"
#include "health/HealthHomeViewController.h"
#include "merchants/IntegralDetailViewController.h"
#include "merchants/IntegralViewController.h"
#include "platform/text/AttributedString.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextLayout.h"
#include "support/DrawnInk.h"
#include "views/RefreshTableView.h"

namespace {

// Each test walks to a screen, saves it with `png`, then measures ink in the saved picture inside
// the frames of the screen's own views; `shown()` finds the view controller and `inWindow()`
// places its views in the picture's coordinates.
class ProgramScreenPicturesTest : public velmo_test::ProgramFixture {
 protected:
  ProgramScreenPicturesTest() { seenTheGuide(); }

  // The screen as `png` saves it, at the screen's two pixels a point (which the "@2x" name tells the loader).
  ui::ImagePtr saved(const std::string& name) {
    const auto path = home / (name + "@2x.png");
    // Only the printed reply is checked here; whether the picture loaded is left to each test's
    // own check of the returned image.
    EXPECT_TRUE(shows(run("png " + path.string()), "saved "));
    return ui::Image::withContentsOfFile(path.string());
  }

  template <typename Screen>
  std::shared_ptr<Screen> shown() {
    // Null when there is no current stack or when its top screen is of another type, so a test's
    // `ASSERT_TRUE` on the result also checks which screen is up.
    auto stack = velmo_app::currentStack();
    return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
  }

  // The bounds are converted with a null target, giving the view's rect in the window's points,
  // the space the saved picture's measurements are taken in.
  static ui::Rect inWindow(ui::View& view) { return view.convertRect(view.bounds(), nullptr); }
};

TEST_F(ProgramScreenPicturesTest, ThePointsHistorysHeadingsStandOverTheirColumnsAndTheGuideSpellsItsTitle) {
  start();
  logInAsDemo();
  run("open IntegralViewController");
  run("open IntegralDetailViewController");
  run("wait 2");
  auto history = shown<IntegralDetailViewController>();
  ASSERT_TRUE(history) << program->screen();
  // The first row of the first section, whose labels give the columns the headings must line up
  // with.
  auto row = std::dynamic_pointer_cast<IntegraDetailCell>(history->mainTable()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(row) << program->screen();
  auto picture = saved("history");
  ASSERT_TRUE(picture);
  const auto ink = velmo_test::darkerThan(0.85);
  const auto headings = velmo_test::inkRuns(*picture, inWindow(*history->headView()), ink, 8);
  // Exactly three runs of ink are expected across the heading strip; a merged or split heading
  // changes the count before any position is compared.
  ASSERT_EQ(headings.size(), 3u);
  const auto points = velmo_test::inkBounds(*picture, inWindow(*row->paymentLabel()), ink);
  const auto total = velmo_test::inkBounds(*picture, inWindow(*row->integraLabel()), ink);
  ASSERT_TRUE(points && total);
  // The middle heading's midpoint against the points label's centre, e.g. a run from 100 to 140
  // gives 120, which must be within 3 points of that centre; the last heading's right edge is then
  // held to the balance's right edge within 2.
  EXPECT_NEAR((headings[1].first + headings[1].second) / 2, points->center().x, 3) << "墨币";
  EXPECT_NEAR(headings[2].second, total->maxX(), 2) << "余额";

  run("back");
  run("tap 如何赚取墨币");
  auto guide = shown<IntegralDescriptionViewController>();
  ASSERT_TRUE(guide) << program->screen();
  picture = saved("guide");
  ASSERT_TRUE(picture);
  const ui::Rect page = inWindow(*guide->descriptionScrollerView());
  // A strip 38 points tall, 55 points below the page's top, read for light ink on the dark title;
  // one run per letter.
  const auto letters =
      velmo_test::inkRuns(*picture, ui::Rect(0, page.y() + 55, page.width(), 38), velmo_test::lighterThan(0.9), 3);
  EXPECT_EQ(letters.size(), 5u) << "SHARE";
}

TEST_F(ProgramScreenPicturesTest, TheHealthChartsMonthDrawsTodaysLabelWhole) {
  start();
  logInAsDemo();
  run("open HealthHomeViewController");
  run("wait 2");
  run("tap 月");
  auto health = shown<HealthHomeViewController>();
  ASSERT_TRUE(health) << program->screen();
  auto& chart = *health->gridView();
  // Today is the second-to-last title, and its label must be two bytes, so two single-byte digits.
  const size_t today = chart.xTitles().size() - 2;
  const std::string label = chart.xTitles()[today];
  ASSERT_EQ(label.size(), 2u);
  const auto picture = saved("month");
  ASSERT_TRUE(picture);
  const ui::Rect drawn = inWindow(chart);
  // The label's left edge in window points: the chart's origin, its left margin and the label's
  // own origin, all added.
  const double x = drawn.x() + chart.marginLeft() + chart.xLabelOrigins()[today].x;
  const double stripEnd = drawn.x() + chart.marginLeft() + chart.plotWidth();
  // From one point left of the label to the plot's end, over the bottom margin, so ink of the
  // label is measured however far right it runs.
  const auto ink = velmo_test::inkBounds(
      *picture, ui::Rect(x - 1, drawn.maxY() - chart.marginBehind(), stripEnd - x + 1, chart.marginBehind()),
      velmo_test::darkerThan(0.9));
  ASSERT_TRUE(ink);

  // The same two digits drawn on their own, in the chart's font.
  const ui::Font font = ui::Font::systemFont(12);
  const platform::AttributedString text(label);
  const ui::TextLayout layout = ui::layoutText(text, ui::TextStyle{font, 0, 1, ui::LineBreakMode::Clip});
  // A white 60×20 canvas at two pixels a point; the label drawn there at x = 10 has room to be
  // whole, and the chart's ink must be as wide within half a point.
  ui::GraphicsContext alone({60, 20}, ui::Opacity::Opaque, 2);
  alone.setFillColor(ui::Color::whiteColor());
  alone.fillRect({0, 0, 60, 20});
  alone.drawText(text, layout, ui::Rect({10, 0}, layout.size), ui::TextAlignment::Left, font, ui::Color::grayColor());
  const auto whole = velmo_test::inkBounds(*alone.makeImage(), {0, 0, 60, 20}, velmo_test::darkerThan(0.9));
  ASSERT_TRUE(whole);
  EXPECT_NEAR(ink->width(), whole->width(), 0.5) << label << " is cut";
}

TEST_F(ProgramScreenPicturesTest, TheOwnPageLoggedOutShowsThePlaceholderAndNoAccountsFigures) {
  start();
  std::string printed = run("tap 我的");
  EXPECT_TRUE(shows(printed, "[img_head_mr2]")) << "the placeholder avatar beside 点击头像登录: " << printed;
  logInAsDemo();
  printed = run("screen");
  // Checked before the logout so that the "0" afterwards shows the figures being reset, not a zero
  // the account already had.
  ASSERT_FALSE(shows(printed, "\"0\" #me.points")) << "the demo account has points: " << printed;
  run("tap #me.settings");
  run("tap #settings.logout");
  run("tap 确定");
  printed = run("wait 2");
  printed = run("screen");
  EXPECT_TRUE(shows(printed, "\"点击头像登录\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"0\" #me.points")) << printed;
  EXPECT_TRUE(shows(printed, "\"￥0.00\" #me.money")) << printed;
  EXPECT_TRUE(shows(printed, "[img_head_mr2]")) << printed;

  // The placeholder is drawn: the light disc fills the middle of the avatar's circle.
  auto page = shown<UserHomePageViewController>();
  ASSERT_TRUE(page) << printed;
  auto header = std::dynamic_pointer_cast<UserInfoCell>(page->menuTableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(header);
  // Inset 15 points on each side; at two pixels a point the area counts four pixels per square
  // point, e.g. a 60-point button leaves 30×30 points, 3,600 pixels, of which more than 1,800 must
  // be light.
  const ui::Rect avatar = inWindow(*header->headBtn()).insetBy(15, 15);
  const auto picture = saved("me");
  ASSERT_TRUE(picture);
  EXPECT_GT(velmo_test::inkPixels(*picture, avatar, velmo_test::lighterThan(0.8)),
            avatar.width() * avatar.height() * 4 / 2);
}

TEST_F(ProgramScreenPicturesTest, ThePhoneContactsIndexRunsBelowTheSearchBar) {
  start();
  logInAsDemo();
  openMatchedContacts();
  ASSERT_TRUE(waitForScreen("\"未添加\"")) << program->screen();
  auto contacts = shown<PhoneContactsViewController>();
  ASSERT_TRUE(contacts);
  const auto picture = saved("contacts");
  ASSERT_TRUE(picture);
  const ui::Rect bar = inWindow(*contacts->searchBar());
  const ui::Rect list = inWindow(*contacts->myTableView());
  const auto letters = velmo_test::darkerThan(0.45);
  // A 15-point strip at the list's right edge: no dark pixels beside the search bar, more than 200
  // below it.
  EXPECT_EQ(velmo_test::inkPixels(*picture, ui::Rect(list.maxX() - 15, bar.y(), 15, bar.height()), letters), 0);
  EXPECT_GT(
      velmo_test::inkPixels(*picture, ui::Rect(list.maxX() - 15, bar.maxY(), 15, list.maxY() - bar.maxY()), letters),
      200);
}

}  // namespace
