/*
 * Keeps what the simulated camera sees and pushes each new sighting to every running Capture and
 * CaptureSession. showPicture and showImage both go through showNow, which records the image and
 * posts one takeFrame per running listener to the main loop. Listeners register through attach and
 * are held weakly. scene() prefers the last shown image over the device profile's picture.
 * sceneCode() decodes a scene once and reuses the result while the same image stays in front of
 * the camera.
 */
#include "platform/camera/Camera.h"

#include <algorithm>

#include "platform/camera/VideoCapture.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ImageCodec.h"

namespace platform::camera {

namespace {

// A camera frame is far smaller than what the image codec would otherwise accept; the reader's own bounds
// apply to what is decoded.
ui::ImageDecodeLimits frameLimits() {
  // A default BarcodeReadLimits, so a picture the codec accepts is never larger than the reader
  // would look at.
  const BarcodeReadLimits reader;
  ui::ImageDecodeLimits limits;
  limits.maxSide = reader.maxSide;
  limits.maxPixels = reader.maxPixels;
  return limits;
}

ShowPictureError loadPicture(const std::string& path, ui::ImagePtr& out) {
  std::string bytes;
  // Reads at most kMaxPictureBytes, and each read failure maps to its own ShowPictureError.
  switch (fs::readFileWithin(path, Camera::kMaxPictureBytes, bytes)) {
    case fs::BoundedReadError::None:
      break;
    case fs::BoundedReadError::Unreadable:
      return ShowPictureError::Unreadable;
    case fs::BoundedReadError::TooLarge:
      return ShowPictureError::TooLarge;
  }
  auto pixels = ui::decodeImage(bytes, frameLimits());
  if (!pixels) return ShowPictureError::NotAPicture;
  out = std::make_shared<const ui::Image>(std::move(*pixels), 1);
  return ShowPictureError::None;
}

}  // namespace

Camera& Camera::current() { return Process::current().singleton<Camera>(); }

ShowPictureError Camera::showPicture(const std::string& path) {
  // Checked before the file is read, so on a device without a camera nothing is loaded and the
  // scene stays as it was.
  if (!Device::current().profile().hasCamera) return ShowPictureError::NoCamera;
  ui::ImagePtr image;
  const ShowPictureError error = loadPicture(path, image);
  if (error != ShowPictureError::None) return error;
  showNow(std::move(image));
  return ShowPictureError::None;
}

void Camera::showImage(ui::ImagePtr image) { showNow(std::move(image)); }

void Camera::showNow(ui::ImagePtr image) {
  // shown_ is set even for a null image. After showImage(nullptr) the scene is therefore empty
  // instead of falling back to the profile picture.
  shown_ = true;
  shownImage_ = std::move(image);
  ++sightings_;
  // Only expired entries are pruned. A stopped capture stays listed and is skipped below until it
  // runs again.
  captures_.erase(std::remove_if(captures_.begin(), captures_.end(), [](const auto& c) { return c.expired(); }),
                  captures_.end());
  for (const auto& weak : captures_) {
    auto capture = weak.lock();
    if (!capture || !capture->isRunning()) continue;
    // The frame is taken later on the main loop, and only if the capture still exists and is still
    // running by then.
    Process::current().mainLoop().post([weak] {
      if (auto live = weak.lock(); live && live->isRunning()) live->takeFrame();
    });
  }
  sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(), [](const auto& s) { return s.expired(); }),
                  sessions_.end());
  for (const auto& weak : sessions_) {
    auto session = weak.lock();
    if (!session || !session->isRunning()) continue;
    Process::current().mainLoop().post([weak] {
      if (auto live = weak.lock(); live && live->isRunning()) live->takeFrame();
    });
  }
}

ui::ImagePtr Camera::scene() {
  if (shown_) return shownImage_;
  const auto path = Device::current().profile().cameraPicture;
  // The profile image is reloaded only when the profile's path changes. A failed load leaves it
  // null and is not retried until the path changes again.
  if (path != profilePath_) {
    profilePath_ = path;
    profileImage_.reset();
    if (path) loadPicture(*path, profileImage_);
  }
  return profileImage_;
}

std::optional<DecodedBarcode> Camera::sceneCode() {
  ui::ImagePtr now = scene();
  if (!now) return std::nullopt;
  // Scenes are compared by pointer. Holding up the same ImagePtr again reuses the earlier result,
  // including a none, while a new image with the same pixels is decoded afresh.
  if (now != decodedScene_) {
    decodedScene_ = now;
    decodedCode_ = readBarcode(now->bitmap());
  }
  return decodedCode_;
}

void Camera::attach(const std::shared_ptr<Capture>& capture) {
  for (const auto& weak : captures_) {
    // Attaching the same capture twice keeps one entry, so it gets one frame per sighting.
    if (weak.lock() == capture) return;
  }
  captures_.push_back(capture);
}

void Camera::attach(const std::shared_ptr<CaptureSession>& session) {
  for (const auto& weak : sessions_) {
    if (weak.lock() == session) return;
  }
  sessions_.push_back(session);
}

std::shared_ptr<Capture> Capture::make() {
  // The constructor is private, so make_shared cannot reach it.
  std::shared_ptr<Capture> capture(new Capture());
  capture->layer_ = std::make_shared<ui::ImageView>();
  capture->layer_->setContentMode(ui::ContentMode::ScaleAspectFill);
  capture->layer_->setClipsToBounds(true);
  capture->layer_->setBackgroundColor(ui::Color::blackColor());
  return capture;
}

bool Capture::start() {
  if (!Device::current().profile().hasCamera) return false;
  // A second start neither attaches again nor posts another first frame.
  if (running_) return true;
  running_ = true;
  Camera::current().attach(shared_from_this());
  // The camera sees what is in front of it from the first frame on.
  std::weak_ptr<Capture> weak = weak_from_this();
  Process::current().mainLoop().post([weak] {
    if (auto live = weak.lock(); live && live->isRunning()) live->takeFrame();
  });
  return true;
}

void Capture::stop() { running_ = false; }

void Capture::takeFrame() {
  auto& camera = Camera::current();
  ++frames_;
  layer_->setImage(camera.scene());
  // Every frame, even one without a code, is counted and updates the preview. The delegate hears
  // only about frames with a code, and hears the same code again at each sighting of an unchanged
  // scene.
  const auto code = camera.sceneCode();
  if (!code) return;
  if (auto delegate = delegate_.lock()) delegate->captureResult(*this, *code);
}

}  // namespace platform::camera
