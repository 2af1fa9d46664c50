/*
 * Builds a bottom sheet of seven share targets and a cancel button that slides up over the app
 * window, and sends the default text, title and portal link to the chosen target. Target taps go
 * by button tag to one method per target. The WeChat, QQ and QZone targets first check that their
 * app is installed, while Weibo shows a HUD when its app is missing. These hand a ShareItem to
 * SharingService with a handler that closes the sheet and reports. Mail and text messages close
 * the sheet and present a compose screen on the owning view controller, reporting once it is
 * dismissed. Every report reaches the weak share delegate and a kShareReported notification.
 */
#include "views/CustomShareView.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/settings/Settings.h"
#include "platform/sharing/SharingService.h"
#include "platform/text/HtmlEscape.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "views/AppServices.h"
#include "views/UserAlerts.h"

namespace {

using platform::sharing::SharePlatform;
using platform::sharing::SharingService;
using platform::sharing::StatusBarTips;

// The height covers the 190-point grid and the 44-point cancel button with their 10-point gaps: 10
// + 190 + 10 + 44 + 10 = 264.
constexpr double kSheetHeight = 264;
constexpr const char* kDefaultContent =
    "维墨智能免费Wifi，连上就能快速上网，妈妈再也不用担心我的流量费啦，小伙伴们快来试试吧";
constexpr const char* kDefaultTitle = "维墨智能免费Wifi上网";
constexpr const char* kPortalPath = "/wifi/portal";
constexpr const char* kAlertTitle = "提示";

struct TargetButton {
  const char* title;
  const char* image;
  const char* id;
};

// In tag order, from 1.
constexpr TargetButton kTargets[] = {
    {"新浪微博", "share_sina", "share.weibo"},
    {"微信好友", "share_wechat", "share.wechat"},
    {"微信朋友圈", "share_moments", "share.moments"},
    {"QQ好友", "share_qq", "share.qq"},
    {"QQ空间", "share_qzone", "share.qzone"},
    {"邮件", "share_mail", "share.mail"},
    {"短信", "share_sms", "share.sms"},
};

// Whether the target's app is on the device; when it is not, the alert that says so.
bool installedOrSaid(platform::sharing::ShareApp app, const char* missing) {
  // When the app is missing, the alert is shown and false is returned, so callers stop without
  // sharing.
  if (SharingService::shared().isAppInstalled(app)) return true;
  UserAlerts::instance().showErrorMsg(kAlertTitle, missing);
  return false;
}

}  // namespace

CustomShareView::CustomShareView(ui::Rect frame) : View(frame) {
  configUI();
  setDefaultData();
}

void CustomShareView::configUI() {
  const double width = bounds().width();
  const double height = bounds().height();
  setBackgroundColor(ui::Color::blackColor().withAlpha(0));
  containerView_ = std::make_shared<ui::View>(bounds());
  addSubview(containerView_);

  // Starts just below the bottom edge; show slides it up by its own height.
  animateView_ = std::make_shared<ui::View>(ui::Rect(0, height, width, kSheetHeight));
  containerView_->addSubview(animateView_);

  shareView_ = std::make_shared<ui::View>(ui::Rect(10, 10, width - 20, 190));
  shareView_->setBackgroundColor(ui::Color::whiteColor());
  shareView_->setCornerRadius(6);
  shareView_->setClipsToBounds(true);
  animateView_->addSubview(shareView_);

  // Targets sit four to a row in equal columns. With a 320-point width each column is 75 wide, and
  // tag 6 has index 5, column 1 and row 1, so it sits at x = 75, y = 95. The seven targets fill a
  // first row of four and a second row of three.
  const double cell = (width - 20) / 4;
  long tag = kWeibo;
  for (const auto& target : kTargets) {
    const long index = tag - 1;
    const long column = index % 4;
    const long row = index / 4;
    auto button = std::make_shared<ui::Button>(
        ui::Rect(cell * static_cast<double>(column), 5 + 90 * static_cast<double>(row), cell, 85));
    button->setTag(tag);
    button->setAccessibilityIdentifier(target.id);
    button->setTitle(target.title, ui::ControlState::Normal);
    button->setTitleColor(ui::Color::rgb255(51, 51, 51), ui::ControlState::Normal);
    button->titleLabel()->setFont(ui::Font::systemFont(12));
    // The 55-point top inset pushes the title below the 44-point icon placed at y = 8.
    button->setContentEdgeInsets({55, 0, 0, 0});
    auto icon = std::make_shared<ui::ImageView>(ui::Rect((cell - 44) / 2, 8, 44, 44));
    icon->setImage(ui::Image::named(target.image));
    button->addSubview(icon);
    // The tag on the button picks the target in shareButtonClicked.
    button->addTarget(ui::ControlEvents::TouchUpInside,
                      [this](ui::Control& sender) { shareButtonClicked(sender.tag()); });
    shareView_->addSubview(button);
    targetButtons_.push_back(button);
    ++tag;
  }

  cancelButton_ = std::make_shared<ui::Button>(ui::Rect(10, 210, width - 20, 44));
  cancelButton_->setBackgroundColor(ui::Color::whiteColor());
  cancelButton_->setCornerRadius(6);
  cancelButton_->setClipsToBounds(true);
  cancelButton_->setTitle("取消", ui::ControlState::Normal);
  cancelButton_->setTitleColor(ui::Color::rgb255(51, 51, 51), ui::ControlState::Normal);
  cancelButton_->setAccessibilityIdentifier("share.cancel");
  cancelButton_->addTarget(ui::ControlEvents::TouchUpInside, [this](ui::Control&) { dismissShareView(); });
  animateView_->addSubview(cancelButton_);
}

void CustomShareView::setDefaultData() {
  shareContent_ = kDefaultContent;
  shareTitle_ = kDefaultTitle;
  // Trailing slashes are stripped so the path joins with exactly one; an empty setting leaves the
  // path alone.
  std::string site = platform::Settings::shared().value("MERCHANT_SITE_URL");
  while (!site.empty() && site.back() == '/') site.pop_back();
  shareURL_ = site + kPortalPath;
}

std::shared_ptr<CustomShareView> CustomShareView::self() {
  return std::static_pointer_cast<CustomShareView>(shared_from_this());
}

void CustomShareView::show() {
  auto window = ui::Application::shared().appWindow();
  if (!window) return;
  window->addSubview(self());
  isShow_ = true;
  // Counting shows lets a dismiss animation still running from an earlier show tell that it has
  // been overtaken.
  ++showCount_;
  const double height = bounds().height();
  // The completion holds the panel weakly, so a panel that is gone meanwhile skips the bounce.
  std::weak_ptr<ui::View> weak = weak_from_this();
  ui::View::animate(
      kAnimationDuration,
      [this, height] {
        setBackgroundColor(ui::Color::blackColor().withAlpha(0.5));
        ui::Rect frame = animateView_->frame();
        frame.origin.y = height - frame.height();
        animateView_->setFrame(frame);
      },
      [weak](bool) {
        auto panel = std::static_pointer_cast<CustomShareView>(weak.lock());
        if (!panel) return;
        // A short up-and-back bounce of 20 points follows the slide-in.
        panel->animateView_->addAnimation({"transform.translation.y", {0, -20, 0}, {}, kBounceDuration}, "bounce");
      });
}

void CustomShareView::dismiss() {
  const double height = bounds().height();
  // Example: show makes the count 1 and this dismiss captures 1; if show runs again before the
  // slide-out ends, the count becomes 2 and the completion leaves the panel in the window.
  const unsigned shown = showCount_;
  auto keep = self();
  ui::View::animate(
      kAnimationDuration,
      [this, height] {
        setBackgroundColor(ui::Color::blackColor().withAlpha(0));
        ui::Rect frame = animateView_->frame();
        frame.origin.y = height;
        animateView_->setFrame(frame);
      },
      [keep, shown](bool) {
        if (keep->showCount_ != shown) return;
        keep->removeFromSuperview();
        keep->isShow_ = false;
      });
}

void CustomShareView::shareButtonClicked(long tag) {
  // The tag is recorded before dispatch; an unknown tag is recorded too but shares nothing.
  currentShareType_ = tag;
  switch (tag) {
    case kWeibo:
      shareWithWeibo();
      break;
    case kWechat:
      shareWithWechat();
      break;
    case kWechatFriends:
      shareWithFriend();
      break;
    case kQQ:
      shareWithQQ();
      break;
    case kQzone:
      shareWithQzone();
      break;
    case kEmail:
      shareWithEmail();
      break;
    case kSMS:
      shareWithSMS();
      break;
    default:
      break;
  }
}

platform::sharing::ShareItem CustomShareView::commonItem() const {
  platform::sharing::ShareItem item;
  item.content = shareContent_;
  item.defaultContent = shareContent_;
  item.image = platform::sharing::ShareImage::fromResource("icon_share");
  item.title = shareTitle_;
  item.url = shareURL_;
  item.description = shareContent_;
  item.mediaType = platform::sharing::kShareMediaTypeNews;
  return item;
}

std::shared_ptr<ui::ProgressHUD> CustomShareView::spinner() {
  // The application's shared HUD wins when there is one. Otherwise the panel makes its own once
  // and reuses it, and returns null while there is no app window.
  if (auto services = AppServices::current()) {
    if (auto hud = services->spinner()) return hud;
  }
  // Without the application delegate's window the HUD stands over the window the panel is shown on.
  if (!ownSpinner_) {
    auto window = ui::Application::shared().appWindow();
    if (!window) return nullptr;
    ownSpinner_ = std::make_shared<ui::ProgressHUD>(*window);
    window->addSubview(ownSpinner_);
  }
  return ownSpinner_;
}

platform::sharing::ShareResultHandler CustomShareView::reportHandler(bool hidesHUD) {
  auto keep = self();
  // Each result closes the sheet first, then hides the HUD on the Weibo path, then reports with
  // the platform converted to its integer code.
  return [keep, hidesHUD](SharePlatform platform, int state,
                          std::shared_ptr<const platform::sharing::ShareStatusInfo> info,
                          std::shared_ptr<const platform::sharing::ShareError> error, bool end) {
    keep->dismiss();
    if (hidesHUD) {
      if (auto hud = keep->spinner()) hud->hide(true);
    }
    keep->report({static_cast<int32_t>(platform), state, std::move(info), std::move(error), end});
  };
}

void CustomShareView::report(const ShareResultModel& result) {
  if (auto delegate = shareDelegate_.lock()) delegate->sharedResult(result);
  // The notification carries the same model, so listeners hear of results even when no delegate is
  // set.
  platform::NotificationCenter::defaultCenter().post(kShareReported, {}, result);
}

void CustomShareView::shareWithWeibo() {
  auto& sharing = SharingService::shared();
  // The HUD shows only when the Weibo app is missing, while its handler hides the HUD in either
  // case.
  if (!sharing.isAppInstalled(platform::sharing::ShareApp::SinaWeibo)) {
    // The web page of the share takes a while to come up without the app.
    if (auto hud = spinner()) {
      hud->setLabelText("分享中...");
      if (auto window = hud->window()) window->bringSubviewToFront(*hud);
      hud->show(true);
    }
  }
  auto item = commonItem();
  // Weibo gets one text made of the title and the link joined by a space, with the share image.
  item.units[SharePlatform::SinaWeibo] = {shareTitle_ + " " + shareURL_, std::nullopt, std::nullopt, item.image};
  sharing.clientShareContent(std::move(item), SharePlatform::SinaWeibo, StatusBarTips::Off, reportHandler(true));
}

void CustomShareView::shareWithWechat() {
  if (!installedOrSaid(platform::sharing::ShareApp::WeChat, "您没有安装微信客户端，请安装后再试")) return;
  auto& sharing = SharingService::shared();
  auto item = commonItem();
  item.units[SharePlatform::WeChatSession] = {shareContent_, shareTitle_, shareURL_, item.image};
  sharing.clientShareContent(std::move(item), SharePlatform::WeChatSession, StatusBarTips::Off, reportHandler(false));
}

void CustomShareView::shareWithFriend() {
  if (!installedOrSaid(platform::sharing::ShareApp::WeChat, "您没有安装微信客户端，请安装后再试")) return;
  auto& sharing = SharingService::shared();
  // Both WeChat targets read the same part of the item.
  auto item = commonItem();
  item.units[SharePlatform::WeChatSession] = {shareContent_, shareTitle_, shareURL_, item.image};
  item.units[SharePlatform::WeChatTimeline] = item.units[SharePlatform::WeChatSession];
  sharing.clientShareContent(std::move(item), SharePlatform::WeChatTimeline, StatusBarTips::Off, reportHandler(false));
}

void CustomShareView::shareWithQQ() {
  if (!installedOrSaid(platform::sharing::ShareApp::QQ, "您没有安装QQ客户端，请安装后再试")) return;
  auto& sharing = SharingService::shared();
  auto item = commonItem();
  item.units[SharePlatform::QQ] = {shareContent_, shareTitle_, shareURL_, item.image};
  sharing.clientShareContent(std::move(item), SharePlatform::QQ, StatusBarTips::Off, reportHandler(false));
}

void CustomShareView::shareWithQzone() {
  if (!installedOrSaid(platform::sharing::ShareApp::QQ, "您没有安装QQ客户端，请安装后再试")) return;
  auto& sharing = SharingService::shared();
  auto item = commonItem();
  // QZone's unit sets only the title; the rest comes from the common item.
  item.units[SharePlatform::QZone].title = shareTitle_;
  platform::sharing::AuthOptions auth;
  auth.autoAuth = true;
  auth.allowCallback = true;
  auth.authViewStyle = 2;
  auth.powerByHidden = false;
  // The authorisation screen is styled through AppServices when it is available and otherwise
  // keeps its default look.
  auth.styleScreen = [](ui::ViewController& screen, SharePlatform platform) {
    if (auto services = AppServices::current()) services->styleShareScreen(screen, static_cast<int>(platform));
  };
  sharing.shareContent(std::move(item), SharePlatform::QZone, std::move(auth), StatusBarTips::Off,
                       reportHandler(false));
}

std::string CustomShareView::mailBody(const std::string& content, const std::string& url) {
  const std::string link = platform::html::escape(url);
  // Both the text and the link are HTML-escaped, and the link serves as both href and visible
  // text, three spaces after the content; an "&" in the URL becomes "&amp;" in both places.
  return platform::html::escape(content) + "   <a href=\"" + link + "\">" + link + "</a>";
}

void CustomShareView::shareWithEmail() {
  if (!platform::sharing::MailComposeViewController::canSendMail()) {
    UserAlerts::instance().showErrorMsg(kAlertTitle, "请先设置您的邮箱账号");
    return;
  }
  // Without a live view controller to present from, the tap does nothing and the sheet stays open.
  auto presenter = superViewController_.lock();
  if (!presenter) return;
  // The sheet starts closing before the composer appears.
  dismiss();
  auto mail = std::make_shared<platform::sharing::MailComposeViewController>();
  mail->setMailComposeDelegate(self());
  mail->setSubject("维墨智能");
  mail->setMessageBody(mailBody(shareContent_, shareURL_), true);
  presenter->presentViewController(
      mail, true, [] { ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent); });
}

void CustomShareView::shareWithSMS() {
  if (!platform::sharing::MessageComposeViewController::canSendText()) {
    UserAlerts::instance().showErrorMsg(kAlertTitle, "当前设备无法发送短信");
    return;
  }
  auto presenter = superViewController_.lock();
  if (!presenter) return;
  dismiss();
  auto sms = std::make_shared<platform::sharing::MessageComposeViewController>();
  sms->setMessageComposeDelegate(self());
  sms->setBody(shareContent_ + " " + shareURL_);
  presenter->presentViewController(
      sms, true, [] { ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent); });
}

void CustomShareView::mailComposeDidFinish(platform::sharing::MailComposeViewController& controller,
                                           platform::sharing::MailComposeResult result,
                                           const std::optional<platform::sharing::ShareError>&) {
  using platform::sharing::MailComposeResult;
  // Sent maps to 1, failed to 2, and any other outcome to 3.
  int32_t state = 3;
  if (result == MailComposeResult::Sent) state = 1;
  if (result == MailComposeResult::Failed) state = 2;
  const ShareResultModel model{static_cast<int32_t>(SharePlatform::Mail), state, nullptr, nullptr, true};
  auto keep = self();
  // The report waits until the composer has gone; the captured pointer keeps the panel alive until
  // then, after it has left the window.
  controller.dismissViewController(true, [keep, model] { keep->report(model); });
}

void CustomShareView::messageComposeDidFinish(platform::sharing::MessageComposeViewController& controller,
                                              platform::sharing::MessageComposeResult result) {
  using platform::sharing::MessageComposeResult;
  int32_t state = 3;
  if (result == MessageComposeResult::Sent) state = 1;
  if (result == MessageComposeResult::Failed) state = 2;
  const ShareResultModel model{static_cast<int32_t>(SharePlatform::SMS), state, nullptr, nullptr, true};
  auto keep = self();
  // Reports the same way as mail, under the text-message platform code.
  controller.dismissViewController(true, [keep, model] { keep->report(model); });
}
