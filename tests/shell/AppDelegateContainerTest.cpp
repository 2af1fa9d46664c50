// The app started over a container whose files are hostile or damaged, and the modes of what it writes there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/UserManager.h"
#include "core/storage/DBHelper.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/imaging/ImageCache.h"
#include "platform/keychain/Keychain.h"
#include "platform/plist/PropertyList.h"
#include "platform/settings/Settings.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "support/FakeBackend.h"
#include "support/HostileArchives.h"
#include "support/TestProcess.h"
#include "views/MessagingManager.h"

using namespace std::chrono_literals;
using platform::PlistValue;
using velmo_test::Reply;
namespace fs = platform::fs;

namespace {

struct SilentMessaging : MessagingManager {
  void openWithClientId(const std::string&) override {}
  void observeWithClientId(const std::string&) override {}
  void closeIM() override {}
};

class AppContainerTest : public velmo_test::ProcessTest {
 protected:
  AppContainerTest() {
    registerCoreReplyModels();
    backend.serveTheServiceHosts();
    MessagingManager::install(&messaging);
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.reachability = platform::NetworkReachability::None;
      p.currentNetworks.clear();
    });
    backend.onPrefix("POST", "/app/", Reply::json(R"({"msg":"ok"})"));
  }
  ~AppContainerTest() override {
    app.process().waitForBackgroundWork();
    MessagingManager::install(nullptr);
    app.loop().clear();
  }

  // As a later launch of the same version.
  static void rememberThisVersion() {
    auto& defaults = platform::UserDefaults::standard();
    const auto& bundle = platform::Bundle::main();
    defaults.setString(*bundle.infoString("CFBundleShortVersionString"), "appVersion");
    defaults.setString(*bundle.infoString("CFBundleVersion"), "appBuild");
    defaults.setBool(false, "isFirstLaunch");
    defaults.synchronize();
  }

  // The launch is over when the threads it started are: its first reachability check writes the network status
  // from a thread of its own, and would otherwise overwrite a status the test sets after it.
  std::shared_ptr<AppDelegate> launch() {
    auto delegate = std::make_shared<AppDelegate>();
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().launch();
    EXPECT_TRUE(app.loop().runUntilWoken([this] { return !app.process().hasBackgroundWork(); }, 20s));
    app.runUntilIdle();
    return delegate;
  }

  velmo_test::FakeBackend backend;
  SilentMessaging messaging;
};

// Fixtures, made small here.

// A keyed archive of a few hundred bytes that holds 2^40 texts when each reference is decoded anew.
std::string doublingArchive(const std::string& rootClass, const std::string& field) {
  return velmo_test::doublingArchive(40, rootClass, field);
}

// The session file around an archived dictionary, as the session store writes it.
std::string sessionFile(const std::string& archive) {
  PlistValue file = PlistValue::dictionary();
  file.set("encodedDict", PlistValue::data(archive));
  return *platform::property_list::write(file, platform::property_list::Format::Xml);
}

const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
const std::string kXmlTail = "</plist>\n";

std::string xmlWithNul() {
  return kXmlHead + "<dict><key>encodedDict</key><string>a" + std::string(1, '\0') + "b</string></dict>" + kXmlTail;
}
std::string xmlWithInvalidUtf8Key() {
  return kXmlHead + "<dict><key>isLogin\xff</key><true/><key>encodedDict\xc3</key><data>AA==</data></dict>" + kXmlTail;
}
std::string xmlNestedPastAnyLimit() {
  std::string bytes = kXmlHead;
  for (int i = 0; i < 200000; ++i) bytes += "<array>";
  for (int i = 0; i < 200000; ++i) bytes += "</array>";
  return bytes + kXmlTail;
}
std::string truncatedBinary() {
  PlistValue dict = PlistValue::dictionary();
  dict.set("isLogin", PlistValue::boolean(true));
  dict.set("loginToken", PlistValue("tok"));
  dict.set("list", PlistValue::array({PlistValue("a"), PlistValue::integer(7)}));
  const std::string whole = *platform::property_list::write(dict);
  return whole.substr(0, whole.size() - 9);
}

enum class Where { SessionFile, ConfigArchive, LocationArchive, UserDefaults, Keychain, Database };

fs::Path pathOf(Where where) {
  switch (where) {
    case Where::SessionFile:
      return fs::documentsDirectory() / "appDataService.plist";
    case Where::ConfigArchive:
      return UserManager::documentFilePath(UserManager::kConfigArchiveName);
    case Where::LocationArchive:
      return fs::documentsDirectory() / BaiduLocationManager::kArchiveFileName;
    case Where::UserDefaults:
      return platform::UserDefaults::standard().file();
    case Where::Keychain:
      return platform::Keychain::standard().file();
    case Where::Database:
      return fs::documentsDirectory() / "dataBase.sqlite";
  }
  return {};
}

struct HostileFile {
  const char* name;
  Where where;
  std::function<std::string()> bytes;
};

class HostileContainerFileTest : public AppContainerTest, public ::testing::WithParamInterface<HostileFile> {};

// The app starts, shows its first screen, and reads the file as no session or the default configuration;
// damaged session files, user defaults and keychains are kept aside.
TEST_P(HostileContainerFileTest, TheAppStartsAsWithoutTheFile) {
  const HostileFile& hostile = GetParam();
  if (hostile.where != Where::UserDefaults) rememberThisVersion();
  const fs::Path file = pathOf(hostile.where);
  const std::string bytes = hostile.bytes();
  ASSERT_TRUE(fs::writeFileAtomically(file, bytes));

  auto delegate = launch();
  ASSERT_TRUE(delegate->window());
  EXPECT_TRUE(delegate->window()->rootViewController()) << "a first screen";

  EXPECT_FALSE(AppDataService::instance().token()) << "no session";
  EXPECT_FALSE(AppDataService::instance().password());
  EXPECT_FALSE(AppDataService::instance().userInfo());
  const auto config = UserManager::instance().configModel();
  EXPECT_EQ(config->interval, 120) << "the default configuration";
  EXPECT_EQ(config->isExist, 0);
  EXPECT_FALSE(config->msg);
  EXPECT_EQ(BaiduLocationManager::instance().currentPlace().city, "") << "no remembered place";

  if (hostile.where == Where::UserDefaults || hostile.where == Where::Keychain || hostile.where == Where::SessionFile) {
    fs::Path kept = file;
    kept += ".damaged";
    EXPECT_EQ(fs::readFile(kept), bytes) << "kept aside as " << kept.filename();
  }
}

const HostileFile kHostileFiles[] = {
    {"SessionFileDoublingArchive", Where::SessionFile,
     [] { return sessionFile(doublingArchive("NSDictionary", "loginToken")); }},
    {"ConfigDoublingArchive", Where::ConfigArchive, [] { return doublingArchive("ConfigModel", "_msg"); }},
    {"LocationDoublingArchive", Where::LocationArchive, [] { return doublingArchive("LocationModel", "_city"); }},
    {"SessionFileXmlWithNul", Where::SessionFile, xmlWithNul},
    {"UserDefaultsXmlWithNul", Where::UserDefaults, xmlWithNul},
    {"KeychainXmlWithNul", Where::Keychain, xmlWithNul},
    {"SessionFileInvalidUtf8Keys", Where::SessionFile, xmlWithInvalidUtf8Key},
    {"UserDefaultsInvalidUtf8Keys", Where::UserDefaults, xmlWithInvalidUtf8Key},
    {"SessionFileNestedPastAnyLimit", Where::SessionFile, xmlNestedPastAnyLimit},
    {"UserDefaultsNestedPastAnyLimit", Where::UserDefaults, xmlNestedPastAnyLimit},
    {"SessionFileTruncatedBinary", Where::SessionFile, [] { return sessionFile(truncatedBinary()); }},
    {"UserDefaultsTruncatedBinary", Where::UserDefaults, truncatedBinary},
    {"KeychainTruncatedBinary", Where::Keychain, truncatedBinary},
    {"ConfigTruncatedBinary", Where::ConfigArchive, truncatedBinary},
    {"LocationXmlWithNul", Where::LocationArchive, xmlWithNul},
};

INSTANTIATE_TEST_SUITE_P(DamagedFiles, HostileContainerFileTest, ::testing::ValuesIn(kHostileFiles),
                         [](const ::testing::TestParamInfo<HostileFile>& info) { return info.param.name; });

// Something that is no file where the app keeps one: a FIFO (whose read would wait for ever), a link out of the
// container (through which the app would write elsewhere, with that file's modes), a folder. Each is damage.
enum class Foreign { Fifo, LinkOut, Folder };

struct ForeignEntry {
  const char* name;
  Where where;
  Foreign kind;
};

class ForeignContainerEntryTest : public AppContainerTest, public ::testing::WithParamInterface<ForeignEntry> {};

bool isKind(const fs::Path& path, Foreign kind) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return false;
  switch (kind) {
    case Foreign::Fifo:
      return S_ISFIFO(info.st_mode);
    case Foreign::LinkOut:
      return S_ISLNK(info.st_mode);
    case Foreign::Folder:
      return S_ISDIR(info.st_mode);
  }
  return false;
}

// The app starts and writes what it writes, a console line names the file, the entry is kept aside as it was,
// and nothing outside the container is read or written through it.
TEST_P(ForeignContainerEntryTest, IsKeptAsideWithAConsoleLineAndTheAppStarts) {
  const ForeignEntry& foreign = GetParam();
  // Remembering the version would read the user defaults before the launch does.
  if (foreign.where != Where::UserDefaults) rememberThisVersion();
  const fs::Path file = pathOf(foreign.where);
  const fs::Path outside = app.container().parent_path() / (app.container().filename().string() + "-outside");
  ASSERT_TRUE(fs::writeFileAtomically(outside, "someone else's file"));
  ::chmod(outside.c_str(), 0644);
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::remove(file);
  switch (foreign.kind) {
    case Foreign::Fifo:
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      break;
    case Foreign::LinkOut:
      std::filesystem::create_symlink(outside, file);
      break;
    case Foreign::Folder:
      std::filesystem::create_directory(file);
      break;
  }
  app.process().console().startCapture();

  auto delegate = launch();
  ASSERT_TRUE(delegate->window());
  EXPECT_TRUE(delegate->window()->rootViewController()) << "a first screen";
  // What a run writes to each of these files.
  AppDataService::instance().saveLoginUser(
      *LoginInfoModel::fromText(R"({"errInfoList": [], "token": "t", "dbUserInfo": {"nickName": "n"}})"), "138", "pw");
  platform::UserDefaults::standard().setString("written", "foreignEntryTest");
  platform::UserDefaults::standard().synchronize();
  BaiduLocationManager::instance().takeCityFromLookup("上海");
  DBHelper::instance().upgradeDB();
  backend.on("POST", "/app/config", Reply::json(R"({"msg":"ok","interval":90})"));
  NetworkStatus::set(NetworkStatus::kWiFi);
  UserManager::instance().getConfig();
  const auto configFile = UserManager::documentFilePath(UserManager::kConfigArchiveName);
  EXPECT_TRUE(app.runUntil([&] { return fs::entryKind(configFile) == fs::EntryKind::File; }));
  app.process().waitForBackgroundWork();

  EXPECT_NE(fs::entryKind(file), fs::EntryKind::Other) << "nothing but a file where the file belongs";
  fs::Path kept = file;
  kept += ".damaged";
  EXPECT_TRUE(isKind(kept, foreign.kind)) << "kept aside as it was";
  EXPECT_EQ(fs::readFile(outside), "someone else's file");
  struct stat info {};
  ASSERT_EQ(::stat(outside.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  const auto lines = app.process().console().captured();
  EXPECT_TRUE(
      std::any_of(lines.begin(), lines.end(),
                  [&](const std::string& line) { return line.find(file.filename().string()) != std::string::npos; }))
      << "a console line names the file: " << ::testing::PrintToString(lines);
  std::filesystem::remove(outside);
}

const ForeignEntry kForeignEntries[] = {
    {"SessionFileFifo", Where::SessionFile, Foreign::Fifo},
    {"SessionFileLinkOut", Where::SessionFile, Foreign::LinkOut},
    {"SessionFileFolder", Where::SessionFile, Foreign::Folder},
    {"UserDefaultsFifo", Where::UserDefaults, Foreign::Fifo},
    {"UserDefaultsLinkOut", Where::UserDefaults, Foreign::LinkOut},
    {"UserDefaultsFolder", Where::UserDefaults, Foreign::Folder},
    {"KeychainFifo", Where::Keychain, Foreign::Fifo},
    {"KeychainLinkOut", Where::Keychain, Foreign::LinkOut},
    {"KeychainFolder", Where::Keychain, Foreign::Folder},
    {"ConfigArchiveFifo", Where::ConfigArchive, Foreign::Fifo},
    {"ConfigArchiveLinkOut", Where::ConfigArchive, Foreign::LinkOut},
    {"ConfigArchiveFolder", Where::ConfigArchive, Foreign::Folder},
    {"LocationArchiveFifo", Where::LocationArchive, Foreign::Fifo},
    {"LocationArchiveLinkOut", Where::LocationArchive, Foreign::LinkOut},
    {"LocationArchiveFolder", Where::LocationArchive, Foreign::Folder},
    {"DatabaseFifo", Where::Database, Foreign::Fifo},
    {"DatabaseLinkOut", Where::Database, Foreign::LinkOut},
    {"DatabaseFolder", Where::Database, Foreign::Folder},
};

INSTANTIATE_TEST_SUITE_P(NotAFile, ForeignContainerEntryTest, ::testing::ValuesIn(kForeignEntries),
                         [](const ::testing::TestParamInfo<ForeignEntry>& info) { return info.param.name; });

// A run that writes every kind of file the container holds: the session file and the keychain, user
// defaults, both archives, the databases with their journals and a damaged one's kept copy, and the picture
// cache. The umask is the usual 022: the modes must not depend on it.
TEST_F(AppContainerTest, EverythingTheAppWritesIsItsOwnersAlone) {
  const mode_t umask = ::umask(022);
  ASSERT_TRUE(fs::writeFileAtomically(fs::documentsDirectory() / "dataBase.sqlite", "not a database"));
  ASSERT_TRUE(fs::writeFileAtomically(platform::UserDefaults::standard().file(), "not defaults"));
  // Files left by a run before these modes: narrowed when the app opens them.
  ::chmod((fs::documentsDirectory() / "dataBase.sqlite").c_str(), 0644);
  backend.on("POST", "/app/config", Reply::json(R"({"msg":"ok","interval":90})"));

  launch();
  AppDataService::instance().saveLoginUser(
      *LoginInfoModel::fromText(R"({"errInfoList": [], "token": "t", "dbUserInfo": {"nickName": "n"}})"), "138", "pw");
  const auto configFile = UserManager::documentFilePath(UserManager::kConfigArchiveName);
  NetworkStatus::set(NetworkStatus::kWiFi);  // requests go out only on a network
  UserManager::instance().getConfig();
  EXPECT_TRUE(app.runUntil([&] { return fs::exists(configFile); }))
      << backend.requestsTo("/app/config").size() << " configuration requests reached the server";
  BaiduLocationManager::instance().takeCityFromLookup("上海");
  DBHelper::instance().upgradeDB();
  EXPECT_TRUE(platform::imaging::ImageCache::shared().storeDataToDisk("http://img/1.png", "picture bytes"));
  rememberThisVersion();
  app.process().waitForBackgroundWork();

  std::vector<std::string> files;
  std::vector<std::string> wrong;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(app.container(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    struct stat info {};
    ASSERT_EQ(::lstat(it->path().c_str(), &info), 0) << it->path();
    const std::string name = std::filesystem::relative(it->path(), app.container()).string();
    if (S_ISREG(info.st_mode)) files.push_back(name);
    const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
    if ((info.st_mode & 07777) != wanted) wrong.push_back(name + " " + std::to_string(info.st_mode & 07777));
  }
  ::umask(umask);
  struct stat root {};
  ASSERT_EQ(::stat(app.container().c_str(), &root), 0);
  EXPECT_EQ(root.st_mode & 07777, 0700u) << "the container";
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);

  auto has = [&](const std::string& piece) {
    return std::any_of(files.begin(), files.end(), [&](const std::string& f) { return f.find(piece) != f.npos; });
  };
  for (const char* kind : {"Documents/appDataService.plist", "Library/Keychains/keychain.plist", "Preferences/",
                           ".plist.damaged", "Documents/Config.archive", "Documents/kLocationModelPath",
                           "Documents/dataBase.sqlite", "dataBase.sqlite.damaged", "-wal", "Library/Caches/"}) {
    EXPECT_TRUE(has(kind)) << "a file of the kind " << kind << " among " << ::testing::PrintToString(files);
  }
}

}  // namespace
