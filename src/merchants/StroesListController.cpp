/*
 * Shows merchant, chain, message and voucher pages from the merchant site in one web view. Each
 * load entry stores the record it came from and goes through loadPage, which adds position, city
 * and, only for the merchant site, the session token. shouldStartLoadWithRequest sends map, login
 * and coupon links to native screens and external pages to the system. webViewDidFinishLoad sets
 * the title and shows sharing only on store detail pages. Share and prompt panels are made lazily,
 * and the share panel is bound to this screen only while it shows.
 */
#include "merchants/StroesListController.h"

#include "core/network/ConfigModel.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/LocationModel.h"
#include "core/session/UserManager.h"
#include "merchants/MyVoucherViewController.h"
#include "merchants/SingleShopMapController.h"
#include "platform/net/UrlEscape.h"
#include "platform/settings/Settings.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "shell/MainTabBarController.h"
#include "views/CustomToastView.h"
#include "views/ScreenRegistry.h"
#include "views/WebPageAddress.h"

namespace {

// The height subtracted from the screen for the web view's frame.
constexpr double kStoresBarsHeight = 64;
// Position of the vouchers tab among the tab bar's screens.
constexpr size_t kVouchersTab = 3;

// The merchant site's base, read from settings on each call.
std::string site() { return platform::Settings::shared().value("MERCHANT_SITE_URL"); }

std::string escaped(std::string_view value) {
  return platform::net::percentEscape(value, platform::net::kUnreservedPunctuation);
}

// Without a "?" the whole address is kept.
std::string beforeQuery(const std::string& address) { return address.substr(0, address.find('?')); }

ui::Rect windowBounds() {
  auto window = ui::Application::shared().appWindow();
  return window ? window->bounds() : ui::Screen::mainBounds();
}

// The device's place as the pages expect it: coordinates in their shortest decimal form, the city escaped.
struct Place {
  std::string latitude;
  std::string longitude;
  std::string city;
};

// With no location model every field stays empty.
Place devicePlace() {
  Place place;
  const auto& model = BaiduLocationManager::instance().locationModel();
  if (!model) return place;
  if (model->latitude) place.latitude = platform::number_text::decimalText(*model->latitude);
  if (model->longitude) place.longitude = platform::number_text::decimalText(*model->longitude);
  // The city is escaped here, so callers add it to an address as is.
  place.city = escaped(model->city);
  return place;
}

// The two halves of a position text around its first comma; empty halves when there is no comma.
std::pair<std::string, std::string> halves(const std::optional<std::string>& geo) {
  const std::string text = geo.value_or("");
  const size_t comma = text.find(',');
  // For "113.9,22.5" the halves are "113.9" and "22.5"; without a comma both are empty.
  if (comma == std::string::npos) return {};
  return {text.substr(0, comma), text.substr(comma + 1)};
}

bool endsWith(std::string_view text, std::string_view end) {
  // An empty end always matches.
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

// Detaching first means a load that is stopped does not call back into a screen being destroyed.
StroesListController::~StroesListController() {
  if (mainWebView_) {
    mainWebView_->setDelegate(nullptr);
    mainWebView_->stopLoading();
  }
}

std::shared_ptr<StroesListController> StroesListController::self() {
  return std::static_pointer_cast<StroesListController>(shared_from_this());
}

// Scheme, host and port must all equal the site's; a base with no host, or one from which portOf
// gives no port, matches no page.
bool StroesListController::isMerchantSitePage(const std::string& address) {
  const std::string base = site();
  const std::string host = web_page_address::hostOf(base);
  // Its port too: another port of the site's host is another program, which may belong to anyone.
  const std::optional<int> port = web_page_address::portOf(base);
  return !host.empty() && port && web_page_address::schemeOf(address) == web_page_address::schemeOf(base) &&
         web_page_address::hostOf(address) == host && web_page_address::portOf(address) == port;
}

// Order matters: the buttons exist before the title view reads them, and the web view exists
// before startLoading and any load call.
void StroesListController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto me = self();
  // A load operation makes the view before the push, when the screen cannot yet tell it will not be first.
  setEdgesForExtendedLayout(ui::RectEdge::None);
  initBackButtonWithCloseButton();

  // A 44-wide target whose image is shifted 10 to the right, hidden until a store detail page
  // loads.
  shareButton_ = std::make_shared<ui::Button>(ui::Rect(0, 0, 44, 44), ui::ButtonType::Custom);
  shareButton_->setImage(ui::Image::named("ic_actionbar_share_normal"), ui::ControlState::Normal);
  shareButton_->setImageEdgeInsets({0, 10, 0, -10});
  shareButton_->addTarget(me, &StroesListController::shareButtonClicked, ui::ControlEvents::TouchUpInside);
  shareButton_->setHidden(true);
  navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(shareButton_));
  titleView_ = std::make_shared<StorePageTitleView>();
  const auto& left = navigationItem().leftBarButtonItem();
  // The left item's custom view comes from initBackButtonWithCloseButton and may be null, in which
  // case only the right side is measured.
  titleView_->setItems(left ? left->customView() : nullptr, shareButton_);
  navigationItem().setTitleView(titleView_);

  const ui::Rect screen = ui::Screen::mainBounds();
  mainWebView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, screen.width(), screen.height() - kStoresBarsHeight));
  mainWebView_->setDelegate(me);
  mainWebView_->setAccessibilityIdentifier("stores.page");
  view()->addSubview(mainWebView_);
  // The prompt is added above the web view but hidden.
  auto prompt = promptView();
  view()->addSubview(prompt);
  prompt->setHidden(true);
  startLoading("加载中...");

  // The observer holds the screen weakly, so it neither keeps the screen alive nor calls a
  // destroyed one.
  std::weak_ptr<StroesListController> weak = me;
  reloadObserver_ = platform::NotificationCenter::defaultCenter().addObserver(kReloadMerchantsWebView,
                                                                              [weak](const platform::Notification&) {
                                                                                if (auto screen = weak.lock())
                                                                                  screen->loginSuccessReloadWebView();
                                                                              });
}

// Each appearance binds the share panel to this screen.
void StroesListController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  auto panel = shareView();
  panel->setShareDelegate(self());
  panel->setSuperViewController(self());
}

void StroesListController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (shareView_) {
    shareView_->setShareDelegate(nullptr);
    shareView_->setSuperViewController(nullptr);
  }
}

// Made once, 200 wide and centred at y 142, using the view's width once the view has loaded.
std::shared_ptr<CustomPromptView> StroesListController::promptView() {
  if (!promptView_) {
    const double width = isViewLoaded() ? view()->frame().width() : ui::Screen::mainBounds().width();
    promptView_ = std::make_shared<CustomPromptView>(ui::Rect((width - 200) / 2, 142, 200, 132));
    promptView_->setDelegate(self());
  }
  return promptView_;
}

// Made once at the window's bounds, or the screen's when there is no window.
std::shared_ptr<CustomShareView> StroesListController::shareView() {
  if (!shareView_) {
    shareView_ = std::make_shared<CustomShareView>(windowBounds());
    shareView_->setSuperViewController(self());
    shareView_->setShareDelegate(self());
  }
  return shareView_;
}

void StroesListController::changePromptViewStyle() {
  auto delegate = AppDelegate::shared();
  // Passes true when there is no app delegate or the network is available, and false only when the
  // delegate reports no network.
  promptView()->showLoadFailure(!delegate || delegate->isNetworkAvailable());
}

// The page must have no query of its own, because one is appended. A page at /Store/s_list/7 with
// 22.5, 113.9 and city C becomes /Store/s_list/7?lat=22.5&lng=113.9&city=C&t=token.
void StroesListController::loadPage(const std::string& page, std::string latitude, std::string longitude,
                                    bool keepForSharing) {
  startLoading("加载中");
  // The position sent is kept for later reads.
  latitudeString_ = std::move(latitude);
  longitudeString_ = std::move(longitude);
  const Place place = devicePlace();
  // The token is the user's session: only the merchant site itself is given it, whatever address a record or
  // the configuration names.
  const std::string token = isMerchantSitePage(page) ? escaped(AppDataService::instance().token().value_or("")) : "";
  const std::string address = page + "?lat=" + escaped(latitudeString_) + "&lng=" + escaped(longitudeString_) +
                              "&city=" + place.city + "&t=" + token;
  // The address is kept as the share address only when asked; voucher pages are not kept.
  if (keepForSharing) shareInfoUrl_ = address;
  request_ = ui::URLRequest{address};
  mainWebView_->loadRequest(*request_);
}

void StroesListController::loadWebViewData(const std::string& brandId) {
  const Place place = devicePlace();
  loadPage(site() + "/Store/s_list/" + escaped(brandId), place.latitude, place.longitude, true);
}

// Chain pages use the device position.
void StroesListController::loadChainListDatail(const NearbyMerchantsModel& store) {
  nearbyInfo_ = store;
  const Place place = devicePlace();
  loadPage(store.target.value_or(""), place.latitude, place.longitude, true);
}

void StroesListController::loadMerchantDetail(const NearbyMerchantsModel& store) {
  nearbyInfo_ = store;
  // A merchant record's geo gives longitude first.
  auto [longitude, latitude] = halves(store.geo);
  loadPage(store.target.value_or(""), latitude, longitude, true);
}

void StroesListController::loadDisCountDetail(const PushInfoModel& notice) {
  pushInfo_ = notice;
  auto config = UserManager::instance().configModel();
  std::string page = config ? config->messagedetailpage.value_or("") : std::string();
  const std::string id = escaped(notice.ID.value_or(""));
  // Every {msgid} is replaced, and the search resumes after the inserted id so an id containing
  // the marker cannot loop.
  for (size_t at = page.find("{msgid}"); at != std::string::npos; at = page.find("{msgid}", at + id.size())) {
    page.replace(at, 7, id);
  }
  // A notice's geo gives latitude first, unlike a merchant's.
  auto [latitude, longitude] = halves(notice.geo);
  loadPage(page, latitude, longitude, true);
}

void StroesListController::loadVoucherDetail(const SingleMyVoucherModel& voucher) {
  voucherInfo_ = voucher;
  const Place place = devicePlace();
  loadPage(site() + "/Store/Coupon/" + escaped(voucher.UId.value_or("")) + "/" + escaped(voucher.VId.value_or("")),
           place.latitude, place.longitude, false);
}

bool StroesListController::linkFromServicePage() const {
  // True only when the page now shown is a service page.
  auto shown = mainWebView_ ? mainWebView_->request() : std::nullopt;
  return shown && web_page_address::isServicePage(shown->url);
}

bool StroesListController::shouldStartLoadWithRequest(ui::WebView&, const ui::URLRequest& request,
                                                      ui::WebViewNavigationType) {
  // Hides the loading indicator for every navigation, including those that are cancelled.
  stopLoading();
  // The link tests use the unescaped text, falling back to the raw address when unescaping fails.
  const std::string link = web_page_address::percentUnescaped(request.url).value_or(request.url);
  if (link.rfind("geo:", 0) == 0) {
    toMapController(link);
    return false;
  }
  // Login and coupon links are always cancelled, and act only when the current page is a service
  // page.
  if (endsWith(link, "velmo:login")) {
    if (linkFromServicePage()) toLoginController();
    return false;
  }
  if (endsWith(link, "velmo:coupon")) {
    if (linkFromServicePage()) toVoucherController();
    return false;
  }
  // Blank pages load in place.
  if (request.url == "about:blank") return true;
  // Judged as sent: an escaped "/" or "@" read back could make another host look like the service's.
  if (!web_page_address::isServicePage(request.url)) {
    ui::Application::shared().openURL(request.url);
    return false;
  }
  // An allowed service page becomes the share address in its unescaped form.
  shareInfoUrl_ = link;
  return true;
}

void StroesListController::webViewDidFinishLoad(ui::WebView& webView) {
  // The title comes from the loaded page's own document title.
  setTitle(webView.stringByEvaluatingJavaScriptFromString("document.title"));
  currentUrl_ = webView.stringByEvaluatingJavaScriptFromString("document.URL");
  // The share button shows only on pages under the site's Store/Detail path.
  shareButton_->setHidden(currentUrl_.rfind(site() + "/" + "Store/Detail", 0) != 0);
  // The title takes the room the share button leaves when it is hidden.
  titleView_->setTitle(title());
  stopLoading();
  // A page the server answered with an error status did not load, whatever it says.
  if (webView.pageStatus() >= 400) CustomToastView::toast(kLoadFailedText, 1);
}

void StroesListController::didFailLoadWithError(ui::WebView&, const platform::net::HttpError& error) {
  stopLoading();
  // A load that a newer one replaced has not failed.
  if (error.code == platform::net::http_error::kCancelled) return;
  CustomToastView::toast(kLoadFailedText, 1);
}

void StroesListController::toMapController(const std::string& link) {
  // "geo:22.5,113.9?z=3" yields the place "22.5,113.9" once the query is dropped and the
  // four-letter prefix is removed.
  const std::string place = beforeQuery(link);
  auto map = std::make_shared<SingleShopMapController>();
  map->setLocation(place.size() > 4 ? place.substr(4) : std::string());
  map->setTitle("商户");
  if (auto navigation = navigationController()) navigation->pushViewController(map, true);
}

void StroesListController::toLoginController() {
  auto navigation = navigationController();
  // The registry may make nothing, in which case nothing is pushed.
  auto login = ScreenRegistry::shared().make("LoginViewController");
  if (navigation && login) navigation->pushViewController(login, true);
}

void StroesListController::toVoucherController() {
  auto own = navigationController();
  // With style_ 1 the coupon link only goes back.
  if (style_ == 1) {
    pop();
    return;
  }
  auto delegate = AppDelegate::shared();
  auto tabs = delegate ? delegate->tabBarController() : nullptr;
  auto vouchers = std::make_shared<MyVoucherViewController>();
  // Without a vouchers tab, the vouchers screen is pushed on this screen's own stack.
  if (!tabs || tabs->viewControllers().size() <= kVouchersTab) {
    if (own) own->pushViewController(vouchers, true);
    return;
  }
  tabs->setSelectedIndex(kVouchersTab);
  auto target = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[kVouchersTab]);
  // On the vouchers tab itself the stack goes back to its root first, so the vouchers screen it then shows
  // stays.
  if (own && own == target) {
    own->popToRootViewControllerAnimated(false);
    own->pushViewController(vouchers, true);
    return;
  }
  // The vouchers screen goes on the tab's stack and this stack returns to its root without
  // animation.
  if (target) target->pushViewController(vouchers, true);
  if (own) own->popToRootViewControllerAnimated(false);
}

void StroesListController::shareButtonClicked() {
  auto panel = shareView();
  // A merchant record with a target is preferred over a notice with an ID; with neither, the panel
  // keeps what it had.
  if (nearbyInfo_ && !nearbyInfo_->target.value_or("").empty()) {
    panel->setShareTitle(nearbyInfo_->sname.value_or(""));
    panel->setShareContent(nearbyInfo_->sname.value_or(""));
  } else if (pushInfo_ && !pushInfo_->ID.value_or("").empty()) {
    panel->setShareTitle(pushInfo_->MessageTitle.value_or(""));
    panel->setShareContent(pushInfo_->alert.value_or(""));
  }
  // The shared address keeps only the city in its query, or is empty when no page was kept.
  panel->setShareURL(shareInfoUrl_.empty() ? std::string()
                                           : beforeQuery(shareInfoUrl_) + "?city=" + devicePlace().city);
  panel->show();
}

// The related id is the merchant's sid, or else the notice's ID, or else empty.
ShareHost::Award StroesListController::shareAward() const {
  std::string relatedId;
  if (nearbyInfo_) {
    relatedId = nearbyInfo_->sid.value_or("");
  } else if (pushInfo_) {
    relatedId = pushInfo_->ID.value_or("");
  }
  return {relatedId, 3, "分享消息送墨币", "分享商户成功"};
}

// Reloads the current page with the new token after a login notification.
void StroesListController::loginSuccessReloadWebView() {
  const std::string token = AppDataService::instance().token().value_or("");
  if (token.empty() || currentUrl_.empty() || !mainWebView_) return;
  // The token goes to the merchant site alone; another page keeps the one it has.
  if (!isMerchantSitePage(currentUrl_)) return;
  // The reload replaces the whole query with the token alone.
  const std::string base = beforeQuery(currentUrl_);
  const std::string address = base + "?t=" + escaped(token);
  // Only the first recorded entry with the same base is updated.
  for (std::string& entry : allUrlArray_) {
    if (beforeQuery(entry) == base) {
      entry = address;
      break;
    }
  }
  request_ = ui::URLRequest{address};
  mainWebView_->loadRequest(*request_);
}

void StroesListController::pop() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// Back steps through the web history first and leaves the screen only when there is no history
// left.
void StroesListController::onTapLeftButton() {
  if (promptView_) promptView_->setHidden(true);
  if (mainWebView_ && mainWebView_->canGoBack()) {
    mainWebView_->goBack();
    return;
  }
  pop();
}

void StroesListController::onTapCloseButton() { pop(); }
