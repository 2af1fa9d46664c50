/*
 * Provides the shared screen behaviour. viewDidLoad sets the grey background and, on every screen
 * but the first of its stack, drops extended layout on 7.0 and later and adds the back button.
 * barButton binds a member hook through a weak reference, so a tap after the screen is released
 * does nothing. The back initialisers also make this screen the delegate of the back-swipe
 * recogniser. HUDs come in two kinds: per-view ones made anew on each call, and one window-wide
 * HUD kept in progressHUD_.
 */
#include "views/BaseViewController.h"

#include <cctype>

#include "Utils/StringUtils.h"
#include "platform/device/Device.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

constexpr const char* kBackImage = "ic_actionbar_back.png";
constexpr const char* kCloseImage = "ic_actionbar_delete";
constexpr const char* kLoadingText = "加载中...";

// Compares versions the way a numeric text search does: runs of digits by their value, other characters as
// they are.
int compareVersions(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  // Example: "7.0" against "10.0" compares the digit runs 7 and 10, and the shorter run is
  // smaller, so the result is −1.
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ei = i;
      size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      std::string_view da = a.substr(i, ei - i);
      std::string_view db = b.substr(j, ej - j);
      while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
      while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
      // Comparing run lengths first orders numbers of any size without converting them, so nothing
      // can overflow.
      if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
      if (int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
    } else {
      // Non-digit characters, and a digit met against a non-digit, are compared as plain
      // characters.
      if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
      ++i;
      ++j;
    }
  }
  // With an equal prefix, the longer string is greater: "7.0.1" > "7.0".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool systemAtLeast7() { return compareVersions(platform::Device::current().systemVersion(), "7.0") >= 0; }

}  // namespace

void BaseViewController::viewDidLoad() {
  // The components are taken at single precision, as the colour was first written.
  const double grey = static_cast<float>(245.0 / 255.0);
  view()->setBackgroundColor(ui::Color::rgba(grey, grey, grey, 1));
  // The first screen of a stack gets no back button.
  if (!isFirstScreen()) {
    if (systemAtLeast7()) setEdgesForExtendedLayout(ui::RectEdge::None);
    initBackButton();
  }
}

bool BaseViewController::isFirstScreen() const {
  auto navigation = navigationController();
  // No navigation controller, or an empty stack, counts as the first screen.
  if (!navigation || navigation->viewControllers().empty()) return true;
  return navigation->viewControllers().front().get() == this;
}

bool BaseViewController::hidesBottomBarWhenPushed() const {
  auto navigation = navigationController();
  // Without a navigation controller the answer is yes.
  return !(navigation && navigation->topViewController().get() == this);
}

ui::StatusBarStyle BaseViewController::preferredStatusBarStyle() const {
  // Light on 7.0 and later, default below.
  return systemAtLeast7() ? ui::StatusBarStyle::LightContent : ui::StatusBarStyle::Default;
}

void BaseViewController::didReceiveMemoryWarning() { ui::ViewController::didReceiveMemoryWarning(); }

std::shared_ptr<ui::Button> BaseViewController::barButton(ui::Rect frame, void (BaseViewController::*action)()) {
  auto button = std::make_shared<ui::Button>(frame, ui::ButtonType::Custom);
  // A weak reference, so the button does not keep the screen alive.
  std::weak_ptr<ui::ViewController> weak = weak_from_this();
  button->addTarget(ui::ControlEvents::TouchUpInside, [weak, action](ui::Control&) {
    // Calls through the pointer to member; the clicked methods forward to the virtual hooks, so a
    // subclass's overrides run.
    if (auto self = std::static_pointer_cast<BaseViewController>(weak.lock())) ((*self).*action)();
  });
  return button;
}

void BaseViewController::keepBackSwipe() {
  auto navigation = navigationController();
  // Does nothing without a navigation controller or its recogniser.
  if (!navigation || !navigation->interactivePopGestureRecognizer()) return;
  if (auto self = std::static_pointer_cast<BaseViewController>(weak_from_this().lock())) {
    // Replaces whatever delegate the recogniser had; the GestureRecognizerDelegate base lets this
    // screen take that role.
    navigation->interactivePopGestureRecognizer()->setDelegate(self);
  }
}

void BaseViewController::initBackButton() {
  // 64 × 44 touch area, with the image pulled 48 points toward the left edge.
  backButton_ = barButton({0, 0, 64, 44}, &BaseViewController::backButtonClicked);
  backButton_->setImage(ui::Image::named(kBackImage), ui::ControlState::Normal);
  backButton_->setImageEdgeInsets({0, -48, 0, 0});
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(backButton_));
  keepBackSwipe();
}

void BaseViewController::initLeftButtonWithImage(const std::string& imageName) {
  // Unlike initBackButton, this neither stores the button in backButton_ nor calls keepBackSwipe.
  auto button = barButton({0, 0, 64, 44}, &BaseViewController::backButtonClicked);
  button->setImage(ui::Image::named(imageName), ui::ControlState::Normal);
  button->setImageEdgeInsets({0, -48, 0, 0});
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(button));
}

void BaseViewController::initBackButtonWithCloseButton() {
  // 88 wide, holding the two 44-wide buttons side by side.
  auto holder = std::make_shared<ui::View>(ui::Rect(0, 0, 88, 44));
  holder->setBackgroundColor(ui::Color::clearColor());
  backButton_ = barButton({0, 0, 44, 44}, &BaseViewController::backButtonClicked);
  backButton_->setImage(ui::Image::named(kBackImage), ui::ControlState::Normal);
  backButton_->setImageEdgeInsets({0, -28, 0, 0});
  closeButton_ = barButton({44, 0, 44, 44}, &BaseViewController::closeButtonClicked);
  closeButton_->setImage(ui::Image::named(kCloseImage), ui::ControlState::Normal);
  closeButton_->setImageEdgeInsets({0, -28, 0, 0});
  holder->addSubview(backButton_);
  holder->addSubview(closeButton_);
  navigationItem().setLeftBarButtonItem(std::make_shared<ui::BarButtonItem>(holder));
  keepBackSwipe();
}

void BaseViewController::initRightButtonWithTitle(const std::string& title, const ui::Color& color,
                                                  const ui::Font& font) {
  rightButton_ = barButton({0, 0, 74, 44}, &BaseViewController::rightButtonClicked);
  rightButton_->setTitle(title, ui::ControlState::Normal);
  rightButton_->setTitleColor(color, ui::ControlState::Normal);
  rightButton_->titleLabel()->setFont(font);
  // Title pushed 28 points right inside the 74-wide button.
  rightButton_->setTitleEdgeInsets({0, 28, 0, 0});
  navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(rightButton_));
}

void BaseViewController::initRightButtonWithTitle(const std::string& title, const ui::Color& color) {
  initRightButtonWithTitle(title, color, ui::Font::boldSystemFont(14));
}

void BaseViewController::initRightButtonWithTitle(const std::string& title) {
  initRightButtonWithTitle(title, ui::Color::whiteColor());
}

void BaseViewController::initRightButtonWithImage(const std::string& imageName) {
  rightButton_ = barButton({0, 0, 44, 44}, &BaseViewController::rightButtonClicked);
  rightButton_->setImage(ui::Image::named(imageName), ui::ControlState::Normal);
  // Image shifted 10 points right.
  rightButton_->setImageEdgeInsets({0, 10, 0, -10});
  navigationItem().setRightBarButtonItem(std::make_shared<ui::BarButtonItem>(rightButton_));
}

void BaseViewController::onTapLeftButton() {
  // Without a navigation controller nothing happens.
  if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void BaseViewController::startLoading(std::string_view text) {
  auto hud = ui::ProgressHUD::showHUDAddedTo(*view(), true);
  // Trimming only decides whether to fall back to the default text; a non-empty text is shown
  // untrimmed, so "  Saving " keeps its spaces, while "   " shows the default.
  std::string trimmed = string_utils::trim(text);
  hud->setLabelText(trimmed.empty() ? std::string(kLoadingText) : std::string(text));
}

void BaseViewController::startLoading() { ui::ProgressHUD::showHUDAddedTo(*view(), true); }

// Also hides HUDs from either startLoading call.
void BaseViewController::stopLoading() { ui::ProgressHUD::hideAllHUDsForView(*view(), true); }

void BaseViewController::showProgress(bool show) {
  // Made once and reused on every later call.
  if (!progressHUD_) {
    std::shared_ptr<ui::Window> window = ui::Application::shared().appWindow();
    if (window) {
      progressHUD_ = std::make_shared<ui::ProgressHUD>(*window);
      window->addSubview(progressHUD_);
      window->bringSubviewToFront(*progressHUD_);
    } else {
      // Without a window the HUD is made unattached and still kept for reuse.
      progressHUD_ = std::make_shared<ui::ProgressHUD>();
    }
  }
  if (show) {
    // The label is set again on every show.
    progressHUD_->setLabelText(kLoadingText);
    progressHUD_->show(true);
  } else {
    progressHUD_->hide(true);
  }
}
