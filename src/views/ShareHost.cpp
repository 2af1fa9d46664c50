/*
 * Handles the share panel's result for a host screen. sharedResult records the platform label and
 * toasts the state, and a success leads into shareSuccess, which requests the points award. The
 * award's reply fills in and shows the reward pop-up, made on first use, and then tells the host
 * through shareRewardShown.
 */
#include "views/ShareHost.h"

#include <cstdlib>

#include "core/network/IntegralModel.h"
#include "core/network/InterfaceManager.h"
#include "core/session/AppDataService.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "views/CustomToastView.h"

std::optional<std::string> ShareHost::platformLabel(int32_t type) {
  switch (type) {
    case 1:
      return "MicroBlog";
    case 6:
      return "Qzone";
    case 18:
      return "Mail";
    case 19:
      return "SMS";
    case 22:
      return "WeChat";
    case 23:
      return "WeChatFriends";
    case 24:
      return "QQ";
    default:
      return std::nullopt;
  }
}

void ShareHost::sharedResult(const ShareResultModel& result) {
  // An unknown platform number leaves the previous label in place, and that label is the one the
  // award request sends.
  if (auto label = platformLabel(result.type)) sharePlatform_ = *label;
  switch (result.state) {
    case 1:
      CustomToastView::toast("分享成功");
      shareSuccess();
      break;
    case 2:
      CustomToastView::toast("分享失败或操作取消");
      break;
    case 3:
      CustomToastView::toast("您取消了分享");
      break;
    default:
      break;
  }
}

void ShareHost::shareSuccess() {
  // A logged-out user only gets the toast; no request is made.
  if (!AppDataService::instance().isLogin()) return;
  const Award award = shareAward();
  std::weak_ptr<ui::ViewController> weak = shareHostScreen();
  InterfaceManager::userGetIntegralWith(
      award.relatedId, award.type, award.remark, sharePlatform_,
      [weak, title = award.rewardTitle](bool success, const std::optional<std::string>&, const ReplyObject& reply) {
        if (!success) return;
        auto granted = reply.as<ShareIntergralModel>();
        if (!granted) return;
        // A reply without a total stores an empty string as the total.
        AppDataService::instance().setTotalIntegral(granted->totalValue.value_or(""));
        auto host = std::dynamic_pointer_cast<ShareHost>(weak.lock());
        if (!host) return;
        // strtol reads only the leading digits: a missing value counts as "0", "12abc" shows 12,
        // and text with no leading digits gives 0.
        const long value = std::strtol(granted->value.value_or("0").c_str(), nullptr, 10);
        host->customPopView()->setupTitle(title, "赚取" + std::to_string(value) + "墨币");
        host->showCustomPopView();
        host->shareRewardShown();
      });
}

std::shared_ptr<CustomPopView> ShareHost::customPopView() {
  if (!customPopView_) {
    auto window = ui::Application::shared().appWindow();
    // Without a window the pop-up is made with an empty rectangle, and it keeps that frame because
    // it is made only once.
    customPopView_ = std::make_shared<CustomPopView>(window ? window->bounds() : ui::Rect(), 2);
    customPopView_->setSuperViewController(shareHostScreen());
  }
  return customPopView_;
}

void ShareHost::showCustomPopView() {
  auto window = ui::Application::shared().appWindow();
  // With no window nothing is shown, and the pop-up is not even made.
  if (!window) return;
  auto pop = customPopView();
  // Each call adds the same pop-up to the window again before presenting it.
  window->addSubview(pop);
  pop->presentTipView(true);
}
