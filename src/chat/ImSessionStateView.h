#pragma once

#include <memory>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/View.h"

class ImSessionStateView;

// Told whether the messaging session is usable; both may be left out.
class ImSessionStateViewDelegate {
 public:
  virtual ~ImSessionStateViewDelegate() = default;
  virtual void sessionBrokenWithStateView(ImSessionStateView& /*view*/) {}
  virtual void sessionFineWithStateView(ImSessionStateView& /*view*/) {}
};

// The strip a chat screen shows at its top while the app has no open connection to the messaging service: a mark
// and "会话断开，请检查网络". It only watches the connection and tells its delegate; the delegate shows or hides it.
// Main thread.
class ImSessionStateView : public ui::View {
 public:
  static constexpr const char* kBrokenText = "会话断开，请检查网络";

  // Callers give their view's width and a height of 44.
  explicit ImSessionStateView(ui::Rect frame);

  // Not kept alive: the delegate owns the banner.
  void setDelegate(const std::shared_ptr<ImSessionStateViewDelegate>& delegate) { delegate_ = delegate; }
  std::shared_ptr<ImSessionStateViewDelegate> delegate() const { return delegate_.lock(); }

  // Follows "kImSessionStateChangedNotification" from now until the banner ends, and tells the delegate the
  // present state at once.
  void observeSessionState();
  // Asks the messaging manager and tells the delegate.
  void imSessionUpdated();

 private:
  std::weak_ptr<ImSessionStateViewDelegate> delegate_;
  platform::ObserverToken observer_;
};
