#include "platform/imaging/SharedDecoder.h"

#include <openssl/evp.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>

namespace platform::imaging {
namespace {

struct Entry {
  std::weak_ptr<const ui::Image> image;
  bool decoding = false;
};

// Images are immutable and belong to no Process, so one registry serves every Process of the program.
struct Registry {
  std::mutex mutex;
  std::condition_variable decoded;
  std::unordered_map<std::string, Entry> entries;  // by the digest of the bytes
  std::atomic<size_t> decodes{0};

  // Entries whose image has gone, so the map only holds what is alive or under way.
  void sweep() {
    std::erase_if(entries, [](const auto& item) { return !item.second.decoding && item.second.image.expired(); });
  }
};

Registry& registry() {
  static Registry* shared = new Registry;  // never destroyed: decodes may still run as the program ends
  return *shared;
}

std::string digestOf(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

bool within(const ui::Image& image, const ui::ImageDecodeLimits& limits) {
  const long long width = image.pixelWidth();
  const long long height = image.pixelHeight();
  return width <= limits.maxSide && height <= limits.maxSide && width * height <= limits.maxPixels;
}

}  // namespace

ui::ImagePtr decodeShared(std::string_view bytes, const ui::ImageDecodeLimits& limits) {
  Registry& shared = registry();
  const std::string key = digestOf(bytes);
  std::unique_lock lock(shared.mutex);
  for (;;) {
    auto found = shared.entries.find(key);
    if (found == shared.entries.end()) break;
    if (auto image = found->second.image.lock()) return within(*image, limits) ? image : nullptr;
    if (!found->second.decoding) break;
    // Another caller is making it: its pixels, not a second set.
    shared.decoded.wait(lock);
  }
  if (shared.entries.size() >= 64) shared.sweep();
  shared.entries[key].decoding = true;
  lock.unlock();

  ui::ImagePtr image;
  if (auto bitmap = ui::decodeImage(bytes, limits); bitmap && !bitmap->empty()) {
    image = std::make_shared<const ui::Image>(std::move(*bitmap), 1);
    shared.decodes.fetch_add(1);
  }

  lock.lock();
  if (image) {
    shared.entries[key] = Entry{image, false};
  } else {
    shared.entries.erase(key);
  }
  lock.unlock();
  shared.decoded.notify_all();
  return image;
}

size_t sharedDecodeCount() { return registry().decodes.load(); }

}  // namespace platform::imaging
