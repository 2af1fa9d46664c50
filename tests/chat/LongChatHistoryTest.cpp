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
#include "chat/ChatRoomViewController.h"
#include "chatkit/XHMessageTableView.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImConversation.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "support/UiTest.h"

using velmo_test::Phone;

namespace {

// Three messages a second, so that pages end inside a second; every seventh one of a kind the list leaves out.
constexpr int kLongChatMessages = 3 * static_cast<int>(ChatBaseViewController::kHistoryPageSize) + 31;

class LongChatHistoryTest : public velmo_test::TwoPhones {
 protected:
  LongChatHistoryTest() {
    chat = alice.singleChatWith(bob.user.userId);
    auto in = alice.enter();
    auto& context = VelmoChatModel::mainContext();
    // Stored out of time order, as messages of a room arrive: the stored order breaks the ties of a second.
    for (int n = 0; n < kLongChatMessages; ++n) {
      const int i = (n * 37) % kLongChatMessages;
      char id[16];
      char time[32];
      std::snprintf(id, sizeof id, "m%03d", i);
      std::snprintf(time, sizeof time, "2026-12-01 10:%02d:%02d", i / 3 / 60, i / 3 % 60);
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

  std::shared_ptr<platform::im::ImConversation> chat;
  std::vector<std::string> expected;
};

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

  // The user scrolls up to the top again and again: each time the next older page comes above the rows, and the
  // row the user was reading stays where it was on screen.
  for (int scroll = 0; scroll < 10 && ids(*screen).size() < expected.size(); ++scroll) {
    const auto before = ids(*screen);
    {
      auto in = alice.enter();
      ASSERT_ACTS(ui::drag(*table, {0, 0}));
    }
    const double readingAt = screenY(*screen, before[1]);
    settle();
    const auto after = ids(*screen);
    ASSERT_GT(after.size(), before.size()) << "scroll " << scroll;
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.end() - static_cast<long>(before.size())));
    EXPECT_DOUBLE_EQ(screenY(*screen, before[1]), readingAt) << "scroll " << scroll;
  }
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

}  // namespace
