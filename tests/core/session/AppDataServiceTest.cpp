/*
 * Exercises AppDataService, which keeps the login session in memory. It writes the session to
 * appDataService.plist in the documents folder as a base64-encoded keyed-archive dictionary, and
 * keeps the password in the keychain. Tests inspect the file directly, relaunch the process to
 * reread it, and check several things: logout via the account-status notification; that setters
 * change only memory until a write moment; that damaged files are set aside under numbered names;
 * that an old file's password moves to the keychain; and that tokens and passwords never reach the
 * console.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "Utils/NotificationNames.h"
#include "Utils/UserDefaultsUtils.h"
#include "core/session/AppDataService.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/fs/FileManager.h"
#include "platform/keychain/Keychain.h"
#include "platform/plist/PropertyList.h"
#include "support/TestProcess.h"

namespace fs = platform::fs;
using platform::NotificationCenter;

namespace {

// integral is a JSON number here; the profile must still come back as the text "12".
constexpr const char* kFullLogin = R"({"errInfoList": [], "token": "tok-123", "userId": "u1", "dbUserInfo": {
    "id": "1", "phone": "13800138000", "userId": "u1", "logo": "http://img/1.png", "nickName": "小明",
    "gender": "1", "area": "上海", "introduction": "hi", "birth": "1990-01-01", "trendCover": "c", "backImage": "b",
    "updateBy": "x", "createTime": "2026-01-01 08:00:00", "disUpdateTime": "t", "updateTime": "u", "remark": "r",
    "isDeleted": "0", "createBy": "y", "source": "s", "longitude": "121.47", "latitude": "31.23", "integral": 12,
    "money": "0.5"}})";

class AppDataServiceTest : public velmo_test::ProcessTest {
 protected:
  AppDataService& store() { return AppDataService::instance(); }
  // Read without starting the store, which would move an old file's password at once.
  std::string fileBytes() { return fs::readFile(fs::documentsDirectory() / "appDataService.plist").value_or(""); }
  // The session dictionary as the file holds it.
  std::vector<platform::KeyedUnarchiver::DictionaryEntry> fileEntries() {
    auto plist = platform::property_list::read(fileBytes());
    if (!plist || !plist->find("encodedDict")) return {};
    // A file without encodedDict counts as an empty session; value() expects the archived
    // dictionary to decode.
    return platform::KeyedUnarchiver::unarchiveDictionaryWithData(*plist->find("encodedDict")->asData()).value();
  }
  // Saves a full login with a phone number as the user name and a password, which is what the
  // relaunch tests read back.
  void logIn() { store().saveLoginUser(*LoginInfoModel::fromText(kFullLogin), "13800138000", "secret-pw"); }
  // Whether the file's decoded dictionary holds the password, under its key or any other. (The file keeps its
  // dictionary base64-encoded: its bytes never show the password either way.)
  bool fileHoldsPassword(const std::string& password) {
    for (const auto& entry : fileEntries()) {
      if (entry.key == "loginPassword" ||
          (entry.value && entry.value->asString() && *entry.value->asString() == password)) {
        return true;
      }
    }
    return false;
  }
  // A session file from before the password moved to the keychain.
  static void writeOldFile() {
    UserInfoModel profile;
    profile.userId = "u1";
    std::vector<platform::ArchivedEntry> entries{{"userInfo", {}, &profile},
                                                 {"loginToken", platform::PlistValue("tok")},
                                                 {"loginPassword", platform::PlistValue("old-pw")}};
    platform::PlistValue file = platform::PlistValue::dictionary();
    file.set("encodedDict",
             platform::PlistValue::data(*platform::KeyedArchiver::archivedDataWithRootDictionary(entries)));
    ASSERT_TRUE(fs::writeFileAtomically(fs::documentsDirectory() / "appDataService.plist",
                                        *platform::property_list::write(file, platform::property_list::Format::Xml)));
  }
};

TEST_F(AppDataServiceTest, FirstUseWritesAnEmptySessionFile) {
  // Each ProcessTest starts with no session file in the documents folder.
  EXPECT_FALSE(fs::exists(fs::documentsDirectory() / "appDataService.plist"));
  store();
  EXPECT_EQ(store().filePath(), (fs::documentsDirectory() / "appDataService.plist").string());
  EXPECT_TRUE(fs::exists(store().filePath()));
  EXPECT_TRUE(fileEntries().empty());
  EXPECT_FALSE(store().token());
  EXPECT_FALSE(store().userInfo());
  EXPECT_FALSE(store().isLogin());
}

TEST_F(AppDataServiceTest, LoginSurvivesARelaunchWithThePasswordOnlyInTheKeychain) {
  logIn();
  EXPECT_TRUE(store().isLogin());
  ASSERT_FALSE(fileEntries().empty());
  EXPECT_FALSE(fileHoldsPassword("secret-pw")) << "no password in the session file";
  struct stat info {};
  ASSERT_EQ(::stat(platform::Keychain::standard().file().c_str(), &info), 0);
  // The keychain file must be readable and writable by its owner only (mode 0600).
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Relaunching discards memory, so everything below comes from the file and the keychain.
  app.relaunch();
  EXPECT_TRUE(store().isLogin());
  EXPECT_EQ(store().token(), "tok-123");
  EXPECT_EQ(store().userName(), "13800138000");
  EXPECT_EQ(store().password(), "secret-pw");
  auto profile = store().userInfo();
  ASSERT_TRUE(profile);
  EXPECT_EQ(profile->nickName, "小明");
  EXPECT_EQ(profile->integral, "12");
  EXPECT_EQ(profile->money, "0.5");
  EXPECT_EQ(profile->latitude, "31.23");
}

TEST_F(AppDataServiceTest, AccountNotificationLogsOutOnNoOrNothingOnly) {
  logIn();
  // Posting true leaves the session untouched.
  NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, true);
  EXPECT_EQ(store().token(), "tok-123");
  EXPECT_TRUE(store().isLogin());

  // Both false and a missing object log out: memory, the file's entries and the keychain password
  // are all cleared.
  for (platform::NotificationObject object : {platform::NotificationObject(false), platform::NotificationObject()}) {
    logIn();
    NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, object);
    EXPECT_FALSE(store().token());
    EXPECT_FALSE(store().userInfo());
    EXPECT_FALSE(store().password());
    EXPECT_FALSE(store().isLogin());
    EXPECT_TRUE(fileEntries().empty());
    EXPECT_FALSE(platform::Keychain::standard().passwordFor("AppDataService", "loginPassword"));
  }
  app.relaunch();
  EXPECT_FALSE(store().password());
  EXPECT_FALSE(store().token());
}

TEST_F(AppDataServiceTest, SettersChangeMemoryAndTheFileFollowsAtItsMoments) {
  logIn();
  store().setTotalIntegral(std::nullopt);
  // Setting nullopt stores the empty text rather than removing the value.
  EXPECT_EQ(store().totalIntegral(), "") << "a missing value is kept as the empty text";
  store().setToken(std::nullopt);
  EXPECT_EQ(store().token(), "");

  store().userInfo()->nickName = "改名";  // edited in place, as the profile screens do
  app.relaunch();
  // Neither the in-place edit nor setToken(nullopt) reached the file, so the relaunch restores the
  // saved values.
  EXPECT_EQ(store().userInfo()->nickName, "小明") << "not written until a write moment";
  EXPECT_EQ(store().token(), "tok-123");

  store().userInfo()->nickName = "改名";
  store().commitData();  // the app ends
  app.relaunch();
  EXPECT_EQ(store().userInfo()->nickName, "改名");

  // saveToken writes at once, unlike setToken.
  store().saveToken("tok-new");
  app.relaunch();
  EXPECT_EQ(store().token(), "tok-new");
}

TEST_F(AppDataServiceTest, SaveUserInfoCopiesTokenUserIdAndProfileTexts) {
  auto reply = LoginInfoModel::fromText(R"({"errInfoList": [], "token": "t9", "userId": 77,
      "dbUserInfo": {"nickName": "阿华", "integral": 5}})");
  store().saveUserInfo(*reply);
  EXPECT_EQ(store().valueForKey("token"), "t9");
  EXPECT_EQ(store().valueForKey("userId"), "77");
  EXPECT_EQ(store().valueForKey("nickName"), "阿华");
  EXPECT_EQ(store().valueForKey("integral"), "5");
  EXPECT_EQ(store().valueForKey("phone"), "") << "missing fields are kept as the empty text";
  EXPECT_FALSE(store().valueForKey("id")) << "not one of the copied fields";
  // saveUserInfo writes the file: it ends up with 23 entries.
  EXPECT_EQ(fileEntries().size(), 23u);
}

TEST_F(AppDataServiceTest, UserCards) {
  auto profile = UserInfoModel::fromText(R"({"id": "9", "userId": "u9", "nickName": "n", "remark": "r",
      "money": "1", "distance": "ignored"})");
  // Turning a profile into a card keeps id, userId and remark but drops the friend-only distance.
  const DBUserInfoModel own = store().getFriendInfo(*profile);
  EXPECT_EQ(own.id, "9");
  EXPECT_EQ(own.userId, "u9");
  EXPECT_EQ(own.remark, "r");
  EXPECT_FALSE(own.distance);

  auto found = FriendInfoModel::fromText(R"({"id": "42", "nickName": "找到", "distance": "1.2km", "gender": "0",
      "remark": "not copied"})");
  // From a friend record, the friend's id becomes userId, id stays empty, distance is kept and
  // remark is not copied.
  const DBUserInfoModel card = store().getUserInfoModelfromFriendInfo(*found);
  EXPECT_EQ(card.userId, "42");
  EXPECT_FALSE(card.id);
  EXPECT_EQ(card.nickName, "找到");
  EXPECT_EQ(card.distance, "1.2km");
  EXPECT_FALSE(card.remark);
  EXPECT_EQ(found->id, "42") << "the source is left as it was";
}

TEST_F(AppDataServiceTest, UnreadableFileStartsAnEmptySessionAndIsKeptAsideBeforeTheNextWrite) {
  logIn();
  // Three kinds of damage: bytes that are not a plist, encodedDict that is text instead of data,
  // and no encodedDict at all. Each is set aside under the next free suffix.
  const std::pair<std::string, std::string> damages[] = {
      {"garbage", ".damaged"},
      {"<plist><dict><key>encodedDict</key><string>x</string></dict></plist>", ".damaged-2"},
      {"<plist><dict></dict></plist>", ".damaged-3"}};
  for (const auto& [bytes, suffix] : damages) {
    ASSERT_TRUE(fs::writeFileAtomically(store().filePath(), bytes));
    app.relaunch();
    // An unreadable file starts an empty session; the password is not reported from the keychain
    // either.
    EXPECT_FALSE(store().token());
    EXPECT_FALSE(store().password());
    logIn();
    // logIn is the first write after the relaunch, so the damaged file is set aside before the new
    // one replaces it.
    EXPECT_EQ(fileEntries().size(), 3u) << "profile, phone number and token";
    fs::Path kept = store().filePath();
    kept += suffix;
    EXPECT_EQ(fs::readFile(kept), bytes) << "no earlier copy overwritten";
  }
}

TEST_F(AppDataServiceTest, APasswordLeftInAnOldFileMovesToTheKeychain) {
  writeOldFile();
  ASSERT_TRUE(fileHoldsPassword("old-pw")) << "the fixture holds it";
  // The first read moves the password to the keychain and rewrites the file without it.
  EXPECT_EQ(store().password(), "old-pw");
  EXPECT_EQ(store().token(), "tok");
  EXPECT_EQ(store().userInfo()->userId, "u1");
  EXPECT_FALSE(store().valueForKey("loginPassword")) << "not a session text";
  EXPECT_FALSE(fileHoldsPassword("old-pw")) << "rewritten at once without it";
  EXPECT_EQ(fileEntries().size(), 2u) << "profile and token kept";
  EXPECT_EQ(platform::Keychain::standard().passwordFor("AppDataService", "loginPassword"), "old-pw");

  app.relaunch();
  EXPECT_EQ(store().password(), "old-pw") << "from the keychain now";
  EXPECT_EQ(store().token(), "tok");
}

TEST_F(AppDataServiceTest, APasswordTheKeychainCannotTakeStaysInTheOldFile) {
  writeOldFile();
  // A file where the keychain's folder goes, which cannot even be kept aside (every name a kept copy may take
  // is taken): nothing can be written there. (A file or a folder that can be kept aside is damage, set aside at
  // the first read or write, and a real one made.)
  const auto keychainFolder = platform::Keychain::standard().file().parent_path();
  // The keychain folder is replaced by a file, and every name a kept-aside copy could take is
  // filled, so the keychain cannot be repaired or written.
  ASSERT_TRUE(fs::removeItem(keychainFolder));
  ASSERT_TRUE(fs::writeFileAtomically(keychainFolder, "blocked"));
  for (int n = 1; n <= fs::kMostDamagedCopies; ++n) {
    auto kept = keychainFolder;
    kept += n == 1 ? ".damaged" : ".damaged-" + std::to_string(n);
    std::ofstream(kept) << "kept before";
  }
  EXPECT_EQ(store().password(), "old-pw");
  // Until the keychain holds the password, the old file keeps it.
  EXPECT_TRUE(fileHoldsPassword("old-pw")) << "not given up before the keychain holds it";

  app.relaunch();
  // Clearing the blocking file lets the next read create the keychain and finish the move.
  ASSERT_TRUE(fs::removeItem(platform::Keychain::standard().file().parent_path()));
  EXPECT_EQ(store().password(), "old-pw");
  EXPECT_FALSE(fileHoldsPassword("old-pw"));
  EXPECT_EQ(platform::Keychain::standard().passwordFor("AppDataService", "loginPassword"), "old-pw");
}

TEST_F(AppDataServiceTest, SecretsNeverReachTheConsole) {
  std::vector<std::string> lines;
  // Capturing restarts in the new process after a relaunch, so each batch is collected before the
  // process is replaced.
  auto keep = [&] {
    auto captured = app.process().console().captured();
    lines.insert(lines.end(), captured.begin(), captured.end());
  };
  app.process().console().startCapture();
  logIn();
  ASSERT_TRUE(fs::writeFileAtomically(store().filePath(), "garbage"));
  keep();
  app.relaunch();
  app.process().console().startCapture();
  store();
  logIn();
  NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
  keep();
  // Writing the garbage file makes the relaunched store report it, so the capture is known to hold
  // real output.
  EXPECT_FALSE(lines.empty()) << "the unreadable file was reported";
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("tok-123"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret-pw"), std::string::npos) << line;
  }
}

}  // namespace
