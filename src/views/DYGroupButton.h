// A row of equal buttons that behaves like a segmented control: a tap on a button other than the selected one
// paints it in the selected colour, the others in the normal colour, and reports the index to the delegate and
// then to the target and action. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Control.h"
#include "platform/ui/View.h"

class DYGroupButton;

class DYGroupButtenDelegate {
 public:
  virtual ~DYGroupButtenDelegate() = default;
  virtual void groupButton(DYGroupButton& /*group*/, long /*didSelected*/) {}
};

class DYGroupButton : public ui::View {
 public:
  // One button per title; nothing selected yet. The delegate is not kept alive.
  DYGroupButton(ui::Rect frame, const std::vector<std::string>& titles, const ui::Color& selectedColor,
                const ui::Color& normalColor, const std::shared_ptr<DYGroupButtenDelegate>& delegate);

  const ui::Color& selectedColor() const { return selectedColor_; }
  const ui::Color& normalColor() const { return normalColor_; }
  const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return buttons_; }
  std::shared_ptr<DYGroupButtenDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<DYGroupButtenDelegate>& delegate) { delegate_ = delegate; }
  // −1 while nothing is selected.
  long selectedIndex() const { return selectedIndex_; }

  // Selects the button of that index as a tap would; an index without a button does nothing.
  void defaultSelect(long index);
  // The receiver of the action on every new selection, with the group as argument; kept alive by the group.
  // A null target or action leaves the stored pair as it was; the events are not looked at.
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*action)(DYGroupButton&), ui::ControlEvents /*events*/) {
    if (!target || !action) return;
    target_ = target;
    action_ = [action](void* receiver, DYGroupButton& group) { (static_cast<T*>(receiver)->*action)(group); };
  }
  // The tap action of the buttons.
  void targetButtonClicked(ui::Button& sender);

 private:
  ui::Color selectedColor_;
  ui::Color normalColor_;
  std::vector<std::shared_ptr<ui::Button>> buttons_;
  std::shared_ptr<void> target_;
  std::function<void(void* receiver, DYGroupButton& group)> action_;
  std::weak_ptr<DYGroupButtenDelegate> delegate_;
  long selectedIndex_ = -1;
};
