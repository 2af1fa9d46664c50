/*
 * Implements the two-level cache. Each public call hashes the address with MD5 and uses that hash
 * in two ways: as the memory key, and through filePathForHash as the file name inside a subfolder
 * picked by the hash's first two characters. The memory level is a private least-recently-used
 * list guarded by its own mutex. The folder path is resolved once under pathMutex_ and memoized
 * until removeCacheDirectory clears it. Reads and stores call touch, so file modification dates
 * record last use, and limitNumberOfCacheFiles later sorts on those dates.
 */
#include "chatkit/XHCacheManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <list>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "chatkit/ImageUtility.h"
#include "chatkit/XHMD5.h"
#include "platform/fs/FileManager.h"
#include "platform/imaging/ImageCache.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"

namespace stdfs = std::filesystem;

namespace {

// Owns the process's shared cache, made on first use.
struct SharedXHCacheManager {
  // Built once per Process through its singleton, so every call to manager() and sharedPointer()
  // gets this same instance, named kSharedIdentifier.
  std::shared_ptr<XHCacheManager> manager =
      std::make_shared<XHCacheManager>(std::string(XHCacheManager::kSharedIdentifier));
};

// The memory level's cost of an object is its byte length for data and four bytes per pixel for a
// picture, e.g. 100 × 50 pixels costs 20,000; a null pointer of either kind costs 0, and the sides
// are widened to size_t before multiplying.
size_t costOf(const XHCacheObject& object) {
  if (const auto* data = std::get_if<XHCacheData>(&object)) return *data ? (*data)->size() : 0;
  const ui::ImagePtr& image = std::get<ui::ImagePtr>(object);
  return image ? static_cast<size_t>(image->pixelWidth()) * static_cast<size_t>(image->pixelHeight()) * 4 : 0;
}

// Two upper-case hex digits for a pair of nibbles, e.g. (10, 3) gives "A3"; the buffer holds two
// digits and the terminator, so only values 0–15 fit.
std::string subfolderName(int first, int second) {
  char name[3];
  std::snprintf(name, sizeof name, "%X%X", first, second);
  return name;
}

}  // namespace

// The memory level: at most kMemoryCountLimit objects and, since a picture's pixels are what cost memory, at
// most the platform image cache's byte bound in all; the least recently used go first. Any thread.
class XHCacheManager::MemoryCache {
 public:
  // A hit moves the entry to the front of order_, making it the last to be evicted, and returns a
  // copy of the variant that shares the stored pointer.
  std::optional<XHCacheObject> get(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->object;
  }

  void put(const std::string& key, XHCacheObject object) {
    // The cost is measured before locking because it reads only the object.
    const size_t cost = costOf(object);
    std::lock_guard lock(mutex_);
    // Any old entry under the key goes first, so bytes_ stays the sum of present entries and an
    // object too big to keep still removes what the key held.
    removeLocked(key);
    if (cost > kByteLimit) return;
    order_.push_front(Entry{key, std::move(object), cost});
    index_[key] = order_.begin();
    bytes_ += cost;
    // Evicts from the back, the least recently used, until both bounds hold. The new front entry
    // never goes: with all others gone the count is 1 and bytes_ equals its cost, which passed the
    // check above. E.g. with 50 entries held, a 51st key evicts the oldest.
    while (order_.size() > kMemoryCountLimit || bytes_ > kByteLimit) {
      bytes_ -= order_.back().cost;
      index_.erase(order_.back().key);
      order_.pop_back();
    }
  }

  void remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    removeLocked(key);
  }

  void clear() {
    std::lock_guard lock(mutex_);
    index_.clear();
    order_.clear();
    bytes_ = 0;
  }

  size_t count() const {
    std::lock_guard lock(mutex_);
    return order_.size();
  }

 private:
  // Read at compile time from a default-constructed platform limits value.
  static constexpr size_t kByteLimit = platform::imaging::ImageCacheLimits{}.memoryBytes;

  struct Entry {
    std::string key;
    XHCacheObject object;
    size_t cost = 0;
  };

  // The caller holds mutex_; erasing through the stored iterator and then from the map keeps list
  // and index in step.
  void removeLocked(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    bytes_ -= it->second->cost;
    order_.erase(it->second);
    index_.erase(it);
  }

  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recently used first
  // Maps each key to its node in order_; list iterators stay valid across splice and other
  // erasures, which lets get and removeLocked reach a node directly.
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t bytes_ = 0;
};

XHCacheManager& XHCacheManager::manager() { return *sharedPointer(); }

std::shared_ptr<XHCacheManager> XHCacheManager::sharedPointer() {
  return platform::Process::current().singleton<SharedXHCacheManager>().manager;
}

std::shared_ptr<XHCacheManager> XHCacheManager::cacheManagerWithIdentifier(const std::string& identifier) {
  if (identifier.empty()) return sharedPointer();
  return std::make_shared<XHCacheManager>(identifier);
}

// An empty identifier becomes kSharedIdentifier, so a manager constructed directly with one uses
// the shared cache's folder name but keeps a memory level of its own.
XHCacheManager::XHCacheManager(std::string identifier)
    : identifier_(identifier.empty() ? std::string(kSharedIdentifier) : std::move(identifier)),
      memory_(std::make_unique<MemoryCache>()) {}

XHCacheManager::~XHCacheManager() = default;

stdfs::path XHCacheManager::cacheDirectoryPath() {
  // The lock is held throughout, so concurrent first callers make the folder and the 256
  // subfolders once; the result is memoized until removeCacheDirectory clears it.
  std::lock_guard lock(pathMutex_);
  if (!cacheDirectoryPath_.empty()) return cacheDirectoryPath_;
  const stdfs::path folder = platform::fs::cachesDirectory() / xh_md5::MD5Hash(identifier_);
  // A creation that fails (a file standing in the way) leaves that folder unused: writes into it fail and
  // reads from it miss, which is all a cache owes.
  if (!platform::fs::isDirectory(folder)) platform::fs::createDirectories(folder);
  for (int first = 0; first < 16; ++first) {
    for (int second = 0; second < 16; ++second) {
      const stdfs::path sub = folder / subfolderName(first, second);
      if (!platform::fs::isDirectory(sub)) platform::fs::createDirectories(sub);
    }
  }
  cacheDirectoryPath_ = folder;
  return cacheDirectoryPath_;
}

stdfs::path XHCacheManager::filePathForHash(const std::string& hash) {
  // Goes through cacheDirectoryPath(), so any path lookup may create the folder tree; a hash
  // beginning "3F" lands in subfolder "3F".
  return cacheDirectoryPath() / hash.substr(0, 2) / hash;
}

stdfs::path XHCacheManager::filePathForURL(const std::string& url) {
  if (url.empty()) return {};
  return filePathForHash(xh_md5::MD5Hash(url));
}

void XHCacheManager::touch(const stdfs::path& file) {
  std::error_code ec;
  // Errors land in ec and are ignored: a date that cannot be set only makes the file look older
  // when trimming.
  if (!stdfs::is_regular_file(file, ec)) return;  // a first store: the write gives the file its date
  // Converts the platform's wall time to the file clock and truncates it to that clock's tick.
  const auto now = std::chrono::file_clock::from_sys(platform::currentWallTime());
  stdfs::last_write_time(file, std::chrono::time_point_cast<stdfs::file_time_type::duration>(now), ec);
}

void XHCacheManager::storeData(std::string data, const std::string& url, bool storeMemoryCache) {
  if (url.empty()) return;
  const std::string hash = xh_md5::MD5Hash(url);
  const stdfs::path file = filePathForHash(hash);
  // Touched before the write, so an existing file's date is current even when the write below is
  // skipped for a missing subfolder.
  touch(file);
  // One buffer serves both levels: the memory entry shares it and the write reads from it.
  auto shared = std::make_shared<const std::string>(std::move(data));
  if (storeMemoryCache) memory_->put(hash, shared);
  // The subfolders are made only when the cache's folder is resolved: once the folder has been deleted from
  // outside (the settings screen empties Caches), writes fail until the next run makes it again.
  if (!platform::fs::isDirectory(file.parent_path())) return;
  platform::fs::writeFileAtomically(file, *shared);
}

std::optional<std::string> XHCacheManager::localCachedDataWithURL(const std::string& url) {
  if (url.empty()) return std::nullopt;
  const stdfs::path file = filePathForURL(url);
  // Touches even on a miss; touch returns early when no file is there.
  touch(file);
  return platform::fs::readOwnFile(file);
}

std::optional<XHCacheObject> XHCacheManager::dataWithURL(const std::string& url, bool storeMemoryCache) {
  if (url.empty()) return std::nullopt;
  const std::string hash = xh_md5::MD5Hash(url);
  if (auto object = memory_->get(hash)) {
    // A memory hit still touches the file, so an entry used only from memory is not among the
    // first trimmed from disk.
    touch(filePathForHash(hash));
    return object;
  }
  auto bytes = localCachedDataWithURL(url);
  if (!bytes) return std::nullopt;
  auto data = std::make_shared<const std::string>(std::move(*bytes));
  // On this path only bytes are stored and returned, never a picture.
  if (storeMemoryCache) memory_->put(hash, data);
  return XHCacheObject(std::move(data));
}

bool XHCacheManager::existsDataForURL(const std::string& url) {
  if (url.empty()) return false;
  std::error_code ec;
  // Does not touch the file; a directory at the path, or an error in ec, counts as no entry.
  const stdfs::path file = filePathForURL(url);
  return stdfs::exists(file, ec) && !stdfs::is_directory(file, ec);
}

void XHCacheManager::storeMemoryCacheWithImage(ui::ImagePtr image, const std::string& url) {
  if (!image || url.empty()) return;
  memory_->put(xh_md5::MD5Hash(url), std::move(image));
}

void XHCacheManager::storeMemoryCacheWithImageForHash(ui::ImagePtr image, const std::string& hash) {
  if (!image || hash.empty()) return;
  // The hash must be the MD5Hash of the address for URL lookups to find this entry.
  memory_->put(hash, std::move(image));
}

ui::ImagePtr XHCacheManager::imageWithURL(const std::string& url, bool storeMemoryCache) {
  // Asks with false so raw bytes are not kept; a successful decode is put under the same hash
  // below, replacing any bytes there, so later calls skip decoding.
  auto object = dataWithURL(url, false);
  if (!object) return nullptr;
  ui::ImagePtr image;
  if (const auto* data = std::get_if<XHCacheData>(&*object)) {
    // A failed decode leaves image null, so nothing is stored and null is returned.
    if (*data) image = image_utility::fastImageWithData(**data);
  } else {
    image = std::get<ui::ImagePtr>(*object);
  }
  if (image && storeMemoryCache) memory_->put(xh_md5::MD5Hash(url), image);
  return image;
}

void XHCacheManager::removeCacheForURL(const std::string& url) {
  if (url.empty()) return;
  const std::string hash = xh_md5::MD5Hash(url);
  // Clears both levels; the file removal's outcome is not checked.
  memory_->remove(hash);
  platform::fs::removeItem(filePathForHash(hash));
}

void XHCacheManager::removeCacheDirectory() {
  memory_->clear();
  // Holding pathMutex_ while deleting keeps other calls from resolving or recreating the folder
  // midway; the path is computed here rather than through cacheDirectoryPath(), which would make
  // it again first.
  std::lock_guard lock(pathMutex_);
  const stdfs::path folder = cacheDirectoryPath_.empty()
                                 ? platform::fs::cachesDirectory() / xh_md5::MD5Hash(identifier_)
                                 : cacheDirectoryPath_;
  platform::fs::removeItem(folder);
  // Clearing the memo makes the next use recreate the folder and its subfolders.
  cacheDirectoryPath_.clear();
}

uint64_t XHCacheManager::diskSize() {
  const stdfs::path folder = cacheDirectoryPath();
  // The listing serves only as a readability check; an unreadable folder is logged and reported as
  // 0.
  if (!platform::fs::contentsOfDirectory(folder)) {
    platform::consoleLog("Failed to list directory with error %s", "the cache folder cannot be read");
    return 0;
  }
  // Every file of the subfolders: the entries live there, not in the folder itself.
  return platform::fs::totalSize(folder);
}

void XHCacheManager::limitNumberOfCacheFiles(int64_t count) {
  if (count < 0) return;
  const stdfs::path folder = cacheDirectoryPath();
  std::vector<XHFileAttribute> files;
  // Collects every file of the 256 subfolders with its date and size. A file whose date cannot be
  // read is skipped and so never deleted; an unreadable size is recorded as 0.
  for (int first = 0; first < 16; ++first) {
    for (int second = 0; second < 16; ++second) {
      const stdfs::path sub = folder / subfolderName(first, second);
      auto names = platform::fs::contentsOfDirectory(sub);
      if (!names) continue;
      for (const std::string& name : *names) {
        const stdfs::path file = sub / name;
        auto date = platform::fs::modificationDate(file);
        if (!date) continue;
        std::error_code ec;
        const auto size = stdfs::file_size(file, ec);
        files.emplace_back(file.string(), XHFileAttributes{*date, ec ? 0 : static_cast<uint64_t>(size)});
      }
    }
  }
  // Returns when there are no more files than allowed; a count of 0 goes on and deletes every
  // dated file.
  if (files.size() <= static_cast<uint64_t>(count)) return;
  // Newest first, and stable, so equal dates keep their scan order; e.g. count 2 with dates 5, 9,
  // 7 sorts to 9, 7, 5 and deletes only the file dated 5.
  std::stable_sort(files.begin(), files.end(), [](const XHFileAttribute& a, const XHFileAttribute& b) {
    return a.fileModificationDate() > b.fileModificationDate();
  });
  for (size_t i = static_cast<size_t>(count); i < files.size(); ++i) platform::fs::removeItem(files[i].filePath());
}

size_t XHCacheManager::memoryCount() const { return memory_->count(); }
