// A chat longer than a page of history: it opens on its newest messages, shows the older ones as the user
// scrolls up to them without moving what the user reads, and grows by one row per message; at every step the
// rows are the conversation's stored messages in the stored order, each once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "Utils/StringUtils.h"
#include "chat/ChatRoomViewController.h"
#include "chatkit/XHMessageBubbleView.h"
#include "chatkit/XHMessageTableView.h"
#include "chatkit/XHMessageTableViewCell.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImConversation.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewQuery.h"
#include "support/UiTest.h"

using velmo_test::Phone;

namespace {

// Three messages a second, so that pages end inside a second; every seventh one of a kind the list leaves out.
constexpr int kLongChatMessages = 3 * static_cast<int>(ChatBaseViewController::kHistoryPageSize) + 31;

class LongChatHistoryTest : public velmo_test::TwoPhones {
 protected:
  // `spreadBelow`: the messages before that one are four minutes apart (each shows its time), the rest three a
  // second.
  explicit LongChatHistoryTest(int spreadBelow = 0) {
    chat = alice.singleChatWith(bob.user.userId);
    auto in = alice.enter();
    auto& context = VelmoChatModel::mainContext();
    // Stored out of time order, as messages of a room arrive: the stored order breaks the ties of a second.
    for (int n = 0; n < kLongChatMessages; ++n) {
      const int i = (n * 37) % kLongChatMessages;
      char id[16];
      char time[32];
      std::snprintf(id, sizeof id, "m%03d", i);
      const int seconds = i < spreadBelow ? i * 240 : spreadBelow * 240 + (i - spreadBelow) / 3;
      std::snprintf(time, sizeof time, "2026-12-01 %02d:%02d:%02d", 8 + seconds / 3600, seconds / 60 % 60,
                    seconds % 60);
      auto stored = context.create(Message::entity());
      Message::assign(*stored, DBMessageModel{.msgId = id,
                                              .msgType = i % 7 == 3 ? kMessageTypeVideo : kMessageTypeText,
                                              .senderId = i % 2 ? bob.user.userId : alice.user.userId,
                                              .convType = 0,
                                              .sendTime = time,
                                              .msgBody = std::string("text ") + id,
                                              .senderName = i % 2 ? "Bob" : "Alice",
                                              .isRead = true,
                                              .convId = chat->conversationId()});
      stored->set(Message::userId, alice.user.userId);
    }
    context.saveAndWait();
    // What the whole history shows, read at once as the list once read it: the order every step must keep.
    for (const auto& stored : MessageDataHelper::instance().findMessagesByConvId(chat->conversationId())) {
      if (stored->get(Message::msgType) == kMessageTypeText) expected.push_back(*stored->get(Message::msgId));
    }
  }

  std::shared_ptr<ChatRoomViewController> open(Phone& phone) {
    auto screen = std::make_shared<ChatRoomViewController>();
    {
      auto in = phone.enter();
      screen->conversation = phone.conversation(chat->conversationId());
      screen->name = "Friend";
      auto navigation = std::make_shared<ui::NavigationController>(std::make_shared<ui::ViewController>());
      phone.window->setRootViewController(navigation);
      navigation->pushViewController(screen, false);
    }
    settle();
    return screen;
  }

  std::vector<std::string> ids(ChatBaseViewController& screen) {
    auto in = alice.enter();
    std::vector<std::string> shown;
    for (const auto& row : screen.messages()) shown.push_back(row->msgId());
    return shown;
  }

  // Where the row of that message lies on screen (its top, from the table's top edge).
  double screenY(ChatBaseViewController& screen, const std::string& msgId) {
    auto in = alice.enter();
    const auto& rows = screen.messages();
    auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row->msgId() == msgId; });
    auto table = screen.messageTableView();
    const auto row = ui::IndexPath{0, static_cast<long>(found - rows.begin())};
    return table->rectForRowAtIndexPath(row).y() - table->contentOffset().y;
  }

  // The user scrolls up to the top again and again: each time the next older page comes above the rows, and the
  // row the user was reading stays where it was on screen.
  void readBackToTheTop(ChatBaseViewController& screen) {
    auto table = [&] {
      auto in = alice.enter();
      return screen.messageTableView();
    }();
    for (int scroll = 0; scroll < 10 && ids(screen).size() < expected.size(); ++scroll) {
      const auto before = ids(screen);
      {
        auto in = alice.enter();
        ASSERT_ACTS(ui::drag(*table, {0, 0}));
      }
      const double readingAt = screenY(screen, before[1]);
      settle();
      const auto after = ids(screen);
      ASSERT_GT(after.size(), before.size()) << "scroll " << scroll;
      EXPECT_TRUE(std::equal(before.begin(), before.end(), after.end() - static_cast<long>(before.size())));
      EXPECT_DOUBLE_EQ(screenY(screen, before[1]), readingAt) << "scroll " << scroll;
    }
  }

  // The text a person at `velmo` copies from the bubble menu of the row named by its place ("message.N").
  std::string copiedFrom(ChatBaseViewController& screen, long row) {
    auto in = alice.enter();
    // Brought clear of the bars first, as a person would; a row on screen keeps its cell.
    screen.messageTableView()->scrollToRowAtIndexPath({0, row}, ui::TableViewScrollPosition::Middle, false);
    auto bubble = ui::findByAccessibilityId("message." + std::to_string(row), alice.window.get());
    if (!bubble) return "(no row named " + std::to_string(row) + ")";
    ui::Pasteboard::general().setString("");
    const auto pressed = ui::longPress(*bubble);
    if (!pressed.ok) return "(long press: " + pressed.why + ")";
    const auto copied = ui::tapMenuItem("复制");
    if (!copied.ok) return "(copy: " + copied.why + ")";
    return ui::Pasteboard::general().string().value_or("");
  }

  std::shared_ptr<platform::im::ImConversation> chat;
  std::vector<std::string> expected;
};

// The older messages far apart, the newest close together: the pages that come show a time on every row, the
// rows already shown on almost none.
class SpreadLongChatTest : public LongChatHistoryTest {
 protected:
  SpreadLongChatTest() : LongChatHistoryTest(2 * static_cast<int>(ChatBaseViewController::kHistoryPageSize)) {}
};

TEST_F(SpreadLongChatTest, TheRowBeingReadStaysPutWhenOlderRowsWithTimesComeAbove) {
  auto screen = open(alice);
  readBackToTheTop(*screen);
  EXPECT_EQ(ids(*screen), expected);
}

TEST_F(LongChatHistoryTest, EveryMessageShowsInOrderAfterOpeningScrollingToTheTopAndAppending) {
  ASSERT_GT(expected.size(), 2 * ChatBaseViewController::kHistoryPageSize);
  auto screen = open(alice);
  auto table = [&] {
    auto in = alice.enter();
    return screen->messageTableView();
  }();

  // Opened on the newest page, its last message on screen.
  auto shown = ids(*screen);
  ASSERT_GE(shown.size(), ChatBaseViewController::kHistoryPageSize);
  ASSERT_LT(shown.size(), expected.size()) << "the history is read a page at a time";
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), expected.end() - static_cast<long>(shown.size())));
  {
    auto in = alice.enter();
    const auto visible = table->indexPathsForVisibleRows();
    EXPECT_EQ(visible.back().row, static_cast<long>(shown.size()) - 1) << "the newest message is on screen";
  }

  readBackToTheTop(*screen);
  EXPECT_EQ(ids(*screen), expected) << "every message once, oldest first";
  {
    auto in = alice.enter();
    EXPECT_FALSE(screen->loadMoreActivityIndicatorView()->isAnimating());
    EXPECT_FALSE(screen->loadingMoreMessage());
    ASSERT_ACTS(ui::drag(*table, {0, 0}));
    const auto visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    EXPECT_EQ(visible.front().row, 0) << "the oldest message is on screen at the top";
  }
  settle();
  EXPECT_EQ(ids(*screen).size(), expected.size()) << "nothing older to read: the top asks for nothing more";

  // A message from the peer arrives: one row more at the end, the list otherwise as it was.
  auto theirs = open(bob);
  {
    auto in = bob.enter();
    theirs->didSendMessageWithText("still there?");
  }
  settle();
  const auto grown = ids(*screen);
  ASSERT_EQ(grown.size(), expected.size() + 1);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), grown.begin()));
  auto in = alice.enter();
  EXPECT_EQ(screen->messages().back()->text(), "still there?");
  ASSERT_FALSE(table->updates().empty());
  const auto& last = table->updates().back();
  EXPECT_EQ(last.kind, ui::TableView::Update::Kind::InsertRows) << "the new row is inserted, not the table reloaded";
  EXPECT_EQ(last.indexPaths, (std::vector<ui::IndexPath>{{0, static_cast<long>(expected.size())}}));
}

// A peer whose clock is behind sends a message dated among the oldest of the chat: it comes at the end of the
// list as it arrives, and stays the one row of it when the user reads back past its date.
TEST_F(LongChatHistoryTest, AMessageFromAPeerWhoseClockIsBehindShowsOnceAfterReadingBackPastItsDate) {
  auto screen = open(alice);
  auto theirs = open(bob);
  {
    auto in = bob.enter();
    auto behind = string_utils::dateFromString("2026-12-01 08:00:05");
    ASSERT_TRUE(behind);
    bob.app.process().manualClock().setWallTime(*behind);
    theirs->didSendMessageWithText("clock behind");
  }
  settle();
  auto count = [&] {
    auto in = alice.enter();
    return std::count_if(screen->messages().begin(), screen->messages().end(),
                         [](const auto& row) { return row->text() == "clock behind"; });
  };
  std::string id;
  {
    auto in = alice.enter();
    ASSERT_EQ(screen->messages().back()->text(), "clock behind") << "shown as it arrives";
    id = screen->messages().back()->msgId();
    auto stored = MessageDataHelper::instance().getMessageByMsgId(id, chat->conversationId(), bob.user.userId);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->get(Message::sendTime), "2026-12-01 08:00:05") << "stored among the oldest";
  }
  auto table = [&] {
    auto in = alice.enter();
    return screen->messageTableView();
  }();
  for (int scroll = 0; scroll < 10; ++scroll) {
    {
      auto in = alice.enter();
      if (!screen->shouldLoadMoreMessagesScrollToTop()) break;
      ASSERT_ACTS(ui::drag(*table, {0, 0}));
    }
    settle();
  }
  auto shown = ids(*screen);
  ASSERT_EQ(shown.size(), expected.size() + 1) << "every page read";
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(shown.back(), id) << "where it came";
  shown.pop_back();
  EXPECT_EQ(shown, expected);
}

TEST_F(LongChatHistoryTest, MarkingOneRowFailedOrDeletingOneLeavesTheOtherRowsAsTheyWere) {
  // A message of Bob's that carries the id of one of Alice's, in the same second: only hers has a send state.
  const std::string marked = "m176";
  {
    auto in = alice.enter();
    auto stored = VelmoChatModel::mainContext().create(Message::entity());
    Message::assign(*stored, DBMessageModel{.msgId = marked,
                                            .msgType = kMessageTypeText,
                                            .senderId = bob.user.userId,
                                            .convType = 0,
                                            .sendTime = "2026-12-01 08:00:58",
                                            .msgBody = "twin of m176",
                                            .senderName = "Bob",
                                            .isRead = true,
                                            .convId = chat->conversationId()});
    stored->set(Message::userId, alice.user.userId);
    VelmoChatModel::mainContext().saveAndWait();
  }
  auto screen = open(alice);
  auto table = [&] {
    auto in = alice.enter();
    return screen->messageTableView();
  }();

  // A send that failed marks Alice's message alone; only its row and the last are drawn again.
  const auto shown = ids(*screen);
  const auto place = std::find(shown.begin(), shown.end(), marked) - shown.begin();
  ASSERT_LT(place + 1, static_cast<long>(shown.size()));
  {
    auto in = alice.enter();
    MessageDataHelper::instance().updateMessageSendStatus(DBMessageModel{.msgId = marked,
                                                                         .senderId = alice.user.userId,
                                                                         .isSent = 0,
                                                                         .sendStatus = kMessageSendStatusFailed,
                                                                         .convId = chat->conversationId()});
  }
  settle();
  {
    auto in = alice.enter();
    EXPECT_EQ(ids(*screen), shown);
    for (size_t i = 0; i < screen->messages().size(); ++i) {
      const auto& row = screen->messages()[i];
      EXPECT_EQ(row->sendFailed(), static_cast<long>(i) == place) << row->msgId() << " of " << row->senderId();
    }
    ASSERT_FALSE(table->updates().empty());
    EXPECT_EQ(table->updates().back().kind, ui::TableView::Update::Kind::ReloadRows);
    EXPECT_EQ(table->updates().back().indexPaths,
              (std::vector<ui::IndexPath>{{0, static_cast<long>(shown.size()) - 1}, {0, place}}));
    table->scrollToRowAtIndexPath({0, place}, ui::TableViewScrollPosition::Middle, false);
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath({0, place}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->messageBubbleView()->sendFailedImageView()->isHidden()) << "the failed mark shows";
  }

  // The bubble menu deletes one row in the middle of the screen: it leaves the list and the store, the rows
  // around it stay, and the rows that moved up answer for themselves (copying one copies its own text).
  long first = 0;
  long last = 0;
  {
    auto in = alice.enter();
    first = table->indexPathsForVisibleRows().front().row;
    last = table->indexPathsForVisibleRows().back().row;
  }
  ASSERT_GE(last - first, 4);
  const long gone = first + 1;
  {
    auto in = alice.enter();
    auto cell = std::dynamic_pointer_cast<XHMessageTableViewCell>(table->cellForRowAtIndexPath({0, gone}));
    ASSERT_TRUE(cell);
    ASSERT_ACTS(ui::longPress(*cell));
    ASSERT_ACTS(ui::tapMenuItem("删除"));
  }
  settle();
  auto after = shown;
  after.erase(after.begin() + gone);
  EXPECT_EQ(ids(*screen), after);
  {
    auto in = alice.enter();
    const auto& deleted = shown[static_cast<size_t>(gone)];
    EXPECT_FALSE(MessageDataHelper::instance().getMessageByMsgId(deleted, chat->conversationId()));
    const auto& updates = table->updates();
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates[updates.size() - 2].kind, ui::TableView::Update::Kind::DeleteRows) << "not a reload";
    EXPECT_EQ(updates[updates.size() - 2].indexPaths, (std::vector<ui::IndexPath>{{0, gone}}));
    EXPECT_EQ(updates.back().kind, ui::TableView::Update::Kind::ReloadRows) << "the row that followed, measured again";
  }
  for (long row = gone; row < gone + 3; ++row) {
    const std::string text = [&] {
      auto in = alice.enter();
      return screen->messages()[static_cast<size_t>(row)]->text();
    }();
    EXPECT_EQ(copiedFrom(*screen, row), text) << "row " << row << ", " << after[static_cast<size_t>(row)];
  }
}

}  // namespace
