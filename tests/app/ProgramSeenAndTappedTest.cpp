// What a person holding the phone meets, in the pictures `png` saves and the taps where things are drawn: the
// system's question for the address book, the map callout's arrow over its pin, a photo just sent that opens,
// the map of the place message, the empty weight chart's words and a store's whole name in its page's bar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ProgramFixture.h"
#include "ProgramPicture.h"
#include "app/ProgramParts.h"
#include "chat/ChatBaseViewController.h"
#include "health/DYGridView.h"
#include "health/HealthHomeViewController.h"
#include "merchants/AllShopsMapViewController.h"
#include "merchants/StorePageTitleView.h"
#include "merchants/StroesListController.h"
#include "platform/contacts/AddressBook.h"
#include "platform/location/MapView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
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

}  // namespace
