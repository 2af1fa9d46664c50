#pragma once

#include <memory>
#include <string>

#include "platform/ui/WebView.h"
#include "views/BaseViewController.h"

// The service agreement, from the page bundled with the app. Only that page loads in the view: a link to the
// web opens in the browser and any other link does nothing, so the screen titled as the agreement never shows
// someone else's page. Main thread.
class ServiceRuleViewController : public BaseViewController, public ui::WebViewDelegate {
 public:
  static constexpr const char* kPageName = "服务协议";

  void viewDidLoad() override;
  void onTapLeftButton() override;

  bool shouldStartLoadWithRequest(ui::WebView& webView, const ui::URLRequest& request,
                                  ui::WebViewNavigationType type) override;
  void webViewDidStartLoad(ui::WebView& webView) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void didFailLoadWithError(ui::WebView& webView, const platform::net::HttpError& error) override;

  const std::shared_ptr<ui::WebView>& serviceWebView() const { return serviceWebView_; }
  // The bundled page's address; empty when the app has no such page.
  const std::string& pageURL() const { return pageURL_; }

 private:
  std::shared_ptr<ui::WebView> serviceWebView_;
  std::string pageURL_;
};
