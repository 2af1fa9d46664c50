/*
 * Tests the image browser pushed on a navigation stack, its zoomable pages, and the animation
 * sequencer behind the loading spinner. The fixture serves pictures from a fake backend. open()
 * fills a shared entries array, applies the configure hook and pushes the browser without
 * animation, after which tests read pages by index, tap, drag, pinch and advance the app clock.
 * Entries may be address strings that load, data that shows at once, or other values that leave
 * their page empty. Deletions go through a delegate that edits the same shared array.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <numbers>

#include "platform/imaging/ImageDownloader.h"
#include "platform/ui/ImageCodec.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "support/FakeBackend.h"
#include "support/TestPictures.h"
#include "support/UiTest.h"
#include "views/YMAnimationSequence.h"
#include "views/YMViewImagesViewController.h"
#include "views/YMZoomScrollView.h"

namespace {

// Solid fill for every test picture; only the sizes matter to the checks.
const ui::Color kBlue = ui::Color::rgb255(0x33, 0x66, 0xCC);

using platform::PlistValue;
using std::chrono::milliseconds;
using ui::Rect;
using velmo_test::Reply;

// A bare root screen, so the browser has something to pop back to.
class Home : public BaseViewController {};

// Records each index the browser asks to delete and, when it is in range, removes that entry from
// the array the browser shares.
struct Deleter : YMViewImagesViewControllerDelegate {
  // Must be pointed at the fixture's array after open(); deleteImage dereferences it.
  std::shared_ptr<YMViewImagesViewController::ImagesArray> images;
  std::vector<unsigned long> asked;
  void deleteImage(unsigned long index) override {
    asked.push_back(index);
    if (index < images->size()) images->erase(images->begin() + static_cast<long>(index));
  }
};

class ImageBrowserTest : public velmo_test::UiTest {
 protected:
  ImageBrowserTest() {
    backend.serveTheServiceHosts();  // the pictures come from the service
    // Home is the root, so once the browser pops exactly one controller is left.
    navigation = std::make_shared<ui::NavigationController>(std::make_shared<Home>());
    window->setRootViewController(navigation);
  }

  // configure runs on the browser before it is pushed, so whatever it sets is already in place
  // when the push happens; selected is the starting page.
  std::shared_ptr<YMViewImagesViewController> open(std::vector<PlistValue> entries, unsigned long selected = 0) {
    images = std::make_shared<YMViewImagesViewController::ImagesArray>(std::move(entries));
    auto browser = std::make_shared<YMViewImagesViewController>();
    browser->imagesArray = images;
    browser->selectedImageIndex = selected;
    configure(*browser);
    navigation->pushViewController(browser, false);
    return browser;
  }
  // Does nothing unless a test replaces it before calling open().
  std::function<void(YMViewImagesViewController&)> configure = [](YMViewImagesViewController&) {};

  std::shared_ptr<ui::NavigationController> navigation;
  // The same array the browser holds, kept so a Deleter can be pointed at it.
  std::shared_ptr<YMViewImagesViewController::ImagesArray> images;
  velmo_test::FakeBackend backend;
};

// Four entries starting at index 1. The paging area is four 320-point pages wide and 568 − 64 =
// 504 tall, and it starts scrolled to 1 × 320.
TEST_F(ImageBrowserTest, EachEntryGetsAPageAtItsPlaceAndTheDotsFollowTheScroll) {
  backend.onPrefix("GET", "/photo", velmo_test::pngReply(velmo_test::solidPng(100, 50, kBlue)));
  const std::string url = backend.url("/photo/1.png");
  auto browser = open({url, PlistValue::data(velmo_test::solidPng(40, 30, kBlue)), PlistValue::integer(7), url}, 1);
  EXPECT_EQ(browser->title(), "图片浏览");
  EXPECT_EQ(browser->rightButton(), nullptr) << "no deleting unless allowed";
  auto paging = browser->scrollView();
  ASSERT_TRUE(paging);
  EXPECT_EQ(paging->contentSize(), (ui::Size{4 * 320, 568 - 64}));
  EXPECT_EQ(browser->pageControl()->numberOfPages(), 4);
  EXPECT_EQ(paging->contentOffset(), (ui::Point{320, 0}));
  EXPECT_EQ(browser->pageControl()->currentPage(), 1);

  // Equal addresses make two pages, each at its own place; a value that is neither text nor data leaves its
  // place empty.
  for (size_t k : {0u, 1u, 3u}) {
    ASSERT_TRUE(browser->pageAt(k)) << k;
    EXPECT_EQ(browser->pageAt(k)->frame(), Rect(320.0 * k, 0, 320, 504)) << k;
    EXPECT_EQ(browser->pageAt(k)->superview(), paging);
  }
  EXPECT_EQ(browser->pageAt(2), nullptr);
  // Three pages for four entries, because the integer entry adds none.
  EXPECT_EQ(paging->subviews().size(), 3u);

  // Data shows at once; addresses load.
  EXPECT_EQ(browser->pageAt(1)->imageView()->image()->size(), (ui::Size{40, 30}));
  // runUntil turns the app's loop until both address pages hold a picture, and the ASSERT fails if
  // that never happens.
  ASSERT_TRUE(app.runUntil(
      [&] { return browser->pageAt(0)->imageView()->image() && browser->pageAt(3)->imageView()->image(); }));

  // The dots show the nearest page while the paging area moves.
  const std::pair<double, long> offsets[] = {{0, 0}, {150, 0}, {170, 1}, {700, 2}, {959, 3}};
  // The page is offset ÷ 320 rounded to the nearest: 150 → 0.47 → 0, 170 → 0.53 → 1, 700 → 2.19 →
  // 2, 959 → 3.00 → 3.
  for (const auto& [x, page] : offsets) {
    paging->setContentOffset({x, 0});
    EXPECT_EQ(browser->pageControl()->currentPage(), page) << x;
  }
  // After the drag, the paging area settles on a page boundary within 300 ms: 640 is page 2.
  ASSERT_ACTS(ui::drag(*paging, {400, 0}, {-300, 0}));
  app.advance(milliseconds(300));
  EXPECT_EQ(paging->contentOffset(), (ui::Point{640, 0}));
  EXPECT_EQ(browser->pageControl()->currentPage(), 2);
}

// An empty list still pushes a browser, with no dots, no pages and a zero-width content area of
// page height. A navTitle set through configure replaces the default title.
TEST_F(ImageBrowserTest, NoEntriesGiveNoPagesAndATitleCanBeGiven) {
  configure = [](YMViewImagesViewController& browser) { browser.navTitle = "共3张图片"; };
  auto browser = open({});
  EXPECT_EQ(browser->title(), "共3张图片");
  EXPECT_EQ(browser->pageControl()->numberOfPages(), 0);
  EXPECT_TRUE(browser->scrollView()->subviews().empty());
  EXPECT_EQ(browser->scrollView()->contentSize(), (ui::Size{0, 504}));
}

// A picture held back 1500 ms keeps the spinner up. It is centred in the 320 by 504 page at ((320
// − 50) ÷ 2, (504 − 50) ÷ 2) = (135, 227) and turned by a repeating sequence.
TEST_F(ImageBrowserTest, ASpinnerTurnsUntilThePictureArrivesAndASmallPictureIsCentred) {
  backend.on("GET", "/slow.png", velmo_test::pngReply(velmo_test::solidPng(100, 50, kBlue)).after(milliseconds(1500)));
  auto browser = open({backend.url("/slow.png")});
  auto page = browser->pageAt(0);
  ASSERT_TRUE(page->loadingView());
  EXPECT_EQ(page->loadingView()->frame(), Rect(135, 227, 50, 50));
  EXPECT_EQ(page->loadingView()->visibleImageName(), "icon_refresh_loading");
  EXPECT_EQ(page->loadingView()->superview(), page);
  EXPECT_EQ(page->imageView()->image(), nullptr);
  auto sequence = page->loadingSequence();
  ASSERT_TRUE(sequence && sequence->running() && sequence->repeat());

  // A quarter turn every 0.1 s, on the process clock.
  EXPECT_DOUBLE_EQ(page->loadingAngle(), std::numbers::pi / 2) << "the first turn starts at once";
  app.advance(milliseconds(100));
  EXPECT_DOUBLE_EQ(page->loadingAngle(), std::numbers::pi);
  app.advance(milliseconds(200));
  // Four quarter turns in 300 ms wrap back to 0 rather than reaching 2π.
  EXPECT_DOUBLE_EQ(page->loadingAngle(), 0) << "a whole turn";

  // Once the picture arrives, the spinner is removed and its sequence stops.
  ASSERT_TRUE(app.runUntil([&] { return page->imageView()->image() != nullptr; }));
  EXPECT_EQ(page->loadingView(), nullptr);
  EXPECT_FALSE(sequence->running());
  page->layoutIfNeeded();
  // (320 − 100) ÷ 2 = 110 and (504 − 50) ÷ 2 = 227.
  EXPECT_EQ(page->imageView()->frame(), Rect(110, 227, 100, 50)) << "at its own size, centred";
  EXPECT_EQ(page->zoomScale(), 1);
  EXPECT_EQ(page->minimumZoomScale(), 1) << "the fit never exceeds 1";
  EXPECT_EQ(page->maximumZoomScale(), 2) << "4 ÷ the screen's scale";
  EXPECT_EQ(page->contentSize(), (ui::Size{100, 50}));
}

// A 404 and an ftp address both show the spinner and then drop it, leaving no image and a zero
// content size. An empty string never shows a spinner and hides the image view.
TEST_F(ImageBrowserTest, AFailedDownloadTakesTheSpinnerAwayAndLeavesThePageEmpty) {
  backend.on("GET", "/gone.png", Reply::text("gone", 404));
  auto browser = open({backend.url("/gone.png"), std::string("ftp://example.invalid/a.png"), std::string()});
  for (size_t k = 0; k < 2; ++k) ASSERT_TRUE(browser->pageAt(k)->loadingView()) << k;
  EXPECT_EQ(browser->pageAt(2)->loadingView(), nullptr) << "no address, nothing to wait for";
  EXPECT_TRUE(browser->pageAt(2)->imageView()->isHidden());
  ASSERT_TRUE(app.runUntil([&] { return !browser->pageAt(0)->loadingView() && !browser->pageAt(1)->loadingView(); }));
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(browser->pageAt(k)->imageView()->image(), nullptr);
    EXPECT_EQ(browser->pageAt(k)->contentSize(), (ui::Size{0, 0}));
  }
}

// A 640 by 1008 picture fits at 320 ÷ 640 = 504 ÷ 1008 = 0.5, which is both the starting zoom and
// the smallest.
TEST_F(ImageBrowserTest, ALargePictureFitsThePageAndDoubleTapsZoomInAroundThePointAndBack) {
  auto browser = open({PlistValue::data(velmo_test::solidPng(640, 1008, kBlue))});
  auto page = browser->pageAt(0);
  page->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(page->minimumZoomScale(), 0.5);
  EXPECT_DOUBLE_EQ(page->zoomScale(), 0.5);
  EXPECT_EQ(page->imageView()->frame(), Rect(0, 0, 320, 504));

  // A double tap near the picture's lower right: the largest zoom, with that point in view.
  ASSERT_ACTS(ui::tapAt(*page, {300, 400}, 2));
  // At scale 0.5 the tap at (300, 400) is picture point (600, 800). At scale 2 that is (1200,
  // 1600) in the 1280 by 2016 content, and the offset must keep it inside the 320 by 504 view.
  EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
  EXPECT_EQ(page->contentSize(), (ui::Size{1280, 2016}));
  const ui::Point offset = page->contentOffset();
  EXPECT_EQ(page->imageView()->frame(), Rect(0, 0, 1280, 2016));
  EXPECT_TRUE(Rect(offset, {320, 504}).contains({1200, 1600})) << offset.x << "," << offset.y;
  // Double tapping the middle of the current view while zoomed in returns to the fit.
  ASSERT_ACTS(ui::tapAt(*page, {offset.x + 160, offset.y + 250}, 2));
  EXPECT_DOUBLE_EQ(page->zoomScale(), 0.5) << "back to the fit";

  // A pinch stays within the limits, and a single tap does nothing to a page of the browser.
  ASSERT_ACTS(ui::pinch(*page, 10));
  // Pinches far past both limits stop at 2 and at 0.5.
  EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
  ASSERT_ACTS(ui::pinch(*page, 0.1));
  EXPECT_DOUBLE_EQ(page->zoomScale(), 0.5);
  // tap returns false when nothing acts on it, and the page stays in the paging area.
  EXPECT_FALSE(ui::tap(*page));
  EXPECT_EQ(page->superview(), browser->scrollView());
}

// A 100 by 50 picture at scale 2 is 200 by 100. Still smaller than the page, it is centred at
// ((320 − 200) ÷ 2, (504 − 100) ÷ 2) = (60, 202), and a second double tap goes back to 1.
TEST_F(ImageBrowserTest, ASmallPictureDoubleTappedZoomsToTheLargestScaleAndBack) {
  auto browser = open({PlistValue::data(velmo_test::solidPng(100, 50, kBlue))});
  auto page = browser->pageAt(0);
  page->layoutIfNeeded();
  ASSERT_ACTS(ui::tap(*page->imageView(), 2));
  EXPECT_DOUBLE_EQ(page->zoomScale(), 2);
  page->layoutIfNeeded();
  EXPECT_EQ(page->imageView()->frame(), Rect(60, 202, 200, 100)) << "still centred while smaller than the page";
  ASSERT_ACTS(ui::tap(*page->imageView(), 2));
  EXPECT_DOUBLE_EQ(page->zoomScale(), 1);
  page->layoutIfNeeded();
  EXPECT_EQ(page->imageView()->frame(), Rect(110, 227, 100, 50));
}

// Deleting needs canEditImage and a delegate, both set through configure; each tap on the right
// button asks the delegate to delete the current page's index.
TEST_F(ImageBrowserTest, DeletingShowsThePageBeforeAndLeavesWithTheLastOne) {
  auto deleter = std::make_shared<Deleter>();
  configure = [&](YMViewImagesViewController& browser) {
    browser.canEditImage = true;
    browser.setCheckImageDelegate(deleter);
  };
  auto browser = open(
      {PlistValue::data(velmo_test::solidPng(10, 10, kBlue)), PlistValue::data(velmo_test::solidPng(20, 20, kBlue)),
       PlistValue::data(velmo_test::solidPng(30, 30, kBlue))},
      2);
  // Set after open() because images is only made there.
  deleter->images = images;
  ASSERT_TRUE(browser->rightButton());
  EXPECT_EQ(browser->rightButton()->visibleText(), "删除");

  // The third page: the second shows after.
  ASSERT_ACTS(ui::tap(*browser->rightButton()));
  // Removing the last page leaves two, and the view moves back to the one before it: offset 320,
  // page 1, content width 2 × 320 = 640.
  EXPECT_EQ(deleter->asked, std::vector<unsigned long>{2});
  EXPECT_EQ(browser->pageControl()->numberOfPages(), 2);
  EXPECT_EQ(browser->scrollView()->contentOffset(), (ui::Point{320, 0}));
  EXPECT_EQ(browser->pageControl()->currentPage(), 1);
  EXPECT_EQ(browser->pageAt(1)->imageView()->image()->size(), (ui::Size{20, 20}));
  EXPECT_EQ(browser->scrollView()->contentSize().width, 640);

  // The first page: the new first shows.
  browser->scrollView()->setContentOffset({0, 0});
  // On the first page, the view stays at 0 and shows what was second, the 20 by 20 picture.
  ASSERT_ACTS(ui::tap(*browser->rightButton()));
  EXPECT_EQ(deleter->asked, (std::vector<unsigned long>{2, 0}));
  EXPECT_EQ(browser->scrollView()->contentOffset(), (ui::Point{0, 0}));
  EXPECT_EQ(browser->pageAt(0)->imageView()->image()->size(), (ui::Size{20, 20}));

  // The last one: the browser leaves.
  ASSERT_ACTS(ui::tap(*browser->rightButton()));
  // Deleting the only entry pops the browser; after 400 ms only Home remains.
  app.advance(milliseconds(400));
  EXPECT_NE(navigation->topViewController(), browser);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

// A zoom view shown from a thumbnail hides the thumbnail and grows the picture from the
// thumbnail's frame. A tap shrinks it back, and the view is removed 400 ms later.
TEST_F(ImageBrowserTest, AZoomViewGrowsFromItsThumbnailAndATapSendsItBack) {
  auto thumbnail = std::make_shared<ui::View>(Rect(20, 100, 40, 40));
  window->addSubview(thumbnail);
  // No controller is passed, and the window's bounds become the page's frame.
  auto page = YMZoomScrollView::initWithViewController(nullptr, window->bounds());
  page->setImage(std::make_shared<const ui::Image>(ui::Bitmap(200, 100), 1));
  page->showFromView(thumbnail);
  EXPECT_EQ(page->superview(), window);
  EXPECT_EQ(thumbnail->alpha(), 0);
  // 200 by 100 fitted to 320 wide is 320 by 160, and (568 − 160) ÷ 2 = 204 centres it on the
  // window's height.
  EXPECT_EQ(page->imageView()->frame(), Rect(0, 204, 320, 160)) << "the page's width, centred";
  EXPECT_EQ(page->imageView()->presentationFrame(), Rect(20, 100, 40, 40)) << "it starts at the thumbnail";
  app.advance(milliseconds(400));
  EXPECT_EQ(page->imageView()->presentationFrame(), Rect(0, 204, 320, 160));

  ASSERT_ACTS(ui::tap(*page));
  EXPECT_EQ(page->imageView()->frame(), Rect(20, 164, 40, 40)) << "back to the thumbnail, 64 points lower";
  // The thumbnail shows again and the page fades at once, but the page stays attached until the
  // 400 ms animation ends.
  EXPECT_EQ(thumbnail->alpha(), 1);
  EXPECT_EQ(page->alpha(), 0);
  EXPECT_EQ(page->superview(), window);
  app.advance(milliseconds(400));
  EXPECT_EQ(page->superview(), nullptr);
}

// The sequencer on its own: groups in turn, waiting groups after all their items, repeats from the start.
TEST_F(ImageBrowserTest, AnAnimationSequenceRunsItsGroupsInTurn) {
  std::vector<std::string> log;
  // Each item logs its name when its animation block runs.
  auto step = [&](const char* name, double duration) {
    return YMAnimationItem::itemWithDuration(duration, 0, ui::AnimationOptions::CurveLinear,
                                             [&log, name] { log.push_back(name); });
  };
  // Group 1 holds a 0.1 s and a 0.3 s item, group 2 does not wait for its 1 s item, and group 3
  // has a 0.2 s item.
  auto first = YMAnimationGroup::groupWithItems({step("a", 0.1), step("b", 0.3)});
  auto loose = YMAnimationGroup::groupWithItem(step("c", 1));
  loose->waitUntilDone = false;
  auto last = YMAnimationGroup::groupWithItem(step("d", 0.2));
  auto sequence = YMAnimationSequence::sequenceWithAnimationGroups({first, loose, last});
  EXPECT_FALSE(sequence->repeat());
  EXPECT_TRUE(YMAnimationGroup::group()->waitUntilDone);

  sequence->start();
  // start runs the first group's blocks straight away.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  app.advance(milliseconds(100));
  EXPECT_EQ(sequence->finishedCount(), 1u);
  EXPECT_EQ(log.size(), 2u) << "the group waits for its slower item";
  // At 300 ms b ends, so group 2 starts c and, since it does not wait, group 3 starts d in the
  // same step.
  app.advance(milliseconds(200));
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"})) << "a group that does not wait goes on at once";
  EXPECT_EQ(sequence->currentGroup(), 2u);
  app.advance(milliseconds(200));
  // d ends 200 ms later, and the index passes the last group: 3 of 3.
  EXPECT_EQ(sequence->currentGroup(), 3u);
  EXPECT_TRUE(sequence->running()) << "a sequence that does not repeat ends still running";
  sequence->start();
  EXPECT_EQ(log.size(), 4u) << "start on a running sequence changes nothing";
  // Only after a stop does start run again from the first group, logging a and b once more.
  sequence->stop();
  sequence->start();
  EXPECT_EQ(log.size(), 6u);

  // Stopping lets what started finish but starts nothing more.
  sequence->stop();
  app.advance(milliseconds(2000));
  EXPECT_EQ(log.size(), 6u);
  // The group under way still finished and moved the index to 1, but c was never started.
  EXPECT_EQ(sequence->currentGroup(), 1u);

  // A repeating one starts over; a waiting group without items holds it there.
  log.clear();
  // One repeating 0.5 s item logs at 0, 500 and 1000 ms.
  auto again =
      YMAnimationSequence::sequenceWithAnimationGroups({YMAnimationGroup::groupWithItem(step("e", 0.5))}, true);
  again->start();
  app.advance(milliseconds(1000));
  EXPECT_EQ(log, (std::vector<std::string>{"e", "e", "e"}));
  again->stop();
  // An empty group that waits never finishes, so the sequence stays on group 0 and f never runs.
  auto stuck = YMAnimationSequence::sequenceWithAnimationGroups(
      {YMAnimationGroup::group(), YMAnimationGroup::groupWithItem(step("f", 0.1))}, true);
  stuck->start();
  app.advance(milliseconds(1000));
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(stuck->currentGroup(), 0u);
  EXPECT_TRUE(stuck->running());

  // With nothing that takes time a repeating sequence makes one pass and ends, rather than never returning.
  log.clear();
  // A repeating sequence whose item takes no time logs once, and so does one started while view
  // animations are off.
  auto instant =
      YMAnimationSequence::sequenceWithAnimationGroups({YMAnimationGroup::groupWithItem(step("g", 0))}, true);
  instant->start();
  EXPECT_EQ(log, (std::vector<std::string>{"g"}));
  ui::View::setAnimationsEnabled(false);
  auto unanimated =
      YMAnimationSequence::sequenceWithAnimationGroups({YMAnimationGroup::groupWithItem(step("h", 0.5))}, true);
  unanimated->start();
  ui::View::setAnimationsEnabled(true);
  EXPECT_EQ(log, (std::vector<std::string>{"g", "h"}));
}

}  // namespace
