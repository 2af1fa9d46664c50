#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/network/DBUserInfoModel.h"
#include "core/network/FriendInfoModel.h"
#include "core/network/SessionReplyModels.h"
#include "core/session/UserInfoModel.h"
#include "platform/plist/PlistValue.h"
#include "platform/runtime/NotificationCenter.h"

namespace platform {
class Process;
}

// The session of the logged-in user: the login token sent with requests, the phone number and password of the
// automatic logins, the profile and the points total. It keeps them in one dictionary archived into
// "appDataService.plist" in Documents (the password in the keychain instead), writes that file only at a
// login, a saved token or profile, a logout and when the app ends, and keeps the logged-in flag "isLogin" in
// the user defaults. It empties itself when the account status notification says the user logged out.
// Used from the main thread; the transports also read the token from their own threads.
class AppDataService {
 public:
  static AppDataService& instance();

  // Setters change memory only; a missing value is kept as the empty text.
  std::shared_ptr<UserInfoModel> userInfo() const;  // shared: profile screens edit it in place
  void setUserInfo(std::shared_ptr<UserInfoModel> userInfo);
  std::optional<std::string> token() const;  // none when never set, so requests carry no session key
  void setToken(const std::optional<std::string>& token);
  std::optional<std::string> userName() const;
  void setUserName(const std::optional<std::string>& userName);
  std::optional<std::string> password() const;
  void setPassword(const std::optional<std::string>& password);
  std::optional<std::string> totalIntegral() const;
  void setTotalIntegral(const std::optional<std::string>& totalIntegral);

  bool isLogin() const;
  void setIsLogin(bool isLogin);
  bool isWiFiConnected() const;
  void setIsWiFiConnected(bool isWiFiConnected);

  // After a successful login: profile, phone number, password and token, "isLogin" set, the file written. False
  // when the file or the password could not be written: the session lasts this run only.
  bool saveLoginUser(const LoginInfoModel& reply, const std::optional<std::string>& userName,
                     const std::optional<std::string>& password);
  // After registration: the token, and the file written.
  void saveToken(const std::optional<std::string>& token);
  // The reply's token and user id and 21 profile fields, each under its own name; the file written.
  void saveUserInfo(const LoginInfoModel& reply);

  void loadData();
  // Writes the session file and the keychain's password; false when either could not be written.
  bool commitData();
  void clearData();
  // Handler of "kAccountStatusChangedNotification": a NO (or no object) logs out.
  void clearDataWhenLogout(const platform::Notification& notification);

  // User cards of the user-detail screen; the sources are left as they are.
  DBUserInfoModel getFriendInfo(const UserInfoModel& userInfo) const;
  DBUserInfoModel getUserInfoModelfromFriendInfo(const FriendInfoModel& friendInfo) const;

  // A text entry of the session dictionary ("token", "userId", the profile keys of saveUserInfo, ...).
  std::optional<std::string> valueForKey(std::string_view key) const;
  const std::string& filePath() const { return filePath_; }

 private:
  friend class platform::Process;
  AppDataService();
  void initData();
  void setText(std::string_view key, const std::optional<std::string>& value);
  std::optional<std::string> text(std::string_view key) const;
  bool commitLocked();

  mutable std::mutex mutex_;
  std::string filePath_;
  std::shared_ptr<UserInfoModel> userInfo_;
  platform::PlistValue texts_ = platform::PlistValue::dictionary();
  std::optional<std::string> password_;
  platform::ObserverToken logoutObserver_;
};
