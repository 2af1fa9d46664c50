/*
 * Drives the scale-binding scan screen. viewDidLoad builds the camera preview, scan window, bar,
 * labels, dimmed frame and buttons, and viewWillAppear starts the capture and the bar's repeating
 * timer. A decoded frame reaches captureResult, which latches isResultGot_, stops the bar and
 * raises a tagged alert. clickedButtonAtIndex then moves by tag: from the binding code to parsing
 * the MAC, then to storing it in HealthManager and popping back, or back to scanning after a
 * refused code. An album picture goes through the image picker, a delayed task and
 * decodePhotoFromDevice to showDecoded. Timer and task callbacks hold the screen weakly, and the
 * destructor stops the timer, the pending decode and the camera.
 */
#include "health/ScanQRViewController.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "health/HealthManager.h"
#include "platform/device/Device.h"
#include "platform/media/Vibration.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "views/CustomToastView.h"
#include "views/UserAlerts.h"

namespace {

using platform::camera::BarcodeFormat;

// The application delegate's reachability; without one (a screen shown on its own) the device's own.
bool networkAvailable() {
  if (auto delegate = AppDelegate::shared()) return delegate->isNetworkAvailable();
  // Any reachability other than None counts as available.
  return platform::Device::current().reachability() != platform::NetworkReachability::None;
}

// The 640 × 1136 pixel screen, whose layout puts the scan window lower.
bool tallScreen() {
  const auto mode = platform::Device::current().screenCurrentMode();
  // With no current mode reported, the screen counts as not tall.
  return mode && mode->width == 640 && mode->height == 1136;
}

}  // namespace

std::shared_ptr<ScanQRViewController> ScanQRViewController::self() {
  // Buttons, delegates and callbacks get this shared pointer, or a weak one made from it, so the
  // screen must already be held by a shared_ptr.
  return std::static_pointer_cast<ScanQRViewController>(shared_from_this());
}

ScanQRViewController::~ScanQRViewController() {
  // Stops everything that could still call back into the screen: the bar's timer, a pending album
  // decode and the camera.
  if (timerScan_) timerScan_->invalidate();
  decodeTask_.cancel();
  if (capture_) capture_->stop();
}

void ScanQRViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  setTitle(kTitle);
  // Later methods use capture_ without a null check and rely on viewDidLoad having run first.
  capture_ = platform::camera::Capture::make();
  capture_->setCamera(platform::camera::CameraPosition::Back);
  capture_->setFocusMode(platform::camera::FocusMode::ContinuousAutoFocus);
  capture_->setRotation(90);
  capture_->layer()->setFrame(view()->bounds());
  capture_->layer()->setAccessibilityIdentifier("scan.preview");
  view()->addSubview(capture_->layer());

  // The window starts at its layout frame. buildFrame may lower it on the tall screen, and all
  // later code reads the window's place from this view's frame.
  scanRectView_ = std::make_shared<ui::View>(scanWindowFrame());
  scanRectView_->setBackgroundColor(ui::Color::clearColor());
  scanRectView_->setAccessibilityIdentifier("scan.window");
  // The bar is 3 points tall and spans the window's width; moveScanBar moves its centre inside the
  // window.
  imgviewScanBar_ = std::make_shared<ui::ImageView>(ui::Rect(0, 0, scanWindowFrame().width(), 3));
  imgviewScanBar_->setBackgroundColor(ui::Color::rgb255(112, 192, 113));
  imgviewScanBar_->setAccessibilityIdentifier("scan.bar");
  scanRectView_->addSubview(imgviewScanBar_);

  const double width = view()->bounds().width();
  // The view is made at the screen's size and then fitted under the navigation bar, which this screen always
  // shows: lay out for the height it will have.
  const double height = ui::Screen::mainBounds().height() - kNavigationBarBottom;
  // The buttons sit at the foot of the view whatever the screen's height; the hint goes above the scan window
  // and the album's result starts under the window (showDecoded sizes it for its text).
  const ui::Rect albumFrame(30, height - kButtonHeight - kButtonMargin, 120, kButtonHeight);
  const ui::Rect windowFrame = scanWindowFrame();
  // The result's top follows the window's shown bottom, so the tall-screen shift is added here
  // before buildFrame applies it to the window.
  const double resultY = windowFrame.maxY() + (tallScreen() ? kWindowShiftOnTallScreen : 0) + 4;
  // 4 points above the buttons; showDecoded never lets the result's foot pass this.
  decodedBottom_ = albumFrame.y() - 4;
  // Zero height: showDecoded sizes the label once it has text.
  decodedLabel_ = std::make_shared<ui::Label>(ui::Rect(20, resultY, width - 40, 0));
  decodedLabel_->setNumberOfLines(0);
  decodedLabel_->setTextColor(ui::Color::whiteColor());
  decodedLabel_->setFont(ui::Font::systemFont(13));
  decodedLabel_->setAccessibilityIdentifier("scan.decoded");
  // The hint sits 28 points above the window, clamped at the view's top.
  decodedLabel2_ = std::make_shared<ui::Label>(ui::Rect(20, std::max(0.0, windowFrame.y() - 28), width - 40, 20));
  decodedLabel2_->setTextColor(ui::Color::whiteColor());
  decodedLabel2_->setTextAlignment(ui::TextAlignment::Center);
  decodedLabel2_->setFont(ui::Font::systemFont(13));
  decodedLabel2_->setText("将二维码放入框内，即可自动扫描");
  // Raised above the preview, which was added first; buildFrame raises the labels again over the
  // dimmed frame.
  for (const auto& shown : {scanRectView_, std::static_pointer_cast<ui::View>(decodedLabel_),
                            std::static_pointer_cast<ui::View>(decodedLabel2_)}) {
    view()->addSubview(shown);
    view()->bringSubviewToFront(*shown);
  }
  // buildFrame reads the window's frame and both labels, so it must come after they are made.
  buildFrame();

  auto button = [&](ui::Rect frame, const char* title, const char* id, void (ScanQRViewController::*action)()) {
    auto made = std::make_shared<ui::Button>(frame);
    made->setTitle(title, ui::ControlState::Normal);
    made->setTitleColor(ui::Color::whiteColor(), ui::ControlState::Normal);
    made->setAccessibilityIdentifier(id);
    made->addTarget(self(), action, ui::ControlEvents::TouchUpInside);
    view()->addSubview(made);
  };
  button(albumFrame, "从相册选取", "scan.album", &ScanQRViewController::selectPicture);
  // The right button mirrors the left one, 30 points in from the right edge.
  button(ui::Rect(width - 150, albumFrame.y(), 120, kButtonHeight), "关闭相机", "scan.stop",
         &ScanQRViewController::backAction);
}

void ScanQRViewController::buildFrame() {
  const ui::Rect window = scanRectView_->frame();
  const bool tall = tallScreen();
  const double screenHeight = ui::Screen::mainBounds().height();
  // The dim views assume a 320-point-wide layout, with strips at x 0 to 40 and 280 to 320 around
  // the window's 240 points. On the tall screen the top strip ends 41 below the window's layout
  // top instead of 10, which is 31 lower.
  upView_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, tall ? window.y() + 41 : window.y() + 10));
  // Likewise 21 below the window's layout bottom instead of 10 above it, again 31 lower.
  const double downY = tall ? window.maxY() + 21 : window.maxY() - 10;
  // On the regular screen this strip ends exactly at the screen's bottom; on the tall one it runs
  // 31 past it.
  downView_ = std::make_shared<ui::View>(ui::Rect(0, downY, 320, screenHeight + 10 - window.maxY()));
  const double sideY = upView_->frame().maxY();
  // 230 is the window's 250 less two 10-point insets, starting where the top strip ends.
  leftView_ = std::make_shared<ui::View>(ui::Rect(0, sideY, 40, 230));
  rightView_ = std::make_shared<ui::View>(ui::Rect(280, sideY, 40, 230));
  for (const auto& dim : {upView_, downView_, leftView_, rightView_}) {
    dim->setBackgroundColor(ui::Color::blackColor());
    dim->setAlpha(0.5);
    view()->addSubview(dim);
  }
  // The frame above is reckoned from the window's place in the layout; on the taller screen the layout lets the
  // window down by the same amount the frame's clear part moves, so the clear part sits 10 points inside the
  // window's top and bottom edges on either screen, where the window's corner marks end.
  if (tall) {
    // Applied only after the strips were reckoned from the unshifted frame.
    scanRectView_->setFrame({window.x(), window.y() + kWindowShiftOnTallScreen, window.width(), window.height()});
  }
  // The labels stay readable over the dimmed frame.
  view()->bringSubviewToFront(*decodedLabel_);
  view()->bringSubviewToFront(*decodedLabel2_);
}

void ScanQRViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
  view()->setBackgroundColor(ui::Color::blackColor());
  // The delegate is set on every appearance, when the screen is surely held by a shared_ptr.
  capture_->setDelegate(self());
  capture_->layer()->setFrame(view()->bounds());
  // The shown frame, so on the tall screen the scan rect includes the shift from buildFrame.
  capture_->setScanRect(scanRectView_->frame());
  // stopCamera removes the preview layer; it goes back to the bottom of the stack when the screen
  // appears again.
  if (!capture_->layer()->superview()) view()->insertSubview(capture_->layer(), 0);
  // A failed start only shows a toast, and the album button still works.
  if (!capture_->start()) CustomToastView::toast("无法打开相机，请从相册选取二维码");
  // Without a network the bar stays still and only a toast is shown; the camera keeps capturing.
  if (networkAvailable()) {
    startScanBar();
  } else {
    CustomToastView::toast("网络连接失败，请检查网络设置");
  }
}

void ScanQRViewController::startScanBar() {
  moveDown_ = true;
  // Always starts downward, from wherever the bar is.
  restartScanAndMove();
}

void ScanQRViewController::moveScanBar() {
  std::weak_ptr<ui::ImageView> weakBar = imgviewScanBar_;
  const bool down = moveDown_;
  // Each tick moves the centre kScanBarStep points and animates over one tick's interval.
  ui::Point center = imgviewScanBar_->center();
  center.y += down ? kScanBarStep : -kScanBarStep;
  // Turns once the centre reaches 236 going down or 10 going up. The move that reaches the bound
  // still happens, so the centre may pass it by up to one step.
  if (down && center.y >= 236) moveDown_ = false;
  if (!down && center.y <= 10) moveDown_ = true;
  ui::View::animate(
      kScanBarInterval, 0, ui::AnimationOptions::CurveEaseIn,
      [weakBar, center] {
        // The weak pointer lets the animation run harmlessly if the bar is gone.
        if (auto bar = weakBar.lock()) bar->setCenter(center);
      },
      nullptr);
}

void ScanQRViewController::stopScanAndMove() {
  if (timerScan_ && timerScan_->isValid()) timerScan_->invalidate();
  timerScan_.reset();
  // Resets the direction, so the next start goes downward.
  moveDown_ = true;
}

void ScanQRViewController::restartScanAndMove() {
  stopScanAndMove();
  std::weak_ptr<ScanQRViewController> weak = self();
  // 0.1 s becomes 100 ms; true makes the timer repeat.
  timerScan_ = platform::Timer::scheduledTimer(std::chrono::milliseconds(static_cast<int>(kScanBarInterval * 1000)),
                                               true, [weak](platform::Timer& timer) {
                                                 auto screen = weak.lock();
                                                 if (!screen) {
                                                   // Once the screen is gone, the repeating timer ends
                                                   // itself.
                                                   timer.invalidate();
                                                   return;
                                                 }
                                                 screen->moveScanBar();
                                               });
}

void ScanQRViewController::stopCamera() {
  // viewWillAppear restores all three: layer, capture and bar.
  capture_->layer()->removeFromSuperview();
  capture_->stop();
  stopScanAndMove();
}

void ScanQRViewController::onTapLeftButton() {
  // The camera stops before the base class handles the tap.
  stopCamera();
  BaseViewController::onTapLeftButton();
}

// Only stops the camera; the screen stays, and scanning resumes when viewWillAppear runs again.
void ScanQRViewController::backAction() { stopCamera(); }

void ScanQRViewController::captureResult(platform::camera::Capture&, const platform::camera::DecodedBarcode& result) {
  // Frames keep coming while a code is in view: the first one is handled, the rest wait for its alert.
  if (isResultGot_) return;
  // The latch is cleared only by the answer to a refusal or a parse-error alert.
  isResultGot_ = true;
  platform::media::Vibration::vibrate();
  stopScanAndMove();
  // rfind from position 0 is a case-sensitive prefix test, so "xauthcode:..." is refused.
  if (result.text.rfind(kBindingPrefix, 0) == 0) {
    // Kept for the alert's answer, which parses the MAC from it.
    resultStr_ = result.text;
    alert(result.text, kBindingCodeTag, self());
  } else {
    alert("二维码扫描有误，请重新扫描！", kWrongCodeTag, self());
  }
}

std::optional<std::string> ScanQRViewController::scaleMAC(const std::string& code) {
  std::string lower = code;
  // Lowercasing a copy finds the marker in any case, such as "RMAC=". tolower keeps the length, so
  // the index also fits the original code and the MAC keeps its case: "authcode:rMac=AA:BB" gives
  // "AA:BB".
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find(kMacMarker);
  if (at == std::string::npos) return std::nullopt;
  // Everything after the first marker is taken, including any later parameters.
  std::string mac = code.substr(at + std::string_view(kMacMarker).size());
  if (mac.empty() || mac.size() > kMacMaxLength) return std::nullopt;
  return mac;
}

void ScanQRViewController::clickedButtonAtIndex(ui::AlertView& shown, long) {
  // The alerts form a chain keyed by tag, and the button index is ignored, so any button advances
  // it.
  switch (shown.tag()) {
    case kBindingCodeTag: {
      const auto mac = scaleMAC(resultStr_);
      if (!mac) {
        alert("解析出错", kParseErrorTag, self());
        return;
      }
      auto& manager = HealthManager::shareInstance();
      // The MAC is stored before the state, and only when parsing succeeded.
      manager.setMACStr(*mac);
      manager.setState(HealthManager::kStateScanned);
      alert("找到MAC值为:" + *mac, kMacFoundTag, self());
      return;
    }
    case kMacFoundTag:
      // The health screen takes over when it is back on screen.
      stopCamera();
      // Without a navigation controller the screen stays, with the camera off.
      if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
      return;
    case kWrongCodeTag:
    case kParseErrorTag:
      restartScanAndMove();
      // Clearing the latch lets the next decoded frame through.
      isResultGot_ = false;
      return;
    default:
      return;
  }
}

void ScanQRViewController::selectPicture() {
  // Without photo library access only a toast is shown.
  if (!ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::PhotoLibrary)) {
    CustomToastView::toast("无法打开相册，请确认您是否已开启相册权限");
    return;
  }
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(ui::ImagePickerSourceType::PhotoLibrary);
  // With editing allowed, the picture may arrive as editedImage, which the finish handler prefers.
  picker->setAllowsEditing(true);
  picker->setDelegate(self());
  presentViewController(picker, true);
}

void ScanQRViewController::imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker,
                                                                      const ui::ImagePtr& image,
                                                                      const ui::ImagePickerInfo& info) {
  // The size is logged as 0x0 when the picker gave no original.
  platform::consoleLog("picked a picture of %dx%d pixels", info.originalImage ? info.originalImage->pixelWidth() : 0,
                       info.originalImage ? info.originalImage->pixelHeight() : 0);
  imgPic_ = info.editedImage ? info.editedImage : image;
  std::weak_ptr<ScanQRViewController> weak = self();
  // A second pick before the first decode runs replaces the pending task, so only the latest
  // picture is decoded.
  decodeTask_.cancel();
  // Runs 400 ms later, after the dismissal below has been requested; the weak pointer skips the
  // decode if the screen is gone.
  decodeTask_ = platform::Process::current().mainLoop().postAfter(std::chrono::milliseconds(400), [weak] {
    if (auto screen = weak.lock()) screen->decodePhotoFromDevice();
  });
  picker.dismissViewController(true);
  ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

void ScanQRViewController::decodePhotoFromDevice() {
  if (!imgPic_) return;
  // The album path only shows the result and never touches HealthManager.
  const auto found = platform::camera::readBarcode(imgPic_->bitmap());
  if (!found) {
    showDecoded("未找到二维码");
    return;
  }
  showDecoded("Scanned!\n\nFormat: " + barcodeFormatToString(found->format) + "\n\nContents:\n" + found->text);
  platform::media::Vibration::vibrate();
}

void ScanQRViewController::showDecoded(std::string text) {
  decodedLabel_->setText(std::move(text));
  decodedLabel_->setNumberOfLines(0);
  // The result starts under the scan window. A text taller than the room left there above the buttons rises
  // over the window, as far as the hint above it; one taller than that ends in "…" on the last line that fits,
  // so that no line is cut through.
  const double highest = decodedLabel2_->frame().maxY() + 4;
  // highest is 4 points under the hint; room is the space from there down to decodedBottom_.
  const double room = std::max(0.0, decodedBottom_ - highest);
  const ui::TextLayout layout = decodedLabel_->layoutInBounds();
  double used = 0;
  size_t fitting = 0;
  for (const ui::TextLine& line : layout.lines) {
    if (used + line.height > room) break;
    used += line.height;
    ++fitting;
  }
  // The label is cut only when some lines do not fit, and it keeps at least one line even if none
  // fits.
  if (fitting < layout.lines.size()) decodedLabel_->setNumberOfLines(static_cast<int>(std::max<size_t>(fitting, 1)));
  const ui::Rect frame = decodedLabel_->frame();
  // Measured after the line limit, so the height covers only the kept lines.
  const double height = decodedLabel_->sizeThatFits({frame.width(), 0}).height;
  // Prefers just under the window. A taller text rises so its foot sits at decodedBottom_, but its
  // top never goes above highest.
  const double top = std::max(highest, std::min(scanRectView_->frame().maxY() + 4, decodedBottom_ - height));
  decodedLabel_->setFrame({frame.x(), top, frame.width(), height});
}

std::string ScanQRViewController::barcodeFormatToString(BarcodeFormat format) {
  switch (format) {
    case BarcodeFormat::Aztec:
      return "Aztec";
    case BarcodeFormat::Codabar:
      return "CODABAR";
    case BarcodeFormat::Code39:
      return "Code 39";
    case BarcodeFormat::Code93:
      return "Code 93";
    case BarcodeFormat::Code128:
      return "Code 128";
    case BarcodeFormat::DataMatrix:
      return "Data Matrix";
    case BarcodeFormat::EAN8:
      return "EAN-8";
    case BarcodeFormat::EAN13:
      return "EAN-13";
    case BarcodeFormat::ITF:
      return "ITF";
    case BarcodeFormat::PDF417:
      return "PDF417";
    case BarcodeFormat::QRCode:
      return "QR Code";
    case BarcodeFormat::RSS14:
      return "RSS 14";
    case BarcodeFormat::RSSExpanded:
      return "RSS Expanded";
    case BarcodeFormat::UPCA:
      return "UPCA";
    case BarcodeFormat::UPCE:
      return "UPCE";
    case BarcodeFormat::UPCEANExtension:
      return "UPC/EAN extension";
    case BarcodeFormat::MaxiCode:
    case BarcodeFormat::MicroQRCode:
    case BarcodeFormat::Other:
      break;
  }
  // MaxiCode, MicroQRCode, Other and any value outside the enumeration end here.
  return "Unknown";
}

void ScanQRViewController::alert(const std::string& message, long tag,
                                 const std::shared_ptr<ui::AlertViewDelegate>& delegate) {
  // Every alert uses an empty title; the tag is what clickedButtonAtIndex switches on.
  UserAlerts::instance().showErrorMsg("", message, delegate, tag);
}
