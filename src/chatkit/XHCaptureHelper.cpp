/*
 * Builds the camera pipeline lazily. captureSession() makes the session, an input for the default
 * camera and a BGRA video output that delivers frames to this helper on captureSessionQueue_.
 * captureVideoPreviewLayer() wraps that session in a preview. showCaptureOnView starts the session
 * on the capture queue, then attaches the preview on the main queue, and each frame reaches the
 * stored handler.
 */
#include "chatkit/XHCaptureHelper.h"

#include "platform/runtime/Dispatch.h"
#include "platform/ui/Screen.h"

using platform::camera::CaptureDevice;
using platform::camera::CaptureDeviceInput;
using platform::camera::CaptureSession;
using platform::camera::SessionPreset;
using platform::camera::VideoDataOutput;

XHCaptureHelper::XHCaptureHelper()
    : captureSessionQueue_(std::make_shared<platform::dispatch::SerialQueue>(kCaptureQueueLabel)) {}

// Drops the queue and preview first, then detaches the output and stops the session; the output is
// removed only when the session reports it cannot be added, which is taken here to mean it is
// already attached.
XHCaptureHelper::~XHCaptureHelper() {
  captureSessionQueue_.reset();
  captureVideoPreviewLayer_.reset();
  if (captureSession_) {
    if (captureOutput_ && !captureSession_->canAddOutput(captureOutput_)) captureSession_->removeOutput(captureOutput_);
    captureOutput_.reset();
    captureSession_->stopRunning();
    captureSession_.reset();
  }
}

const std::shared_ptr<CaptureSession>& XHCaptureHelper::captureSession() {
  if (captureSession_) return captureSession_;
  captureSession_ = CaptureSession::make();
  // A device without a camera leaves the session without input: it runs and sees nothing.
  captureInput_ = CaptureDeviceInput::make(CaptureDevice::defaultVideoDevice());
  if (captureInput_ && captureSession_->canAddInput(captureInput_)) captureSession_->addInput(captureInput_);

  captureOutput_ = VideoDataOutput::make();
  captureOutput_->setAlwaysDiscardsLateVideoFrames(true);
  // shared_from_this needs the helper to be owned by a shared_ptr already; otherwise it throws
  // std::bad_weak_ptr.
  captureOutput_->setSampleBufferDelegate(shared_from_this(), captureSessionQueue_);
  captureOutput_->setPixelFormat(platform::camera::PixelFormat::BGRA32);
  captureSession_->addOutput(captureOutput_);

  // The 960×540 preset is chosen only on a screen scale above 1 with an input whose device
  // supports it; otherwise, including with no camera, the preset is Medium.
  const bool iFrame = ui::Screen::mainScale() > 1 && captureInput_ &&
                      captureInput_->device()->supportsSessionPreset(SessionPreset::IFrame960x540);
  captureSession_->setSessionPreset(iFrame ? SessionPreset::IFrame960x540 : SessionPreset::Medium);
  return captureSession_;
}

const std::shared_ptr<platform::camera::VideoPreviewLayer>& XHCaptureHelper::captureVideoPreviewLayer() {
  if (!captureVideoPreviewLayer_) {
    captureVideoPreviewLayer_ = platform::camera::VideoPreviewLayer::make(captureSession());
    captureVideoPreviewLayer_->setVideoGravity(platform::camera::VideoGravity::ResizeAspectFill);
  }
  return captureVideoPreviewLayer_;
}

void XHCaptureHelper::showCaptureOnView(const std::shared_ptr<ui::View>& view) {
  auto session = captureSession();
  auto preview = captureVideoPreviewLayer();
  std::weak_ptr<ui::View> weakView = view;
  std::weak_ptr<platform::camera::VideoPreviewLayer> weakPreview = preview;
  // The session is held strongly until it has started, while the view and preview are held weakly:
  // if either is gone when the main-queue block runs, nothing is added.
  captureSessionQueue_->async([session, weakView, weakPreview] {
    session->startRunning();
    platform::dispatch::main().async([weakView, weakPreview] {
      auto target = weakView.lock();
      auto layer = weakPreview.lock();
      if (!target || !layer) return;
      layer->setFrame(target->bounds());
      target->addSubview(layer);
      layer->refresh();
    });
  });
}

void XHCaptureHelper::captureOutputDidOutputSampleBuffer(platform::camera::VideoDataOutput& /*output*/,
                                                         const platform::camera::SampleBuffer& sampleBuffer) {
  // With no handler set, the frame is dropped.
  if (didOutputSampleBuffer_) didOutputSampleBuffer_(sampleBuffer);
}
