// The scale-binding scan ("扫一扫"): the rear camera's picture behind a dimmed frame with a clear scan window and
// a scan bar moving up and down. A binding code ("authcode:" holding "rmac=" and the scale's MAC) is stored in
// the binding state for the health screen, which pushed this screen; any other code is refused and scanning
// goes on. A picture from the photo album is decoded and shown, without binding anything. A new screen for
// every push. Main thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/camera/BarcodeReader.h"
#include "platform/camera/Camera.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "views/BaseViewController.h"

class ScanQRViewController : public BaseViewController,
                             public platform::camera::CaptureDelegate,
                             public ui::ImagePickerControllerDelegate,
                             public ui::AlertViewDelegate {
 public:
  static constexpr const char* kTitle = "扫一扫";
  static constexpr const char* kBindingPrefix = "authcode:";
  static constexpr const char* kMacMarker = "rmac=";
  // A scale's address fits many times over (twelve digits, or seventeen with separators, or a serial number);
  // a longer text after the marker is no scale's, and the bound keeps what a code puts into the binding state,
  // the alert and both weighing requests small.
  static constexpr size_t kMacMaxLength = 64;
  // Alert tags: a code that binds nothing, a binding code shown, a binding code without a usable MAC, the MAC
  // found.
  static constexpr long kWrongCodeTag = 1000;
  static constexpr long kBindingCodeTag = 1001;
  static constexpr long kParseErrorTag = 1002;
  static constexpr long kMacFoundTag = 1003;
  static constexpr double kScanBarInterval = 0.1;
  static constexpr double kScanBarStep = 6;
  // The scan window's frame in the screen's layout; on a 640 × 1136 pixel screen the window sits this much lower
  // (scanRectView()'s frame is where it is shown).
  static ui::Rect scanWindowFrame() { return {40, 80, 240, 250}; }
  static constexpr double kWindowShiftOnTallScreen = 31;
  static constexpr double kButtonHeight = 36;
  static constexpr double kButtonMargin = 16;
  static constexpr double kNavigationBarBottom = 64;

  ~ScanQRViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void onTapLeftButton() override;

  // The layout's buttons: the camera off without leaving, and a picture from the album.
  void backAction();
  void selectPicture();
  void decodePhotoFromDevice();
  void moveScanBar();
  void stopScanAndMove();
  void restartScanAndMove();

  void captureResult(platform::camera::Capture& capture, const platform::camera::DecodedBarcode& result) override;
  void imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker, const ui::ImagePtr& image,
                                                  const ui::ImagePickerInfo& info) override;
  void clickedButtonAtIndex(ui::AlertView& alert, long buttonIndex) override;

  // The decoder's name of a format; "Unknown" for one the app has no name for.
  static std::string barcodeFormatToString(platform::camera::BarcodeFormat format);
  // The scale's MAC of a binding code: the text after its first "rmac=" (the marker's letter case ignored), to
  // the end of the code and unchanged. None when the marker is missing, when nothing follows it (a code that
  // names no scale binds nothing) or when more than kMacMaxLength bytes follow it.
  static std::optional<std::string> scaleMAC(const std::string& code);

  const std::string& resultStr() const { return resultStr_; }
  bool isResultGot() const { return isResultGot_; }
  bool movesDown() const { return moveDown_; }
  const std::shared_ptr<platform::camera::Capture>& capture() const { return capture_; }
  const std::shared_ptr<platform::Timer>& timerScan() const { return timerScan_; }
  const std::shared_ptr<ui::View>& scanRectView() const { return scanRectView_; }
  const std::shared_ptr<ui::ImageView>& scanBar() const { return imgviewScanBar_; }
  const std::shared_ptr<ui::Label>& decodedLabel() const { return decodedLabel_; }
  const std::shared_ptr<ui::View>& upView() const { return upView_; }
  const std::shared_ptr<ui::View>& downView() const { return downView_; }
  const std::shared_ptr<ui::View>& leftView() const { return leftView_; }
  const std::shared_ptr<ui::View>& rightView() const { return rightView_; }

 private:
  std::shared_ptr<ScanQRViewController> self();
  void buildFrame();
  void startScanBar();
  void stopCamera();
  void showDecoded(std::string text);
  static void alert(const std::string& message, long tag, const std::shared_ptr<ui::AlertViewDelegate>& delegate);

  std::string resultStr_;
  bool isResultGot_ = false;
  bool moveDown_ = true;
  ui::ImagePtr imgPic_;
  std::shared_ptr<platform::camera::Capture> capture_;
  std::shared_ptr<ui::View> scanRectView_;
  std::shared_ptr<ui::Label> decodedLabel_;
  std::shared_ptr<ui::Label> decodedLabel2_;
  // The foot of the room the album's result may take, above the buttons.
  double decodedBottom_ = 0;
  std::shared_ptr<ui::ImageView> imgviewScanBar_;
  std::shared_ptr<platform::Timer> timerScan_;
  std::shared_ptr<ui::View> upView_;
  std::shared_ptr<ui::View> downView_;
  std::shared_ptr<ui::View> leftView_;
  std::shared_ptr<ui::View> rightView_;
  platform::TaskHandle decodeTask_;
};
