/*
 * Builds the main tab bar from the bundle table TabBarConfig. viewDidLoad reads the array,
 * initTabBarController makes one navigation stack per entry around a screen from the registry, and
 * setupNavigationBar sets the app-wide bar looks and applies them to those stacks. The order
 * matters: the stacks must exist before setupNavigationBar walks them, and the tab item looks must
 * be set before the items are made.
 */
#include "shell/MainTabBarController.h"

#include "core/session/DeviceHelper.h"
#include "platform/bundle/Bundle.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "views/BaseViewController.h"
#include "views/ColorGenerateImage.h"
#include "views/ScreenRegistry.h"

namespace {

std::string textOf(const platform::PlistValue& entry, std::string_view key) {
  const platform::PlistValue* value = entry.find(key);
  // A missing key, or a value that is not a string, gives an empty string.
  return value && value->asString() ? *value->asString() : std::string();
}

}  // namespace

ui::Color MainTabBarController::barColor() { return ui::Color::rgb255(31, 41, 42); }

ui::Color MainTabBarController::selectedTitleColor() { return ui::Color::rgb255(85, 183, 0); }

void MainTabBarController::viewDidLoad() {
  ui::TabBarController::viewDidLoad();
  // Cleared first so that a second load does not append. A missing table, or one that is not an
  // array, leaves no tabs.
  configArray_.clear();
  if (auto table = platform::Bundle::main().propertyListResource("TabBarConfig", "plist"); table && table->isArray()) {
    configArray_ = table->items();
  }
  initTabBarController();
  setupNavigationBar();
}

void MainTabBarController::initTabBarController() {
  // The title colours apply to the items made below, as the phone's appearance proxy does.
  auto& looks = ui::Appearance::shared().tabBarItem;
  looks.normalTitleColor = ui::Color::grayColor();
  looks.selectedTitleColor = selectedTitleColor();
  tabBar().setSelectedColor(selectedTitleColor());

  // On 7.0 and later the pressed image keeps its own colours instead of being tinted with the
  // selected colour.
  const bool originalSelectedImages = !DeviceHelper::systemVersionIsBelow("7.0");
  std::vector<std::shared_ptr<ui::ViewController>> tabs;
  for (const auto& entry : configArray_) {
    const std::string className = textOf(entry, "class");
    std::shared_ptr<ui::ViewController> root = ScreenRegistry::shared().make(className);
    // An unknown or empty class name still yields a tab, built around a plain BaseViewController
    // with the entry's title.
    if (!root) root = std::make_shared<BaseViewController>();
    root->setTitle(textOf(entry, "title"));
    auto stack = std::make_shared<ui::NavigationController>(root);
    auto& item = stack->tabBarItem();
    item.setTitle(textOf(entry, "title"));
    // An empty image name sets no image, and the item keeps whatever it had.
    if (auto normal = textOf(entry, "image_normal"); !normal.empty()) item.setImage(ui::Image::named(normal));
    if (auto pressed = textOf(entry, "image_pressed"); !pressed.empty()) {
      ui::ImagePtr image = ui::Image::named(pressed);
      if (image && originalSelectedImages)
        image = image->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysOriginal);
      item.setSelectedImage(std::move(image));
    }
    tabs.push_back(std::move(stack));
  }
  setViewControllers(std::move(tabs));
}

void MainTabBarController::setupNavigationBar() {
  auto& bar = ui::Appearance::shared().navigationBar;
  bar.titleColor = ui::Color::whiteColor();
  bar.titleFont = ui::Font::boldSystemFont(19);
  auto& searchButton = ui::Appearance::shared().searchBarButton;
  searchButton.titleColor = ui::Color::whiteColor();
  searchButton.titleShadowOffset = {0, 0};
  if (DeviceHelper::systemVersionIsBelow("7.0")) {
    bar.barStyle = ui::BarStyle::Default;
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::Default);
  } else {
    bar.barTintColor = barColor();
    bar.tintColor = ui::Color::whiteColor();
    bar.barStyle = ui::BarStyle::Black;
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
  }
  bar.shadowImage = std::make_shared<ui::Image>(ui::Bitmap(), 1);
  bar.backgroundImage = color::convertColorToImage(barColor());
  // Appearance settings reach bars made after they change. The stacks built in
  // initTabBarController already exist, so each bar is told to apply the new looks.
  for (const auto& tab : viewControllers()) {
    if (auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tab)) stack->navigationBar().applyAppearance();
  }
}
