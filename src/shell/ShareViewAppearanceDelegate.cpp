/*
 * Styles the sharing screens' navigation bar as the app's. It chooses the background picture from
 * the device kind and the orientation, both before a screen shows and again after it rotates. On a
 * pad, before display, it also replaces the title with a white, gray-shadowed label of the
 * controller's title.
 */
#include "shell/ShareViewAppearanceDelegate.h"

#include "platform/device/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"

namespace {

// Only 3 and 4 count as landscape. Every other value, the default 1 included, is treated as
// portrait.
bool isLandscape(int orientation) {
  return orientation == ShareViewAppearanceDelegate::kLandscapeLeft ||
         orientation == ShareViewAppearanceDelegate::kLandscapeRight;
}

void setBarBackground(ui::ViewController& controller, int orientation) {
  auto stack = controller.navigationController();
  // A screen outside a navigation stack has no bar to style, so nothing changes.
  if (!stack) return;
  auto& device = platform::Device::current();
  std::string name;
  if (device.userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad) {
    name = isLandscape(orientation) ? "iPadLandscapeNavigationBarBG" : "iPadNavigationBarBG";
  } else if (!isLandscape(orientation)) {
    name = "iPhoneNavigationBarBG";
  } else {
    // On a phone in landscape, only a screen height of exactly 568 points picks the "-568h"
    // picture. Any other height gets the plain landscape one.
    name =
        device.screenBounds().height == 568 ? "iPhoneLandscapeNavigationBarBG-568h" : "iPhoneLandscapeNavigationBarBG";
  }
  stack->navigationBar().setBackgroundImage(ui::Image::named(name));
}

}  // namespace

void ShareViewAppearanceDelegate::viewOnWillDisplay(ui::ViewController& controller, int /*shareType*/,
                                                    int orientation) {
  if (platform::Device::current().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad) {
    auto label = std::make_shared<ui::Label>();
    label->setBackgroundColor(ui::Color::clearColor());
    label->setTextColor(ui::Color::whiteColor());
    label->setShadowColor(ui::Color::grayColor());
    label->setFont(ui::Font::systemFont(22));
    label->setText(controller.title());
    // The text is set first so sizeToFit can fit the label to it. Later title changes do not reach
    // this label.
    label->sizeToFit();
    controller.navigationItem().setTitleView(label);
  }
  setBarBackground(controller, orientation);
}

void ShareViewAppearanceDelegate::didRotateFromInterfaceOrientation(ui::ViewController& controller, int orientation,
                                                                    int /*shareType*/) {
  setBarBackground(controller, orientation);
}
