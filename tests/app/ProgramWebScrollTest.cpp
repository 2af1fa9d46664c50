// A web page in `velmo` scrolls as on the phone: `swipe up` moves what the screen prints and what `png` draws, and
// `swipe down` brings the top back; a page of 20,000 links scrolls, each screen laying out what it shows of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ProgramFixture.h"
#include "ProgramPicture.h"
#include "core/session/AppDataService.h"
#include "platform/runtime/Process.h"
#include "platform/ui/WebView.h"
#include "support/CountingTextMetrics.h"
#include "support/DrawnInk.h"
#include "support/FakeBackend.h"

namespace {

velmo_test::Reply scrollSitePage(const std::string& title, const std::string& body) {
  velmo_test::Reply reply =
      velmo_test::Reply::text("<html><head><title>" + title + "</title></head><body>" + body + "</body></html>");
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

// The dark ink of each band of 6 points of the area, top to bottom.
std::vector<int> inkBandsOf(const ui::Image& picture, const ui::Rect& area) {
  std::vector<int> bands;
  for (double y = area.minY(); y + 6 <= area.maxY(); y += 6) {
    bands.push_back(velmo_test::inkPixels(picture, {area.x(), y, area.width(), 6}, velmo_test::darkerThan(0.5)));
  }
  return bands;
}

// The number written after the first `word` of the text ("段" of "…7 段8 段9"); 0 when none is.
long numberAfter(const std::string& text, const std::string& word) {
  const size_t at = text.find(word);
  if (at == std::string::npos) return 0;
  size_t digits = at + word.size();
  long number = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    number = number * 10 + (text[digits] - '0');
  }
  return number;
}

class ProgramWebScrollTest : public velmo_test::ProgramFixture {
 protected:
  ProgramWebScrollTest() { seenTheGuide(); }
  // The web view's line of the screen printed.
  static std::string webLine(const std::string& printed) {
    const size_t at = printed.find("WebView (0,0,320,504)");
    return at == std::string::npos ? std::string() : printed.substr(at, printed.find('\n', at) - at);
  }
  velmo_test::FakeBackend site;
};

TEST_F(ProgramWebScrollTest, SwipeUpMovesThePageShownAndSwipeDownBringsItsTopBack) {
  std::string words;
  for (int k = 1; words.size() < 12000; ++k) words += "段" + std::to_string(k) + " ";
  site.on("GET", "/long", scrollSitePage("长页", "<h1>长页</h1><p>" + words + "</p>"));
  start();
  std::string printed = run("web " + site.url("/long"));
  EXPECT_EQ(webLine(printed), "WebView (0,0,320,504) \"长页\"") << printed;
  EXPECT_TRUE(shows(printed, "WebScrollView (0,0,320,504)")) << printed;
  const auto top = velmo_test::savedScreen(*program, home / "top.png");
  ASSERT_NE(top, nullptr);

  printed = run("swipe up");
  EXPECT_TRUE(err.str().empty()) << err.str();
  const std::string moved = webLine(printed);
  EXPECT_TRUE(shows(moved, "WebView (0,0,320,504) \"…")) << "the text's lines now shown\n" << printed;
  EXPECT_GT(numberAfter(moved, "段"), 20) << moved;
  const auto up = velmo_test::savedScreen(*program, home / "up.png");
  ASSERT_NE(up, nullptr);
  // The page's lower half now stands at its top (the web view begins under the bar, at 64), new lines below it.
  EXPECT_EQ(inkBandsOf(*up, {8, 64, 304, 252}), inkBandsOf(*top, {8, 64 + 252, 304, 252}));
  EXPECT_NE(inkBandsOf(*up, {8, 64 + 252, 304, 240}), inkBandsOf(*top, {8, 64 + 252, 304, 240}));

  printed = run("swipe down");
  EXPECT_EQ(webLine(printed), "WebView (0,0,320,504) \"长页\"") << printed;
  const auto back = velmo_test::savedScreen(*program, home / "back.png");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(inkBandsOf(*back, {8, 64, 304, 504}), inkBandsOf(*top, {8, 64, 304, 504}));
}

bool isLinkInk(const ui::Color& c) { return c.blue255() > 150 && c.red255() < 90 && c.green255() < 150; }

// Where the words drawn in the link colour stand on the screen, line by line, left to right: the middle of each.
std::vector<ui::Point> linkWordsIn(const ui::Image& picture, const ui::Rect& area) {
  std::vector<ui::Point> words;
  for (const auto& [top, bottom] : velmo_test::inkRowRuns(picture, area, isLinkInk, 2)) {
    for (const auto& [left, right] :
         velmo_test::inkRuns(picture, {area.x(), top, area.width(), bottom - top}, isLinkInk, 6)) {
      words.push_back({(left + right) / 2, (top + bottom) / 2});
    }
  }
  return words;
}

std::string at(const ui::Point& p) {
  return "@" + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
}

// A tap where a link's words are drawn follows the link, as `link` does, at the page's top and once it has scrolled;
// a tap on the page's other words does nothing: the page stays, and nothing is refused.
TEST_F(ProgramWebScrollTest, ATapOnALinksWordsWhereTheyAreDrawnFollowsItAtTheTopAndScrolled) {
  std::string links;
  for (int k = 1; k <= 600; ++k) links += "<a href=/p/" + std::to_string(k) + ">链接" + std::to_string(k) + "</a> 和 ";
  site.on("GET", "/links", scrollSitePage("链接页", links));
  site.onPrefix("GET", "/p/", [](const velmo_test::RecordedRequest& request) {
    const std::string k = request.path.substr(3);
    return scrollSitePage("第" + k + "页", "<p>链接" + k + "的页</p>");
  });
  start();
  run("web " + site.url("/links"));
  const auto top = velmo_test::savedScreen(*program, home / "top.png");
  ASSERT_NE(top, nullptr);
  const auto words = linkWordsIn(*top, {0, 64, 320, 504});
  ASSERT_GT(words.size(), 20u);

  // The first link's words, at the page's top.
  std::string printed = run("tap " + at(words[0]));
  EXPECT_TRUE(err.str().empty()) << err.str();
  EXPECT_EQ(webLine(printed), "WebView (0,0,320,504) \"第1页\"") << printed;
  run("back");

  // Beside a link, on the word between two of them: nothing happens.
  const ui::Point between{(words[0].x + words[1].x) / 2, words[0].y};
  printed = run("tap " + at(between));
  EXPECT_TRUE(err.str().empty()) << "nothing is refused: " << err.str();
  EXPECT_EQ(webLine(printed), "WebView (0,0,320,504) \"链接页\"") << printed;
  EXPECT_EQ(site.requestsTo("/p/2").size(), 0u);

  // Scrolled: the link drawn where the finger taps is the one followed.
  run("swipe up");
  printed = run("swipe up");
  const long firstShown = numberAfter(webLine(printed), "链接");
  ASSERT_GT(firstShown, 20) << printed;
  const auto scrolled = velmo_test::savedScreen(*program, home / "scrolled.png");
  ASSERT_NE(scrolled, nullptr);
  const auto shown = linkWordsIn(*scrolled, {0, 64, 320, 504});
  ASSERT_GT(shown.size(), 20u);
  // The sixth link drawn, wherever the lines fall.
  printed = run("tap " + at(shown[5]));
  EXPECT_TRUE(err.str().empty()) << err.str();
  const long followed = numberAfter(webLine(printed), "第");
  // The line cut by the view's top edge is drawn, not read: its links may come before the first read.
  EXPECT_GE(followed, firstShown - 8) << printed;
  EXPECT_LT(followed, firstShown + 12) << printed;
  const std::string page = webLine(printed);
  ASSERT_EQ(site.requestsTo("/p/" + std::to_string(followed)).size(), 1u) << page;
}

// The notice page's links, tapped where they are drawn, speak to the screen through its own decision as `link`
// does: "分享" shows the share icon, "阅读领墨币" starts the read-for-points countdown whose award the account then
// holds, and "商户位置" opens the merchant's map.
// The first launch, through the guide, makes the pushed notices' tables.
class ProgramNoticeLinksTest : public velmo_test::ProgramFixture {};

TEST_F(ProgramNoticeLinksTest, TheNoticePagesLinksAreFollowedWhereTheyAreDrawn) {
  start();
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  logInAsDemo();
  run("tap 消息");
  run("tap 通知");
  ASSERT_TRUE(waitForScreen("周末咖啡买一送一")) << program->screen();
  std::string printed = run("tap 周末咖啡买一送一");
  ASSERT_TRUE(shows(printed, "links: [阅读领墨币] [分享] [商户位置]")) << printed;
  const auto page = velmo_test::savedScreen(*program, home / "notice.png");
  ASSERT_NE(page, nullptr);
  const auto links = linkWordsIn(*page, {0, 64, 320, 504});
  ASSERT_EQ(links.size(), 3u) << "阅读领墨币, 分享 and 商户位置 in the link colour";

  printed = run("tap " + at(links[1]));
  EXPECT_TRUE(err.str().empty()) << err.str();
  EXPECT_TRUE(shows(printed, "[ic_actionbar_share_normal.png]")) << printed;

  run("tap " + at(links[0]));
  EXPECT_TRUE(err.str().empty()) << err.str();
  EXPECT_TRUE(waitForScreen("\"墨币+1\"")) << program->screen();
  EXPECT_TRUE(waitForScreen("[ic_actionbar_share_normal.png]")) << program->screen();
  {
    platform::Process::Scope in(program->process());
    EXPECT_EQ(AppDataService::instance().totalIntegral(), "61") << "the reading award of 1 on the demo account's 60";
  }

  printed = run("tap " + at(links[2]));
  EXPECT_TRUE(err.str().empty()) << err.str();
  EXPECT_TRUE(shows(printed, "\"22.54050,113.94320 zoom")) << "the merchant's map\n" << printed;
}

// After scrolling a long page, following a link and going back, the page shows where it was left: the screen reads
// and draws it as before.
TEST_F(ProgramWebScrollTest, BackFromALinkShowsThePageWhereItWasLeft) {
  std::string words;
  for (int k = 1; words.size() < 12000; ++k) {
    words += "段" + std::to_string(k) + " ";
    if (k % 40 == 0) words += "<a href=/next>下一页" + std::to_string(k / 40) + "</a> ";
  }
  site.on("GET", "/long", scrollSitePage("长页", "<h1>长页</h1><p>" + words + "</p>"));
  site.on("GET", "/next", scrollSitePage("下一页", "<p>到了</p>"));
  start();
  run("web " + site.url("/long"));
  run("swipe up");
  run("swipe up");
  const std::string left = webLine(program->screen());
  ASSERT_TRUE(shows(left, "WebView (0,0,320,504) \"…")) << left;
  const auto before = velmo_test::savedScreen(*program, home / "before.png");
  ASSERT_NE(before, nullptr);
  const auto links = linkWordsIn(*before, {0, 64, 320, 504});
  ASSERT_FALSE(links.empty());

  std::string printed = run("tap " + at(links[0]));
  ASSERT_EQ(webLine(printed), "WebView (0,0,320,504) \"下一页\"") << printed;
  printed = run("back");
  EXPECT_EQ(webLine(printed), left) << printed;
  const auto after = velmo_test::savedScreen(*program, home / "after.png");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(inkBandsOf(*after, {8, 64, 304, 504}), inkBandsOf(*before, {8, 64, 304, 504}));

  // Followed with `link` too.
  run("link 下一页1");
  EXPECT_EQ(webLine(run("back")), left);
}

// A page of 600,000 zero-width spaces between a few letters: each flick prints a screen whose page line holds each
// line shown up to its bound, not the pieces of the page that nobody sees.
TEST_F(ProgramWebScrollTest, APageOfZeroWidthCharactersPrintsEachShownLineUpToItsBound) {
  std::string text;
  for (int k = 0; k < 300; ++k) {
    text += "W";
    for (int z = 0; z < 2000; ++z) text += "\u200b";
  }
  site.on("GET", "/zero", scrollSitePage("零宽", text));
  start();
  run("web " + site.url("/zero"));
  for (int flick = 0; flick < 2; ++flick) {
    SCOPED_TRACE(flick);
    const std::string printed = run("swipe up");
    const std::string line = webLine(printed);
    EXPECT_TRUE(shows(line, "\\u200b…")) << line.substr(0, 200);
    // About thirty lines shown, each read up to its bound and "…", every character escaped in six.
    EXPECT_LT(line.size(), 31 * (ui::WebView::kMostReadOfALine * 6 + 3) + 64);
    EXPECT_LT(printed.size(), 64u << 10);
  }
}

// A page of 20,000 links. Each command lays out a few pieces of the page's text for what it shows, never
// the page (some 200,000 characters), and a swipe shows links further down.
TEST_F(ProgramWebScrollTest, APageOf20000LinksScrollsLayingOutWhatEachScreenShows) {
  std::string links;
  for (int k = 1; k <= 20000; ++k) links += "<a href=/p/" + std::to_string(k) + ">链接" + std::to_string(k) + "</a> ";
  site.on("GET", "/links", scrollSitePage("两万个链接", links));
  start();
  auto counting = std::make_shared<velmo_test::CountingTextMetrics>([this]() -> const ui::TextMetrics& {
    platform::Process::Scope in(program->process());
    return ui::TextMetrics::current();
  }());
  {
    platform::Process::Scope in(program->process());
    ui::TextMetrics::setCurrent(counting);
  }
  auto measured = [&](const std::string& command) {
    counting->measured = 0;
    const std::string printed = run(command);
    return std::make_pair(printed, counting->measured);
  };
  // The page's text is some 160,000 characters.
  constexpr size_t kFewPieces = 20000;

  std::string printed;
  size_t cost = 0;
  std::tie(printed, cost) = measured("web " + site.url("/links"));
  EXPECT_EQ(webLine(printed), "WebView (0,0,320,504) \"两万个链接\"") << printed.substr(0, 3000);
  EXPECT_LT(cost, kFewPieces);
  std::string last;
  for (int swipe = 0; swipe < 3; ++swipe) {
    SCOPED_TRACE(swipe);
    std::tie(printed, cost) = measured("swipe up");
    EXPECT_TRUE(err.str().empty()) << err.str();
    const std::string line = webLine(printed);
    EXPECT_TRUE(shows(line, "WebView (0,0,320,504) \"…")) << line;
    EXPECT_GT(numberAfter(line, "链接"), numberAfter(last, "链接") + 20) << line;
    last = line;
    EXPECT_LT(cost, kFewPieces);
  }
  std::tie(printed, cost) = measured("png " + (home / "links.png").string());
  EXPECT_LT(cost, kFewPieces);
}

}  // namespace
