/*
 * Loads a web picture in up to three steps, in order: the memory cache on the calling thread, then
 * the disk cache on the background pool, then an HTTP fetch started from the main loop, whose body
 * is decoded on the pool and stored in both cache levels. Every step shares one State through a
 * shared_ptr, so queued work can outlive the downloader. Every result except a memory hit goes
 * through `deliver`, which posts to the main loop and drops the completion once `alive` is false.
 * A memory hit calls the completion before loadImage returns.
 */
#include "platform/imaging/ImageDownloader.h"

#include <cctype>

#include "platform/imaging/ImageCache.h"
#include "platform/imaging/SharedDecoder.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PeerAddressPolicy.h"
#include "platform/runtime/Process.h"

namespace platform::imaging {
namespace {

bool startsWithNoCase(const std::string& text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != head[i]) return false;
  }
  return true;
}

// Network falls through to the general message below.
ImageLoadError failure(ImageLoadError::Code code) {
  switch (code) {
    case ImageLoadError::Code::UnsupportedURL:
      return {code, "The address is not a web address."};
    case ImageLoadError::Code::TooLarge:
      return {code, "The picture is too large."};
    case ImageLoadError::Code::CannotDecode:
      return {code, "The picture cannot be shown."};
    case ImageLoadError::Code::Network:
      break;
  }
  return {code, "The picture could not be loaded."};
}

// Owns the downloader's own process-wide instance, made on first use.
struct SharedDownloader {
  // Built with the default constructor: the shared cache and default options.
  ImageDownloader downloader;
};

}  // namespace

// Shared with the background work of every load, which may outlive the downloader: `alive` (read and written
// on the main thread only) tells whether `client` may still be used and completions still be called.
struct ImageDownloader::State {
  std::shared_ptr<ImageCache> cache;
  ImageDownloaderOptions options;
  net::HttpClient* client = nullptr;
  LoopHandle main;
  bool alive = true;
};

ImageDownloader& ImageDownloader::shared() { return Process::current().singleton<SharedDownloader>().downloader; }

ImageDownloader::ImageDownloader() : ImageDownloader(ImageCache::sharedPointer(), ImageDownloaderOptions{}) {}

ImageDownloader::ImageDownloader(std::shared_ptr<ImageCache> cache, ImageDownloaderOptions options)
    : options_(std::move(options)), state_(std::make_shared<State>()), client_(std::make_unique<net::HttpClient>()) {
  state_->cache = std::move(cache);
  state_->options = options_;
  state_->client = client_.get();
  state_->main = Process::current().mainLoop().handle();
}

ImageDownloader::~ImageDownloader() {
  // Must run on the main thread, where `alive` is read: queued completions are then dropped, and
  // downloads not yet started never start.
  state_->alive = false;
  state_->client = nullptr;
}

ImageCache& ImageDownloader::imageCache() const { return *state_->cache; }

bool ImageDownloader::isFetchableURL(const std::string& url) {
  size_t rest = 0;
  if (startsWithNoCase(url, "https://")) {
    rest = 8;
  } else if (startsWithNoCase(url, "http://")) {
    rest = 7;
  } else {
    return false;
  }
  return rest < url.size() && url[rest] != '/' && url[rest] != '?' && url[rest] != '#';
}

void ImageDownloader::loadImage(const std::string& url, ImageLoadCompletion completion) {
  // An empty completion is replaced so later steps can call it without checking.
  if (!completion) completion = [](ui::ImagePtr, const std::optional<ImageLoadError>&, ImageCacheType) {};
  std::shared_ptr<State> state = state_;
  // Posts even when already on the main thread, so completions always run there and only while the
  // downloader lives.
  auto deliver = [state](ImageLoadCompletion done, ui::ImagePtr image, std::optional<ImageLoadError> error,
                         ImageCacheType type) {
    state->main.post([state, done = std::move(done), image = std::move(image), error = std::move(error), type] {
      if (state->alive) done(image, error, type);
    });
  };
  if (!isFetchableURL(url)) {
    deliver(std::move(completion), nullptr, failure(ImageLoadError::Code::UnsupportedURL), ImageCacheType::None);
    return;
  }
  if (ui::ImagePtr image = state->cache->imageFromMemoryCache(url)) {
    // A memory hit completes synchronously on the caller's thread, with no hop to the main loop.
    completion(std::move(image), std::nullopt, ImageCacheType::Memory);
    return;
  }

  // Decodes downloaded bytes off the main thread; keeps what decodes on disk and in memory.
  auto decodeDownloaded = [state, url, deliver](std::string bytes, ImageLoadCompletion done) {
    Process::current().backgroundPool().async(
        [state, url, deliver, bytes = std::move(bytes), done = std::move(done)]() mutable {
          auto image = decodeShared(bytes, state->options.decodeLimits);
          if (!image) {
            deliver(std::move(done), nullptr, failure(ImageLoadError::Code::CannotDecode), ImageCacheType::None);
            return;
          }
          // A failed disk write does not stop the image from being kept in memory and delivered.
          state->cache->storeDataToDisk(url, bytes);
          state->cache->storeImageInMemory(url, image);
          // A fresh download reports the None cache type.
          deliver(std::move(done), std::move(image), std::nullopt, ImageCacheType::None);
        });
  };

  auto download = [state, url, deliver, decodeDownloaded](ImageLoadCompletion done) {
    // Runs on the main loop, where `alive` and `client` are written, so this check cannot race the
    // destructor.
    if (!state->alive) return;
    net::HttpRequest request(net::HttpMethod::Get, url);
    // A body over this size fails with kDataLengthExceedsMaximum, which is reported as TooLarge
    // below.
    request.maxReplyBytes = state->options.maxBytes;
    request.timeout = state->options.timeout;
    request.caFile = state->options.caFile;
    request.publicAddressesOnly = state->options.publicAddressesOnly;
    // With public addresses only, the service's own origins are passed as allowed origins.
    if (request.publicAddressesOnly) request.allowedOrigins = net::peer_address_policy::serviceOrigins();
    state->client->send(std::move(request),
                        [deliver, decodeDownloaded, done = std::move(done)](net::HttpResult result) mutable {
                          if (!result.ok()) {
                            const bool tooLarge = result.error().code == net::http_error::kDataLengthExceedsMaximum;
                            deliver(std::move(done), nullptr,
                                    failure(tooLarge ? ImageLoadError::Code::TooLarge : ImageLoadError::Code::Network),
                                    ImageCacheType::None);
                            return;
                          }
                          decodeDownloaded(std::move(result.reply().body), std::move(done));
                        });
  };

  Process::current().backgroundPool().async(
      [state, url, deliver, download, completion = std::move(completion)]() mutable {
        // The disk read and decode both block, so they run on the pool; a decoded hit is also put
        // back into memory.
        if (auto bytes = state->cache->diskDataForKey(url)) {
          if (auto image = decodeShared(*bytes, state->options.decodeLimits)) {
            state->cache->storeImageInMemory(url, image);
            deliver(std::move(completion), std::move(image), std::nullopt, ImageCacheType::Disk);
            return;
          }
          // A damaged or foreign file is dropped and the picture fetched again.
          state->cache->removeDataFromDisk(url);
        }
        // Hops to the main loop because the client and `alive` may be used only there.
        state->main.post([download, completion = std::move(completion)]() mutable { download(std::move(completion)); });
      });
}

}  // namespace platform::imaging
