// The in-app browser of the merchant web site's store pages: a chain brand's store list, a store's page, a
// pushed notice's page and a voucher page. Unlike the web container it builds its addresses itself, with the
// position, the city and the login token in the query, and it catches three kinds of the site's links: "geo:"
// opens the one-shop map, "velmo:login" the login screen and "velmo:coupon" the user's vouchers. Store pages
// get a share button whose shares earn points.
//
// The site is the setting "MERCHANT_SITE_URL". The login token goes only to that host over that scheme; the
// web view shows only the service's own pages (web_page_address::isServicePage), and any other address is
// opened outside the app; "velmo:" links count only from a page of the service. Links are read with their
// percent escapes replaced, the host of an address as it is sent.
//
// Made with std::make_shared; an opener calls one load operation, then pushes it. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MyVoucherModel.h"
#include "core/network/NearbyMerchantsModel.h"
#include "core/storage/PushInfoModel.h"
#include "merchants/StorePageTitleView.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/WebView.h"
#include "views/BaseViewController.h"
#include "views/CustomPromptView.h"
#include "views/CustomShareView.h"
#include "views/ShareHost.h"

class StroesListController : public BaseViewController,
                             public CustomPromptViewDelegate,
                             public ShareHost,
                             public ui::WebViewDelegate {
 public:
  static constexpr const char* kReloadMerchantsWebView = "kNotificationReloadMerchantsWebView";
  static constexpr const char* kLoadFailedText = "加载失败，请检查您的网络设置";

  StroesListController() = default;
  ~StroesListController() override;

  // The load operations; each may come before the view exists, and makes it.
  // A chain brand's store list.
  void loadWebViewData(const std::string& brandId);
  // A store's page where the device is.
  void loadChainListDatail(const NearbyMerchantsModel& store);
  // A store's page, placed at the store.
  void loadMerchantDetail(const NearbyMerchantsModel& store);
  // A pushed notice's page (the configuration's "messagedetailpage"), placed at the notice.
  void loadDisCountDetail(const PushInfoModel& notice);
  // A voucher's page.
  void loadVoucherDetail(const SingleMyVoucherModel& voucher);

  const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
  const std::string& currentUrl() const { return currentUrl_; }
  const std::vector<std::string>& allUrlArray() const { return allUrlArray_; }
  const std::string& longitudeString() const { return longitudeString_; }
  const std::string& latitudeString() const { return latitudeString_; }
  // Null before the view loads.
  const std::shared_ptr<ui::WebView>& mainWebView() const { return mainWebView_; }
  const std::string& shareInfoUrl() const { return shareInfoUrl_; }
  const std::optional<NearbyMerchantsModel>& nearbyInfo() const { return nearbyInfo_; }
  const std::optional<SingleMyVoucherModel>& voucherInfo() const { return voucherInfo_; }
  const std::optional<PushInfoModel>& pushInfo() const { return pushInfo_; }
  int64_t style() const { return style_; }
  // 1: a "velmo:coupon" link only closes the screen.
  void setStyle(int64_t style) { style_ = style; }
  const std::optional<ui::URLRequest>& request() const { return request_; }
  // Made on first use.
  std::shared_ptr<CustomPromptView> promptView();
  std::shared_ptr<CustomShareView> shareView();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Back through the web history, then out of the screen.
  void onTapLeftButton() override;
  // Out of the screen, whatever the history.
  void onTapCloseButton() override;

  // The link actions.
  void toMapController(const std::string& link);
  void toLoginController();
  void toVoucherController();
  void backToController() {}

  // The share button: fills the panel for the page shown and shows it.
  void shareButtonClicked();
  // Loads the page shown again with the new login token.
  void loginSuccessReloadWebView();
  // Shows the prompt view in the look of the network's state.
  void changePromptViewStyle();

  bool shouldStartLoadWithRequest(ui::WebView& webView, const ui::URLRequest& request,
                                  ui::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void didFailLoadWithError(ui::WebView& webView, const platform::net::HttpError& error) override;

  // Whether the address is on the merchant site's own host and port, over the site's own scheme: the only pages
  // that are given the login token.
  static bool isMerchantSitePage(const std::string& address);

 protected:
  Award shareAward() const override;
  std::shared_ptr<ui::ViewController> shareHostScreen() override { return shared_from_this(); }

 private:
  std::shared_ptr<StroesListController> self();
  // Shows the indicator, keeps the place, builds the address with the page's query and loads it.
  void loadPage(const std::string& page, std::string latitude, std::string longitude, bool keepForSharing);
  // Whether a "velmo:" link may act: the page shown is one of the service's.
  bool linkFromServicePage() const;
  void pop();

  std::shared_ptr<ui::Button> shareButton_;
  std::shared_ptr<StorePageTitleView> titleView_;
  std::string currentUrl_;
  std::vector<std::string> allUrlArray_;
  std::string longitudeString_;
  std::string latitudeString_;
  std::shared_ptr<ui::WebView> mainWebView_;
  std::string shareInfoUrl_;
  std::optional<NearbyMerchantsModel> nearbyInfo_;
  std::optional<SingleMyVoucherModel> voucherInfo_;
  std::optional<PushInfoModel> pushInfo_;
  int64_t style_ = 0;
  std::optional<ui::URLRequest> request_;
  std::shared_ptr<CustomPromptView> promptView_;
  std::shared_ptr<CustomShareView> shareView_;
  platform::ObserverToken reloadObserver_;
};
