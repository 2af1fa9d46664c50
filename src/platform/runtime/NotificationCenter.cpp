#include "platform/runtime/NotificationCenter.h"

#include <algorithm>

#include "platform/runtime/Process.h"

namespace platform {

namespace detail {
struct Observer {
  std::string name;
  NotificationCenter::Callback callback;
  // Held while the callback runs, so that stopping an observation waits for a delivery in flight on another
  // thread; recursive so that a callback may stop its own observation.
  std::recursive_mutex gate;
  bool active = true;
};
}  // namespace detail

bool Notification::boolObject(bool fallback) const {
  if (const bool* b = std::get_if<bool>(&object)) return *b;
  return fallback;
}

std::string Notification::textObject() const {
  if (const std::string* s = std::get_if<std::string>(&object)) return *s;
  return {};
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    observer_ = std::move(other.observer_);
  }
  return *this;
}

ObserverToken::~ObserverToken() { reset(); }

void ObserverToken::reset() {
  if (!observer_) return;
  {
    std::lock_guard gate(observer_->gate);
    observer_->active = false;
  }
  observer_.reset();
}

bool ObserverToken::isActive() const { return observer_ && observer_->active; }

size_t NotificationCenter::observerCount(const std::string& name) {
  std::lock_guard lock(mutex_);
  // The centre holds one reference and a live token the other.
  return static_cast<size_t>(std::count_if(observers_.begin(), observers_.end(),
                                           [&](const auto& o) { return o.use_count() > 1 && o->name == name; }));
}

ObserverToken NotificationCenter::addObserver(std::string name, Callback callback) {
  auto observer = std::make_shared<detail::Observer>();
  observer->name = std::move(name);
  observer->callback = std::move(callback);
  std::lock_guard lock(mutex_);
  // Stopped observations are dropped here rather than on every post.
  std::erase_if(observers_, [](const auto& o) { return o.use_count() == 1; });
  observers_.push_back(observer);
  return ObserverToken(observer);
}

void NotificationCenter::post(const std::string& name, NotificationObject object, std::any userInfo) {
  post(Notification{name, std::move(object), std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<detail::Observer>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& o : observers_) {
      if (o->name == notification.name) targets.push_back(o);
    }
  }
  for (const auto& o : targets) {
    std::lock_guard gate(o->gate);
    if (o->active) o->callback(notification);
  }
}

NotificationCenter& NotificationCenter::defaultCenter() { return Process::current().notificationCenter(); }

}  // namespace platform
