// The headless camera and the decoder's capture on it: a running capture reports the code of every sighting,
// the profile's picture from its first frame; a stopped one and a device without a camera report nothing, and
// files that are no picture are not held up to the camera.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/media/Vibration.h"
#include "support/TestPictures.h"
#include "support/TestProcess.h"

namespace {

using platform::camera::Camera;
using platform::camera::Capture;
using platform::camera::ShowPictureError;

// Records the text of every barcode the capture reports, in order, so tests can compare whole
// sequences, repeats included.
struct RecordingDelegate : platform::camera::CaptureDelegate {
  std::vector<std::string> texts;
  void captureResult(Capture&, const platform::camera::DecodedBarcode& result) override {
    texts.push_back(result.text);
  }
};

class CameraTest : public velmo_test::ProcessTest {
 protected:
  // Each test gets a fresh capture wired to the recorder. It is not started here, so each test
  // chooses when capture begins relative to the profile and the pictures it shows.
  CameraTest() {
    delegate = std::make_shared<RecordingDelegate>();
    capture = Capture::make();
    capture->setDelegate(delegate);
  }

  // Writes the bytes into the app container and returns the path. The write is checked with
  // EXPECT, so a failed write is reported while the test goes on.
  std::string file(const std::string& name, const std::string& bytes) {
    const auto path = app.container() / name;
    EXPECT_TRUE(platform::fs::writeFileAtomically(path, bytes));
    return path.string();
  }
  std::string codeFile(const std::string& name, const std::string& text) {
    return file(name, velmo_test::qrCodePng(text));
  }

  std::shared_ptr<RecordingDelegate> delegate;
  std::shared_ptr<Capture> capture;
};

TEST_F(CameraTest, RunningCaptureReportsEachSightingOfACode) {
  ASSERT_TRUE(capture->start());
  app.runUntilIdle();
  EXPECT_TRUE(delegate->texts.empty()) << "nothing is in front of the camera yet";

  const std::string one = codeFile("one.png", "authcode:one&rmac=001122334455");
  // Showing the same picture twice gives two reports: the delegate is called for each sighting,
  // not only for a new code.
  ASSERT_EQ(Camera::current().showPicture(one), ShowPictureError::None);
  ASSERT_EQ(Camera::current().showPicture(one), ShowPictureError::None);
  app.runUntilIdle();
  EXPECT_EQ(delegate->texts,
            (std::vector<std::string>{"authcode:one&rmac=001122334455", "authcode:one&rmac=001122334455"}));
  ASSERT_TRUE(capture->layer()->image());
  // The preview layer holds the picture shown; its width is compared here and again below against
  // the 50-pixel plain picture.
  EXPECT_EQ(capture->layer()->image()->pixelWidth(), 240);

  // A picture without a code is a frame with nothing to report.
  ASSERT_EQ(Camera::current().showPicture(file("plain.png", velmo_test::solidPng(50, 50))), ShowPictureError::None);
  app.runUntilIdle();
  // Still two reports, because a frame without a code reports nothing, yet the layer does switch
  // to that frame.
  EXPECT_EQ(delegate->texts.size(), 2u);
  EXPECT_EQ(capture->layer()->image()->pixelWidth(), 50);

  // After stop, pictures still reach the camera, but the capture reports nothing more.
  capture->stop();
  ASSERT_EQ(Camera::current().showPicture(one), ShowPictureError::None);
  app.runUntilIdle();
  EXPECT_EQ(delegate->texts.size(), 2u);
}

TEST_F(CameraTest, ProfilePictureIsSeenFromTheFirstFrame) {
  const std::string path = codeFile("scale.png", "authcode:profile&rmac=8CDE521A037F");
  // The profile's picture is set before start, so the first frame the capture sees already holds
  // the code.
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.cameraPicture = path; });
  ASSERT_TRUE(capture->start());
  app.runUntilIdle();
  EXPECT_EQ(delegate->texts, (std::vector<std::string>{"authcode:profile&rmac=8CDE521A037F"}));
}

TEST_F(CameraTest, AProfilePictureThatIsAFifoIsNoSceneAndHoldsNothing) {
  const auto fifo = app.container() / "jammed.png";
  // A FIFO with no writer would block a reader. The capture must neither report from it nor wait
  // on it, and the camera is left with no scene.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) { p.cameraPicture = fifo.string(); });
  ASSERT_TRUE(capture->start());
  app.runUntilIdle();
  EXPECT_TRUE(delegate->texts.empty());
  EXPECT_FALSE(Camera::current().scene());
  // A picture shown afterwards is still read, so the failed profile picture left the camera
  // usable.
  const std::string code = codeFile("code.png", "authcode:after&rmac=001122334455");
  ASSERT_EQ(Camera::current().showPicture(code), ShowPictureError::None);
  app.runUntilIdle();
  EXPECT_EQ(delegate->texts, (std::vector<std::string>{"authcode:after&rmac=001122334455"}));
}

TEST_F(CameraTest, DeviceWithoutCameraCapturesNothing) {
  const std::string path = codeFile("scale.png", "authcode:x&rmac=8CDE521A037F");
  platform::Device::current().updateProfile([&](platform::DeviceProfile& p) {
    p.cameraPicture = path;
    p.hasCamera = false;
  });
  // With hasCamera off, start() returns false and showPicture reports NoCamera instead of changing
  // the scene.
  EXPECT_FALSE(capture->start());
  EXPECT_EQ(Camera::current().showPicture(path), ShowPictureError::NoCamera);
  app.runUntilIdle();
  EXPECT_TRUE(delegate->texts.empty());
  EXPECT_FALSE(capture->isRunning());
}

TEST_F(CameraTest, OnlyPicturesAreHeldUpAndABadOneKeepsTheScene) {
  const std::string code = codeFile("code.png", "authcode:kept&rmac=001122334455");
  // This is the scene every refused file below must leave in place; the start at the end reads it.
  ASSERT_EQ(Camera::current().showPicture(code), ShowPictureError::None);
  const std::string huge = (app.container() / "huge.png").string();
  { std::ofstream(huge) << "x"; }
  // Grows the file one byte past Camera::kMaxPictureBytes without the test writing that much
  // content.
  std::filesystem::resize_file(huge, Camera::kMaxPictureBytes + 1);

  // A missing path is Unreadable, the same result the FIFO and the folder give below.
  EXPECT_EQ(Camera::current().showPicture((app.container() / "missing.png").string()), ShowPictureError::Unreadable);
  // Neither a FIFO nor a folder is read: refused at once, never waited on.
  const auto fifo = app.container() / "jammed.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Camera::current().showPicture(fifo.string()), ShowPictureError::Unreadable);
  EXPECT_EQ(Camera::current().showPicture(app.container().string()), ShowPictureError::Unreadable);
  // A readable file that is not an image is NotAPicture, which is kept apart from Unreadable.
  EXPECT_EQ(Camera::current().showPicture(file("text.png", "not a picture")), ShowPictureError::NotAPicture);
  EXPECT_EQ(Camera::current().showPicture(huge), ShowPictureError::TooLarge);
  // A small file that claims a picture larger than any frame is refused before its pixels are made.
  EXPECT_EQ(Camera::current().showPicture(file("wide.png", velmo_test::solidPng(5000, 1))),
            ShowPictureError::NotAPicture);

  // Only the first picture's code is reported, which shows that none of the refused files replaced
  // the scene.
  ASSERT_TRUE(capture->start());
  app.runUntilIdle();
  EXPECT_EQ(delegate->texts, (std::vector<std::string>{"authcode:kept&rmac=001122334455"}));
}

TEST_F(CameraTest, VibrationCountsEveryBuzz) {
  // The count is zero at the start of this test, so it counts only the two calls made here.
  EXPECT_EQ(platform::media::Vibration::count(), 0u);
  platform::media::Vibration::vibrate();
  platform::media::Vibration::vibrate();
  EXPECT_EQ(platform::media::Vibration::count(), 2u);
}

}  // namespace
