// The camera's live video: a capture session with the device's camera as input, video data outputs that hand
// each frame to a delegate on a queue of the caller's, and a preview layer. Like the decoder's capture, the
// session sees the picture held up to the camera (Camera::scene): each showing is one frame, the scene in front
// of the camera when the session starts running included. A device without a camera has no default video
// device, so a session on it has no input and makes no frames. Configure on the main thread; startRunning and
// stopRunning may be called from any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/runtime/SerialQueue.h"
#include "platform/ui/ImageView.h"

namespace platform {
class Process;
}

namespace platform::camera {

// A frame's pixels: 32-bit BGRA (the first byte of a pixel blue, the last alpha), rows of bytesPerRow bytes.
// The bytes are reachable only while the base address is locked. Any thread.
class PixelBuffer {
 public:
  // None when the bytes are too few for the geometry or the geometry is empty.
  static std::shared_ptr<PixelBuffer> make(int width, int height, size_t bytesPerRow, std::vector<uint8_t> bytes);
  // An opaque frame of the picture.
  static std::shared_ptr<PixelBuffer> fromImage(const ui::Image& image);

  int width() const { return width_; }
  int height() const { return height_; }
  size_t bytesPerRow() const { return bytesPerRow_; }
  size_t dataSize() const { return bytes_.size(); }
  // Locks may nest; each lock needs its unlock.
  void lockBaseAddress() { ++locks_; }
  void unlockBaseAddress();
  bool isLocked() const { return locks_ > 0; }
  // Null unless locked.
  const uint8_t* baseAddress() const { return isLocked() ? bytes_.data() : nullptr; }

 private:
  PixelBuffer() = default;
  int width_ = 0;
  int height_ = 0;
  size_t bytesPerRow_ = 0;
  std::vector<uint8_t> bytes_;
  std::atomic<int> locks_{0};
};

// One captured frame.
struct SampleBuffer {
  std::shared_ptr<PixelBuffer> imageBuffer;  // null for a sample that carries no picture
  uint64_t sequence = 0;                      // counts the session's frames from 1
};

enum class SessionPreset { Low, Medium, High, Photo, IFrame960x540, IFrame1280x720 };

class CaptureDevice {
 public:
  // The camera, or null on a device without one. Main thread.
  static std::shared_ptr<CaptureDevice> defaultVideoDevice();
  CameraPosition position() const { return CameraPosition::Back; }
  // The rear camera records every preset.
  bool supportsSessionPreset(SessionPreset) const { return true; }

 private:
  CaptureDevice() = default;
};

class CaptureDeviceInput {
 public:
  // None, with the reason in `error`, for no device.
  static std::shared_ptr<CaptureDeviceInput> make(const std::shared_ptr<CaptureDevice>& device,
                                                  std::string* error = nullptr);
  const std::shared_ptr<CaptureDevice>& device() const { return device_; }

 private:
  CaptureDeviceInput() = default;
  std::shared_ptr<CaptureDevice> device_;
};

class VideoDataOutput;
class CaptureSession;
class VideoPreviewLayer;

class VideoDataOutputDelegate {
 public:
  virtual ~VideoDataOutputDelegate() = default;
  // On the output's queue.
  virtual void captureOutputDidOutputSampleBuffer(VideoDataOutput& output, const SampleBuffer& sampleBuffer) = 0;
};

enum class PixelFormat { BGRA32 };

class VideoDataOutput : public std::enable_shared_from_this<VideoDataOutput> {
 public:
  static std::shared_ptr<VideoDataOutput> make();

  // When set, a frame that comes while the delegate still has the last one is dropped.
  bool alwaysDiscardsLateVideoFrames() const { return discardsLate_; }
  void setAlwaysDiscardsLateVideoFrames(bool discards) { discardsLate_ = discards; }
  PixelFormat pixelFormat() const { return pixelFormat_; }
  void setPixelFormat(PixelFormat format) { pixelFormat_ = format; }
  // Neither is kept alive by the output beyond its own life; without a queue no frame is handed over.
  void setSampleBufferDelegate(const std::shared_ptr<VideoDataOutputDelegate>& delegate,
                               const std::shared_ptr<dispatch::SerialQueue>& queue);
  // Frames handed to the delegate and frames dropped as late. Any thread.
  uint64_t framesDelivered() const { return delivered_; }
  uint64_t framesDropped() const { return dropped_; }

 private:
  friend class CaptureSession;
  VideoDataOutput() = default;
  void deliver(const SampleBuffer& sample);

  bool discardsLate_ = true;
  PixelFormat pixelFormat_ = PixelFormat::BGRA32;
  std::weak_ptr<VideoDataOutputDelegate> delegate_;
  std::weak_ptr<dispatch::SerialQueue> queue_;
  std::weak_ptr<CaptureSession> session_;
  std::shared_ptr<std::atomic<bool>> busy_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<uint64_t> delivered_{0};
  std::atomic<uint64_t> dropped_{0};
};

class CaptureSession : public std::enable_shared_from_this<CaptureSession> {
 public:
  static std::shared_ptr<CaptureSession> make();

  SessionPreset sessionPreset() const { return preset_; }
  bool canSetSessionPreset(SessionPreset preset) const;
  void setSessionPreset(SessionPreset preset);

  // One input; an output belongs to one session at a time.
  bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
  void addInput(const std::shared_ptr<CaptureDeviceInput>& input);
  bool canAddOutput(const std::shared_ptr<VideoDataOutput>& output) const;
  void addOutput(const std::shared_ptr<VideoDataOutput>& output);
  void removeOutput(const std::shared_ptr<VideoDataOutput>& output);
  const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return inputs_; }
  const std::vector<std::shared_ptr<VideoDataOutput>>& outputs() const { return outputs_; }

  // Any thread. Frames start on the main loop of the Process current at the call.
  void startRunning();
  void stopRunning();
  bool isRunning() const { return running_; }
  // Frames the camera gave the session. Any thread.
  uint64_t framesCaptured() const { return frames_; }

 private:
  friend class Camera;
  friend class VideoPreviewLayer;
  CaptureSession() = default;
  void takeFrame();

  SessionPreset preset_ = SessionPreset::High;
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
  std::vector<std::shared_ptr<VideoDataOutput>> outputs_;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> frames_{0};
  std::vector<std::weak_ptr<VideoPreviewLayer>> previews_;
};

enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

// Shows what the session's camera sees while the session runs. Main thread.
class VideoPreviewLayer : public ui::ImageView {
 public:
  // The layer, shown each frame of the session from now on.
  static std::shared_ptr<VideoPreviewLayer> make(const std::shared_ptr<CaptureSession>& session);
  explicit VideoPreviewLayer(std::shared_ptr<CaptureSession> session);
  const std::shared_ptr<CaptureSession>& session() const { return session_; }
  VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity gravity);
  // Puts the camera's picture in the layer when the session runs, else nothing.
  void refresh();

 private:
  std::shared_ptr<CaptureSession> session_;
  VideoGravity gravity_ = VideoGravity::ResizeAspect;
};

}  // namespace platform::camera
