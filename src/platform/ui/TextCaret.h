// The insertion caret of a text field or text view being edited: a thin bar in the input's tint colour, as high
// as its line, at the place the keys type. On the real clock it blinks on a timer of the process clock, shown
// again and held for a moment after every edit, as a phone's does; on the manual clock it stays shown, so that
// every picture a test takes shows where the keys type. Main thread.
#pragma once

#include <chrono>
#include <memory>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {
class Timer;
}

namespace ui {

class GraphicsContext;
class View;

class TextCaret {
 public:
  static constexpr double kWidth = 2;
  // Shown, then hidden, for this long each.
  static constexpr std::chrono::milliseconds kBlinkHalfPeriod{500};

  // `owner` is the input that draws the caret and holds it; it is told to draw again when the caret blinks.
  explicit TextCaret(View& owner);
  ~TextCaret();
  TextCaret(const TextCaret&) = delete;
  TextCaret& operator=(const TextCaret&) = delete;

  // Editing begins: the caret shows and starts blinking.
  void begin();
  // The text changed under the caret: it shows at once and holds before blinking again.
  void moved();
  // Editing ends: the caret goes and its timer with it.
  void end();

  bool isActive() const { return active_; }
  // Whether a picture now shows it: while editing, except in the hidden half of a blink.
  bool isShown() const { return active_ && lit_; }

  // The bar at the insertion point `at` (the top of the line) for a line `height` high, kept within `within`
  // horizontally; nothing while the caret is not shown.
  void draw(GraphicsContext& context, Point at, double height, const Rect& within) const;

 private:
  void schedule();
  void stopTimer();

  View& owner_;
  bool active_ = false;
  bool lit_ = false;
  std::shared_ptr<platform::Timer> timer_;
};

}  // namespace ui
