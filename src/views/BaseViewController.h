// The base of nearly every screen: the common background, a back button on every screen that is not the first
// of its navigation stack, optional back-and-close and right bar buttons that report to overridable hooks, the
// back swipe kept working with the custom back button, the tab bar hidden on pushed screens, a per-screen
// loading HUD and the light status bar. Subclasses call the initialisers in their own viewDidLoad. Main thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"

class BaseViewController : public ui::ViewController, public ui::GestureRecognizerDelegate {
 public:
  BaseViewController() = default;

  void viewDidLoad() override;
  // Yes unless the screen is its navigation stack's top screen when asked: the stack asks a screen before it
  // is pushed, so a pushed screen hides the tab bar and a tab's first screen keeps it.
  bool hidesBottomBarWhenPushed() const override;
  ui::StatusBarStyle preferredStatusBarStyle() const override;
  void didReceiveMemoryWarning() override;

  // Bar buttons: custom buttons acting on touch-up-inside, as custom-view bar items. A later initialiser of
  // the same side replaces the item.
  void initBackButton();
  void initLeftButtonWithImage(const std::string& imageName);
  void initBackButtonWithCloseButton();
  void initRightButtonWithTitle(const std::string& title, const ui::Color& color, const ui::Font& font);
  // In the bold system font of 14 points.
  void initRightButtonWithTitle(const std::string& title, const ui::Color& color);
  // In white.
  void initRightButtonWithTitle(const std::string& title);
  void initRightButtonWithImage(const std::string& imageName);

  // The hooks of the bar buttons. The left one pops the screen, animated; the others do nothing.
  virtual void onTapLeftButton();
  virtual void onTapRightButton() {}
  virtual void onTapCloseButton() {}
  void backButtonClicked() { onTapLeftButton(); }
  void rightButtonClicked() { onTapRightButton(); }
  void closeButtonClicked() { onTapCloseButton(); }

  // A new HUD on the screen's view with the text, or "加载中..." when it is empty after trimming.
  void startLoading(std::string_view text);
  // A new HUD without text.
  void startLoading();
  // Hides every HUD on the screen's view.
  void stopLoading();
  // Shows (labelled "加载中...") or hides the window-wide HUD, made on first use over the application
  // delegate's window (the key window when the delegate has none) and reused.
  void showProgress(bool show);

  const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
  const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }
  const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
  const std::shared_ptr<ui::ProgressHUD>& progressHUD() const { return progressHUD_; }

 private:
  bool isFirstScreen() const;
  std::shared_ptr<ui::Button> barButton(ui::Rect frame, void (BaseViewController::*action)());
  void keepBackSwipe();

  std::shared_ptr<ui::Button> backButton_;
  std::shared_ptr<ui::Button> closeButton_;
  std::shared_ptr<ui::Button> rightButton_;
  std::shared_ptr<ui::ProgressHUD> progressHUD_;
};
