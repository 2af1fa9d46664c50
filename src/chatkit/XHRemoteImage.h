// Pictures from the web in any image view or button: the placeholder at once, then the picture from the
// remote-image cache or, when it has none, from a download, put into the view on the main thread unless the
// view has meanwhile been given another address. Each view keeps its address, a loading state, an optional
// loading view and spinner, and an avatar shape for as long as it lives.
//
// Threads: call these on the main thread, except where a function says otherwise. Cache lookups and stores run
// one at a time on the serial queue "caching image and data"; downloads run on an operation queue with at most
// three under way, each giving up after 5 seconds. A completion block is never called on the main thread: after
// a cache hit it runs on the caching queue, after a download on the download queue; a block that changes views
// must move to the main thread itself. The loading holds the view weakly: a view that has gone before the
// cache was asked ends its load without a block.
//
// Only http and https addresses are fetched, a reply past the platform downloader's byte limit is dropped and
// pictures are decoded within its pixel limits, so whatever address a message carries costs a bounded amount.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpError.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/runtime/SerialQueue.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

// A view's loading state.
enum XHURLDownloadState : long {
  XHURLDownloadStateNone = 0,     // no address
  XHURLDownloadStateLoaded = 1,   // the address's result is shown
  XHURLDownloadStateReady = 2,    // an address, not loaded yet
  XHURLDownloadStateLoading = 3,  // looking in the cache or downloading
  XHURLDownloadStateFailed = 4,   // the download failed
};

// A view that keeps a spinner of its own (the photo bubble) answers with it here, and hiding the loading view
// stops and removes that spinner instead of the one the placeholder step added.
class XHActivityIndicatorOwner {
 public:
  virtual ~XHActivityIndicatorOwner() = default;
  virtual std::shared_ptr<ui::ActivityIndicator> activityIndicatorView() const = 0;
};

namespace xh_remote_image {

// The picture (null when there is none), the address it was loaded for and why there is none.
using CompletionBlock = std::function<void(ui::ImagePtr image, const std::string& url,
                                           const std::optional<platform::net::HttpError>& error)>;
// The address, the reply's bytes (none on failure) and why there are none.
using DownloadCompletion = std::function<void(const std::string& url, const std::optional<std::string>& data,
                                              const std::optional<platform::net::HttpError>& error)>;

inline constexpr size_t kMaxConcurrentDownloads = 3;
inline constexpr platform::Duration kDownloadTimeout = std::chrono::seconds(5);

// --- Process-wide, made on first use.
platform::dispatch::SerialQueue& cachingQueue();
platform::dispatch::OperationQueue& downloadQueue();
// GETs `url` within kDownloadTimeout; the completion runs on the download queue. An address that is not http
// or https gets an invalid-request error without a request; a status outside 200-299 and a body past the byte
// limit are errors too. Any thread.
void dataWithContentsOfURL(const std::string& url, DownloadCompletion completion);

// --- Making views. V is an image view, a button or any other view.
template <class V>
std::shared_ptr<V> imageViewWithURL(const std::string& url, bool autoLoading);
template <class V>
std::shared_ptr<V> indicatorImageView();
template <class V>
std::shared_ptr<V> indicatorImageViewWithURL(const std::string& url, bool autoLoading);

// --- The address and its loading. The view is made with std::make_shared, as every view is.
std::string url(const ui::View& view);
void setUrl(ui::View& view, const std::string& url);
// A new address (an empty one always counts as new) becomes the view's with the state Ready, or None when
// empty; then, with autoLoading, the view loads (also for the same address).
void setImageUrl(ui::View& view, const std::string& url, bool autoLoading);
void setImageWithURL(ui::View& view, const std::string& url, ui::ImagePtr placeholder = nullptr,
                     bool showActivityIndicatorView = false);
void setImageWithURL(ui::View& view, const std::string& url, ui::ImagePtr placeholder, bool showActivityIndicatorView,
                     CompletionBlock completionBlock);
// Shows the placeholder, when given, at once; with the flag, adds and starts a new 35 × 35 gray spinner in the
// middle of the view.
void setupPlaceholderImage(ui::View& view, ui::ImagePtr placeholder, bool showActivityIndicatorView);
void load(ui::View& view);
void loadWithCompletionBlock(ui::View& view, CompletionBlock completionBlock);

// The picture of an image view, a button's for the normal state; nothing for other views.
void setupImage(ui::View& view, ui::ImagePtr image);
// Any thread.
long loadingState(const ui::View& view);
void setLoadingState(const ui::View& view, long state);
long messageAvatarType(const ui::View& view);
void setMessageAvatarType(const ui::View& view, long type);

// --- The loading view and spinner.
std::shared_ptr<ui::View> loadingView(const ui::View& view);
// Replaces the loading view: centred in the view, transparent until shown.
void setLoadingView(ui::View& view, const std::shared_ptr<ui::View>& loadingView);
// A gray spinner over the whole view on a light gray ground.
void setDefaultLoadingView(ui::View& view);
// The spinner the placeholder step added last, or the view's own (XHActivityIndicatorOwner).
std::shared_ptr<ui::ActivityIndicator> activityIndicatorView(const ui::View& view);
// Both act later, on the main thread.
void showLoadingView(ui::View& view);
void hideLoadingView(ui::View& view);

// --- Steps of a load, for the kit's own views. Any thread.
// Stores the bytes on disk and their picture in memory, later, on the caching queue.
void cachingImageData(std::optional<std::string> data, const std::string& url);
// Puts `image` into the view when `url` is still the view's address: state Loaded, the picture on the main
// thread.
void setImage(const ui::View& view, ui::ImagePtr image, const std::string& url);

}  // namespace xh_remote_image

template <class V>
std::shared_ptr<V> xh_remote_image::imageViewWithURL(const std::string& url, bool autoLoading) {
  auto view = std::make_shared<V>();
  setUrl(*view, url);
  if (autoLoading) load(*view);
  return view;
}

template <class V>
std::shared_ptr<V> xh_remote_image::indicatorImageView() {
  auto view = std::make_shared<V>();
  setDefaultLoadingView(*view);
  return view;
}

template <class V>
std::shared_ptr<V> xh_remote_image::indicatorImageViewWithURL(const std::string& url, bool autoLoading) {
  auto view = imageViewWithURL<V>(url, autoLoading);
  setDefaultLoadingView(*view);
  return view;
}
