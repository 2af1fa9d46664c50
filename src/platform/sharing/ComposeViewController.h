// What the device's e-mail and text-message composers have in common: a full-screen sheet with a bar that
// holds the composer's title and its buttons, and the body under it. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace platform::sharing {

class ComposeViewController : public ui::ViewController {
 public:
  static constexpr double kBarHeight = 64;

  void loadView() override;
  // The part of the view under the bar.
  ui::Rect contentFrame() const;
  // Whether the person has already sent, saved or cancelled: a composer finishes once.
  bool isFinished() const { return finished_; }

 protected:
  explicit ComposeViewController(std::string sheetTitle) : sheetTitle_(std::move(sheetTitle)) {}
  enum class BarSide { Left, Right };
  // A bar button, the `slot`-th from that side's edge. Its action runs only while the composer is not finished.
  std::shared_ptr<ui::Button> addBarButton(const std::string& title, const std::string& accessibilityId, BarSide side,
                                           int slot, std::function<void()> action);
  // Marks the composer finished; false when it already was.
  bool finish();

 private:
  std::string sheetTitle_;
  std::shared_ptr<ui::View> bar_;
  bool finished_ = false;
};

}  // namespace platform::sharing
