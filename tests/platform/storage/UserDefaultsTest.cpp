/*
 * Exercises the standard defaults store of the test process: where its plist lives, how the typed
 * getters convert stored values, when values reach the disk, and how a damaged or missing file is
 * handled. The fixture's onDisk reads the file back through the property-list reader, so each
 * check sees only what has been written and not the store's in-memory copy. A plain set is not on
 * disk at once but is after the process clock is advanced; synchronize writes at once. The
 * cross-launch test builds two Process objects on one container, one after the other, so the
 * second sees only what the first left in the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/defaults/UserDefaults.h"
#include "platform/fs/FileManager.h"
#include "platform/plist/PropertyList.h"
#include "support/TestProcess.h"

using platform::PlistValue;
using platform::UserDefaults;
using namespace std::chrono_literals;

namespace {

// Only wraps the standard store; `app` comes from the ProcessTest base and is used to advance the
// process clock and to reach the container and console.
class UserDefaultsTest : public velmo_test::ProcessTest {
 protected:
  UserDefaults& defaults() { return UserDefaults::standard(); }
  // Empty while nothing has been written yet, which is what the first check after a plain set
  // relies on.
  std::optional<PlistValue> onDisk() { return platform::property_list::readFile(defaults().file().string()); }
};

TEST_F(UserDefaultsTest, LivesInPreferencesUnderTheBundleIdentifier) {
  EXPECT_EQ(defaults().file(), platform::fs::preferencesDirectory() / "com.velmo.client.plist");
}

// Each getter converts across types where a reading exists: "YES" reads as true, "12abc" as 12
// from its leading digits, 2.5 as the integer 2, true as 1, and numbers as their text; data never
// reads as a string and a number never reads as data.
TEST_F(UserDefaultsTest, TypedReadersAreLenient) {
  defaults().setString("YES", "textYes");
  defaults().setString("12abc", "textNumber");
  defaults().setInteger(7, "number");
  defaults().setDouble(2.5, "real");
  defaults().setBool(true, "flag");
  defaults().setObject(PlistValue::data("\x01"), "bytes");

  EXPECT_TRUE(defaults().boolForKey("textYes"));
  EXPECT_TRUE(defaults().boolForKey("number"));
  EXPECT_FALSE(defaults().boolForKey("missing"));
  EXPECT_EQ(defaults().integerForKey("textNumber"), 12);
  // The real 2.5 is cut toward zero to 2, not rounded to 3.
  EXPECT_EQ(defaults().integerForKey("real"), 2);
  EXPECT_EQ(defaults().integerForKey("flag"), 1);
  EXPECT_DOUBLE_EQ(defaults().doubleForKey("real"), 2.5);
  EXPECT_EQ(defaults().stringForKey("number"), "7");
  EXPECT_EQ(defaults().stringForKey("real"), "2.5");
  EXPECT_FALSE(defaults().stringForKey("bytes"));
  EXPECT_EQ(defaults().dataForKey("bytes"), "\x01");
  EXPECT_FALSE(defaults().dataForKey("number"));
}

TEST_F(UserDefaultsTest, PlainSetsAreWrittenLaterAndSynchronizeWritesAtOnce) {
  defaults().setString("first", "a");
  EXPECT_FALSE(onDisk()) << "not yet written";
  // Five seconds of process time is enough for the deferred write to run, so only now does the
  // file exist.
  app.advance(5s);
  ASSERT_TRUE(onDisk());
  EXPECT_EQ(onDisk()->stringForKey("a"), "first");

  defaults().setString("second", "a");
  EXPECT_TRUE(defaults().synchronize());
  EXPECT_EQ(onDisk()->stringForKey("a"), "second");

  // A removal is deferred like a set; synchronize pushes it out, and the key is then absent from
  // the file, not stored as an empty value.
  defaults().removeObjectForKey("a");
  defaults().synchronize();
  EXPECT_EQ(onDisk()->find("a"), nullptr);
}

// A save that changes nothing leaves the file alone (no new file renamed over it, no flush to the disk); a
// change, or a file that is not owner-only, is written.
TEST_F(UserDefaultsTest, ASaveThatChangesNothingLeavesTheFileAlone) {
  // Returns 0 when stat fails, so 0 means no file; a save that writes a new file and renames it
  // over the old one gives a new inode, so an unchanged inode shows the file was left in place.
  const auto inode = [this] {
    struct stat info {};
    return ::stat(defaults().file().c_str(), &info) == 0 ? info.st_ino : ino_t{0};
  };
  defaults().setString("one", "key");
  ASSERT_TRUE(defaults().synchronize());
  const ino_t first = inode();
  ASSERT_NE(first, ino_t{0});
  // The same value again: the store changes nothing, so the save must not replace the file.
  defaults().setString("one", "key");
  ASSERT_TRUE(defaults().synchronize());
  EXPECT_EQ(inode(), first) << "the same values";

  defaults().setString("two", "key");
  ASSERT_TRUE(defaults().synchronize());
  EXPECT_NE(inode(), first) << "a changed value";
  EXPECT_EQ(onDisk()->stringForKey("key"), "two");

  const ino_t second = inode();
  // Read before the mode is widened: reading a file of the container back narrows it.
  const std::string bytes = *platform::fs::readFile(defaults().file());
  // Widens the mode to owner-and-others reading while keeping the bytes identical, so only the
  // mode can cause the rewrite checked below.
  ASSERT_EQ(::chmod(defaults().file().c_str(), 0644), 0);
  ASSERT_TRUE(platform::fs::writeFileAtomicallyIfChanged(defaults().file(), bytes));
  EXPECT_NE(inode(), second) << "the same bytes in a file others may read";
  struct stat info {};
  ASSERT_EQ(::stat(defaults().file().c_str(), &info), 0);
  // Masking with 07777 drops the file-type bits and keeps permission and special bits, so the
  // check is that the rewrite left an owner-only file.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Uses its own container in the temp directory, named after the process id and emptied before and
// after, so it neither depends on nor leaves state for other runs.
TEST(UserDefaultsAcrossLaunches, ValuesSurviveTheProcessAndRegisteredOnesAreNeverWritten) {
  const auto container = std::filesystem::temp_directory_path() / ("velmo-defaults-" + std::to_string(::getpid()));
  std::filesystem::remove_all(container);
  {
    platform::ProcessOptions options;
    options.container = container;
    options.bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
    platform::Process process(options);
    PlistValue registered = PlistValue::dictionary();
    registered.set("registeredOnly", PlistValue::boolean(true));
    registered.set("both", PlistValue("registered"));
    // Registered values are only a fallback held in memory; the stored "both" set next overrides
    // the registered one, as checked just below.
    UserDefaults::standard().registerDefaults(registered);
    UserDefaults::standard().setString("stored", "both");
    UserDefaults::standard().setInteger(3, "pending");  // not synchronised: written when the app ends
    EXPECT_TRUE(UserDefaults::standard().boolForKey("registeredOnly"));
    EXPECT_EQ(UserDefaults::standard().stringForKey("both"), "stored");
  }
  {
    platform::ProcessOptions options;
    options.container = container;
    options.bundle = std::filesystem::path(VELMO_SOURCE_DIR) / "resources";
    platform::Process process(options);
    EXPECT_EQ(UserDefaults::standard().stringForKey("both"), "stored");
    EXPECT_EQ(UserDefaults::standard().integerForKey("pending"), 3);
    // Registered values were never written, so a fresh launch without registering them finds
    // nothing for this key.
    EXPECT_FALSE(UserDefaults::standard().objectForKey("registeredOnly"));
  }
  std::filesystem::remove_all(container);
}

// Six inputs that each fail to load as a dictionary, among them an empty file, a well-formed plist
// whose root is an array, and XML holding a NUL byte; the length 58 is passed so the string
// constructor keeps the bytes after that NUL instead of stopping at it.
TEST_F(UserDefaultsTest, DamagedFileIsKeptAsideWithAConsoleLineAndReadsAsEmpty) {
  const std::string damages[] = {"",
                                 "bplist00\x01\x02",
                                 "<plist><dict><key>a</key>",
                                 "just text",
                                 *platform::property_list::write(PlistValue::array({PlistValue("not a dict")})),
                                 std::string("<plist><dict><key>a</key><string>\0</string></dict></plist>", 58)};
  const auto file = app.container() / "damaged.plist";
  int count = 0;
  for (const auto& bytes : damages) {
    ++count;
    ASSERT_TRUE(platform::fs::writeFileAtomically(file, bytes));
    app.process().console().startCapture();
    // Built on the damaged file directly rather than the standard store, so each round loads the
    // file anew.
    UserDefaults damaged(file);
    EXPECT_FALSE(damaged.objectForKey("anything"));
    EXPECT_EQ(damaged.dictionaryRepresentation().entries().size(), 0u);
    auto kept = file;
    // The first kept copy gets ".damaged" and later ones the round number: round 1 gives
    // damaged.plist.damaged, round 3 damaged.plist.damaged-3, so rounds reusing one file never
    // overwrite an earlier copy.
    kept += count == 1 ? ".damaged" : ".damaged-" + std::to_string(count);
    EXPECT_EQ(platform::fs::readFile(kept), bytes) << "kept aside; no earlier copy overwritten";
    const auto lines = app.process().console().captured();
    // Exactly one console line per damaged load, and it names the kept-aside file.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(kept.filename().string()), std::string::npos) << lines[0];

    // After the damage the store still works: a set and synchronize write a valid plist back at
    // the original path.
    damaged.setBool(true, "isLogin");
    ASSERT_TRUE(damaged.synchronize());
    auto rewritten = platform::property_list::readFile(file.string());
    ASSERT_TRUE(rewritten);
    EXPECT_EQ(rewritten->find("isLogin")->asBool(), true);
  }
  // A missing file is no damage: nothing to keep, nothing to say.
  app.process().console().startCapture();
  UserDefaults fresh(app.container() / "missing.plist");
  EXPECT_FALSE(fresh.objectForKey("anything"));
  EXPECT_TRUE(app.process().console().captured().empty());
  // No kept-aside file is made when there was nothing to load.
  EXPECT_FALSE(platform::fs::exists(app.container() / "missing.plist.damaged"));
}

}  // namespace
