// A live camera capture shown in a view, each video frame handed to a block on the helper's own serial capture
// queue. The session and its preview are made on first use (main thread); a device without a camera gives a
// session with no input, which runs and makes no frames.
#pragma once

#include <functional>
#include <memory>

#include "platform/camera/VideoCapture.h"
#include "platform/runtime/SerialQueue.h"
#include "platform/ui/View.h"

class XHCaptureHelper : public platform::camera::VideoDataOutputDelegate,
                        public std::enable_shared_from_this<XHCaptureHelper> {
 public:
  using DidOutputSampleBuffer = std::function<void(const platform::camera::SampleBuffer& sampleBuffer)>;

  static constexpr const char* kCaptureQueueLabel = "XHCaptureHelper.captureSession";

  // Made with std::make_shared, on the main thread.
  XHCaptureHelper();
  ~XHCaptureHelper() override;

  void setDidOutputSampleBufferHandle(DidOutputSampleBuffer handle) { didOutputSampleBuffer_ = std::move(handle); }
  // Starts the session on the capture queue, then puts the preview, sized to the view, into the view on the
  // main thread. Main thread.
  void showCaptureOnView(const std::shared_ptr<ui::View>& view);

  // On the capture queue.
  void captureOutputDidOutputSampleBuffer(platform::camera::VideoDataOutput& output,
                                          const platform::camera::SampleBuffer& sampleBuffer) override;

  const std::shared_ptr<platform::dispatch::SerialQueue>& captureSessionQueue() const { return captureSessionQueue_; }
  const std::shared_ptr<platform::camera::CaptureSession>& captureSession();
  const std::shared_ptr<platform::camera::VideoPreviewLayer>& captureVideoPreviewLayer();
  const std::shared_ptr<platform::camera::CaptureDeviceInput>& captureInput() const { return captureInput_; }
  const std::shared_ptr<platform::camera::VideoDataOutput>& captureOutput() const { return captureOutput_; }

 private:
  DidOutputSampleBuffer didOutputSampleBuffer_;
  std::shared_ptr<platform::dispatch::SerialQueue> captureSessionQueue_;
  std::shared_ptr<platform::camera::VideoPreviewLayer> captureVideoPreviewLayer_;
  std::shared_ptr<platform::camera::CaptureSession> captureSession_;
  std::shared_ptr<platform::camera::CaptureDeviceInput> captureInput_;
  std::shared_ptr<platform::camera::VideoDataOutput> captureOutput_;
};
