/*
 * Builds the image picker's two screens into the picker's view and draws their pieces. The library
 * screen is a status strip, a navigation bar with a cancel button, and a grid of square cells fed
 * by an ImagePickerLibrary, which holds the picker weakly and the file list from libraryPhotos();
 * it is returned for the picker to keep. Each cell reads its file once in showFile and keeps only
 * a square thumbnail, and a tap on a cell reaches pickLibraryPhoto. The camera screen is a live
 * preview (or a note when there is no camera) over a panel whose shutter and cancel call
 * takePicture and cancel. Every button captures the picker weakly, so a tap after the picker is
 * gone does nothing.
 */
#include "platform/ui/ImagePickerViews.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/camera/Camera.h"
#include "platform/fs/FileManager.h"
#include "platform/media/VideoReader.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Screen.h"

namespace ui {
namespace {

// Height of the strip painted above the bar; the bar and the grid start below it.
constexpr double kStatusBarHeight = 20;
// Points between squares, used both across and down the grid.
constexpr double kGridGap = 2;
constexpr int kGridColumns = 4;
// The camera's picture stands in the phone camera's 3:4, under a black strip; the panel takes what is left.
constexpr double kCameraTopStrip = 40;

// The picture cut to a square of `side` points, so that a library of large photos keeps only small ones.
ImagePtr squareThumbnail(const ImagePtr& picture, double side) {
  // A file that gave no picture gives no thumbnail, so the cell draws its grey square.
  if (!picture) return nullptr;
  GraphicsContext context({side, side}, Opacity::Opaque, 0);
  context.clipToRect({0, 0, side, side});
  // Aspect-fill covers the whole square and spills past it on the long side, and the clip trims
  // that spill. Example: a 400x300 picture into a 78-point square gives scale max(0.195, 0.26) =
  // 0.26 and a 104x78 rectangle at x = -13, so 13 points are cut from each side.
  context.drawImage(*picture, contentRect(ContentMode::ScaleAspectFill, picture->size(), {0, 0, side, side}));
  return context.makeImage();
}

// A movie shows its first frame; a picture is read only within kMaxPictureBytes, and any error
// from that bounded read gives no picture, so an oversized or unreadable file shows grey.
ImagePtr libraryPicture(const std::string& path, bool movie) {
  if (movie) return platform::media::firstVideoFrame(path);
  std::string bytes;
  if (platform::fs::readFileWithin(path, ImagePickerController::kMaxPictureBytes, bytes) !=
      platform::fs::BoundedReadError::None) {
    return nullptr;
  }
  return Image::withData(bytes);
}

}  // namespace

void ImagePickerPhotoCell::showFile(const std::string& path, bool movie) {
  // Only the last path component is kept, because that is what visibleImageName reports for
  // finding the photo.
  fileName_ = std::filesystem::path(path).filename().string();
  movie_ = movie;
  // max(1.0, …) keeps the thumbnail at least one point wide when the cell has no width yet.
  thumbnail_ = squareThumbnail(libraryPicture(path, movie), std::max(1.0, bounds().width()));
  setNeedsDisplay();
}

// Clearing all three keeps a reused cell from showing the previous file's picture or movie mark
// until showFile runs for its new row.
void ImagePickerPhotoCell::prepareForReuse() {
  thumbnail_.reset();
  fileName_.clear();
  movie_ = false;
}

void ImagePickerPhotoCell::drawRect(GraphicsContext& context, const Rect& rect) {
  if (thumbnail_) {
    context.drawImage(*thumbnail_, rect);
  } else {
    context.setFillColor(Color::rgb255(205, 205, 210));
    context.fillRect(rect);
  }
  // Only movies get the mark drawn over the thumbnail.
  if (!movie_) return;
  // The movie mark: a dark strip along the foot with a small camera in it.
  const double strip = 18;
  context.setFillColor(Color{0, 0, 0, 0.55});
  // The strip is 18 points tall along the bottom edge; for a square from y 0 to 78 it spans 60 to
  // 78, and the camera body sits 5 points down, from 65 to 73.
  context.fillRect({rect.x(), rect.maxY() - strip, rect.width(), strip});
  const double top = rect.maxY() - strip + 5;
  context.setFillColor(Color::whiteColor());
  context.addRoundedRect({rect.x() + 5, top, 12, 8}, 1.5);
  context.fillPath();
  // The lens is a triangle from x+18 to x+23, just right of the 12-point body that starts at x+5.
  context.moveTo({rect.x() + 18, top + 4});
  context.lineTo({rect.x() + 23, top});
  context.lineTo({rect.x() + 23, top + 8});
  context.closePath();
  context.fillPath();
}

ImagePickerLibrary::ImagePickerLibrary(std::weak_ptr<ImagePickerController> picker, std::vector<std::string> files)
    : picker_(std::move(picker)), files_(std::move(files)) {}

// Every section gets the whole file list.
long ImagePickerLibrary::numberOfItemsInSection(CollectionView&, long) { return static_cast<long>(files_.size()); }

std::shared_ptr<CollectionViewCell> ImagePickerLibrary::cellForItemAtIndexPath(CollectionView& collectionView,
                                                                               const IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<ImagePickerPhotoCell>(
      collectionView.dequeueReusableCellWithReuseIdentifier(ImagePickerPhotoCell::kReuseIdentifier, indexPath));
  // A dequeued cell of another class casts to null and is returned as null. A row outside the list
  // returns the cell without showing any file.
  if (!cell || indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= files_.size()) return cell;
  const std::string& file = files_[static_cast<size_t>(indexPath.row)];
  // The movie test reads the file's first bytes each time a cell is filled, so it runs again
  // whenever a row is redisplayed.
  cell->showFile(file, ImagePickerController::isMovieFile(file));
  return cell;
}

void ImagePickerLibrary::didSelectItemAtIndexPath(CollectionView&, const IndexPath& indexPath) {
  // A photo that no longer reads picks nothing: the library stays for another choice.
  if (auto picker = picker_.lock()) (void)picker->pickLibraryPhoto(static_cast<size_t>(indexPath.row));
}

void CameraPreviewView::drawRect(GraphicsContext& context, const Rect& rect) {
  // The camera's scene is read at every draw, so each redraw shows what the camera sees at that
  // moment. With no scene nothing is drawn and the black background shows.
  ImagePtr scene = platform::camera::Camera::current().scene();
  if (!scene) return;
  // The state is saved and the clip restored, so the aspect-fill overflow stays inside the view
  // and the clip does not carry on to later drawing.
  context.saveState();
  context.clipToRect(rect);
  context.drawImage(*scene, contentRect(ContentMode::ScaleAspectFill, scene->size(), rect));
  context.restoreState();
}

void ShutterButton::drawRect(GraphicsContext& context, const Rect& rect) {
  const double ring = 4;
  context.setStrokeColor(Color::whiteColor());
  context.setLineWidth(ring);
  // The 4-point stroke is centred on an outline inset by 2, so the ring's outer edge meets the
  // bounds. The disc inset by 7 leaves a 3-point black gap; for the 66-point side it is 52 across.
  context.addEllipse(rect.insetBy(ring / 2, ring / 2));
  context.strokePath();
  // The disc turns grey while the finger is down on it.
  context.setFillColor(isHighlighted() ? Color::rgb255(190, 190, 190) : Color::whiteColor());
  context.addEllipse(rect.insetBy(ring + 3, ring + 3));
  context.fillPath();
}

std::shared_ptr<ImagePickerLibrary> buildPhotoLibraryScreen(ImagePickerController& picker) {
  View& root = *picker.view();
  const Rect screen = root.bounds();
  root.setBackgroundColor(Color::whiteColor());

  // The bar, as the phone's picker takes the app's bar looks, reaching up under the status bar.
  auto bar = std::make_shared<NavigationBar>(Rect(0, kStatusBarHeight, screen.width(), NavigationBar::kHeight));
  // The strip takes the bar's tint colour, so the bar seems to run up under the status bar.
  auto strip = std::make_shared<View>(Rect(0, 0, screen.width(), kStatusBarHeight));
  strip->setBackgroundColor(bar->barTintColor());
  auto cancel = std::make_shared<Button>(Rect(0, 0, 44, 44));
  cancel->setTitle("取消", ControlState::Normal);
  cancel->setTitleColor(bar->tintColor(), ControlState::Normal);
  cancel->setAccessibilityIdentifier("imagePicker.cancel");
  // The cancel action holds the picker weakly, so the button never keeps it alive; the pointer is
  // cast back to the picker's type on each tap.
  std::weak_ptr<ViewController> weak = picker.weak_from_this();
  cancel->addTarget(ControlEvents::TouchUpInside, [weak](Control&) {
    if (auto shown = std::dynamic_pointer_cast<ImagePickerController>(weak.lock())) shown->cancel();
  });
  // The item gets its cancel button before the bar is told to show it.
  picker.navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(cancel));
  bar->showItem(&picker.navigationItem());

  const std::vector<std::string> files = ImagePickerController::libraryPhotos();
  const double top = kStatusBarHeight + NavigationBar::kHeight;
  // Four columns with three gaps fill the width exactly. Example: a 320-point screen gives (320 -
  // 6) / 4 = 78.5-point squares.
  const double side = (screen.width() - kGridGap * (kGridColumns - 1)) / kGridColumns;
  auto layout = std::make_shared<CollectionViewFlowLayout>();
  layout->setItemSize({side, side});
  layout->setMinimumInteritemSpacing(kGridGap);
  layout->setMinimumLineSpacing(kGridGap);
  auto grid = std::make_shared<CollectionView>(Rect(0, top, screen.width(), screen.height() - top), layout);
  grid->setBackgroundColor(Color::whiteColor());
  grid->setAccessibilityIdentifier("imagePicker.photos");
  grid->registerClass(ImagePickerPhotoCell::kReuseIdentifier,
                      [side] { return std::make_shared<ImagePickerPhotoCell>(Rect(0, 0, side, side)); });
  // The library gets the picker through the same weak pointer, so the grid never owns the picker.
  auto library =
      std::make_shared<ImagePickerLibrary>(std::dynamic_pointer_cast<ImagePickerController>(weak.lock()), files);
  grid->setDataSource(library);
  grid->setDelegate(library);
  root.addSubview(grid);
  // With no files the grid stays empty, and this label is laid 100 points below the bar top in its
  // place.
  if (files.empty()) {
    auto none = std::make_shared<Label>(Rect(0, top + 100, screen.width(), 24));
    none->setText("没有照片或视频");
    none->setTextColor(Color::grayColor());
    none->setTextAlignment(TextAlignment::Center);
    root.addSubview(none);
  }
  root.addSubview(strip);
  root.addSubview(bar);
  return library;
}

void buildCameraScreen(ImagePickerController& picker) {
  View& root = *picker.view();
  const Rect screen = root.bounds();
  root.setBackgroundColor(Color::blackColor());
  // The picture area is 3:4 under the 40-point top strip. Example: a width of 320 gives
  // round(426.67) = 427, so it spans y 40 to 467.
  const Rect picture(0, kCameraTopStrip, screen.width(), std::round(screen.width() * 4 / 3));
  // The panel starts where the picture ends, but never less than 96 points above the screen's
  // bottom. Example: a 480-point screen gives min(467, 384) = 384, so the panel overlaps the
  // picture; a 568-point screen gives min(467, 472) = 467.
  const double panelTop = std::min(picture.maxY(), screen.height() - 96);
  std::weak_ptr<ViewController> weak = picker.weak_from_this();
  const auto shown = [weak] { return std::dynamic_pointer_cast<ImagePickerController>(weak.lock()); };

  if (ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)) {
    auto preview = std::make_shared<CameraPreviewView>(picture);
    preview->setAccessibilityIdentifier("imagePicker.preview");
    root.addSubview(preview);
  } else {
    auto note = std::make_shared<Label>(Rect(0, picture.midY() - 12, screen.width(), 24));
    note->setText("此设备没有相机");
    note->setTextColor(Color::whiteColor());
    note->setTextAlignment(TextAlignment::Center);
    root.addSubview(note);
  }

  auto panel = std::make_shared<View>(Rect(0, panelTop, screen.width(), screen.height() - panelTop));
  panel->setBackgroundColor(Color::blackColor());
  // The shutter's y is in the panel's own coordinates, centring it vertically in whatever height
  // the panel got.
  auto shutter = std::make_shared<ShutterButton>(Rect(screen.width() / 2 - ShutterButton::kSide / 2,
                                                      (panel->bounds().height() - ShutterButton::kSide) / 2,
                                                      ShutterButton::kSide, ShutterButton::kSide));
  shutter->setAccessibilityIdentifier("imagePicker.shutter");
  // Without a camera the shutter stays but is disabled, so a tap on it is refused as disabled and
  // never reaches takePicture.
  shutter->setEnabled(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  shutter->addTarget(ControlEvents::TouchUpInside, [shown](Control&) {
    if (auto camera = shown()) (void)camera->takePicture();
  });
  // Cancel sits 8 points from the panel's left edge, centred vertically like the shutter.
  auto cancel = std::make_shared<Button>(Rect(8, (panel->bounds().height() - 44) / 2, 60, 44));
  cancel->setTitle("取消", ControlState::Normal);
  cancel->setTitleColor(Color::whiteColor(), ControlState::Normal);
  cancel->titleLabel()->setFont(Font::systemFont(18));
  cancel->setAccessibilityIdentifier("imagePicker.cancel");
  cancel->addTarget(ControlEvents::TouchUpInside, [shown](Control&) {
    if (auto camera = shown()) camera->cancel();
  });
  panel->addSubview(shutter);
  panel->addSubview(cancel);
  root.addSubview(panel);
}

}  // namespace ui
