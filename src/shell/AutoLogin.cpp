/*
 * Re-logs the remembered user with the phone number and password from the session store, sent
 * through the block-request wrapper. A reply counts as a login only when it carries a non-empty
 * token. store writes the session and the chat profile, then opens the messaging client.
 * fromScreen chains send and store, switches the window to the tab bar, shows a toast and posts
 * the account notification.
 */
#include "shell/AutoLogin.h"

#include "Utils/NotificationNames.h"
#include "Utils/StringUtils.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/RequestTypes.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "core/storage/UserDataHelper.h"
#include "platform/json/Json.h"
#include "platform/runtime/NotificationCenter.h"
#include "shell/AppDelegate.h"
#include "shell/MainTabBarController.h"
#include "views/BaseViewController.h"
#include "views/CustomToastView.h"
#include "views/MessagingManager.h"

namespace auto_login {

namespace {

std::pair<std::string, std::string> credentials() {
  auto& session = AppDataService::instance();
  return {string_utils::replaceEmpty(session.userName()), string_utils::replaceEmpty(session.password())};
}

}  // namespace

bool holdsSession(const ResultModel& result) {
  auto reply = result.response.as<LoginInfoModel>();
  return reply && reply->token && !reply->token->empty();
}

void send(std::function<void(bool success, const ResultModel& result)> completion) {
  const auto [phone, password] = credentials();
  HttpServiceWrapper::instance().sendBlockRequest(
      platform::Json{{"phone", phone}, {"password", password}}, kRequestTypeLogin,
      [completion = std::move(completion)](bool success, const ResultModel& result) {
        // The transport's success alone is not enough: a tokenless reply is turned into a failure
        // here, so no caller ever stores it.
        completion(success && holdsSession(result), result);
      });
}

bool store(const ResultModel& result) {
  const auto [phone, password] = credentials();
  return store(result, phone, password);
}

bool store(const ResultModel& result, const std::string& phone, const std::string& password) {
  auto reply = result.response.as<LoginInfoModel>();
  if (!reply) return false;
  bool kept = AppDataService::instance().saveLoginUser(*reply, phone, password);
  // The profile save is on the left of &&, so it runs even when the session save failed; the
  // result is false if either save failed.
  if (reply->dbUserInfo) kept = UserDataHelper::instance().saveUserInfo(*reply->dbUserInfo) && kept;
  if (auto* messaging = MessagingManager::current(); messaging && reply->userId) {
    messaging->openWithClientId(*reply->userId);
  }
  return kept;
}

void fromScreen(const std::shared_ptr<BaseViewController>& screen) {
  screen->startLoading("正在登录");
  std::weak_ptr<BaseViewController> weak = screen;
  send([weak](bool success, const ResultModel& result) {
    auto self = weak.lock();
    if (!self) return;
    self->stopLoading();
    // store runs only after a successful login. The tab bar becomes the root in both outcomes,
    // before the toast.
    const bool kept = success && store(result);
    showMainScreen();
    // There are three outcomes: a failure, a login that was stored, and a login whose store
    // returned false, which gets kLoginNotKeptText.
    CustomToastView::toast(!success ? "登录失败，请检查网络设置" : kept ? "登录成功" : kLoginNotKeptText);
    platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, success);
    if (!success) {
      if (auto* messaging = MessagingManager::current()) messaging->observeWithClientId(DeviceUDID::UDID());
    }
  });
}

void showMainScreen() {
  auto app = AppDelegate::shared();
  // Does nothing when the application's delegate is not an AppDelegate or has no window yet.
  if (!app || !app->window()) return;
  app->window()->setRootViewController(app->tabBarController());
}

}  // namespace auto_login
