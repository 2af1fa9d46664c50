/*
 * Models a video capture pipeline on top of Camera: a session with one device input fans each
 * frame out to its data outputs, and its preview layers show the same scene. The outputs hand
 * sample buffers to a delegate on a serial queue. startRunning posts to the main loop, where the
 * session attaches to Camera and takes its first frame; after that, Camera posts takeFrame at each
 * sighting. Each frame turns the current scene into a BGRA PixelBuffer, numbers it, and passes it
 * to every output's deliver, which may drop it while the delegate is still busy.
 */
#include "platform/camera/VideoCapture.h"

#include <algorithm>

#include "platform/device/Device.h"
#include "platform/runtime/Process.h"

namespace platform::camera {

// --- PixelBuffer

std::shared_ptr<PixelBuffer> PixelBuffer::make(int width, int height, size_t bytesPerRow,
                                               std::vector<uint8_t> bytes) {
  if (width <= 0 || height <= 0) return nullptr;
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  // Comparing rows by division avoids overflowing bytesPerRow × height, and bytesPerRow is at
  // least 4 here, so it is never zero. With width 2 (8 bytes a row) and height 3, 23 bytes give 23
  // / 8 = 2 rows and are refused; 24 bytes are accepted.
  if (bytesPerRow < rowBytes || bytes.size() / bytesPerRow < static_cast<size_t>(height)) return nullptr;
  std::shared_ptr<PixelBuffer> buffer(new PixelBuffer());
  buffer->width_ = width;
  buffer->height_ = height;
  buffer->bytesPerRow_ = bytesPerRow;
  buffer->bytes_ = std::move(bytes);
  return buffer;
}

std::shared_ptr<PixelBuffer> PixelBuffer::fromImage(const ui::Image& image) {
  const ui::Bitmap& bitmap = image.bitmap();
  if (bitmap.empty()) return nullptr;
  const size_t bytesPerRow = static_cast<size_t>(bitmap.width) * 4;
  // Four bytes per pixel in blue, green, red, alpha order, with rows packed and no padding.
  std::vector<uint8_t> bytes(bytesPerRow * static_cast<size_t>(bitmap.height));
  size_t at = 0;
  for (uint32_t argb : bitmap.pixels) {
    // Premultiplied: dropping the alpha shows the picture over black, as a camera has no transparency.
    bytes[at++] = static_cast<uint8_t>(argb & 0xff);
    bytes[at++] = static_cast<uint8_t>((argb >> 8) & 0xff);
    bytes[at++] = static_cast<uint8_t>((argb >> 16) & 0xff);
    // Alpha is always opaque.
    bytes[at++] = 0xff;
  }
  return make(bitmap.width, bitmap.height, bytesPerRow, std::move(bytes));
}

void PixelBuffer::unlockBaseAddress() {
  // Decrements by one but never below zero. On failure, compare_exchange_weak reloads locks with
  // the current value (after another thread's change or a spurious failure), and the loop tries
  // again.
  int locks = locks_.load();
  while (locks > 0 && !locks_.compare_exchange_weak(locks, locks - 1)) {
  }
}

// --- Devices and inputs

std::shared_ptr<CaptureDevice> CaptureDevice::defaultVideoDevice() {
  // No device without a camera; otherwise a new device object on every call.
  if (!Device::current().profile().hasCamera) return nullptr;
  return std::shared_ptr<CaptureDevice>(new CaptureDevice());
}

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::make(const std::shared_ptr<CaptureDevice>& device,
                                                             std::string* error) {
  if (!device) {
    // The reason is written only when the caller passed somewhere to put it.
    if (error) *error = "no video device";
    return nullptr;
  }
  std::shared_ptr<CaptureDeviceInput> input(new CaptureDeviceInput());
  input->device_ = device;
  return input;
}

// --- VideoDataOutput

std::shared_ptr<VideoDataOutput> VideoDataOutput::make() {
  return std::shared_ptr<VideoDataOutput>(new VideoDataOutput());
}

void VideoDataOutput::setSampleBufferDelegate(const std::shared_ptr<VideoDataOutputDelegate>& delegate,
                                              const std::shared_ptr<dispatch::SerialQueue>& queue) {
  delegate_ = delegate;
  queue_ = queue;
}

void VideoDataOutput::deliver(const SampleBuffer& sample) {
  auto queue = queue_.lock();
  if (!queue || delegate_.expired()) return;
  // busy_ is set on every frame. If it was already set and the output discards late frames, this
  // frame is counted as dropped; otherwise it is queued behind the one still being handled.
  if (busy_->exchange(true) && discardsLate_) {
    ++dropped_;
    return;
  }
  std::weak_ptr<VideoDataOutput> weak = weak_from_this();
  // The flag is captured through its own shared pointer, so the block can clear it even after the
  // output is gone.
  auto busy = busy_;
  queue->async([weak, busy, sample] {
    if (auto output = weak.lock()) {
      if (auto delegate = output->delegate_.lock()) {
        ++output->delivered_;
        delegate->captureOutputDidOutputSampleBuffer(*output, sample);
      }
    }
    // Cleared after each block, whether or not a delegate still existed.
    busy->store(false);
  });
}

// --- CaptureSession

std::shared_ptr<CaptureSession> CaptureSession::make() {
  return std::shared_ptr<CaptureSession>(new CaptureSession());
}

bool CaptureSession::canSetSessionPreset(SessionPreset preset) const {
  // With no inputs every preset is accepted, since all_of is true on an empty range.
  return std::all_of(inputs_.begin(), inputs_.end(),
                     [preset](const auto& input) { return input->device()->supportsSessionPreset(preset); });
}

void CaptureSession::setSessionPreset(SessionPreset preset) {
  if (canSetSessionPreset(preset)) preset_ = preset;
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
  // A session takes a single input; a second one is refused.
  return input && inputs_.empty();
}

void CaptureSession::addInput(const std::shared_ptr<CaptureDeviceInput>& input) {
  if (canAddInput(input)) inputs_.push_back(input);
}

bool CaptureSession::canAddOutput(const std::shared_ptr<VideoDataOutput>& output) const {
  // An output belongs to at most one session at a time and appears only once in it.
  return output && output->session_.expired() &&
         std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

void CaptureSession::addOutput(const std::shared_ptr<VideoDataOutput>& output) {
  if (!canAddOutput(output)) return;
  output->session_ = weak_from_this();
  outputs_.push_back(output);
}

void CaptureSession::removeOutput(const std::shared_ptr<VideoDataOutput>& output) {
  auto it = std::find(outputs_.begin(), outputs_.end(), output);
  if (it == outputs_.end()) return;
  (*it)->session_.reset();
  outputs_.erase(it);
}

void CaptureSession::startRunning() {
  // A second start while running does nothing, and the exchange keeps this true across threads.
  if (running_.exchange(true)) return;
  std::weak_ptr<CaptureSession> weak = weak_from_this();
  // The camera and the views belong to the main thread; the first frame is what stands before the camera now.
  Process::current().mainLoop().post([weak] {
    auto session = weak.lock();
    if (!session || !session->isRunning()) return;
    // Attached only if the session is still running when the post runs. From then on, Camera posts
    // a frame at each sighting.
    Camera::current().attach(session);
    session->takeFrame();
  });
}

void CaptureSession::stopRunning() { running_ = false; }

void CaptureSession::takeFrame() {
  // Without an input there is no frame, and previews are not refreshed.
  if (inputs_.empty()) return;
  ui::ImagePtr scene = Camera::current().scene();
  previews_.erase(std::remove_if(previews_.begin(), previews_.end(), [](const auto& p) { return p.expired(); }),
                  previews_.end());
  for (const auto& weak : previews_) {
    // Previews refresh before the null check, so they go empty as soon as the scene does.
    if (auto preview = weak.lock()) preview->refresh();
  }
  if (!scene) return;
  SampleBuffer sample;
  sample.imageBuffer = PixelBuffer::fromImage(*scene);
  if (!sample.imageBuffer) return;
  // Sequences start at 1 and count only frames that became a sample.
  sample.sequence = ++frames_;
  // A copy, so that an output removed by a delegate does not change the list being walked.
  const auto outputs = outputs_;
  for (const auto& output : outputs) output->deliver(sample);
}

// --- VideoPreviewLayer

std::shared_ptr<VideoPreviewLayer> VideoPreviewLayer::make(const std::shared_ptr<CaptureSession>& session) {
  auto layer = std::make_shared<VideoPreviewLayer>(session);
  // The session holds the layer weakly, so a layer dropped by its owner stops being refreshed,
  // while the layer keeps its session alive.
  if (session) session->previews_.push_back(layer);
  // Shows the scene at once when the session is already running with an input.
  layer->refresh();
  return layer;
}

VideoPreviewLayer::VideoPreviewLayer(std::shared_ptr<CaptureSession> session) : session_(std::move(session)) {
  setBackgroundColor(ui::Color::blackColor());
  setClipsToBounds(true);
  // Applies the default gravity, so the content mode matches gravity_ from the start.
  setVideoGravity(gravity_);
}

void VideoPreviewLayer::setVideoGravity(VideoGravity gravity) {
  gravity_ = gravity;
  switch (gravity) {
    case VideoGravity::ResizeAspect:
      setContentMode(ui::ContentMode::ScaleAspectFit);
      break;
    case VideoGravity::ResizeAspectFill:
      setContentMode(ui::ContentMode::ScaleAspectFill);
      break;
    case VideoGravity::Resize:
      setContentMode(ui::ContentMode::ScaleToFill);
      break;
  }
}

void VideoPreviewLayer::refresh() {
  // A stopped session, or one without an input, shows nothing and leaves the black background.
  const bool live = session_ && session_->isRunning() && !session_->inputs().empty();
  setImage(live ? Camera::current().scene() : nullptr);
}

}  // namespace platform::camera
