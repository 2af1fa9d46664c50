// The app's one share sheet. A host screen makes it once with the window's bounds, fills in a title, a text and
// a link and shows it over the whole window: the window dims and a sheet of seven targets slides up (Sina
// Weibo, a WeChat chat, WeChat moments, QQ, QZone, e-mail, text message) with a cancel button under it. The
// first five go through the social-sharing service, after asking whether the target's app is installed
// (WeChat and QQ are refused without it); e-mail and text message go through the device's composers, which the
// host presents. Every report of a share reaches the host through CustomShareViewDelegate::sharedResult, and is
// posted as kShareReported (the ShareResultModel as its extra facts) for whoever else tells of it; every report of
// the sharing service closes the panel.
//
// The host and the presenting screen are not kept alive: the host clears them before it goes. Made with
// std::make_shared. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sharing/MailComposeViewController.h"
#include "platform/sharing/MessageComposeViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/View.h"
#include "views/CustomShareViewDelegate.h"

namespace ui {
class ViewController;
}

class CustomShareView : public ui::View,
                        public platform::sharing::MailComposeViewControllerDelegate,
                        public platform::sharing::MessageComposeViewControllerDelegate {
 public:
  static constexpr const char* kShareReported = "kNotificationShareReported";
  static constexpr double kAnimationDuration = 0.25;
  static constexpr double kBounceDuration = 0.3;
  // The target buttons' tags.
  enum Target : long { kWeibo = 1, kWechat, kWechatFriends, kQQ, kQzone, kEmail, kSMS };

  // Builds the panel and sets the default content: the product's title and text, and the portal page of the
  // merchant web site ("MERCHANT_SITE_URL" followed by "/wifi/portal").
  explicit CustomShareView(ui::Rect frame);

  const std::string& shareURL() const { return shareURL_; }
  void setShareURL(std::string url) { shareURL_ = std::move(url); }
  const std::string& shareTitle() const { return shareTitle_; }
  void setShareTitle(std::string title) { shareTitle_ = std::move(title); }
  const std::string& shareContent() const { return shareContent_; }
  void setShareContent(std::string content) { shareContent_ = std::move(content); }
  // The tag of the last target tapped.
  long currentShareType() const { return currentShareType_; }

  void setShareDelegate(const std::shared_ptr<CustomShareViewDelegate>& delegate) { shareDelegate_ = delegate; }
  std::shared_ptr<CustomShareViewDelegate> shareDelegate() const { return shareDelegate_.lock(); }
  void setSuperViewController(const std::shared_ptr<ui::ViewController>& screen) { superViewController_ = screen; }
  std::shared_ptr<ui::ViewController> superViewController() const { return superViewController_.lock(); }
  // From show until the closing animation of dismiss has ended.
  bool isShow() const { return isShow_; }

  // Puts the panel on the application delegate's window (the key window when it has none) and slides the sheet
  // in, with a small bounce at the end.
  void show();
  // Slides the sheet out and takes the panel off the window.
  void dismiss();
  // The cancel button.
  void dismissShareView() { dismiss(); }
  // The target buttons; another tag does nothing.
  void shareButtonClicked(long tag);

  void shareWithWeibo();
  void shareWithWechat();
  void shareWithFriend();
  void shareWithQQ();
  void shareWithQzone();
  void shareWithEmail();
  void shareWithSMS();

  void mailComposeDidFinish(platform::sharing::MailComposeViewController& controller,
                            platform::sharing::MailComposeResult result,
                            const std::optional<platform::sharing::ShareError>& error) override;
  void messageComposeDidFinish(platform::sharing::MessageComposeViewController& controller,
                               platform::sharing::MessageComposeResult result) override;

  // The HTML body of the e-mail share: the text, three blanks and a link whose address and text are the link,
  // each escaped for HTML.
  static std::string mailBody(const std::string& content, const std::string& url);

  // Parts of the panel.
  const std::shared_ptr<ui::View>& containerView() const { return containerView_; }
  const std::shared_ptr<ui::View>& animateView() const { return animateView_; }
  const std::shared_ptr<ui::View>& shareView() const { return shareView_; }
  const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  // Tag order.
  const std::vector<std::shared_ptr<ui::Button>>& targetButtons() const { return targetButtons_; }

 private:
  void configUI();
  void setDefaultData();
  platform::sharing::ShareItem commonItem() const;
  // Closes the panel and hands each report of the sharing service on; Sina Weibo also hides the HUD it showed.
  platform::sharing::ShareResultHandler reportHandler(bool hidesHUD);
  void report(const ShareResultModel& result);
  // The app-wide loading HUD.
  std::shared_ptr<ui::ProgressHUD> spinner();
  std::shared_ptr<CustomShareView> self();

  std::shared_ptr<ui::View> containerView_;
  std::shared_ptr<ui::View> animateView_;
  std::shared_ptr<ui::View> shareView_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::vector<std::shared_ptr<ui::Button>> targetButtons_;
  std::shared_ptr<ui::ProgressHUD> ownSpinner_;
  std::string shareURL_;
  std::string shareTitle_;
  std::string shareContent_;
  long currentShareType_ = 0;
  std::weak_ptr<CustomShareViewDelegate> shareDelegate_;
  std::weak_ptr<ui::ViewController> superViewController_;
  bool isShow_ = false;
  // Counts the shows, so that a dismissal overtaken by a new show leaves the panel on screen.
  unsigned showCount_ = 0;
};
