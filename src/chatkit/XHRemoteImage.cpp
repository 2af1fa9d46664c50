#include "chatkit/XHRemoteImage.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "chatkit/ImageUtility.h"
#include "chatkit/XHCacheManager.h"
#include "chatkit/XHMessageAvatarFactory.h"
#include "platform/imaging/ImageDownloader.h"
#include "platform/net/HttpClient.h"
#include "platform/net/PeerAddressPolicy.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

namespace xh_remote_image {
namespace {

using platform::net::HttpError;

// What a view keeps while it lives. The address, state and shape are read and written on the loading's
// queues as well, so they are guarded; the loading view and spinner belong to the main thread.
struct ViewState {
  mutable std::mutex mutex;
  std::string url;
  long loadingState = XHURLDownloadStateNone;
  long avatarType = XHMessageAvatarTypeSquare;

  // Held weakly: the view's subviews own them, and a state that a loading's queue lets go of last must not
  // end a view off the main thread.
  std::weak_ptr<ui::View> loadingView;
  std::weak_ptr<ui::ActivityIndicator> activityIndicator;

  std::string currentURL() const {
    std::lock_guard lock(mutex);
    return url;
  }
  long currentAvatarType() const {
    std::lock_guard lock(mutex);
    return avatarType;
  }
  // Moves to `state` only while `forURL` is still the view's address; an empty address never matches, so a
  // load without one stays loading. True when it moved.
  bool settle(const std::string& forURL, long state) {
    std::lock_guard lock(mutex);
    if (forURL.empty() || forURL != url) return false;
    loadingState = state;
    return true;
  }
};

// The views' states, keyed by view. A view is told apart from a later one at the same address by its
// ownership, and the states of views that have gone are dropped as the table grows.
class ViewStates {
 public:
  std::shared_ptr<ViewState> find(const ui::View& view, bool create) {
    // Only the weak reference is kept, so the view is never changed here.
    std::weak_ptr<ui::View> weak = const_cast<ui::View&>(view).weak_from_this();
    std::lock_guard lock(mutex_);
    auto it = entries_.find(&view);
    if (it != entries_.end()) {
      const Entry& entry = it->second;
      const bool same = !entry.view.owner_before(weak) && !weak.owner_before(entry.view);
      if (same && (!weak.expired() || !entry.shared)) return entry.state;
      if (!create) return nullptr;
      entries_.erase(it);
    } else if (!create) {
      return nullptr;
    }
    prune();
    auto state = std::make_shared<ViewState>();
    entries_.emplace(&view, Entry{weak, !weak.expired(), state});
    return state;
  }

 private:
  struct Entry {
    std::weak_ptr<ui::View> view;
    bool shared = false;  // the view was held by a shared_ptr when its state was made
    std::shared_ptr<ViewState> state;
  };

  void prune() {
    if (entries_.size() < pruneAt_) return;
    std::erase_if(entries_, [](const auto& item) { return item.second.shared && item.second.view.expired(); });
    pruneAt_ = std::max<size_t>(64, entries_.size() * 2);
  }

  std::mutex mutex_;
  std::unordered_map<const ui::View*, Entry> entries_;
  size_t pruneAt_ = 64;
};

// The queues, the HTTP client and the per-view states of the current Process, made on first use.
struct Loader {
  platform::dispatch::SerialQueue caching{"caching image and data"};
  platform::dispatch::OperationQueue download{"XHRemoteImage downloads", kMaxConcurrentDownloads};
  platform::net::HttpClient client;
  platform::LoopHandle main = platform::Process::current().mainLoop().handle();
  ViewStates states;
};

Loader& loader() { return platform::Process::current().singleton<Loader>(); }

std::shared_ptr<ViewState> stateOf(const ui::View& view) { return loader().states.find(view, true); }

// The pictures a download may bring: the platform downloader's bounds.
const platform::imaging::ImageDownloaderOptions& downloadBounds() {
  static const platform::imaging::ImageDownloaderOptions bounds;
  return bounds;
}

void hideLoadingViewOnMain(ui::View& view, ViewState& state) {
  if (auto spinner = activityIndicatorView(view)) {
    spinner->stopAnimating();
    spinner->removeFromSuperview();
  }
  if (auto shown = state.loadingView.lock()) {
    ui::View::animate(
        0.3, [shown] { shown->setAlpha(0); },
        [shown](bool) {
          if (auto* spinner = dynamic_cast<ui::ActivityIndicator*>(shown.get())) spinner->stopAnimating();
          if (auto* images = dynamic_cast<ui::ImageView*>(shown.get())) images->stopAnimating();
        });
  }
}

// Shows the result of `url` on the main thread, once more making sure the view still shows that address: it
// may have been given another between the check on the loading's queue and now.
void showResult(std::weak_ptr<ui::View> weak, std::shared_ptr<ViewState> state, const std::string& url,
                std::optional<ui::ImagePtr> image) {
  loader().main.post([weak = std::move(weak), state = std::move(state), url, image = std::move(image)] {
    auto view = weak.lock();
    if (!view || state->currentURL() != url) return;
    if (image) setupImage(*view, *image);
    hideLoadingViewOnMain(*view, *state);
  });
}

void setImageFor(const std::weak_ptr<ui::View>& weak, const std::shared_ptr<ViewState>& state, ui::ImagePtr image,
                 const std::string& url) {
  if (!state->settle(url, XHURLDownloadStateLoaded)) return;
  showResult(weak, state, url, std::move(image));
}

ui::ImagePtr didFinishDownload(const std::weak_ptr<ui::View>& weak, const std::shared_ptr<ViewState>& state,
                               const std::optional<std::string>& data, const std::string& url,
                               const std::optional<HttpError>& error) {
  if (data) cachingImageData(data, url);
  // The same pixels as the cached copy (the decode is shared), not a second set.
  ui::ImagePtr image = data ? image_utility::fastImageWithData(*data) : nullptr;
  if (const long type = state->currentAvatarType(); type != XHMessageAvatarTypeSquare) {
    image = XHMessageAvatarFactory::avatarImageNamed(image, type);
  }
  if (!error) {
    // A reply that is no picture still counts as loaded: the view shows nothing rather than the placeholder.
    if (state->settle(url, XHURLDownloadStateLoaded)) showResult(weak, state, url, image);
  } else if (state->settle(url, XHURLDownloadStateFailed)) {
    showResult(weak, state, url, std::nullopt);
  }
  return image;
}

}  // namespace

platform::dispatch::SerialQueue& cachingQueue() { return loader().caching; }

platform::dispatch::OperationQueue& downloadQueue() { return loader().download; }

void dataWithContentsOfURL(const std::string& url, DownloadCompletion completion) {
  if (!completion)
    completion = [](const std::string&, const std::optional<std::string>&, const std::optional<HttpError>&) {};
  Loader& owner = loader();
  owner.download.addAsynchronousOperation([&owner, url, completion = std::move(completion)](
                                              const platform::dispatch::OperationQueue::Finisher& finisher) mutable {
    if (!platform::imaging::ImageDownloader::isFetchableURL(url)) {
      completion(url, std::nullopt, HttpError::make(platform::net::http_error::kInvalidRequest));
      finisher.finish();
      return;
    }
    platform::net::HttpRequest request(platform::net::HttpMethod::Get, url);
    request.timeout = kDownloadTimeout;
    request.maxReplyBytes = downloadBounds().maxBytes;
    // Avatars and photos are named by the peers who sent them: fetched from the service's hosts and public
    // addresses only, never from this phone's loopback or its local network.
    request.publicAddressesOnly = true;
    request.allowedOrigins = platform::net::peer_address_policy::serviceOrigins();
    // The outcome comes on the main thread; the caller's block runs back on this queue, in this operation's
    // place, so the place is held from the request until the block is done.
    owner.client.send(std::move(request), [url, completion = std::move(completion),
                                           finisher](platform::net::HttpResult result) mutable {
      finisher.finish([url, completion = std::move(completion), result = std::move(result)]() mutable {
        if (result.ok()) {
          completion(url, std::move(result.reply().body), std::nullopt);
        } else {
          completion(url, std::nullopt, result.error());
        }
      });
    });
  });
}

std::string url(const ui::View& view) {
  auto state = loader().states.find(view, false);
  return state ? state->currentURL() : std::string();
}

void setUrl(ui::View& view, const std::string& url) { setImageUrl(view, url, false); }

void setImageUrl(ui::View& view, const std::string& url, bool autoLoading) {
  auto state = stateOf(view);
  {
    std::lock_guard lock(state->mutex);
    if (url.empty() || url != state->url) {
      state->url = url;
      state->loadingState = url.empty() ? XHURLDownloadStateNone : XHURLDownloadStateReady;
    }
  }
  if (autoLoading) load(view);
}

void setImageWithURL(ui::View& view, const std::string& url, ui::ImagePtr placeholder, bool showActivityIndicatorView) {
  setupPlaceholderImage(view, std::move(placeholder), showActivityIndicatorView);
  setImageUrl(view, url, true);
}

void setImageWithURL(ui::View& view, const std::string& url, ui::ImagePtr placeholder, bool showActivityIndicatorView,
                     CompletionBlock completionBlock) {
  setupPlaceholderImage(view, std::move(placeholder), showActivityIndicatorView);
  setImageUrl(view, url, false);
  loadWithCompletionBlock(view, std::move(completionBlock));
}

void setupPlaceholderImage(ui::View& view, ui::ImagePtr placeholder, bool showActivityIndicatorView) {
  if (placeholder) setupImage(view, std::move(placeholder));
  if (!showActivityIndicatorView) return;
  auto spinner = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
  spinner->setFrame(ui::Rect{0, 0, 35, 35});
  spinner->setCenter(ui::Point{view.bounds().midX(), view.bounds().midY()});
  spinner->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
  spinner->startAnimating();
  view.addSubview(spinner);
  stateOf(view)->activityIndicator = spinner;
}

void load(ui::View& view) { loadWithCompletionBlock(view, nullptr); }

void loadWithCompletionBlock(ui::View& view, CompletionBlock completionBlock) {
  auto state = stateOf(view);
  setLoadingState(view, XHURLDownloadStateLoading);
  showLoadingView(view);
  std::weak_ptr<ui::View> weak = view.weak_from_this();
  cachingQueue().async([weak, state, block = std::move(completionBlock)]() mutable {
    if (weak.expired()) return;
    const std::string url = state->currentURL();
    ui::ImagePtr image = XHCacheManager::manager().imageWithURL(url, true);
    if (const long type = state->currentAvatarType(); type != XHMessageAvatarTypeSquare) {
      image = XHMessageAvatarFactory::avatarImageNamed(image, type);
    }
    if (image) {
      setImageFor(weak, state, image, url);
      if (block) block(image, url, std::nullopt);
      return;
    }
    dataWithContentsOfURL(
        url, [weak, state, block = std::move(block)](const std::string& fetched, const std::optional<std::string>& data,
                                                     const std::optional<HttpError>& error) {
          ui::ImagePtr result = didFinishDownload(weak, state, data, fetched, error);
          if (block) block(result, fetched, error);
        });
  });
}

void setupImage(ui::View& view, ui::ImagePtr image) {
  if (auto* button = dynamic_cast<ui::Button*>(&view)) {
    button->setImage(std::move(image), ui::ControlState::Normal);
  } else if (auto* imageView = dynamic_cast<ui::ImageView*>(&view)) {
    imageView->setImage(std::move(image));
  }
}

long loadingState(const ui::View& view) {
  auto state = loader().states.find(view, false);
  if (!state) return XHURLDownloadStateNone;
  std::lock_guard lock(state->mutex);
  return state->loadingState;
}

void setLoadingState(const ui::View& view, long value) {
  auto state = stateOf(view);
  std::lock_guard lock(state->mutex);
  state->loadingState = value;
}

long messageAvatarType(const ui::View& view) {
  auto state = loader().states.find(view, false);
  return state ? state->currentAvatarType() : XHMessageAvatarTypeSquare;
}

void setMessageAvatarType(const ui::View& view, long type) {
  auto state = stateOf(view);
  std::lock_guard lock(state->mutex);
  state->avatarType = type;
}

std::shared_ptr<ui::View> loadingView(const ui::View& view) {
  auto state = loader().states.find(view, false);
  return state ? state->loadingView.lock() : nullptr;
}

void setLoadingView(ui::View& view, const std::shared_ptr<ui::View>& newLoadingView) {
  auto state = stateOf(view);
  if (auto previous = state->loadingView.lock()) previous->removeFromSuperview();
  state->loadingView = newLoadingView;
  if (!newLoadingView) return;
  newLoadingView->setCenter(ui::Point{view.frame().width() / 2, view.frame().height() / 2});
  newLoadingView->setAlpha(0);
  view.addSubview(newLoadingView);
}

void setDefaultLoadingView(ui::View& view) {
  auto spinner = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
  spinner->setFrame(view.frame());
  spinner->setAutoresizingMask(ui::AutoresizingMask::FlexibleWidth | ui::AutoresizingMask::FlexibleHeight);
  spinner->setBackgroundColor(ui::Color::withWhite(0.9, 1.0));
  setLoadingView(view, std::move(spinner));
}

std::shared_ptr<ui::ActivityIndicator> activityIndicatorView(const ui::View& view) {
  if (const auto* owner = dynamic_cast<const XHActivityIndicatorOwner*>(&view)) return owner->activityIndicatorView();
  auto state = loader().states.find(view, false);
  return state ? state->activityIndicator.lock() : nullptr;
}

void showLoadingView(ui::View& view) {
  std::weak_ptr<ui::View> weak = view.weak_from_this();
  auto state = stateOf(view);
  loader().main.post([weak, state] {
    auto shown = state->loadingView.lock();
    if (weak.expired() || !shown) return;
    shown->setAlpha(1);
    if (auto* spinner = dynamic_cast<ui::ActivityIndicator*>(shown.get())) spinner->startAnimating();
    if (auto* images = dynamic_cast<ui::ImageView*>(shown.get())) images->startAnimating();
  });
}

void hideLoadingView(ui::View& view) {
  std::weak_ptr<ui::View> weak = view.weak_from_this();
  auto state = stateOf(view);
  loader().main.post([weak, state] {
    if (auto alive = weak.lock()) hideLoadingViewOnMain(*alive, *state);
  });
}

void cachingImageData(std::optional<std::string> data, const std::string& url) {
  cachingQueue().async([data = std::move(data), url] {
    if (!data) return;
    XHCacheManager& cache = XHCacheManager::manager();
    cache.storeData(*data, url, false);
    if (auto image = image_utility::fastImageWithData(*data)) cache.storeMemoryCacheWithImage(image, url);
  });
}

void setImage(const ui::View& view, ui::ImagePtr image, const std::string& url) {
  std::weak_ptr<ui::View> weak = const_cast<ui::View&>(view).weak_from_this();
  setImageFor(weak, stateOf(view), std::move(image), url);
}

}  // namespace xh_remote_image
