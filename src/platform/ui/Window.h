// The window: the root of the view tree on screen, holding its root screen's view. Hidden until made key and
// visible. Made with std::make_shared. Main thread.
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class ViewController;

// Where a window stands among the layers of the screen (ScreenPicture.h): the app's own windows, the keyboard's
// among them, lie under the system's sheets and alerts; what the phone itself shows over any app (a text message's
// banner) lies above them all.
enum class WindowLevel { App, Phone };

class Window : public View {
 public:
  // The size of the main screen.
  Window();
  explicit Window(Rect frame);
  ~Window() override;

  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  // Shows the screen's view under everything else in the window; on a visible window the old root disappears
  // and the new one appears.
  void setRootViewController(const std::shared_ptr<ViewController>& controller);
  // Shows the window, makes it the application's key window and lets its root screen appear.
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  WindowLevel level() const { return level_; }
  void setLevel(WindowLevel level) { level_ = level; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<ViewController> root_;
  WindowLevel level_ = WindowLevel::App;
};

}  // namespace ui
