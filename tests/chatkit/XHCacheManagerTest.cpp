/*
 * Tests for a two-layer cache keyed by address. On disk, the folder is named by the uppercase MD5
 * of an identifier and sits under the platform caches directory. First use fills it with 256
 * two-hex-digit subfolders, and each entry is a file named by the hash of its address inside the
 * subfolder for the hash's first two characters. A memory layer holds bytes or decoded pictures,
 * bounded by entry count and by the pixel size of its pictures. Each use touches the entry's file
 * date, and trimming keeps the files used most recently. Removing the folder, even from outside,
 * leaves what is in memory still answering.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "chatkit/XHCacheManager.h"
#include "chatkit/XHMD5.h"
#include "platform/fs/FileManager.h"
#include "platform/ui/ImageCodec.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;

namespace {

ui::ImagePtr picture(int side) { return std::make_shared<const ui::Image>(ui::Bitmap(side, side), 1); }

class XHCacheManagerTest : public velmo_test::ProcessTest {
 protected:
  XHCacheManager& cache = XHCacheManager::manager();
};

TEST(XHMD5Test, UpperCaseHexOfTheUtf8BytesAndNothingForNothing) {
  EXPECT_EQ(xh_md5::MD5Hash("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(xh_md5::MD5Hash("头像"), "4C50EEF3BDAF0B4164CE179E576F2B2D");
  EXPECT_EQ(xh_md5::MD5Hash(""), "");
}

TEST_F(XHCacheManagerTest, TheFirstUseMakesTheFolderWithItsSubfoldersAndAnEntryLiesUnderItsHash) {
  // The default manager's folder is named by hashing the string "XHCacheManager". The check below
  // shows that getting the manager in the fixture does not create the folder.
  const stdfs::path folder = platform::fs::cachesDirectory() / xh_md5::MD5Hash("XHCacheManager");
  EXPECT_FALSE(platform::fs::exists(folder));
  EXPECT_EQ(cache.cacheDirectoryPath(), folder);
  std::vector<std::string> expected;
  expected.reserve(256);
  const char* digits = "0123456789ABCDEF";
  // Subfolder names are the 256 two-character uppercase hex values, so i = 26 gives "1A" and i =
  // 255 gives "FF".
  for (int i = 0; i < 256; ++i) expected.push_back({digits[i / 16], digits[i % 16]});
  EXPECT_EQ(platform::fs::contentsOfDirectory(folder), expected);

  const std::string url = "https://img.example.com/avatar/7.png?size=big";
  const std::string hash = xh_md5::MD5Hash(url);
  // The third argument is false, so the bytes go to disk only, and the memory count stays at zero
  // below.
  cache.storeData("bytes as they came", url, false);
  const stdfs::path file = folder / hash.substr(0, 2) / hash;
  EXPECT_EQ(cache.filePathForURL(url), file);
  EXPECT_EQ(platform::fs::readFile(file), "bytes as they came");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the file-type bits and leaves only the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the cache is the app's alone";
  EXPECT_TRUE(cache.existsDataForURL(url));
  EXPECT_EQ(cache.memoryCount(), 0u);

  // The folder outlives the Process; the next run finds the entry.
  app.relaunch();
  // After the relaunch, the manager is fetched again because the old reference belongs to the
  // earlier run.
  EXPECT_EQ(XHCacheManager::manager().localCachedDataWithURL(url), "bytes as they came");
}

TEST_F(XHCacheManagerTest, AnEmptyAddressOrADirectoryInTheWayNamesNoEntry) {
  cache.storeData("x", "", true);
  cache.storeMemoryCacheWithImage(picture(2), "");
  EXPECT_EQ(cache.memoryCount(), 0u);
  EXPECT_FALSE(cache.dataWithURL("", true));
  EXPECT_FALSE(cache.imageWithURL("", true));
  EXPECT_FALSE(cache.localCachedDataWithURL(""));
  EXPECT_FALSE(cache.existsDataForURL(""));

  const std::string url = "https://img.example.com/dir";
  // A directory placed at the exact path an entry would use does not count as that entry, and it
  // does not read as one.
  ASSERT_TRUE(platform::fs::createDirectories(cache.filePathForURL(url)));
  EXPECT_FALSE(cache.existsDataForURL(url));
  EXPECT_FALSE(cache.localCachedDataWithURL(url));
}

TEST_F(XHCacheManagerTest, MemoryAnswersPicturesBeforeBytesAndKeepsTheFiftyUsedLast) {
  const std::string url = "https://img.example.com/a.png";
  cache.storeData(velmo_test::solidPng(3, 2), url, false);
  auto image = picture(4);
  cache.storeMemoryCacheWithImage(image, url);
  // The same address has bytes on disk and a picture in memory. The lookup returns the picture,
  // held in the variant as an ImagePtr.
  auto object = cache.dataWithURL(url, true);
  ASSERT_TRUE(object);
  ASSERT_TRUE(std::holds_alternative<ui::ImagePtr>(*object));
  EXPECT_EQ(std::get<ui::ImagePtr>(*object), image);
  EXPECT_EQ(cache.imageWithURL(url, true), image);

  // From disk the first time, decoded and kept; the same picture from memory after that.
  const std::string other = "https://img.example.com/b.png";
  cache.storeData(velmo_test::solidPng(3, 2), other, false);
  ui::ImagePtr first = cache.imageWithURL(other, true);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), (ui::Size{3, 2}));
  EXPECT_TRUE(first->isDecoded());
  // Getting the same pointer back shows the picture decoded from disk was kept in memory.
  EXPECT_EQ(cache.imageWithURL(other, true), first);

  // Bytes that are no picture make none, and are not dropped for it.
  cache.storeData("<html>not found</html>", "https://img.example.com/c.png", false);
  EXPECT_FALSE(cache.imageWithURL("https://img.example.com/c.png", true));
  EXPECT_TRUE(cache.existsDataForURL("https://img.example.com/c.png"));

  // Storing with true puts each of the 51 entries in memory as well. The count stops at the limit,
  // so the earliest entries leave memory, but their files stay on disk.
  for (int i = 0; i < 51; ++i) cache.storeData(std::to_string(i), "https://img.example.com/" + std::to_string(i), true);
  EXPECT_EQ(cache.memoryCount(), XHCacheManager::kMemoryCountLimit);
  EXPECT_TRUE(cache.existsDataForURL("https://img.example.com/0")) << "the disk keeps what memory let go";
  EXPECT_EQ(cache.localCachedDataWithURL("https://img.example.com/0"), "0");
}

TEST_F(XHCacheManagerTest, PicturesInMemoryAreBoundedByTheirPixelsAsWellAsByCount) {
  // Fifty large pictures would hold gigabytes; two of 36 MB each already pass the bound.
  cache.storeMemoryCacheWithImage(picture(3000), "https://img.example.com/big1.png");
  cache.storeMemoryCacheWithImage(picture(3000), "https://img.example.com/big2.png");
  EXPECT_EQ(cache.memoryCount(), 1u);
  EXPECT_FALSE(cache.dataWithURL("https://img.example.com/big1.png", false)) << "the one used least went";
  EXPECT_TRUE(cache.dataWithURL("https://img.example.com/big2.png", false));
}

TEST_F(XHCacheManagerTest, EveryUseTouchesTheFileAndTrimmingKeepsTheFilesUsedLast) {
  const std::vector<std::string> urls = {"https://i.example.com/a", "https://i.example.com/b",
                                         "https://i.example.com/c"};
  for (const auto& url : urls) cache.storeData(url, url, false);
  // Uses from now on are dated a day after the writes.
  auto& clock = app.process().manualClock();
  // The time is cut to whole seconds, so the file dates checked below can be compared exactly.
  const platform::WallTime later =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now() + std::chrono::hours(24));
  clock.setWallTime(later);
  EXPECT_TRUE(cache.localCachedDataWithURL(urls[0]));
  app.advance(1h);
  cache.storeData("c again", urls[2], true);  // a store touches before it writes
  app.advance(1h);
  EXPECT_TRUE(cache.dataWithURL(urls[2], false));  // a memory hit touches too
  EXPECT_EQ(platform::fs::modificationDate(cache.filePathForURL(urls[0])), later);
  EXPECT_EQ(platform::fs::modificationDate(cache.filePathForURL(urls[2])), later + 2h);

  struct Case {
    int64_t keep;
    std::vector<bool> left;  // a, b, c
  };
  // A negative limit removes nothing, and so does a limit of 3 with three files. A limit of 2
  // drops b, the only file not touched after its write. A limit of 0 removes every file.
  for (const Case& c : {Case{-1, {true, true, true}}, Case{3, {true, true, true}}, Case{2, {true, false, true}},
                        Case{0, {false, false, false}}}) {
    cache.limitNumberOfCacheFiles(c.keep);
    for (size_t i = 0; i < urls.size(); ++i) EXPECT_EQ(cache.existsDataForURL(urls[i]), c.left[i]) << c.keep << i;
  }
  EXPECT_EQ(cache.dataWithURL(urls[2], false).has_value(), true) << "memory keeps its entries";
}

TEST_F(XHCacheManagerTest, ManagersByIdentifierAndTheWholeFolder) {
  // An empty identifier gives back the shared manager. A named identifier gives a new instance
  // each time, but each one uses the folder named by the hash of that identifier.
  EXPECT_EQ(XHCacheManager::cacheManagerWithIdentifier("").get(), &cache);
  auto other = XHCacheManager::cacheManagerWithIdentifier("avatars");
  EXPECT_NE(other.get(), XHCacheManager::cacheManagerWithIdentifier("avatars").get()) << "no registry of managers";
  EXPECT_EQ(other->cacheDirectoryPath(), platform::fs::cachesDirectory() / xh_md5::MD5Hash("avatars"));

  const std::string url = "https://i.example.com/a";
  cache.storeData("12345", url, true);
  cache.storeData("678", "https://i.example.com/b", false);
  EXPECT_FALSE(other->existsDataForURL(url));
  // The five bytes of one entry plus the three of the other make 8.
  EXPECT_EQ(cache.diskSize(), 8u) << "the bytes of the entries, which lie in the subfolders";

  cache.removeCacheForURL(url);
  EXPECT_FALSE(cache.existsDataForURL(url));
  EXPECT_FALSE(cache.dataWithURL(url, false));

  // Removing the folder also empties memory. The next store makes the folder again with all 256
  // subfolders.
  cache.removeCacheDirectory();
  EXPECT_FALSE(platform::fs::exists(platform::fs::cachesDirectory() / xh_md5::MD5Hash("XHCacheManager")));
  EXPECT_EQ(cache.memoryCount(), 0u);
  cache.storeData("again", url, false);
  EXPECT_EQ(cache.localCachedDataWithURL(url), "again");
  EXPECT_EQ(platform::fs::contentsOfDirectory(cache.cacheDirectoryPath())->size(), 256u);

  // Deleted from outside (the settings screen empties Caches): writes fail, reads miss, memory still answers.
  cache.storeData("kept", "https://i.example.com/m", true);
  // Once the folder is gone, the store on the next line cannot write. The entry stored in memory
  // just before still answers.
  ASSERT_TRUE(platform::fs::removeItem(cache.cacheDirectoryPath()));
  cache.storeData("lost", url, false);
  EXPECT_FALSE(cache.localCachedDataWithURL(url));
  EXPECT_TRUE(cache.dataWithURL("https://i.example.com/m", false));
  EXPECT_EQ(cache.diskSize(), 0u);
}

}  // namespace
