/*
 * Shows the service agreement bundled with the app in a web view and keeps that view on it.
 * viewDidLoad builds the view and makes the controller its delegate. It records the file address
 * the page is loaded under before loading, because shouldStartLoadWithRequest compares every
 * request with that address. The load callbacks show and hide the shared spinner, and a failure
 * hides it just as a finished load does.
 */
#include "accounts/ServiceRuleViewController.h"

#include "accounts/AccountForms.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "views/BaseViewController.h"

namespace {

constexpr double kTallScreenHeight = 504;
constexpr double kScreenHeight = 416;

bool isWebAddress(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

}  // namespace

void ServiceRuleViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle("服务协议");
  const auto mode = platform::Device::current().screenCurrentMode();
  // A device that reports no mode counts as not tall and gets the 416-high view.
  const bool tall = mode && *mode == platform::DeviceSize{640, 1136};
  serviceWebView_ = std::make_shared<ui::WebView>(
      ui::Rect(0, 0, view()->frame().size.width, tall ? kTallScreenHeight : kScreenHeight));
  serviceWebView_->setAccessibilityIdentifier("serviceRule.page");
  serviceWebView_->setDelegate(std::dynamic_pointer_cast<ServiceRuleViewController>(shared_from_this()));
  view()->addSubview(serviceWebView_);

  const auto path = platform::Bundle::main().pathForResource(kPageName, "html");
  const auto html = platform::Bundle::main().contentsOfResource(kPageName, "html");
  // Without the bundled resource the view stays blank and pageURL_ stays empty, so
  // shouldStartLoadWithRequest admits no request at all.
  if (!path || !html) return;
  // The same string is passed as the base address and later matched in shouldStartLoadWithRequest,
  // which is what lets the page's own first load through.
  pageURL_ = "file://" + path->string();
  serviceWebView_->loadHTMLString(*html, pageURL_);
}

void ServiceRuleViewController::onTapLeftButton() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

bool ServiceRuleViewController::shouldStartLoadWithRequest(ui::WebView&, const ui::URLRequest& request,
                                                           ui::WebViewNavigationType) {
  // The bundled page itself; a web link goes to the browser, anything else nowhere.
  if (!pageURL_.empty() && request.url == pageURL_) return true;
  // The request is refused even after a web link is handed to the application, so the agreement
  // stays on screen.
  if (isWebAddress(request.url)) ui::Application::shared().openURL(request.url);
  return false;
}

void ServiceRuleViewController::webViewDidStartLoad(ui::WebView&) {
  if (auto spinner = account_forms::spinner()) {
    spinner->setLabelText("加载中...");
    spinner->show(true);
  }
}

void ServiceRuleViewController::webViewDidFinishLoad(ui::WebView&) {
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
}

void ServiceRuleViewController::didFailLoadWithError(ui::WebView&, const platform::net::HttpError&) {
  if (auto spinner = account_forms::spinner()) spinner->hide(true);
}
