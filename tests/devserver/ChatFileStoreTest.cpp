// The development server's store of chat files, with bounds small enough to reach: all accounts' bound takes the
// oldest file of the account holding the most, so a person who uploads little keeps theirs; an account's own bound
// refuses what comes within the hour and then gives up its oldest; and a store opened again on the folder takes
// back what the last one kept, within the bounds it is given, by the rule it writes by.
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

  const std::filesystem::path folder = app.container() / "chat";
};

TEST_F(ChatFileStoreTest, AllAccountsBoundTakesTheOldestOfTheAccountHoldingTheMost) {
  ChatFileStore store({3, 600, 6, 1000, std::chrono::hours(1)});
  store.useFolder(folder, true);
  // Bytes in all: 500 more than room for take the oldest of the account holding the most.
  const std::string b1 = kept(store, "u-1001", jpeg(10, 1));
  const std::string a1 = kept(store, "u-5001", jpeg(300, 2)), a2 = kept(store, "u-5001", jpeg(300, 3));
  EXPECT_EQ(a1, "u-5001-2.jpg");
  const std::string d1 = kept(store, "u-5003", jpeg(500, 4));
  EXPECT_EQ(d1, "u-5003-4.jpg");
  EXPECT_FALSE(store.read(a1));
  EXPECT_FALSE(platform::fs::exists(folder / a1)) << "its file is removed";
  EXPECT_EQ(store.read(a2), jpeg(300, 3));
  EXPECT_EQ(store.read(b1), jpeg(10, 1)) << "the person who uploads little keeps theirs";
  EXPECT_EQ(store.held().bytes, 810u);

  // Files in all alike: the seventh takes the oldest of the account holding the most bytes.
  const std::string c1 = kept(store, "u-5002", jpeg(10, 5));
  const std::string c2 = kept(store, "u-5002", jpeg(10, 6)), c3 = kept(store, "u-5002", jpeg(10, 7));
  EXPECT_EQ(store.held().files, 6u);
  EXPECT_EQ(kept(store, "u-5004", jpeg(10, 8)), "u-5004-8.jpg");
  EXPECT_FALSE(store.read(d1));
  EXPECT_EQ(store.held().files, 6u);
  EXPECT_EQ(store.read(b1), jpeg(10, 1));

  // An account's own bound, of files and of bytes: within the hour past it is refused, at no one else's cost.
  EXPECT_EQ(kept(store, "u-5002", jpeg(10, 9)), "refused: 文件过多");
  EXPECT_EQ(kept(store, "u-5001", jpeg(301, 10)), "refused: 文件总量过大");
  EXPECT_EQ(kept(store, "u-5001", jpeg(300, 11)), "u-5001-9.jpg") << "600 bytes are within its bound";
  EXPECT_EQ(store.heldBy("u-5002").files, 3u);
  app.advance(std::chrono::hours(1));
  EXPECT_EQ(kept(store, "u-5002", jpeg(10, 12)), "u-5002-10.jpg") << "an hour on, its oldest makes room";
  EXPECT_FALSE(store.read(c1));
  EXPECT_EQ(store.read(c2), jpeg(10, 6));
  EXPECT_EQ(store.read(c3), jpeg(10, 7));
}

TEST_F(ChatFileStoreTest, AStoreOpenedAgainTakesBackWhatTheLastKeptWithinItsBounds) {
  std::string names[5];
  {
    ChatFileStore first({3, 600, 5, 1000, std::chrono::hours(1)});
    first.useFolder(folder, true);
    for (int i = 0; i < 5; ++i) names[i] = kept(first, i < 3 ? "u-5001" : "u-1001", jpeg(50, i));
  }
  {
    ChatFileStore again({3, 600, 5, 1000, std::chrono::hours(1)});
    again.useFolder(folder, true);
    EXPECT_EQ(again.held().files, 5u);
    EXPECT_EQ(again.heldBy("u-5001").files, 3u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(again.read(names[i]), jpeg(50, i)) << names[i];
    EXPECT_EQ(kept(again, "u-1001", jpeg(50, 9)), "u-1001-6.jpg") << "numbered on past the kept ones";
    EXPECT_FALSE(again.read(names[0])) << "the sixth in all took the largest holder's oldest";
  }
  // Opened with smaller bounds, the files are taken back as if uploaded again: the oldest go, and their files.
  ChatFileStore smaller({3, 600, 2, 1000, std::chrono::hours(1)});
  smaller.useFolder(folder, true);
  EXPECT_EQ(smaller.held().files, 2u);
  EXPECT_EQ(smaller.read("u-1001-6.jpg"), jpeg(50, 9));
  EXPECT_FALSE(platform::fs::exists(folder / names[1]));
}

}  // namespace
