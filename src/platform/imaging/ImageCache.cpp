/*
 * Implements the two-level image cache: decoded images in memory in a most-recently-used list
 * guarded by one mutex, and raw bytes on disk in files named by the SHA-256 hex of the key. A
 * memory lookup moves the hit to the front, and a store evicts from the back until both the count
 * and byte bounds hold. Disk calls go through the file manager and block. clearDisk removes files
 * on the background pool and posts the completion to the main loop captured when it was asked.
 */
#include "platform/imaging/ImageCache.h"

#include <openssl/evp.h>

#include <list>
#include <mutex>
#include <unordered_map>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/text/Hex.h"

namespace platform::imaging {
namespace {

// Held by the Process, so that background work can keep the cache alive past the Process's own singletons.
struct SharedImageCache {
  // Built with the default constructor, so its folder is under the current Process's caches
  // directory.
  std::shared_ptr<ImageCache> cache = std::make_shared<ImageCache>();
};

// Gives a fixed-length name of lowercase hex digits whatever characters the key holds.
std::string sha256Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
  return hex::lower(digest, length);
}

// Four bytes per pixel: a 100 by 50 image costs 20,000 bytes against memoryBytes.
size_t costOf(const ui::Image& image) {
  return static_cast<size_t>(image.pixelWidth()) * static_cast<size_t>(image.pixelHeight()) * 4;
}

}  // namespace

// Most recently used first.
struct ImageCache::Memory {
  struct Entry {
    std::string key;
    ui::ImagePtr image;
    size_t cost = 0;
  };
  // Callers of erase must hold this mutex.
  mutable std::mutex mutex;
  std::list<Entry> order;
  std::unordered_map<std::string, std::list<Entry>::iterator> index;
  // The sum of `cost` over every entry in `order`; erase and clearMemory keep it in step with the
  // list.
  size_t bytes = 0;

  void erase(std::list<Entry>::iterator it) {
    bytes -= it->cost;
    index.erase(it->key);
    order.erase(it);
  }
};

ImageCache& ImageCache::shared() { return *sharedPointer(); }

std::shared_ptr<ImageCache> ImageCache::sharedPointer() {
  return Process::current().singleton<SharedImageCache>().cache;
}

ImageCache::ImageCache() : ImageCache(fs::cachesDirectory() / kFolderName) {}

ImageCache::ImageCache(std::filesystem::path folder, ImageCacheLimits limits)
    : folder_(std::move(folder)), limits_(limits), memory_(std::make_unique<Memory>()) {}

ImageCache::~ImageCache() = default;

std::filesystem::path ImageCache::cachePathForKey(std::string_view key) const { return folder_ / sha256Hex(key); }

ui::ImagePtr ImageCache::imageFromMemoryCache(const std::string& key) {
  std::lock_guard lock(memory_->mutex);
  auto found = memory_->index.find(key);
  if (found == memory_->index.end()) return nullptr;
  // splice moves the node to the front without invalidating the iterator held in `index`.
  memory_->order.splice(memory_->order.begin(), memory_->order, found->second);
  return found->second->image;
}

void ImageCache::storeImageInMemory(const std::string& key, ui::ImagePtr image) {
  if (!image) return;
  const size_t cost = costOf(*image);
  std::lock_guard lock(memory_->mutex);
  // The old entry goes first even when the new image is then refused, so a replaced key never
  // returns the stale image.
  if (auto found = memory_->index.find(key); found != memory_->index.end()) memory_->erase(found->second);
  // With the default 64 MiB bound, a 5000 by 4000 image costs 80,000,000 bytes, more than
  // 67,108,864, so it is not kept.
  if (cost > limits_.memoryBytes || limits_.memoryCount == 0) return;
  memory_->order.push_front({key, std::move(image), cost});
  memory_->index[key] = memory_->order.begin();
  memory_->bytes += cost;
  // Evicts from the back; since the new entry is at the front and fits alone, the loop stops by
  // the time only it remains.
  while (memory_->order.size() > limits_.memoryCount || memory_->bytes > limits_.memoryBytes) {
    memory_->erase(std::prev(memory_->order.end()));
  }
}

void ImageCache::removeImageFromMemory(const std::string& key) {
  std::lock_guard lock(memory_->mutex);
  if (auto found = memory_->index.find(key); found != memory_->index.end()) memory_->erase(found->second);
}

void ImageCache::clearMemory() {
  std::lock_guard lock(memory_->mutex);
  memory_->order.clear();
  memory_->index.clear();
  memory_->bytes = 0;
}

size_t ImageCache::memoryCount() const {
  std::lock_guard lock(memory_->mutex);
  return memory_->order.size();
}

std::optional<std::string> ImageCache::diskDataForKey(std::string_view key) const {
  return fs::readOwnFile(cachePathForKey(key));
}

bool ImageCache::storeDataToDisk(std::string_view key, std::string_view bytes) const {
  return fs::writeFileAtomically(cachePathForKey(key), bytes);
}

void ImageCache::removeDataFromDisk(std::string_view key) const { fs::removeItem(cachePathForKey(key)); }

// Zero while the folder has not been made yet.
uint64_t ImageCache::getSize() const { return fs::isDirectory(folder_) ? fs::totalSize(folder_) : 0; }

size_t ImageCache::getDiskCount() const {
  auto names = fs::contentsOfDirectory(folder_);
  // A folder that cannot be listed counts as holding nothing.
  return names ? names->size() : 0;
}

void ImageCache::clearDisk(std::function<void()> completion) {
  Process& process = Process::current();
  // Taken on the calling thread, so the completion reaches that Process's main loop rather than a
  // pool thread.
  LoopHandle main = process.mainLoop().handle();
  std::filesystem::path folder = folder_;
  // The folder is copied into the task so the work does not touch `this` once it is queued.
  process.backgroundPool().async([folder = std::move(folder), main, completion = std::move(completion)]() mutable {
    // Item by item, so that one that cannot go does not keep the others.
    if (auto names = fs::contentsOfDirectory(folder)) {
      for (const auto& name : *names) fs::removeItem(folder / name);
    }
    if (completion) main.post(std::move(completion));
  });
}

}  // namespace platform::imaging
