// Controls: views with a state (enabled, selected, highlighted) that send actions for control events. A touch
// is acted out as a finger would: down, perhaps out and back in, then up inside or outside. Main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum class ControlEvents : uint32_t {
  None = 0,
  TouchDown = 1u << 0,
  TouchDownRepeat = 1u << 1,
  TouchDragInside = 1u << 2,
  TouchDragOutside = 1u << 3,
  TouchDragEnter = 1u << 4,
  TouchDragExit = 1u << 5,
  TouchUpInside = 1u << 6,
  TouchUpOutside = 1u << 7,
  TouchCancel = 1u << 8,
  ValueChanged = 1u << 12,
  EditingDidBegin = 1u << 16,
  EditingChanged = 1u << 17,
  EditingDidEnd = 1u << 18,
  EditingDidEndOnExit = 1u << 19,
  AllTouchEvents = 0x00000FFFu,
  AllEditingEvents = 0x000F0000u,
  AllEvents = 0xFFFFFFFFu,
};
constexpr ControlEvents operator|(ControlEvents a, ControlEvents b) {
  return static_cast<ControlEvents>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool intersects(ControlEvents a, ControlEvents b) {
  return (static_cast<uint32_t>(a) & static_cast<uint32_t>(b)) != 0;
}

// A combination of state bits; Normal is none of them.
enum class ControlState : uint32_t { Normal = 0, Highlighted = 1u << 0, Disabled = 1u << 1, Selected = 1u << 2 };
constexpr ControlState operator|(ControlState a, ControlState b) {
  return static_cast<ControlState>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool contains(ControlState set, ControlState bit) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bit)) != 0;
}

enum class ContentHorizontalAlignment { Center, Left, Right, Fill };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
 public:
  using Action = std::function<void(Control& sender)>;

  explicit Control(Rect frame = {});

  // Actions run in the order they were added, for every event they were added for.
  void addTarget(ControlEvents events, Action action);
  // Calls `method` on `target` while the target lives; the control does not keep it alive.
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(), ControlEvents events) {
    std::weak_ptr<T> weak = target;
    addTarget(events, [weak, method](Control&) {
      if (auto t = weak.lock()) ((*t).*method)();
    });
  }
  template <class T>
  void addTarget(const std::shared_ptr<T>& target, void (T::*method)(Control&), ControlEvents events) {
    std::weak_ptr<T> weak = target;
    addTarget(events, [weak, method](Control& sender) {
      if (auto t = weak.lock()) ((*t).*method)(sender);
    });
  }
  // For a view wiring the controls it owns: `owner` must outlive the control.
  template <class T>
  void addTarget(T* owner, void (T::*method)(), ControlEvents events) {
    addTarget(events, [owner, method](Control&) { (owner->*method)(); });
  }
  void removeAllTargets() { targets_.clear(); }
  // Whether any action listens to one of the events.
  bool hasActions(ControlEvents events) const;
  void sendActionsForControlEvents(ControlEvents events);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  ControlState state() const;

  ContentHorizontalAlignment contentHorizontalAlignment() const { return horizontal_; }
  void setContentHorizontalAlignment(ContentHorizontalAlignment a) {
    horizontal_ = a;
    setNeedsLayout();
  }
  ContentVerticalAlignment contentVerticalAlignment() const { return vertical_; }
  void setContentVerticalAlignment(ContentVerticalAlignment a) {
    vertical_ = a;
    setNeedsLayout();
  }

  // A finger's touch at `location` (in the control's coordinates): down, moving out and in, lifting.
  void touchDown(Point location);
  void touchDragExit();
  void touchDragEnter();
  void touchUp(Point location);
  void touchCancel();
  bool isTracking() const { return tracking_; }

 protected:
  virtual void stateDidChange() {}
  // A touch lifted inside the control, before the touch-up-inside actions: value controls change here.
  virtual void touchEndedInside(Point) {}

 private:
  struct Target {
    ControlEvents events;
    Action action;
  };
  std::vector<Target> targets_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  bool tracking_ = false;
  bool inside_ = false;
  ContentHorizontalAlignment horizontal_ = ContentHorizontalAlignment::Center;
  ContentVerticalAlignment vertical_ = ContentVerticalAlignment::Center;
};

}  // namespace ui
