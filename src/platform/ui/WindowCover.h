// What lies over the screens of a window: the topmost view laid over the whole window above the screens' own
// views (an action sheet, an alert, a panel or a pop-up over its dimming mask), and how a person closes it
// without choosing anything: its cancel button, or a tap on its bare mask. A progress HUD is waited out, not
// closed, and is no cover here. The `velmo` program's `back` closes a cover so, and a tap refused under one names
// it. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Interaction.h"

namespace ui {

class Control;
class View;
class Window;

struct WindowCover {
  std::shared_ptr<View> view;
  // What closes it as a cancel does: an alert's or an action sheet's cancel button when it says "取消" or
  // "关闭" or is the only button, else a button of it that says so; null when it has none.
  std::shared_ptr<Control> cancelButton;
  // A point of its bare mask (its own coordinates) when a tap there closes it.
  std::optional<Point> maskPoint;

  // What it is and what closes it, for a person: `the action sheet "性别" (0,0,320,568), which its 取消 closes`.
  std::string description() const;
  // Closes it as its cancel button, or else its mask, would; when it has neither, says so and what it asks for.
  ActionResult close() const;
};

// The cover over the window's screens; none when nothing covers them.
std::optional<WindowCover> coverOver(Window& window);
// The cover that `view` lies in; none when it lies in none.
std::optional<WindowCover> coverHolding(View& view);

}  // namespace ui
