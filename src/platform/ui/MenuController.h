// The shared edit menu, one per Process: a row of commands over a target rectangle of a view. The commands
// shown are those the responder can perform: the responder is the target view or the nearest view above it
// that is an EditMenuResponder. First the platform's standard commands it answers to ("cut:", "copy:",
// "paste:", "select:", "selectAll:", "delete:", with the platform's titles), then the custom items it answers
// to. Showing and hiding post the will and did notifications (no user info) at once. Choosing a command hides
// the menu and then asks the responder to perform it. While it shows, the menu is drawn in the target's window
// (EditMenuView), its commands buttons a person taps, over the target; it hides when the target leaves the
// screen. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {
class Process;
}

namespace ui {

class View;
class EditMenuView;

inline constexpr const char* kMenuControllerWillShowMenuNotification = "UIMenuControllerWillShowMenuNotification";
inline constexpr const char* kMenuControllerDidShowMenuNotification = "UIMenuControllerDidShowMenuNotification";
inline constexpr const char* kMenuControllerWillHideMenuNotification = "UIMenuControllerWillHideMenuNotification";
inline constexpr const char* kMenuControllerDidHideMenuNotification = "UIMenuControllerDidHideMenuNotification";

// A custom command: its title and the action the responder is asked to perform ("copyed:").
struct MenuItem {
  std::string title;
  std::string action;
  bool operator==(const MenuItem&) const = default;
};

// A view that takes commands of the edit menu.
class EditMenuResponder {
 public:
  virtual ~EditMenuResponder() = default;
  virtual bool canPerformAction(const std::string& action) = 0;
  virtual void performAction(const std::string& action) = 0;
};

class MenuController {
 public:
  static MenuController& shared();

  const std::vector<MenuItem>& menuItems() const { return items_; }
  void setMenuItems(std::vector<MenuItem> items);
  // `rect` is in `view`'s coordinates; the view is not kept alive.
  void setTargetRect(const Rect& rect, View& view);
  const Rect& targetRect() const { return targetRect_; }
  std::shared_ptr<View> targetView() const { return target_.lock(); }

  bool isMenuVisible() const { return visible_; }
  // Showing needs a target whose responder can perform at least one command; otherwise nothing shows.
  void setMenuVisible(bool visible, bool animated = false);
  // The commands as they show (empty while hidden).
  std::vector<MenuItem> visibleItems() const;
  // A person chooses the command of that title; false when the menu shows none such.
  bool chooseItem(const std::string& title);
  // The drawn menu while it shows in a window; null otherwise.
  std::shared_ptr<EditMenuView> menuView() const { return view_; }

 private:
  friend class platform::Process;
  friend class EditMenuView;
  MenuController() = default;
  EditMenuResponder* responder() const;
  std::vector<MenuItem> commands() const;
  void post(const char* name);
  // Draws the menu anew for the commands and the target as they are now; takes it away while hidden.
  void refreshView();
  // The drawn menu's layout pass: it keeps to the target, and the menu hides once the target is off screen.
  void followTarget(EditMenuView& view);

  std::vector<MenuItem> items_;
  Rect targetRect_;
  std::weak_ptr<View> target_;
  bool visible_ = false;
  std::shared_ptr<EditMenuView> view_;
};

}  // namespace ui
