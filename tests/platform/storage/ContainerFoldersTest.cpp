// The container's folders and the leftovers of interrupted writes: a link or a file where one of its folders
// belongs while the app runs, and what a run killed between a write and its rename leaves for the next launch.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/FileManager.h"
#include "support/TestProcess.h"

namespace fs = platform::fs;

namespace {

class ContainerFoldersTest : public velmo_test::ProcessTest {
 protected:
  fs::Path outside() const {
    return app.container().parent_path() / (app.container().filename().string() + "-outside");
  }
  ~ContainerFoldersTest() override { std::filesystem::remove_all(outside()); }

  // A file made plainly, as another program (or a killed run) would have left it.
  static void leave(const fs::Path& file, const std::string& bytes = "left") {
    std::filesystem::create_directories(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << file;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  bool anyLineHas(const std::string& piece) const {
    const auto lines = const_cast<velmo_test::TestProcess&>(app).process().console().captured();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(piece) != l.npos; });
  }
};

// Documents replaced by a link to a folder outside, and Library by a file, after the app started: the next read
// of a file there reads nothing through it and the next write goes to a real folder made in its place; what was
// there is kept aside with a console line. A link deeper down (a chat's attachment folder) is caught as well.
TEST_F(ContainerFoldersTest, AFolderReplacedWhileTheAppRunsIsNeitherReadNorWrittenThrough) {
  struct Case {
    const char* what;
    fs::Path folder;
    bool aFile;
  };
  const std::vector<Case> cases = {
      {"Documents a link", fs::documentsDirectory(), false},
      {"Library a file", app.container() / "Library", true},
      {"an attachment folder a link", fs::documentationDirectory() / "files" / "c1" / "images", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(outside());
    leave(outside() / "store.plist", "someone else's store");
    std::filesystem::create_directories(c.folder.parent_path());
    std::filesystem::remove_all(c.folder);
    if (c.aFile) {
      leave(c.folder, "not a folder");
    } else {
      std::filesystem::create_directory_symlink(outside(), c.folder);
    }
    const fs::Path file = c.folder / "store.plist";
    app.process().console().startCapture();

    EXPECT_FALSE(fs::readOwnFile(file)) << "nothing read through it";
    EXPECT_TRUE(fs::writeFileAtomically(file, "the app's own"));
    EXPECT_TRUE(fs::createDirectories(c.folder / "inner"));

    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(c.folder))) << "a real folder";
    EXPECT_EQ(fs::readOwnFile(file), "the app's own");
    fs::Path kept = c.folder;
    kept += ".damaged";
    const auto status = std::filesystem::symlink_status(kept);
    EXPECT_TRUE(c.aFile ? std::filesystem::is_regular_file(status) : std::filesystem::is_symlink(status));
    EXPECT_TRUE(anyLineHas("is not a folder; kept as " + kept.filename().string()));
    EXPECT_EQ(fs::readFile(outside() / "store.plist"), "someone else's store");
    EXPECT_FALSE(std::filesystem::exists(outside() / "inner"));
    std::vector<std::string> outsideNames;
    for (const auto& entry : std::filesystem::directory_iterator(outside())) {
      outsideNames.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(outsideNames, std::vector<std::string>{"store.plist"}) << "nothing new outside";
    std::filesystem::remove_all(outside());
    std::filesystem::remove_all(kept);
  }
}

// The files a write leaves when the app is killed between writing its temporary file and renaming it, at any
// depth the container's folders have; nothing else, and nothing through a link.
TEST_F(ContainerFoldersTest, ALaunchRemovesWhatInterruptedWritesLeftAndNothingElse) {
  const fs::Path documents = fs::documentsDirectory();
  const fs::Path images = fs::documentationDirectory() / "files" / "c1" / "images";
  const std::vector<fs::Path> leftovers = {
      documents / "appDataService.plist.tmp-8812209374612",
      fs::preferencesDirectory() / "com.velmo.client.plist.tmp-1",
      app.container() / "Library" / "Keychains" / "keychain.plist.tmp-18446744073709551615",
      images / "1426126530123.png.tmp-42",
  };
  for (const auto& file : leftovers) leave(file);
  const std::vector<fs::Path> others = {
      documents / "appDataService.plist",
      documents / "notes.tmp-abc",
      documents / "notes.tmp-",
      documents / ".tmp-123",
      documents / "big.tmp-123456789012345678901",  // more digits than any number the app writes
      documents / "appDataService.plist.tmp-12.damaged",
      images / "deeper" / "1426126530123.png.tmp-43",  // one folder past the depth looked through
  };
  for (const auto& file : others) leave(file);
  // Entries of such a name that are not regular files, and a file outside reached only through a link.
  std::filesystem::create_directory(documents / "folder.tmp-5");
  ASSERT_EQ(::mkfifo((documents / "fifo.tmp-6").c_str(), 0600), 0);
  leave(outside() / "theirs.tmp-7");
  std::filesystem::create_symlink(outside() / "theirs.tmp-7", documents / "link.tmp-8");
  std::filesystem::create_directory_symlink(outside(), documents / "linked");

  app.relaunch();

  for (const auto& file : leftovers) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  for (const auto& file : others) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_TRUE(std::filesystem::is_directory(documents / "folder.tmp-5"));
  EXPECT_TRUE(std::filesystem::is_fifo(documents / "fifo.tmp-6"));
  EXPECT_TRUE(std::filesystem::is_symlink(documents / "link.tmp-8"));
  EXPECT_EQ(fs::readFile(outside() / "theirs.tmp-7"), "left");
}

// The launch looks through a bounded number of entries, nearest folders first: a leftover that is the last
// entry within the bound is removed, one just past it stays for a launch after the cache has shrunk.
TEST_F(ContainerFoldersTest, TheSearchForLeftoversIsBoundedInEntries) {
  const fs::Path leftover =
      fs::documentationDirectory() / "files" / "c1" / "images" / "1426126530123.png.tmp-42";  // the deepest
  for (const bool pastTheBound : {false, true}) {
    SCOPED_TRACE(pastTheBound ? "one entry past the bound" : "at the bound");
    std::filesystem::remove_all(fs::cachesDirectory());
    std::filesystem::create_directories(fs::cachesDirectory());
    leave(leftover);
    size_t entries = 0;
    for (auto it = std::filesystem::recursive_directory_iterator(app.container());
         it != std::filesystem::recursive_directory_iterator(); ++it) {
      ++entries;
    }
    const size_t filling = fs::kInterruptedWriteEntries - entries + (pastTheBound ? 1 : 0);
    for (size_t i = 0; i < filling; ++i) leave(fs::cachesDirectory() / ("cached-" + std::to_string(i)), "");

    app.relaunch();

    EXPECT_EQ(std::filesystem::exists(leftover), pastTheBound);
  }
}

// The entry bound holds inside one folder too: a long-used cache holding more leftovers than the bound is looked
// through only up to it at a launch, however the folder lists its entries, and what is left is removed by the
// launch after.
TEST_F(ContainerFoldersTest, ALargeFolderIsLookedThroughOnlyUpToTheEntryBoundAndTheRestAtTheNextLaunch) {
  const fs::Path caches = fs::cachesDirectory();
  const size_t count = fs::kInterruptedWriteEntries + 100;
  for (size_t i = 0; i < count; ++i) leave(caches / ("picture-" + std::to_string(i) + ".tmp-" + std::to_string(i)), "");
  const auto leftovers = [&] {
    size_t found = 0;
    for (auto it = std::filesystem::directory_iterator(caches); it != std::filesystem::directory_iterator(); ++it) {
      ++found;
    }
    return found;
  };

  app.relaunch();
  const size_t afterOne = leftovers();
  EXPECT_GE(afterOne, count - fs::kInterruptedWriteEntries) << "no more removed than the bound lets be looked at";
  EXPECT_LT(afterOne, count) << "but removed up to it";

  app.relaunch();
  EXPECT_EQ(leftovers(), 0u);
}

// A photo, a voice or a movie the app kept, found with a wider mode (left by an older build), is its owner's
// alone once the app reads it back, by whichever reader; a file a link in the container points to, and a file
// outside the container, keep their modes.
TEST_F(ContainerFoldersTest, AFileOfTheContainerReadBackIsMadeOwnerOnlyAndNothingBeyondIt) {
  using Reader = bool (*)(const fs::Path&);
  const std::vector<std::pair<const char*, Reader>> readers = {
      {"readFile", [](const fs::Path& p) { return fs::readFile(p).has_value(); }},
      {"readFileWithin",
       [](const fs::Path& p) {
         std::string bytes;
         return fs::readFileWithin(p, 1024, bytes) == fs::BoundedReadError::None;
       }},
      {"readFileHead", [](const fs::Path& p) { return fs::readFileHead(p, 2).has_value(); }},
  };
  const auto modeOf = [](const fs::Path& p) {
    struct stat info {};
    EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
  };
  for (const auto& [name, read] : readers) {
    SCOPED_TRACE(name);
    const fs::Path kept = fs::documentationDirectory() / "files" / "c1" / "voices" / "kept.amr";
    const fs::Path linked = fs::cachesDirectory() / "linked.amr";
    const fs::Path target = outside() / "target.amr";
    std::filesystem::remove(kept);
    std::filesystem::remove(linked);
    std::filesystem::remove_all(outside());
    leave(kept);
    leave(target);
    std::filesystem::create_directories(linked.parent_path());
    std::filesystem::create_symlink(target, linked);

    EXPECT_TRUE(read(kept));
    EXPECT_TRUE(read(linked));
    EXPECT_TRUE(read(target));

    EXPECT_EQ(modeOf(kept), 0600u);
    EXPECT_EQ(modeOf(target), 0644u);
  }
}

}  // namespace
