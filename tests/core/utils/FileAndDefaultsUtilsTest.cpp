/*
 * Exercises the user-defaults helpers and the file helpers inside a test process. The defaults
 * tests check that each setter reaches the defaults file at once, that a null value removes its
 * key, and that archived objects come back equal while other data reads back as nothing. The
 * registration test writes a settings bundle to disk and checks that its defaults are copied only
 * while the test key is unset. The file tests cover Documents and caches paths, folder creation,
 * including setting aside a file that stands where a folder goes, copying versus covering bundled
 * resources, and removal and listing by extension.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "Utils/FileUtil.h"
#include "Utils/UserDefaultsUtils.h"
#include "platform/fs/FileManager.h"
#include "platform/plist/PropertyList.h"
#include "platform/runtime/Console.h"
#include "support/TestProcess.h"

namespace fs = platform::fs;
namespace ud = user_defaults_utils;
using platform::PlistValue;

namespace {

// Runs each case in a test process, so the standard defaults and the container folders belong to
// that case.
class DefaultsUtilsTest : public velmo_test::ProcessTest {
 protected:
  // What the defaults file holds right now: every setter synchronises at once.
  std::optional<PlistValue> onDisk() {
    // Reads the file itself rather than going through the helpers, so a value that was only cached
    // in memory would not show up here.
    return platform::property_list::readFile(platform::UserDefaults::standard().file().string());
  }
};

// The file is read right after the setters, with no explicit save in between, which is what shows
// that each setter writes through.
TEST_F(DefaultsUtilsTest, SettersWriteAtOnceAndNoneRemoves) {
  ud::setBool(true, "isLogin");
  ud::setString("13800138000", "phone");
  ud::setInt(-3, "count");
  ud::setObject(PlistValue::array({PlistValue("a")}), "distanceArray");
  ASSERT_TRUE(onDisk());
  EXPECT_EQ(onDisk()->find("isLogin")->asBool(), true);
  EXPECT_EQ(onDisk()->stringForKey("phone"), "13800138000");

  EXPECT_TRUE(ud::boolForKey("isLogin"));
  // A key that was never set reads as false, and a missing integer reads as zero, instead of
  // failing.
  EXPECT_FALSE(ud::boolForKey("neverShowUpdate"));
  EXPECT_EQ(ud::stringForKey("phone"), "13800138000");
  // "count" holds an integer, and stringForKey gives nothing for it rather than converting the
  // number to text.
  EXPECT_FALSE(ud::stringForKey("count")) << "not text";
  EXPECT_EQ(ud::intForKey("count"), -3);
  EXPECT_EQ(ud::intForKey("missing"), 0);
  EXPECT_EQ(ud::objectForKey("distanceArray"), PlistValue::array({PlistValue("a")}));

  // Passing nullopt to a setter deletes the key: neither the helpers nor the file show an entry
  // afterwards.
  ud::setObject(std::nullopt, "distanceArray");
  ud::setString(std::nullopt, "phone");
  EXPECT_FALSE(ud::objectForKey("distanceArray"));
  EXPECT_EQ(onDisk()->find("phone"), nullptr);
  ud::removeObjectForKey("isLogin");
  EXPECT_EQ(onDisk()->find("isLogin"), nullptr);
}

// setUserObject stores the value as archive data under the key, and objectUserForKey decodes it
// back into a plist value.
TEST_F(DefaultsUtilsTest, ArchivedObjectsComeBackEqual) {
  EXPECT_FALSE(ud::objectUserForKey("CityList"));
  PlistValue record = PlistValue::dictionary();
  record.set("regionCode", PlistValue("310000"));
  record.set("regionName", PlistValue("上海市"));
  const PlistValue list = PlistValue::array({record});
  ud::setUserObject(list, "CityList");
  EXPECT_EQ(ud::objectUserForKey("CityList"), list);
  // Read through objectForKey, the same key gives the raw data, not the decoded list.
  EXPECT_TRUE(ud::objectForKey("CityList")->asData()) << "kept as archive data";

  // Plain data that is no archive, and a string, both decode to nothing rather than to a partial
  // object.
  ud::setObject(PlistValue::data("not an archive"), "CityList");
  EXPECT_FALSE(ud::objectUserForKey("CityList"));
  ud::setString("text", "CityList");
  EXPECT_FALSE(ud::objectUserForKey("CityList"));
}

TEST(DefaultsRegistration, CopiesSettingsBundleDefaultsOnlyWhileTheTestKeyIsUnset) {
  // The process id keeps the folder apart from other runs that are going on at the same time.
  const auto bundle = std::filesystem::temp_directory_path() / ("velmo-settings-bundle-" + std::to_string(::getpid()));
  PlistValue root = PlistValue::dictionary();
  PlistValue specifiers = PlistValue::array();
  // Two specifiers have both a Key and a DefaultValue, so both are expected to be registered.
  for (auto [key, value] : {std::pair{"server", "demo"}, {"channel", "App Store"}}) {
    PlistValue s = PlistValue::dictionary();
    s.set("Key", PlistValue(key));
    s.set("DefaultValue", PlistValue(value));
    specifiers.append(s);
  }
  PlistValue group = PlistValue::dictionary();  // a group entry has neither
  group.set("Type", PlistValue("PSGroupSpecifier"));
  specifiers.append(group);
  // A specifier with a Key but no DefaultValue must not create an entry.
  PlistValue keyOnly = PlistValue::dictionary();
  keyOnly.set("Key", PlistValue("noDefault"));
  specifiers.append(keyOnly);
  root.set("PreferenceSpecifiers", specifiers);
  // Root.plist inside Settings.bundle is where the registration looks for the specifiers.
  ASSERT_TRUE(
      fs::writeFileAtomically(bundle / "Settings.bundle" / "Root.plist", *platform::property_list::write(root)));
  {
    velmo_test::TestProcess app(bundle);
    // "server" is still unset here, so every specifier that has a default is copied.
    ud::registerDefaultValueWithTestKey("server");
    EXPECT_EQ(ud::stringForKey("server"), "demo");
    EXPECT_EQ(ud::stringForKey("channel"), "App Store");
    EXPECT_FALSE(ud::objectForKey("noDefault"));

    // Once the test key has a value, a second registration copies nothing, so the removed
    // "channel" stays absent.
    ud::setString("mine", "server");
    ud::removeObjectForKey("channel");
    ud::registerDefaultValueWithTestKey("server");
    EXPECT_EQ(ud::stringForKey("server"), "mine") << "a set test key leaves every value alone";
    EXPECT_FALSE(ud::objectForKey("channel"));
  }
  {
    velmo_test::TestProcess noSettings;  // the app's own bundle has no settings bundle
    ud::registerDefaultValueWithTestKey("server");
    // Without a settings bundle, registration adds no keys.
    EXPECT_FALSE(ud::objectForKey("server"));
  }
  // Runs after both processes have ended at the close of their scopes.
  fs::removeItem(bundle);
}

class FileUtilTest : public velmo_test::ProcessTest {};

TEST_F(FileUtilTest, PathsAndFolders) {
  // documentFilePath joins the relative path onto Documents, while tmpFilePath uses the caches
  // directory rather than the system temp folder.
  EXPECT_EQ(FileUtil::documentFilePath("files/a.png"), (fs::documentsDirectory() / "files/a.png").string());
  EXPECT_EQ(FileUtil::tmpFilePath("voice.wav"), (fs::cachesDirectory() / "voice.wav").string());

  // Missing parent folders along the path are created as well.
  EXPECT_TRUE(FileUtil::createDocumentFolder("files/123/images"));
  EXPECT_TRUE(FileUtil::fileExistsAtPath(FileUtil::documentFilePath("files/123/images")));
  EXPECT_TRUE(FileUtil::createDocumentFolder("files/123/images")) << "an existing folder answers YES";

  // Gives the path of the folder it made, which is marked as excluded from backup.
  auto download = FileUtil::setDownLoadDirectory("downloads");
  ASSERT_TRUE(download);
  EXPECT_TRUE(fs::isExcludedFromBackup(*download));

  auto& console = app.process().console();
  // A file where a folder of the container goes is kept aside, with a console line, for a real folder.
  ASSERT_TRUE(fs::writeFileAtomically(fs::documentsDirectory() / "plain", "x"));
  console.startCapture();
  EXPECT_TRUE(FileUtil::createDocumentFolder("plain/sub"));
  console.stopCapture();
  EXPECT_TRUE(fs::isDirectory(fs::documentsDirectory() / "plain" / "sub"));
  // The displaced file keeps its content under the ".damaged" name next to the new folder.
  EXPECT_EQ(fs::readFile(fs::documentsDirectory() / "plain.damaged"), "x");
  ASSERT_EQ(console.captured().size(), 1u);
  EXPECT_EQ(console.captured()[0],
            "container folder Documents/plain is not a folder; kept as plain.damaged, a new one made");

  console.startCapture();
  // A missing item makes the call return false and print one line naming the path relative to
  // Documents.
  EXPECT_FALSE(FileUtil::addSkipBackupAttributeToItemAtURL(FileUtil::documentFilePath("missing.txt")));
  console.stopCapture();
  ASSERT_EQ(console.captured().size(), 1u);
  EXPECT_TRUE(console.captured()[0].starts_with("Error excluding missing.txt from backup ")) << console.captured()[0];
}

TEST_F(FileUtilTest, CopyKeepsAndCoverReplacesTheStoredFile) {
  const auto stored = fs::documentsDirectory() / "Info.plist";
  // With a full file name, the bundled resource goes to the top of Documents.
  FileUtil::copyToDocument("Info.plist");
  ASSERT_TRUE(fs::exists(stored));
  ASSERT_TRUE(fs::writeFileAtomically(stored, "changed"));
  // The name-plus-extension form finds the same file, and because copying never overwrites, the
  // edited content stays.
  FileUtil::copyToDocument("Info", "plist");
  EXPECT_EQ(fs::readFile(stored), "changed") << "copy keeps an existing file";
  FileUtil::coverToDocument("Info.plist");
  EXPECT_NE(fs::readFile(stored), "changed") << "cover replaces it";
  ASSERT_TRUE(fs::writeFileAtomically(stored, "changed again"));
  FileUtil::coverToDocument("Info", "plist");
  EXPECT_NE(fs::readFile(stored), "changed again");

  // The third argument is a folder under Documents, which is created if it is missing.
  FileUtil::copyToDocumentToPath("Settings.plist", "config");
  EXPECT_TRUE(fs::exists(fs::documentsDirectory() / "config" / "Settings.plist"));
  FileUtil::coverToDocument("Settings", "plist", "config2");
  EXPECT_TRUE(fs::exists(fs::documentsDirectory() / "config2" / "Settings.plist"));
  // A resource the bundle lacks leaves nothing behind in Documents.
  FileUtil::copyToDocument("NoSuchResource.txt");
  EXPECT_FALSE(fs::exists(fs::documentsDirectory() / "NoSuchResource.txt"));

  // The destination comes first and the source second.
  FileUtil::coverTo(FileUtil::documentFilePath("copy.plist"), stored.string());
  EXPECT_EQ(fs::readFile(fs::documentsDirectory() / "copy.plist"), fs::readFile(stored));
}

TEST_F(FileUtilTest, RemovingAndListing) {
  const auto folder = fs::documentsDirectory() / "files";
  // Four files: two with listed extensions, one with an upper-case extension and one with none.
  for (const char* name : {"a.amr", "b.wav", "c.AMR", "d"}) ASSERT_TRUE(fs::writeFileAtomically(folder / name, "x"));
  // The folder is given relative to the container. Matching is case-sensitive, so "c.AMR" and "d"
  // are left out.
  EXPECT_EQ(FileUtil::arrayWithDir("Documents/files", {"amr", "wav"}), (std::vector<std::string>{"a.amr", "b.wav"}));
  EXPECT_TRUE(FileUtil::arrayWithDir("Documents/none", {"amr"}).empty());

  FileUtil::removeFile((folder / "d").string());
  EXPECT_FALSE(fs::exists(folder / "d"));
  FileUtil::removeFile((folder / "d").string());  // nothing there: no harm

  // Only the contents are removed; the folder itself stays in place.
  FileUtil::removeFolder(folder.string());
  EXPECT_TRUE(fs::isDirectory(folder)) << "the folder itself stays";
  EXPECT_TRUE(fs::contentsOfDirectory(folder)->empty());
  // A folder that does not exist is simply passed over.
  FileUtil::removeFolder((folder / "none").string());
}

}  // namespace
