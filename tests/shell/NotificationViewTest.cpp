/*
 * Drives NotificationView, the inbox list, inside the root screen of a navigation stack. Notices
 * are written straight into the local database, and a fake backend answers the timeline pull. The
 * inbox lists stored notices not marked deleted, newest first, as soon as it is created. Drawing
 * it starts a pull that asks for notices after the newest stored ID, stores the answer and lists
 * the database again. Selecting, deleting and the reload notification all go through DBHelper, so
 * most checks cover both the rows and the stored marks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/storage/DBHelper.h"
#include "platform/device/Device.h"
#include "platform/json/Json.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewQuery.h"
#include "shell/MessageDetailsViewController.h"
#include "shell/NotificationView.h"
#include "shell/PushManager.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"
#include "views/BaseViewController.h"
#include "views/NotificationCell.h"
#include "views/ScrollViewPullKit.h"

namespace {

using namespace std::chrono_literals;
using velmo_test::Reply;

// Timeline endpoint the inbox posts its pull to.
constexpr const char* kListPath = "/app/statuses/home_timeline";

// A notice whose mid equals its ID, with no logo address, so the cell falls back to the
// failed-image icon. The date is a millisecond timestamp string, and later timestamps list first.
PushInfoModel notice(const std::string& id, const std::string& title, const std::string& date, bool read = false) {
  PushInfoModel n;
  n.ID = id;
  n.MessageTitle = title;
  n.alert = title + "的内容";
  n.LogoUrl = "";
  n.geo = "22.54,113.94";
  n.mid = id;
  n.date = date;
  n.isReading = read;
  return n;
}

std::vector<std::string> titles(const std::vector<PushInfoModel>& rows) {
  std::vector<std::string> out;
  // A row with no title shows as "?".
  for (const auto& r : rows) out.push_back(r.MessageTitle.value_or("?"));
  return out;
}

// The messages screen as the inbox sees it: the root of a navigation stack in the key window, its view below
// the navigation bar, with the inbox on it.
class NotificationViewTest : public velmo_test::UiTest {
 protected:
  NotificationViewTest() {
    registerCoreReplyModels();
    platform::Device::current().updateProfile(
        [](platform::DeviceProfile& p) { p.reachability = platform::NetworkReachability::Cellular; });
    NetworkStatus::set(NetworkStatus::kCellular);
    platform::Settings::shared().override("APP_SERVER_BASE_URL", backend.baseUrl());
    // The detail page a tapped notice opens comes from the same backend.
    platform::Settings::shared().override("PUSH_PAGE_BASE_URL", backend.baseUrl());
    // Creates or upgrades the tables before anything is stored.
    DBHelper::instance().upgradeDB();
    // The inbox's table is as high as the space between the navigation bar and the tab bar.
    screen->setEdgesForExtendedLayout(ui::RectEdge::None);
    stack = std::make_shared<ui::NavigationController>(screen);
    window->setRootViewController(stack);
  }
  ~NotificationViewTest() override { app.process().waitForBackgroundWork(); }

  static void store(const std::vector<PushInfoModel>& notices) {
    for (const auto& n : notices) {
      DBHelper::instance().insertPushInfo(n, "messageInfo");
      // A read notice gets its read mark by ID after the insert.
      if (n.isReading) DBHelper::instance().maskMessageAsRead("messageInfo", "ID", *n.ID);
    }
  }

  // Makes the inbox and puts it on the screen; its first pull starts at the drawing and asks 0.1 s later.
  std::shared_ptr<NotificationView> showInbox() {
    // 519 points high; the table inside it comes out 455 points high.
    auto inbox = NotificationView::initWithFrame({0, 0, 320, 519});
    inbox->setMessageViewController(screen);
    screen->view()->addSubview(inbox);
    return inbox;
  }

  // Runs a pull that was asked for until its answer is in and the header is back to normal.
  void finishPull(NotificationView& inbox, size_t requestsBefore) {
    // The pull asks 100 ms after it starts, so the clock must move before any request appears.
    app.advance(100ms);
    ASSERT_TRUE(app.runUntil([&] { return backend.requestsTo(kListPath).size() > requestsBefore; }));
    auto header = pull_kit::header(*inbox.notifyTableView());
    ASSERT_TRUE(app.runUntil([&] {
      // The header returns to normal over loop time, so each check moves the loop on by 300 ms
      // until it does.
      app.loop().advance(300ms);
      return header->state() == PullKitState::Normal;
    }));
  }

  NotificationCell& cellAt(NotificationView& inbox, long row) {
    // The cell the table gives for this row of section 0, cast to NotificationCell.
    auto cell = std::dynamic_pointer_cast<NotificationCell>(inbox.notifyTableView()->cellForRowAtIndexPath({0, row}));
    EXPECT_TRUE(cell) << "row " << row;
    return *cell;
  }

  velmo_test::FakeBackend backend;
  std::shared_ptr<BaseViewController> screen = std::make_shared<BaseViewController>();
  std::shared_ptr<ui::NavigationController> stack;
};

// Stored notices show as soon as the inbox exists, before any pull. Deleted ones are left out, and
// the rest are sorted by date, newest first. Unread titles are black, and every label of a read
// row is grey at white 0.761.
TEST_F(NotificationViewTest, TheStoredNoticesShowAtOnceNewestFirstWithReadOnesInGrey) {
  store({notice("1", "旧的已读", "1426039200000", true), notice("2", "新的未读", "1426122000000"),
         notice("3", "已删除", "1426125600000")});
  // Marked deleted in the database, so it never reaches the rows.
  DBHelper::instance().maskMessageAsDelete("messageInfo", "ID", "3");
  backend.on("POST", kListPath, Reply::json(R"({"Data":[]})"));

  auto inbox = showInbox();
  EXPECT_EQ(titles(inbox->rows()), (std::vector<std::string>{"新的未读", "旧的已读"})) << "before any pull";
  const auto& table = inbox->notifyTableView();
  // The 519-point inbox holds a 455-point table. Rows are 84 points high, so row 1 starts at y 84.
  EXPECT_EQ(table->frame(), ui::Rect(0, 0, 320, 455));
  EXPECT_EQ(table->style(), ui::TableViewStyle::Plain);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 1}), ui::Rect(0, 84, 320, 84));
  // The empty-state image stays hidden while there are rows.
  EXPECT_TRUE(table->noResultImageView()->isHidden());

  NotificationCell& unread = cellAt(*inbox, 0);
  EXPECT_EQ(unread.reuseIdentifier(), "cellIdentifier");
  EXPECT_EQ(unread.titleLabel()->text(), "新的未读");
  EXPECT_EQ(unread.descriptionLabel()->text(), "新的未读的内容");
  EXPECT_EQ(unread.titleLabel()->textColor(), ui::Color::blackColor());
  EXPECT_EQ(unread.headImageView()->visibleImageName(), "icon_failed_to_load.png") << "no picture address";
  EXPECT_EQ(unread.headImageView()->cornerRadius(), 5);
  EXPECT_TRUE(unread.headImageView()->clipsToBounds());
  NotificationCell& read = cellAt(*inbox, 1);
  for (const auto& label : {read.titleLabel(), read.descriptionLabel(), read.valueLabel()}) {
    EXPECT_EQ(label->textColor(), ui::Color::withWhite(0.761, 1));
  }
  EXPECT_EQ(unread.separatorInset(), ui::EdgeInsets{}) << "separators from edge to edge";

  // Somewhere else in the app a notice was stored, and the reload was announced.
  store({notice("4", "通知里来的", "1426125700000")});
  // The rows are checked right after the post with no loop run, so the reload reads the database
  // inside the notification call.
  platform::NotificationCenter::defaultCenter().post(PushManager::kReloadNotification);
  EXPECT_EQ(inbox->rows().front().MessageTitle, "通知里来的");
}

// handlePushInfo stores and lists a notice pushed while the inbox is on screen, without another
// pull.
TEST_F(NotificationViewTest, APushDeliveredWhileTheInboxIsOnScreenShowsAtOnce) {
  store({notice("1", "旧的", "1426039200000")});
  backend.on("POST", kListPath, Reply::json(R"({"Data":[]})"));
  auto inbox = showInbox();
  // Drawing the screen starts the first pull, which finishPull then completes.
  ui::describe();
  finishPull(*inbox, 0);

  // The push payload carries ID, LogoUrl, MessageTitle and Coord keys, with the alert inside aps.
  PushManager::instance().handlePushInfo(platform::Json{{"ID", "9"},
                                                        {"LogoUrl", ""},
                                                        {"MessageTitle", "刚推来的"},
                                                        {"Coord", "22.5405,113.9432"},
                                                        {"aps", {{"alert", "到店有礼"}}}});
  EXPECT_EQ(titles(inbox->rows()), (std::vector<std::string>{"刚推来的", "旧的"}));
  EXPECT_EQ(cellAt(*inbox, 0).titleLabel()->text(), "刚推来的");
  // The row's time and distance line: the pushed notice came just now, the stored one long ago; the device is
  // far from both.
  EXPECT_EQ(cellAt(*inbox, 0).valueLabel()->text(), "刚刚  10km以上");
  EXPECT_EQ(cellAt(*inbox, 1).valueLabel()->text(), "1个月前  10km以上");
  EXPECT_EQ(backend.requestsTo(kListPath).size(), 1u) << "no pull needed";
}

// The pull sends since_id set to the newest stored ID, plus a device ID. Each item of Data is
// stored unread and undeleted with its mid, then listed above the stored notices.
TEST_F(NotificationViewTest, APullAsksAfterTheNewestListIdAndShowsWhatItStored) {
  store({notice("40", "旧消息", "1426039200000")});
  backend.on("POST", kListPath,
             std::vector<Reply>{Reply::json(R"({"Data":[{"id":"41","mid":"41","title":"新消息","text":"买一送一",)"
                                            R"("cover_pic":"","geo":"22.54,113.94","timestamp":"1426125600"}]})"),
                                Reply::json(R"({"Data":[]})")});
  auto inbox = showInbox();
  auto header = pull_kit::header(*inbox->notifyTableView());
  ASSERT_TRUE(header);
  // Nothing has been asked yet, because the table has not been drawn.
  EXPECT_TRUE(backend.requests().empty()) << "the pull starts once the list is drawn";
  ui::describe();
  EXPECT_TRUE(header->isRefreshing());
  finishPull(*inbox, 0);

  const auto request = backend.requestsTo(kListPath).front();
  EXPECT_EQ(request.formValue("since_id"), "40");
  // Checks only that the field was sent.
  EXPECT_TRUE(request.formValue("avosDeviceID"));
  EXPECT_EQ(titles(inbox->rows()), (std::vector<std::string>{"新消息", "旧消息"}));
  EXPECT_EQ(cellAt(*inbox, 0).descriptionLabel()->text(), "买一送一");
  const PushInfoModel stored = DBHelper::instance().findPushInfoById("41", "messageInfo");
  EXPECT_EQ(stored.mid, "41");
  EXPECT_FALSE(stored.isReading);
  EXPECT_FALSE(stored.isDelete);

  // The next pull asks after the newest id, now the pulled one.
  pull_kit::headerBeginRefreshing(*inbox->notifyTableView());
  finishPull(*inbox, 1);
  EXPECT_EQ(backend.requestsTo(kListPath).back().formValue("since_id"), "41");
  // The empty second answer adds no rows.
  EXPECT_EQ(inbox->rows().size(), 2u);
}

// Whatever the pull's answer, the rows are read from the database again afterwards. That covers an
// error, non-JSON, a missing or non-list Data, an empty list and a dropped connection. So a notice
// stored without telling the inbox appears at the top.
TEST_F(NotificationViewTest, AFailedOrEmptyPullKeepsTheRowsAndStillShowsWhatTheDatabaseHolds) {
  struct Case {
    const char* name;
    Reply reply;
  };
  const std::vector<Case> cases = {
      {"server error", Reply::text("down", 500)},    {"not JSON", Reply::text("<html>")},
      {"no Data", Reply::json(R"({"msg":"ok"})")},   {"Data not a list", Reply::json(R"({"Data":"none"})")},
      {"empty Data", Reply::json(R"({"Data":[]})")}, {"dropped", Reply::dropped()}};
  store({notice("1", "第一条", "1426039200000")});
  backend.on("POST", kListPath, Reply::json(R"({"Data":[]})"));
  auto inbox = showInbox();
  ui::describe();
  finishPull(*inbox, 0);

  // Each case stores a notice titled and keyed by the current number, dated 1000 ms later, so it
  // sorts above all earlier ones. The first gets ID 1426039300000 and date 1426039301000.
  long date = 1426039300000;
  std::vector<std::string> expected = {"第一条"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.on("POST", kListPath, c.reply);
    // A received push was stored meanwhile without a word to the inbox.
    const std::string id = std::to_string(date);
    store({notice(id, id, std::to_string(date += 1000))});
    // Newest first, so each new title goes to the front of the expected list.
    expected.insert(expected.begin(), id);
    const size_t before = backend.requestsTo(kListPath).size();
    pull_kit::headerBeginRefreshing(*inbox->notifyTableView());
    finishPull(*inbox, before);
    EXPECT_EQ(titles(inbox->rows()), expected);
  }
}

// A pull whose reply comes 300 ms late still stores its notice after the inbox was removed and
// freed.
TEST_F(NotificationViewTest, APullAnsweredAfterTheInboxIsGoneStillStoresItsNotices) {
  backend.on("POST", kListPath, Reply::json(R"({"Data":[{"id":"7","mid":"7","title":"迟到的"}]})").after(300ms));
  auto inbox = showInbox();
  ui::describe();
  app.advance(100ms);
  // The request is out before the inbox goes.
  ASSERT_TRUE(backend.waitForRequests(1));
  inbox->removeFromSuperview();
  std::weak_ptr<NotificationView> gone = inbox;
  inbox.reset();
  // Clearing the loop drops pending tasks, so expiry shows nothing else keeps the inbox.
  app.loop().clear();
  EXPECT_TRUE(gone.expired());
  ASSERT_TRUE(app.runUntil([] { return DBHelper::instance().findPushInfoById("7", "messageInfo").ID.has_value(); }));
  // Only the late notice is stored in this test.
  EXPECT_EQ(DBHelper::instance().getAllPushMessage().size(), 1u);
}

// Selecting an unread row deselects it, marks the notice read in the database and in the row,
// greys it, and pushes a detail screen with the detail title and the notice. Selecting a read row
// only pushes its page.
TEST_F(NotificationViewTest, OpeningAnUnreadNoticeShowsItsPageAndMarksItReadOnce) {
  store({notice("1", "未读", "1426122000000"), notice("2", "已读", "1426039200000", true)});
  backend.on("POST", kListPath, Reply::json(R"({"Data":[]})"));
  auto inbox = showInbox();
  ui::describe();
  finishPull(*inbox, 0);

  ASSERT_ACTS(ui::selectRow(*inbox->notifyTableView(), {0, 0}));
  EXPECT_FALSE(inbox->notifyTableView()->indexPathForSelectedRow()) << "deselected";
  app.advance(1s);
  auto details = std::dynamic_pointer_cast<MessageDetailsViewController>(stack->topViewController());
  ASSERT_TRUE(details);
  EXPECT_EQ(details->title(), "消息详情");
  ASSERT_TRUE(details->pushInfo());
  EXPECT_EQ(details->pushInfo()->ID, "1");
  EXPECT_TRUE(DBHelper::instance().findPushInfoById("1", "messageInfo").isReading);
  EXPECT_TRUE(inbox->rows()[0].isReading);
  EXPECT_EQ(cellAt(*inbox, 0).titleLabel()->textColor(), ui::Color::withWhite(0.761, 1)) << "greyed";
  EXPECT_EQ(DBHelper::instance().getUnreadPushInfoCount(), 0);

  // A read notice opens its page without reading the database again: a notice stored meanwhile stays unlisted.
  stack->popViewControllerAnimated(false);
  store({notice("3", "悄悄存入", "1426125600000")});
  // Row 1 is the read notice. The notice stored just before stays unlisted because nothing read
  // the database again.
  ASSERT_ACTS(ui::selectRow(*inbox->notifyTableView(), {0, 1}));
  app.advance(1s);
  details = std::dynamic_pointer_cast<MessageDetailsViewController>(stack->topViewController());
  ASSERT_TRUE(details);
  EXPECT_EQ(details->pushInfo()->ID, "2");
  EXPECT_EQ(titles(inbox->rows()), (std::vector<std::string>{"未读", "已读"}));
  EXPECT_FALSE(DBHelper::instance().findPushInfoById("3", "messageInfo").isReading);
}

// Swiping and then tapping the confirm button deletes a row with the left animation. The notice is
// marked deleted but kept in the database. The last delete shows the empty-state image, and
// getAllPushMessage then returns nothing.
TEST_F(NotificationViewTest, ASwipeDeleteMarksTheNoticeDeletedAndTheLastOneLeavesTheEmptyState) {
  store({notice("1", "甲", "1426122000000"), notice("2", "乙", "1426039200000")});
  backend.on("POST", kListPath, Reply::json(R"({"Data":[]})"));
  auto inbox = showInbox();
  auto table = inbox->notifyTableView();
  ui::describe();
  finishPull(*inbox, 0);

  ASSERT_ACTS(ui::swipeToDelete(*table, {0, 1}));
  auto confirm = cellAt(*inbox, 1).deleteConfirmationButton();
  ASSERT_TRUE(confirm);
  ASSERT_ACTS(ui::tap(*confirm));
  EXPECT_EQ(titles(inbox->rows()), (std::vector<std::string>{"甲"}));
  ASSERT_FALSE(table->updates().empty());
  EXPECT_EQ(table->updates().back().kind, ui::TableView::Update::Kind::DeleteRows);
  EXPECT_EQ(table->updates().back().animation, ui::TableViewRowAnimation::Left);
  EXPECT_TRUE(DBHelper::instance().findPushInfoById("2", "messageInfo").isDelete) << "marked, not removed";
  EXPECT_TRUE(table->noResultImageView()->isHidden());

  ASSERT_ACTS(ui::swipeToDelete(*table, {0, 0}));
  ASSERT_ACTS(ui::tap(*cellAt(*inbox, 0).deleteConfirmationButton()));
  EXPECT_TRUE(inbox->rows().empty());
  EXPECT_FALSE(table->noResultImageView()->isHidden());
  EXPECT_TRUE(DBHelper::instance().getAllPushMessage().empty());
  EXPECT_TRUE(DBHelper::instance().findPushInfoById("1", "messageInfo").isDelete);
}

// The buttons are taken before any delete. Each deletes the notice its cell shows when tapped, not
// the row it held when fetched.
TEST_F(NotificationViewTest, EachDeleteButtonDeletesTheRowItShowsAtTheTimeOfTheTap) {
  store({notice("1", "甲", "1426125600000"), notice("2", "乙", "1426122000000"), notice("3", "丙", "1426039200000")});
  backend.on("POST", kListPath, Reply::json(R"({"Data":[]})"));
  auto inbox = showInbox();
  ui::describe();
  finishPull(*inbox, 0);
  auto third = cellAt(*inbox, 2).deleteButton();
  auto second = cellAt(*inbox, 1).deleteButton();

  ASSERT_ACTS(ui::tap(*cellAt(*inbox, 0).deleteButton()));
  EXPECT_EQ(titles(inbox->rows()), (std::vector<std::string>{"乙", "丙"}));
  ASSERT_ACTS(ui::tap(*third));
  EXPECT_EQ(titles(inbox->rows()), (std::vector<std::string>{"乙"})) << "丙's button, now on row 1";
  EXPECT_TRUE(DBHelper::instance().findPushInfoById("3", "messageInfo").isDelete);
  EXPECT_FALSE(DBHelper::instance().findPushInfoById("2", "messageInfo").isDelete);
  ASSERT_ACTS(ui::tap(*second));
  EXPECT_TRUE(inbox->rows().empty());
  EXPECT_FALSE(inbox->notifyTableView()->noResultImageView()->isHidden());
  EXPECT_TRUE(DBHelper::instance().findPushInfoById("2", "messageInfo").isDelete);

  inbox->deletePushInfoAtIndex(0);  // nothing left to delete
  EXPECT_TRUE(inbox->rows().empty());
}

// A notice stored twice under one ID (a later copy added by a plain insert, without the marks the person gave the
// first): the first row's marks are the notice's. One the person deleted in the inbox stays deleted, and one read
// there stays read, when the next pulled page brings both again.
TEST_F(NotificationViewTest, APulledPageKeepsTheMarksThePersonGaveANoticeStoredTwice) {
  // Notice 5 is deleted from the inbox. Then the row that takes its place, notice 6, is opened and
  // so becomes read.
  store({notice("5", "周末特惠", "1426122000000"), notice("6", "新品上市", "1426039200000")});
  backend.on("POST", kListPath, Reply::json(R"({"Data":[]})"));
  auto inbox = showInbox();
  ui::describe();
  finishPull(*inbox, 0);
  ASSERT_EQ(titles(inbox->rows()), (std::vector<std::string>{"周末特惠", "新品上市"}));
  ASSERT_ACTS(ui::tap(*cellAt(*inbox, 0).deleteButton()));
  ASSERT_ACTS(ui::selectRow(*inbox->notifyTableView(), {0, 0}));
  app.advance(1s);
  ASSERT_TRUE(std::dynamic_pointer_cast<MessageDetailsViewController>(stack->topViewController()));
  stack->popViewControllerAnimated(false);

  // Second copies of both are stored by a plain insert, with no marks.
  store({notice("5", "周末特惠", "1426122000000"), notice("6", "新品上市", "1426039200000")});
  backend.on("POST", kListPath,
             Reply::json(R"({"Data":[{"id":"5","mid":"5","title":"周末特惠","text":"全场八折","cover_pic":"",)"
                         R"("geo":"22.54,113.94","timestamp":"1426122000"},)"
                         R"({"id":"6","mid":"6","title":"新品上市","text":"耶加雪菲","cover_pic":"",)"
                         R"("geo":"22.54,113.94","timestamp":"1426039200"}]})"));
  const size_t before = backend.requestsTo(kListPath).size();
  pull_kit::headerBeginRefreshing(*inbox->notifyTableView());
  finishPull(*inbox, before);

  // Notice 5 stays hidden because its first row is marked deleted, while both copies of notice 6
  // are listed and show as read.
  EXPECT_EQ(titles(inbox->rows()), (std::vector<std::string>{"新品上市", "新品上市"}))
      << "the deleted notice stays away";
  for (long row = 0; row < 2; ++row) {
    EXPECT_EQ(cellAt(*inbox, row).titleLabel()->textColor(), ui::Color::withWhite(0.761, 1)) << "read: row " << row;
  }
  EXPECT_EQ(DBHelper::instance().getUnreadPushInfoCount(), 0);
}

}  // namespace
