// The phone's rear camera and the decoder's live capture on it. This device has no lens: what the camera sees is
// a picture, the device profile's `cameraPicture` at first and then whatever a test or the program holds up to
// it. Every showing is a new sighting; each running capture takes one frame of it and reports the code it finds
// there, as a capture on a phone reports each frame that holds a code. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/camera/BarcodeReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace platform {
class Process;
}

namespace platform::camera {

class Capture;
class CaptureSession;

enum class ShowPictureError { None, NoCamera, Unreadable, TooLarge, NotAPicture };

class Camera {
 public:
  // Picture files larger than this are not held up to the camera.
  static constexpr std::uintmax_t kMaxPictureBytes = 32u << 20;

  static Camera& current();

  // Holds the picture in that file up to the camera; on an error the camera sees what it saw before.
  ShowPictureError showPicture(const std::string& path);
  // Holds the image up to the camera (null: nothing).
  void showImage(ui::ImagePtr image);
  // What the camera sees now: the last picture shown, else the device profile's picture; null for nothing.
  ui::ImagePtr scene();
  // The code in the scene, decoded once per scene.
  std::optional<DecodedBarcode> sceneCode();
  // How often something was held up to the camera.
  uint64_t sightings() const { return sightings_; }

 private:
  friend class platform::Process;
  friend class Capture;
  friend class CaptureSession;
  Camera() = default;
  void attach(const std::shared_ptr<Capture>& capture);
  void attach(const std::shared_ptr<CaptureSession>& session);
  void showNow(ui::ImagePtr image);

  bool shown_ = false;
  ui::ImagePtr shownImage_;
  std::optional<std::string> profilePath_;
  ui::ImagePtr profileImage_;
  ui::ImagePtr decodedScene_;
  std::optional<DecodedBarcode> decodedCode_;
  uint64_t sightings_ = 0;
  std::vector<std::weak_ptr<Capture>> captures_;
  std::vector<std::weak_ptr<CaptureSession>> sessions_;
};

class CaptureDelegate {
 public:
  virtual ~CaptureDelegate() = default;
  // A frame in which the decoder found a code.
  virtual void captureResult(Capture& capture, const DecodedBarcode& result) = 0;
};

enum class CameraPosition { Back, Front };
enum class FocusMode { Locked, AutoFocus, ContinuousAutoFocus };

// The decoder's camera capture: its preview layer shows the camera's picture; once started it decodes a frame of
// every sighting, the scene in front of the camera at the start included. The whole frame is read, since the
// picture is where the person aims the phone; the scan rectangle is kept for what draws around it. Made with
// make(); the delegate is not kept alive.
class Capture : public std::enable_shared_from_this<Capture> {
 public:
  static std::shared_ptr<Capture> make();

  CameraPosition camera() const { return camera_; }
  void setCamera(CameraPosition camera) { camera_ = camera; }
  FocusMode focusMode() const { return focusMode_; }
  void setFocusMode(FocusMode mode) { focusMode_ = mode; }
  // Degrees the preview is turned by.
  double rotation() const { return rotation_; }
  void setRotation(double degrees) { rotation_ = degrees; }
  const ui::Rect& scanRect() const { return scanRect_; }
  void setScanRect(const ui::Rect& rect) { scanRect_ = rect; }
  std::shared_ptr<CaptureDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<CaptureDelegate>& delegate) { delegate_ = delegate; }

  // The preview: the camera's picture filling the layer's frame.
  const std::shared_ptr<ui::ImageView>& layer() const { return layer_; }

  // False, and nothing runs, on a device without a camera.
  bool start();
  void stop();
  bool isRunning() const { return running_; }
  // Frames taken since the capture was made.
  uint64_t framesTaken() const { return frames_; }

 private:
  friend class Camera;
  Capture() = default;
  void takeFrame();

  CameraPosition camera_ = CameraPosition::Back;
  FocusMode focusMode_ = FocusMode::AutoFocus;
  double rotation_ = 0;
  ui::Rect scanRect_;
  std::weak_ptr<CaptureDelegate> delegate_;
  std::shared_ptr<ui::ImageView> layer_;
  bool running_ = false;
  uint64_t frames_ = 0;
};

}  // namespace platform::camera
