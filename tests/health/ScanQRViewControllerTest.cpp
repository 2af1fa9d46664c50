// The scale-binding scan: a binding code with a MAC binds the scale and leaves the screen, every other code is
// refused and scanning goes on, frames seen while an alert is open are ignored, the scan bar runs on its timer,
// and album pictures are decoded and shown whole, without binding anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "health/HealthHomeViewController.h"
#include "health/HealthManager.h"
#include "health/HealthScreenTest.h"
#include "health/ScanQRViewController.h"
#include "platform/camera/BarcodeReader.h"
#include "platform/camera/Camera.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/Vibration.h"
#include "platform/settings/Settings.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/ViewQuery.h"
#include "platform/ui/ViewRenderer.h"
#include "support/RouterSignature.h"
#include "support/TestPictures.h"
#include "views/CustomToastView.h"

namespace velmo_test {
namespace {

using std::chrono::milliseconds;

class ScanQRViewControllerTest : public HealthScreenTest {
 protected:
  void open() {
    screen = std::make_shared<ScanQRViewController>();
    push(screen);
  }
  void show(const std::string& code) {
    platform::camera::Camera::current().showImage(codePicture(code));
    app.runUntilIdle();
  }

  std::shared_ptr<ScanQRViewController> screen;
};

TEST_F(ScanQRViewControllerTest, BindingCodeStoresTheMacAndLeaves) {
  open();
  ASSERT_TRUE(screen->capture()->isRunning());
  ASSERT_TRUE(screen->timerScan());
  EXPECT_EQ(screen->capture()->scanRect(), screen->scanRectView()->frame());

  show("authcode:7f3a9c&rmac=8CDE521A037F");
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"authcode:7f3a9c&rmac=8CDE521A037F"}));
  EXPECT_EQ(platform::media::Vibration::count(), 1u);
  EXPECT_FALSE(screen->timerScan()) << "the bar stops while the code is handled";
  EXPECT_EQ(HealthManager::shareInstance().state(), HealthManager::kStateNone);

  dismissNewestAlert();
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"找到MAC值为:8CDE521A037F"}));
  EXPECT_EQ(HealthManager::shareInstance().state(), HealthManager::kStateScanned);
  EXPECT_EQ(HealthManager::shareInstance().MACStr(), "8CDE521A037F");
  EXPECT_TRUE(screen->isResultGot());

  dismissNewestAlert();
  app.advance(std::chrono::seconds(1));
  EXPECT_NE(navigation->topViewController(), screen);
  EXPECT_FALSE(screen->capture()->isRunning());
  EXPECT_FALSE(screen->timerScan());
}

TEST_F(ScanQRViewControllerTest, EveryOtherCodeIsRefusedAndScanningGoesOn) {
  const std::string longest(ScanQRViewController::kMacMaxLength, 'A');
  struct Case {
    std::string code;
    const char* refusal;
  } cases[] = {
      {"authcode:x&rmac=", "解析出错"},  // names no scale
      {"authcode:no marker here", "解析出错"},
      {"authcode:x&rmac=" + longest + "B", "解析出错"},                        // one byte past the bound
      {"AUTHCODE:x&rmac=8CDE521A037F", "二维码扫描有误，请重新扫描！"},        // the prefix is case-sensitive
      {"scale:authcode:x&rmac=8CDE521A037F", "二维码扫描有误，请重新扫描！"},  // only at the start
      {" authcode:x&rmac=8CDE521A037F", "二维码扫描有误，请重新扫描！"},
      {"https://velmo.example/scale?rmac=8CDE521A037F", "二维码扫描有误，请重新扫描！"},
  };
  open();
  for (const auto& c : cases) {
    show(c.code);
    if (std::string(c.refusal) == "解析出错") {
      ASSERT_EQ(alertMessages(), std::vector<std::string>{c.code}) << c.code;
      dismissNewestAlert();
    }
    ASSERT_EQ(alertMessages(), std::vector<std::string>{c.refusal}) << c.code;
    dismissNewestAlert();
    EXPECT_TRUE(alerts().empty()) << c.code;
    EXPECT_FALSE(screen->isResultGot()) << c.code << ": the next code is taken";
    EXPECT_TRUE(screen->timerScan() && screen->timerScan()->isValid()) << c.code;
    EXPECT_EQ(HealthManager::shareInstance().state(), HealthManager::kStateNone) << c.code;
    EXPECT_EQ(HealthManager::shareInstance().MACStr(), "") << c.code;
  }
  // The longest text the bound lets through binds.
  show("authcode:x&rmac=" + longest);
  dismissNewestAlert();
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"找到MAC值为:" + longest});
  EXPECT_EQ(HealthManager::shareInstance().MACStr(), longest);
}

TEST_F(ScanQRViewControllerTest, MacIsTheTextAfterTheFirstMarkerUnchanged) {
  const std::string longest(ScanQRViewController::kMacMaxLength, '7');
  struct Case {
    std::string code;
    std::optional<std::string> mac;
  } cases[] = {
      {"authcode:abc&RMAC=08AA", "08AA"},
      {"authcode:a&rMaC=8c:de:52:1a:03:7f", "8c:de:52:1a:03:7f"},
      {"authcode:rmac=8CDE521A037F", "8CDE521A037F"},
      {"authcode:a&rmac=8CDE521A037F&rmac=001122334455", "8CDE521A037F&rmac=001122334455"},  // the first marker
      {"authcode:RMAC=rmac=1", "rmac=1"},
      {"authcode:a&rmac= 8C DE\n", " 8C DE\n"},
      {"authcode:a&rmac=秤-一号", "秤-一号"},
      {"authcode:a&rmac=" + longest, longest},
      {"authcode:a&rmac=" + longest + "7", std::nullopt},
      {"authcode:a&rmac=", std::nullopt},
      {"authcode:a&mac=8CDE521A037F", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanQRViewController::scaleMAC(c.code), c.mac) << c.code;
}

// The binding code as the scale prints it reaches the server as it was written, whatever characters the MAC
// holds: the form encodes them and the signature covers them.
TEST_F(ScanQRViewControllerTest, TheMacIsSentToTheServerUnchanged) {
  answer(kHistory, routerSuccess(R"("weight":"","userHealthList":[])"));
  answer(kBasic, routerSuccess(R"("weight":"63")"));
  answer(kScan, routerSuccess(R"("result":"1")"));
  answer(kCurrent, routerSuccess(R"("height":"172","weight":"65.5","bodyFat":"18.2","result":"1")"));
  auto health = std::make_shared<HealthHomeViewController>();
  push(health);
  size_t sent = 0;
  for (const auto& [code, mac] : {std::pair<std::string, std::string>{"authcode:abc&RMAC=08AA", "08AA"},
                                  {"authcode:x&rmac=08 AA&sign=0%2B+=;\"秤\"", "08 AA&sign=0%2B+=;\"秤\""}}) {
    // The previous code was taken away from the camera.
    platform::camera::Camera::current().showImage(nullptr);
    EXPECT_ACTS(ui::tap(*health->scanButton()));
    app.advance(std::chrono::seconds(1));
    ASSERT_TRUE(std::dynamic_pointer_cast<ScanQRViewController>(navigation->topViewController())) << code;
    show(code);
    ASSERT_EQ(alertMessages(), std::vector<std::string>{code});
    dismissNewestAlert();
    ASSERT_EQ(alertMessages(), std::vector<std::string>{"找到MAC值为:" + mac});
    dismissNewestAlert();
    app.advance(std::chrono::seconds(1));
    ASSERT_EQ(navigation->topViewController(), health) << code;
    ++sent;
    waitForCalls(kScan, sent);
    // The upload's answer asks for the current data, and so does dismissing its alert.
    waitForCalls(kCurrent, 2 * sent - 1);
    waitForAlerts(1);
    int answered = 0;
    for (; !alerts().empty(); ++answered) dismissNewestAlert();
    EXPECT_EQ(answered, 2) << "the upload's answer, then the reading, one at a time: " << code;
    waitForCalls(kCurrent, 2 * sent);
    for (const auto& request : {routerCalls(kScan).back(), routerCalls(kCurrent).back()}) {
      EXPECT_EQ(request.formValue("smac"), mac) << code;
      EXPECT_TRUE(checkRouterSign(request.signedFields(), platform::Settings::shared().value("ROUTER_SIGNING_SECRET")))
          << code;
    }
  }
  EXPECT_EQ(routerCalls(kScan).size(), 2u);
}

TEST_F(ScanQRViewControllerTest, CodesSeenWhileAnAlertIsOpenAreIgnored) {
  open();
  show("authcode:first&rmac=001122334455");
  show("authcode:second&rmac=665544332211");
  show("something else");
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"authcode:first&rmac=001122334455"}));
  EXPECT_EQ(screen->resultStr(), "authcode:first&rmac=001122334455");
  EXPECT_EQ(platform::media::Vibration::count(), 1u);
  dismissNewestAlert();
  EXPECT_EQ(HealthManager::shareInstance().MACStr(), "001122334455");
}

TEST_F(ScanQRViewControllerTest, ScanBarMovesEveryTenthOfASecondAndTurnsAtTheEnds) {
  open();
  const double start = screen->scanBar()->center().y;
  app.advance(milliseconds(100));
  EXPECT_DOUBLE_EQ(screen->scanBar()->center().y, start + 6);
  // Down until the centre reaches 236, then up until it reaches 10.
  int ticks = 1;
  while (screen->movesDown() && ticks < 100) {
    app.advance(milliseconds(100));
    ++ticks;
  }
  EXPECT_GE(screen->scanBar()->center().y, 236);
  EXPECT_LT(screen->scanBar()->center().y, 242);
  const double bottom = screen->scanBar()->center().y;
  app.advance(milliseconds(100));
  EXPECT_DOUBLE_EQ(screen->scanBar()->center().y, bottom - 6);
  while (!screen->movesDown() && ticks < 200) {
    app.advance(milliseconds(100));
    ++ticks;
  }
  EXPECT_LE(screen->scanBar()->center().y, 10);
  EXPECT_LT(ticks, 200);

  screen->backAction();
  const double still = screen->scanBar()->center().y;
  app.advance(std::chrono::seconds(1));
  EXPECT_EQ(screen->scanBar()->center().y, still);
  EXPECT_FALSE(screen->capture()->isRunning());
  EXPECT_EQ(navigation->topViewController(), screen) << "stopping the camera does not leave";
}

TEST_F(ScanQRViewControllerTest, WithoutNetworkTheBarStaysButCodesAreStillRead) {
  platform::Device::current().updateProfile(
      [](platform::DeviceProfile& p) { p.reachability = platform::NetworkReachability::None; });
  open();
  EXPECT_EQ(toastText(), "网络连接失败，请检查网络设置");
  EXPECT_FALSE(screen->timerScan());
  show("authcode:x&rmac=001122334455");
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"authcode:x&rmac=001122334455"}));
}

TEST_F(ScanQRViewControllerTest, AlbumPictureIsDecodedAndShownWithoutBinding) {
  const auto code = (app.container() / "code.png").string();
  ASSERT_TRUE(platform::fs::writeFileAtomically(code, qrCodePng("authcode:album&rmac=8CDE521A037F")));
  const auto plain = (app.container() / "plain.png").string();
  ASSERT_TRUE(platform::fs::writeFileAtomically(plain, solidPng(120, 120, ui::Color::whiteColor())));
  open();

  for (const auto& [file, shown] :
       {std::pair{code, std::string("Scanned!\n\nFormat: QR Code\n\nContents:\nauthcode:album&rmac=8CDE521A037F")},
        std::pair{plain, std::string("未找到二维码")}}) {
    screen->selectPicture();
    app.advance(std::chrono::seconds(1));
    // The stack the screen is on presents the picker.
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->pickImageAtPath(file), ui::ImagePickError::None);
    app.advance(milliseconds(399));
    EXPECT_TRUE(screen->decodedLabel()->text().empty() || screen->decodedLabel()->text() != shown);
    app.advance(std::chrono::seconds(1));
    EXPECT_EQ(screen->decodedLabel()->text(), shown);
    EXPECT_FALSE(navigation->presentedViewController());
  }
  EXPECT_EQ(HealthManager::shareInstance().state(), HealthManager::kStateNone);
  EXPECT_TRUE(alerts().empty());
  EXPECT_EQ(platform::media::Vibration::count(), 1u);
}

// The album's result takes the height its text measures, inside the view between the hint and the buttons and
// in front of the dimmed frame, so every line of it is drawn; a text longer than all that room holds ends in
// "…" on the last line shown.
TEST_F(ScanQRViewControllerTest, AlbumResultIsSizedForItsTextAndDrawnWhole) {
  std::string url = "https://velmo.example/scale/bind?authcode=VLM-S1-2026";
  while (url.size() < 240) url += "&item=0123456789";
  std::string huge = "authcode:";
  while (huge.size() < 950) huge += "0123456789abcdef";
  struct Case {
    std::string contents;
    int side;
    bool whole;
  } cases[] = {
      {"authcode:VLM-S1-2026&rmac=8CDE521A037F", 240, true},  // the demo scale's code
      {url, 480, true},
      {"第一行\n第二行\n第三行\n第四行", 240, true},
      {huge, 720, false},
  };
  open();
  const auto label = screen->decodedLabel();
  const auto hint = ui::findByText("将二维码放入框内，即可自动扫描", screen->view().get());
  const auto album = ui::findByText("从相册选取", screen->view().get());
  ASSERT_TRUE(hint && album);
  const auto& shown = screen->view()->subviews();
  EXPECT_GT(std::find(shown.begin(), shown.end(), label), std::find(shown.begin(), shown.end(), screen->downView()))
      << "the result lies in front of the dimmed frame";
  auto pick = [&](const std::string& png) {
    const auto file = (app.container() / "pick.png").string();
    ASSERT_TRUE(platform::fs::writeFileAtomically(file, png));
    screen->selectPicture();
    app.advance(std::chrono::seconds(1));
    auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->pickImageAtPath(file), ui::ImagePickError::None);
    app.advance(std::chrono::seconds(1));
  };

  for (const auto& c : cases) {
    pick(qrCodePng(c.contents, c.side));
    const std::string text = "Scanned!\n\nFormat: QR Code\n\nContents:\n" + c.contents;
    ASSERT_EQ(label->text(), text) << c.contents;
    const ui::Rect frame = label->frame();
    EXPECT_GE(frame.x(), 0) << c.contents;
    EXPECT_LE(frame.maxX(), screen->view()->bounds().width()) << c.contents;
    EXPECT_GE(frame.y(), hint->frame().maxY()) << c.contents;
    EXPECT_LE(frame.maxY(), album->frame().y()) << c.contents;

    const ui::TextLayout measured = ui::layoutText(
        platform::AttributedString(text), ui::TextStyle{label->font(), frame.width(), 0, label->lineBreakMode()});
    const ui::TextLayout laid = label->layoutInBounds();
    ASSERT_FALSE(laid.lines.empty());
    double height = 0;
    for (const auto& line : laid.lines) height += line.height;
    EXPECT_LE(height, frame.height() + 0.5) << c.contents << ": a line the label leaves undrawn";
    if (c.whole) {
      EXPECT_EQ(laid.lines.size(), measured.lines.size()) << c.contents;
      EXPECT_GE(frame.height(), measured.size.height) << c.contents;
      EXPECT_FALSE(laid.lines.back().truncated) << c.contents;
    } else {
      EXPECT_LT(laid.lines.size(), measured.lines.size());
      EXPECT_TRUE(laid.lines.back().truncated);
      // Less than a line of the room is left over, beside the 4-point gaps to the hint and the buttons.
      EXPECT_LT(frame.y() - hint->frame().maxY() + album->frame().y() - frame.maxY(), 8 + laid.lines.back().height)
          << "the cut text takes the whole room";
    }

    // The drawn screen has the label's light ink on the black where the second half of its last line lies (the
    // last line is the longest of the demo code's text, so no other line has ink there).
    const auto picture = ui::render(*screen->view(), 2);
    const ui::TextLine& last = laid.lines.back();
    int ink = 0;
    for (double y = frame.maxY() - last.height; y < frame.maxY(); y += 0.5) {
      for (double x = frame.x() + last.width / 2; x < frame.x() + last.width; x += 0.5) {
        const ui::Color color = picture->colorAtPoint({x, y});
        if (color.red + color.green + color.blue > 0.9) ++ink;
      }
    }
    EXPECT_GT(ink, 20) << c.contents << ": the last line is not drawn";
  }

  // A picture without a code shows one line under the scan window again.
  pick(solidPng(120, 120, ui::Color::whiteColor()));
  ASSERT_EQ(label->text(), "未找到二维码");
  EXPECT_EQ(label->frame().y(), screen->scanRectView()->frame().maxY() + 4);
  EXPECT_EQ(label->frame().height(), label->layoutInBounds().size.height);
  EXPECT_EQ(label->layoutInBounds().lines.size(), 1u);
}

TEST_F(ScanQRViewControllerTest, DimmedFrameSurroundsTheScanWindow) {
  open();
  // The default screen is 640 × 1136 pixels, whose layout puts the window and the frame's clear part lower.
  const ui::Rect layout = ScanQRViewController::scanWindowFrame();
  EXPECT_EQ(screen->upView()->frame(), ui::Rect(0, 0, 320, layout.y() + 41));
  EXPECT_EQ(screen->downView()->frame(), ui::Rect(0, layout.maxY() + 21, 320, 568 + 10 - layout.maxY()));
  EXPECT_EQ(screen->leftView()->frame(), ui::Rect(0, layout.y() + 41, 40, 230));
  EXPECT_EQ(screen->rightView()->frame(), ui::Rect(280, layout.y() + 41, 40, 230));
  EXPECT_EQ(screen->upView()->alpha(), 0.5);

  // The clear part left between the four dimmed views is the scan window, less the 10-point bands of its corner
  // marks at top and bottom, and the camera reads exactly the window.
  const ui::Rect window = screen->scanRectView()->frame();
  const ui::Rect clear(screen->leftView()->frame().maxX(), screen->upView()->frame().maxY(),
                       screen->rightView()->frame().x() - screen->leftView()->frame().maxX(),
                       screen->downView()->frame().y() - screen->upView()->frame().maxY());
  EXPECT_EQ(clear, ui::Rect(window.x(), window.y() + 10, window.width(), window.height() - 20));
  EXPECT_EQ(screen->leftView()->frame().maxY(), clear.maxY());
  EXPECT_EQ(screen->capture()->scanRect(), window);
}

// The album and camera-off buttons lie inside the screen's view, and a person taps them by their text.
TEST_F(ScanQRViewControllerTest, AlbumAndCameraOffButtonsAreTappableByTheirText) {
  open();
  for (const char* text : {"从相册选取", "关闭相机"}) {
    auto button = ui::findByText(text, screen->view().get());
    ASSERT_TRUE(button) << text;
    const ui::Rect frame = button->convertRect(button->bounds(), screen->view().get());
    const ui::Rect inside = screen->view()->bounds();
    EXPECT_TRUE(frame.x() >= inside.x() && frame.y() >= inside.y() && frame.maxX() <= inside.maxX() &&
                frame.maxY() <= inside.maxY())
        << text << " lies outside the view";
    EXPECT_GE(frame.y(), screen->scanRectView()->frame().maxY()) << text << " lies under the scan window";
  }
  ASSERT_ACTS(ui::tapText("从相册选取"));
  app.advance(std::chrono::seconds(1));
  auto picker = std::dynamic_pointer_cast<ui::ImagePickerController>(navigation->presentedViewController());
  ASSERT_TRUE(picker) << "the album opens";
  picker->dismissViewController(false);
  app.advance(std::chrono::seconds(1));
  ASSERT_FALSE(navigation->presentedViewController());
  ASSERT_ACTS(ui::tapText("关闭相机"));
  EXPECT_FALSE(screen->capture()->isRunning());
  EXPECT_FALSE(screen->timerScan());
  EXPECT_EQ(navigation->topViewController(), screen) << "the screen stays";
}

// A binding code long enough to fill the screen as the alert's message still leaves its "确定" in reach.
TEST_F(ScanQRViewControllerTest, ALongCodeShowsAnAlertThatCanBeAnswered) {
  open();
  std::string code = "authcode:";
  while (code.size() < 950) code += "0123456789abcdef";
  // A code this long has many small modules: a larger picture keeps them readable.
  auto picture = platform::camera::makeQRCode(code, 720);
  ASSERT_TRUE(picture);
  platform::camera::Camera::current().showImage(std::make_shared<const ui::Image>(std::move(*picture), 1));
  app.runUntilIdle();
  ASSERT_EQ(alertMessages(), (std::vector<std::string>{code}));
  ASSERT_ACTS(ui::tapText("确定"));
  app.runUntilIdle();
  EXPECT_EQ(alertMessages(), (std::vector<std::string>{"解析出错"}));
  ASSERT_ACTS(ui::tapText("确定"));
  app.runUntilIdle();
  EXPECT_FALSE(screen->isResultGot()) << "scanning resumes";
  EXPECT_TRUE(screen->timerScan());
}

TEST_F(ScanQRViewControllerTest, FormatNames) {
  using platform::camera::BarcodeFormat;
  const std::pair<BarcodeFormat, const char*> names[] = {
      {BarcodeFormat::Aztec, "Aztec"},
      {BarcodeFormat::Codabar, "CODABAR"},
      {BarcodeFormat::Code39, "Code 39"},
      {BarcodeFormat::Code93, "Code 93"},
      {BarcodeFormat::Code128, "Code 128"},
      {BarcodeFormat::DataMatrix, "Data Matrix"},
      {BarcodeFormat::EAN8, "EAN-8"},
      {BarcodeFormat::EAN13, "EAN-13"},
      {BarcodeFormat::ITF, "ITF"},
      {BarcodeFormat::PDF417, "PDF417"},
      {BarcodeFormat::QRCode, "QR Code"},
      {BarcodeFormat::RSS14, "RSS 14"},
      {BarcodeFormat::RSSExpanded, "RSS Expanded"},
      {BarcodeFormat::UPCA, "UPCA"},
      {BarcodeFormat::UPCE, "UPCE"},
      {BarcodeFormat::UPCEANExtension, "UPC/EAN extension"},
      {BarcodeFormat::MaxiCode, "Unknown"},
      {BarcodeFormat::MicroQRCode, "Unknown"},
  };
  for (const auto& [format, name] : names) EXPECT_EQ(ScanQRViewController::barcodeFormatToString(format), name);
}

TEST_F(ScanQRViewControllerTest, ScanFromTheHealthScreenIsUploadedOnceOnReturn) {
  answer(kHistory, routerSuccess(R"("weight":"","userHealthList":[])"));
  answer(kBasic, routerSuccess(R"("weight":"63")"));
  answer(kScan, routerSuccess(R"("result":"1")"));
  answer(kCurrent, routerSuccess(R"("height":"172","weight":"65.5","bodyFat":"18.2","result":"1")"));
  auto health = std::make_shared<HealthHomeViewController>();
  push(health);
  EXPECT_ACTS(ui::tap(*health->scanButton()));
  app.advance(std::chrono::seconds(1));
  auto scan = std::dynamic_pointer_cast<ScanQRViewController>(navigation->topViewController());
  ASSERT_TRUE(scan);
  show("authcode:7f3a9c&rmac=8CDE521A037F");
  dismissNewestAlert();
  EXPECT_TRUE(routerCalls(kScan).empty()) << "the upload waits for the health screen";
  dismissNewestAlert();
  app.advance(std::chrono::seconds(1));
  EXPECT_EQ(navigation->topViewController(), health);
  waitForCalls(kScan, 1);
  waitForCalls(kCurrent, 1);
  waitForAlerts(1);
  EXPECT_EQ(routerCalls(kScan).size(), 1u);
  // The reading shows once the upload's answer has been answered.
  EXPECT_EQ(alertMessages(), std::vector<std::string>{"扫码接口返回数据 result ：1"});
  dismissNewestAlert();
  EXPECT_EQ(alertMessages(),
            std::vector<std::string>{
                "扫码后获取当前数据成功 result ：height = 172; weight = 65.5; bodyFat = 18.2; result = 1"});
  EXPECT_EQ(health->weightLabel()->text(), "体重 65.5kg");
}

}  // namespace
}  // namespace velmo_test
