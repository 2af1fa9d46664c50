/*
 * Shows one message's web page with a share button that also serves as a read-for-points
 * countdown, and, for a pushed message, a subscribe bar under the page. messageDetails or
 * loadOfficerWebsite must set the request before the view loads; viewDidLoad builds the controls
 * and starts the load. The page controls the screen through special links caught in
 * shouldStartLoadWithRequest: these start the countdown, show the share icon, open the login
 * screen or open the map. The countdown's end calls readMessage to claim a point. Failed loads
 * show a toast and a prompt, except the failures that the special links themselves cause.
 */
#include "shell/MessageDetailsViewController.h"

#include <atomic>
#include <chrono>

#include "core/network/IntegralModel.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "core/session/UserManager.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/net/UrlEscape.h"
#include "platform/runtime/Dispatch.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "shell/PushManager.h"
#include "views/CustomToastView.h"
#include "views/MapLocationScreen.h"
#include "views/ScreenRegistry.h"
#include "views/WebPageAddress.h"

namespace {

// Subtracted from the screen height, along with the subscribe bar when there is one, to size the
// web page.
constexpr double kBarsHeight = 64;
constexpr double kSubscribeBarHeight = 44;
constexpr const char* kShareNormal = "ic_actionbar_share_normal.png";
constexpr const char* kSharePressed = "ic_actionbar_share_pressed.png";

ui::Rect windowBounds() {
  auto window = ui::Application::shared().appWindow();
  return window ? window->bounds() : ui::Screen::mainBounds();
}

// Uses the delegate's check when there is an AppDelegate, and otherwise asks the reachability
// monitor directly.
bool isNetworkAvailable() {
  if (auto delegate = AppDelegate::shared()) return delegate->isNetworkAvailable();
  return platform::net::Reachability::reachabilityForInternetConnection()->currentReachabilityStatus() !=
         platform::NetworkReachability::None;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
  // The search resumes after the inserted text, so a replacement that contains the pattern is not
  // scanned again. For example, "a{msgid}b{msgid}" with "7" becomes "a7b7".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

}  // namespace

// The read-for-points countdown: a counter from 6 and a timer on the background queue that fires at once and
// then every second of the process clock, due at whole seconds from the start. Each firing counts there and
// hands the result to the main queue; the sixth firing, 5 s after the start, ends it. The timer keeps the
// screen until it ends or is cancelled, and lets it go on the main thread, where screens live and die.
class MessageDetailsViewController::Countdown : public std::enable_shared_from_this<Countdown> {
 public:
  static std::shared_ptr<Countdown> start(std::shared_ptr<MessageDetailsViewController> screen) {
    std::shared_ptr<Countdown> countdown(new Countdown(std::move(screen)));
    // The start time is read before the first firing is queued; every later due time is counted
    // from it.
    countdown->startedAt_ = platform::Process::current().clock().now();
    platform::dispatch::background().async([countdown] { countdown->fire(); });
    return countdown;
  }

  // Main thread.
  void cancel() { cancelled_ = true; }
  bool isRunning() const { return !cancelled_ && !finished_; }

 private:
  explicit Countdown(std::shared_ptr<MessageDetailsViewController> screen) : screen_(std::move(screen)) {}

  void fire() {
    // firings_ counts every call, so after the nth firing the next one is due at start plus n
    // seconds. A late firing therefore does not push back the ones after it.
    ++firings_;
    auto self = shared_from_this();
    if (cancelled_) {
      // After a cancel, the screen reference is moved into an empty main-queue block, so the last
      // reference held here is dropped on the main thread.
      platform::dispatch::main().async([screen = std::move(screen_)] {});
      return;
    }
    // Starting from 6, the first five firings show 5, 4, 3, 2 and 1 and keep the button disabled.
    // The sixth finds the counter at 1 and ends the countdown.
    if (counter_ > 1) {
      const int shown = --counter_;
      platform::dispatch::main().async([self, screen = screen_, shown] {
        if (self->cancelled_) return;
        screen->shareButton_->setTitle(std::to_string(shown), ui::ControlState::Normal);
        screen->shareButton_->setUserInteractionEnabled(false);
      });
      const platform::TimePoint due = startedAt_ + std::chrono::seconds(firings_);
      platform::dispatch::background().asyncAt(due, [self] { self->fire(); });
      return;
    }
    // The screen is moved out of the countdown here, so the countdown no longer holds it once this
    // block has run. readMessage is posted to run on a later turn of the main loop.
    platform::dispatch::main().async([self, screen = std::move(screen_)] {
      // A back tap that came while this firing was under way has the last word.
      if (self->cancelled_) return;
      self->finished_ = true;
      screen->shareButton_->setTitle(std::string(), ui::ControlState::Normal);
      platform::Process::current().mainLoop().post([screen] { screen->readMessage(); });
    });
  }

  // Atomic because cancel writes them on the main thread while the firings read them on the
  // background queue.
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  // Touched by the firings only, which run one after another.
  int counter_ = 6;
  long firings_ = 0;
  platform::TimePoint startedAt_{};
  std::shared_ptr<MessageDetailsViewController> screen_;
};

MessageDetailsViewController::MessageDetailsViewController() = default;

MessageDetailsViewController::~MessageDetailsViewController() {
  // The web view's delegate is cleared as the screen goes away.
  if (myWebView_) {
    myWebView_->stopLoading();
    myWebView_->setDelegate(nullptr);
  }
}

std::shared_ptr<MessageDetailsViewController> MessageDetailsViewController::self() {
  // Valid only while the screen is owned by a shared_ptr; every caller runs after the screen has
  // been made that way.
  return std::static_pointer_cast<MessageDetailsViewController>(shared_from_this());
}

std::string MessageDetailsViewController::messageId() const {
  // Empty when there is no message or the message has no ID.
  return pushInfo_ ? pushInfo_->ID.value_or("") : std::string();
}

void MessageDetailsViewController::messageDetails(const PushInfoModel& message) {
  pushInfo_ = message;
  auto config = UserManager::instance().configModel();
  // Without a configuration, or without a detail-page template, the address is empty.
  std::string address = config ? config->messagedetailpage.value_or("") : std::string();
  // The id goes into a path or a query: escaped, it can neither end the path nor add a field.
  replaceAll(address, "{msgid}", platform::net::percentEscape(messageId(), "-._~"));
  auto& session = AppDataService::instance();
  // The login token goes only to the service's own pages, joined to a query the template may already hold.
  if (session.isLogin() && web_page_address::isServicePage(address)) {
    address = web_page_address::withQueryFields(address, {{"t", session.token().value_or("")}});
  }
  // Only stored here. The load happens in viewDidLoad or retryFetchingData, so a call made before
  // the view loads still takes effect.
  request_ = ui::URLRequest{address};
}

void MessageDetailsViewController::loadOfficerWebsite(const std::string&) {
  // The argument is ignored; the address comes from the OFFICIAL_SITE_URL setting.
  request_ = ui::URLRequest{platform::Settings::shared().value("OFFICIAL_SITE_URL")};
}

bool MessageDetailsViewController::isCounting() const {
  // timer_ is weak: the countdown owns the screen, and this weak link keeps the screen from owning
  // the countdown in return.
  auto timer = timer_.lock();
  return timer && timer->isRunning();
}

void MessageDetailsViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto me = self();
  shareButton_ = std::make_shared<ui::Button>(ui::Rect(0, -4, 80, 44), ui::ButtonType::Custom);
  shareButton_->setTag(kShareButtonTag);
  // Hidden until a page finishes loading, and hidden again on any failed load.
  shareButton_->setHidden(true);
  shareButton_->titleLabel()->setFont(ui::Font::boldSystemFont(15));
  shareButton_->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
  shareButton_->setTitleEdgeInsets({0, 8, 0, -8});
  shareButton_->setImageEdgeInsets({0, 35, 0, 0});
  shareButton_->addTarget(me, &MessageDetailsViewController::shareButtonClicked, ui::ControlEvents::TouchUpInside);
  navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(shareButton_));

  const ui::Rect screen = ui::Screen::mainBounds();
  // On a 667-point screen the page is 559 points high for a pushed message (667 − 64 − 44) and 603
  // points otherwise.
  const double pageHeight = screen.height() - kBarsHeight - (pushInfo_ ? kSubscribeBarHeight : 0);
  myWebView_ = std::make_shared<ui::WebView>(ui::Rect(0, 0, screen.width(), pageHeight));
  myWebView_->setDelegate(me);
  myWebView_->scrollView()->setShowsHorizontalScrollIndicator(false);
  myWebView_->scrollView()->setShowsVerticalScrollIndicator(false);
  view()->addSubview(myWebView_);
  // Where the store list shows its own: a toast alone would leave a blank page once it has faded.
  failureView_ = std::make_shared<CustomPromptView>(ui::Rect((screen.width() - 200) / 2, 142, 200, 132));
  failureView_->setHidden(true);
  view()->addSubview(failureView_);
  if (pushInfo_) {
    subscribeButton_ = std::make_shared<ui::Button>(ui::Rect(0, pageHeight, screen.width(), kSubscribeBarHeight),
                                                    ui::ButtonType::Custom);
    subscribeButton_->setAccessibilityIdentifier("details.subscribe");
    subscribeButton_->setBackgroundColor(ui::Color::whiteColor());
    subscribeButton_->setTitle("订阅身旁优惠", ui::ControlState::Normal);
    subscribeButton_->setTitleColor(ui::Color::rgb255(85, 183, 0), ui::ControlState::Normal);
    subscribeButton_->titleLabel()->setFont(ui::Font::systemFont(15));
    subscribeButton_->addTarget(me, &MessageDetailsViewController::showSubscriptionView,
                                ui::ControlEvents::TouchUpInside);
    view()->addSubview(subscribeButton_);
  }

  std::weak_ptr<MessageDetailsViewController> weak = me;
  auto& center = platform::NotificationCenter::defaultCenter();
  // Both observers hold the screen weakly, so a posted reload or order-list event never keeps a
  // closed screen alive.
  reloadObserver_ = center.addObserver(kReloadMessageDetail, [weak](const platform::Notification&) {
    if (auto screen = weak.lock()) screen->retryFetchingData();
  });
  orderListObserver_ =
      center.addObserver(CustomSubscriptionView::kLoadOrderListSucceed, [weak](const platform::Notification&) {
        if (auto screen = weak.lock()) screen->loadOrderListSuccessfully();
      });
  if (request_) myWebView_->loadRequest(*request_);
  startLoading(kLoadingText);
}

void MessageDetailsViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Re-attaches the share panel that viewWillDisappear detached, so the panel talks to this screen
  // only while it is on display.
  if (shareView_) {
    shareView_->setShareDelegate(self());
    shareView_->setSuperViewController(self());
  }
}

void MessageDetailsViewController::viewWillDisappear(bool animated) {
  BaseViewController::viewWillDisappear(animated);
  if (shareView_) {
    shareView_->setShareDelegate(nullptr);
    shareView_->setSuperViewController(nullptr);
  }
}

void MessageDetailsViewController::onTapLeftButton() {
  // The countdown is cancelled before leaving, so its later firings do not touch the button or
  // claim a point.
  if (auto timer = timer_.lock()) timer->cancel();
  timer_.reset();
  auto navigation = navigationController();
  if (!navigation) return;
  // A pushed message returns to the stack's root; any other message goes back one level.
  if (pushInfo_) {
    navigation->popToRootViewControllerAnimated(true);
  } else {
    navigation->popViewControllerAnimated(true);
  }
}

void MessageDetailsViewController::retryFetchingData() {
  if (failureView_) failureView_->setHidden(true);
  // The address is rebuilt from the message, so a login or new token since the first load is taken
  // into account.
  if (pushInfo_) messageDetails(*pushInfo_);
  if (myWebView_ && request_) myWebView_->loadRequest(*request_);
  startLoading(std::string_view());
}

std::shared_ptr<CustomShareView> MessageDetailsViewController::shareView() {
  if (!shareView_) {
    shareView_ = std::make_shared<CustomShareView>(windowBounds());
    shareView_->setSuperViewController(self());
    shareView_->setShareDelegate(self());
  }
  return shareView_;
}

std::shared_ptr<CustomSubscriptionView> MessageDetailsViewController::subscriptionView() {
  // Made once, sized to the window, and kept for the screen's life.
  if (!subscriptionView_) subscriptionView_ = CustomSubscriptionView::initWithFrame(windowBounds(), nullptr, 0);
  return subscriptionView_;
}

void MessageDetailsViewController::showSubscriptionView() {
  auto window = ui::Application::shared().appWindow();
  if (!window) return;
  auto pop = subscriptionView();
  window->addSubview(pop);
  pop->presentTipView(true);
}

void MessageDetailsViewController::countForResendSMS() {
  // Only one countdown runs at a time; the page asking again while one runs is ignored.
  if (isCounting()) return;
  view();  // the button is part of the screen's view
  // The share icon is removed so that the countdown's numbers show as the title alone.
  shareButton_->setImage(nullptr, ui::ControlState::Normal);
  shareButton_->setImage(nullptr, ui::ControlState::Highlighted);
  timer_ = Countdown::start(self());
}

void MessageDetailsViewController::readMessage() {
  auto& session = AppDataService::instance();
  // A logged-out reader earns nothing: the button simply turns back into the share icon.
  if (!session.isLogin()) {
    showShare();
    return;
  }
  auto me = self();
  InterfaceManager::userGetIntegralWith(
      messageId(), 2, "查看未读消息送墨币", "",
      [me](bool success, const std::optional<std::string>& said, const ReplyObject& reply) {
        // Any failure, or a reply that is not the points model, ends in the share icon. Only a
        // failure whose message is non-empty also shows a toast.
        auto granted = success ? reply.as<ShareIntergralModel>() : nullptr;
        if (!granted) {
          // A point the server did not keep says why in the server's words, rather than only turning the button.
          if (!success && said && !said->empty()) CustomToastView::toast(*said);
          me->showShare();
          return;
        }
        // A reply without a total says nothing about it: the stored total stays.
        if (granted->totalValue) AppDataService::instance().setTotalIntegral(granted->totalValue);
        // On success the button shows the point at once, the total after 1 second and the share
        // icon after 2 seconds.
        me->addIntegral();
        me->after(1, &MessageDetailsViewController::showIntegral);
        me->after(2, &MessageDetailsViewController::showShare);
      });
}

void MessageDetailsViewController::after(double seconds, void (MessageDetailsViewController::*step)()) {
  auto me = self();
  // Fractional seconds are kept through the double duration, so 1.5 gives a 1.5-second delay. The
  // posted block holds the screen until it runs.
  platform::Process::current().mainLoop().postAfter(
      std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(seconds)),
      [me, step] { ((*me).*step)(); });
}

void MessageDetailsViewController::addIntegral() {
  view();
  shareButton_->setTitle("墨币+1", ui::ControlState::Normal);
}

void MessageDetailsViewController::showIntegral() {
  view();
  // Without a stored total, the label is shown with nothing after it.
  shareButton_->setTitle("总墨币" + AppDataService::instance().totalIntegral().value_or(""), ui::ControlState::Normal);
}

void MessageDetailsViewController::showShare() {
  view();
  shareButton_->setTitle(std::string(), ui::ControlState::Normal);
  shareButton_->setImage(ui::Image::named(kShareNormal), ui::ControlState::Normal);
  shareButton_->setImage(ui::Image::named(kSharePressed), ui::ControlState::Highlighted);
  shareButton_->setUserInteractionEnabled(true);
}

void MessageDetailsViewController::shareButtonClicked() {
  auto panel = shareView();
  // Only a pushed message sets the title, the content and the share-page address. Otherwise the
  // panel opens with whatever it held before.
  if (pushInfo_) {
    panel->setShareTitle(pushInfo_->MessageTitle.value_or(""));
    panel->setShareContent(pushInfo_->alert.value_or(""));
    auto config = UserManager::instance().configModel();
    std::string address = config ? config->sharepage.value_or("") : std::string();
    replaceAll(address, "{msgid}", platform::net::percentEscape(messageId(), "-._~"));
    panel->setShareURL(address);
  }
  panel->show();
}

ShareHost::Award MessageDetailsViewController::shareAward() const {
  // Sharing claims type 3 for this message, where reading claims type 2 in readMessage.
  return {messageId(), 3, "分享消息送墨币", "分享消息成功"};
}

void MessageDetailsViewController::login() {
  auto& defaults = platform::UserDefaults::standard();
  // The login-channel flag is written to disk before the login screen is pushed, so it is already
  // there when that screen reads it.
  defaults.setBool(true, kLoginChannel);
  defaults.synchronize();
  auto navigation = navigationController();
  auto screen = ScreenRegistry::shared().make("LoginViewController");
  if (navigation && screen) navigation->pushViewController(screen, true);
}

void MessageDetailsViewController::loadOrderListSuccessfully() {
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
  platform::NotificationCenter::defaultCenter().post(PushManager::kReloadNotification);
}

void MessageDetailsViewController::toastView(const std::string& text) { CustomToastView::toast(text); }

bool MessageDetailsViewController::shouldStartLoadWithRequest(ui::WebView&, const ui::URLRequest& request,
                                                              ui::WebViewNavigationType) {
  // Each navigation, special or not, ends the loading HUD.
  stopLoading();
  // The address is unescaped first, so special links that arrive percent-encoded still match.
  const std::string address = web_page_address::percentUnescaped(request.url).value_or(request.url);
  if (address.starts_with("velmo:counter")) {
    countForResendSMS();
    if (!address.starts_with("http")) ++specialLoads_;
    return true;
  }
  if (address.ends_with("velmo:nocounter")) {
    showShare();
    if (!address.starts_with("http")) ++specialLoads_;
    return true;
  }
  // The login and map links are never loaded, so they are not counted and cause no load failure.
  if (address.ends_with("velmo:login")) {
    login();
    return false;
  }
  if (address.starts_with("geo")) {
    auto navigation = navigationController();
    auto map = ScreenRegistry::shared().make("SingleShopMapController");
    if (auto located = std::dynamic_pointer_cast<MapLocationScreen>(map)) {
      located->setLocation(pushInfo_ ? pushInfo_->geo.value_or("") : std::string());
    }
    if (map) map->setTitle("商户");
    if (navigation && map) navigation->pushViewController(map, true);
    return false;
  }
  return true;
}

void MessageDetailsViewController::webViewDidFinishLoad(ui::WebView& webView) {
  // Any counted link loads still pending are forgotten once a page has finished.
  specialLoads_ = 0;
  // A page the server answered with an error status (a notice it no longer has) did not load: the person is told,
  // and no points are counted for reading it.
  if (webView.pageStatus() >= 400) {
    showFailedLoad(webView);
    return;
  }
  // Reached only for a status below 400: the prompt goes away, the share button appears for a
  // pushed message, and scrolling comes back.
  failureView_->setHidden(true);
  if (pushInfo_) shareButton_->setHidden(false);
  stopLoading();
  webView.scrollView()->setScrollEnabled(true);
}

void MessageDetailsViewController::didFailLoadWithError(ui::WebView& webView, const platform::net::HttpError& error) {
  // The page's links to the screen are let through but lead nowhere the web view can go; the page stays.
  // Each ends in one failure: it cannot be loaded, or the next navigation cuts it short.
  const long code = error.code;
  // Each counted link absorbs exactly one invalid-request or cancelled failure. Any other code, or
  // any failure with nothing counted, is shown as a failed load.
  if (specialLoads_ > 0 &&
      (code == platform::net::http_error::kInvalidRequest || code == platform::net::http_error::kCancelled)) {
    --specialLoads_;
    return;
  }
  showFailedLoad(webView);
}

void MessageDetailsViewController::showFailedLoad(ui::WebView& webView) {
  stopLoading();
  shareButton_->setHidden(true);
  // What a failed load leaves is not scrolled, until a page loads.
  webView.scrollView()->setScrollEnabled(false);
  // The toast and the prompt both say whether the network is down or the page itself failed.
  const bool online = isNetworkAvailable();
  toastView(online ? "加载异常，请重试" : "无网络，请重试");
  failureView_->showLoadFailure(online);
}
