/*
 * Lets a user pick a photo, a camera shot or a movie, and hands the choice to a weak delegate.
 * pickLibraryPhoto and pickMediaAtPath route by file head to pickMovieAtPath or pickImageAtPath.
 * The image paths and takePicture all end in pickPicture. Every pick first requires the controller
 * to be presented. A pick that finds the delegate gone still dismisses and reports None.
 */
#include "platform/ui/ImagePickerController.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/camera/Camera.h"
#include "platform/device/Device.h"
#include "platform/fs/FileManager.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/ImagePickerViews.h"

namespace ui {

void ImagePickerControllerDelegate::imagePickerControllerDidCancel(ImagePickerController& picker) {
  picker.dismissViewController(true);
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type) {
  return type == ImagePickerSourceType::PhotoLibrary || platform::Device::current().profile().hasCamera;
}

std::vector<std::string> ImagePickerController::libraryPhotos() { return platform::Device::current().profile().photos; }

std::optional<std::string> ImagePickerController::cameraMovie() {
  return platform::Device::current().profile().cameraMovie;
}

bool ImagePickerController::isMovieFile(const std::string& path) {
  // Read as the video reader opens it, without blocking: a FIFO or a device handed over as a movie would hold the
  // screen's thread before the reader ever saw it.
  const auto head = platform::fs::readFileHead(path, 8);
  // An unreadable or empty file counts as no movie, so pickMediaAtPath sends it down the image
  // path, which then reports it as Unreadable or NotAPicture.
  if (!head || head->empty()) return false;
  const std::string_view bytes(*head);
  // Only these three picture signatures are ruled out, so any other head, text included, is
  // treated as a movie.
  const bool picture = bytes.starts_with("\x89PNG") || bytes.starts_with("\xFF\xD8\xFF") || bytes.starts_with("GIF8");
  return !picture;
}

std::vector<std::string> ImagePickerController::availableMediaTypesForSourceType(ImagePickerSourceType type) {
  if (!isSourceTypeAvailable(type)) return {};
  return {kMediaTypeImage, kMediaTypeMovie};
}

void ImagePickerController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (sourceType_ == ImagePickerSourceType::Camera) {
    setTitle("拍照");
    buildCameraScreen(*this);
  } else {
    setTitle("照片");
    // Only the library screen is kept; the camera screen's result is not stored.
    library_ = buildPhotoLibraryScreen(*this);
  }
}

bool ImagePickerController::isShowing() const { return presentingViewController() != nullptr; }

ImagePickError ImagePickerController::pickImageAtPath(const std::string& path) {
  if (!isShowing()) return ImagePickError::NotShowing;
  if (sourceType_ == ImagePickerSourceType::Camera && !isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
    return ImagePickError::NoCamera;
  }
  // Read with a bound: the file is outside input and a picture of hundreds of megabytes is not a photo.
  std::string bytes;
  // Each outcome of the bounded read maps to its own error; only None goes on to decoding.
  switch (platform::fs::readFileWithin(path, kMaxPictureBytes, bytes)) {
    case platform::fs::BoundedReadError::None:
      break;
    case platform::fs::BoundedReadError::Unreadable:
      return ImagePickError::Unreadable;
    case platform::fs::BoundedReadError::TooLarge:
      return ImagePickError::TooLarge;
  }
  ImagePtr original = Image::withData(bytes);
  if (!original) return ImagePickError::NotAPicture;
  return pickPicture(original);
}

ImagePickError ImagePickerController::takePicture() {
  if (!isShowing()) return ImagePickError::NotShowing;
  if (sourceType_ != ImagePickerSourceType::Camera) return ImagePickError::NotAllowed;
  if (!isSourceTypeAvailable(ImagePickerSourceType::Camera)) return ImagePickError::NoCamera;
  ImagePtr scene = platform::camera::Camera::current().scene();
  if (!scene) {
    // A camera that sees nothing takes a dark picture, upright in the camera's 3:4.
    Bitmap dark(kDarkPictureWidth, kDarkPictureWidth * 4 / 3);
    std::fill(dark.pixels.begin(), dark.pixels.end(), 0xFF000000u);  // opaque black, premultiplied ARGB
    scene = std::make_shared<Image>(std::move(dark), 1);
  }
  return pickPicture(scene);
}

ImagePickError ImagePickerController::pickPicture(const ImagePtr& original) {
  ImagePickerInfo info;
  info.originalImage = original;
  // editedPick sets originalImage itself, so replacing the whole info keeps the original alongside
  // the crop.
  if (allowsEditing_) info = editedPick(original);
  auto delegate = delegate_.lock();
  if (!delegate) {
    dismissViewController(true);
    return ImagePickError::None;
  }
  // The delegate gets the crop when editing made one, else the original; info carries both.
  const ImagePtr picked = info.editedImage ? info.editedImage : info.originalImage;
  delegate->imagePickerControllerDidFinishPickingImage(*this, picked, info);
  return ImagePickError::None;
}

ImagePickError ImagePickerController::pickLibraryPhoto(size_t index) {
  const auto photos = libraryPhotos();
  // An index past the end leaves the path empty, so the refused-pick record for it has no path.
  const std::string path = index < photos.size() ? photos[index] : std::string();
  const ImagePickError error = sourceType_ != ImagePickerSourceType::PhotoLibrary || index >= photos.size()
                                   ? ImagePickError::Unreadable
                                   : pickMediaAtPath(path);
  // Cleared on every call, so refusedLibraryPick_ only ever describes the latest library pick and
  // is empty after a success.
  refusedLibraryPick_.reset();
  if (error != ImagePickError::None) refusedLibraryPick_ = RefusedPick{path, error};
  return error;
}

ImagePickError ImagePickerController::pickMediaAtPath(const std::string& path) {
  return isMovieFile(path) ? pickMovieAtPath(path) : pickImageAtPath(path);
}

ImagePickError ImagePickerController::pickMovieAtPath(const std::string& path) {
  if (!isShowing()) return ImagePickError::NotShowing;
  if (sourceType_ == ImagePickerSourceType::Camera && !isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
    return ImagePickError::NoCamera;
  }
  // Unlike images, movies are refused unless mediaTypes_ lists the movie type.
  if (std::find(mediaTypes_.begin(), mediaTypes_.end(), kMediaTypeMovie) == mediaTypes_.end()) {
    return ImagePickError::NotAllowed;
  }
  // The movie is handed over by path and never read here; it only has to be a file that is there.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return ImagePickError::Unreadable;
  ImagePickerInfo info;
  info.mediaType = kMediaTypeMovie;
  info.mediaURL = path;
  auto delegate = delegate_.lock();
  if (!delegate) {
    dismissViewController(true);
    return ImagePickError::None;
  }
  // A movie pick passes a null image; the delegate finds the movie in info.mediaURL.
  delegate->imagePickerControllerDidFinishPickingImage(*this, nullptr, info);
  return ImagePickError::None;
}

void ImagePickerController::cancel() {
  if (!isShowing()) return;
  // A delegate's default cancel dismisses the picker too, so both branches dismiss unless the
  // delegate overrides it.
  if (auto delegate = delegate_.lock()) {
    delegate->imagePickerControllerDidCancel(*this);
  } else {
    dismissViewController(true);
  }
}

ImagePickerInfo editedPick(const ImagePtr& original) {
  ImagePickerInfo info;
  info.originalImage = original;
  if (!original) return info;
  const Bitmap& pixels = original->bitmap();
  // A centred square of the shorter side. For 641 × 480: side 480, left (641 − 480) / 2 = 80 in
  // integer division, top 0, so one spare column lies on the right.
  const int side = std::min(pixels.width, pixels.height);
  const int left = (pixels.width - side) / 2;
  const int top = (pixels.height - side) / 2;
  Bitmap square(side, side);
  for (int y = 0; y < side; ++y) {
    std::copy_n(pixels.pixels.begin() + static_cast<std::ptrdiff_t>(y + top) * pixels.width + left, side,
                square.pixels.begin() + static_cast<std::ptrdiff_t>(y) * side);
  }
  // cropRect is in the original's pixels, not its points.
  info.cropRect = Rect(left, top, side, side);
  info.editedImage = std::make_shared<Image>(std::move(square), original->scale());
  return info;
}

}  // namespace ui
