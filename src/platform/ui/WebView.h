// A web view with a headless engine: it loads pages and keeps what they say (title, text, links), and shows
// them as plain flowing text in its scroll view. Every navigation (a load by code, a reload, going back or
// forward, a link a person follows or one the page itself goes to) first asks the delegate's should-start; an
// allowed one:
// - for http and https is fetched through the platform's HTTP layer: did-start at once, then did-finish when
//   the server answered (whatever the status: an error page is a page, and pageStatus() says which it was) or
//   did-fail with the transfer's error;
//   redirects are followed and the page keeps the address that answered;
// - for an HTML string or "about:blank" starts and finishes on the next turn of the main loop;
// - for another scheme that some app opens ("tel:", "sms:", an app's own) is handed to Application::openURL,
//   with no further calls; any other address fails with http_error::kInvalidRequest.
// A new load while one is under way ends the first with did-fail (http_error::kCancelled); stopLoading ends it
// without a call. Completed loads of other kinds than back, forward and reload enter the history after the
// current page, dropping the pages forward of it.
//
// The page is shown in the view's scroll view, which fills the view: its title in bold, then its text with the
// links' words in the link colour, wrapped to the view's width. The content is as high as the page's lines and
// scrolls as any scroll view does; a new page shows from its top, and a page of the history shown again (back,
// forward, reload) from where it was left. A tap on a link's words where they are drawn follows the link as a
// person's (LinkClicked, through the delegate's decision); a tap anywhere else on the page does nothing. The lines
// are laid out only as far as the page has been shown (a screen further than the view reaches), so a page of
// megabytes costs what is shown of it: until they are all laid out, the content's height counts the rest of the
// page at the height per byte of the lines laid out. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpError.h"
#include "platform/ui/LazyTextLines.h"
#include "platform/ui/View.h"
#include "platform/ui/WebPageReader.h"

namespace platform::net {
class HttpClient;
}

namespace ui {

class ScrollView;
class WebView;

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

struct URLRequest {
  std::string url;
  bool operator==(const URLRequest&) const = default;
};

// Every method has a default that allows and does nothing.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool shouldStartLoadWithRequest(WebView&, const URLRequest&, WebViewNavigationType) { return true; }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void didFailLoadWithError(WebView&, const platform::net::HttpError&) {}
};

class WebView : public View {
 public:
  // Answers a script run in the page; installed by tests and the program, which stand in for the page.
  using ScriptAnswerer = std::function<std::string(WebView& webView, const std::string& script)>;

  explicit WebView(Rect frame = {});
  ~WebView() override;

  std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<WebViewDelegate>& delegate) { delegate_ = delegate; }

  void loadRequest(const URLRequest& request);
  // The page of `html`; its address is `baseURL`, or "about:blank" when that is empty.
  void loadHTMLString(std::string html, std::string baseURL = {});
  void reload();
  void stopLoading();
  bool canGoBack() const { return index_ > 0; }
  bool canGoForward() const { return index_ + 1 < static_cast<long>(history_.size()); }
  void goBack();
  void goForward();
  bool isLoading() const { return loading_.has_value(); }
  // The page shown; none before the first page.
  std::optional<URLRequest> request() const;

  // The page's title, its text (tags left out, white space collapsed), its source and its links, as far as they
  // are kept (WebPage's bounds: a page may make the view hold its source and some 15 MiB more, no more).
  const std::string& pageTitle() const { return title_; }
  const std::string& pageText() const { return text_; }
  const std::string& pageHTML() const { return html_; }
  const std::vector<WebLink>& links() const { return links_; }
  // Whether the page went on past what is kept of it: text or title past WebPage::kMaxText, or links left out.
  bool isPageCut() const { return cut_; }
  // The HTTP status the page shown was answered with (404 for a page the server does not have); 0 for a page given
  // as a string, "about:blank", and before the first page.
  int pageStatus() const { return status_; }

  // The address of the page shown for "document.URL" and "location.href" (empty before the first page), its
  // title for "document.title"; any other script gets the installed answerer's answer, or the empty text.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
  void setScriptAnswerer(ScriptAnswerer answerer) { answerer_ = std::move(answerer); }

  // The page goes to `href` (resolved against the page's address), as when a person taps a link of it
  // (LinkClicked) or its script navigates (Other).
  void followLink(const std::string& href, WebViewNavigationType type = WebViewNavigationType::LinkClicked);
  // The address `href` resolves to from the page shown.
  std::string resolve(const std::string& href) const;

  // The scroll view that shows the page; the view's own, as wide and high as the view.
  std::shared_ptr<ScrollView> scrollView() const;

  // Shows the page from `offset` of its content, or as near to it as the page reaches.
  void showPageFrom(Point offset);

  // What the view shows of the title, or, when no line of the title is in view, of the page's text: the lines
  // wholly in view, after "…" when lines of it lie above them and followed by "…" when more of it follows. Of a
  // line only its first kMostReadOfALine characters are read, then "…": a line of the page's font holds about a
  // hundred of its narrowest letters, but characters that take no room can fill one with a whole piece of the page,
  // which nobody sees.
  std::string visibleText() const override;
  static constexpr size_t kMostReadOfALine = 128;

  void layoutSubviews() override;
  static constexpr double kPageMargin = 8;

 private:
  struct Entry {
    URLRequest request;
    std::optional<std::string> html;  // a page given as a string is shown again from it
    Point place;                      // where the page was left, which it shows again from
  };
  struct Load {
    uint64_t id = 0;
    Entry entry;
    WebViewNavigationType type = WebViewNavigationType::Other;
    long historyIndex = -1;  // the entry a back, forward or reload shows
  };

  class WebScrollView;
  class PageView;

  void navigate(const Entry& entry, WebViewNavigationType type, long historyIndex);
  void commit(uint64_t id, std::string html, const std::string& finalUrl, int status);
  void fail(uint64_t id, const platform::net::HttpError& error);
  // The text as drawn below the title: without the heading that repeats the title.
  std::string_view drawnText() const;
  double pageWidth() const { return bounds().width() - 2 * kPageMargin; }
  // The lines anew when the page or the width changed since they were made.
  void linesForWidth() const;
  // Lays out the lines down to `bottom` of the content, as far as the page goes.
  void findLinesTo(double bottom) const;
  // Where the text's first line lies in the content; the title's lines must all be laid out.
  double textTop() const;
  // The scroll view moved: the lines down to a screen past what it shows, and the content's height.
  void pageScrolled();
  // What the page view shows, `shown` being its frame in the content.
  void drawPage(GraphicsContext& context, const Rect& shown) const;
  // The link whose words are drawn at `point` of the content; null when none is.
  const WebLink* linkAt(Point point) const;
  // A person's tap at `point` of the content.
  void pageTapped(Point point);

  std::weak_ptr<WebViewDelegate> delegate_;
  std::unique_ptr<platform::net::HttpClient> client_;
  std::optional<Load> loading_;
  uint64_t nextLoad_ = 1;
  std::vector<Entry> history_;
  long index_ = -1;
  std::string html_;
  std::string title_;
  std::string text_;
  std::vector<WebLink> links_;
  // Where each link's words start in text_.
  std::vector<size_t> linkPlaces_;
  bool cut_ = false;
  int status_ = 0;
  ScriptAnswerer answerer_;
  std::shared_ptr<WebScrollView> scroll_;
  // The title and the text wrapped to the width they were made for (none: to be made), laid out as far as shown.
  mutable LazyTextLines titleLines_;
  mutable LazyTextLines textLines_;
  mutable double linesWidth_ = -1;
};

}  // namespace ui
