// The development server's book of verification codes, with a bound small enough to reach: past it the oldest code
// older than a minute goes, and when every code is younger the newcomer is refused and every code kept stays; a code
// lives ten minutes of the server's clock; and the book answers as a plain list of what it was told would, through
// the growing and shrinking of its index. The clock is the test's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "devserver/CodeBook.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;

namespace {

using devserver::CodeBook;
using Flow = CodeBook::Flow;
using Step = CodeBook::Step;

std::string codeBookPhone(size_t i) {
  char number[16];
  std::snprintf(number, sizeof number, "137%08zu", i);
  return number;
}

class CodeBookTest : public velmo_test::ProcessTest {};

// Four codes fill a book of four. The fifth is refused while the oldest is younger than a minute, and every code
// stays; at the minute the oldest makes room, and only it. A code's own step again, or another step, is a code of
// its own.
TEST_F(CodeBookTest, PastItsBoundTheOldestOlderThanAMinuteGoesAndOtherwiseTheNewcomerIsRefused) {
  CodeBook book({4, 60s, 600s});
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(book.put(codeBookPhone(i), Flow::Registration, Step::Sent)) << i;
  app.advance(30s);
  EXPECT_TRUE(book.put(codeBookPhone(3), Flow::NewPassword, Step::Sent));
  app.advance(30s - 1ms);
  EXPECT_FALSE(book.put(codeBookPhone(4), Flow::Registration, Step::Sent))
      << "the oldest is a millisecond short of a minute";
  EXPECT_FALSE(book.put(codeBookPhone(0), Flow::Registration, Step::Accepted));
  EXPECT_FALSE(book.contains(codeBookPhone(4), Flow::Registration, Step::Sent));
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(book.contains(codeBookPhone(i), Flow::Registration, Step::Sent)) << i;
  EXPECT_TRUE(book.contains(codeBookPhone(3), Flow::NewPassword, Step::Sent));

  app.advance(1ms);
  EXPECT_TRUE(book.put(codeBookPhone(0), Flow::Registration, Step::Accepted))
      << "a minute old, the first code makes room";
  EXPECT_FALSE(book.contains(codeBookPhone(0), Flow::Registration, Step::Sent));
  EXPECT_TRUE(book.contains(codeBookPhone(0), Flow::Registration, Step::Accepted));
  EXPECT_TRUE(book.put(codeBookPhone(4), Flow::Registration, Step::Sent));
  EXPECT_FALSE(book.contains(codeBookPhone(1), Flow::Registration, Step::Sent));
  EXPECT_TRUE(book.contains(codeBookPhone(2), Flow::Registration, Step::Sent));
  EXPECT_TRUE(book.put(codeBookPhone(5), Flow::Registration, Step::Sent));
  EXPECT_FALSE(book.contains(codeBookPhone(2), Flow::Registration, Step::Sent));
  EXPECT_FALSE(book.put(codeBookPhone(6), Flow::Registration, Step::Sent)) << "the oldest left came 30 s ago";
  EXPECT_TRUE(book.contains(codeBookPhone(3), Flow::NewPassword, Step::Sent));
  EXPECT_EQ(book.size(), 4u);
}

// A code is good for ten minutes from when it was put, a code put again from then; a spent one is gone; what is no
// mainland mobile number is never kept.
TEST_F(CodeBookTest, ACodeLivesTenMinutesAndIsSpentOnce) {
  CodeBook book;
  EXPECT_TRUE(book.put(codeBookPhone(1), Flow::Registration, Step::Sent));
  EXPECT_TRUE(book.put(codeBookPhone(2), Flow::Registration, Step::Sent));
  app.advance(5min);
  EXPECT_TRUE(book.put(codeBookPhone(2), Flow::Registration, Step::Sent));
  app.advance(5min - 1ms);
  EXPECT_TRUE(book.contains(codeBookPhone(1), Flow::Registration, Step::Sent));
  EXPECT_FALSE(book.contains(codeBookPhone(1), Flow::NewPassword, Step::Sent));
  app.advance(1ms);
  EXPECT_FALSE(book.contains(codeBookPhone(1), Flow::Registration, Step::Sent));
  EXPECT_TRUE(book.contains(codeBookPhone(2), Flow::Registration, Step::Sent)) << "put again five minutes later";
  EXPECT_TRUE(book.erase(codeBookPhone(2), Flow::Registration, Step::Sent));
  EXPECT_FALSE(book.erase(codeBookPhone(2), Flow::Registration, Step::Sent));
  EXPECT_FALSE(book.contains(codeBookPhone(2), Flow::Registration, Step::Sent));
  for (const char* number : {"", "1390000000", "139000000012", "12900000001", "1390000000x", "+8613900000001"}) {
    EXPECT_FALSE(book.put(number, Flow::Registration, Step::Sent)) << number;
  }
  EXPECT_EQ(book.size(), 0u);
  app.advance(1h);
  EXPECT_TRUE(book.put(codeBookPhone(1), Flow::Registration, Step::Sent)) << "after a long quiet";
  EXPECT_TRUE(book.contains(codeBookPhone(1), Flow::Registration, Step::Sent));
}

// Thousands of puts, takings and looks, with the clock moving, answered as a plain list of the same rules answers
// them: so the book's packed entries and its index, grown and shrunk on the way, lose and invent nothing.
TEST_F(CodeBookTest, ItAnswersAsAPlainListOfWhatItWasToldWould) {
  const CodeBook::Bounds bounds{300, 60s, 600s};
  CodeBook book(bounds);
  using Key = std::tuple<size_t, Flow, Step>;
  // The plain list: every put in order with its time (a key's earlier puts left in it), and the put each key holds.
  struct Put {
    Key key;
    platform::Duration at;
  };
  std::vector<Put> order;
  std::map<Key, size_t> held;
  size_t first = 0;
  platform::Duration now{};
  auto live = [&](size_t at) {
    const auto found = held.find(order[at].key);
    return found != held.end() && found->second == at;
  };
  std::mt19937 random(7);
  for (int turn = 0; turn < 20000; ++turn) {
    if (random() % 50 == 0) {
      const auto step = std::chrono::milliseconds(random() % 40000);
      app.advance(step);
      now += step;
    }
    for (auto it = held.begin(); it != held.end();) {
      it = now - order[it->second].at >= bounds.lifetime ? held.erase(it) : std::next(it);
    }
    while (first < order.size() && now - order[first].at >= bounds.lifetime) ++first;
    const Key key{random() % (turn < 10000 ? 400 : 40), random() % 2 ? Flow::Registration : Flow::NewPassword,
                  random() % 2 ? Step::Sent : Step::Accepted};
    const auto& [number, flow, step] = key;
    switch (random() % 3) {
      case 0: {
        bool room = true;
        while (room && order.size() - first >= bounds.most) {
          if (live(first) && now - order[first].at < bounds.heldAtLeast) {
            room = false;
          } else {
            if (live(first)) held.erase(order[first].key);
            ++first;
          }
        }
        ASSERT_EQ(book.put(codeBookPhone(number), flow, step), room) << turn;
        if (room) {
          held[key] = order.size();
          order.push_back({key, now});
        }
        break;
      }
      case 1:
        ASSERT_EQ(book.erase(codeBookPhone(number), flow, step), held.erase(key) > 0) << turn;
        break;
      default:
        ASSERT_EQ(book.contains(codeBookPhone(number), flow, step), held.count(key) > 0) << turn;
    }
    ASSERT_EQ(book.size(), held.size()) << turn;
  }
}

}  // namespace
