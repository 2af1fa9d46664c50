#include <gtest/gtest.h>

#include "platform/net/HttpErrorCodes.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/WebView.h"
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

}  // namespace
