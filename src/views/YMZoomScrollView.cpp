/*
 * Implements the zoomable page. The factory adds a double-tap recognizer, and the constructor adds
 * the picture view. setImage either loads an address behind a spinner or shows a given image at
 * once. setMaxMinZoomScalesForCurrentBounds sets the zoom range from the picture's size, and
 * layoutSubviews centres the picture while it is smaller than the page. The spinner is a repeating
 * one-group YMAnimationSequence whose item turns loadingAngle_ a quarter turn every kSpinnerStep;
 * stopLoading ends it and removes the spinner view. showFromView and hideView animate the picture
 * between a thumbnail's place and the page's width.
 */
#include "views/YMZoomScrollView.h"

#include <cmath>
#include <numbers>

#include "platform/imaging/WebImage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

std::shared_ptr<YMZoomScrollView> YMZoomScrollView::initWithViewController(
    const std::shared_ptr<ui::ViewController>& owner, ui::Rect frame) {
  auto page = std::make_shared<YMZoomScrollView>(Private(), frame);
  page->viewController_ = owner;
  // The page is its own delegate, so zooming acts on imageView_ and every scroll or zoom reaches
  // markScrolled.
  page->setDelegate(page);
  // The recognizer's target holds the page only weakly, so the page and its recognizer do not keep
  // each other alive.
  std::weak_ptr<YMZoomScrollView> weak = page;
  auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
  doubleTap->setNumberOfTapsRequired(2);
  doubleTap->addTarget([weak](ui::GestureRecognizer& recognizer) {
    // The point is taken in imageView_'s coordinates as shown, which is what handleDoubleTap
    // divides by the zoom scale.
    if (auto self = weak.lock()) self->handleDoubleTap(recognizer.locationInView(self->imageView_.get()));
  });
  page->addGestureRecognizer(doubleTap);
  return page;
}

YMZoomScrollView::YMZoomScrollView(Private, ui::Rect frame)
    : ScrollView(frame), imageView_(std::make_shared<ui::ImageView>(ui::Rect())) {
  imageView_->setTag(1);
  imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
  imageView_->setClipsToBounds(true);
  addSubview(imageView_);
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
}

YMZoomScrollView::~YMZoomScrollView() {
  // The spinner's sequence would otherwise go on turning nothing for as long as its animations keep it.
  if (loadingSequence_) loadingSequence_->stop();
}

void YMZoomScrollView::resetZoom() {
  setMaximumZoomScale(1);
  setMinimumZoomScale(1);
  setZoomScale(1);
}

void YMZoomScrollView::setImage(const std::string& url, bool isAvatar) {
  // Zoom and content size go back to 1 and empty first, so the last picture's range no longer
  // applies. stopLoading removes an earlier spinner before a new one starts.
  resetZoom();
  setContentSize({});
  isAvatar_ = isAvatar;
  stopLoading();
  if (url.empty()) {
    imageView_->setImageURL({});
    imageView_->setHidden(true);
  } else {
    imageView_->setHidden(false);
    startLoading();
    std::weak_ptr<YMZoomScrollView> weak = std::static_pointer_cast<YMZoomScrollView>(shared_from_this());
    // Captures the sequence started for this load. If a later setImage has replaced
    // loadingSequence_, an answer to this load stops only its own sequence and leaves the newer
    // spinner in place.
    std::shared_ptr<YMAnimationSequence> sequence = loadingSequence_;
    platform::imaging::setImageWithURL(
        *imageView_, url, nullptr,
        [weak, sequence](ui::ImagePtr image, const auto&, platform::imaging::ImageCacheType) {
          // Stopped even when the page is gone, since a running sequence keeps itself alive
          // through its animations.
          sequence->stop();
          auto self = weak.lock();
          if (!self) return;
          if (self->loadingSequence_ == sequence) self->stopLoading();
          // A null image from a failed load returns early in pictureArrived and leaves the picture
          // empty.
          self->pictureArrived(image);
        });
  }
  setNeedsLayout();
}

void YMZoomScrollView::pictureArrived(const ui::ImagePtr& image) {
  if (!image) return;
  ui::Size size = image->size();
  // A picture wider than the page is sized one point narrower: 800 wide on a 375-wide page gives
  // 799.
  if (size.width > bounds().width()) size.width -= 1;
  imageView_->setFrame({{0, 0}, size});
  setContentSize(size);
  // Comes after the frame and content size are set, so the zoom range is worked out for the
  // arrived picture.
  setMaxMinZoomScalesForCurrentBounds();
  setNeedsLayout();
}

void YMZoomScrollView::setImage(ui::ImagePtr image) {
  resetZoom();
  setContentSize({});
  // A load under way for an address no longer answers into this page.
  stopLoading();
  imageView_->setImageURL({});
  if (image) {
    imageView_->setHidden(false);
    imageView_->setFrame({{0, 0}, image->size()});
    imageView_->setImage(image);
    setContentSize(image->size());
    setMaxMinZoomScalesForCurrentBounds();
  } else {
    imageView_->setImage(nullptr);
    imageView_->setHidden(true);
  }
  setNeedsLayout();
}

void YMZoomScrollView::setMaxMinZoomScalesForCurrentBounds() {
  // Starts from scale 1, so the frame read below is the picture at its own size.
  resetZoom();
  const ui::ImagePtr image = imageView_->image();
  if (!image) return;
  const ui::Size picture = image->size();
  if (picture.width <= 0 || picture.height <= 0) return;
  // Fits the whole picture, capped at 1. A 750×1334 picture in a 375×603 page gives min(0.5,
  // 0.452) = 0.452; a picture smaller than the page gets 1.
  const double fit = std::min(1.0, std::min(bounds().width() / picture.width, bounds().height() / picture.height));
  const double scale = ui::Screen::mainScale();
  // A screen scale of 2 gives a maximum of 2, and a scale of 3 gives 1.33. A scale of zero or less
  // falls back to 4.
  setMaximumZoomScale(scale > 0 ? 4 / scale : 4);
  setMinimumZoomScale(fit);
  setZoomScale(fit);
  const ui::Rect frame = imageView_->frame();
  // Puts the zoomed picture back at the origin without changing its size; layoutSubviews then
  // centres it.
  imageView_->setFrame({{0, 0}, frame.size});
}

void YMZoomScrollView::layoutSubviews() {
  ScrollView::layoutSubviews();
  // An avatar page is not centred until the first scroll or zoom has set isAvatarScroll_.
  if (isAvatar_ && !isAvatarScroll_) return;
  const ui::Rect frame = imageView_->frame();
  const ui::Size page = bounds().size;
  // A 300-wide picture on a 375-wide page gets x = floor(37.5) = 37. A picture at least as wide as
  // the page gets 0, so it scrolls from its edge.
  const double x = frame.width() < page.width ? std::floor((page.width - frame.width()) / 2) : 0;
  const double y = frame.height() < page.height ? std::floor((page.height - frame.height()) / 2) : 0;
  if (x != frame.x() || y != frame.y()) imageView_->setFrame({x, y, frame.width(), frame.height()});
}

void YMZoomScrollView::markScrolled() {
  isAvatarScroll_ = true;
  setNeedsLayout();
  // Lays out at once, so the centring follows the scroll or zoom in the same callback.
  layoutIfNeeded();
}

void YMZoomScrollView::scrollViewDidScroll(ui::ScrollView&) { markScrolled(); }

void YMZoomScrollView::scrollViewDidZoom(ui::ScrollView&) { markScrolled(); }

void YMZoomScrollView::handleDoubleTap(ui::Point point) {
  if (zoomScale() != maximumZoomScale()) {
    // The point as the picture shows it now, in the picture's unzoomed coordinates.
    const double scale = zoomScale() > 0 ? zoomScale() : 1;
    // Divides the shown point by the scale: (200, 100) at scale 0.5 becomes a 1×1 rect at (400,
    // 200) in the unzoomed picture.
    zoomToRect({point.x / scale, point.y / scale, 1, 1}, true);
  } else {
    setZoomScale(minimumZoomScale(), true);
  }
}

void YMZoomScrollView::startLoading() {
  const ui::Rect page = bounds();
  loadingView_ = std::make_shared<ui::ImageView>(
      ui::Rect((page.width() - kSpinnerSide) / 2, (page.height() - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide));
  loadingView_->setImage(ui::Image::named(kSpinnerImage));
  addSubview(loadingView_);
  loadingAngle_ = 0;
  std::weak_ptr<YMZoomScrollView> weak = std::static_pointer_cast<YMZoomScrollView>(shared_from_this());
  auto turn = YMAnimationItem::itemWithDuration(
      kSpinnerStep, 0, ui::AnimationOptions::CurveLinear | ui::AnimationOptions::AllowUserInteraction, [weak] {
        if (auto self = weak.lock()) {
          // Each quarter turn adds π/2 and wraps at 2π, so the angle runs 0, π/2, π, 3π/2, 0.
          self->loadingAngle_ = std::fmod(self->loadingAngle_ + std::numbers::pi / 2, 2 * std::numbers::pi);
        }
      });
  // Repeats, so the spinner turns until stopLoading, the load's completion or the destructor stops
  // it.
  loadingSequence_ = YMAnimationSequence::sequenceWithAnimationGroups({YMAnimationGroup::groupWithItem(turn)}, true);
  loadingSequence_->start();
}

void YMZoomScrollView::stopLoading() {
  // stop only keeps further turns from starting; the turn already running ends on its own after
  // the reset.
  if (loadingSequence_) loadingSequence_->stop();
  loadingSequence_.reset();
  if (loadingView_) loadingView_->removeFromSuperview();
  loadingView_.reset();
}

void YMZoomScrollView::showFromView(const std::shared_ptr<ui::View>& view) {
  auto window = ui::Application::shared().keyWindow();
  if (!window || !view) return;
  auto self = std::static_pointer_cast<YMZoomScrollView>(shared_from_this());
  window->addSubview(self);
  orignialImageView_ = view;
  view->setAlpha(0);
  // Maps the thumbnail's bounds into window coordinates and then into this page's, so the picture
  // starts exactly over the thumbnail.
  const ui::Rect from = convertRectFrom(view->convertRect(view->bounds(), nullptr), nullptr);
  imageView_->setFrame(from);

  // While the page stands over the thumbnail, a tap sends it back.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  // Weak for the same reason as the double tap: the recognizer's target must not keep the page
  // alive.
  std::weak_ptr<YMZoomScrollView> weak = self;
  tap->addTarget([weak](ui::GestureRecognizer&) {
    if (auto page = weak.lock()) page->hideView();
  });
  addGestureRecognizer(tap);

  const double width = bounds().width();
  const ui::ImagePtr image = imageView_->image();
  double height = from.width() > 0 ? from.height() * width / from.width() : 0;
  // Height follows the image's aspect ratio when there is an image, else the thumbnail's. A
  // 1000×500 image on a 375×667 page gives height 187.5 and top (667 - 187.5) / 2 = 239.75.
  if (image && image->size().width > 0) height = width * image->size().height / image->size().width;
  const double top = (bounds().height() - height) / 2;
  auto picture = imageView_;
  animate(kShowDuration, [picture, width, height, top] { picture->setFrame({0, top, width, height}); });
}

void YMZoomScrollView::hideView() {
  auto self = std::static_pointer_cast<YMZoomScrollView>(shared_from_this());
  // Walks a copy of the list while removing. Only single taps are removed, so the double tap stays
  // and a second tap cannot start another hide.
  for (const auto& recognizer : std::vector(gestureRecognizers())) {
    auto tap = std::dynamic_pointer_cast<ui::TapGestureRecognizer>(recognizer);
    if (tap && tap->numberOfTapsRequired() == 1) removeGestureRecognizer(*tap);
  }
  auto original = orignialImageView();
  ui::Rect to = imageView_->frame();
  if (original) {
    // The same window round trip as in showFromView, then 64 points lower.
    to = convertRectFrom(original->convertRect(original->bounds(), nullptr), nullptr);
    to = {to.x(), to.y() + kHideOffset, to.width(), to.height()};
  }
  auto picture = imageView_;
  animate(
      kShowDuration,
      [self, picture, original, to] {
        picture->setFrame(to);
        if (original) original->setAlpha(1);
        self->setAlpha(0);
      },
      [self](bool) { self->removeFromSuperview(); });
}
