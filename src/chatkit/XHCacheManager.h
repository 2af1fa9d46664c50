// The chat kit's remote-image cache: downloaded bytes kept by address in two levels, a memory cache of the
// most recently used objects and a folder of files under Library/Caches. Its folder is named by the MD5 of the
// cache's identifier and spread over 256 subfolders "00" … "FF"; an entry's file is named by the upper-case MD5
// of its address and lies in the subfolder of the hash's first two digits, holding the bytes as they came. Every
// read or store of an entry sets its file's modification date to now, so trimming keeps what was used last.
// Only the kit's remote-image loading uses it, from its one serial queue; every method may still be called from
// any thread. An empty address names no entry: stores do nothing and lookups find nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "chatkit/XHFileAttribute.h"
#include "platform/ui/Image.h"

// What the memory level holds under a hash: the entry's bytes or its decoded picture, whichever was put there
// last.
using XHCacheData = std::shared_ptr<const std::string>;
using XHCacheObject = std::variant<XHCacheData, ui::ImagePtr>;

class XHCacheManager {
 public:
  static constexpr std::string_view kSharedIdentifier = "XHCacheManager";
  static constexpr size_t kMemoryCountLimit = 50;

  // The current Process's shared cache, made once whichever thread asks first.
  static XHCacheManager& manager();
  static XHCacheManager& shareCacheManager() { return manager(); }
  static std::shared_ptr<XHCacheManager> sharedPointer();
  // A new cache on every call; an empty identifier gives the shared one.
  static std::shared_ptr<XHCacheManager> cacheManagerWithIdentifier(const std::string& identifier);

  // Prefer cacheManagerWithIdentifier, which hands out the shared cache for an empty identifier.
  explicit XHCacheManager(std::string identifier);
  ~XHCacheManager();
  XHCacheManager(const XHCacheManager&) = delete;
  XHCacheManager& operator=(const XHCacheManager&) = delete;

  const std::string& identifier() const { return identifier_; }

  // --- Entries.
  // Touches the entry's file, keeps the bytes in memory when asked, then writes the file.
  void storeData(std::string data, const std::string& url, bool storeMemoryCache);
  // The file's bytes; disk only.
  std::optional<std::string> localCachedDataWithURL(const std::string& url);
  // Memory first, else the file (kept in memory when asked).
  std::optional<XHCacheObject> dataWithURL(const std::string& url, bool storeMemoryCache);
  bool existsDataForURL(const std::string& url);
  void storeMemoryCacheWithImage(ui::ImagePtr image, const std::string& url);
  void storeMemoryCacheWithImageForHash(ui::ImagePtr image, const std::string& hash);
  // The entry as a decoded picture; null when there is none or its bytes are no picture.
  ui::ImagePtr imageWithURL(const std::string& url, bool storeMemoryCache);
  void removeCacheForURL(const std::string& url);

  // --- The whole cache.
  // Empties memory and deletes the folder; the next use makes it again.
  void removeCacheDirectory();
  // Bytes of every cached file.
  uint64_t diskSize();
  // Keeps the `count` files used last and deletes the others; a negative count deletes nothing.
  void limitNumberOfCacheFiles(int64_t count);

  // The cache's folder, made with its 256 subfolders on first use (and after removeCacheDirectory).
  std::filesystem::path cacheDirectoryPath();
  // Where the file of `url`'s entry lives, whether or not it is there; empty for an empty address.
  std::filesystem::path filePathForURL(const std::string& url);
  size_t memoryCount() const;

 private:
  class MemoryCache;

  std::filesystem::path filePathForHash(const std::string& hash);
  void touch(const std::filesystem::path& file);

  const std::string identifier_;
  std::unique_ptr<MemoryCache> memory_;
  std::mutex pathMutex_;
  std::filesystem::path cacheDirectoryPath_;
};
