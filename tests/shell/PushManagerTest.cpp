/*
 * Checks how PushManager and the AppDelegate handle remote notifications, with the app running in
 * a test process against a fake backend. PushFixture puts the device on cellular, points both
 * service base URLs at the fake backend and records the version defaults. It also scripts the
 * token upload to succeed once and then fail. Each test then launches the app through a
 * RecordingDelegate and checks what reaches the two message tables, the sound player, the tab bar,
 * the installation and the badges. Registration is checked once per system version, with the
 * device profile set before the launch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/network/PushMessageModel.h"
#include "core/session/DeviceUDID.h"
#include "core/session/UserManager.h"
#include "core/storage/DBHelper.h"
#include "platform/backend/HostedBackend.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/media/AudioPlayer.h"
#include "platform/push/PushInstallation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/storage/Database.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/MainTabBarController.h"
#include "shell/PushManager.h"
#include "support/FakeBackend.h"
#include "support/TestProcess.h"
#include "views/BaseViewController.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::Reply;

namespace {


// Builds a payload with every field the manager reads. The type key is added only when one is
// given, and it may be a number or a text, so a test can show that both spellings are handled.
Json payload(const std::string& id, std::optional<Json> type = std::nullopt) {
  Json p = {{"ID", id},
            {"LogoUrl", "http://x/logo.png"},
            {"MessageTitle", "周末咖啡"},
            {"aps", {{"alert", "买一送一"}}},
            {"Coord", "22.54,113.94"}};
  if (type) p["type"] = *type;
  return p;
}

// Counts the two-step registration's middle step, which systems before 8.0 skip.
class RecordingDelegate : public AppDelegate {
 public:
  // Counts the call and then forwards it to the real delegate, so the registration still carries
  // on to the token.
  void didRegisterUserNotificationSettings(ui::Application& application, int types) override {
    ++settingsAnswers;
    AppDelegate::didRegisterUserNotificationSettings(application, types);
  }
  // Read after launch() and compared with each registration case's expected count.
  int settingsAnswers = 0;
};

class PushFixture : public velmo_test::ProcessTest {
 protected:
  // Everything here runs before launch(), so the app starts up already seeing this network, these
  // hosts, these defaults and the scripted upload replies.
  PushFixture() {
    registerCoreReplyModels();
    // On cellular: calls go out, and no WiFi wake-up pulls the list on its own.
    platform::Device::current().updateProfile(
        [](platform::DeviceProfile& p) { p.reachability = platform::NetworkReachability::Cellular; });
    // Both the app server and the router go to the same fake backend, so every call a test makes
    // can be scripted and counted there.
    for (const char* name : {"APP_SERVER_BASE_URL", "ROUTER_BASE_URL"}) {
      platform::Settings::shared().override(name, backend.baseUrl());
    }
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString(*platform::Bundle::main().infoString("CFBundleShortVersionString"), "appVersion");
    defaults.setString(*platform::Bundle::main().infoString("CFBundleVersion"), "appBuild");
    // The token upload of the launch succeeds; a second one fails.
    backend.on("POST", "/app/pushregister",
               std::vector<Reply>{Reply::json(R"({"msg":"ok"})"), Reply::text("down", 500)});
  }
  // Background work must finish before the loop's queue is dropped, so that nothing started by the
  // test runs after the fixture is gone.
  ~PushFixture() override {
    app.process().waitForBackgroundWork();
    app.loop().clear();
  }

  // Each launch installs a fresh RecordingDelegate, so settingsAnswers counts only this launch.
  void launch() {
    delegate = std::make_shared<RecordingDelegate>();
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().launch();
    app.runUntilIdle();
    // A launch that is not the first makes no tables; the first launch did.
    DBHelper::instance().upgradeDB();
  }

  // Returns null when the tab at that index does not hold a navigation controller.
  std::shared_ptr<ui::NavigationController> tab(size_t index) {
    return std::dynamic_pointer_cast<ui::NavigationController>(delegate->tabBarController()->viewControllers()[index]);
  }

  velmo_test::FakeBackend backend;
  std::shared_ptr<RecordingDelegate> delegate;
};

class PushManagerTest : public PushFixture {
 protected:
  // Every test here starts from a finished launch, so the launch's own token upload takes the
  // first scripted pushregister reply.
  PushManagerTest() { launch(); }
};

// Five payloads go in and four rows come out, two in each table. Inbox rows carry mid "0" and
// discount rows carry no mid. Delivering ID 7 again after it was marked read still leaves one row
// for it, and the row keeps its read mark.
TEST_F(PushManagerTest, PayloadsAreStoredByTypeAndAReceivedOneKeepsItsReadMark) {
  auto& manager = PushManager::instance();
  manager.handlePushInfo(payload("7"));
  manager.handlePushInfo(payload("8", 2));
  manager.handlePushInfo(payload("9", 1));
  manager.handlePushInfo(payload("10", "1"));
  Json missing = payload("11");
  // Leaves aps present but without its alert.
  missing["aps"].erase("alert");
  manager.handlePushInfo(missing);

  auto& db = DBHelper::instance();
  const auto messages = db.getAllPushMessage();
  ASSERT_EQ(messages.size(), 2u);
  for (const auto& m : messages) EXPECT_EQ(m.mid, "0");
  const auto discounts = db.getAllDiscountMesage();
  ASSERT_EQ(discounts.size(), 2u);
  EXPECT_FALSE(discounts[0].mid);
  EXPECT_EQ(db.findPushInfoById("7", "messageInfo").alert, "买一送一");
  EXPECT_EQ(db.findPushInfoById("7", "messageInfo").geo, "22.54,113.94");

  // The arguments are the table, the key column and the key value.
  db.maskMessageAsRead("messageInfo", "ID", "7");
  manager.handlePushInfo(payload("7"));
  EXPECT_EQ(db.getAllPushMessage().size(), 2u) << "one row per ID";
  EXPECT_TRUE(db.findPushInfoById("7", "messageInfo").isReading);
}

// Tab 2 is selected and tab 0 gets a second screen, so an opened push can be seen both switching
// the tab and popping tab 0 back to its root.
TEST_F(PushManagerTest, ActivePushSoundsWhileAnOpenedOneLandsOnTabZero) {
  auto tabs = delegate->tabBarController();
  tabs->setSelectedIndex(2);
  tab(0)->pushViewController(std::make_shared<BaseViewController>(), false);
  app.runUntilIdle();

  // Arriving while the app is active plays the sound and leaves the selected tab alone.
  ui::Application::shared().receiveRemoteNotification(payload("1"));
  auto player = PushManager::instance().audioPlayer();
  ASSERT_TRUE(player);
  EXPECT_TRUE(player->isPlaying());
  ui::Application::shared().receiveRemoteNotification(payload("3"));
  EXPECT_EQ(player->plays(), 1) << "a sound still playing is not started again";
  EXPECT_EQ(tabs->selectedIndex(), 2u) << "no tab change while in front";
  app.advance(1s);

  // A push received in the background counts as one the user opened. It makes no sound, brings tab
  // 0 to front at its root and leaves the app active. All three pushes (1, 3 and 2) are stored
  // whatever the app's state was.
  ui::Application::shared().enterBackground();
  ui::Application::shared().receiveRemoteNotification(payload("2"));
  EXPECT_EQ(player->plays(), 1) << "no sound for an opened push";
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  EXPECT_EQ(tab(0)->viewControllers().size(), 1u) << "tab 0 at its root";
  EXPECT_EQ(DBHelper::instance().getAllPushMessage().size(), 3u);
  EXPECT_EQ(ui::Application::shared().applicationState(), ui::ApplicationState::Active);
}

// The first reply holds IDs 40 and 41, where 41 has no timestamp and is still stored. The second
// pull sends since_id "41", the newest stored ID, and gets an empty list, which stores nothing and
// posts no reload.
TEST_F(PushManagerTest, ListPullSendsTheNewestIdAndAnnouncesOnlyWhatItStored) {
  int reloads = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      PushManager::kReloadNotification, [&](const platform::Notification&) { ++reloads; });
  backend.on("POST", "/app/statuses/home_timeline",
             std::vector<Reply>{Reply::json(R"({"Data":[{"id":"40","mid":"40","title":"a","timestamp":"1765503000"},)"
                                            R"({"id":"41","mid":"41","title":"b"}]})"),
                                Reply::json(R"({"Data":[]})")});
  PushManager::instance().loadPushMessagesList();
  ASSERT_TRUE(app.runUntil([&] { return reloads == 1; }));
  EXPECT_FALSE(backend.lastRequest()->formValue("since_id")) << "an empty database sends no since_id";
  EXPECT_EQ(DBHelper::instance().getAllPushMessage().size(), 2u);

  PushManager::instance().loadPushMessagesList();
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/app/statuses/home_timeline").size() == 2; }));
  // Lets the empty reply be handled fully before the test checks that no second reload came.
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(backend.lastRequest()->formValue("since_id"), "41");
  EXPECT_EQ(reloads, 1) << "an empty pull announces nothing";
}

TEST_F(PushManagerTest, APulledPageIsStoredWholeOrNotAtAll) {
  // Builds a list page whose items use each ID both as id and as mid, all with one title.
  auto pageOf = [](std::vector<std::string> idList, const std::string& title) {
    PushMessageListModel page;
    for (auto& id : idList) {
      PushMessageModel item;
      item.id = id;
      item.mid = id;
      item.title = title;
      page.Data.push_back(std::move(item));
    }
    return page;
  };
  // The count returned is the number of items stored: 2 for this page.
  ASSERT_EQ(PushManager::storePushMessageList(pageOf({"1", "2"}, "old")), 2u);
  DBHelper::instance().maskMessageAsRead("messageInfo", "ID", "2");
  {
    // The table refuses one row of the next page, as a full disk would refuse the page's last write.
    auto file = platform::storage::Database::open(DBHelper::instance().filePath(), {});
    ASSERT_TRUE(file);
    ASSERT_TRUE(
        file->execute("CREATE TRIGGER refuse BEFORE INSERT ON messageInfo WHEN NEW.ID = '5' "
                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  }
  // Of the five items, the fourth (ID 5) is refused. Everything before it goes back as well: the
  // inserts of 3 and 4 and the update of 2. So the call reports 0.
  EXPECT_EQ(PushManager::storePushMessageList(pageOf({"3", "2", "4", "5", "6"}, "new")), 0u) << "nothing stored";
  const auto inbox = DBHelper::instance().getAllPushMessage();
  ASSERT_EQ(inbox.size(), 2u);
  // Because the newest stored ID is still 2, the next pull's since_id asks for the failed page
  // again.
  EXPECT_EQ(DBHelper::instance().getMaxPushInfoId(), "2") << "the next pull asks for the whole page again";
  EXPECT_TRUE(DBHelper::instance().findPushInfoById("2", "messageInfo").isReading);
  EXPECT_EQ(DBHelper::instance().findPushInfoById("2", "messageInfo").MessageTitle, "old")
      << "its update went back too";
}

// Waits for the upload made at launch, because the installation and the defaults are only checked
// once it has been answered.
TEST_F(PushManagerTest, DeviceTokenGoesToTheInstallationAndTheServer) {
  ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/app/pushregister").size() == 1; }));
  ASSERT_TRUE(app.settle());
  auto& installation = platform::push::PushInstallation::currentInstallation();
  ASSERT_TRUE(installation.deviceToken());
  EXPECT_EQ(*installation.deviceToken(), "5e1a7c029b44d013");
  EXPECT_EQ(installation.objectForKey("deviceUuid"), DeviceUDID::UDID());
  EXPECT_EQ(installation.objectForKey("mac"), DeviceUDID::UDID());
  EXPECT_GE(installation.saves(), 1);
  // UserManager holds the token as eight raw bytes, not as text.
  EXPECT_EQ(UserManager::instance().deviceToken(), std::string("\x5e\x1a\x7c\x02\x9b\x44\xd0\x13", 8));
  EXPECT_EQ(backend.requestsTo("/app/pushregister").front().jsonField("pushid"), "5e1a7c029b44d013");
  // The updateDeviceToken default is written only after the server accepts the upload.
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("updateDeviceToken"), "5e1a7c029b44d013");
  EXPECT_EQ(UserManager::instance().pushIdRegisterStatus(), "上传pushId到后台服务器-成功！");

  // This second upload gets the scripted 500. It clears the stored default, records the failure
  // status and logs a second event after the first.
  delegate->updateDeviceToken();
  app.runUntil([&] { return backend.requestsTo("/app/pushregister").size() == 2; });
  ASSERT_TRUE(app.settle());
  EXPECT_FALSE(platform::UserDefaults::standard().stringForKey("updateDeviceToken"));
  EXPECT_EQ(UserManager::instance().pushIdRegisterStatus(), "上传pushId到后台服务器-失败！");
  const auto events = platform::backend::HostedBackend::shared().events();
  EXPECT_EQ(events, (std::vector<std::string>{"上传pushId成功", "上传pushId失败"}));
}

// What the push service could never send: each payload is dropped whole, before sound, storage or routing.
TEST_F(PushManagerTest, MalformedPayloadsLeaveNoTraceAndMakeNoSound) {
  // 5000 characters is over the length limit, while the 4096-character title further down still
  // passes.
  const std::string huge(5000, 'x');
  // Changes one field of a valid payload, so each case differs from a storable push by that field
  // alone.
  auto with = [](const char* key, Json value) {
    Json p = payload("5");
    p[key] = std::move(value);
    return p;
  };
  struct Case {
    std::string name;
    Json payload;
  };
  const std::vector<Case> cases = {
      {"not an object", Json::array({1, 2})},
      {"a text", Json("ID")},
      {"empty", Json::object()},
      {"no ID",
       [] {
         Json p = payload("5");
         p.erase("ID");
         return p;
       }()},
      {"null ID", with("ID", nullptr)},
      {"ID as object", with("ID", Json({{"a", 1}}))},
      {"ID as list", with("ID", Json::array({"5"}))},
      {"ID as flag", with("ID", true)},
      {"title as list", with("MessageTitle", Json::array())},
      {"logo as object", with("LogoUrl", Json::object())},
      {"Coord as flag", with("Coord", false)},
      {"aps as text", with("aps", "买一送一")},
      {"alert as object", with("aps", Json({{"alert", {{"body", "买一送一"}}}}))},
      {"huge title", with("MessageTitle", huge)},
      {"huge alert", with("aps", Json({{"alert", huge}}))},
      {"huge ID", with("ID", huge)},
  };
  auto tabs = delegate->tabBarController();
  tabs->setSelectedIndex(2);
  auto& application = ui::Application::shared();
  // Each bad payload arrives twice: once while the app is active, where a good one would sound,
  // and once after going to the background, where a good one would switch tabs.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    application.receiveRemoteNotification(c.payload);
    application.enterBackground();
    application.receiveRemoteNotification(c.payload);
    EXPECT_EQ(tabs->selectedIndex(), 2u) << "an opened bad payload changes no tab";
  }
  // None of the 32 deliveries played a sound or stored a row.
  auto player = PushManager::instance().audioPlayer();
  ASSERT_TRUE(player);
  EXPECT_EQ(player->plays(), 0);
  EXPECT_TRUE(DBHelper::instance().getAllPushMessage().empty());
  EXPECT_TRUE(DBHelper::instance().getAllDiscountMesage().empty());

  // Numbers are what the service may send for any field, and a text at the limit still passes.
  Json numbers = payload("0");
  numbers["ID"] = 12;
  numbers["Coord"] = 22.5;
  numbers["MessageTitle"] = std::string(4096, 'y');
  // Numbers are stored as their text: ID 12 becomes "12" and Coord 22.5 becomes "22.5". The
  // 4096-character title is kept whole.
  PushManager::instance().handlePushInfo(numbers);
  const auto stored = DBHelper::instance().findPushInfoById("12", "messageInfo");
  EXPECT_EQ(stored.ID, "12");
  EXPECT_EQ(stored.geo, "22.5");
  EXPECT_EQ(stored.MessageTitle->size(), 4096u);
}

// The system calls the variant with a completion handler when it has one; both variants count an app open.
TEST_F(PushManagerTest, BothDeliveriesStoreTrackAnOpenAndTheHandlerHearsNewData) {
  // Inside this test, backend means the hosted backend singleton, which hides the fixture's fake
  // server of the same name.
  auto& backend = platform::backend::HostedBackend::shared();
  const int opensBefore = backend.appOpens();
  std::vector<int> results;
  // The handler has already been called once, with 1, by the time the delivery returns.
  ui::Application::shared().receiveRemoteNotification(payload("21"), [&](int result) { results.push_back(result); });
  EXPECT_EQ(results, std::vector<int>{1});
  EXPECT_EQ(backend.appOpens(), opensBefore + 1);
  // Calls the delegate's variant without a completion handler directly, and it too counts an app
  // open and stores its payload.
  delegate->didReceiveRemoteNotification(ui::Application::shared(), payload("22"));
  EXPECT_EQ(backend.appOpens(), opensBefore + 2);
  EXPECT_EQ(DBHelper::instance().getAllPushMessage().size(), 2u);
}

// Discount rows are keyed by idstr ("d1"), not by id ("99"). They take cover_pic as LogoUrl and
// text as alert, and they keep no mid even though the reply carries one. They are never written to
// the inbox table.
TEST_F(PushManagerTest, DiscountPullStoresUnderIdstrAndAnnouncesOnlyAList) {
  int reloads = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      PushManager::kReloadNotification, [&](const platform::Notification&) { ++reloads; });
  const std::string envelope = R"({"successCount":"1","errorCount":"0","errInfoList":[],"data":)";
  // The three replies are one item, then an empty list, then a 500.
  backend.on("POST", "/forward/api/rest/router",
             std::vector<Reply>{Reply::json(envelope + R"([{"idstr":"d1","id":"99","mid":"5","title":"满减",)"
                                                       R"("cover_pic":"http://x/c.png","text":"满100减20",)"
                                                       R"("geo":"22.5,113.9","timestamp":"1765503000000"}]})"),
                                Reply::json(envelope + "[]}"), Reply::text("down", 500)});
  auto& manager = PushManager::instance();
  manager.loadPushDiscountMessageList();
  ASSERT_TRUE(app.runUntil([&] { return reloads == 1; }));
  const auto asked = backend.requestsTo("/forward/api/rest/router");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].formValue("method"), "tarka.router.elec.fence.push.message.get");
  const auto discounts = DBHelper::instance().getAllDiscountMesage();
  ASSERT_EQ(discounts.size(), 1u);
  EXPECT_EQ(discounts[0].ID, "d1");
  EXPECT_EQ(discounts[0].MessageTitle, "满减");
  EXPECT_EQ(discounts[0].LogoUrl, "http://x/c.png");
  EXPECT_EQ(discounts[0].alert, "满100减20");
  EXPECT_EQ(discounts[0].geo, "22.5,113.9");
  EXPECT_FALSE(discounts[0].mid);
  EXPECT_FALSE(discounts[0].isReading);
  EXPECT_TRUE(DBHelper::instance().getAllPushMessage().empty()) << "not an inbox notice";

  // Neither the empty list nor the failure posts a reload, and neither removes the stored discount
  // row.
  for (int i = 0; i < 2; ++i) {  // an empty list, then a failure
    manager.loadPushDiscountMessageList();
    ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/forward/api/rest/router").size() == size_t(2 + i); }));
  }
  ASSERT_TRUE(app.settle());
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(DBHelper::instance().getAllDiscountMesage().size(), 1u);
}

// Both badges are set while the app is in the background. Coming to the front zeroes both, and
// saves the installation exactly once more.
TEST_F(PushManagerTest, BecomingActiveClearsBothBadges) {
  auto& installation = platform::push::PushInstallation::currentInstallation();
  auto& application = ui::Application::shared();
  application.enterBackground();
  installation.setBadge(3);
  application.setApplicationIconBadgeNumber(4);
  const int saves = installation.saves();
  application.enterForeground();
  EXPECT_EQ(installation.badge(), 0);
  EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
  EXPECT_EQ(installation.saves(), saves + 1);
}

// One system version, whether the device can give a token, and how many settings answers the
// delegate should see.
struct RegistrationCase {
  std::string systemVersion;
  bool hasToken;
  int settingsAnswers;
};

// Lets googletest print a case readably when a check fails.
void PrintTo(const RegistrationCase& c, std::ostream* os) {
  *os << c.systemVersion << (c.hasToken ? "" : " without a token");
}

// Built on PushFixture, not PushManagerTest, so the device profile can change before the app
// launches.
class PushRegistrationTest : public PushFixture, public ::testing::WithParamInterface<RegistrationCase> {};

// Before 8.0 the app registers in one step; from 8.0 through the settings answer; either way for badge, sound
// and alert, and the token reaches the installation. A device that cannot register leaves everything as it was.
TEST_P(PushRegistrationTest, EachSystemRegistersItsWayAndAFailureIsQuiet) {
  const RegistrationCase& c = GetParam();
  // Has to come before launch(), because registration reads the system version and token when the
  // app starts.
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    p.systemVersion = c.systemVersion;
    if (!c.hasToken) p.pushToken.reset();
  });
  launch();
  EXPECT_EQ(ui::Application::shared().enabledNotificationTypes(), 7);
  EXPECT_EQ(delegate->settingsAnswers, c.settingsAnswers);
  auto& installation = platform::push::PushInstallation::currentInstallation();
  if (c.hasToken) {
    ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo("/app/pushregister").size() == 1; }));
    EXPECT_EQ(installation.deviceToken(), "5e1a7c029b44d013");
  } else {
    // With no token nothing is queued, so the test waits for the app to go quiet and then checks
    // that no upload happened.
    ASSERT_TRUE(app.settle());
    EXPECT_FALSE(installation.deviceToken());
    EXPECT_TRUE(backend.requestsTo("/app/pushregister").empty()) << "no token, no upload";
  }
}

// Names the cases from their version with the dots swapped for underscores, since googletest names
// allow only letters, digits and underscores. For example, "10.0" without a token becomes
// System10_0WithoutToken.
INSTANTIATE_TEST_SUITE_P(Systems, PushRegistrationTest,
                         ::testing::Values(RegistrationCase{"7.1.2", true, 0}, RegistrationCase{"8.1.2", true, 1},
                                           RegistrationCase{"10.0", false, 1}),
                         [](const ::testing::TestParamInfo<RegistrationCase>& info) {
                           std::string name = "System" + info.param.systemVersion;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return info.param.hasToken ? name : name + "WithoutToken";
                         });

}  // namespace
