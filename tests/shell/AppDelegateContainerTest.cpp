// The app started over a container whose files are hostile or damaged, and the modes of what it writes there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/network/ConfigModel.h"
#include "core/network/CoreReplyModels.h"
#include "core/network/NetworkStatus.h"
#include "core/session/AppDataService.h"
#include "core/session/BaiduLocationManager.h"
#include "core/session/LocationModel.h"
#include "core/session/UserManager.h"
#include "core/storage/DBHelper.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/bundle/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/imaging/ImageCache.h"
#include "platform/keychain/Keychain.h"
#include "platform/plist/PropertyList.h"
#include "platform/settings/Settings.h"
#include "platform/storage/Database.h"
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
    prepare();
    backend.onPrefix("POST", "/app/", Reply::json(R"({"msg":"ok"})"));
  }

  // What each launch of the test's Process is given: the reply models, the server's hosts, a silent messaging
  // manager and no network.
  void prepare() {
    registerCoreReplyModels();
    backend.serveTheServiceHosts();
    MessagingManager::install(&messaging);
    platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
      p.reachability = platform::NetworkReachability::None;
      p.currentNetworks.clear();
    });
  }

  // A new Process over the same container, as a later start of the app; what it said on its console as it
  // started (before any capture could begin) is returned.
  std::string relaunch() {
    MessagingManager::install(nullptr);
    ::testing::internal::CaptureStderr();
    app.relaunch();
    const std::string said = ::testing::internal::GetCapturedStderr();
    prepare();
    return said;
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

  // What a run writes to each of the container's files: the session and the keychain, the user defaults, the
  // location archive, the notices' database and the configuration archive.
  void writeWhatARunWrites() {
    AppDataService::instance().saveLoginUser(
        *LoginInfoModel::fromText(R"({"errInfoList": [], "token": "t", "dbUserInfo": {"nickName": "n"}})"), "138",
        "pw");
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

// A sound file of each kind, as the app writes it, holding what readBack looks for: a link to one must not be
// read through, and one with a loose mode is still read.
std::string validStore(Where where, const fs::Path& scratch) {
  switch (where) {
    case Where::SessionFile:
      return sessionFile(*platform::KeyedArchiver::archivedDataWithRootDictionary(
          {platform::ArchivedEntry{"loginToken", PlistValue("kept-token")}}));
    case Where::ConfigArchive: {
      ConfigModel config = ConfigModel::defaults();
      config.interval = 77;
      config.isExist = 1;
      return *platform::KeyedArchiver::archivedDataWithRootObject(config);
    }
    case Where::LocationArchive: {
      LocationModel place;
      place.city = "杭州";
      return *platform::KeyedArchiver::archivedDataWithRootObject(place);
    }
    case Where::UserDefaults: {
      platform::UserDefaults defaults(scratch);
      defaults.setString("kept", "storedKey");
      defaults.synchronize();
      break;
    }
    case Where::Keychain:
      // Under a service of its own: the session store, finding no session file, clears its own password.
      platform::Keychain(scratch).setPassword("kept-pw", "KeptService", "kept");
      break;
    case Where::Database: {
      auto db = platform::storage::Database::open(scratch, platform::storage::OpenOptions{});
      db->execute("CREATE TABLE kept(value TEXT)");
      db->execute("INSERT INTO kept VALUES ('kept')");
      break;
    }
  }
  auto bytes = fs::readFile(scratch);
  std::filesystem::remove(scratch);
  return bytes.value_or("");
}

// Whether the app took what validStore put in the file (the database: nothing to take at launch).
bool readBack(Where where) {
  switch (where) {
    case Where::SessionFile:
      return AppDataService::instance().token() == "kept-token";
    case Where::ConfigArchive:
      return UserManager::instance().configModel()->interval == 77;
    case Where::LocationArchive:
      return BaiduLocationManager::instance().currentPlace().city == "杭州";
    case Where::UserDefaults:
      return platform::UserDefaults::standard().stringForKey("storedKey") == "kept";
    case Where::Keychain:
      return platform::Keychain::standard().passwordFor("KeptService", "kept") == "kept-pw";
    case Where::Database:
      return false;
  }
  return false;
}

constexpr Where kEveryWhere[] = {Where::SessionFile,  Where::ConfigArchive, Where::LocationArchive,
                                 Where::UserDefaults, Where::Keychain,      Where::Database};

mode_t modeOf(const fs::Path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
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

// Something that is no file where the app keeps one: a FIFO (whose read would wait for ever, or take what another
// process fed it), a link out of the container (through which the app would read another's file and write
// elsewhere, with that file's modes), a folder. Each is damage, for the database's companion files too.
enum class Foreign { Fifo, LinkOut, Folder };

struct ForeignEntry {
  const char* name;
  Where where;
  Foreign kind;
  const char* suffix = "";  // a companion file of the database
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
// and nothing outside the container is read or written through it: a link leads to a sound file of the same
// kind, and a FIFO holds one, written by another process that keeps it open; either would be taken if it were
// read.
TEST_P(ForeignContainerEntryTest, IsKeptAsideWithAConsoleLineAndTheAppStarts) {
  const ForeignEntry& foreign = GetParam();
  // Remembering the version would read the user defaults before the launch does.
  if (foreign.where != Where::UserDefaults) rememberThisVersion();
  fs::Path file = pathOf(foreign.where);
  file += foreign.suffix;
  int feeder = -1;  // the other process's end of a FIFO, kept open for the launch
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{feeder};
  const fs::Path outside = app.container().parent_path() / (app.container().filename().string() + "-outside");
  const std::string outsideBytes =
      *foreign.suffix ? std::string("someone else's file") : validStore(foreign.where, outside);
  ASSERT_FALSE(outsideBytes.empty());
  ASSERT_TRUE(fs::writeFileAtomically(outside, outsideBytes));
  ::chmod(outside.c_str(), 0644);
  std::filesystem::create_directories(file.parent_path());
  std::filesystem::remove(file);
  switch (foreign.kind) {
    case Foreign::Fifo: {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      feeder = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(feeder, 0);
      const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      ASSERT_GE(writer, 0);
      const ssize_t written = ::write(writer, outsideBytes.data(), outsideBytes.size());
      ::close(writer);
      ASSERT_EQ(written, static_cast<ssize_t>(outsideBytes.size())) << "the whole store waits in the FIFO";
      break;
    }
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
  EXPECT_FALSE(readBack(foreign.where)) << "nothing of what lies behind it was taken";
  writeWhatARunWrites();

  EXPECT_NE(fs::entryKind(file), fs::EntryKind::Other) << "nothing but a file where the file belongs";
  fs::Path kept = file;
  kept += ".damaged";
  EXPECT_TRUE(isKind(kept, foreign.kind)) << "kept aside as it was";
  EXPECT_EQ(fs::readFile(outside), outsideBytes);
  EXPECT_EQ(modeOf(outside), 0644u);
  const auto lines = app.process().console().captured();
  const std::string named = pathOf(foreign.where).filename().string();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [&](const std::string& line) { return line.find(named) != std::string::npos; }))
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
    {"DatabaseWalLinkOut", Where::Database, Foreign::LinkOut, "-wal"},
    {"DatabaseShmLinkOut", Where::Database, Foreign::LinkOut, "-shm"},
    {"DatabaseJournalLinkOut", Where::Database, Foreign::LinkOut, "-journal"},
    {"DatabaseWalFifo", Where::Database, Foreign::Fifo, "-wal"},
};

INSTANTIATE_TEST_SUITE_P(NotAFile, ForeignContainerEntryTest, ::testing::ValuesIn(kForeignEntries),
                         [](const ::testing::TestParamInfo<ForeignEntry>& info) { return info.param.name; });

// A file of the app's found with a mode that lets others read it (left by an older build, or put there by
// hand): still read, and its owner's alone from then on.
class LooseModeStoreTest : public AppContainerTest, public ::testing::WithParamInterface<Where> {};

TEST_P(LooseModeStoreTest, IsReadAndMadeOwnerOnly) {
  const Where where = GetParam();
  const fs::Path file = pathOf(where);
  const fs::Path scratch = app.container().parent_path() / (app.container().filename().string() + "-scratch");
  const std::string bytes = validStore(where, scratch);
  ASSERT_TRUE(fs::writeFileAtomically(file, bytes));
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);

  // Read by the part of the app that keeps it, and by nothing that would write it anew.
  if (where == Where::Database) {
    DBHelper::instance().upgradeDB();
    auto db = platform::storage::Database::open(file, platform::storage::OpenOptions{});
    ASSERT_TRUE(db);
    auto rows = db->query("SELECT value FROM kept");
    ASSERT_TRUE(rows && rows->size() == 1u) << "the database kept what it held";
  } else {
    EXPECT_TRUE(readBack(where)) << "what the file holds is read";
  }
  EXPECT_EQ(modeOf(file), 0600u);
}

std::string nameOf(const ::testing::TestParamInfo<Where>& info) {
  constexpr const char* kNames[] = {"SessionFile",  "ConfigArchive", "LocationArchive",
                                    "UserDefaults", "Keychain",      "Database"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(StoredFiles, LooseModeStoreTest, ::testing::ValuesIn(kEveryWhere), nameOf);

// A folder of the container that is a link to a folder outside (holding sound files of every kind the app keeps
// there, a file of someone else's and one named as a half-done write), or a file, when the app starts: it is
// kept aside as it was with a console line and a real folder made, before anything is read or written.
struct LinkedFolder {
  const char* name;
  const char* folder;
  bool aFile = false;  // a file stands there instead of a link
};

class LinkedContainerFolderTest : public AppContainerTest, public ::testing::WithParamInterface<LinkedFolder> {};

// Every entry below `root`, links not followed, by its path below it: its bytes (or its kind) and its mode.
std::map<std::string, std::string> everythingBelow(const fs::Path& root) {
  std::map<std::string, std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = std::filesystem::relative(it->path(), root).string();
    const auto kind = fs::entryKind(it->path());
    found[name] = (kind == fs::EntryKind::File ? fs::readFile(it->path()).value_or("?") : std::string("not a file")) +
                  " mode " + std::to_string(modeOf(it->path()));
  }
  return found;
}

TEST_P(LinkedContainerFolderTest, IsKeptAsideAtLaunchAndNothingOutsideIsReadOrWritten) {
  const LinkedFolder& linked = GetParam();
  const fs::Path folder = app.container() / linked.folder;
  const fs::Path outside = app.container().parent_path() / (app.container().filename().string() + "-outside");
  const fs::Path scratch = app.container().parent_path() / (app.container().filename().string() + "-scratch");
  std::vector<Where> below;
  for (Where where : kEveryWhere) {
    const fs::Path relative = pathOf(where).lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..") continue;
    below.push_back(where);
    const fs::Path file = outside / relative;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(fs::writeFileAtomically(file, validStore(where, scratch))) << file;
  }
  ASSERT_TRUE(fs::writeFileAtomically(outside / "someone-else.txt", "someone else's file"));
  ASSERT_TRUE(fs::writeFileAtomically(outside / "notes.plist.tmp-12345", "someone else's too"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(outside)) {
    if (entry.is_regular_file()) ::chmod(entry.path().c_str(), 0644);
  }
  const auto before = everythingBelow(outside);
  std::filesystem::remove_all(folder);
  if (linked.aFile) {
    ASSERT_TRUE(fs::writeFileAtomically(folder, "not a folder"));
  } else {
    std::filesystem::create_directory_symlink(outside, folder);
  }

  const std::string said = relaunch();
  auto delegate = launch();
  ASSERT_TRUE(delegate->window());
  EXPECT_TRUE(delegate->window()->rootViewController()) << "a first screen";
  for (Where where : below) {
    EXPECT_FALSE(readBack(where)) << "nothing of " << pathOf(where).filename() << " outside was taken";
  }
  writeWhatARunWrites();
  EXPECT_TRUE(fs::writeFileAtomically(fs::cachesDirectory() / "cached", "cached"));
  EXPECT_TRUE(fs::writeFileAtomically(fs::temporaryDirectory() / "temporary", "temporary"));

  EXPECT_EQ(everythingBelow(outside), before) << "nothing outside was read, changed, narrowed or added";
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folder))) << "a real folder";
  EXPECT_EQ(modeOf(folder), 0700u);
  fs::Path kept = folder;
  kept += ".damaged";
  const auto keptStatus = std::filesystem::symlink_status(kept);
  EXPECT_TRUE(linked.aFile ? std::filesystem::is_regular_file(keptStatus) : std::filesystem::is_symlink(keptStatus))
      << "kept aside as it was";
  const std::string line =
      std::string("container folder ") + linked.folder + " is not a folder; kept as " + kept.filename().string();
  EXPECT_NE(said.find(line), std::string::npos) << said;
  for (Where where : kEveryWhere) {
    EXPECT_EQ(fs::entryKind(pathOf(where)), fs::EntryKind::File) << pathOf(where) << " written in the container";
  }
  EXPECT_EQ(fs::readOwnFile(fs::cachesDirectory() / "cached"), "cached");
  EXPECT_EQ(fs::readOwnFile(fs::temporaryDirectory() / "temporary"), "temporary");
  std::filesystem::remove_all(outside);
}

const LinkedFolder kLinkedFolders[] = {
    {"Documents", "Documents"},
    {"Library", "Library"},
    {"Preferences", "Library/Preferences"},
    {"Caches", "Library/Caches"},
    {"Keychains", "Library/Keychains"},
    {"Tmp", "tmp"},
    {"DocumentsAFile", "Documents", true},
};

INSTANTIATE_TEST_SUITE_P(ContainerFolders, LinkedContainerFolderTest, ::testing::ValuesIn(kLinkedFolders),
                         [](const ::testing::TestParamInfo<LinkedFolder>& info) { return info.param.name; });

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
