// The development server's store of chat files, with bounds small enough to reach: past all accounts' bound a new
// upload is refused and no one's files go to make room for it; an account's own bound refuses what comes within the
// hour and then gives up its own oldest, and only when the bound in all then has room; an upload that could not be
// written or names no account holds nothing and is written nowhere; a store opened again on the folder takes back
// what the last one kept, in the order it came, by the rule it writes by, and nothing through a link; and a kept
// file changed between its opening and its read is not read as what was opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "devserver/ChatFileStore.h"
#include "devserver/KeptFile.h"
#include "platform/fs/FileManager.h"
#include "support/TestProcess.h"

namespace {

using devserver::ChatFileStore;

// A folder of the system's temporary folder, outside any app container, removed with its contents at the end.
class FolderOutside {
 public:
  FolderOutside() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmo-chat-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~FolderOutside() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  FolderOutside(const FolderOutside&) = delete;
  FolderOutside& operator=(const FolderOutside&) = delete;

  std::filesystem::path path;
};

class ChatFileStoreTest : public velmo_test::ProcessTest {
 protected:
  // A JPEG of `bytes` bytes, unlike any other of `seed`.
  static std::string jpeg(size_t bytes, int seed) {
    std::string picture = "\xFF\xD8" + std::to_string(seed);
    picture.resize(bytes, 'j');
    return picture;
  }
  // The name it is kept under, or the refusal's words after "refused: ".
  static std::string kept(ChatFileStore& store, const std::string& owner, const std::string& bytes) {
    const auto kept = store.keep(owner, bytes);
    return kept.name.empty() ? "refused: " + kept.refusal : kept.name;
  }
  static bool isName(const std::string& kept) { return kept.rfind("refused: ", 0) != 0; }

  const std::filesystem::path folder = app.container() / "chat";
};

TEST_F(ChatFileStoreTest, PastAllAccountsBoundTheNewUploadIsRefusedAndNoOnesFilesGo) {
  ChatFileStore store({3, 600, 6, 1000, std::chrono::hours(1)});
  store.useFolder(folder, true);
  // The person holding the most bytes, and one who uploads little.
  const std::string a1 = kept(store, "u-5001", jpeg(300, 1)), a2 = kept(store, "u-5001", jpeg(300, 2));
  const std::string b1 = kept(store, "u-1001", jpeg(10, 3));
  ASSERT_TRUE(isName(a1) && isName(a2) && isName(b1)) << a1 << a2 << b1;
  EXPECT_TRUE(platform::fs::exists(folder / "u-5001" / a1)) << "in its owner's folder";

  // Bytes in all: up to the bound taken, one byte past it refused.
  EXPECT_EQ(kept(store, "u-5003", jpeg(391, 4)), "refused: 服务器存储已满");
  const std::string d1 = kept(store, "u-5003", jpeg(390, 5));
  EXPECT_TRUE(isName(d1)) << "1,000 bytes in all";
  EXPECT_EQ(store.held().bytes, 1000u);
  EXPECT_EQ(kept(store, "u-5004", jpeg(2, 6)), "refused: 服务器存储已满");

  // Files in all: the sixth taken, the seventh refused, however little it holds.
  ChatFileStore files({3, 600, 6, 100000, std::chrono::hours(1)});
  files.useFolder(app.container() / "chat-files", true);
  std::string names[6];
  for (int i = 0; i < 6; ++i) names[i] = kept(files, i < 3 ? "u-5001" : "u-5002", jpeg(i < 3 ? 100 : 10, i));
  EXPECT_EQ(kept(files, "u-5004", jpeg(2, 9)), "refused: 服务器存储已满");

  // An account at its own bound: within the hour refused, at no one else's cost.
  EXPECT_EQ(kept(files, "u-5002", jpeg(10, 10)), "refused: 文件过多");
  app.advance(std::chrono::hours(1));
  // An hour on its own oldest makes room even at the bound in all, since it holds no more than before...
  const std::string c4 = kept(files, "u-5002", jpeg(10, 11));
  EXPECT_TRUE(isName(c4)) << c4;
  EXPECT_FALSE(files.read(names[3])) << "its own oldest went";
  EXPECT_FALSE(platform::fs::exists(app.container() / "chat-files" / "u-5002" / names[3]));
  // ...but not when what it brings would pass the bound in all even so: then its oldest stays.
  ChatFileStore bytes({3, 600, 100, 650, std::chrono::hours(1)});
  bytes.useFolder(app.container() / "chat-bytes", true);
  const std::string own[] = {kept(bytes, "u-5002", jpeg(10, 20)), kept(bytes, "u-5002", jpeg(10, 21)),
                             kept(bytes, "u-5002", jpeg(10, 22))};
  const std::string other = kept(bytes, "u-5001", jpeg(500, 23));
  app.advance(std::chrono::hours(1));
  EXPECT_EQ(kept(bytes, "u-5002", jpeg(131, 24)), "refused: 服务器存储已满");
  EXPECT_EQ(bytes.read(own[0]), jpeg(10, 20)) << "nothing dropped for a refused upload";

  // Whoever uploaded, every file still kept is there as it was written.
  EXPECT_EQ(store.read(a1), jpeg(300, 1));
  EXPECT_EQ(store.read(a2), jpeg(300, 2));
  EXPECT_EQ(store.read(b1), jpeg(10, 3));
  EXPECT_EQ(store.read(d1), jpeg(390, 5));
  for (int i : {0, 1, 2, 4, 5}) EXPECT_EQ(files.read(names[i]), jpeg(i < 3 ? 100 : 10, i)) << i;
  EXPECT_EQ(bytes.read(other), jpeg(500, 23));
}

TEST_F(ChatFileStoreTest, AStoreOpenedAgainTakesBackWhatTheLastKeptInTheOrderItCame) {
  // The earlier run's files, u-5001's three and u-1001's two, written a second apart in that order, and one of the
  // earlier form's names that came before them all.
  std::string names[5];
  const auto start = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  auto pathOf = [&](int i) { return folder / (i < 3 ? "u-5001" : "u-1001") / names[i]; };
  {
    ChatFileStore first({3, 600, 6, 1000, std::chrono::hours(1)});
    first.useFolder(folder, true);
    for (int i = 0; i < 5; ++i) names[i] = kept(first, i < 3 ? "u-5001" : "u-1001", jpeg(50, i));
  }
  ASSERT_TRUE(platform::fs::writeFileAtomically(folder / "u-1001-7.jpg", jpeg(50, 7)));
  std::filesystem::last_write_time(folder / "u-1001-7.jpg", start);
  for (int i = 0; i < 5; ++i) std::filesystem::last_write_time(pathOf(i), start + std::chrono::seconds(i + 1));
  {
    ChatFileStore again({3, 600, 6, 1000, std::chrono::hours(1)});
    again.useFolder(folder, true);
    EXPECT_EQ(again.held().files, 6u);
    EXPECT_EQ(again.heldBy("u-5001").files, 3u);
    EXPECT_EQ(again.heldBy("u-1001").files, 3u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(again.read(names[i]), jpeg(50, i)) << names[i];
    EXPECT_EQ(again.read("u-1001-7.jpg"), jpeg(50, 7)) << "a name of the earlier form keeps its name";
    EXPECT_EQ(kept(again, "u-5002", jpeg(50, 9)), "refused: 服务器存储已满");
    // The earlier run's files are not recent: at its own bound an account's oldest, of either form, goes.
    const std::string next = kept(again, "u-1001", jpeg(50, 10));
    EXPECT_TRUE(isName(next)) << next;
    EXPECT_FALSE(again.read("u-1001-7.jpg"));
    EXPECT_FALSE(platform::fs::exists(folder / "u-1001-7.jpg"));
    EXPECT_EQ(again.read(names[3]), jpeg(50, 3));
  }
  // Opened with a smaller bound in all, the oldest are taken back and what has no room is left where it is,
  // unserved: the next store with room serves it again.
  for (int i = 0; i < 5; ++i) std::filesystem::last_write_time(pathOf(i), start + std::chrono::seconds(i + 1));
  {
    ChatFileStore smaller({3, 600, 6, 100, std::chrono::hours(1)});
    smaller.useFolder(folder, true);
    EXPECT_EQ(smaller.held().files, 2u);
    EXPECT_EQ(smaller.read(names[0]), jpeg(50, 0));
    EXPECT_EQ(smaller.read(names[1]), jpeg(50, 1));
    EXPECT_FALSE(smaller.read(names[4]));
    EXPECT_TRUE(platform::fs::exists(pathOf(4)));
  }
  ChatFileStore roomy({3, 600, 6, 1000, std::chrono::hours(1)});
  roomy.useFolder(folder, true);
  EXPECT_EQ(roomy.held().files, 6u);
  EXPECT_EQ(roomy.read(names[4]), jpeg(50, 4));
}

// Opened again on a folder an earlier run left, the store takes back from an account's folder only the names it
// gives there, and nothing through a link: each case lays one thing beside a photo the store did keep, and the
// store opened on it holds that photo alone. What it does not take stays where it was; a link in the place of an
// account's folder is set aside, and nothing it leads to is touched.
TEST_F(ChatFileStoreTest, ALaunchTakesBackFromAnAccountsFolderOnlyTheNamesItGivesThereAndNothingThroughALink) {
  const std::string byChance = "0123456789abcdef0123456789abcdef.jpg";
  const auto outside = app.container() / "outside";
  ASSERT_TRUE(platform::fs::writeFileAtomically(outside / byChance, jpeg(40, 9)));
  const struct {
    const char* what;
    std::string name;  // the name laid, as its address would name it
    std::function<void(const std::filesystem::path&)> lay;
    std::filesystem::path stays;  // below the folder: what is still there afterwards
  } cases[] = {
      {"an account's folder that is a link to a folder outside", byChance,
       [&](const std::filesystem::path& folder) { std::filesystem::create_symlink(outside, folder / "u-5002"); },
       "u-5002.damaged"},
      {"a name of the earlier form in an account's folder", "u-5001-3.jpg",
       [&](const std::filesystem::path& folder) {
         ASSERT_TRUE(platform::fs::writeFileAtomically(folder / "u-5001" / "u-5001-3.jpg", jpeg(40, 3)));
       },
       "u-5001/u-5001-3.jpg"},
      {"32 letters past the hexadecimal digits", "0123456789abcdefghijklmnopqrstuv.jpg",
       [&](const std::filesystem::path& folder) {
         ASSERT_TRUE(platform::fs::writeFileAtomically(folder / "u-5001" / "0123456789abcdefghijklmnopqrstuv.jpg",
                                                       jpeg(40, 4)));
       },
       "u-5001/0123456789abcdefghijklmnopqrstuv.jpg"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto there = app.container() / ("launch-" + std::to_string(++run));
    std::string photo;
    {
      ChatFileStore first;
      first.useFolder(there, true);
      photo = kept(first, "u-5001", jpeg(40, 1));
      ASSERT_TRUE(isName(photo)) << photo;
    }
    c.lay(there);
    ChatFileStore again;
    again.useFolder(there, true);
    EXPECT_EQ(again.read(photo), jpeg(40, 1));
    EXPECT_FALSE(again.read(c.name));
    EXPECT_EQ(again.held().files, 1u);
    EXPECT_EQ(again.held().bytes, 40u);
    EXPECT_EQ(again.heldBy("u-5002").files, 0u);
    EXPECT_NE(platform::fs::entryKind(there / c.stays), platform::fs::EntryKind::None);
  }
  EXPECT_EQ(platform::fs::readFile(outside / byChance), jpeg(40, 9)) << "nothing outside is touched";
}

// An upload whose file could not be written (a file stands where its uploader's folder belongs, in a folder that is
// no app's own, so nothing sets it aside) is refused, and counts against no bound: with room for one file in all,
// the next upload, of an account whose folder can be made, is kept. (A full disk, and a file-size limit standing for
// one, is met by `velmo` itself: ProgramFileSizeLimitTest.)
TEST_F(ChatFileStoreTest, AnUploadThatCouldNotBeWrittenCountsAgainstNoBound) {
  const FolderOutside outside;
  ASSERT_FALSE(outside.path.empty());
  ChatFileStore store({3, 600, 1, 1000, std::chrono::hours(1)});
  store.useFolder(outside.path / "chat", true);
  ASSERT_TRUE(platform::fs::writeFileAtomically(outside.path / "chat" / "u-5001", "in the way"));
  EXPECT_EQ(kept(store, "u-5001", jpeg(100, 1)), "refused: 文件保存失败");
  EXPECT_EQ(store.held().files, 0u);
  EXPECT_EQ(store.held().bytes, 0u);
  EXPECT_EQ(store.heldBy("u-5001").files, 0u);
  const std::string next = kept(store, "u-5002", jpeg(100, 2));
  ASSERT_TRUE(isName(next)) << next;
  EXPECT_EQ(store.read(next), jpeg(100, 2));
}

// An upload's account names the folder it lies in: an owner that is no user id (a way out of the folder, a folder
// inside it, nothing) is refused before any name is made, and nothing is written anywhere.
TEST_F(ChatFileStoreTest, AnUploadOfNoAccountIsRefusedAndWrittenNowhere) {
  const auto inside = app.container() / "deep" / "inside";
  ChatFileStore store;
  store.useFolder(inside / "chat", true);
  ASSERT_TRUE(platform::fs::createDirectories(inside / "chat"));
  const auto filesUnder = [&] {
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app.container() / "deep")) {
      files += entry.is_regular_file();
    }
    return files;
  };
  for (const std::string owner : {"..", "../..", "u-5001/..", "u-5001/x", "", ".", "u-5001\n"}) {
    SCOPED_TRACE("[" + owner + "]");
    EXPECT_EQ(kept(store, owner, jpeg(100, 1)), "refused: 参数错误");
  }
  EXPECT_EQ(filesUnder(), 0u);
  EXPECT_EQ(store.held().files, 0u);
}

// A kept file is read as what it was when it was opened, or not at all: changed in place between its opening and
// its whole read into bytes of another kind, or cut short, its read gives nothing; changed into other bytes of its
// own kind, it reads them.
TEST_F(ChatFileStoreTest, AKeptFileChangedAfterItWasOpenedIsReadOnlyAsWhatItWas) {
  const struct {
    const char* what;
    std::string now;
    bool read;
  } cases[] = {
      {"made a voice", "#!AMR\n" + std::string(94, 'v'), false},
      {"made a PNG", "\x89PNG" + std::string(96, 'p'), false},
      {"made text", std::string(100, 't'), false},
      {"cut short", jpeg(50, 2), false},
      {"another photo", jpeg(100, 3), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = app.container() / "kept.jpg";
    ASSERT_TRUE(platform::fs::writeFileAtomically(path, jpeg(100, 1)));
    auto file = devserver::KeptFile::open(path, 1000);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->kind(), "jpg");
    // Written over in place: the file opened is the one changed.
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, c.now.data(), c.now.size()), static_cast<ssize_t>(c.now.size()));
    ::close(fd);
    const auto bytes = std::move(*file).read();
    if (c.read) {
      EXPECT_EQ(bytes, c.now);
    } else {
      EXPECT_FALSE(bytes) << *bytes;
    }
  }
}

}  // namespace
