// The rolling hot-chat messages of the WiFi-business tab: what a room's chat log becomes, the order and beat of
// the rolls on the manual clock, and what a change of merchant does to them.
#include <gtest/gtest.h>

#include <chrono>

#include "core/chat/ChatConstants.h"
#include "merchants/WiFiBusinessTest.h"
#include "platform/json/Json.h"
#include "platform/ui/Image.h"

using namespace std::chrono_literals;
using velmo_test::Reply;

namespace {

class HotChatMessagesTest : public velmo_test::WiFiBusinessTest {
 protected:
  HotChatMessagesTest() { locate(22.54, 113.94); }

  // A new screen showing the nearest store, whose room's log holds these texts, once the log is shown.
  std::shared_ptr<WiFiBusineViewController> showStoreSaying(const std::vector<std::string>& texts) {
    std::vector<std::string> envelopes;
    for (const std::string& text : texts) envelopes.push_back(envelope(kMessageTypeText, text));
    return showStoreWithLog(logReply(envelopes), texts.empty() ? WiFiBusineViewController::kNoHotChatText : texts[0]);
  }
  std::shared_ptr<WiFiBusineViewController> showStoreWithLog(Reply log, const std::string& firstShown) {
    forgetMerchants();
    answerLog(kStoreRoom, std::move(log));
    const size_t fetched = routerRequests(kChatLogQuery).size();
    auto screen = show();
    EXPECT_TRUE(waitFor([&] { return routerRequests(kChatLogQuery).size() > fetched && top(*screen) == firstShown; }));
    EXPECT_TRUE(app.settle());
    return screen;
  }

  static std::string top(const WiFiBusineViewController& screen) {
    return screen.currentMessageView()->messageLabel()->text();
  }
  static std::string below(const WiFiBusineViewController& screen) {
    return screen.nextMessageView()->messageLabel()->text();
  }
  static std::vector<std::optional<std::string>> bodies(const WiFiBusineViewController& screen) {
    std::vector<std::optional<std::string>> found;
    for (const DBMessageModel& m : screen.businessManager()->chatList()) found.push_back(m.msgBody);
    return found;
  }
  // The views at rest: the upper one in sight, the lower one just below the area.
  static void expectAtRest(const WiFiBusineViewController& screen) {
    EXPECT_EQ(screen.currentMessageView()->frame(), ui::Rect(0, 0, 260, 42));
    EXPECT_EQ(screen.nextMessageView()->frame(), ui::Rect(0, 42, 260, 42));
    EXPECT_EQ(screen.currentMessageView()->presentationFrame(), ui::Rect(0, 0, 260, 42));
  }
  void changeStore(WiFiBusineViewController& screen, const std::string& name, const std::string& room) {
    auto store = std::make_shared<ChatGroupSayData>();
    store->groupName = name;
    store->groupId = room;
    screen.businessManager()->setCurrentStore(store);
    screen.businessManager()->setDidChangeBusiness(true);
    screen.refreshBusinessInfo();
  }
};

// "A", "B", "C": A shows, B rolls in at once, then C after 3 s, then A, each roll taking half a second; two
// messages take turns.
TEST_F(HotChatMessagesTest, MessagesRollUpInTheirOrderEveryThreeSeconds) {
  struct Moment {
    std::chrono::milliseconds at;  // since the log arrived
    const char* top;
    const char* below;
    int32_t index;
    double topShownAt;  // where a person sees the upper view: 0 in sight, -42 gone
  };
  struct Case {
    std::vector<std::string> log;
    std::vector<Moment> moments;
  };
  const Case cases[] = {
      {{"A", "B", "C"},
       {{0ms, "A", "B", 0, 0},
        {250ms, "A", "B", 0, -21},
        {500ms, "B", "C", 1, 0},
        {2999ms, "B", "C", 1, 0},
        {3250ms, "B", "C", 1, -21},
        {3500ms, "C", "A", 2, 0},
        {6500ms, "A", "B", 0, 0},
        {9500ms, "B", "C", 1, 0}}},
      {{"A", "B"}, {{500ms, "B", "A", 1, 0}, {3500ms, "A", "B", 0, 0}, {6500ms, "B", "A", 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log.size());
    auto screen = showStoreSaying(c.log);
    std::chrono::milliseconds now = 0ms;
    for (const Moment& m : c.moments) {
      SCOPED_TRACE(m.at.count());
      app.advance(m.at - now);
      now = m.at;
      EXPECT_EQ(top(*screen), m.top);
      EXPECT_EQ(below(*screen), m.below);
      EXPECT_EQ(screen->messageIndex(), m.index);
      EXPECT_NEAR(screen->currentMessageView()->presentationFrame().y(), m.topShownAt, 1e-6);
      EXPECT_NEAR(screen->nextMessageView()->presentationFrame().y(), m.topShownAt + 42, 1e-6);
    }
  }
}

TEST_F(HotChatMessagesTest, OneMessageOrNoneStaysStill) {
  struct Case {
    std::vector<std::string> log;
    std::string top;
    bool avatar;
  };
  const Case cases[] = {
      {{}, WiFiBusineViewController::kNoHotChatText, false},
      {{"只有一条"}, "只有一条", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    auto screen = showStoreSaying(c.log);
    for (int i = 0; i < 4; ++i) app.advance(3s);
    EXPECT_EQ(top(*screen), c.top);
    EXPECT_EQ(screen->messageIndex(), 0);
    expectAtRest(*screen);
    EXPECT_EQ(screen->currentMessageView()->headImageView()->image() != nullptr, c.avatar);
    if (!c.avatar) {
      EXPECT_EQ(below(*screen), "");
      EXPECT_FALSE(screen->nextMessageView()->headImageView()->image());
    }
  }
}

TEST_F(HotChatMessagesTest, CardsPhotosAndVoiceMessagesShowWhatKindTheyAre) {
  auto screen = showStoreWithLog(
      logReply({envelope(kMessageTypeCard, "张三 13800000000"), envelope(kMessageTypeImage, std::nullopt),
                envelope(kMessageTypeVoice, std::nullopt), envelope(kMessageTypeText, "  好吃  "),
                envelope(kMessageTypeText, std::nullopt), envelope(kMessageTypeFriend, "加个好友")}),
      "[名片]");
  EXPECT_EQ(bodies(*screen),
            (std::vector<std::optional<std::string>>{"[名片]", "[图片]", "[语音]", "好吃", std::nullopt, "加个好友"}));
  // Senders without a picture address show the placeholder.
  ASSERT_TRUE(screen->currentMessageView()->headImageView()->image());
  EXPECT_EQ(screen->currentMessageView()->headImageView()->image()->name(), HotChatMessageView::kPlaceholderAvatar);
  app.advance(500ms);
  EXPECT_EQ(top(*screen), "[图片]");
  EXPECT_EQ(screen->nextMessageView()->headImageView()->image()->name(), HotChatMessageView::kPlaceholderAvatar);
}

// Each sender's picture comes through the image cache, the placeholder standing in until it arrives and for a
// picture that cannot be had.
TEST_F(HotChatMessagesTest, SendersShowTheirOwnPictures) {
  backend.on("GET", "/img/u-1.png", redPicture(6));
  auto screen = showStoreWithLog(logReply({envelope(kMessageTypeText, "有图", "u-1", backend.url("/img/u-1.png")),
                                           envelope(kMessageTypeText, "没图", "u-2", backend.url("/img/none.png"))}),
                                 "有图");
  auto avatar = [](const HotChatMessageView& view) { return view.headImageView()->image(); };
  ASSERT_TRUE(waitFor([&] { return avatar(*screen->currentMessageView())->size() == ui::Size(6, 6); }));
  settle();
  ASSERT_TRUE(avatar(*screen->nextMessageView()));
  EXPECT_EQ(avatar(*screen->nextMessageView())->name(), HotChatMessageView::kPlaceholderAvatar) << "not found";
}

// Whatever a log entry holds gives a record of what could be read; no entry stops the others.
TEST_F(HotChatMessagesTest, BadEntriesGiveWhatCouldBeRead) {
  const std::string head = "<message><id>m</id><from>u</from><to>r</to><type>text/plain</type>";
  std::string deep;
  for (int i = 0; i < 50'000; ++i) deep += "<x>";
  platform::Json entries = platform::Json::array({
      {{"msgId", "1"}},  // no envelope at all
      {{"data", "not XML"}},
      {{"data", head + "<body><![CDATA[cut off"}},
      {{"data", head + "<body>" + std::string(2 * 1024 * 1024, 'x') + "</body></message>"}},
      {{"data", head + deep}},
      {{"data", head + "<body>first</body><body>second</body></message>"}},
      {{"data", head + "<mood>happy</mood><body>known</body></message>"}},
      {{"data", "<message><type>image/*</type><body>not JSON</body></message>"}},
      {{"data", "<!DOCTYPE m [<!ENTITY e \"boom\">]>" + head + "<body>&e;</body></message>"}},
  });
  const std::string log =
      platform::Json({{"errorCount", "0"}, {"errInfoList", platform::Json::array()}, {"chatLogList", entries}}).dump();
  auto screen = showStoreWithLog(Reply::json(log), "");
  ASSERT_TRUE(waitFor([&] { return screen->businessManager()->chatList().size() == 9; }));
  EXPECT_EQ(bodies(*screen),
            (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                     std::nullopt, "first", "known", "[图片]", std::nullopt}));
  for (int i = 0; i < 9; ++i) app.advance(3s);
  EXPECT_EQ(screen->messageIndex(), 0) << "nine rolls went round the nine entries";
}

TEST_F(HotChatMessagesTest, AtMostTenMessagesAreKept) {
  std::vector<std::string> texts;
  for (int i = 1; i <= 12; ++i) texts.push_back("第" + std::to_string(i) + "条");
  auto screen = showStoreSaying(texts);
  ASSERT_EQ(screen->businessManager()->chatList().size(), 10u);
  EXPECT_EQ(screen->businessManager()->chatList().back().msgBody, "第10条");
  EXPECT_EQ(routerRequests(kChatLogQuery).back().formValue("limitNum"), "10");
}

// A fetch for the room already shown that fails, or brings no log the app can read, leaves its messages
// rolling; a log that says nothing (no list at all) is a room gone quiet.
TEST_F(HotChatMessagesTest, AFailedFetchOfTheSameRoomKeepsItsMessagesRolling) {
  struct Case {
    const char* name;
    Reply log;
  };
  const Case cases[] = {
      {"a failure", Reply::json(R"({"errorCount":"1","errInfoList":[{"errorDes":"忙"}]})")},
      {"no reply", Reply::text("", 500)},
      {"an unreadable log", Reply::json(R"({"errorCount":"0","errInfoList":[],"chatLogList":"none"})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = showStoreSaying({"A", "B"});
    answerLog(kStoreRoom, c.log);
    const size_t fetched = routerRequests(kChatLogQuery).size();
    screen->businessManager()->setDidChangeBusiness(true);
    screen->refreshBusinessInfo();
    ASSERT_TRUE(waitFor([&] { return routerRequests(kChatLogQuery).size() > fetched; }));
    settle();
    EXPECT_EQ(bodies(*screen), (std::vector<std::optional<std::string>>{"A", "B"}));
    app.advance(500ms);
    EXPECT_EQ(top(*screen), "B") << "still rolling";
  }

  auto screen = showStoreSaying({"A", "B"});
  answerLog(kStoreRoom, Reply::json(R"({"errorCount":"0","errInfoList":[],"chatLogList":null})"));
  const size_t fetched = routerRequests(kChatLogQuery).size();
  screen->businessManager()->setDidChangeBusiness(true);
  screen->refreshBusinessInfo();
  ASSERT_TRUE(waitFor([&] { return routerRequests(kChatLogQuery).size() > fetched; }));
  settle();
  EXPECT_EQ(top(*screen), WiFiBusineViewController::kNoHotChatText);
  EXPECT_TRUE(screen->businessManager()->chatList().empty());
}

// Another merchant's room: its name shows at once, and the old room's messages stop, also half way through a
// roll, until the new room's log arrives and rolls from its first message; a log of the old room that arrives
// late is not shown.
TEST_F(HotChatMessagesTest, AnotherMerchantsRoomStartsEmptyAndOnlyItsOwnLogFillsIt) {
  auto screen = showStoreSaying({"A", "B", "C"});
  app.advance(3250ms);
  ASSERT_EQ(top(*screen), "B") << "B is half way out, C half way in";

  answerLog("g-8008", logReply({envelope(kMessageTypeText, "X"), envelope(kMessageTypeText, "Y")}).after(500ms));
  changeStore(*screen, "书香阁", "g-8008");
  EXPECT_EQ(screen->storeNameLabel()->text(), "书香阁");
  EXPECT_TRUE(screen->businessManager()->chatList().empty());
  EXPECT_EQ(top(*screen), WiFiBusineViewController::kNoHotChatText);
  EXPECT_EQ(below(*screen), "");
  expectAtRest(*screen);
  app.advance(3s);
  EXPECT_EQ(top(*screen), WiFiBusineViewController::kNoHotChatText) << "nothing rolls meanwhile";
  expectAtRest(*screen);

  ASSERT_TRUE(waitFor([&] { return top(*screen) == "X"; }));
  EXPECT_EQ(below(*screen), "Y");
  EXPECT_EQ(screen->messageIndex(), 0);

  // Half way through a roll the room changes and its log is there at once: the new room's first roll keeps
  // its own half second, whatever the old roll would have done at its end.
  app.advance(3100ms);
  answerLog("g-5005", logReply({envelope(kMessageTypeText, "P"), envelope(kMessageTypeText, "Q")}));
  changeStore(*screen, "湘味小馆二店", "g-5005");
  ASSERT_TRUE(waitFor([&] { return top(*screen) == "P"; }));
  app.advance(400ms);
  EXPECT_EQ(top(*screen), "P");
  EXPECT_EQ(screen->messageIndex(), 0);
  app.advance(100ms);
  EXPECT_EQ(top(*screen), "Q");
  EXPECT_EQ(screen->messageIndex(), 1);

  // The old room's log is still on its way when the merchant changes again; the new room's comes first.
  answerLog(kStoreRoom, logReply({envelope(kMessageTypeText, "旧的")}).after(400ms));
  answerLog("g-9009", logReply({envelope(kMessageTypeText, "新的")}));
  changeStore(*screen, "湘味小馆", kStoreRoom);
  changeStore(*screen, "轻氧健身", "g-9009");
  ASSERT_TRUE(waitFor([&] { return top(*screen) == "新的"; }));
  EXPECT_TRUE(app.settle());
  EXPECT_EQ(top(*screen), "新的");
  EXPECT_EQ(bodies(*screen), (std::vector<std::optional<std::string>>{"新的"}));

  // A new room whose log cannot be had stays empty rather than showing the last room's messages.
  answerLog("g-6006", Reply::text("", 500));
  changeStore(*screen, "书店", "g-6006");
  settle();
  EXPECT_EQ(top(*screen), WiFiBusineViewController::kNoHotChatText);
}

}  // namespace
