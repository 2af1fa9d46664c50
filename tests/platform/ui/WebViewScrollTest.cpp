// The page in the web view's scroll view, as a person flicks it: what is drawn and what the screen reads move
// with the content, a flick past the end comes to rest on the page's last line, a new page shows from its top, and
// a page of megabytes is laid out only as far as it has been shown.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text/AttributedString.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"
#include "support/CountingTextMetrics.h"
#include "support/DrawnInk.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"

namespace {

using namespace std::chrono_literals;
using ui::Rect;

velmo_test::Reply scrolledPage(const std::string& body) {
  velmo_test::Reply reply = velmo_test::Reply::text("<html><body><p>" + body + "</p></body></html>");
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

// `count` zero-width spaces.
std::string webViewZeroWidth(int count) {
  std::string out;
  for (int k = 0; k < count; ++k) out += "\u200b";
  return out;
}

// Numbered words ("w1 w2 w3 …") filling about `bytes`.
std::string numberedWords(size_t bytes) {
  std::string words;
  for (int k = 1; words.size() < bytes; ++k) words += "w" + std::to_string(k) + " ";
  return words;
}

// The dark ink of each band of `height` points of the area, top to bottom.
std::vector<int> inkBands(const ui::Image& picture, const Rect& area, double height) {
  std::vector<int> bands;
  for (double y = area.minY(); y + height <= area.maxY(); y += height) {
    bands.push_back(velmo_test::inkPixels(picture, {area.x(), y, area.width(), height}, velmo_test::darkerThan(0.5)));
  }
  return bands;
}

bool isLinkBlue(const ui::Color& c) { return c.blue255() > 150 && c.red255() < 90 && c.green255() < 150; }

class WebViewScrollTest : public velmo_test::UiTest {
 protected:
  WebViewScrollTest() {
    web = std::make_shared<ui::WebView>(Rect(0, 64, 320, 504));
    window->addSubview(web);
  }
  // `guard` only ends a load that never ends.
  void load(const std::string& path, platform::Duration guard = std::chrono::seconds(10)) {
    web->loadRequest({backend.url(path)});
    ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }, guard));
    app.runUntilIdle();
  }
  // A flick that leaves the content at `y` (or comes to rest inside its range), and the deceleration after it.
  void flickTo(double y, double speed) {
    ASSERT_ACTS(ui::drag(*web->scrollView(), {0, y}, {0, speed}));
    app.advance(1s);
    app.runUntilIdle();
  }
  std::string line() {
    const std::string screen = ui::describe();
    const size_t at = screen.find("WebView (0,64,320,504)");
    return at == std::string::npos ? std::string() : screen.substr(at, screen.find('\n', at) - at);
  }

  velmo_test::FakeBackend backend;
  std::shared_ptr<ui::WebView> web;
};

TEST_F(WebViewScrollTest, AFlickMovesWhatIsDrawnAndWhatTheScreenReadsAndFlickingBackReturnsToTheTop) {
  backend.on("GET", "/long", scrolledPage(numberedWords(20000)));
  load("/long");
  auto scroll = web->scrollView();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->superview(), web);
  EXPECT_EQ(scroll->frame(), Rect(0, 0, 320, 504));
  EXPECT_EQ(scroll->contentSize().width, 320);
  EXPECT_GT(scroll->contentSize().height, 10 * 504) << "the content is as high as the page";
  EXPECT_NE(ui::describe().find("    WebScrollView (0,0,320,504)"), std::string::npos) << ui::describe();

  const std::string top = web->visibleText();
  EXPECT_EQ(top.rfind("w1 w2 w3 ", 0), 0u) << top;
  EXPECT_TRUE(top.ends_with("…")) << top;
  EXPECT_NE(line().find("\"w1 w2 w3 "), std::string::npos) << line();
  const auto before = ui::render(*window);

  flickTo(252, -800);
  EXPECT_EQ(scroll->contentOffset().y, 252);
  const std::string moved = web->visibleText();
  ASSERT_TRUE(moved.starts_with("…w")) << "lines of the page lie above those shown: " << moved;
  EXPECT_TRUE(moved.ends_with("…")) << moved;
  EXPECT_EQ(moved.find(" w1 "), std::string::npos) << moved;
  // The lines that were in the lower half now read at the top, and lines below them that were not shown follow.
  const std::string firstWord = moved.substr(std::string("…").size(), moved.find(' ') - std::string("…").size());
  EXPECT_NE(top.find(" " + firstWord + " "), std::string::npos) << firstWord << " was shown before";
  const std::string lastWord = moved.substr(moved.rfind(' ') + 1, moved.size() - moved.rfind(' ') - 1 - 3);
  EXPECT_EQ(top.find(" " + lastWord + " "), std::string::npos) << lastWord << " was not shown before";
  EXPECT_NE(line().find("\"" + moved.substr(0, 20)), std::string::npos) << line();

  // In the picture, the page's lower half now stands at its top, and the part below it holds new lines.
  const auto after = ui::render(*window);
  const auto wasLower = inkBands(*before, {8, 64 + 252, 304, 252}, 6);
  const auto nowUpper = inkBands(*after, {8, 64, 304, 252}, 6);
  EXPECT_EQ(nowUpper, wasLower);
  EXPECT_GT(velmo_test::inkPixels(*after, {8, 64 + 252, 304, 240}, velmo_test::darkerThan(0.5)), 2000);
  EXPECT_NE(inkBands(*after, {8, 64 + 252, 304, 240}, 6), inkBands(*before, {8, 64 + 252, 304, 240}, 6));

  flickTo(0, 800);
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_EQ(web->visibleText(), top);
  EXPECT_EQ(inkBands(*ui::render(*window), {8, 64, 304, 504}, 6), inkBands(*before, {8, 64, 304, 504}, 6));
}

TEST_F(WebViewScrollTest, AFlickPastTheEndRestsOnTheLastLineAndANewPageShowsFromItsTop) {
  // Pages longer than a piece of what is laid out at a time, whose last words are a link.
  backend.on("GET", "/ends", scrolledPage(numberedWords(9000) + "<a href=/next>最后的链接</a>"));
  backend.on("GET", "/short", scrolledPage("短页"));
  load("/ends");
  auto scroll = web->scrollView();
  EXPECT_EQ(velmo_test::inkPixels(*ui::render(*window), {0, 64, 320, 504}, isLinkBlue), 0);

  flickTo(100000, -800);
  const double end = scroll->contentSize().height - 504;
  EXPECT_EQ(scroll->contentOffset().y, end) << "the content comes to rest at its end";
  const std::string shown = web->visibleText();
  EXPECT_TRUE(shown.starts_with("…w")) << shown;
  EXPECT_TRUE(shown.ends_with(" 最后的链接")) << "the last line reads whole, and nothing follows: " << shown;
  const auto picture = ui::render(*window);
  const auto last = velmo_test::inkBounds(*picture, {8, 64, 304, 504}, velmo_test::darkerThan(0.8));
  ASSERT_TRUE(last.has_value());
  EXPECT_NEAR(last->maxY(), 64 + 504 - ui::WebView::kPageMargin, 8) << "the last line stands at the bottom";
  EXPECT_GT(velmo_test::inkPixels(*picture, {8, 64 + 400, 304, 104}, isLinkBlue), 100) << "the link's colour";

  load("/short");
  EXPECT_EQ(scroll->contentOffset().y, 0);
  EXPECT_LT(scroll->contentSize().height, 504);
  EXPECT_EQ(web->visibleText(), "短页");
  flickTo(252, -800);
  EXPECT_EQ(scroll->contentOffset().y, 0) << "a page shorter than the view stays";
}

// A page of 2 MiB of text: what the page shows costs a few pieces of it, however often it is described or drawn;
// a flick far into it lays out the lines it passes over once, and the lines around where it rests after that. The
// work is counted, never timed.
TEST_F(WebViewScrollTest, AHugePageIsLaidOutOnlyAsFarAsItIsShown) {
  const std::string words = numberedWords(size_t{2} << 20);
  // Sent as bytes the test server does not compress: compressing 2 MiB took it seconds of a core (ten and more on
  // a busy one), which is no part of what is tested here.
  velmo_test::Reply page = scrolledPage(words);
  page.contentType = "application/octet-stream";
  backend.on("GET", "/huge", page);
  auto counting = std::make_shared<velmo_test::CountingTextMetrics>(ui::TextMetrics::current());
  ui::TextMetrics::setCurrent(counting);
  auto measured = [&counting](const std::function<void()>& step) {
    counting->measured = 0;
    step();
    return counting->measured;
  };
  const auto showing = [&] {
    ui::describe();
    ui::render(*window);
  };
  constexpr size_t kScreenful = 3 * ui::LazyTextLines::kPieceBytes;

  EXPECT_LT(measured([&] { load("/huge", std::chrono::minutes(5)); }), kScreenful);
  EXPECT_GT(web->scrollView()->contentSize().height, 500 * 504) << "the content is as high as the whole page";
  EXPECT_LT(measured(showing), 2 * kScreenful);
  EXPECT_LT(measured([&] { flickTo(252, -800); }), kScreenful);
  EXPECT_LT(measured(showing), 2 * kScreenful);

  EXPECT_LT(measured([&] { flickTo(20000, -800); }), 20 * kScreenful) << "the lines passed over, once";
  EXPECT_LT(measured(showing), 2 * kScreenful);
  const std::string far = web->visibleText();
  EXPECT_TRUE(far.starts_with("…w")) << far;
  EXPECT_NE(words.find(far.substr(std::string("…").size(), 40)), std::string::npos) << far;
  EXPECT_GT(words.find(far.substr(std::string("…").size(), 40)), size_t{20000}) << far;
  EXPECT_LT(measured([&] {
              flickTo(252, 800);
              showing();
            }),
            2 * kScreenful)
      << "the lines laid out before are not found again";
  ui::TextMetrics::setCurrent(nullptr);
}

// A page shown again from the history (back, forward, a reload) shows where it was left; a page reached by a link
// shows from its top; a page that came back shorter shows as near to that place as it now reaches.
TEST_F(WebViewScrollTest, APageShownAgainFromItsHistoryShowsWhereItWasLeft) {
  backend.on("GET", "/long", scrolledPage(numberedWords(20000) + "<a href=/next>下一页</a>"));
  backend.on("GET", "/next", scrolledPage(numberedWords(20000)));
  load("/long");
  auto scroll = web->scrollView();
  flickTo(1500, -800);
  const double left = scroll->contentOffset().y;
  ASSERT_GT(left, 1000);
  const std::string read = web->visibleText();
  const auto drawn = inkBands(*ui::render(*window), {8, 64, 304, 504}, 6);

  web->followLink("/next");
  ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
  app.runUntilIdle();
  EXPECT_EQ(scroll->contentOffset().y, 0) << "a page reached by a link shows from its top";
  flickTo(600, -800);
  const double nextLeft = scroll->contentOffset().y;

  struct Step {
    const char* name;
    std::function<void()> act;
    double offset;
  };
  const Step steps[] = {
      {"back", [&] { web->goBack(); }, left},
      {"forward", [&] { web->goForward(); }, nextLeft},
      {"back again", [&] { web->goBack(); }, left},
      {"a reload", [&] { web->reload(); }, left},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
    app.runUntilIdle();
    EXPECT_EQ(scroll->contentOffset().y, step.offset);
  }
  EXPECT_EQ(web->visibleText(), read);
  EXPECT_EQ(inkBands(*ui::render(*window), {8, 64, 304, 504}, 6), drawn) << "drawn as it was left";

  // The page comes back shorter than where it was left: it shows its end.
  backend.on("GET", "/long", scrolledPage(numberedWords(3000)));
  web->reload();
  ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
  app.runUntilIdle();
  EXPECT_EQ(scroll->contentOffset().y, scroll->contentSize().height - 504);
  EXPECT_LT(scroll->contentOffset().y, left);
  const std::string shorter = numberedWords(3000);
  const std::string lastWord = shorter.substr(shorter.rfind(' ', shorter.size() - 2) + 1, std::string::npos);
  EXPECT_TRUE(web->visibleText().ends_with(" " + lastWord.substr(0, lastWord.size() - 1))) << web->visibleText();
}

// The screen reads the lines wholly in view, as a person reads them: a line cut by the view's top or bottom edge,
// by a point or by half its height, is not read, at the page's top and scrolled.
TEST_F(WebViewScrollTest, ALineCutByAnEdgeOfTheViewIsNotRead) {
  const std::string words = numberedWords(4000);
  backend.on("GET", "/lines", scrolledPage(words));
  load("/lines");
  const platform::AttributedString text(web->pageText());
  const ui::TextLayout layout = ui::layoutText(
      text, {ui::Font::systemFont(14), 320 - 2 * ui::WebView::kPageMargin, 0, ui::LineBreakMode::WordWrap});
  ASSERT_GT(layout.lines.size(), 20u);
  const double h = layout.lines[0].height;
  const double top = ui::WebView::kPageMargin;  // the first line's top in the content: the page has no title
  // Lines `first` to `last` as the screen reads them.
  const auto readOf = [&](size_t first, size_t last) {
    const std::string& whole = web->pageText();
    return std::string(first > 0 ? "…" : "") +
           whole.substr(layout.lines[first].begin, layout.lines[last].end - layout.lines[first].begin) + "…";
  };
  struct Case {
    const char* name;
    double offset;
    double height;
    size_t first;
    size_t last;
  };
  const Case cases[] = {
      {"the fourth line cut in half at the bottom", 0, top + 3.5 * h, 0, 2},
      {"the fourth line cut by a point at the bottom", 0, top + 4 * h - 1, 0, 2},
      {"the fourth line whole at the bottom", 0, top + 4 * h, 0, 3},
      {"scrolled, the second line cut by a point at the top", top + h + 1, 5 * h, 2, 5},
      {"scrolled, cut in half at the top and the bottom", top + 2.5 * h, 5 * h, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    web->setFrame({0, 64, 320, c.height});
    web->layoutIfNeeded();
    web->scrollView()->setContentOffset({0, c.offset});
    EXPECT_EQ(web->visibleText(), readOf(c.first, c.last));
  }
}

// A page of zero-width spaces between a few letters fills each line with a piece of the page that nobody sees: the
// screen reads each line shown up to its bound, after the flick as at the top.
TEST_F(WebViewScrollTest, EachLineShownIsReadUpToItsBound) {
  std::string text;
  while (text.size() < (size_t{600000} * 3)) text += "W" + webViewZeroWidth(2000);
  backend.on("GET", "/zero", scrolledPage(text));
  load("/zero");
  for (double y : {0.0, 1000.0}) {
    SCOPED_TRACE(y);
    if (y > 0) flickTo(y, -800);
    const std::string read = web->visibleText();
    size_t characters = 0;
    for (unsigned char c : read) characters += (c & 0xC0) != 0x80;
    // About thirty lines of 16.8 points show, each read up to its bound and "…".
    EXPECT_LT(characters, 31 * (ui::WebView::kMostReadOfALine + 1) + 2) << read.size();
    EXPECT_GT(characters, 20 * ui::WebView::kMostReadOfALine) << read.size();
    EXPECT_NE(read.find("\u200b…"), std::string::npos);
  }
}

// Pages made of characters that take no room and a few letters, whose lines run longer than a piece of what is laid
// out at a time, or end in the first bytes of one: the lines are found to the end, each character laid out about
// twice at most.
TEST_F(WebViewScrollTest, APageOfCharactersThatTakeNoRoomIsLaidOutAboutOnceToItsEnd) {
  struct Case {
    const char* name;
    int letters;  // of each run, before the characters that take no room
    int noRoom;
  };
  auto counting = std::make_shared<velmo_test::CountingTextMetrics>(ui::TextMetrics::current());
  ui::TextMetrics::setCurrent(counting);
  for (const Case& c : {Case{"lines longer than a piece", 1, 700}, Case{"a short line, then a long one", 30, 1400}}) {
    SCOPED_TRACE(c.name);
    std::string text;
    size_t characters = 0;
    while (text.size() < (size_t{256} << 10)) {
      text += std::string(static_cast<size_t>(c.letters), 'W');
      for (int k = 0; k < c.noRoom; ++k) text += "\uFEFF";
      characters += static_cast<size_t>(c.letters + c.noRoom);
    }
    backend.on("GET", "/no-room", scrolledPage(text));
    counting->measured = 0;
    load("/no-room");
    flickTo(1e7, -800);
    EXPECT_LT(counting->measured, 2 * characters + 4 * ui::LazyTextLines::kPieceBytes);
    auto scroll = web->scrollView();
    EXPECT_GT(scroll->contentOffset().y, 0);
    EXPECT_EQ(scroll->contentOffset().y, scroll->contentSize().height - 504) << "the content rests at its end";
    EXPECT_TRUE(web->visibleText().starts_with("…")) << "its last lines read";
  }
  ui::TextMetrics::setCurrent(nullptr);
}

}  // namespace
