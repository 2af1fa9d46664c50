// The image browser: a full-screen, horizontally paged viewer of pictures given as web addresses or image data,
// one zoomable page each (YMZoomScrollView), with page dots and, when allowed, a "删除" button that asks the
// delegate to delete the page shown. The browser holds the caller's own list: the delegate removes the entry
// from it, and the browser then shows the page before (or the new first one) or leaves when none is left.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/plist/PlistValue.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "views/BaseViewController.h"
#include "views/YMZoomScrollView.h"

class YMViewImagesViewControllerDelegate {
 public:
  virtual ~YMViewImagesViewControllerDelegate() = default;
  virtual void deleteImage(unsigned long /*index*/) {}
};

class YMViewImagesViewController : public BaseViewController, public ui::ScrollViewDelegate {
 public:
  static constexpr const char* kDefaultTitle = "图片浏览";
  static constexpr const char* kDeleteTitle = "删除";
  static constexpr double kBarsHeight = 64;

  // One entry per page: a text (an address) or data (an image file's bytes); a page of any other value stays
  // empty.
  using ImagesArray = std::vector<platform::PlistValue>;

  YMViewImagesViewController() = default;

  std::optional<std::string> navTitle;
  std::shared_ptr<ImagesArray> imagesArray;
  unsigned long selectedImageIndex = 0;
  bool canEditImage = false;
  std::shared_ptr<YMViewImagesViewControllerDelegate> checkImageDelegate() const { return checkImageDelegate_.lock(); }
  void setCheckImageDelegate(const std::shared_ptr<YMViewImagesViewControllerDelegate>& delegate) {
    checkImageDelegate_ = delegate;
  }

  // The paging area and the dots; null before the screen's view is loaded.
  std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
  std::shared_ptr<ui::PageControl> pageControl() const { return pageControl_.lock(); }
  // The page of an entry; null where the entry made none.
  std::shared_ptr<YMZoomScrollView> pageAt(size_t index) const;

  void loadView() override;
  void viewDidLoad() override;
  // Rebuilds every page and moves to selectedImageIndex.
  void loadImages();
  // Empties the paging area and sizes it for the entries.
  void resetScrollView();
  // "删除".
  void onTapRightButton() override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

 private:
  size_t entryCount() const { return imagesArray ? imagesArray->size() : 0; }

  std::weak_ptr<YMViewImagesViewControllerDelegate> checkImageDelegate_;
  std::weak_ptr<ui::ScrollView> scrollView_;
  std::weak_ptr<ui::PageControl> pageControl_;
  std::vector<std::shared_ptr<YMZoomScrollView>> pages_;
};
