/*
 * Maps the menu's source number to a picker source, presents an image picker with this helper as
 * its delegate, and on a pick hands the result to the kept block before dismissing. Dismissal, on
 * a pick or a cancel, clears the block once the picker is gone and sets a light status bar.
 */
#include "chatkit/XHPhotographyHelper.h"

#include "platform/ui/Application.h"

namespace {

// Any number outside the three constants gives no source.
std::optional<ui::ImagePickerSourceType> pickerSource(long sourceType) {
  switch (sourceType) {
    case XHPhotographyHelper::kSourcePhotoLibrary:
    // The platform keeps one library; the saved-photos album is that library.
    case XHPhotographyHelper::kSourceSavedPhotosAlbum:
      return ui::ImagePickerSourceType::PhotoLibrary;
    case XHPhotographyHelper::kSourceCamera:
      return ui::ImagePickerSourceType::Camera;
    default:
      return std::nullopt;
  }
}

}  // namespace

void XHPhotographyHelper::showOnPickerViewControllerSourceType(
    long sourceType, const std::shared_ptr<ui::ViewController>& viewController, DidFinishTakeMediaCompled compled) {
  const auto source = pickerSource(sourceType);
  // A null presenting controller also counts as unavailable: the block runs at once with a null
  // image and no info.
  if (!source || !ui::ImagePickerController::isSourceTypeAvailable(*source) || !viewController) {
    if (compled) compled(nullptr, std::nullopt);
    return;
  }
  // Kept only after every check passes; it replaces any earlier pending block.
  didFinishTakeMediaCompled_ = std::move(compled);
  auto picker = std::make_shared<ui::ImagePickerController>();
  // shared_from_this needs the helper to live in a shared_ptr, as create() makes it.
  picker->setDelegate(shared_from_this());
  picker->setSourceType(*source);
  // The camera may take movies as well as photos; the library offers what the picker shows by default.
  if (*source == ui::ImagePickerSourceType::Camera) {
    picker->setMediaTypes(ui::ImagePickerController::availableMediaTypesForSourceType(*source));
  }
  viewController->presentViewController(picker, true);
}

void XHPhotographyHelper::dismissPickerViewController(ui::ImagePickerController& picker) {
  std::weak_ptr<XHPhotographyHelper> weakSelf = weak_from_this();
  // The block is cleared only when the dismissal completes, so isWaitingForMedia stays true until
  // then; the weak pointer skips the clearing for a helper already gone, but the status bar is
  // still set.
  picker.dismissViewController(true, [weakSelf] {
    if (auto self = weakSelf.lock()) self->didFinishTakeMediaCompled_ = nullptr;
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
  });
}

void XHPhotographyHelper::imagePickerControllerDidFinishPickingImageWithEditingInfo(
    ui::ImagePickerController& picker, const ui::ImagePtr& image, const ui::ImagePickerInfo& editingInfo) {
  // Called through a copy: the block may show another picker and so replace the kept one.
  if (auto block = didFinishTakeMediaCompled_) block(image, editingInfo);
  dismissPickerViewController(picker);
}

void XHPhotographyHelper::imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                                             const ui::ImagePickerInfo& info) {
  // No picture is passed here; the caller finds the pick in info.
  if (auto block = didFinishTakeMediaCompled_) block(nullptr, info);
  dismissPickerViewController(picker);
}

void XHPhotographyHelper::imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker,
                                                                     const ui::ImagePtr& /*image*/,
                                                                     const ui::ImagePickerInfo& info) {
  // The picture argument is dropped, so the block always sees a null image and the info on this
  // path.
  imagePickerControllerDidFinishPickingMediaWithInfo(picker, info);
}

void XHPhotographyHelper::imagePickerControllerDidCancel(ui::ImagePickerController& picker) {
  // A cancel never calls the block; it is only cleared when the dismissal ends.
  dismissPickerViewController(picker);
}
