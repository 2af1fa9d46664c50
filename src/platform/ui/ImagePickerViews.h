// What the system's image picker draws. The photo library: the bar titled "照片" with 取消, and the library's
// photos and movies in a grid of squares, four across, a tap on one picking it. The camera: what the camera sees,
// filling the screen above a black panel with the round white shutter in its middle and 取消 at its left; on a
// device without a camera, a note saying so in the picture's place. Main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ui {

class ImagePickerController;

// One square of the library grid: the photo (a movie's first picture, with the movie mark) cut to the square.
class ImagePickerPhotoCell : public CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "ImagePickerPhotoCell";

  using CollectionViewCell::CollectionViewCell;
  // Shows the library file at that path, read within the picker's bounds; an unreadable one shows grey.
  void showFile(const std::string& path, bool movie);
  void prepareForReuse() override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  // The file's name, as a person finds the photo ("portrait.png").
  std::string visibleImageName() const override { return fileName_; }

 private:
  ImagePtr thumbnail_;
  std::string fileName_;
  bool movie_ = false;
};

// The grid's source and delegate: the library's files in the order the device lists them.
class ImagePickerLibrary : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  ImagePickerLibrary(std::weak_ptr<ImagePickerController> picker, std::vector<std::string> files);

  long numberOfItemsInSection(CollectionView& collectionView, long section) override;
  std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                             const IndexPath& indexPath) override;
  void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) override;

 private:
  std::weak_ptr<ImagePickerController> picker_;
  std::vector<std::string> files_;
};

// The camera's picture as it is now, drawn to fill the view (what the camera sees changes while it shows).
class CameraPreviewView : public View {
 public:
  using View::View;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
};

// The camera's round shutter: a white disc in a white ring.
class ShutterButton : public Control {
 public:
  static constexpr double kSide = 66;
  using Control::Control;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
};

// Builds the picker's screen into its view; the library's source is returned for the picker to keep.
std::shared_ptr<ImagePickerLibrary> buildPhotoLibraryScreen(ImagePickerController& picker);
void buildCameraScreen(ImagePickerController& picker);

}  // namespace ui
