// The development server's book of verification codes, with a bound small enough to reach: past it the oldest code
// older than a minute goes, and when every code is younger the newcomer is refused and every code kept stays; a code
// lives ten minutes of the server's clock; each number is answered by its own code alone, whatever went before it;
// and the book answers as a plain list of what it was told would, through the growing and shrinking of its index.
// The clock is the test's. And the digits a code is drawn from, each as likely.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "devserver/ChanceText.h"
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

// A code sent when the book is full takes the place of the oldest only once it is a minute old: while it is younger
// the newcomer is refused and every code kept still opens its number's flow; at the minute the oldest goes, and only
// it.
TEST_F(CodeBookTest, ACodeSentAtTheBoundDropsNoCodeYoungerThanAMinute) {
  CodeBook book({4, 60s, 600s});
  const auto code = [](size_t i) { return "52000" + std::to_string(i); };
  for (size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(book.send(codeBookPhone(i), Flow::Registration, code(i)), CodeBook::Sending::Sent) << i;
  }
  app.advance(60s - 1ms);
  EXPECT_EQ(book.send(codeBookPhone(4), Flow::Registration, code(4)), CodeBook::Sending::Full);
  app.advance(1ms);
  EXPECT_EQ(book.send(codeBookPhone(5), Flow::Registration, code(5)), CodeBook::Sending::Sent);
  EXPECT_EQ(book.check(codeBookPhone(0), Flow::Registration, code(0)), CodeBook::Check::Wrong) << "the oldest went";
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(book.check(codeBookPhone(i), Flow::Registration, code(i)), CodeBook::Check::Right) << i;
  }
  EXPECT_EQ(book.check(codeBookPhone(5), Flow::Registration, code(5)), CodeBook::Check::Right);
}

// However codes went (the oldest past the bound, the expired as they expire, every one after a lifetime without a
// call), each number still held is answered by its own code and by no other number's, and those gone by none. Each
// row sends codes at its own times, with an accepted step of a number among them.
TEST_F(CodeBookTest, AfterCodesGoEachNumberIsAnsweredByItsOwnCodeAlone) {
  const auto code = [](size_t i) { return "6" + std::to_string(10000 + i); };
  struct Case {
    const char* name;
    size_t most;
    // Sends the codes and moves the clock; the numbers held afterwards, and those gone.
    std::function<void(CodeBook&)> send;
    std::vector<size_t> held;
    std::vector<size_t> gone;
  };
  const auto sendTo = [&](CodeBook& book, size_t i) {
    ASSERT_EQ(book.send(codeBookPhone(i), Flow::NewPassword, code(i)), CodeBook::Sending::Sent) << i;
  };
  const auto accept = [](CodeBook& book, size_t i) {
    ASSERT_TRUE(book.put(codeBookPhone(i), Flow::NewPassword, Step::Accepted)) << i;
  };
  const Case cases[] = {
      {"the oldest past the bound",
       4,
       [&](CodeBook& book) {
         sendTo(book, 0);
         sendTo(book, 1);
         accept(book, 0);
         sendTo(book, 2);
         app.advance(1min);
         sendTo(book, 3);
         sendTo(book, 4);
       },
       {2, 3, 4},
       {0, 1}},
      {"the expired as they expire",
       64,
       [&](CodeBook& book) {
         sendTo(book, 0);
         app.advance(100s);
         sendTo(book, 1);
         accept(book, 0);
         app.advance(100s);
         sendTo(book, 2);
         app.advance(450s);
         sendTo(book, 3);
         app.advance(70s);
         sendTo(book, 4);
       },
       {2, 3, 4},
       {0, 1}},
      {"every one after a lifetime without a call",
       64,
       [&](CodeBook& book) {
         sendTo(book, 0);
         sendTo(book, 1);
         accept(book, 0);
         sendTo(book, 2);
         app.advance(10min);
         sendTo(book, 3);
         sendTo(book, 4);
       },
       {3, 4},
       {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Tries enough for every other number's code.
    CodeBook book({c.most, 60s, 600s, 60s, 10});
    c.send(book);
    for (const size_t number : c.held) {
      for (size_t other = 0; other < 5; ++other) {
        if (other == number) continue;
        EXPECT_EQ(book.check(codeBookPhone(number), Flow::NewPassword, code(other)), CodeBook::Check::Wrong)
            << number << " answered by " << other << "'s code";
      }
      EXPECT_EQ(book.check(codeBookPhone(number), Flow::NewPassword, code(number)), CodeBook::Check::Right) << number;
    }
    for (const size_t number : c.gone) {
      EXPECT_EQ(book.check(codeBookPhone(number), Flow::NewPassword, code(number)), CodeBook::Check::Wrong) << number;
    }
  }
}

// A code is its digits, leading zeros and all: "012345" is no "12345", and a code of zeros is a code.
TEST_F(CodeBookTest, ACodeIsItsDigitsLeadingZerosAndAll) {
  struct Case {
    const char* sent;
    const char* answered;
    CodeBook::Check check;
  };
  const Case cases[] = {
      {"012345", "12345", CodeBook::Check::Wrong},      {"012345", "012345", CodeBook::Check::Right},
      {"12345", "012345", CodeBook::Check::Wrong},      {"00001234", "1234", CodeBook::Check::Wrong},
      {"0000", "00000", CodeBook::Check::Wrong},        {"0000", "0000", CodeBook::Check::Right},
      {"00000000", "00000000", CodeBook::Check::Right}, {"99999999", "99999999", CodeBook::Check::Right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sent) + " answered " + c.answered);
    CodeBook book;
    ASSERT_EQ(book.send(codeBookPhone(1), Flow::Registration, c.sent), CodeBook::Sending::Sent);
    EXPECT_EQ(book.check(codeBookPhone(1), Flow::Registration, c.answered), c.check);
  }
}

// Each of a code's digits is as likely as any other: the digits of 333,334 codes of six, as the server draws them,
// counted. Pearson's statistic over the ten counts (nine degrees of freedom) passes 80 for digits drawn evenly with
// a chance of 1.6 x 10^-13, never in practice; a skew as slight as the one of taking a byte modulo ten (0 to 5 each
// 26 times in 256, 6 to 9 25 times) makes it about 740, and a digit never drawn 200,000.
TEST(ChanceDigitsTest, EachDigitOfACodeIsAsLikely) {
  constexpr size_t kCodes = 333334;
  std::array<double, 10> counts{};
  for (size_t i = 0; i < kCodes; ++i) {
    const auto code = devserver::chanceDigits(6);
    ASSERT_TRUE(code);
    ASSERT_EQ(code->size(), 6u);
    for (const char digit : *code) {
      ASSERT_TRUE(digit >= '0' && digit <= '9') << digit;
      ++counts[static_cast<size_t>(digit - '0')];
    }
  }
  const double expected = kCodes * 6 / 10.0;
  double statistic = 0;
  for (const double count : counts) statistic += (count - expected) * (count - expected) / expected;
  EXPECT_LT(statistic, 80.0) << "digits 0 to 9 drawn " << ::testing::PrintToString(counts);
}

}  // namespace
