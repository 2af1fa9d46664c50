/*
 * Shows a message picture cut to a bubble outline, and swaps in a square thumbnail loaded from an
 * address. configureMessagePhoto sets the local picture, stores the address both on the view and
 * in the shared Address that the loader's callback checks under its mutex, then starts the spinner
 * and the load. A matching result moves to the main thread; if the view has no size yet it waits
 * in pending_ until setFrame gives one, otherwise makeThumbnail scales it on a background queue
 * and hands it back to the main thread. Each step checks the address again, so a late result for
 * an earlier address is dropped.
 */
#include "chatkit/XHBubblePhotoImageView.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "platform/runtime/Dispatch.h"
#include "platform/ui/GraphicsContext.h"

XHBubblePhotoImageView::XHBubblePhotoImageView(ui::Rect frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::clearColor());
  setUserInteractionEnabled(true);
}

XHBubblePhotoImageView::~XHBubblePhotoImageView() {
  if (activityIndicatorView_) activityIndicatorView_->stopAnimating();
}

void XHBubblePhotoImageView::setMessagePhoto(ui::ImagePtr messagePhoto) {
  messagePhoto_ = std::move(messagePhoto);
  setNeedsDisplay();
}

void XHBubblePhotoImageView::configureMessagePhoto(ui::ImagePtr messagePhoto, const std::string& thumbnailUrl,
                                                   const std::string& /*originPhotoUrl*/,
                                                   XHBubbleSide bubbleMessageType) {
  bubbleMessageType_ = bubbleMessageType;
  setMessagePhoto(std::move(messagePhoto));
  thumbnailUrl_ = thumbnailUrl;
  // A picture still waiting for a size belongs to the previous address, so it is dropped.
  pending_.reset();
  {
    // The loader's callback reads this address on other threads, so it is written under the same
    // mutex.
    std::lock_guard lock(address_->mutex);
    address_->url = thumbnailUrl;
  }
  if (thumbnailUrl.empty()) return;

  if (!activityIndicatorView_) {
    activityIndicatorView_ = std::make_shared<ui::ActivityIndicator>(ui::ActivityIndicatorStyle::Gray);
    activityIndicatorView_->setHidesWhenStopped(true);
  }
  // Added on every configure, since the loader takes it off its superview when a load ends.
  addSubview(activityIndicatorView_);
  activityIndicatorView_->setCenter(bounds().center());
  activityIndicatorView_->startAnimating();

  // shared_from_this requires the view to be owned by a shared_ptr before it is configured with an
  // address.
  std::weak_ptr<XHBubblePhotoImageView> weak = std::static_pointer_cast<XHBubblePhotoImageView>(shared_from_this());
  std::shared_ptr<Address> address = address_;
  xh_remote_image::setImageWithURL(
      *this, thumbnailUrl, nullptr, false,
      [weak, address](ui::ImagePtr image, const std::string& url, const std::optional<platform::net::HttpError>&) {
        {
          std::lock_guard lock(address->mutex);
          // A result for an address that has since been replaced is ignored.
          if (url != address->url) return;
        }
        // A failed load leaves the local picture; the loader has already taken the spinner away.
        if (!image) return;
        platform::dispatch::main().async([weak, image = std::move(image), url] {
          if (auto view = weak.lock()) view->thumbnailArrived(image, url);
        });
      });
}

void XHBubblePhotoImageView::thumbnailArrived(ui::ImagePtr image, const std::string& url) {
  // Checked again on the main thread, because the address may have changed while this call was
  // queued.
  if (url != thumbnailUrl_) return;
  if (bounds().isEmpty()) {
    pending_ = std::make_unique<Pending>(Pending{std::move(image), url});
    return;
  }
  makeThumbnail(std::move(image), url);
}

void XHBubblePhotoImageView::makeThumbnail(ui::ImagePtr image, const std::string& url) {
  // Pixels from the view's width, rounded down: a width of 100.4 gives a 200-pixel square.
  const int side = static_cast<int>(std::floor(2 * bounds().width()));
  std::weak_ptr<XHBubblePhotoImageView> weak = std::static_pointer_cast<XHBubblePhotoImageView>(shared_from_this());
  // Scaling is the costly part, so it stays off the main thread.
  platform::dispatch::background().async([weak, image = std::move(image), url, side] {
    ui::ImagePtr thumbnail = squareThumbnail(image, side);
    // With no thumbnail, the local picture and the spinner are left as they are.
    if (!thumbnail) return;
    platform::dispatch::main().async([weak, thumbnail = std::move(thumbnail), url] {
      auto view = weak.lock();
      if (!view || url != view->thumbnailUrl_) return;
      view->setMessagePhoto(thumbnail);
      if (view->activityIndicatorView_) view->activityIndicatorView_->stopAnimating();
    });
  });
}

void XHBubblePhotoImageView::setFrame(const ui::Rect& frame) {
  ui::View::setFrame(frame);
  if (activityIndicatorView_) activityIndicatorView_->setCenter(bounds().center());
  if (pending_ && !bounds().isEmpty()) {
    // Moved out first, so pending_ is already empty when makeThumbnail runs.
    std::unique_ptr<Pending> pending = std::move(pending_);
    makeThumbnail(std::move(pending->image), pending->url);
  }
}

void XHBubblePhotoImageView::addBubbleShape(ui::GraphicsContext& context, ui::Size size, XHBubbleSide side) {
  constexpr double kPi = std::numbers::pi;
  const double w = size.width;
  // The bottom edges are drawn at b − 8 and b − 14, so the flat bottom lies at H − 7, one point
  // lower than the top's 8.
  const double b = size.height + 1;
  // The tail's tip: a small arc whose chord is 3 points high, its ends half a point inside the straight edges.
  const double t = static_cast<double>(std::sqrt(1.5f * 1.5f + 0.75f * 0.75f));
  const double a = std::asin(1.5 / t);
  const double r = 6;
  // Clockwise (in screen terms) around the rounded rectangle, with the tail on its side.
  context.moveTo({14, 8});
  context.lineTo({w - 14, 8});
  context.addArc({w - 14, 14}, r, -kPi / 2, 0, true);
  if (side == XHBubbleSide::Sending) {
    context.lineTo({w - 8, 22});
    context.addArc({w - 3.75, 26}, t, -a, a, true);
    context.lineTo({w - 8, 30});
  }
  context.lineTo({w - 8, b - 14});
  context.addArc({w - 14, b - 14}, r, 0, kPi / 2, true);
  context.lineTo({14, b - 8});
  context.addArc({14, b - 14}, r, kPi / 2, kPi, true);
  if (side != XHBubbleSide::Sending) {
    context.lineTo({8, 30});
    context.addArc({3.75, 26}, t, kPi - a, kPi + a, true);
    context.lineTo({8, 22});
  }
  context.lineTo({8, 14});
  context.addArc({14, 14}, r, kPi, 3 * kPi / 2, true);
  context.closePath();
}

void XHBubblePhotoImageView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
  if (!messagePhoto_) return;
  // Drawing only inside the shape leaves the same picture as cutting the outside away afterwards, without
  // clearing what the views below have drawn into the shared picture.
  context.saveState();
  addBubbleShape(context, rect.size, bubbleMessageType_);
  context.clipToPath();
  // The picture is stretched over the whole view, and the clip keeps only the bubble.
  context.drawImage(*messagePhoto_, ui::Rect{0, 0, rect.width(), rect.height()});
  context.restoreState();
}

ui::ImagePtr XHBubblePhotoImageView::squareThumbnail(const ui::ImagePtr& image, int side) {
  if (!image || side <= 0) return nullptr;
  const ui::Size size = image->size();
  if (size.width <= 0 || size.height <= 0) return nullptr;
  // The larger scale fills the square. A 400×200 picture for side 200 gives scale 1, so it is
  // drawn 400 wide at x = −100 and its middle 200 columns remain.
  const double scale = std::max(side / size.width, side / size.height);
  const double width = size.width * scale;
  const double height = size.height * scale;
  // Scale 1, so the result is exactly side × side pixels.
  ui::GraphicsContext context({static_cast<double>(side), static_cast<double>(side)}, ui::Opacity::NotOpaque, 1);
  context.drawImage(*image, ui::Rect{(side - width) / 2, (side - height) / 2, width, height});
  return context.makeImage();
}
