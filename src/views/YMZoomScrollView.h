// One page of the image browser: a picture that zooms between the scale that fits it in the page (never above
// 1) and 4 ÷ the screen's scale, centred while smaller than the page. A remote picture loads through the image
// downloader with a turning spinner until the downloader answers; a failed load leaves the page empty. A double
// tap zooms to the largest scale around the tapped point, and back to the fitting one from there. The page can
// also be shown over the whole window from a thumbnail (showFromView) and sent back to it (hideView, or a tap).
// It is its own scroll delegate. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"
#include "views/YMAnimationSequence.h"

class YMZoomScrollView : public ui::ScrollView, public ui::ScrollViewDelegate {
 public:
  static constexpr double kSpinnerSide = 50;
  static constexpr double kSpinnerStep = 0.1;  // seconds per quarter turn
  static constexpr double kShowDuration = 0.4;
  static constexpr double kHideOffset = 64;
  static constexpr const char* kSpinnerImage = "icon_refresh_loading";

  struct Private {
    explicit Private() = default;
  };

  // The screen that owns the page is not kept alive.
  static std::shared_ptr<YMZoomScrollView> initWithViewController(const std::shared_ptr<ui::ViewController>& owner,
                                                                  ui::Rect frame);
  YMZoomScrollView(Private, ui::Rect frame);
  ~YMZoomScrollView() override;

  // Loads the picture at `url` with the spinner; an empty address hides the picture.
  void setImage(const std::string& url, bool isAvatar);
  // Shows `image` at once; none hides the picture.
  void setImage(ui::ImagePtr image);
  void setMaxMinZoomScalesForCurrentBounds();
  // Adds the page to the key window over the thumbnail `view`, which turns transparent, and grows the picture
  // from the thumbnail's place to the page's width.
  void showFromView(const std::shared_ptr<ui::View>& view);
  // Sends the picture back to the thumbnail's place (64 points lower), shows the thumbnail again and leaves.
  void hideView();
  // A double tap at `point` in the picture's coordinates as shown.
  void handleDoubleTap(ui::Point point);

  const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }
  std::shared_ptr<ui::View> orignialImageView() const { return orignialImageView_.lock(); }
  std::shared_ptr<ui::ViewController> viewController() const { return viewController_.lock(); }
  bool isAvatar() const { return isAvatar_; }
  bool isAvatarScroll() const { return isAvatarScroll_; }
  // The spinner while the picture loads; null otherwise.
  const std::shared_ptr<ui::ImageView>& loadingView() const { return loadingView_; }
  // How far the spinner has turned, in radians.
  double loadingAngle() const { return loadingAngle_; }
  const std::shared_ptr<YMAnimationSequence>& loadingSequence() const { return loadingSequence_; }

  void layoutSubviews() override;
  std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView&) override { return imageView_; }
  void scrollViewDidScroll(ui::ScrollView&) override;
  void scrollViewDidZoom(ui::ScrollView&) override;

 private:
  void resetZoom();
  void startLoading();
  void stopLoading();
  void pictureArrived(const ui::ImagePtr& image);
  void markScrolled();

  std::shared_ptr<ui::ImageView> imageView_;
  std::weak_ptr<ui::View> orignialImageView_;
  std::weak_ptr<ui::ViewController> viewController_;
  bool isAvatar_ = false;
  bool isAvatarScroll_ = false;
  std::shared_ptr<ui::ImageView> loadingView_;
  std::shared_ptr<YMAnimationSequence> loadingSequence_;
  double loadingAngle_ = 0;
};
