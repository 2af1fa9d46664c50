// The edit menu a long press opens (a chat bubble's: 转发, 复制 and the platform's 删除), and its commands.
#include <ostream>
#include <string>

#include "app/Program.h"
#include "app/ProgramParts.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/View.h"

namespace velmo_app {

void Program::longPress(const std::string& target) {
  if (target.empty()) {
    fail() << "cannot: say what to press, as longpress TEXT|#ID\n";
    return;
  }
  auto view = findTarget(target);
  if (!view) return;
  if (blockedByHud(*view)) {
    fail() << "cannot: " << target << " is blocked by the HUD\n";
    return;
  }
  // A press on a text that takes no touches of its own (a chat bubble's) is a press on what holds it.
  auto result = ui::longPress(*view);
  for (auto holder = view->superview(); !result.ok && holder; holder = holder->superview()) {
    if (ui::longPress(*holder).ok) result = ui::ActionResult::success();
  }
  if (!result.ok) {
    fail() << "cannot: " << result.why << "\n";
    return;
  }
  wait(0.5);
  printScreen();
  const auto& menu = ui::MenuController::shared();
  if (!menu.isMenuVisible()) {
    out_ << "no menu\n";
    return;
  }
  out_ << "menu:";
  for (const auto& item : menu.visibleItems()) out_ << " " << item.title;
  out_ << "\n";
}

void Program::chooseMenuItem(const std::string& title) {
  if (title.empty()) {
    fail() << "cannot: say which command of the menu, as menu ITEM\n";
    return;
  }
  if (const auto result = ui::tapMenuItem(title); !result.ok) {
    fail() << "cannot: " << result.why << "\n";
    return;
  }
  // A command may open a screen, or send something whose answer comes over the network.
  wait(1.0);
  printScreen();
}

}  // namespace velmo_app
