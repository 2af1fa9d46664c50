#pragma once

#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// The object a notification carries: none, a boolean, or a text id (such as a message id).
using NotificationObject = std::variant<std::monostate, bool, std::string>;

struct Notification {
  std::string name;
  NotificationObject object;
  std::any userInfo;  // extra facts of the few notifications that have them; empty otherwise

  bool hasObject() const { return !std::holds_alternative<std::monostate>(object); }
  // The boolean object; `fallback` when the object is none or text.
  bool boolObject(bool fallback = false) const;
  // The text object; empty when the object is none or a boolean.
  std::string textObject() const;
};

namespace detail {
struct Observer;
}

// Keeps an observation alive; destroying or resetting it stops the observation, and once that has returned
// the callback is not running and will not run again. Move-only.
class ObserverToken {
 public:
  ObserverToken() = default;
  ObserverToken(ObserverToken&& other) noexcept = default;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken();

  void reset();
  bool isActive() const;

 private:
  friend class NotificationCenter;
  explicit ObserverToken(std::shared_ptr<detail::Observer> observer) : observer_(std::move(observer)) {}
  std::shared_ptr<detail::Observer> observer_;
};

// Named notifications between the app's parts. A post is delivered synchronously, on the posting thread, to
// every observer of that name in the order they began observing, whoever sent it. Any thread.
class NotificationCenter {
 public:
  using Callback = std::function<void(const Notification&)>;

  [[nodiscard]] ObserverToken addObserver(std::string name, Callback callback);
  void post(const std::string& name, NotificationObject object = {}, std::any userInfo = {});
  void post(const Notification& notification);
  // How many observations of this name are still held; for checks that observers end with their owners.
  size_t observerCount(const std::string& name);

  // The current Process's centre.
  static NotificationCenter& defaultCenter();

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<detail::Observer>> observers_;
};

}  // namespace platform
