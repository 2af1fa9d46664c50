// The cache of pictures loaded from the web, in two levels: decoded pictures in memory (the most recently used
// ones, bounded by count and by pixel bytes) and the downloaded files on disk, in a folder under the app
// container's Library/Caches. A file is named by the SHA-256 of its address, never by the address text, which
// may hold anything a server or a message put there. The settings screen measures and clears the disk level.
// Every method may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Image.h"

namespace platform::imaging {

struct ImageCacheLimits {
  size_t memoryCount = 50;
  size_t memoryBytes = size_t{64} << 20;  // four bytes per pixel
};

class ImageCache {
 public:
  // The folder's name under Library/Caches.
  static constexpr std::string_view kFolderName = "WebImageCache";

  // The current Process's cache, over its container's folder.
  static ImageCache& shared();
  static std::shared_ptr<ImageCache> sharedPointer();

  // Over the current Process's container.
  ImageCache();
  explicit ImageCache(std::filesystem::path folder, ImageCacheLimits limits = {});
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  const std::filesystem::path& diskCachePath() const { return folder_; }
  // Where the file of `key` lives (whether or not it is there): the folder and 64 hex digits.
  std::filesystem::path cachePathForKey(std::string_view key) const;

  // --- Memory. A picture larger than the byte bound alone is not kept.
  ui::ImagePtr imageFromMemoryCache(const std::string& key);
  void storeImageInMemory(const std::string& key, ui::ImagePtr image);
  void removeImageFromMemory(const std::string& key);
  void clearMemory();
  size_t memoryCount() const;

  // --- Disk. Reads and writes block: call them off the main thread.
  std::optional<std::string> diskDataForKey(std::string_view key) const;
  // Written whole or not at all; false when it could not be written.
  bool storeDataToDisk(std::string_view key, std::string_view bytes) const;
  void removeDataFromDisk(std::string_view key) const;
  // Bytes of every file in the folder.
  uint64_t getSize() const;
  size_t getDiskCount() const;
  // Empties the folder on a background thread, then calls `completion` on the main thread of the Process that
  // asked (not at all when that Process has ended).
  void clearDisk(std::function<void()> completion);

 private:
  struct Memory;
  std::filesystem::path folder_;
  ImageCacheLimits limits_;
  std::unique_ptr<Memory> memory_;
};

}  // namespace platform::imaging
