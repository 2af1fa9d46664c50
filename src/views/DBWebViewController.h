// The in-app web container that the merchant, store and coupon pages are built on. It adds the login token,
// the app version, the application key and the joined router's address to the page address, keeps its own
// back history of pages so that the back button walks back through pages before it leaves, turns phone links
// into calls, and lets a page call the app through the native bridge: the page navigates to an address that
// holds "velmo_native_api:" followed by a JSON object, and the screen performs the action it names. Each page of
// the history keeps where it was left, and the back button shows the page before from there, as a phone's web view
// shows a page it goes back to.
//
// The query fields go only to pages of the service's own hosts, and only such pages may use the bridge; other
// pages load without the fields and their bridge calls are ignored (web_page_address::isServicePage). While a
// page of another host is loading, the bridge is closed too: a redirect of that page would otherwise speak with
// the voice of the page still shown. The console sees page addresses as sent, with no query or fragment values.
// A page that cannot be loaded (the HTTP layer refuses or fails it, its address is no web page's, or the server
// answers it with an error status) shows the load failure as a toast, as the pushed-message page does, instead of
// a blank screen.
// Subclasses that override the load callbacks call these first. Made with std::make_shared. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonFwd.h"
#include "platform/ui/WebView.h"
#include "views/BaseViewController.h"

class DBWebViewController : public BaseViewController, public ui::WebViewDelegate {
 public:
  static constexpr const char* kBridgeMarker = "velmo_native_api:";
  static constexpr const char* kLoadFailedText = "加载异常，请重试";
  static constexpr const char* kOfflineText = "无网络，请重试";

  // Keeps the base and builds the address to load; none changes nothing. Callers set it before the screen
  // loads; a subclass may set it again and reload (a new login token).
  void setBaseUrlString(const std::optional<std::string>& baseUrlString);
  const std::string& baseUrlString() const { return baseUrlString_; }
  const std::string& urlString() const { return urlString_; }
  // Null before the view loads.
  const std::shared_ptr<ui::WebView>& contentWebView() const { return contentWebView_; }
  // The screen's own page history, oldest first, and the index of the page shown (-1 before the first).
  const std::vector<ui::URLRequest>& requestList() const { return requestList_; }
  long currentRequestIndex() const { return currentIndex_; }

  void viewDidLoad() override;
  // Loads the address again, when there is one.
  void reload();

  bool shouldStartLoadWithRequest(ui::WebView& webView, const ui::URLRequest& request,
                                  ui::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void didFailLoadWithError(ui::WebView& webView, const platform::net::HttpError& error) override;
  // Performs one bridge action of a page of the service; subclasses override it to add their own.
  virtual void shouldNativeOption(const platform::Json& option);
  // Back through the page history, then out of the screen.
  void onTapLeftButton() override;
  // Calls the number of a phone link, when the text is one and the device can call.
  void makePhoneCall(const std::string& text);

  // Whether two addresses, each cut before its first "?", are the same or one begins with the other.
  static bool isBaseUrlEqual(std::string_view a, std::string_view b);
  // The address before its first "?", or all of it.
  static std::string getBaseUrlWithUrlString(std::string_view url);

 private:
  // Whether a bridge call may come from the page: the page shown and the page loading, if any, are the
  // service's.
  bool mayCallTheApp() const;
  // Loads one of the screen's own pages (its first, a reload, a page back), telling of a refused one.
  void loadPage(const ui::URLRequest& request);
  void showLoadFailure();

  std::string baseUrlString_;
  std::string urlString_;
  std::shared_ptr<ui::WebView> contentWebView_;
  std::shared_ptr<ui::WebView> phoneCallWebView_;
  std::vector<ui::URLRequest> requestList_;
  // Where each page of the history was left, by the request list's index.
  std::vector<ui::Point> places_;
  long currentIndex_ = -1;
  // While the back button's load is under way: where its page was left, to show it from there once loaded.
  std::optional<ui::Point> returningTo_;
  bool goingBack_ = false;
  std::optional<std::string> loadingPage_;
  // Set when the navigation decision refuses an address as no web page (unreadable, or of another scheme).
  bool refusedAsNoPage_ = false;
};
