// Serves the multimedia menu's photo entries: shows the platform's image picker over a chat screen and hands
// what was picked to a block, then takes the picker down. One per chat screen, made on first use. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/ui/Image.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ViewController.h"

class XHPhotographyHelper : public ui::ImagePickerControllerDelegate,
                            public std::enable_shared_from_this<XHPhotographyHelper> {
 public:
  // The picker's source, with the system's numbers.
  static constexpr long kSourcePhotoLibrary = 0;
  static constexpr long kSourceCamera = 1;
  static constexpr long kSourceSavedPhotosAlbum = 2;

  // The picture, when the picker handed one over directly, and what the picker said about the pick; both
  // empty when the source could not be shown.
  using DidFinishTakeMediaCompled =
      std::function<void(const ui::ImagePtr& image, const std::optional<ui::ImagePickerInfo>& info)>;

  // The picker keeps the helper as a weak delegate, so the helper lives in a shared_ptr.
  static std::shared_ptr<XHPhotographyHelper> create() {
    return std::shared_ptr<XHPhotographyHelper>(new XHPhotographyHelper);
  }

  // An unavailable source (no camera, or a number that names no source) calls the block at once with nothing and
  // keeps nothing.
  void showOnPickerViewControllerSourceType(long sourceType, const std::shared_ptr<ui::ViewController>& viewController,
                                            DidFinishTakeMediaCompled compled);
  void dismissPickerViewController(ui::ImagePickerController& picker);

  // The older callback: the picture and its editing information.
  void imagePickerControllerDidFinishPickingImageWithEditingInfo(ui::ImagePickerController& picker,
                                                                 const ui::ImagePtr& image,
                                                                 const ui::ImagePickerInfo& editingInfo);
  // The media callback: no picture, only the information, in which the caller finds what was picked.
  void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                          const ui::ImagePickerInfo& info);

  // The platform's callbacks. The platform prefers the media callback, as the phone does for a delegate that
  // answers to both.
  void imagePickerControllerDidFinishPickingImage(ui::ImagePickerController& picker, const ui::ImagePtr& image,
                                                  const ui::ImagePickerInfo& info) override;
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;

  bool isWaitingForMedia() const { return static_cast<bool>(didFinishTakeMediaCompled_); }

 private:
  XHPhotographyHelper() = default;

  DidFinishTakeMediaCompled didFinishTakeMediaCompled_;
};
