// The development server's store of chat files, with bounds small enough to reach: past all accounts' bound a new
// upload is refused and no one's files go to make room for it; an account's own bound refuses what comes within the
// hour and then gives up its own oldest, and only when the bound in all then has room; and a store opened again on
// the folder takes back what the last one kept, in the order it came, by the rule it writes by.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "devserver/ChatFileStore.h"
#include "platform/fs/FileManager.h"
#include "support/TestProcess.h"

namespace {

using devserver::ChatFileStore;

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

}  // namespace
