/*
 * Shows an edit menu for a target rectangle in a target view, and runs its commands on the nearest
 * ancestor that answers them. Each change of target, items or visibility rebuilds the menu view
 * through refreshView and places it in the target's window. followTarget moves the menu with the
 * target or hides it. chooseItem hides the menu, then performs the chosen action.
 */
#include "platform/ui/MenuController.h"

#include "platform/runtime/Process.h"
#include "platform/ui/EditMenuView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {
namespace {

// Whether a person sees the view: in a window, neither it nor a view above it hidden.
bool onScreen(const View& view) {
  for (const View* v = &view; v != nullptr; v = v->superview().get()) {
    if (v->isHidden()) return false;
  }
  return view.window() != nullptr;
}

const std::vector<MenuItem>& standardCommands() {
  static const std::vector<MenuItem> commands = {
      {"剪切", "cut:"},    {"拷贝", "copy:"},      {"粘贴", "paste:"},
      {"选择", "select:"}, {"全选", "selectAll:"}, {"删除", "delete:"},
  };
  return commands;
}

}  // namespace

// One menu controller per current Process.
MenuController& MenuController::shared() { return platform::Process::current().singleton<MenuController>(); }

void MenuController::setTargetRect(const Rect& rect, View& view) {
  targetRect_ = rect;
  target_ = view.weak_from_this();
  refreshView();
}

void MenuController::setMenuItems(std::vector<MenuItem> items) {
  items_ = std::move(items);
  refreshView();
}

void MenuController::refreshView() {
  if (view_) {
    // The old view is always discarded, so each refresh builds a new one from the current
    // commands.
    view_->removeFromSuperview();
    view_.reset();
  }
  auto target = target_.lock();
  if (!visible_ || !target || !onScreen(*target)) return;
  auto window = target->window();
  view_ = std::make_shared<EditMenuView>(commands(),
                                         [](const std::string& title) { MenuController::shared().chooseItem(title); });
  view_->placeAt(target->convertRect(targetRect_, nullptr), window->bounds());
  window->addSubview(view_);
}

void MenuController::followTarget(EditMenuView& view) {
  auto target = target_.lock();
  // Ignored for any menu view but the current one, such as one already replaced.
  if (&view != view_.get()) return;
  if (!target || !onScreen(*target) || target->window() != view.window()) {
    setMenuVisible(false);
    return;
  }
  if (auto window = view.window()) view.placeAt(target->convertRect(targetRect_, nullptr), window->bounds());
}

EditMenuResponder* MenuController::responder() const {
  // The target itself is checked first, then each superview up the chain.
  for (auto v = target_.lock(); v; v = v->superview()) {
    if (auto* r = dynamic_cast<EditMenuResponder*>(v.get())) return r;
  }
  return nullptr;
}

std::vector<MenuItem> MenuController::commands() const {
  std::vector<MenuItem> shown;
  EditMenuResponder* r = responder();
  if (r == nullptr) return shown;
  // Standard commands come before custom items, and only those the responder can perform are kept.
  // There are none when no ancestor responds.
  for (const auto& c : standardCommands()) {
    if (r->canPerformAction(c.action)) shown.push_back(c);
  }
  for (const auto& c : items_) {
    if (r->canPerformAction(c.action)) shown.push_back(c);
  }
  return shown;
}

std::vector<MenuItem> MenuController::visibleItems() const { return visible_ ? commands() : std::vector<MenuItem>{}; }

void MenuController::post(const char* name) { platform::Process::current().notificationCenter().post(name); }

void MenuController::setMenuVisible(bool visible, bool) {
  if (visible == visible_) return;
  // An empty menu is never shown; the call then changes nothing and posts nothing.
  if (visible && commands().empty()) return;
  // Observers see the "will" notification before the state and view change, and the "did"
  // notification after.
  post(visible ? kMenuControllerWillShowMenuNotification : kMenuControllerWillHideMenuNotification);
  visible_ = visible;
  refreshView();
  post(visible ? kMenuControllerDidShowMenuNotification : kMenuControllerDidHideMenuNotification);
}

bool MenuController::chooseItem(const std::string& title) {
  if (!visible_) return false;
  auto target = target_.lock();  // the responder stays while it performs
  for (const auto& c : commands()) {
    if (c.title != title) continue;
    // The responder is found before hiding, while the target is still held. For duplicate titles,
    // the first match wins.
    EditMenuResponder* r = responder();
    setMenuVisible(false);
    if (r != nullptr) r->performAction(c.action);
    return true;
  }
  // Returns false when no shown command has that title.
  return false;
}

}  // namespace ui
