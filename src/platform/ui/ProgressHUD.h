// The progress HUD: a dark rounded panel with a spinner, a custom view or nothing above a label and a details
// label, covering its view (and taking its touches), the background optionally dimmed. It fades in and out
// over kAnimationDuration when animated, may hide itself after a delay and may leave its superview when hidden.
// Made with std::make_shared. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

enum class ProgressHUDMode { Indeterminate, CustomView, Text };

class ProgressHUD : public View {
 public:
  static constexpr double kAnimationDuration = 0.3;  // seconds
  static constexpr double kMargin = 20;

  // A HUD the size of `view`'s bounds (not yet added to it).
  explicit ProgressHUD(const View& view);
  explicit ProgressHUD(Rect frame = {});

  // A new HUD added on top of `view` and shown, removed from it when hidden.
  static std::shared_ptr<ProgressHUD> showHUDAddedTo(View& view, bool animated);
  // Hides the topmost HUD of `view`; false when it has none.
  static bool hideHUDForView(View& view, bool animated);
  // Hides every HUD of `view`; returns how many.
  static size_t hideAllHUDsForView(View& view, bool animated);
  // The HUDs among `view`'s direct subviews, in subview order.
  static std::vector<std::shared_ptr<ProgressHUD>> allHUDsForView(const View& view);

  ProgressHUDMode mode() const { return mode_; }
  void setMode(ProgressHUDMode mode);
  const std::string& labelText() const;
  void setLabelText(std::string text);
  const std::string& detailsLabelText() const;
  void setDetailsLabelText(std::string text);
  const std::shared_ptr<View>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<View> view);
  bool dimBackground() const { return dimBackground_; }
  void setDimBackground(bool dim);
  bool removeFromSuperViewOnHide() const { return removeOnHide_; }
  void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }
  // Runs once each time the HUD has finished hiding.
  void setCompletionBlock(std::function<void()> block) { completion_ = std::move(block); }

  void show(bool animated);
  void hide(bool animated);
  // Hides after `delay` seconds on the Process clock; the wait keeps the HUD alive.
  void hide(bool animated, double delay);
  // Shown and not hidden since.
  bool isShowing() const { return showing_; }
  // The dark panel holding the content.
  const std::shared_ptr<View>& bezel() const { return bezel_; }

  void layoutSubviews() override;
  std::string visibleText() const override;

 private:
  void done();

  ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
  std::shared_ptr<View> bezel_;
  std::shared_ptr<ActivityIndicator> spinner_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<Label> details_;
  std::shared_ptr<View> customView_;
  bool dimBackground_ = false;
  bool removeOnHide_ = false;
  bool showing_ = false;
  unsigned generation_ = 0;
  std::function<void()> completion_;
};

}  // namespace ui
