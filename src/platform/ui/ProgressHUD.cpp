/*
 * A HUD view that builds its bezel, spinner and labels once and lays them out as a centred column
 * on each layout pass. show() and hide() fade the alpha. A generation counter ties each hide's
 * animation completion to the latest show or hide call, so a stale fade-out cannot finish a HUD
 * that was shown again. done() removes the view when asked and runs the completion block. The
 * static helpers find HUDs among a view's direct subviews.
 */
#include "platform/ui/ProgressHUD.h"

#include <algorithm>
#include <chrono>

#include "platform/runtime/Process.h"

namespace ui {

ProgressHUD::ProgressHUD(const View& view) : ProgressHUD(view.bounds()) {}

ProgressHUD::ProgressHUD(Rect frame)
    : View(frame),
      bezel_(std::make_shared<View>()),
      spinner_(std::make_shared<ActivityIndicator>(ActivityIndicatorStyle::WhiteLarge)),
      label_(std::make_shared<Label>()),
      details_(std::make_shared<Label>()) {
  // Starts fully transparent until show() fades it in.
  setAlpha(0);
  bezel_->setBackgroundColor(Color::blackColor().withAlpha(0.8));
  bezel_->setCornerRadius(10);
  label_->setFont(Font::boldSystemFont(16));
  label_->setTextColor(Color::whiteColor());
  label_->setTextAlignment(TextAlignment::Center);
  details_->setFont(Font::boldSystemFont(12));
  details_->setTextColor(Color::whiteColor());
  details_->setTextAlignment(TextAlignment::Center);
  details_->setNumberOfLines(0);
  // The indices 0 to 3 stack the bezel beneath the spinner and labels.
  addPrivateSubview(bezel_, 0);
  addPrivateSubview(spinner_, 1);
  addPrivateSubview(label_, 2);
  addPrivateSubview(details_, 3);
  spinner_->startAnimating();
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo(View& view, bool animated) {
  auto hud = std::make_shared<ProgressHUD>(view);
  // Set before adding, so the matching hide takes the HUD out of `view`.
  hud->setRemoveFromSuperViewOnHide(true);
  view.addSubview(hud);
  hud->show(animated);
  return hud;
}

std::vector<std::shared_ptr<ProgressHUD>> ProgressHUD::allHUDsForView(const View& view) {
  std::vector<std::shared_ptr<ProgressHUD>> huds;
  for (const auto& child : view.subviews()) {
    if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(child)) huds.push_back(hud);
  }
  return huds;
}

bool ProgressHUD::hideHUDForView(View& view, bool animated) {
  auto huds = allHUDsForView(view);
  if (huds.empty()) return false;
  // The last HUD in subview order is the topmost. It is marked for removal, as in
  // hideAllHUDsForView.
  huds.back()->setRemoveFromSuperViewOnHide(true);
  huds.back()->hide(animated);
  return true;
}

size_t ProgressHUD::hideAllHUDsForView(View& view, bool animated) {
  auto huds = allHUDsForView(view);
  for (auto& hud : huds) {
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(animated);
  }
  return huds.size();
}

void ProgressHUD::setMode(ProgressHUDMode mode) {
  mode_ = mode;
  setNeedsLayout();
}

const std::string& ProgressHUD::labelText() const { return label_->text(); }

void ProgressHUD::setLabelText(std::string text) {
  label_->setText(std::move(text));
  setNeedsLayout();
}

const std::string& ProgressHUD::detailsLabelText() const { return details_->text(); }

void ProgressHUD::setDetailsLabelText(std::string text) {
  details_->setText(std::move(text));
  setNeedsLayout();
}

void ProgressHUD::setCustomView(std::shared_ptr<View> view) {
  if (customView_) customView_->removeFromSuperview();
  customView_ = std::move(view);
  if (customView_) addSubview(customView_);
  setNeedsLayout();
}

void ProgressHUD::setDimBackground(bool dim) {
  dimBackground_ = dim;
  setBackgroundColor(dim ? Color::blackColor().withAlpha(0.5) : Color::clearColor());
}

void ProgressHUD::show(bool animated) {
  // Bumping the generation voids any pending hide completion, so showing during a fade-out keeps
  // the HUD up.
  ++generation_;
  showing_ = true;
  setHidden(false);
  if (animated) {
    View::animate(kAnimationDuration, [this] { setAlpha(1); });
  } else {
    setAlpha(1);
  }
}

void ProgressHUD::hide(bool animated) {
  // A second hide, or a hide before any show, does nothing, so done() runs once per show.
  if (!showing_) return;
  showing_ = false;
  const unsigned generation = ++generation_;
  if (animated) {
    // Capturing self keeps the HUD alive until the fade finishes, even if every other owner lets
    // go.
    auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
    View::animate(
        kAnimationDuration, [this] { setAlpha(0); },
        [self, generation](bool) {
          // The hide took generation 2. If a show bumps it to 3 before the fade ends, 3 ≠ 2 and
          // done() is skipped.
          if (self->generation_ == generation) self->done();
        });
  } else {
    setAlpha(0);
    done();
  }
}

void ProgressHUD::hide(bool animated, double delay) {
  auto self = std::static_pointer_cast<ProgressHUD>(shared_from_this());
  auto wait = std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(delay));
  // Nothing is checked now. When the task runs, hide() ignores it if the HUD is no longer showing.
  platform::Process::current().mainLoop().postAfter(wait, [self, animated] { self->hide(animated); });
}

void ProgressHUD::done() {
  // The superview may hold the last owning reference, so this keeps the HUD alive across
  // removeFromSuperview and the block.
  auto keep = weak_from_this().lock();
  setAlpha(0);
  if (removeOnHide_) removeFromSuperview();
  // Runs a copy, so a block that replaces the completion does not destroy itself mid-call.
  if (auto block = completion_) block();
}

void ProgressHUD::layoutSubviews() {
  const Rect b = bounds();
  // Content may use the bounds less two margins on each side: 320 points wide leaves 240.
  const double maxWidth = std::max(0.0, b.width() - 4 * kMargin);
  std::shared_ptr<View> indicator;
  if (mode_ == ProgressHUDMode::Indeterminate) indicator = spinner_;
  if (mode_ == ProgressHUDMode::CustomView) indicator = customView_;
  // Text mode has no indicator, so both the spinner and any custom view are hidden.
  spinner_->setHidden(indicator != spinner_);
  if (customView_) customView_->setHidden(indicator != customView_);

  Size indicatorSize = indicator ? indicator->bounds().size : Size{};
  // The label is measured on one line and then capped in width, while the details wrap within
  // maxWidth. Empty texts measure zero and are hidden below.
  Size labelSize = label_->text().empty() ? Size{} : label_->sizeThatFits({0, 0});
  labelSize.width = std::min(labelSize.width, maxWidth);
  Size detailsSize = details_->text().empty() ? Size{} : details_->sizeThatFits({maxWidth, 0});
  label_->setHidden(labelSize.height == 0);
  details_->setHidden(detailsSize.height == 0);

  double contentWidth = std::max({indicatorSize.width, labelSize.width, detailsSize.width});
  double contentHeight = indicatorSize.height;
  // The 4-point gap goes only between parts that exist. An indicator 40 high plus a label 20 high
  // gives 64, and with the margins a panel 104 high.
  if (labelSize.height > 0) contentHeight += (contentHeight > 0 ? 4 : 0) + labelSize.height;
  if (detailsSize.height > 0) contentHeight += (contentHeight > 0 ? 4 : 0) + detailsSize.height;
  Size panel{contentWidth + 2 * kMargin, contentHeight + 2 * kMargin};
  // The panel is centred in the HUD's bounds, and its width is the widest part plus the margins.
  Rect bezel(b.midX() - panel.width / 2, b.midY() - panel.height / 2, panel.width, panel.height);
  bezel_->setFrame(bezel);

  // The parts stack from the panel's top margin down, each centred horizontally.
  double y = bezel.minY() + kMargin;
  if (indicator) {
    indicator->setFrame({b.midX() - indicatorSize.width / 2, y, indicatorSize.width, indicatorSize.height});
    y += indicatorSize.height + 4;
  }
  if (labelSize.height > 0) {
    label_->setFrame({b.midX() - labelSize.width / 2, y, labelSize.width, labelSize.height});
    y += labelSize.height + 4;
  }
  if (detailsSize.height > 0) {
    details_->setFrame({b.midX() - detailsSize.width / 2, y, detailsSize.width, detailsSize.height});
  }
}

std::string ProgressHUD::visibleText() const {
  // Joins the two labels with a newline only when both have text.
  if (details_->text().empty()) return label_->text();
  if (label_->text().empty()) return details_->text();
  return label_->text() + "\n" + details_->text();
}

}  // namespace ui
