#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/network/ResultModel.h"

class BaseViewController;

// The re-login of the remembered user, shared by the waiting screen, the guide and the application delegate:
// the configured login request with the stored phone number and password. Any thread; the reply comes on the
// main thread.
namespace auto_login {

// A login reply that holds a session: the login record with a token. Anything else stored would leave the app
// logged in with nothing to send, so every login counts it as a failure.
bool holdsSession(const ResultModel& result);

// `success` only for a reply that holds a session.
void send(std::function<void(bool success, const ResultModel& result)> completion);
// Said after a login the server accepted but the phone could not keep (its session file, its password or the
// user's profile in the chat store): the person is logged in for this run, and the phone's storage is to blame.
inline constexpr const char* kLoginNotKeptText = "登录成功，但手机存储空间不足，登录信息未能保存";

// After a successful reply: the session stored (with the name and password sent), the profile kept in the
// user store and the user's chat client opened. False when the phone could not keep the session or the profile.
bool store(const ResultModel& result);
// The same for a login with these credentials (the login screen's), which the session then remembers.
bool store(const ResultModel& result, const std::string& phone, const std::string& password);

// The variant of the screens before the tab bar (the waiting screen and the guide): the screen's HUD "正在登录"
// while sending; then, either way, the tab bar becomes the window's root, a toast tells the outcome (a login the
// phone could not keep names its storage) and the account notification goes out; a failure opens the guest
// messaging client. Main thread.
void fromScreen(const std::shared_ptr<BaseViewController>& screen);
// Makes the application delegate's tab bar controller the window's root.
void showMainScreen();

}  // namespace auto_login
