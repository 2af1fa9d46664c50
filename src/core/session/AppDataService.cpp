/*
 * Keeps the login session as a process-wide singleton: a profile record and named text values in a
 * keyed archive inside a property-list file in the documents directory, with the password kept in
 * the keychain. One mutex guards the profile, the texts and the password. Setters change only
 * memory; commitData or commitLocked writes the file and the keychain together. The login and
 * Wi-Fi flags live in user defaults instead, and an account-status notification carrying a false
 * flag clears the session.
 */
#include "core/session/AppDataService.h"

#include "Utils/NotificationNames.h"
#include "Utils/StringUtils.h"
#include "Utils/UserDefaultsUtils.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/fs/FileManager.h"
#include "platform/keychain/Keychain.h"
#include "platform/plist/PropertyList.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"

namespace {

// These keys name entries inside the archived dictionary; kEncodedDict is the only key at the top
// level of the file.
constexpr const char* kFileName = "appDataService.plist";
constexpr const char* kEncodedDict = "encodedDict";
constexpr const char* kUserInfo = "userInfo";
constexpr const char* kLoginToken = "loginToken";
constexpr const char* kLoginUserName = "loginUserName";
constexpr const char* kLoginPassword = "loginPassword";
constexpr const char* kTotalIntegral = "totalIntegral";
// The password lives in the keychain, never in the session file.
constexpr const char* kKeychainService = "AppDataService";

platform::Keychain& keychain() { return platform::Keychain::standard(); }

}  // namespace

AppDataService& AppDataService::instance() { return platform::Process::current().singleton<AppDataService>(); }

AppDataService::AppDataService() { initData(); }

void AppDataService::initData() {
  // The path is fixed once per construction; every later load and commit uses it.
  filePath_ = (platform::fs::documentsDirectory() / kFileName).string();
  if (platform::fs::exists(filePath_)) {
    loadData();
  } else {
    // With no file yet, an empty session is written at once, and the keychain password is set to
    // the empty value.
    std::lock_guard lock(mutex_);
    commitLocked();
  }
  // The observer calls back into this object, so clearing on logout goes through the same mutex as
  // every other change.
  logoutObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kAccountStatusChangedNotification,
      [this](const platform::Notification& notification) { clearDataWhenLogout(notification); });
}

void AppDataService::loadData() {
  std::lock_guard lock(mutex_);
  // The state is reset first, so a failed read leaves an empty session rather than leftovers from
  // an earlier load.
  userInfo_.reset();
  texts_ = platform::PlistValue::dictionary();
  password_ = keychain().passwordFor(kKeychainService, kLoginPassword);

  // A file whose dictionary cannot be read gives an empty session for this run. The next write would replace
  // it, so it is kept aside first, as damaged user defaults are: nothing is lost without a trace.
  // Never read through a link or a FIFO in the file's place: that is damage too.
  const auto bytes = platform::fs::readOwnFile(filePath_);
  auto file = bytes ? platform::property_list::read(*bytes) : std::nullopt;
  const platform::PlistValue* encoded = file ? file->find(kEncodedDict) : nullptr;
  // The archive is read only when the entry holds data; any other type counts as damage.
  auto entries = encoded && encoded->asData()
                     ? platform::KeyedUnarchiver::unarchiveDictionaryWithData(*encoded->asData())
                     : std::nullopt;
  if (!entries) {
    // The existence check skips setting a file aside when it is absent rather than unreadable.
    if (platform::fs::exists(filePath_)) {
      const auto kept = platform::fs::keepDamaged(filePath_);
      platform::consoleLog("session file unreadable, %s%s, starting an empty session",
                           kept ? "kept as " : "could not be moved aside", kept ? kept->filename().c_str() : "");
    }
    // The keychain password is dropped from memory as well; the next commit writes the empty value
    // to the keychain.
    password_.reset();
    return;
  }
  bool movedPassword = false;
  for (auto& entry : *entries) {
    // Of the object entries, only userInfo is decoded; if decoding fails, the profile stays null.
    if (entry.object) {
      if (entry.key != kUserInfo) continue;
      auto profile = entry.object->decodeAs<UserInfoModel>();
      if (profile) userInfo_ = std::make_shared<UserInfoModel>(std::move(*profile));
      continue;
    }
    const std::string* value = entry.value ? entry.value->asString() : nullptr;
    // Non-string values are skipped, so they do not survive the next commit.
    if (!value) continue;
    if (entry.key == kLoginPassword) {
      // A file from before the password moved to the keychain: move it now.
      password_ = *value;
      movedPassword = true;
      continue;
    }
    // Every other string, under any key, is kept as a text and is written back by the next commit.
    texts_.set(entry.key, platform::PlistValue(*value));
  }
  // The file gives the password up only once the keychain holds it; until then it stays where it was.
  if (movedPassword && keychain().setPassword(password_.value_or(""), kKeychainService, kLoginPassword) ==
                           platform::KeychainStatus::Success) {
    commitLocked();
  }
}

// The caller must hold mutex_. The profile goes first as an object entry, followed by every text.
bool AppDataService::commitLocked() {
  std::vector<platform::ArchivedEntry> entries;
  if (userInfo_) entries.push_back(platform::ArchivedEntry{kUserInfo, {}, userInfo_.get()});
  for (const auto& entry : texts_.entries()) entries.push_back(platform::ArchivedEntry{entry.key, entry.value});
  auto archive = platform::KeyedArchiver::archivedDataWithRootDictionary(entries);
  bool written = false;
  if (archive) {
    platform::PlistValue file = platform::PlistValue::dictionary();
    file.set(kEncodedDict, platform::PlistValue::data(std::move(*archive)));
    auto bytes = platform::property_list::write(file, platform::property_list::Format::Xml);
    // Only changed bytes are written, and atomically, so an interrupted write cannot leave half a
    // file.
    written = bytes && platform::fs::writeFileAtomicallyIfChanged(filePath_, *bytes);
  }
  // The keychain is written even when the file write failed; the result is true only when both
  // writes succeed.
  const bool passwordKept = keychain().setPassword(password_.value_or(""), kKeychainService, kLoginPassword) ==
                            platform::KeychainStatus::Success;
  return written && passwordKept;
}

bool AppDataService::commitData() {
  std::lock_guard lock(mutex_);
  return commitLocked();
}

void AppDataService::clearData() {
  std::lock_guard lock(mutex_);
  userInfo_.reset();
  texts_ = platform::PlistValue::dictionary();
  password_.reset();
  // The cleared, empty state is written at once, and the keychain password is emptied too.
  commitLocked();
}

void AppDataService::clearDataWhenLogout(const platform::Notification& notification) {
  // A true flag keeps the session. A false flag, or the default of false when there is none,
  // clears it and the login flag.
  if (notification.boolObject(false)) return;
  clearData();
  setIsLogin(false);
}

std::shared_ptr<UserInfoModel> AppDataService::userInfo() const {
  std::lock_guard lock(mutex_);
  return userInfo_;
}

void AppDataService::setUserInfo(std::shared_ptr<UserInfoModel> userInfo) {
  std::lock_guard lock(mutex_);
  userInfo_ = std::move(userInfo);
}

void AppDataService::setText(std::string_view key, const std::optional<std::string>& value) {
  std::lock_guard lock(mutex_);
  texts_.set(key, platform::PlistValue(string_utils::replaceEmpty(value)));
}

std::optional<std::string> AppDataService::text(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return texts_.stringForKey(key);
}

std::optional<std::string> AppDataService::token() const { return text(kLoginToken); }
void AppDataService::setToken(const std::optional<std::string>& token) { setText(kLoginToken, token); }
std::optional<std::string> AppDataService::userName() const { return text(kLoginUserName); }
void AppDataService::setUserName(const std::optional<std::string>& userName) { setText(kLoginUserName, userName); }
std::optional<std::string> AppDataService::totalIntegral() const { return text(kTotalIntegral); }
void AppDataService::setTotalIntegral(const std::optional<std::string>& total) { setText(kTotalIntegral, total); }
// This reads any text key, including the ones saveUserInfo writes.
std::optional<std::string> AppDataService::valueForKey(std::string_view key) const { return text(key); }

std::optional<std::string> AppDataService::password() const {
  std::lock_guard lock(mutex_);
  return password_;
}

void AppDataService::setPassword(const std::optional<std::string>& password) {
  std::lock_guard lock(mutex_);
  password_ = string_utils::replaceEmpty(password);
}

// These flags are outside the session file, so clearData alone leaves them as they are.
bool AppDataService::isLogin() const { return user_defaults_utils::boolForKey("isLogin"); }
void AppDataService::setIsLogin(bool isLogin) { user_defaults_utils::setBool(isLogin, "isLogin"); }
bool AppDataService::isWiFiConnected() const { return user_defaults_utils::boolForKey("isWiFiConnected"); }
void AppDataService::setIsWiFiConnected(bool connected) { user_defaults_utils::setBool(connected, "isWiFiConnected"); }

// Everything is set in memory and then committed once; the login flag is set even when that commit
// fails, and the commit's result is returned.
bool AppDataService::saveLoginUser(const LoginInfoModel& reply, const std::optional<std::string>& userName,
                                   const std::optional<std::string>& password) {
  // A reply with no profile clears the stored one.
  setUserInfo(reply.dbUserInfo ? std::make_shared<UserInfoModel>(*reply.dbUserInfo) : nullptr);
  setUserName(userName);
  setPassword(password);
  setToken(reply.token);
  setIsLogin(true);
  return commitData();
}

void AppDataService::saveToken(const std::optional<std::string>& token) {
  setToken(token);
  commitData();
}

void AppDataService::saveUserInfo(const LoginInfoModel& reply) {
  // These keys are "token" and "userId", which differ from kLoginToken, so token() is not changed
  // by this call.
  setText("token", reply.token);
  setText("userId", reply.userId);
  const UserInfoModel empty;
  // A reply with no profile still writes every field, taken from an empty record.
  const UserInfoModel& profile = reply.dbUserInfo ? *reply.dbUserInfo : empty;
  // Every profile field but the record's own ids, each under its own name.
  for (const auto& [key, member] : UserInfoModel::textFields()) {
    // The profile's "id" and "userId" are skipped; the reply's userId was written above.
    if (std::string_view(key) != "id" && std::string_view(key) != "userId") setText(key, profile.*member);
  }
  // Any commit failure goes unreported here.
  commitData();
}

DBUserInfoModel AppDataService::getFriendInfo(const UserInfoModel& u) const {
  DBUserInfoModel card;
  card.id = u.id;
  card.userId = u.userId;
  card.phone = u.phone;
  card.logo = u.logo;
  card.nickName = u.nickName;
  card.gender = u.gender;
  card.area = u.area;
  card.introduction = u.introduction;
  card.birth = u.birth;
  card.trendCover = u.trendCover;
  card.backImage = u.backImage;
  card.createTime = u.createTime;
  card.updateTime = u.updateTime;
  card.createBy = u.createBy;
  card.updateBy = u.updateBy;
  card.isDeleted = u.isDeleted;
  card.longitude = u.longitude;
  card.latitude = u.latitude;
  card.disUpdateTime = u.disUpdateTime;
  card.remark = u.remark;
  return card;
}

// The friend's id goes into userId; the card's own id is left at its default.
DBUserInfoModel AppDataService::getUserInfoModelfromFriendInfo(const FriendInfoModel& f) const {
  DBUserInfoModel card;
  card.nickName = f.nickName;
  card.gender = f.gender;
  card.logo = f.logo;
  card.distance = f.distance;
  card.disUpdateTime = f.disUpdateTime;
  card.area = f.area;
  card.introduction = f.introduction;
  card.userId = f.id;
  return card;
}
