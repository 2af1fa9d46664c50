// Brings pictures from the web: from the memory cache at once, else from the disk cache, else by an HTTP GET.
// Only http and https addresses are fetched; a reply body past the byte limit is cut off and refused, and a
// picture is decoded only within the pixel limits, and once however many ask for it (SharedDecoder.h), so a
// hostile or broken server costs a bounded amount of memory. Downloaded files are kept on disk as they came and decoded
// pictures in memory (see ImageCache). Reading and decoding run on background threads. Main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/Clock.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageCodec.h"

namespace platform::net {
class HttpClient;
}

namespace platform::imaging {

class ImageCache;

enum class ImageCacheType { None, Disk, Memory };

struct ImageLoadError {
  enum class Code {
    UnsupportedURL,  // not an http or https address
    Network,         // the transfer failed or the server answered outside 200-299
    TooLarge,        // the body grew past the byte limit
    CannotDecode,    // not a PNG, JPEG or GIF, damaged, or a picture past the pixel limits
  };
  Code code = Code::Network;
  // Fit to show a person; it never holds the address.
  std::string description;
};

// The picture (null on failure), why there is none, and where it came from.
using ImageLoadCompletion =
    std::function<void(ui::ImagePtr image, const std::optional<ImageLoadError>& error, ImageCacheType cacheType)>;

struct ImageDownloaderOptions {
  size_t maxBytes = size_t{10} << 20;
  ui::ImageDecodeLimits decodeLimits{8192, 1LL << 24, 1LL << 24};  // as kWebPictureLimits (SharedDecoder.h)
  Duration timeout = std::chrono::seconds(15);
  // Certificates to trust instead of the system's (PEM); they are verified all the same.
  std::filesystem::path caFile;
  // Picture addresses come from outside (a peer's avatar, a photo in a chat, a record of the service that a
  // peer filled in): they are fetched only from public addresses and the service's own hosts
  // (PeerAddressPolicy.h), never from this phone's loopback or its local network. False: from anywhere.
  bool publicAddressesOnly = true;
};

class ImageDownloader {
 public:
  // The current Process's downloader, over the shared cache.
  static ImageDownloader& shared();

  ImageDownloader();
  ImageDownloader(std::shared_ptr<ImageCache> cache, ImageDownloaderOptions options);
  // Loads still under way end without their completions.
  ~ImageDownloader();
  ImageDownloader(const ImageDownloader&) = delete;
  ImageDownloader& operator=(const ImageDownloader&) = delete;

  ImageCache& imageCache() const;
  const ImageDownloaderOptions& options() const { return options_; }

  // The completion runs on the main thread exactly once: within this call for a picture in memory, later for
  // everything else (a refused address included).
  void loadImage(const std::string& url, ImageLoadCompletion completion);

  // Whether `url` is an address this downloader fetches: http or https (any letter case) with a host.
  static bool isFetchableURL(const std::string& url);

 private:
  struct State;
  ImageDownloaderOptions options_;
  std::shared_ptr<State> state_;
  std::unique_ptr<net::HttpClient> client_;
};

}  // namespace platform::imaging
