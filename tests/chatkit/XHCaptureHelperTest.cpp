// The kit's camera capture: every picture held up to the camera reaches the frame block on the capture queue,
// the preview lands in the view, a frame becomes the picture it shows, and a device without a camera makes no
// frame and fails nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "chatkit/XHCaptureHelper.h"
#include "chatkit/XHVideoOutputSampleBufferFactory.h"
#include "platform/camera/Camera.h"
#include "platform/device/Device.h"
#include "platform/ui/Bitmap.h"
#include "support/UiTest.h"

namespace {

using platform::camera::PixelBuffer;
using platform::camera::SampleBuffer;
using platform::camera::SessionPreset;

ui::ImagePtr xhCaptureTestPicture(const ui::Color& color) {
  ui::Bitmap bitmap(6, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) bitmap.setColorAt(x, y, x < 3 ? color : ui::Color::whiteColor());
  }
  return std::make_shared<const ui::Image>(std::move(bitmap), 1);
}

class XHCaptureHelperTest : public velmo_test::UiTest {
 protected:
  void startOn(const std::shared_ptr<ui::View>& view) {
    helper->setDidOutputSampleBufferHandle([this](const SampleBuffer& sample) {
      std::lock_guard lock(mutex);
      onQueue.push_back(helper->captureSessionQueue()->isCurrent());
      images.push_back(XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(sample));
    });
    helper->showCaptureOnView(view);
  }
  size_t framesSeen() {
    std::lock_guard lock(mutex);
    return images.size();
  }

  std::shared_ptr<XHCaptureHelper> helper = std::make_shared<XHCaptureHelper>();
  std::mutex mutex;
  std::vector<bool> onQueue;
  std::vector<ui::ImagePtr> images;
};

TEST_F(XHCaptureHelperTest, EveryPictureHeldUpReachesTheBlockAsAFrameAndThePreviewFillsTheView) {
  auto& camera = platform::camera::Camera::current();
  camera.showImage(xhCaptureTestPicture(ui::Color::redColor()));
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 200, 150));
  window->addSubview(view);
  startOn(view);
  ASSERT_TRUE(app.runUntil([&] { return framesSeen() == 1 && !view->subviews().empty(); }));
  EXPECT_EQ(helper->captureSession()->sessionPreset(), SessionPreset::IFrame960x540);  // the default screen is 2x
  EXPECT_EQ(view->subviews().back(), helper->captureVideoPreviewLayer());
  EXPECT_EQ(helper->captureVideoPreviewLayer()->frame(), view->bounds());
  EXPECT_EQ(helper->captureVideoPreviewLayer()->image(), camera.scene());

  // A frame that comes while the delegate's queue still has the last one is dropped as late: the queue is done
  // with the first before the next picture is held up.
  std::atomic<bool> queueDone{false};
  helper->captureSessionQueue()->async([&queueDone] { queueDone = true; });
  ASSERT_TRUE(app.runUntil([&] { return queueDone.load(); }));
  camera.showImage(xhCaptureTestPicture(ui::Color::blueColor()));
  ASSERT_TRUE(app.runUntil([&] { return framesSeen() == 2; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(onQueue, (std::vector<bool>{true, true}));
  ASSERT_TRUE(images[0] && images[1]);
  EXPECT_EQ(images[0]->size(), ui::Size(6, 4));
  EXPECT_EQ(images[0]->bitmap().colorAt(1, 1), ui::Color::redColor());
  EXPECT_EQ(images[1]->bitmap().colorAt(1, 1), ui::Color::blueColor());
  EXPECT_EQ(images[1]->bitmap().colorAt(5, 3), ui::Color::whiteColor());
}

TEST_F(XHCaptureHelperTest, ADeviceWithoutACameraRunsASessionThatMakesNoFrame) {
  platform::Device::current().updateProfile([](platform::DeviceProfile& p) {
    p.hasCamera = false;
    p.screenScale = 1;
  });
  auto view = std::make_shared<ui::View>(ui::Rect(0, 0, 100, 100));
  startOn(view);
  ASSERT_TRUE(app.runUntil([&] { return !view->subviews().empty(); }));
  platform::camera::Camera::current().showImage(xhCaptureTestPicture(ui::Color::redColor()));
  app.runUntilIdle();
  EXPECT_EQ(helper->captureInput(), nullptr);
  EXPECT_TRUE(helper->captureSession()->inputs().empty());
  EXPECT_EQ(helper->captureSession()->sessionPreset(), SessionPreset::Medium);
  EXPECT_EQ(helper->captureSession()->framesCaptured(), 0u);
  EXPECT_EQ(framesSeen(), 0u);
  EXPECT_EQ(helper->captureVideoPreviewLayer()->image(), nullptr);
}

TEST(XHVideoOutputSampleBufferFactoryTest, RowsWithPaddingAreReadAndBuffersThatCannotHoldTheirSizeGiveNothing) {
  // Two pixels a row and two bytes of padding: blue-green-red-skip order, the skipped byte never read as alpha.
  std::vector<uint8_t> bytes = {255, 0, 0,   0, 0,  255, 0,  7, 9, 9,   // row 0: blue, green, padding
                                0,   0, 255, 0, 10, 20,  30, 0, 9, 9};  // row 1: red, a dark colour, padding
  SampleBuffer sample{PixelBuffer::make(2, 2, 10, bytes), 1};
  auto image = XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(sample);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->bitmap().colorAt(0, 0), ui::Color::blueColor());
  EXPECT_EQ(image->bitmap().colorAt(1, 0), ui::Color::greenColor());
  EXPECT_EQ(image->bitmap().colorAt(0, 1), ui::Color::redColor());
  EXPECT_EQ(image->bitmap().colorAt(1, 1), ui::Color::rgb255(30, 20, 10));
  EXPECT_FALSE(sample.imageBuffer->isLocked());

  EXPECT_EQ(XHVideoOutputSampleBufferFactory::imageFromSampleBuffer(SampleBuffer{}), nullptr);
  EXPECT_EQ(PixelBuffer::make(2, 2, 7, bytes), nullptr);   // a row shorter than its pixels
  EXPECT_EQ(PixelBuffer::make(2, 3, 10, bytes), nullptr);  // fewer rows than the height
  EXPECT_EQ(PixelBuffer::make(0, 2, 10, bytes), nullptr);
}

}  // namespace
