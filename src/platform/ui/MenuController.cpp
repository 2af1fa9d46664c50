#include "platform/ui/MenuController.h"

#include "platform/runtime/Process.h"
#include "platform/ui/View.h"

namespace ui {
namespace {

const std::vector<MenuItem>& standardCommands() {
  static const std::vector<MenuItem> commands = {
      {"剪切", "cut:"},    {"拷贝", "copy:"},      {"粘贴", "paste:"},
      {"选择", "select:"}, {"全选", "selectAll:"}, {"删除", "delete:"},
  };
  return commands;
}

}  // namespace

MenuController& MenuController::shared() { return platform::Process::current().singleton<MenuController>(); }

void MenuController::setTargetRect(const Rect& rect, View& view) {
  targetRect_ = rect;
  target_ = view.weak_from_this();
}

EditMenuResponder* MenuController::responder() const {
  for (auto v = target_.lock(); v; v = v->superview()) {
    if (auto* r = dynamic_cast<EditMenuResponder*>(v.get())) return r;
  }
  return nullptr;
}

std::vector<MenuItem> MenuController::commands() const {
  std::vector<MenuItem> shown;
  EditMenuResponder* r = responder();
  if (r == nullptr) return shown;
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
  if (visible && commands().empty()) return;
  post(visible ? kMenuControllerWillShowMenuNotification : kMenuControllerWillHideMenuNotification);
  visible_ = visible;
  post(visible ? kMenuControllerDidShowMenuNotification : kMenuControllerDidHideMenuNotification);
}

bool MenuController::chooseItem(const std::string& title) {
  if (!visible_) return false;
  auto target = target_.lock();  // the responder stays while it performs
  for (const auto& c : commands()) {
    if (c.title != title) continue;
    EditMenuResponder* r = responder();
    setMenuVisible(false);
    if (r != nullptr) r->performAction(c.action);
    return true;
  }
  return false;
}

}  // namespace ui
