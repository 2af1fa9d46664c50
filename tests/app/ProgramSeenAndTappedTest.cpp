// What a person holding the phone meets, in the pictures `png` saves and the taps where things are drawn: the
// system's question for the address book, the map callout's arrow over its pin and its whole bubble beside the
// map's edges, a photo just sent that opens, the map of the place message, the empty weight chart's words, a
// store's whole name in its page's bar, the contacts index's search mark, the rating stars and the hold-to-talk
// button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "ProgramPicture.h"
#include "app/ProgramParts.h"
#include "chat/ChatBaseViewController.h"
#include "health/DYGridView.h"
#include "health/HealthHomeViewController.h"
#include "merchants/AllShopsMapViewController.h"
#include "merchants/NearStoreCell.h"
#include "merchants/StorePageTitleView.h"
#include "merchants/StroesListController.h"
#include "platform/contacts/AddressBook.h"
#include "platform/location/MapView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/Window.h"
#include "support/DrawnInk.h"

namespace {

using velmo_app::Outcome;

class ProgramSeenAndTappedTest : public velmo_test::ProgramFixture {
 protected:
  ProgramSeenAndTappedTest() { seenTheGuide(); }

  ui::ImagePtr saved(const std::string& name) { return velmo_test::savedScreen(*program, home / (name + ".png")); }

  template <typename Screen>
  std::shared_ptr<Screen> shown() {
    auto stack = velmo_app::currentStack();
    return stack ? std::dynamic_pointer_cast<Screen>(stack->topViewController()) : nullptr;
  }

  static ui::Rect inWindow(const ui::View& view) { return view.convertRect(view.bounds(), nullptr); }
  static std::string at(ui::Point point) {
    std::ostringstream text;
    text << "@" << point.x << "," << point.y;
    return text.str();
  }

  // The address book's question on the app's window; null when none shows.
  static std::shared_ptr<ui::AlertView> question() {
    auto window = ui::Application::shared().keyWindow();
    return window ? ui::findFirst<ui::AlertView>(window.get()) : nullptr;
  }

  // The all-shops map, opened once the device has its place, with its pins.
  void openTheMap() {
    run("wait 1");
    run("open AllShopsMapViewController");
    ASSERT_TRUE(waitForScreen("#map.pin.0")) << program->screen();
  }

  void toPhoneContacts() {
    logInAsDemo();
    run("open AddFriendViewController");
    run("tap 添加手机通讯录好友");
    run("tap #uploadAddress.upload");
  }
};

// --- The address book's question.

TEST_F(ProgramSeenAndTappedTest, TheAddressBookQuestionIsDrawnAndATapOn好ListsTheMatches) {
  start();
  toPhoneContacts();
  const std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "\"“Velmo”想访问您的通讯录\"")) << screen;
  auto alert = question();
  ASSERT_TRUE(alert) << screen;
  const auto picture = saved("question");
  ASSERT_TRUE(picture);
  // The panel's light ground and its dark words, over the dimmed screen.
  auto title = ui::findByText("“Velmo”想访问您的通讯录");
  ASSERT_TRUE(title);
  const ui::Rect words = inWindow(*title);
  EXPECT_GT(velmo_test::inkPixels(*picture, words, velmo_test::darkerThan(0.3)), 100);
  EXPECT_GT(velmo_test::inkPixels(*picture, words, velmo_test::lighterThan(0.9)), 100);
  const ui::Rect allow = inWindow(*alert->buttonAtIndex(1));
  EXPECT_GT(velmo_test::inkPixels(*picture, allow, velmo_test::lighterThan(0.9)), allow.width() * allow.height());
  EXPECT_FALSE(shows(run("wait 2"), "\"未添加\"")) << "nothing is read before the person answers";

  run("tap 好");
  ASSERT_TRUE(waitForScreen("\"未添加\"")) << program->screen();
  EXPECT_FALSE(question());
  EXPECT_TRUE(shows(program->screen(), "\"单田\"")) << program->screen();
}

TEST_F(ProgramSeenAndTappedTest, ATapWhere不允许IsDrawnRefusesAndTheListStaysEmpty) {
  start();
  toPhoneContacts();
  auto alert = question();
  ASSERT_TRUE(alert) << program->screen();
  const ui::Rect deny = inWindow(*alert->buttonAtIndex(0));
  run("tap " + at(deny.center()));
  EXPECT_FALSE(question());
  const std::string screen = run("wait 2");
  EXPECT_TRUE(shows(screen, "\"手机通讯录\"")) << screen;
  for (const char* name : {"\"未添加\"", "\"单田\"", "\"王芳\"", "想访问您的通讯录"}) {
    EXPECT_FALSE(shows(screen, name)) << name << "\n" << screen;
  }
  EXPECT_EQ(platform::contacts::AddressBook::current().authorizationStatus(),
            platform::AddressBookAuthorization::Denied);
}

TEST_F(ProgramSeenAndTappedTest, ContactsAllowAnswersTheShownQuestion) {
  start();
  toPhoneContacts();
  ASSERT_TRUE(question()) << program->screen();
  EXPECT_TRUE(shows(run("contacts allow"), "the address book is open to the app"));
  EXPECT_FALSE(question());
  ASSERT_TRUE(waitForScreen("\"未添加\"")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "想访问您的通讯录")) << program->screen();
}

// A device whose profile already lets the app in asks nobody.
TEST_F(ProgramSeenAndTappedTest, APresetAnswerShowsNoQuestion) {
  const auto device = home / "granted-device.json";
  std::ofstream(device) << R"({"reachability": "wifi", "locale": "zh_CN", "addressBook": {"access": "authorized",
    "people": [{"name": "单田", "phones": ["137 1234 5602"]}, {"name": "王芳", "phones": ["139-0000-0107"]}]}})";
  auto o = options();
  o.deviceFile = device;
  start(o);
  toPhoneContacts();
  EXPECT_FALSE(question()) << program->screen();
  ASSERT_TRUE(waitForScreen("\"单田\"")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"王芳\"")) << program->screen();
}

// --- The map's callout.

TEST_F(ProgramSeenAndTappedTest, TheCalloutsArrowPointsAtThePinWhoseHeadShowsAndATapOnTheArrowOpensTheStore) {
  start();
  openTheMap();
  run("tap #map.pin.0");
  auto screen = shown<AllShopsMapViewController>();
  ASSERT_TRUE(screen);
  auto map = screen->mapView();
  auto callout = map->calloutView();
  ASSERT_TRUE(callout) << program->screen();
  auto pin = ui::findByAccessibilityId("map.pin.0");
  ASSERT_TRUE(pin);
  const ui::Rect head = inWindow(*pin);
  const ui::Rect bubble = inWindow(*callout);
  // The maps put the tip 8 points down from the pin's top middle.
  const ui::Point tip{bubble.midX(), bubble.maxY()};
  EXPECT_NEAR(tip.x, head.midX(), 1e-9);
  EXPECT_NEAR(tip.y, head.minY() + 8, 1e-9);

  const auto picture = saved("callout");
  ASSERT_TRUE(picture);
  const auto white = [](const ui::Color& c) { return c.red255() > 250 && c.green255() > 250 && c.blue255() > 250; };
  // The selected pin's red head.
  const auto red = [](const ui::Color& c) { return c.red255() > 180 && c.green255() < 120 && c.blue255() < 120; };
  EXPECT_TRUE(white(picture->colorAtPoint({tip.x, tip.y - 4}))) << "the arrow, above its tip";
  EXPECT_GT(velmo_test::inkPixels(*picture, ui::Rect(head.minX(), head.minY(), head.width(), 8), red), 20)
      << "the head's top beside the arrow";
  EXPECT_EQ(velmo_test::inkPixels(*picture, ui::Rect(bubble.minX(), head.minY(), bubble.width(), 8), white),
            velmo_test::inkPixels(*picture, ui::Rect(head.midX() - 8, head.minY(), 16, 8), white))
      << "under the bubble only the arrow is white";

  run("tap " + at({tip.x, tip.y - 4}));
  ASSERT_TRUE(waitForScreen("#stores.page")) << program->screen();
}

// --- A photo just sent in the room.

TEST_F(ProgramSeenAndTappedTest, APhotoJustSentInTheRoomOpensInTheBrowserAndAVoiceJustSentForwards) {
  start();
  logInAsDemo();
  run("open FriendListViewController");
  ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
  run("back");
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  run("tap #inputBar.multiMedia");
  run("tap [icon_chatpanel_photo]");
  run("pick photo street.png");
  run("wait 2");
  std::string printed = run("tap #message.last");
  EXPECT_TRUE(shows(printed, "张图片\"")) << "the image browser\n" << printed;
  run("back");

  run("tap #inputBar.voice");
  run("mic tone");
  run("hold #inputBar.holdToTalk 3");
  run("mic silence");
  run("wait 2");
  run("longpress #message.last");
  printed = run("menu 转发");
  printed += run("tap 李雷");
  printed += run("wait 2");
  EXPECT_FALSE(shows(printed, ChatBaseViewController::kVoiceStillSendingText)) << printed;
  EXPECT_TRUE(shows(program->screen(), "\"李雷\"")) << "the single chat opened\n" << program->screen();
}

// --- Smaller things.

TEST_F(ProgramSeenAndTappedTest, TheMessagesListsPlaceRowShowsTheMapPicture) {
  start();
  run("messages");
  run("swipe up");
  run("swipe up");
  auto row = ui::findByAccessibilityId("message.6");
  ASSERT_TRUE(row) << program->screen();
  auto address = ui::findByText("深圳市南山区科技园");
  ASSERT_TRUE(address) << program->screen();
  const auto picture = saved("messages");
  ASSERT_TRUE(picture);
  // The picture above the address band: the map's streets and the red pin, not a black box.
  const ui::Rect band = inWindow(*address);
  const ui::Rect map(band.minX(), band.minY() - 70, band.width(), 60);
  const auto streets = [](const ui::Color& c) {
    return std::abs(c.red255() - 104) < 12 && std::abs(c.green255() - 128) < 12 && std::abs(c.blue255() - 140) < 12;
  };
  const auto pin = [](const ui::Color& c) { return c.red255() > 180 && c.green255() < 100 && c.blue255() < 100; };
  EXPECT_GT(velmo_test::inkPixels(*picture, map, streets), 400);
  EXPECT_GT(velmo_test::inkPixels(*picture, map, pin), 40);
  EXPECT_EQ(velmo_test::inkPixels(*picture, map, velmo_test::darkerThan(0.15)), 0);
}

TEST_F(ProgramSeenAndTappedTest, TheEmptyYearChartsWordsAreNotStruckThrough) {
  start();
  run("open HealthHomeViewController");
  run("wait 2");
  run("tap 年");
  run("wait 2");
  auto health = shown<HealthHomeViewController>();
  ASSERT_TRUE(health);
  auto empty = health->emptyLabel();
  ASSERT_FALSE(empty->isHidden()) << program->screen();
  ASSERT_EQ(empty->text(), "暂无体重数据");
  auto chart = ui::findByAccessibilityId("health.chart");
  auto grid = std::dynamic_pointer_cast<DYGridView>(chart);
  ASSERT_TRUE(grid);
  const auto target = grid->targetLine();
  ASSERT_TRUE(target);
  const ui::Rect words = inWindow(*empty);
  const ui::Rect plot = inWindow(*grid);
  const double lineY = plot.minY() + target->from.y;
  ASSERT_GE(lineY, words.minY()) << "the target runs at the words' height";
  ASSERT_LE(lineY, words.maxY());

  const auto picture = saved("health");
  ASSERT_TRUE(picture);
  const auto red = [](const ui::Color& c) { return c.red255() > 150 && c.green255() < 110 && c.blue255() < 110; };
  const auto grey = velmo_test::darkerThan(0.85);
  EXPECT_GT(velmo_test::inkPixels(*picture, words, grey), 100) << "the words";
  EXPECT_EQ(velmo_test::inkPixels(*picture, words, red), 0) << "no target line through the words";
  // The grid's upright lines stop at the words' patch: its top and bottom rows, above and below the glyphs,
  // are the chart's white.
  EXPECT_EQ(velmo_test::inkPixels(*picture, ui::Rect(words.minX(), words.minY(), words.width(), 1), grey), 0);
  EXPECT_EQ(velmo_test::inkPixels(*picture, ui::Rect(words.minX(), words.maxY() - 1, words.width(), 1), grey), 0);
  // The target line still runs on either side.
  EXPECT_GT(velmo_test::inkPixels(*picture, ui::Rect(plot.minX(), lineY - 1, words.minX() - plot.minX(), 2), red), 20);
}

// The scale's binding is answered by two alerts at once, its upload's and its reading's: the phone shows one over one
// dim (the screen's grey 245 dimmed once to 147, not twice to 88), and the next when that one is answered.
TEST_F(ProgramSeenAndTappedTest, TheScalesTwoAnswersShowOneAtATimeOverOneDim) {
  start();
  logInAsDemo();
  run("open HealthHomeViewController");
  run("wait 2");
  run("tap #health.scan");
  run("wait 1");
  run("scan " + (std::filesystem::path(VELMO_SOURCE_DIR) / "devices" / "scale-code.png").string());
  ASSERT_TRUE(shows(run("tap 确定"), "找到MAC值为")) << program->screen();
  run("tap 确定");
  const auto alerts = [](const std::string& printed) {
    size_t count = 0;
    for (size_t at = printed.find("AlertView ("); at != std::string::npos; at = printed.find("AlertView (", at + 1)) {
      ++count;
    }
    return count;
  };
  const auto dimOnce = [this](const char* name) {
    const auto picture = saved(name);
    ASSERT_TRUE(picture);
    for (const ui::Point at : {ui::Point{5, 100}, ui::Point{160, 150}, ui::Point{315, 520}}) {
      EXPECT_TRUE(velmo_test::isColour(picture->colorAtPoint(at), 147, 147, 147, 2)) << at.x << "," << at.y;
    }
  };
  std::string printed = run("wait 2");
  EXPECT_EQ(alerts(printed), 1u) << printed;
  EXPECT_TRUE(shows(printed, "\"扫码接口返回数据 result ：1\"")) << printed;
  EXPECT_FALSE(shows(printed, "扫码后获取当前数据成功")) << printed;
  dimOnce("upload");

  printed = run("tap 确定");
  EXPECT_EQ(alerts(printed), 1u) << printed;
  EXPECT_TRUE(shows(printed, "扫码后获取当前数据成功 result ：height = 172")) << printed;
  dimOnce("reading");
  EXPECT_EQ(alerts(run("tap 确定")), 0u);
}

TEST_F(ProgramSeenAndTappedTest, AStoresWholeNameStandsInItsPageBarBetweenTheMarks) {
  start();
  openTheMap();
  run("pan #map -1840 0");
  ASSERT_TRUE(waitForScreen("#map.pin.1")) << program->screen();
  run("tap #map.pin.0");
  run("tap #map.callout");
  ASSERT_TRUE(waitForScreen("#stores.page")) << program->screen();
  run("wait 2");
  auto page = shown<StroesListController>();
  ASSERT_TRUE(page);
  auto titleView = std::dynamic_pointer_cast<StorePageTitleView>(page->navigationItem().titleView());
  ASSERT_TRUE(titleView);
  const auto& label = titleView->titleLabel();
  ASSERT_EQ(label->text(), "Velmo咖啡(福田店)");
  EXPECT_TRUE(shows(program->screen(), "\"Velmo咖啡(福田店)\"")) << program->screen();
  // Whole, and clear of the close mark on its left and the share mark on its right.
  const ui::Rect title = inWindow(*label);
  EXPECT_GE(title.width(), label->sizeThatFits({0, 0}).width);
  const ui::Rect close = inWindow(*page->closeButton()->imageView());
  const ui::Rect share = inWindow(*page->shareButton()->imageView());
  ASSERT_FALSE(page->shareButton()->isHidden());
  EXPECT_GE(title.minX(), close.maxX());
  EXPECT_LE(title.maxX(), share.minX());

  const auto picture = saved("store");
  ASSERT_TRUE(picture);
  const auto ink = velmo_test::lighterThan(0.8);
  const auto runs = velmo_test::inkRuns(
      *picture, ui::Rect(close.maxX() + 1, title.minY(), share.minX() - close.maxX() - 2, title.height()), ink, 12);
  ASSERT_FALSE(runs.empty());
  EXPECT_GE(runs.back().second - runs.front().first, title.width() - 6) << "the whole name is drawn";
}

// --- A selected pin near the map's edges.

// The frame a printed screen gives the view of that id, in its superview: x, y, width and height.
std::vector<double> printedFrameOf(const std::string& printed, const std::string& id) {
  const size_t at = printed.find(" " + id);
  if (at == std::string::npos) return {};
  const size_t line = printed.rfind('\n', at) + 1;
  const size_t open = printed.find('(', line);
  const size_t close = printed.find(')', open);
  if (open == std::string::npos || close == std::string::npos || close > at) return {};
  std::vector<double> frame;
  std::istringstream numbers(printed.substr(open + 1, close - open - 1));
  for (std::string part; std::getline(numbers, part, ',');) frame.push_back(std::stod(part));
  return frame;
}

// A pin selected near the map's edge, under the bar after `pan #map 0 -200` or at the screen's right edge: the map
// moves so that the pin's whole callout shows, in the screen text and in the picture, its arrow still on the pin.
TEST_F(ProgramSeenAndTappedTest, TheMapMovesSoThatASelectedPinsWholeCalloutShows) {
  start();
  constexpr double kMargin = platform::location::MapView::kCalloutEdgeMargin;
  for (const bool right : {false, true}) {
    SCOPED_TRACE(right ? "at the right edge" : "under the bar");
    openTheMap();
    auto pin = ui::findByAccessibilityId("map.pin.0");
    ASSERT_TRUE(pin);
    const ui::Rect before = inWindow(*pin);
    run(right ? "pan #map " + std::to_string(static_cast<int>(306 - before.midX())) + " 0" : "pan #map 0 -200");
    const ui::Rect moved = inWindow(*ui::findByAccessibilityId("map.pin.0"));
    if (right) {
      ASSERT_GT(moved.midX(), 300) << program->screen();
    } else {
      ASSERT_LT(moved.minY(), 64 + 60) << "the callout would reach under the bar\n" << program->screen();
    }

    const std::string printed = run("tap #map.pin.0");
    EXPECT_TRUE(shows(printed, "\"Velmo咖啡(科技园店)\"")) << printed;
    const auto frame = printedFrameOf(printed, "#map.callout");
    ASSERT_EQ(frame.size(), 4u) << printed;
    EXPECT_GE(frame[0], kMargin) << printed;
    EXPECT_GE(frame[1], kMargin) << printed;
    EXPECT_LE(frame[0] + frame[2], 320 - kMargin) << printed;

    auto map = shown<AllShopsMapViewController>()->mapView();
    auto callout = map->calloutView();
    ASSERT_TRUE(callout);
    const ui::Rect bubble = inWindow(*callout);
    const ui::Rect head = inWindow(*ui::findByAccessibilityId("map.pin.0"));
    EXPECT_GE(bubble.minY(), 64 + kMargin);
    EXPECT_LE(bubble.maxX(), 320 - kMargin);
    EXPECT_NEAR(bubble.midX(), head.midX(), 1e-6) << "the arrow still points at the pin";
    EXPECT_NEAR(bubble.maxY(), head.minY() + 8, 1e-6);

    const auto picture = saved(right ? "right" : "top");
    ASSERT_TRUE(picture);
    std::shared_ptr<ui::Label> name;
    for (const auto& part : callout->subviews()) {
      auto label = std::dynamic_pointer_cast<ui::Label>(part);
      if (label && label->text() == "Velmo咖啡(科技园店)") name = label;
    }
    ASSERT_TRUE(name);
    const ui::Rect words = inWindow(*name);
    const auto runs = velmo_test::inkRuns(*picture, words, velmo_test::darkerThan(0.5), 12);
    ASSERT_FALSE(runs.empty());
    EXPECT_GE(runs.back().second - runs.front().first, name->sizeThatFits({0, 0}).width - 6)
        << "the whole name is drawn";
    const auto white = [](const ui::Color& c) { return c.red255() > 250 && c.green255() > 250 && c.blue255() > 250; };
    const ui::Rect bubbleTop(bubble.minX() + 8, bubble.minY() + 1, bubble.width() - 16, 2);
    EXPECT_GT(velmo_test::pixelsIn(*picture, bubbleTop, white), 0.95 * 4 * 2 * bubbleTop.width())
        << "the bubble's top is drawn, not the bar";
    run("back");
  }
}

// --- What the artwork shows.

// The phone contacts' index begins with the table index's search mark, a magnifier in the index's colour, which the
// screen reads "[search]": not the character "搜".
TEST_F(ProgramSeenAndTappedTest, ThePhoneContactsIndexBeginsWithTheSearchMark) {
  start();
  toPhoneContacts();
  run("tap 好");
  ASSERT_TRUE(waitForScreen("\"单田\"")) << program->screen();
  const std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "\"[search] 未 A B C")) << screen;
  EXPECT_FALSE(shows(screen, "搜 未")) << screen;

  std::shared_ptr<ui::View> index;
  ui::forEachView(ui::Application::shared().keyWindow().get(), ui::Search::VisibleOnly, [&](ui::View& view) {
    if (view.visibleText().starts_with("[search] ")) index = view.weak_from_this().lock();
    return !index;
  });
  ASSERT_TRUE(index);
  const ui::Rect strip = inWindow(*index);
  constexpr double kTitles = 30;  // the mark, 未, A to Z, # and 已
  const double pitch = std::min(ui::TableView::kSectionIndexPitch, strip.height() / kTitles);
  const ui::Point slot{strip.midX(), strip.minY() + (strip.height() - pitch * kTitles) / 2 + pitch / 2};
  // The ring stands a little up and to the left of the slot's middle, its handle to the lower right.
  const double size = std::min(pitch, 11.0);
  const ui::Point ring{slot.x - size * 0.1, slot.y - size * 0.1};
  const double radius = size * 0.3;
  const auto picture = saved("contacts");
  ASSERT_TRUE(picture);
  const auto ink = velmo_test::darkerThan(0.6);
  const auto around = [](ui::Point p) { return ui::Rect(p.x - 0.75, p.y - 0.75, 1.5, 1.5); };
  for (const ui::Point& edge :
       {ui::Point{ring.x - radius, ring.y}, ui::Point{ring.x + radius, ring.y}, ui::Point{ring.x, ring.y - radius},
        ui::Point{ring.x, ring.y + radius}, ui::Point{slot.x + size * 0.38, slot.y + size * 0.38}}) {
    EXPECT_GT(velmo_test::inkPixels(*picture, around(edge), ink), 0) << edge.x << "," << edge.y;
  }
  EXPECT_EQ(velmo_test::inkPixels(*picture, around(ring), ink), 0) << "the ring is hollow";
}

// The nearby stores' ratings: a whole star is drawn filled and a half star half filled, where the empty star is an
// outline (湘味小馆's four and a half stars).
TEST_F(ProgramSeenAndTappedTest, AWholeStarIsDrawnFilledAndAHalfStarHalfFilled) {
  start();
  run("tap 发现");
  run("tap 附近商家");
  ASSERT_TRUE(waitForScreen("\"湘味小馆\"")) << program->screen();
  std::shared_ptr<NearStoreCell> cell;
  for (auto view = ui::findByText("湘味小馆"); view && !cell; view = view->superview()) {
    cell = std::dynamic_pointer_cast<NearStoreCell>(view);
  }
  ASSERT_TRUE(cell);
  const auto& stars = cell->starImageViewArray();
  const auto picture = saved("stars");
  ASSERT_TRUE(picture);
  const auto orange = [](const ui::Color& c) {
    return c.red255() > 200 && c.green255() > 110 && c.green255() < 190 && c.blue255() < 90;
  };
  // A point of the star's inside: across by `x` and down by `y` of its picture.
  const auto inside = [&](size_t star, double x, double y) {
    const ui::Rect r = inWindow(*stars[star]);
    return picture->colorAtPoint({r.minX() + x * r.width(), r.minY() + y * r.height()});
  };
  for (size_t star = 0; star < 4; ++star) {
    EXPECT_EQ(stars[star]->image()->name(), NearStoreCell::kFullStar);
    EXPECT_TRUE(orange(inside(star, 0.5, 0.55))) << "whole star " << star << " is filled";
  }
  EXPECT_EQ(stars[4]->image()->name(), NearStoreCell::kHalfStar);
  EXPECT_TRUE(orange(inside(4, 0.3, 0.55))) << "the half star's left half is filled";
  EXPECT_FALSE(orange(inside(4, 0.62, 0.55))) << "and its right half is not";
  EXPECT_FALSE(orange(inside(4, 0.5, 0.12))) << "no upright line at its middle";
}

// The hold-to-talk button is drawn within its rounded frame only: the bar's top line runs on above it and the voice
// button's ring beside it shows whole.
TEST_F(ProgramSeenAndTappedTest, TheHoldToTalkButtonLeavesTheBarsTopLineAndTheVoiceButtonsRingShowing) {
  start();
  run("chatkit");
  run("tap #inputBar.voice");
  auto hold = ui::findByAccessibilityId("inputBar.holdToTalk");
  auto voice = ui::findByAccessibilityId("inputBar.voice");
  ASSERT_TRUE(hold && voice);
  ASSERT_GT(hold->alpha(), 0.99) << program->screen();
  const ui::Rect bar = inWindow(*hold->superview());
  const ui::Rect button = inWindow(*hold);
  const ui::Rect ring = inWindow(*voice);
  ASSERT_GT(button.maxX(), ring.minX() + 3) << "the button's frame reaches over the ring's left edge";
  const auto picture = saved("hold");
  ASSERT_TRUE(picture);
  const auto line = [](const ui::Color& c) { return velmo_test::isColour(c, 210, 210, 210, 12); };
  const ui::Rect top(button.minX() + 10, bar.minY(), button.width() - 20, 1);
  EXPECT_GT(velmo_test::pixelsIn(*picture, top, line), 0.95 * 2 * 2 * top.width())
      << "the bar's top line above the button";
  const auto grey = [](const ui::Color& c) { return c.red255() < 200 && c.red255() > 120; };
  const int left = velmo_test::pixelsIn(*picture, {ring.minX() + 1.5, ring.midY() - 4, 3, 8}, grey);
  const int right = velmo_test::pixelsIn(*picture, {ring.maxX() - 4.5, ring.midY() - 4, 3, 8}, grey);
  EXPECT_GT(right, 10) << "the ring's right edge";
  EXPECT_NEAR(left, right, 2) << "its left edge as whole as its right";
}

}  // namespace
