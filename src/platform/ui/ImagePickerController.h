// The system's image picker: a screen presented modally that hands back a picture from the photo library or
// the camera, square-cropped when editing is allowed, or a cancel. The photo library and whether there is a
// camera come from the device profile; what the camera sees is the camera's (platform/camera). A person taps a
// photo of the library's grid, or the camera's shutter, or 取消 (see ImagePickerViews.h); the test or the program
// driving the phone may also hand over a file as taken or chosen. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ui {

class ImagePickerController;
class ImagePickerLibrary;

enum class ImagePickerSourceType { PhotoLibrary, Camera };

// What came with a pick: the picture as taken or chosen, and, when editing was allowed, the square the person
// kept (in the original's pixels) and the picture cut to it.
struct ImagePickerInfo {
  ImagePtr originalImage;
  ImagePtr editedImage;
  std::optional<Rect> cropRect;
  // What kind of media was picked; a movie comes as the path of its file, with no picture.
  std::string mediaType = "public.image";
  std::optional<std::string> mediaURL;
};

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  // The picture (the edited one when editing is allowed), or none for a movie, whose path is in the info; the
  // delegate dismisses the picker.
  virtual void imagePickerControllerDidFinishPickingImage(ImagePickerController& picker, const ImagePtr& image,
                                                          const ImagePickerInfo& info) = 0;
  // By default the picker is dismissed.
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker);
};

// Why a pick was not made.
enum class ImagePickError { None, NotShowing, NoCamera, Unreadable, TooLarge, NotAPicture, NotAllowed };

class ImagePickerController : public ViewController {
 public:
  // Picture files larger than this are refused before they are read.
  static constexpr std::uintmax_t kMaxPictureBytes = 32u << 20;
  // The width in pixels of the picture a camera that sees nothing takes.
  static constexpr int kDarkPictureWidth = 480;
  static constexpr const char* kMediaTypeImage = "public.image";
  static constexpr const char* kMediaTypeMovie = "public.movie";

  // The library is always there; the camera when the device profile says the device has one.
  static bool isSourceTypeAvailable(ImagePickerSourceType type);
  // The photo library's pictures and movies, as the device profile lists them.
  static std::vector<std::string> libraryPhotos();
  // The movie the camera records when it films (the device profile names it); none when it names none.
  static std::optional<std::string> cameraMovie();
  // Whether the file at that path is taken as a movie: a file that does not begin as a PNG, JPEG or GIF picture
  // does. Only its first bytes are read, and only of a regular file: anything else (a FIFO, a device, a folder) is
  // no movie, told at once without waiting on it. Whether a movie plays is the video reader's to say.
  static bool isMovieFile(const std::string& path);
  // Pictures and movies from either source; nothing from a camera the device does not have.
  static std::vector<std::string> availableMediaTypesForSourceType(ImagePickerSourceType type);

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType type) { sourceType_ = type; }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
  // Pictures only unless a screen asks for more.
  const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }
  void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
  std::shared_ptr<ImagePickerControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<ImagePickerControllerDelegate>& delegate) { delegate_ = delegate; }

  void viewDidLoad() override;

  // --- What a person does while the picker is shown.
  // Takes (camera) or chooses (library) the picture in that file and hands it to the delegate. A picker whose
  // source is the camera on a device without one shows no picture and picks nothing. Anything but a regular file
  // is Unreadable at once.
  ImagePickError pickImageAtPath(const std::string& path);
  // Chooses the library's picture or movie at that position.
  ImagePickError pickLibraryPhoto(size_t index);
  // A photo of the library that a choice by its position could not pick, and why.
  struct RefusedPick {
    std::string path;
    ImagePickError error = ImagePickError::None;
  };
  // What the latest choice by position could not pick, handed over once: the grid a finger taps says nothing of a
  // photo it cannot pick (the library stays for another choice), so whoever drives the phone asks here. None when
  // that choice picked its photo, or once this has handed it over.
  std::optional<RefusedPick> takeRefusedLibraryPick() { return std::exchange(refusedLibraryPick_, std::nullopt); }
  // The shutter: takes the picture the camera sees now; with nothing in front of it, a black one.
  ImagePickError takePicture();
  // The picture or the movie in that file, as isMovieFile tells them apart.
  ImagePickError pickMediaAtPath(const std::string& path);
  // Records (camera) or chooses (library) the movie in that file and hands its path to the delegate, with no
  // picture. Refused with NotAllowed unless the picker's media types include movies.
  ImagePickError pickMovieAtPath(const std::string& path);
  void cancel();

 private:
  bool isShowing() const;
  // Hands a picture taken or chosen to the delegate, cut square when editing is allowed.
  ImagePickError pickPicture(const ImagePtr& original);

  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  std::vector<std::string> mediaTypes_{kMediaTypeImage};
  std::weak_ptr<ImagePickerControllerDelegate> delegate_;
  std::shared_ptr<ImagePickerLibrary> library_;
  std::optional<RefusedPick> refusedLibraryPick_;
};

// The picture cut to the largest centred square, as the picker's editing keeps it by default.
ImagePickerInfo editedPick(const ImagePtr& original);

}  // namespace ui
