#include "platform/ui/TextCaret.h"

#include <algorithm>

#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/View.h"

namespace ui {

TextCaret::TextCaret(View& owner) : owner_(owner) {}

TextCaret::~TextCaret() { stopTimer(); }

void TextCaret::begin() {
  active_ = true;
  moved();
}

void TextCaret::moved() {
  if (!active_) return;
  lit_ = true;
  owner_.setNeedsDisplay();
  schedule();
}

void TextCaret::end() {
  active_ = false;
  lit_ = false;
  stopTimer();
  owner_.setNeedsDisplay();
}

void TextCaret::schedule() {
  stopTimer();
  // A test steps its clock through animations and delays and takes pictures between the steps: a caret that
  // blinked there would show in some pictures and not in others, by no rule a person could see.
  auto* process = platform::Process::currentOrNull();
  if (process == nullptr || process->clock().isManual()) return;
  // The timer lives on the main loop until it is invalidated, which the caret does before it goes; the block
  // runs on that loop's thread, the caret's own.
  timer_ = platform::Timer::scheduledTimer(process->mainLoop(), kBlinkHalfPeriod, true, [this](platform::Timer&) {
    lit_ = !lit_;
    owner_.setNeedsDisplay();
  });
}

void TextCaret::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void TextCaret::draw(GraphicsContext& context, Point at, double height, const Rect& within) const {
  if (!isShown()) return;
  const double x = std::clamp(at.x, within.minX(), std::max(within.minX(), within.maxX() - kWidth));
  context.setFillColor(owner_.tintColor());
  context.fillRect({x, at.y, kWidth, height});
}

}  // namespace ui
