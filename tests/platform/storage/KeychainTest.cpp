/*
 * Tests the process's standard keychain through its public calls. The first test adds, finds,
 * updates and removes items by query, including a duplicate add and a case-insensitive match. The
 * second checks that passwords outlive a relaunch in a file only its owner can read and write. The
 * third checks that a damaged file reads as empty and is moved aside, and that four threads
 * setting passwords at once lose none of them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>
#include <vector>

#include "platform/fs/FileManager.h"
#include "platform/keychain/Keychain.h"
#include "support/TestProcess.h"

using platform::Keychain;
using platform::KeychainItem;
using platform::KeychainQuery;
using platform::KeychainStatus;

namespace {

class KeychainTest : public velmo_test::ProcessTest {
 protected:
  // Calls Keychain::standard() on every use instead of keeping a reference, so after
  // app.relaunch() the test reaches whatever instance standard() returns then.
  Keychain& keychain() { return Keychain::standard(); }
  // Every item gets the itemDescription "UUID". The case-insensitive query below relies on that
  // value.
  static KeychainItem item(std::string generic, std::string account, std::string data) {
    KeychainItem i;
    i.generic = std::move(generic);
    i.account = std::move(account);
    i.itemDescription = "UUID";
    i.data = std::move(data);
    return i;
  }
  // Only generic is set, so the other query fields keep their defaults.
  static KeychainQuery byGeneric(std::string generic) {
    KeychainQuery q;
    q.generic = std::move(generic);
    return q;
  }
};

TEST_F(KeychainTest, ItemsAreAddedFoundUpdatedAndRemoved) {
  EXPECT_FALSE(keychain().find(byGeneric("UDID")));
  EXPECT_EQ(keychain().add(item("UDID", "A-1", "")), KeychainStatus::Success);
  // The second add has the same generic and account as the first and is refused. The third differs
  // in generic and is accepted.
  EXPECT_EQ(keychain().add(item("UDID", "A-1", "")), KeychainStatus::DuplicateItem);
  EXPECT_EQ(keychain().add(item("UUID", "", "secret")), KeychainStatus::Success);
  EXPECT_EQ(keychain().find(byGeneric("UDID"))->account, "A-1");

  KeychainItem change;
  // Only account and data are set. The update must leave the stored itemDescription unchanged.
  change.account = "B-2";
  change.data = "new";
  EXPECT_EQ(keychain().update(byGeneric("UDID"), change), KeychainStatus::Success);
  auto updated = keychain().find(byGeneric("UDID"));
  EXPECT_EQ(updated->account, "B-2");
  EXPECT_EQ(updated->itemDescription, "UUID") << "attributes not given are kept";
  EXPECT_EQ(updated->data, "new");
  EXPECT_EQ(keychain().update(byGeneric("none"), change), KeychainStatus::ItemNotFound);

  KeychainQuery caseless;
  // "uuid" differs only in case from the stored "UUID". An exact query misses it, and a
  // case-insensitive one finds it.
  caseless.itemDescription = "uuid";
  EXPECT_FALSE(keychain().find(caseless));
  caseless.caseInsensitive = true;
  EXPECT_TRUE(keychain().find(caseless));

  EXPECT_EQ(keychain().remove(byGeneric("UUID")), KeychainStatus::Success);
  // Removing the same item a second time reports ItemNotFound. The "UDID" item is untouched.
  EXPECT_EQ(keychain().remove(byGeneric("UUID")), KeychainStatus::ItemNotFound);
  EXPECT_TRUE(keychain().find(byGeneric("UDID")));
}

TEST_F(KeychainTest, PasswordsSurviveARelaunchInAFileOnlyTheOwnerReads) {
  EXPECT_EQ(keychain().setPassword("pw1", "AppDataService", "loginPassword"), KeychainStatus::Success);
  // The second call replaces pw1 for the same service and account. After the relaunch, pw2 is read
  // back.
  EXPECT_EQ(keychain().setPassword("pw2", "AppDataService", "loginPassword"), KeychainStatus::Success);
  struct stat info {};
  ASSERT_EQ(::stat(keychain().file().c_str(), &info), 0);
  // The mode is masked to its permission bits: owner read and write only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The folder holds exactly one entry, so nothing is left behind by writing the file.
  EXPECT_EQ(platform::fs::contentsOfDirectory(keychain().file().parent_path())->size(), 1u) << "no temporary left";

  app.relaunch();
  EXPECT_EQ(keychain().passwordFor("AppDataService", "loginPassword"), "pw2");
  EXPECT_FALSE(keychain().passwordFor("AppDataService", "other"));
  // Setting an empty password removes the entry, so passwordFor afterwards returns an empty
  // optional.
  EXPECT_EQ(keychain().setPassword("", "AppDataService", "loginPassword"), KeychainStatus::Success);
  EXPECT_FALSE(keychain().passwordFor("AppDataService", "loginPassword"));
}

TEST_F(KeychainTest, DamagedFileReadsAsEmptyAndConcurrentWritersLoseNothing) {
  ASSERT_TRUE(platform::fs::writeFileAtomically(keychain().file(), "not a keychain"));
  EXPECT_FALSE(keychain().find(KeychainQuery{}));
  EXPECT_EQ(keychain().setPassword("x", "s", "a"), KeychainStatus::Success);
  EXPECT_EQ(keychain().passwordFor("s", "a"), "x");
  // The unreadable contents are moved to the file's path with ".damaged" appended.
  auto kept = keychain().file();
  kept += ".damaged";
  EXPECT_EQ(platform::fs::readFile(kept), "not a keychain") << "kept aside, not overwritten";

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread writes ten accounts of its own, t*100+i. Thread 2, for example, writes "200" to
    // "209". All 40 must be readable afterwards.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) keychain().setPassword("v", "s", std::to_string(t * 100 + i));
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(keychain().passwordFor("s", std::to_string(t * 100 + i)), "v");
  }
}

}  // namespace
