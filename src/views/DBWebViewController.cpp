#include "views/DBWebViewController.h"

#include "core/session/AppDataService.h"
#include "core/session/DeviceHelper.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/net/AddressQuery.h"
#include "platform/net/HttpError.h"
#include "platform/net/Reachability.h"
#include "platform/net/UrlEscape.h"
#include "platform/runtime/Console.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "views/CustomToastView.h"
#include "views/MapLocationScreen.h"
#include "views/MessagingManager.h"
#include "views/ScreenRegistry.h"
#include "views/WebPageAddress.h"

namespace {

constexpr double kWebBarsHeight = 64;

// A bridge value as the page's "%@" would print it: text as it is, a number as its decimal text; none for
// anything else.
std::optional<std::string> bridgeText(const platform::Json& option, const char* key) {
  auto it = option.find(key);
  if (it == option.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return std::nullopt;
}

}  // namespace

void DBWebViewController::setBaseUrlString(const std::optional<std::string>& baseUrlString) {
  if (!baseUrlString) return;
  baseUrlString_ = *baseUrlString;
  if (!web_page_address::isServicePage(baseUrlString_)) {
    urlString_ = baseUrlString_;
    return;
  }
  urlString_ =
      web_page_address::withQueryFields(baseUrlString_, {{"t", AppDataService::instance().token().value_or("")},
                                                         {"v_ios", DeviceHelper::getAppVersion()},
                                                         {"c", platform::Settings::shared().value("API_APP_KEY")},
                                                         {"rmac", DeviceHelper::currentWifiSSID()}});
}

void DBWebViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  const ui::Rect screen = ui::Screen::mainBounds();
  contentWebView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, screen.width(), screen.height() - kWebBarsHeight));
  contentWebView_->setDelegate(std::dynamic_pointer_cast<DBWebViewController>(shared_from_this()));
  view()->addSubview(contentWebView_);
  if (urlString_.empty()) return;
  requestList_ = {ui::URLRequest{urlString_}};
  places_ = {ui::Point{}};
  currentIndex_ = 0;
  loadPage({urlString_});
}

void DBWebViewController::reload() {
  if (urlString_.empty() || !contentWebView_) return;
  loadPage({urlString_});
}

void DBWebViewController::loadPage(const ui::URLRequest& request) {
  refusedAsNoPage_ = false;
  contentWebView_->loadRequest(request);
  // The screen's own page refused as no page would otherwise leave the screen blank without a word.
  if (refusedAsNoPage_) showLoadFailure();
}

void DBWebViewController::showLoadFailure() {
  const bool online = platform::net::Reachability::reachabilityForInternetConnection()->currentReachabilityStatus() !=
                      platform::NetworkReachability::None;
  CustomToastView::toast(online ? kLoadFailedText : kOfflineText);
}

bool DBWebViewController::mayCallTheApp() const {
  auto shown = contentWebView_ ? contentWebView_->request() : std::nullopt;
  if (!shown || !web_page_address::isServicePage(shown->url)) return false;
  return !loadingPage_ || web_page_address::isServicePage(*loadingPage_);
}

void DBWebViewController::webViewDidFinishLoad(ui::WebView& webView) {
  loadingPage_.reset();
  if (returningTo_) webView.showPageFrom(*returningTo_);
  returningTo_.reset();
  // A page the server answered with an error status did not load, whatever it says (often nothing at all).
  if (webView.pageStatus() >= 400) showLoadFailure();
}

void DBWebViewController::didFailLoadWithError(ui::WebView&, const platform::net::HttpError& error) {
  loadingPage_.reset();
  if (error.code != platform::net::http_error::kCancelled) returningTo_.reset();
  // A load that a newer one replaced has not failed.
  if (error.code != platform::net::http_error::kCancelled) showLoadFailure();
}

bool DBWebViewController::shouldStartLoadWithRequest(ui::WebView&, const ui::URLRequest& request,
                                                     ui::WebViewNavigationType) {
  const auto unescaped = web_page_address::percentUnescaped(request.url);
  if (!unescaped) {
    refusedAsNoPage_ = true;
    return false;
  }
  // Masked as sent: unescaped first, an escaped "?" or "#" would move where the query ends and carry the token
  // past the mask.
  platform::consoleLog("%s", platform::net::redactedAddress(request.url).c_str());

  if (const size_t marker = unescaped->find(kBridgeMarker); marker != std::string::npos) {
    if (!mayCallTheApp()) return false;
    auto option =
        platform::parseJson(std::string_view(*unescaped).substr(marker + std::string_view(kBridgeMarker).size()));
    if (option && option->is_object()) shouldNativeOption(*option);
    return false;
  }
  // Only the scheme makes a phone link: a page whose query or path holds "tel:" ("hotel:5") is a page.
  if (web_page_address::schemeOf(request.url) == "tel") {
    makePhoneCall(*unescaped);
    return false;
  }
  // A place ("到店导航" on a store's page) goes to the phone's maps app, as a phone link goes to the phone app;
  // left to the page it would end in nothing the person could see.
  if (web_page_address::schemeOf(request.url) == "geo") {
    ui::Application::shared().openURL(request.url);
    return false;
  }
  // Read as the HTTP layer reads it: "HTTP://" is http, as in browsers.
  const std::string scheme = web_page_address::schemeOf(request.url);
  if (scheme != "http" && scheme != "https") {
    refusedAsNoPage_ = true;
    return false;
  }
  // The page shown is left for another: its place is kept for the back button. The back button's own load shows the
  // page it returns to, which keeps its place.
  places_.resize(requestList_.size());
  if (!goingBack_) {
    returningTo_.reset();
    if (currentIndex_ >= 0 && currentIndex_ < static_cast<long>(places_.size()) && contentWebView_) {
      places_[static_cast<size_t>(currentIndex_)] = contentWebView_->scrollView()->contentOffset();
    }
  }
  for (size_t i = 0; i < requestList_.size(); ++i) {
    if (isBaseUrlEqual(requestList_[i].url, request.url)) {
      currentIndex_ = static_cast<long>(i);
      requestList_.resize(i + 1);
      places_.resize(i + 1);
      loadingPage_ = request.url;
      return true;
    }
  }
  requestList_.push_back(request);
  places_.emplace_back();
  ++currentIndex_;
  loadingPage_ = request.url;
  return true;
}

void DBWebViewController::shouldNativeOption(const platform::Json& option) {
  const auto action = bridgeText(option, "action");
  if (!action) return;
  auto navigation = navigationController();
  auto& screens = ScreenRegistry::shared();
  auto push = [&navigation](const std::shared_ptr<ui::ViewController>& screen) {
    if (navigation && screen) navigation->pushViewController(screen, true);
  };
  if (*action == "login") {
    push(screens.make("LoginViewController"));
  } else if (*action == "openMap") {
    auto map = screens.make("SingleShopMapController");
    if (auto located = std::dynamic_pointer_cast<MapLocationScreen>(map)) {
      const auto latitude = bridgeText(option, "latitude");
      const auto longitude = bridgeText(option, "longitude");
      // Without both parts there is no place to pin; the map then shows the user's surroundings.
      located->setLocation(latitude && longitude ? *latitude + "," + *longitude : std::string());
    }
    if (map) map->setTitle("商户");
    push(map);
  } else if (*action == "openMyVouchers") {
    push(screens.make("MyVoucherViewController"));
  } else if (*action == "enterChatRoom") {
    if (auto* messaging = MessagingManager::current()) {
      messaging->addGroupChat(bridgeText(option, "groupId").value_or(""), navigation);
    }
  } else if (*action == "toast") {
    if (auto content = bridgeText(option, "content")) CustomToastView::toast(*content);
  }
}

void DBWebViewController::onTapLeftButton() {
  if (currentIndex_ > 0) {
    requestList_.pop_back();
    --currentIndex_;
    places_.resize(requestList_.size());
    returningTo_ = places_[static_cast<size_t>(currentIndex_)];
    goingBack_ = true;
    loadPage(requestList_[static_cast<size_t>(currentIndex_)]);
    goingBack_ = false;
    return;
  }
  BaseViewController::onTapLeftButton();
}

void DBWebViewController::makePhoneCall(const std::string& text) {
  // Only a real phone link calls: "tel:" met anywhere else in an address would dial whatever follows it.
  const auto number = web_page_address::telephoneNumber(text);
  if (!number) return;
  if (!DeviceHelper::deviceCanCallOrNot()) {
    CustomToastView::toast("请使用iPhone打电话");
    return;
  }
  if (!phoneCallWebView_) {
    phoneCallWebView_ = std::make_shared<ui::WebView>();
    view()->addSubview(phoneCallWebView_);
  }
  phoneCallWebView_->loadRequest({"tel://" + platform::net::percentEscape(*number, "-+")});
}

bool DBWebViewController::isBaseUrlEqual(std::string_view a, std::string_view b) {
  const std::string baseA = getBaseUrlWithUrlString(a);
  const std::string baseB = getBaseUrlWithUrlString(b);
  return baseA.rfind(baseB, 0) == 0 || baseB.rfind(baseA, 0) == 0;
}

std::string DBWebViewController::getBaseUrlWithUrlString(std::string_view url) {
  return std::string(url.substr(0, std::min(url.find('?'), url.size())));
}
