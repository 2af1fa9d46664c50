// The edit menu as the phone draws it: a dark rounded bar of the commands' titles, thin lines between them, with
// a small arrow pointing at the target, standing over the target or, where there is no room above, under it.
// Each command is a button a person taps. The menu controller makes it and puts it in the target's window.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/View.h"

namespace ui {

class EditMenuView : public View {
 public:
  static constexpr double kBarHeight = 36;
  static constexpr double kArrowHeight = 9;
  static constexpr double kItemPadding = 12;
  static constexpr double kFontSize = 14;
  // Room kept between the bar and the window's edges; the status bar's strip at the top.
  static constexpr double kEdgeMargin = 4;
  static constexpr double kTopMargin = 20;

  // `choose` is called with a command's title when its button is tapped.
  EditMenuView(const std::vector<MenuItem>& items, std::function<void(const std::string&)> choose);

  // Stands over `target` (window coordinates) within `bounds` (the window's), or under it when the bar does not
  // fit above; centred on it, moved in from the edges.
  void placeAt(const Rect& target, const Rect& bounds);
  // Whether the arrow points down (the bar stands over the target).
  bool standsAbove() const { return above_; }
  // The button of the command of that title; null when the menu shows none.
  std::shared_ptr<Button> buttonFor(const std::string& title) const;

  void drawRect(GraphicsContext& context, const Rect& rect) override;
  // Follows the target on every pass, as the phone's menu keeps to it, and goes when the target leaves the screen.
  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<Button>> buttons_;
  bool above_ = true;
  double arrowX_ = 0;
};

}  // namespace ui
