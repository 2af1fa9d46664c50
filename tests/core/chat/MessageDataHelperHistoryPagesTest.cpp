// A conversation's history read a page at a time from its newest message back: the pages joined are the whole
// history in its order, each message once, however the pages fall on seconds that hold several messages, and
// whatever is stored while the pages are read.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ChatStoreFixture.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "platform/runtime/Dispatch.h"

using platform::storage::ObjectPtr;
using velmo_test::ChatStoreTest;

namespace {

class HistoryPagesTest : public ChatStoreTest {
 protected:
  HistoryPagesTest() { logInAs("u-me"); }

  void store(const std::string& id, std::optional<std::string> time, const std::string& conv = "c1") {
    DBMessageModel record = text(id, conv, "ann", time.value_or(""), "body " + id);
    record.sendTime = std::move(time);
    MessageDataHelper::instance().saveMessage(record);
  }

  static std::vector<std::string> idsOf(const std::vector<ObjectPtr>& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) ids.push_back(row->get(Message::msgId).value_or("-"));
    return ids;
  }

  // The whole history, newest first: what the pages must add up to.
  std::vector<std::string> wholeNewestFirst() {
    auto ids = idsOf(MessageDataHelper::instance().findMessagesByConvId("c1"));
    return {ids.rbegin(), ids.rend()};
  }

  // Every page until the cursor is exhausted, joined; the page sizes seen on the way.
  std::vector<std::string> readAll(size_t pageSize, std::vector<size_t>* sizes = nullptr) {
    MessageDataHelper::HistoryCursor cursor;
    std::vector<std::string> joined;
    for (int guard = 0; guard < 100 && !cursor.exhausted; ++guard) {
      auto page = idsOf(MessageDataHelper::instance().findOlderMessagesByConvId("c1", cursor, pageSize));
      if (sizes) sizes->push_back(page.size());
      joined.insert(joined.end(), page.begin(), page.end());
    }
    return joined;
  }
};

TEST_F(HistoryPagesTest, PagesJoinedAreTheWholeHistoryNewestFirstWhereverTheyEnd) {
  // Stored out of time order; seconds with one, two and four messages; two without a time (the oldest of all),
  // and messages of another conversation and of another user in between.
  store("a", "2026-12-01 10:00:03");
  store("b", "2026-12-01 10:00:01");
  store("x", "2026-12-01 10:00:02", "c2");
  store("c", "2026-12-01 10:00:03");
  store("d", std::nullopt);
  store("e", "2026-12-01 10:00:05");
  store("f", "2026-12-01 10:00:03");
  store("g", "2026-12-01 10:00:00");
  store("h", "2026-12-01 10:00:03");
  store("i", std::nullopt);
  store("j", "2026-12-01 10:00:01");
  logInAs("u-other");
  store("o", "2026-12-01 10:00:04");
  logInAs("u-me");
  settle();
  const std::vector<std::string> whole = wholeNewestFirst();
  ASSERT_EQ(whole.size(), 10u);
  for (size_t pageSize : {1u, 2u, 3u, 4u, 5u, 9u, 10u, 11u, 50u}) {
    std::vector<size_t> sizes;
    EXPECT_EQ(readAll(pageSize, &sizes), whole) << "pages of " << pageSize;
    for (size_t k = 0; k + 1 < sizes.size(); ++k) EXPECT_EQ(sizes[k], pageSize) << "only the last page is short";
  }
}

TEST_F(HistoryPagesTest, MessagesStoredBetweenPagesNeitherRepeatNorHideOlderOnes) {
  for (int i = 0; i < 6; ++i) store("m" + std::to_string(i), "2026-12-01 10:00:0" + std::to_string(i / 2));
  settle();
  MessageDataHelper::HistoryCursor cursor;
  auto& helper = MessageDataHelper::instance();
  EXPECT_EQ(idsOf(helper.findOlderMessagesByConvId("c1", cursor, 3)), (std::vector<std::string>{"m5", "m4", "m3"}));
  // A new message, and a late one whose sender's clock names the very second the page ended in.
  store("new", "2026-12-01 10:05:00");
  store("late", "2026-12-01 10:00:01");
  settle();
  EXPECT_EQ(idsOf(helper.findOlderMessagesByConvId("c1", cursor, 3)), (std::vector<std::string>{"late", "m2", "m1"}));
  EXPECT_EQ(idsOf(helper.findOlderMessagesByConvId("c1", cursor, 3)), (std::vector<std::string>{"m0"}));
  EXPECT_TRUE(cursor.exhausted);
  EXPECT_TRUE(helper.findOlderMessagesByConvId("c1", cursor, 3).empty());
}

TEST_F(HistoryPagesTest, APageIsReadOffTheMainThreadAsTheWholeHistoryIs) {
  for (int i = 0; i < 4; ++i) store("m" + std::to_string(i), "2026-12-01 10:00:0" + std::to_string(i));
  settle();
  std::vector<std::string> page;
  platform::dispatch::background().async([&page] {
    MessageDataHelper::HistoryCursor cursor;
    for (const auto& row : MessageDataHelper::instance().findOlderMessagesByConvId("c1", cursor, 2)) {
      page.push_back(row->get(Message::msgId).value_or("-"));
    }
  });
  app.process().waitForBackgroundWork();
  EXPECT_EQ(page, (std::vector<std::string>{"m3", "m2"}));
}

}  // namespace
