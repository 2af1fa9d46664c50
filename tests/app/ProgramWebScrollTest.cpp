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
#include "platform/runtime/Process.h"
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
