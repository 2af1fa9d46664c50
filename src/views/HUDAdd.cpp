/*
 * Both entry points turn a null view into the key window and return quietly when there is none.
 * show builds a custom-view HUD with an icon from the HUD bundle and schedules its own animated
 * hide; showMessag keeps the default mode, dims the background and returns the HUD for the caller
 * to hide.
 */
#include "views/HUDAdd.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

namespace hud_add {
namespace {

constexpr double kShowSeconds = 0.7;

ui::View* viewOrKeyWindow(ui::View* view) {
  return view != nullptr ? view : ui::Application::shared().keyWindow().get();
}

}  // namespace

void show(const std::string& text, const std::string& icon, ui::View* view) {
  view = viewOrKeyWindow(view);
  if (view == nullptr) return;
  auto hud = ui::ProgressHUD::showHUDAddedTo(*view, true);
  hud->setLabelText(text);
  ui::ImagePtr image;
  // A missing bundle or image leaves image null rather than failing.
  if (auto icons = platform::Bundle::main().bundleNamed("ProgressHUD.bundle")) image = ui::Image::named(icon, *icons);
  // An empty image view still fills the custom-view slot, so the HUD shows text alone.
  hud->setCustomView(image ? std::make_shared<ui::ImageView>(image) : std::make_shared<ui::ImageView>());
  hud->setMode(ui::ProgressHUDMode::CustomView);
  hud->setRemoveFromSuperViewOnHide(true);
  // Hides with animation after kShowSeconds; removal on hide then detaches it from the view.
  hud->hide(true, kShowSeconds);
}

void showSuccess(const std::string& text, ui::View* view) { show(text, "success.png", view); }

void showError(const std::string& text, ui::View* view) { show(text, "error.png", view); }

std::shared_ptr<ui::ProgressHUD> showMessag(const std::string& text, ui::View* view) {
  view = viewOrKeyWindow(view);
  // Callers must handle the null result when no view can hold the HUD.
  if (view == nullptr) return nullptr;
  auto hud = ui::ProgressHUD::showHUDAddedTo(*view, true);
  hud->setLabelText(text);
  hud->setRemoveFromSuperViewOnHide(true);
  hud->setDimBackground(true);
  return hud;
}

}  // namespace hud_add
