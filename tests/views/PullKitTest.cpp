/*
 * Checks the pull-to-refresh kit that pull_kit attaches to a scroll view as a header and a footer,
 * and the scroll_view_extension setters. The fixture fixes the clock at 2015-03-12 10:05 in
 * Shanghai and puts a 320 x 400 table of 20 rows of 44 points in the window; PullScreen records
 * which load each view asked for. Finger drives the table's pan recognizer by hand so a test can
 * check state between moves, and app.advance runs animations and delayed calls. The header needs a
 * drag past its 70-point height and a release, calls its target 0.1 s later and springs back 0.3 s
 * after it is told to end; the footer starts once the drag passes half its height beyond the
 * content.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/defaults/UserDefaults.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"
#include "views/ScrollViewExtension.h"
#include "views/ScrollViewPullKit.h"

namespace {

using namespace std::chrono;
using ui::Point;
using ui::Rect;

// Data source with one section whose row count a test can change before reloading.
struct PullRows : ui::TableViewDataSource {
  long count = 20;
  long numberOfRowsInSection(ui::TableView&, long) override { return count; }
  std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return std::make_shared<ui::TableViewCell>();
  }
};

// A list screen: what it was asked to load, in order.
struct PullScreen {
  std::vector<std::string> calls;
  void headerRereshing() { calls.push_back("reload"); }
  void footerRereshing() { calls.push_back("more"); }
};

// A finger held on a scroll view, so that a test can look at the list between the moves of one drag.
class Finger {
 public:
  // Starts a drag at the current offset with zero translation and velocity, so each later move is
  // measured from here.
  explicit Finger(ui::ScrollView& scroll) : pan_(*scroll.panGestureRecognizer()), start_(scroll.contentOffset()) {
    pan_.setTranslation({0, 0});
    pan_.setVelocity({0, 0});
    pan_.deliver(ui::GestureState::Began, {160, 200});
  }
  void moveTo(double offsetY) {
    // Pan translation runs opposite to the offset: from offset 0, moving to -70 is a translation
    // of +70.
    pan_.setTranslation({0, start_.y - offsetY});
    pan_.deliver(ui::GestureState::Changed, {160, 200});
  }
  // Ends the drag with the velocity still zero, so the release adds no fling.
  void lift() { pan_.deliver(ui::GestureState::Ended, {160, 200}); }

 private:
  ui::PanGestureRecognizer& pan_;
  Point start_;
};

// Builds a wall time from Shanghai local fields by moving the hour back 8 to UTC; 10:05 on a day
// becomes 02:05 UTC on that day.
platform::WallTime shanghai(int y, unsigned m, unsigned d, int h, int min) {
  // Asia/Shanghai is UTC+8 all year.
  return platform::WallTime(sys_days(year(y) / month(m) / day(d)) + hours(h - 8) + minutes(min));
}

class PullKitTest : public velmo_test::UiTest {
 protected:
  PullKitTest() {
    EXPECT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
    app.process().manualClock().setWallTime(shanghai(2015, 3, 12, 10, 5));
    table->setDataSource(rows);
    table->reloadData();
    window->addSubview(table);
  }

  // Duration of the animation the animator recorded last.
  double lastAnimationDuration() const { return ui::Animator::current().records().back().duration; }

  std::shared_ptr<PullRows> rows = std::make_shared<PullRows>();
  std::shared_ptr<ui::TableView> table = std::make_shared<ui::TableView>(Rect(0, 0, 320, 400));
  std::shared_ptr<PullScreen> screen = std::make_shared<PullScreen>();
};

// --- Header -------------------------------------------------------------------------------------------------------

TEST_F(PullKitTest, TheHeaderTurnsItsArrowPastItsHeightAndOnReleaseRefreshesUntilTheScreenEndsIt) {
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  auto header = pull_kit::header(*table);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->superview(), table);
  // The header sits just above the content, 70 high at y -70, with arrow and spinner both centred
  // at (160, 35).
  EXPECT_EQ(header->frame(), Rect(0, -70, 320, 70));
  EXPECT_EQ(header->state(), PullKitState::Normal);
  ui::describe();
  EXPECT_TRUE(header->statusLabel()->isHidden()) << "the header shows the date, not a status";
  EXPECT_FALSE(header->arrowImage()->isHidden());
  EXPECT_EQ(header->arrowImage()->visibleImageName(), "arrow.png");
  EXPECT_EQ(header->arrowImage()->center(), (Point{160, 35}));
  EXPECT_EQ(header->activityView()->center(), (Point{160, 35}));
  EXPECT_FALSE(header->activityView()->isAnimating());

  Finger finger(*table);
  // At -70 the pull equals the header's height, which is not enough; the switch to Pulling needs
  // strictly more.
  finger.moveTo(-70);
  EXPECT_EQ(header->state(), PullKitState::Normal) << "pulled exactly its own height";
  finger.moveTo(-71);
  EXPECT_EQ(header->state(), PullKitState::Pulling);
  // The model rotation turns to pi at once while the drawn rotation follows over 0.25 s.
  EXPECT_EQ(header->arrowImage()->rotation(), std::numbers::pi);
  EXPECT_EQ(header->arrowImage()->presentationRotation(), 0) << "turning over 0.25 s";
  EXPECT_EQ(lastAnimationDuration(), 0.25);
  app.advance(milliseconds(250));
  EXPECT_EQ(header->arrowImage()->presentationRotation(), std::numbers::pi);
  finger.moveTo(-40);
  EXPECT_EQ(header->state(), PullKitState::Normal) << "pushed back within its height";
  EXPECT_EQ(header->arrowImage()->rotation(), 0);
  finger.moveTo(-120);
  // Releasing past the threshold starts refreshing: the top inset grows by 70 to keep the header
  // in view, and the target is called 100 ms later.
  finger.lift();
  EXPECT_EQ(header->state(), PullKitState::Refreshing);
  EXPECT_EQ(table->contentInset().top, 70);
  EXPECT_EQ(table->contentOffset(), (Point{0, -70})) << "the header stays in view";
  EXPECT_TRUE(header->arrowImage()->isHidden());
  EXPECT_TRUE(header->activityView()->isAnimating());
  EXPECT_TRUE(screen->calls.empty());
  app.advance(milliseconds(99));
  EXPECT_TRUE(screen->calls.empty());
  app.advance(milliseconds(1));
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"reload"}));

  // Dragging while it refreshes changes nothing, and no second load is asked for.
  ASSERT_ACTS(ui::drag(*table, {0, -150}));
  app.advance(milliseconds(500));
  EXPECT_EQ(header->state(), PullKitState::Refreshing);
  EXPECT_EQ(screen->calls.size(), 1u);

  // Ending takes 0.3 s: the header stays Refreshing until then, springs back over 0.4 s, and
  // stores the time of ending as its last update.
  pull_kit::headerEndRefreshing(*table);
  app.advance(milliseconds(299));
  EXPECT_TRUE(header->isRefreshing());
  app.advance(milliseconds(1));
  EXPECT_EQ(header->state(), PullKitState::Normal);
  EXPECT_EQ(lastAnimationDuration(), 0.4);
  EXPECT_EQ(table->contentInset().top, 0);
  EXPECT_EQ(table->contentOffset(), (Point{0, 0})) << "the header springs back";
  EXPECT_FALSE(header->activityView()->isAnimating());
  EXPECT_FALSE(header->arrowImage()->isHidden());
  EXPECT_EQ(header->arrowImage()->rotation(), 0);
  EXPECT_EQ(header->lastUpdateTime(), platform::currentWallTime());
  // The stored time is on the clock's day, so the label uses the today form with hour and minute.
  EXPECT_EQ(header->lastUpdateTimeLabel()->text(), "最近更新：今天 10:05");
  EXPECT_EQ(screen->calls.size(), 1u);
}

// The header's date lies above the rows, where the list shows nothing of it: the screen's text lists it, and a tap
// reaches it, only while the header is pulled into sight and the picture draws it.
TEST_F(PullKitTest, TheHeadersDateIsListedOnlyWhileThePictureDrawsIt) {
  window->setBackgroundColor(ui::Color::whiteColor());
  table->setFrame({0, 64, 320, 400});  // under a screen's bar, clear of the status bar's marks
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  auto header = pull_kit::header(*table);
  ASSERT_TRUE(header);
  header->setLastUpdateTime(platform::currentWallTime());
  auto date = header->lastUpdateTimeLabel();
  ASSERT_EQ(date->text(), "最近更新：今天 10:05");
  // Whether the picture has the date's dark strokes between those heights of the window.
  const auto inkBetween = [](double top, double bottom) {
    auto picture = ui::renderScreen();
    if (!picture) return false;
    // Samples pixel centres on a half-point grid across the middle band x 90 to 230; a red channel
    // under 160 counts as dark text on the white window.
    for (double y = top + 0.25; y < bottom; y += 0.5) {
      for (double x = 90.25; x < 230; x += 0.5) {
        if (picture->colorAtPoint({x, y}).red255() < 160) return true;
      }
    }
    return false;
  };

  // The label's frame in window coordinates: the header starts at 64 - 70 = -6 and the label 38
  // into it, so it spans 32 to 70 and reaches 6 points past the list's top at 64.
  const ui::Rect frame = date->convertRect(date->bounds(), nullptr);
  ASSERT_LT(frame.minY(), 64);
  ASSERT_GT(frame.maxY(), 64) << "the label's frame reaches into the list";
  // The list clips the label, so the screen description leaves it out.
  EXPECT_EQ(ui::describe().find("最近更新"), std::string::npos) << ui::describe();
  EXPECT_FALSE(inkBetween(64, frame.maxY())) << "nothing of it is drawn where its frame reaches in";
  EXPECT_EQ(ui::tap(*date).why, "Label (0,38,320,38) \"最近更新：今天 10:05\" is not on screen (outside what TableView "
                                "(0,64,320,400) shows)");

  // Pulled into sight while it refreshes: listed and drawn.
  pull_kit::headerBeginRefreshing(*table);
  // After the 0.25 s move into view the offset is -70, and the label's band in the window is 64 +
  // 38 = 102 to 140.
  app.advance(milliseconds(250));
  ASSERT_EQ(table->contentOffset(), (Point{0, -70}));
  EXPECT_NE(ui::describe().find("\"最近更新：今天 10:05\""), std::string::npos) << ui::describe();
  EXPECT_TRUE(inkBetween(64 + 38, 64 + 76));
  EXPECT_TRUE(ui::isShown(*date));
}

TEST_F(PullKitTest, AReleaseWithAnimationsOffStillRefreshes) {
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  // With animations off, the release still reaches Refreshing and the delayed call still fires 0.1
  // s later.
  ui::View::setAnimationsEnabled(false);
  ASSERT_ACTS(ui::drag(*table, {0, -100}));
  ui::View::setAnimationsEnabled(true);
  EXPECT_TRUE(pull_kit::header(*table)->isRefreshing());
  EXPECT_EQ(table->contentOffset(), (Point{0, -70}));
  app.advance(milliseconds(100));
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"reload"}));
}

TEST_F(PullKitTest, AHeaderToldToRefreshBeforeItsListIsOnScreenStartsAtItsFirstDrawing) {
  table->removeFromSuperview();
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  // Begun while the list is off screen, the header waits in WillRefreshing, and layout alone does
  // not move it on.
  pull_kit::headerBeginRefreshing(*table);
  auto header = pull_kit::header(*table);
  EXPECT_EQ(header->state(), PullKitState::WillRefreshing);
  table->layoutIfNeeded();
  app.advance(seconds(1));
  EXPECT_TRUE(screen->calls.empty()) << "laid out, but not in a window";
  EXPECT_EQ(table->contentInset().top, 0);

  window->addSubview(table);
  EXPECT_EQ(header->state(), PullKitState::WillRefreshing);
  // Drawing the window is what moves it on to Refreshing and sets the 70-point inset.
  ui::describe();  // the screen is drawn
  EXPECT_EQ(header->state(), PullKitState::Refreshing);
  EXPECT_EQ(table->contentInset().top, 70);
  app.advance(milliseconds(100));
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"reload"}));

  // On screen it starts at once.
  pull_kit::headerEndRefreshing(*table);
  // Waits out the 0.3 s end first, so the header is Normal again before the next begin.
  app.advance(milliseconds(300));
  pull_kit::headerBeginRefreshing(*table);
  EXPECT_EQ(header->state(), PullKitState::Refreshing);
}

TEST_F(PullKitTest, AddingAgainKeepsTheViewAndReplacesWhoIsAskedToLoad) {
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  pull_kit::addFooterWithTarget(*table, screen, &PullScreen::footerRereshing);
  auto header = pull_kit::header(*table);
  auto footer = pull_kit::footer(*table);
  const size_t views = table->subviews().size();

  auto other = std::make_shared<PullScreen>();
  std::vector<std::string> order;
  // Adding again keeps the header and footer views already made and replaces their target, action
  // and callback.
  pull_kit::addHeaderWithTarget(*table, other, &PullScreen::footerRereshing);
  pull_kit::addHeaderWithCallback(*table, [&] { order.push_back("block"); });
  pull_kit::addFooterWithTarget(*table, other, &PullScreen::headerRereshing);
  EXPECT_EQ(pull_kit::header(*table), header);
  EXPECT_EQ(pull_kit::footer(*table), footer);
  EXPECT_EQ(table->subviews().size(), views);
  EXPECT_EQ(header->beginRefreshingTaget(), other);

  // The block runs as refreshing begins, the action 0.1 s later.
  pull_kit::headerBeginRefreshing(*table);
  EXPECT_EQ(order, (std::vector<std::string>{"block"}));
  EXPECT_TRUE(other->calls.empty());
  app.advance(milliseconds(100));
  EXPECT_EQ(other->calls, (std::vector<std::string>{"more"}));
  // The footer's action is now headerRereshing on the new target, so its call is logged as reload.
  pull_kit::footerBeginRefreshing(*table);
  app.advance(milliseconds(100));
  EXPECT_EQ(other->calls, (std::vector<std::string>{"more", "reload"}));
  EXPECT_TRUE(screen->calls.empty()) << "the first target was replaced";

  // A target that has gone is not asked; the block still is.
  pull_kit::endRefreshing(*table);
  app.advance(milliseconds(300));
  other.reset();
  pull_kit::headerBeginRefreshing(*table);
  app.advance(milliseconds(100));
  EXPECT_EQ(order.size(), 2u);
  // With no target left to call, the header still enters Refreshing.
  EXPECT_TRUE(header->isRefreshing());
}

// --- Footer -------------------------------------------------------------------------------------------------------

TEST_F(PullKitTest, TheFooterFollowsTheContentAndLoadsTheNextPageWhenDraggedHalfItsHeightPastIt) {
  pull_kit::addFooterWithTarget(*table, screen, &PullScreen::footerRereshing);
  auto footer = pull_kit::footer(*table);
  ASSERT_TRUE(footer);
  // The content height is 20 x 44 = 880, and the footer's y follows it.
  EXPECT_EQ(footer->frame(), Rect(0, 880, 320, 70)) << "20 rows of 44";
  ui::describe();
  EXPECT_TRUE(footer->arrowImage()->isHidden());
  EXPECT_EQ(footer->statusLabel()->text(), "加载中...");
  EXPECT_EQ(footer->activityView()->center().x, 140);
  EXPECT_EQ(footer->statusLabel()->frame(), Rect(footer->activityView()->frame().maxX() + 8, 20, 100, 30));
  // 880 of content minus the 400-point visible height is 480, the offset at which the content's
  // end reaches the bottom.
  EXPECT_EQ(footer->heightForContentBreakView(), 480);
  EXPECT_EQ(footer->happenOffsetY(), 480);

  Finger finger(*table);
  // The trigger is strictly past 480 + 35, half the footer's 70 points: 515 is not enough, and 516
  // starts it without a release.
  finger.moveTo(515);
  EXPECT_EQ(footer->state(), PullKitState::Normal);
  finger.moveTo(516);
  EXPECT_EQ(footer->state(), PullKitState::Refreshing) << "no pulling state, no release needed";
  finger.lift();
  // The row count at the start of loading is kept.
  EXPECT_EQ(footer->lastRefreshCount(), 20);
  EXPECT_TRUE(footer->activityView()->isAnimating());
  EXPECT_EQ(table->contentInset(), ui::EdgeInsets{}) << "the footer leaves the insets alone";
  app.advance(milliseconds(100));
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"more"}));

  rows->count = 40;
  table->reloadData();
  // The footer follows the content on reload: 40 rows of 44 put it at 1760.
  EXPECT_EQ(footer->frame().y(), 1760);
  pull_kit::footerEndRefreshing(*table);
  app.advance(milliseconds(300));
  EXPECT_EQ(footer->state(), PullKitState::Normal);
  EXPECT_FALSE(footer->activityView()->isAnimating());
  EXPECT_EQ(footer->statusLabel()->text(), "加载中...");
}

TEST_F(PullKitTest, UnderShortContentTheFooterRestsAtTheBottomOfTheVisibleArea) {
  rows->count = 3;
  table->reloadData();
  pull_kit::addFooterWithTarget(*table, screen, &PullScreen::footerRereshing);
  auto footer = pull_kit::footer(*table);
  // Three rows take 132 points, less than 400, so the footer rests at the bottom of the visible
  // area and the trigger offset is 0.
  EXPECT_EQ(footer->frame().y(), 400);
  EXPECT_EQ(footer->happenOffsetY(), 0);
  Finger finger(*table);
  // Here too the pull must pass 35, half the footer's height.
  finger.moveTo(35);
  EXPECT_EQ(footer->state(), PullKitState::Normal);
  finger.moveTo(36);
  finger.lift();
  EXPECT_EQ(footer->state(), PullKitState::Refreshing);
  app.advance(milliseconds(100));
  EXPECT_EQ(screen->calls, (std::vector<std::string>{"more"}));
}

TEST_F(PullKitTest, AFooterOutOfSightOrUntouchableNeitherLoadsNorFollowsTheContent) {
  struct Case {
    const char* name;
    void (*hide)(ui::View&);
    void (*show)(ui::View&);
  };
  // Three ways to put the footer out of use: hidden, alpha 0.01, or no user interaction.
  const Case cases[] = {
      {"hidden", [](ui::View& v) { v.setHidden(true); }, [](ui::View& v) { v.setHidden(false); }},
      {"alpha 0.01", [](ui::View& v) { v.setAlpha(0.01); }, [](ui::View& v) { v.setAlpha(1); }},
      {"no user interaction", [](ui::View& v) { v.setUserInteractionEnabled(false); },
       [](ui::View& v) { v.setUserInteractionEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = std::make_shared<ui::TableView>(Rect(0, 0, 320, 400));
    rows->count = 20;
    list->setDataSource(rows);
    list->reloadData();
    window->addSubview(list);
    pull_kit::addFooterWithTarget(*list, screen, &PullScreen::footerRereshing);
    auto footer = pull_kit::footer(*list);
    c.hide(*footer);
    rows->count = 30;
    list->reloadData();
    // While out of use, the footer stays at 880 although the rows have grown to 30.
    EXPECT_EQ(footer->frame().y(), 880);
    ASSERT_ACTS(ui::drag(*list, {0, 1200}));
    app.advance(milliseconds(400));
    EXPECT_EQ(footer->state(), PullKitState::Normal);
    EXPECT_TRUE(screen->calls.empty());

    c.show(*footer);
    EXPECT_EQ(footer->frame().y(), 880) << "it moves at the next change";
    rows->count = 31;
    list->reloadData();
    // In use again, it moves at the next reload, to 31 rows of 44, y 1364.
    EXPECT_EQ(footer->frame().y(), 31 * 44);
    list->removeFromSuperview();
  }
  // The category's own switch is the hidden flag.
  pull_kit::addFooterWithTarget(*table, screen, &PullScreen::footerRereshing);
  // setFooterHidden sets the footer view's own hidden flag, which takes it out of use like the
  // cases above.
  pull_kit::setFooterHidden(*table, true);
  EXPECT_TRUE(pull_kit::isFooterHidden(*table));
  EXPECT_TRUE(pull_kit::footer(*table)->isHidden());
  ASSERT_ACTS(ui::drag(*table, {0, 600}));
  app.advance(milliseconds(400));
  EXPECT_TRUE(screen->calls.empty());
}

TEST_F(PullKitTest, AtTheEndOfTheListAPullEndsByItselfUntilTheHeaderMoves) {
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  pull_kit::addFooterWithTarget(*table, screen, &PullScreen::footerRereshing);
  auto footer = pull_kit::footer(*table);
  int endPosts = 0;
  // Counts posts under this name while the list is at its end.
  auto counter =
      platform::NotificationCenter::defaultCenter().addObserver("PullKitFooterView", [&](const auto&) { ++endPosts; });
  pull_kit::setReachedTheEnd(*table, true);
  EXPECT_TRUE(pull_kit::isReachedTheEnd(*table));
  // Setting the end changes the footer's text straight away.
  EXPECT_EQ(footer->statusLabel()->text(), "亲，没有了哦");

  ASSERT_ACTS(ui::drag(*table, {0, 600}));
  // A pull at the end still enters Refreshing but shows no spinner, posts once, and returns to
  // Normal by itself after 0.8 s without calling the screen.
  EXPECT_EQ(footer->state(), PullKitState::Refreshing);
  EXPECT_FALSE(footer->activityView()->isAnimating()) << "no spinner at the end";
  EXPECT_EQ(footer->statusLabel()->text(), "亲，没有了哦");
  EXPECT_EQ(endPosts, 1);
  app.advance(milliseconds(799));
  EXPECT_TRUE(footer->isRefreshing());
  app.advance(milliseconds(1));
  EXPECT_EQ(footer->state(), PullKitState::Normal);
  EXPECT_TRUE(screen->calls.empty()) << "the screen is not asked for more";
  EXPECT_TRUE(pull_kit::isReachedTheEnd(*table));

  // A pull-down moves the header, which takes the list out of its end.
  Finger finger(*table);
  finger.moveTo(-80);
  EXPECT_FALSE(pull_kit::isReachedTheEnd(*table));
  EXPECT_EQ(footer->statusLabel()->text(), "加载中...");
  finger.moveTo(-30);
  finger.lift();

  // So does beginning a reload by code.
  pull_kit::setReachedTheEnd(*table, true);
  pull_kit::headerBeginRefreshing(*table);
  EXPECT_FALSE(pull_kit::isReachedTheEnd(*table));
  EXPECT_EQ(footer->statusLabel()->text(), "加载中...");
}

TEST_F(PullKitTest, EndingEndsOnlyWhatRefreshes) {
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  pull_kit::addFooterWithTarget(*table, screen, &PullScreen::footerRereshing);
  auto header = pull_kit::header(*table);
  auto footer = pull_kit::footer(*table);
  int headerChanges = 0;
  // Counts posts under this name; endRefreshing posts none here while only the footer refreshes.
  auto counter = platform::NotificationCenter::defaultCenter().addObserver("PullKitFooterViewKey",
                                                                           [&](const auto&) { ++headerChanges; });
  pull_kit::footerBeginRefreshing(*table);
  pull_kit::endRefreshing(*table);
  app.advance(milliseconds(300));
  EXPECT_EQ(footer->state(), PullKitState::Normal);
  EXPECT_EQ(header->state(), PullKitState::Normal);
  EXPECT_EQ(headerChanges, 0) << "the header was not refreshing and was not told to end";

  pull_kit::headerBeginRefreshing(*table);
  pull_kit::footerBeginRefreshing(*table);
  // With both refreshing, endRefreshing ends both, and after 0.3 s the header's extra top inset is
  // gone.
  pull_kit::endRefreshing(*table);
  app.advance(milliseconds(300));
  EXPECT_FALSE(header->isRefreshing());
  EXPECT_FALSE(footer->isRefreshing());
  EXPECT_EQ(table->contentInset().top, 0);
}

TEST_F(PullKitTest, TheEndOfListRegistrationIsMadeOnceAndEndsWithItsScrollView) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // Observers already registered under the two names before this table adds its footer.
  const size_t before = center.observerCount("PullKitFooterView") + center.observerCount("PullKitFooterViewKey");
  pull_kit::addFooterWithTarget(*table, screen, &PullScreen::footerRereshing);
  for (int i = 0; i < 3; ++i) pull_kit::setReachedTheEnd(*table, true);
  const size_t held = center.observerCount("PullKitFooterView") + center.observerCount("PullKitFooterViewKey");
  // Setting the end three times still leaves one observer for each name.
  EXPECT_EQ(held, before + 2) << "one observation per name, however often the end was set";
  app.advance(seconds(1));
  ASSERT_EQ(app.loop().pendingCount(), 0u);
  // One post schedules exactly one pending end on the loop.
  platform::NotificationCenter::defaultCenter().post("PullKitFooterView");
  EXPECT_EQ(app.loop().pendingCount(), 1u) << "one end per post, however often the end was set";
  app.advance(seconds(1));

  std::weak_ptr<ui::TableView> gone = table;
  std::weak_ptr<PullKitFooterView> footer = pull_kit::footer(*table);
  table->removeFromSuperview();
  table.reset();
  ASSERT_TRUE(gone.expired());
  EXPECT_TRUE(footer.expired()) << "the scroll view's subviews held it";
  platform::NotificationCenter::defaultCenter().post("PullKitFooterView");
  platform::NotificationCenter::defaultCenter().post("PullKitFooterViewKey");
  // With the table gone, posts schedule nothing and the observer count returns to where it
  // started.
  EXPECT_EQ(app.loop().pendingCount(), 0u);
  EXPECT_EQ(center.observerCount("PullKitFooterView") + center.observerCount("PullKitFooterViewKey"), before)
      << "the observations went with the scroll view";
}

TEST_F(PullKitTest, WithoutAHeaderOrFooterTheOperationsDoNothing) {
  // Each call on a table with neither header nor footer must leave its subviews and flags as they
  // were.
  const size_t views = table->subviews().size();
  pull_kit::headerBeginRefreshing(*table);
  pull_kit::headerEndRefreshing(*table);
  pull_kit::footerBeginRefreshing(*table);
  pull_kit::footerEndRefreshing(*table);
  pull_kit::endRefreshing(*table);
  pull_kit::setHeaderHidden(*table, true);
  pull_kit::setFooterHidden(*table, true);
  pull_kit::setReachedTheEnd(*table, true);
  pull_kit::setTheEnd(*table);
  pull_kit::removeHeader(*table);
  pull_kit::removeFooter(*table);
  app.advance(seconds(1));
  EXPECT_EQ(table->subviews().size(), views);
  EXPECT_FALSE(pull_kit::isHeaderHidden(*table));
  EXPECT_FALSE(pull_kit::isFooterHidden(*table));
  EXPECT_FALSE(pull_kit::isReachedTheEnd(*table));

  // Removing takes the view away; adding again makes a new one.
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  // Weak pointer, so the check below shows removeHeader releases the header view.
  std::weak_ptr<PullKitHeaderView> first = pull_kit::header(*table);
  pull_kit::removeHeader(*table);
  EXPECT_EQ(pull_kit::header(*table), nullptr);
  EXPECT_TRUE(first.expired());
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  EXPECT_NE(pull_kit::header(*table), nullptr);
}

// --- The last refresh date ----------------------------------------------------------------------------------------

TEST_F(PullKitTest, TheLastRefreshDateShowsTodayTheDayOrTheYearAsFarAsItDiffersFromNow) {
  struct Case {
    const char* name;
    std::optional<platform::WallTime> stored;
    const char* shown;
  };
  // The label picks its form by how far the stored date is from now, 2015-03-12 10:05: the same
  // day gives today and the time, another day of the same year gives month and day, another year
  // the full date; no stored date gives an empty text.
  const Case cases[] = {
      {"no date", std::nullopt, ""},
      {"earlier today", shanghai(2015, 3, 12, 8, 30), "最近更新：今天 08:30"},
      {"yesterday", shanghai(2015, 3, 11, 23, 59), "最近更新：03-11 23:59"},
      {"this day last month", shanghai(2015, 2, 12, 10, 5), "最近更新：02-12 10:05"},
      {"this day last year", shanghai(2014, 3, 12, 10, 5), "最近更新：2014-03-12 10:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto& defaults = platform::UserDefaults::standard();
    if (c.stored) {
      // A new header reads its date from user defaults under this key.
      defaults.setObject(platform::PlistValue::date(*c.stored), "PullKitHeaderView");
    } else {
      defaults.removeObjectForKey("PullKitHeaderView");
    }
    auto list = std::make_shared<ui::TableView>(Rect(0, 0, 320, 400));
    window->addSubview(list);
    pull_kit::addHeaderWithTarget(*list, screen, &PullScreen::headerRereshing);
    // Draws the screen before the label is read.
    ui::describe();
    auto header = pull_kit::header(*list);
    EXPECT_EQ(header->lastUpdateTime(), c.stored);
    EXPECT_EQ(header->lastUpdateTimeLabel()->text(), c.shown);
    EXPECT_EQ(header->lastUpdateTimeLabel()->frame(), Rect(0, 38, 320, 38));
    list->removeFromSuperview();
  }
}

TEST_F(PullKitTest, AllHeadersShareOneDateThatOutlivesTheRun) {
  // All headers read one stored date; a header that ends a refresh writes the new one, which only
  // headers made afterwards pick up.
  platform::UserDefaults::standard().setObject(platform::PlistValue::date(shanghai(2015, 3, 1, 9, 0)),
                                               "PullKitHeaderView");
  pull_kit::addHeaderWithTarget(*table, screen, &PullScreen::headerRereshing);
  auto other = std::make_shared<ui::TableView>(Rect(0, 0, 320, 400));
  window->addSubview(other);
  pull_kit::addHeaderWithTarget(*other, screen, &PullScreen::headerRereshing);
  ui::describe();
  EXPECT_EQ(pull_kit::header(*other)->lastUpdateTimeLabel()->text(), "最近更新：03-01 09:00");

  app.advance(minutes(10));
  pull_kit::headerBeginRefreshing(*table);
  pull_kit::headerEndRefreshing(*table);
  app.advance(milliseconds(300));
  EXPECT_EQ(pull_kit::header(*table)->lastUpdateTimeLabel()->text(), "最近更新：今天 10:15");
  EXPECT_EQ(pull_kit::header(*other)->lastUpdateTimeLabel()->text(), "最近更新：03-01 09:00")
      << "a label already made keeps its date until its own refresh";
  auto third = std::make_shared<ui::TableView>(Rect(0, 0, 320, 400));
  window->addSubview(third);
  pull_kit::addHeaderWithTarget(*third, screen, &PullScreen::headerRereshing);
  ui::describe();
  EXPECT_EQ(pull_kit::header(*third)->lastUpdateTimeLabel()->text(), "最近更新：今天 10:15");

  const platform::WallTime ended = *pull_kit::header(*table)->lastUpdateTime();
  table.reset();
  other.reset();
  third.reset();
  window.reset();
  // After a relaunch the stored date still matches the end time, within a millisecond.
  app.relaunch();
  auto stored = platform::UserDefaults::standard().objectForKey("PullKitHeaderView");
  ASSERT_TRUE(stored);
  ASSERT_TRUE(stored->asDate());
  EXPECT_LT(std::chrono::abs(*stored->asDate() - ended), milliseconds(1));
}

// --- Geometry of scroll views -------------------------------------------------------------------------------------

TEST(ScrollViewExtensionTest, EachSetterReplacesOneComponentAndKeepsTheOthers) {
  // Each setter writes 9 into one field of the inset, offset or size after they are set to 1 2 3
  // 4, 5 6 and 7 8; every other field must keep its value, and the getters read the same fields
  // back.
  velmo_test::TestProcess app;
  namespace sx = scroll_view_extension;
  struct Case {
    const char* name;
    void (*set)(ui::ScrollView&);
    ui::EdgeInsets inset;
    Point offset;
    ui::Size size;
  };
  const Case cases[] = {
      {"inset top", [](ui::ScrollView& s) { sx::setContentInsetTop(s, 9); }, {9, 2, 3, 4}, {5, 6}, {7, 8}},
      {"inset left", [](ui::ScrollView& s) { sx::setContentInsetLeft(s, 9); }, {1, 9, 3, 4}, {5, 6}, {7, 8}},
      {"inset bottom", [](ui::ScrollView& s) { sx::setContentInsetBottom(s, 9); }, {1, 2, 9, 4}, {5, 6}, {7, 8}},
      {"inset right", [](ui::ScrollView& s) { sx::setContentInsetRight(s, 9); }, {1, 2, 3, 9}, {5, 6}, {7, 8}},
      {"offset x", [](ui::ScrollView& s) { sx::setContentOffsetX(s, 9); }, {1, 2, 3, 4}, {9, 6}, {7, 8}},
      {"offset y", [](ui::ScrollView& s) { sx::setContentOffsetY(s, 9); }, {1, 2, 3, 4}, {5, 9}, {7, 8}},
      {"size width", [](ui::ScrollView& s) { sx::setContentSizeWidth(s, 9); }, {1, 2, 3, 4}, {5, 6}, {9, 8}},
      {"size height", [](ui::ScrollView& s) { sx::setContentSizeHeight(s, 9); }, {1, 2, 3, 4}, {5, 6}, {7, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scroll = std::make_shared<ui::ScrollView>(Rect(0, 0, 100, 100));
    scroll->setContentInset({1, 2, 3, 4});
    scroll->setContentOffset({5, 6});
    scroll->setContentSize({7, 8});
    c.set(*scroll);
    EXPECT_EQ(scroll->contentInset(), c.inset);
    EXPECT_EQ(scroll->contentOffset(), c.offset);
    EXPECT_EQ(scroll->contentSize(), c.size);
    EXPECT_EQ(sx::contentInsetTop(*scroll), c.inset.top);
    EXPECT_EQ(sx::contentOffsetY(*scroll), c.offset.y);
    EXPECT_EQ(sx::contentSizeWidth(*scroll), c.size.width);
  }
}

}  // namespace
