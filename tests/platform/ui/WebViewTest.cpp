#include <gtest/gtest.h>

#include "platform/intl/Utf.h"
#include "platform/net/HttpErrorCodes.h"
#include "platform/text/TerminalText.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenPicture.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/ui/WebView.h"
#include "support/DrawnInk.h"
#include "support/FakeBackend.h"
#include "support/UiTest.h"

namespace {

using ui::Rect;
using velmo_test::Reply;

std::string kind(ui::WebViewNavigationType type) {
  switch (type) {
    case ui::WebViewNavigationType::LinkClicked:
      return "link";
    case ui::WebViewNavigationType::BackForward:
      return "back/forward";
    case ui::WebViewNavigationType::Reload:
      return "reload";
    default:
      return "other";
  }
}

// Decides as a web screen does (no bridge calls, no phone links) and writes down every call.
struct Navigator : ui::WebViewDelegate {
  std::vector<std::string> calls;
  bool shouldStartLoadWithRequest(ui::WebView&, const ui::URLRequest& r, ui::WebViewNavigationType t) override {
    calls.push_back("ask " + kind(t) + " " + r.url);
    return r.url.find("velmo_native_api:") == std::string::npos && r.url.find("tel:") == std::string::npos;
  }
  void webViewDidStartLoad(ui::WebView&) override { calls.push_back("start"); }
  void webViewDidFinishLoad(ui::WebView& w) override { calls.push_back("finish " + w.pageTitle()); }
  void didFailLoadWithError(ui::WebView&, const platform::net::HttpError& e) override {
    calls.push_back("fail " + std::to_string(e.code));
  }
};

Reply page(const std::string& title, const std::string& body) {
  Reply reply = Reply::text("<html><head><title>" + title + "</title></head><body>" + body + "</body></html>");
  reply.contentType = "text/html; charset=utf-8";
  return reply;
}

class WebViewTest : public velmo_test::UiTest {
 protected:
  WebViewTest() {
    web = std::make_shared<ui::WebView>(Rect(0, 64, 320, 504));
    web->setDelegate(navigator);
    window->addSubview(web);
  }
  // Runs the loop until the web view has nothing under way.
  void settle() {
    ASSERT_TRUE(app.runUntil([&] { return !web->isLoading(); }));
    app.runUntilIdle();
  }
  velmo_test::FakeBackend backend;
  std::shared_ptr<Navigator> navigator = std::make_shared<Navigator>();
  std::shared_ptr<ui::WebView> web;
};

TEST_F(WebViewTest, EveryLinkIsDecidedByTheDelegateAndOnlyAllowedOnesLoad) {
  backend.on("GET", "/store/2", page("门店二", "<p>欢迎</p>"));
  const std::string base = backend.url("/store/1");
  const std::string links =
      "<a href=\"/store/2\">门店</a> <a href='velmo_native_api:{\"action\":\"toast\",\"content\":\"hi\"}'>提示</a>"
      "<a href=\"tel:4008001234\">电话</a><a href=\"sms:10086\">短信</a><a href=\"geo:31.2,121.4\">地图</a>"
      "<a href=\"../list?page=2&amp;size=20\">列表</a>";
  struct Case {
    std::string text;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"门店", {"ask link " + backend.url("/store/2"), "start", "finish 门店二"}},
      {"提示", {"ask link velmo_native_api:{\"action\":\"toast\",\"content\":\"hi\"}"}},
      {"电话", {"ask link tel:4008001234"}},
      {"短信", {"ask link sms:10086"}},  // allowed: handed to the app that opens it
      {"地图", {"ask link geo:31.2,121.4", "start", "fail -1002"}},
      {"列表", {"ask link " + backend.url("/list?page=2&size=20"), "start", "finish "}},  // the 404 page
  };
  for (const auto& c : cases) {
    web->loadHTMLString("<title>门店一</title>" + links, base);
    settle();
    navigator->calls.clear();
    ASSERT_ACTS(ui::tapLink(*web, c.text));
    settle();
    EXPECT_EQ(navigator->calls, c.calls) << c.text;
  }
  EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string>{"sms:10086"}));
  EXPECT_EQ(backend.requestsTo("/store/2").size(), 1u);
  EXPECT_EQ(backend.requestsTo("/list").size(), 1u);
  EXPECT_FALSE(ui::tapLink(*web, "没有").ok);
}

bool isLinkInk(const ui::Color& c) { return c.blue255() > 150 && c.red255() < 90 && c.green255() < 150; }

// The middles of the words drawn in the link colour in the area of the screen, line by line, left to right.
std::vector<ui::Point> linkWordsDrawn(const Rect& area) {
  std::vector<ui::Point> words;
  const auto picture = ui::render(*ui::Application::shared().keyWindow());
  for (const auto& [top, bottom] : velmo_test::inkRowRuns(*picture, area, isLinkInk, 2)) {
    for (const auto& [left, right] :
         velmo_test::inkRuns(*picture, {area.x(), top, area.width(), bottom - top}, isLinkInk, 6)) {
      words.push_back({(left + right) / 2, (top + bottom) / 2});
    }
  }
  return words;
}

// A finger on the screen at `point`: what it meets there takes the tap.
ui::ActionResult tapScreenAt(ui::Point point) {
  auto hit = ui::hitTestScreen(point);
  if (!hit) return ui::ActionResult::failure("nothing at the point");
  return ui::tapAt(*hit, hit->convertPointFrom(point, nullptr));
}

// A tap where a link's words are drawn follows the link as `link` does, through the delegate's decision, whether the
// page is at its top or scrolled; a tap on the page's other words, in its margin or below its text does nothing.
TEST_F(WebViewTest, ATapOnALinksWordsWhereTheyAreDrawnFollowsItThroughTheDelegate) {
  backend.on("GET", "/store/2", page("门店二", "<p>欢迎</p>"));
  backend.on("GET", "/far", page("远处", "<p>到了</p>"));
  std::string words;
  for (int k = 1; words.size() < 6000; ++k) words += "段" + std::to_string(k) + " ";
  const std::string base = backend.url("/store/1");
  const std::string html =
      "<title>门店一</title><p>欢迎光临本店 <a href=\"/store/2\">门店</a> 今日营业 "
      "<a href='velmo_native_api:{\"action\":\"toast\",\"content\":\"hi\"}'>提示</a></p><p>" +
      words + " <a href=\"/far\">远处的链接</a> 完</p>";
  web->loadHTMLString(html, base);
  settle();
  const auto drawn = linkWordsDrawn({0, 64, 320, 504});
  ASSERT_EQ(drawn.size(), 2u) << "the two links near the top";
  EXPECT_LT(drawn[0].x, drawn[1].x);

  struct Case {
    const char* name;
    ui::Point at;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"the first link's words", drawn[0], {"ask link " + backend.url("/store/2"), "start", "finish 门店二"}},
      {"the bridge link's words", drawn[1], {"ask link velmo_native_api:{\"action\":\"toast\",\"content\":\"hi\"}"}},
      {"the words before the first link", {web->kPageMargin + 20, drawn[0].y}, {}},
      {"the margin beside the link", {3, drawn[0].y}, {}},
      {"the title", {60, 64 + 16}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    web->loadHTMLString(html, base);
    settle();
    navigator->calls.clear();
    ASSERT_ACTS(tapScreenAt(c.at));
    settle();
    EXPECT_EQ(navigator->calls, c.calls);
  }

  // Far down the page: scrolled until the link shows, its words take the tap where they now stand.
  web->loadHTMLString(html, base);
  settle();
  auto scroll = web->scrollView();
  std::vector<ui::Point> far;
  for (double y = 252; far.empty() && y < 20 * 504; y += 252) {
    ASSERT_ACTS(ui::drag(*scroll, {0, y}));
    app.runUntilIdle();
    far = linkWordsDrawn({0, 64, 320, 504});
  }
  ASSERT_FALSE(far.empty());
  ASSERT_GT(scroll->contentOffset().y, 0);
  navigator->calls.clear();
  ASSERT_ACTS(tapScreenAt({far[0].x, far[0].y - 20}));
  app.runUntilIdle();
  EXPECT_TRUE(navigator->calls.empty()) << "the line above the link";
  ASSERT_ACTS(tapScreenAt(far[0]));
  settle();
  EXPECT_EQ(navigator->calls, (std::vector<std::string>{"ask link " + backend.url("/far"), "start", "finish 远处"}));
}

TEST_F(WebViewTest, APageOfTheServerIsReadAndAFailureToReachItIsReported) {
  backend.on("GET", "/coupon",
             page("代金券",
                  "<h1>满100减20</h1><script>var x = '<b>no</b>';</script>"
                  "<p>有效期&nbsp;至&#x4E09;月</p><a href=\"/use?id=7\">立即使用</a>"));
  web->loadRequest({backend.url("/coupon")});
  EXPECT_EQ(navigator->calls, (std::vector<std::string>{"ask other " + backend.url("/coupon"), "start"}));
  EXPECT_TRUE(web->isLoading());
  settle();
  EXPECT_EQ(navigator->calls.back(), "finish 代金券");
  EXPECT_EQ(web->pageText(), "满100减20 有效期 至三月 立即使用");
  ASSERT_EQ(web->links().size(), 1u);
  EXPECT_EQ(web->links()[0].href, "/use?id=7");
  EXPECT_EQ(web->request()->url, backend.url("/coupon"));
  EXPECT_NE(ui::describe().find("WebView (0,64,320,504) \"代金券\""), std::string::npos) << ui::describe();
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), "代金券");

  // A new load while one is under way ends the first with a cancellation.
  backend.on("GET", "/slow", Reply::text("late").after(std::chrono::milliseconds(300)));
  navigator->calls.clear();
  web->loadRequest({backend.url("/slow")});
  web->loadHTMLString("<title>本地</title>");
  settle();
  EXPECT_EQ(navigator->calls, (std::vector<std::string>{"ask other " + backend.url("/slow"), "start",
                                                        "ask other about:blank", "fail -999", "start", "finish 本地"}));

  // Nobody listens at the address any more.
  const std::string gone = backend.url("/coupon");
  backend.stop();
  navigator->calls.clear();
  web->loadRequest({gone});
  settle();
  EXPECT_EQ(navigator->calls.back(), "fail " + std::to_string(platform::net::http_error::kCannotConnectToHost));
  EXPECT_EQ(web->pageTitle(), "本地") << "a failed load leaves the page as it was";

  // A page of a foreign host over cleartext http is refused before it is looked up.
  navigator->calls.clear();
  web->loadRequest({"http://example.invalid/coupon"});
  settle();
  EXPECT_EQ(navigator->calls.back(), "fail " + std::to_string(platform::net::http_error::kSecureConnectionRequired));
}

// A reference is read up to ten bytes after its "&"; one a byte longer is text as it stands.
TEST_F(WebViewTest, AReferenceIsReadUpToItsLengthBoundAndIsTextPastIt) {
  backend.on("GET", "/refs",
             page("&#x0000041;&#x00000041;",
                  "&#00000066;|&#000000066;|&nbsp;|&#x10FFFF;|&#x110000;|&unknown;|&amp|& ;|&#;|&"));
  web->loadRequest({backend.url("/refs")});
  settle();
  EXPECT_EQ(web->pageTitle(), "A&#x00000041;");
  EXPECT_EQ(web->pageText(), "B|&#000000066;| |\xF4\x8F\xBF\xBF|\xEF\xBF\xBD|&unknown;|&amp|& ;|&#;|&");
}

TEST_F(WebViewTest, BackForwardAndReloadAreNavigationsOfTheirOwnKind) {
  backend.on("GET", "/a", page("甲", "<a href=\"b\">乙</a>"));
  backend.on("GET", "/b", page("乙", ""));
  web->loadRequest({backend.url("/a")});
  settle();
  ASSERT_ACTS(ui::tapLink(*web, "乙"));
  settle();
  EXPECT_TRUE(web->canGoBack());
  navigator->calls.clear();
  web->goBack();
  settle();
  EXPECT_EQ(navigator->calls,
            (std::vector<std::string>{"ask back/forward " + backend.url("/a"), "start", "finish 甲"}));
  EXPECT_TRUE(web->canGoForward());
  web->reload();
  settle();
  EXPECT_EQ(navigator->calls[3], "ask reload " + backend.url("/a"));
  EXPECT_TRUE(web->canGoForward()) << "a reload keeps the pages ahead";
  ASSERT_ACTS(ui::tapLink(*web, "乙"));
  settle();
  EXPECT_FALSE(web->canGoForward());
  EXPECT_EQ(backend.requestsTo("/a").size(), 3u);

  // The page tells its own address and title, as in a browser, with no stand-in for its scripts.
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.URL"), backend.url("/b"));
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("location.href"), backend.url("/b"));
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title"), web->pageTitle());
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.scrollHeight"), "");
  // Tests and the program stand in for the rest of a page's scripts; the page's address stays its own.
  web->setScriptAnswerer([](ui::WebView&, const std::string&) { return std::string("?"); });
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.body.scrollHeight"), "?");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.URL"), backend.url("/b"));
}

// `piece` `times` times over.
std::string webViewRepeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t k = 0; k < times; ++k) out += piece;
  return out;
}

// A page may make the view hold its source and a bounded amount more, whatever it is made of: its title and its text
// up to WebPage::kMaxText bytes each, cut at a character's start (the reading stops where the text is full), and its
// first WebPage::kMaxLinks links within WebPage::kMaxLinkAddresses bytes of addresses. Each bound takes a page at it
// whole, and a page just past it is cut there and says so.
TEST_F(WebViewTest, APageIsKeptUpToEachBoundAndCutJustPastIt) {
  constexpr size_t kText = ui::WebPage::kMaxText;
  constexpr size_t kLinks = ui::WebPage::kMaxLinks;
  const std::string megabyteAddress = "/" + std::string((size_t{1} << 20) - 1, 'a');
  struct Case {
    const char* name;
    std::string title;
    std::string body;
    size_t titleBytes;
    size_t textBytes;
    size_t links;
    bool cut;
  };
  const std::vector<Case> cases = {
      {"text at the bound", "T", "<p>" + std::string(kText, 'x') + "</p>", 1, kText, 0, false},
      {"text a byte past it, a link after it unread", "T",
       "<p>" + std::string(kText + 1, 'x') + "</p><a href=/after>后</a>", 1, kText, 0, true},
      // The space before a word counts: the word ending at the bound is kept, one a byte past it is not.
      {"a last word ending at the bound", "T", "<p>" + std::string(kText - 2, 'x') + " y</p>", 1, kText, 0, false},
      {"a last word whose space reaches the bound", "T", "<p>" + std::string(kText - 1, 'x') + " y</p>", 1, kText - 1,
       0, true},
      {"white space runs cost nothing", "T", std::string(3 * kText, ' ') + "<p>" + std::string(kText, '\n') + "尾</p>",
       1, 3, 0, false},
      {"a character the bound would cut in two", "T", "<p>" + webViewRepeated("中", kText / 3 + 1) + "</p>", 1,
       kText - kText % 3, 0, true},
      {"a title at the bound", std::string(kText, 't'), "<p>正文</p>", kText, 6, 0, false},
      {"a title a byte past it, the text after it read", std::string(kText + 1, 't'), "<p>正文</p>", kText, 6, 0, true},
      {"links at the bound", "T", webViewRepeated("<a href=/a></a>", kLinks), 1, 0, kLinks, false},
      {"a link past it", "T", webViewRepeated("<a href=/a></a>", kLinks) + "<a href=/b>乙</a>", 1, 3, kLinks, true},
      {"addresses at the bound", "T", webViewRepeated("<a href=" + megabyteAddress + "></a>", 4), 1, 0, 4, false},
      {"an address a byte past it", "T", webViewRepeated("<a href=" + megabyteAddress + "></a>", 4) + "<a href=/>", 1,
       0, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.on("GET", "/big", page(c.title, c.body));
    web->loadRequest({backend.url("/big")});
    settle();
    EXPECT_EQ(web->pageTitle().size(), c.titleBytes);
    EXPECT_EQ(web->pageText().size(), c.textBytes);
    EXPECT_EQ(web->links().size(), c.links);
    EXPECT_EQ(web->isPageCut(), c.cut);
    EXPECT_TRUE(platform::intl::isValidUtf8(web->pageText()));
    if (!web->links().empty()) {
      EXPECT_NE(web->links().back().href, "/b") << "the link past the bound is left out";
    }
  }
}

// The screen's description prints what the view shows of a page, as the view draws it: the title's lines, or on a
// page without a title the text's, those that fit the view, and "…" when more follows. A page of megabytes prints a
// screenful, however it is made.
TEST_F(WebViewTest, TheScreenPrintsWhatTheViewShowsOfThePage) {
  std::string words;
  for (int k = 0; words.size() < (size_t{64} << 10); ++k) words += "word" + std::to_string(k) + " ";
  struct Case {
    const char* name;
    std::string title;
    std::string body;
    std::string shownStart;
    bool more;
  };
  const std::vector<Case> cases = {
      {"a short page without a title", "", "<p>满100减20</p>", "满100减20", false},
      {"a short title over a long text", "代金券", "<p>" + words + "</p>", "代金券", false},
      {"a text longer than the view", "", "<p>" + words + "</p>", "word0 word1 word2", true},
      {"a title longer than the view", webViewRepeated("长", 100000), "", "长长长长", true},
      {"megabytes of bytes that are no UTF-8", "", "<p>" + webViewRepeated("\xff\xfe", size_t{2} << 20) + "</p>",
       "\xff\xfe\xff\xfe", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    backend.on("GET", "/shown", page(c.title, c.body));
    web->loadRequest({backend.url("/shown")});
    settle();
    const std::string shown = web->visibleText();
    EXPECT_EQ(shown.rfind(c.shownStart, 0), 0u) << shown.substr(0, 80);
    EXPECT_EQ(shown.ends_with("…"), c.more) << shown;
    const std::string& whole = c.title.empty() ? web->pageText() : web->pageTitle();
    if (!c.more) {
      EXPECT_EQ(shown, whole);
    } else {
      // What the view draws: more than a line, less than the view can hold, and from the page's own start.
      const std::string drawn = shown.substr(0, shown.size() - std::string("…").size());
      EXPECT_GT(drawn.size(), 100u);
      EXPECT_LT(drawn.size(), 2000u);
      EXPECT_EQ(whole.rfind(drawn, 0), 0u);
    }
    const std::string screen = ui::describe();
    EXPECT_LT(screen.size(), 16u << 10) << "bytes in the screen's description";
    EXPECT_NE(screen.find("WebView (0,64,320,504) \"" + platform::terminal::printable(shown.substr(0, 12))),
              std::string::npos)
        << screen;
  }

  // A view too narrow for its margins shows nothing of the page.
  web->setFrame({0, 64, 16, 504});
  EXPECT_EQ(web->visibleText(), "");
}

}  // namespace
