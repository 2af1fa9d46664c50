// The page of one pushed message, opened from the push inbox with the title "消息详情", which pays the logged-in
// user points ("墨币") for reading it and for sharing it. The page is the configuration's "messagedetailpage"
// with the message's id, and the login token as "t" when the page is one of the service's own hosts. The page
// speaks to the screen through links: "velmo:counter" starts the read-for-points countdown, "velmo:nocounter"
// shows the share icon at once, "velmo:login" opens the login screen and "geo..." the merchant's map.
//
// The right bar button shows in turn the countdown (5 to 1, one second each, on a background timer of the
// process clock with main-thread updates), "墨币+1" and "总墨币..." for a second each after a granted reading
// award, and then the share icon, which opens the share panel. A countdown runs to its end however the screen
// is left, except by its back button, which cancels it; a second "velmo:counter" while one runs is ignored.
// A button under the page opens the seller subscription; a successful subscription closes this screen and
// asks the inbox to reload.
//
// The same class shows the product's official web site (loadOfficerWebsite): then it has no message, never
// shows its buttons, and its back button pops one screen. Made with std::make_shared. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/storage/PushInfoModel.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/WebView.h"
#include "views/BaseViewController.h"
#include "views/CustomPromptView.h"
#include "views/CustomShareView.h"
#include "views/CustomSubscriptionView.h"
#include "views/ShareHost.h"

class MessageDetailsViewController : public BaseViewController, public ShareHost, public ui::WebViewDelegate {
 public:
  static constexpr const char* kReloadMessageDetail = "kNotificationReloadMessageDetail";
  static constexpr const char* kLoginChannel = "loginChannel";
  static constexpr long kShareButtonTag = 200;
  static constexpr const char* kLoadingText = "努力加载中...";

  MessageDetailsViewController();
  ~MessageDetailsViewController() override;

  // The message shown; none in the official-site mode.
  const std::optional<PushInfoModel>& pushInfo() const { return pushInfo_; }
  void setPushInfo(PushInfoModel message) { pushInfo_ = std::move(message); }
  // The page to load; none before messageDetails or loadOfficerWebsite.
  const std::optional<ui::URLRequest>& request() const { return request_; }

  // Keeps the message and builds its page address. The caller sets the title first, then pushes the screen.
  void messageDetails(const PushInfoModel& message);
  // Shows the official web site (the setting "OFFICIAL_SITE_URL") instead of a message; the text is not used.
  void loadOfficerWebsite(const std::string& unused = {});

  // Parts of the screen, made when its view loads.
  const std::shared_ptr<ui::WebView>& myWebView() const { return myWebView_; }
  const std::shared_ptr<ui::Button>& shareButton() const { return shareButton_; }
  const std::shared_ptr<ui::Button>& subscribeButton() const { return subscribeButton_; }
  // The words of a page that did not load, over the page until one loads.
  const std::shared_ptr<CustomPromptView>& failureView() const { return failureView_; }
  // Made on first use, with the window's bounds.
  std::shared_ptr<CustomShareView> shareView();
  std::shared_ptr<CustomSubscriptionView> subscriptionView();
  // Whether a read-for-points countdown is running.
  bool isCounting() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // Back: cancels a running countdown; with a message back to the root screen, without one screen.
  void onTapLeftButton() override;

  // Loads the page again (the message's address is built anew: the login may have changed).
  void retryFetchingData();
  // Starts the read-for-points countdown, unless one is running.
  void countForResendSMS();
  // Asks for the reading award; a guest gets the share icon at once.
  void readMessage();
  // The final looks of the right bar button.
  void addIntegral();
  void showIntegral();
  void showShare();
  // The right bar button: fills the share panel with the message and shows it.
  void shareButtonClicked();
  void login();
  // A subscription succeeded: the top screen of the stack goes and the inbox reloads.
  void loadOrderListSuccessfully();
  void toastView(const std::string& text);
  // Adds the subscription pop-up to the window and presents it.
  void showSubscriptionView();

  bool shouldStartLoadWithRequest(ui::WebView& webView, const ui::URLRequest& request,
                                  ui::WebViewNavigationType navigationType) override;
  void webViewDidFinishLoad(ui::WebView& webView) override;
  void didFailLoadWithError(ui::WebView& webView, const platform::net::HttpError& error) override;

 protected:
  Award shareAward() const override;
  std::shared_ptr<ui::ViewController> shareHostScreen() override { return shared_from_this(); }

 private:
  class Countdown;

  std::shared_ptr<MessageDetailsViewController> self();
  std::string messageId() const;
  // A page that did not load: no HUD, no button, no scrolling, and the toast that says why, whose words then stay
  // on the page.
  void showFailedLoad(ui::WebView& webView);
  // Runs `step` on this screen after `seconds` of process time, keeping the screen until then.
  void after(double seconds, void (MessageDetailsViewController::*step)());

  std::optional<PushInfoModel> pushInfo_;
  std::optional<ui::URLRequest> request_;
  std::shared_ptr<ui::WebView> myWebView_;
  std::shared_ptr<ui::Button> shareButton_;
  std::shared_ptr<ui::Button> subscribeButton_;
  std::shared_ptr<CustomPromptView> failureView_;
  // The running countdown is kept by its own pending firing, which keeps this screen: a strong hold here would
  // make a ring that a countdown never allowed to end (the process ending) could not break.
  std::weak_ptr<Countdown> timer_;
  std::shared_ptr<CustomShareView> shareView_;
  std::shared_ptr<CustomSubscriptionView> subscriptionView_;
  // Special links let through to the web view, which cannot load them: their failures are not the page's.
  int specialLoads_ = 0;
  platform::ObserverToken reloadObserver_;
  platform::ObserverToken orderListObserver_;
};
