/*
 * Shared helpers for the account forms, none of which keeps state. The loading HUD is taken from
 * the application delegate when it has one. Otherwise a single HUD tagged with kFallbackSpinnerId
 * is kept on the key window and found again by that tag on every call. The editing helpers act
 * only on a text input inside the given root. The move helper animates a vertical frame shift.
 */
#include "accounts/AccountForms.h"

#include "platform/device/Device.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"

namespace account_forms {

namespace {

constexpr const char* kFallbackSpinnerId = "accounts.spinner";
constexpr double kMoveDuration = 0.25;

}  // namespace

std::shared_ptr<ui::ProgressHUD> spinner() {
  if (auto delegate = AppDelegate::shared()) {
    if (auto shared = delegate->spinner()) return shared;
  }
  auto window = ui::Application::shared().keyWindow();
  if (!window) return nullptr;
  // Searching by the tag reuses the HUD made on an earlier call instead of stacking a new one each
  // time. Bringing it to the front keeps it above any views added since.
  for (const auto& hud : ui::ProgressHUD::allHUDsForView(*window)) {
    if (hud->accessibilityIdentifier() == kFallbackSpinnerId) {
      window->bringSubviewToFront(*hud);
      return hud;
    }
  }
  auto hud = std::make_shared<ui::ProgressHUD>(*window);
  hud->setAccessibilityIdentifier(kFallbackSpinnerId);
  window->addSubview(hud);
  return hud;
}

void endEditing(ui::View& root) {
  auto responder = ui::Keyboard::shared().firstResponder();
  // A text input outside `root`, or no first responder at all, leaves the keyboard as it is.
  if (!responder || !responder->isDescendantOf(root)) return;
  if (auto* input = dynamic_cast<ui::TextInput*>(responder.get())) input->resignFirstResponder();
}

void endEditingOnBackgroundTap(const std::shared_ptr<ui::View>& root) {
  auto backgroundTap = std::make_shared<ui::TapGestureRecognizer>();
  std::weak_ptr<ui::View> weakRoot = root;
  // The handler holds the form only weakly, so it never keeps the form alive. Once the form is
  // gone a tap does nothing.
  backgroundTap->addTarget([weakRoot](ui::GestureRecognizer&) {
    if (auto form = weakRoot.lock()) endEditing(*form);
  });
  root->addGestureRecognizer(backgroundTap);
}

bool isSmallScreen() {
  const auto mode = platform::Device::current().screenCurrentMode();
  // A device that reports no screen mode counts as not small.
  return mode && *mode == platform::DeviceSize{640, 960};
}

void moveView(ui::View& view, double dy) {
  std::weak_ptr<ui::View> weak = view.weak_from_this();
  ui::View::animate(kMoveDuration, 0, ui::AnimationOptions::BeginFromCurrentState, [weak, dy] {
    auto moved = weak.lock();
    if (!moved) return;
    // The frame is read inside the animation block, so moves add up: two calls with -100 shift the
    // view by -200.
    ui::Rect frame = moved->frame();
    frame.origin.y += dy;
    moved->setFrame(frame);
  });
}

}  // namespace account_forms
