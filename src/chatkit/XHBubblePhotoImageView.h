// The picture of a photo, video or location message, cut to the shape of a chat bubble: a rounded rectangle
// with a small tail on the sender's side, the rest transparent, so no bubble picture is needed behind it. With
// a thumbnail address it shows a spinner, loads the address through the remote image loading and draws a
// square thumbnail made for its own width in place of the local picture. Main thread, unless said otherwise.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "chatkit/XHMessageModel.h"
#include "chatkit/XHRemoteImage.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {
class GraphicsContext;
}

class XHBubblePhotoImageView : public ui::View, public XHActivityIndicatorOwner {
 public:
  explicit XHBubblePhotoImageView(ui::Rect frame = {});
  ~XHBubblePhotoImageView() override;

  const ui::ImagePtr& messagePhoto() const { return messagePhoto_; }
  // Asks for a redraw.
  void setMessagePhoto(ui::ImagePtr messagePhoto);
  // The spinner of a thumbnail load; null until the first load made it. The remote image loading stops and
  // removes it when a load for the current address ends.
  std::shared_ptr<ui::ActivityIndicator> activityIndicatorView() const override { return activityIndicatorView_; }
  XHBubbleSide bubbleMessageType() const { return bubbleMessageType_; }
  XHBubbleSide getBubbleMessageType() const { return bubbleMessageType_; }

  // Shows `messagePhoto` at once; with a thumbnail address, loads it and replaces the picture with its
  // thumbnail once the view has a size. A result for an earlier address is ignored. `originPhotoUrl` is not
  // used.
  void configureMessagePhoto(ui::ImagePtr messagePhoto, const std::string& thumbnailUrl,
                             const std::string& originPhotoUrl, XHBubbleSide bubbleMessageType);

  // A loaded picture that waits for the view's first size is made into its thumbnail as soon as one is set;
  // no thread waits for it meanwhile.
  void setFrame(const ui::Rect& frame) override;
  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

  // Whether a loaded picture waits for the view's first size.
  bool isAwaitingFrame() const { return static_cast<bool>(pending_); }

  // The visible bubble shape of a view of `size` for `side`, added to the context's current path: a rounded
  // rectangle from (8, 8) to (W − 8, H − 7) with corners of 6 and a tail between y 22 and 30 that ends in a
  // rounded tip about 2 points from the edge, on the right for the sending side and on the left otherwise.
  static void addBubbleShape(ui::GraphicsContext& context, ui::Size size, XHBubbleSide side);
  // The picture scaled to fill a square of `side` pixels and cut to its middle, without interpolation; null
  // for no picture or no side. Any thread.
  static ui::ImagePtr squareThumbnail(const ui::ImagePtr& image, int side);

 private:
  // The address the loader's threads compare their results with.
  struct Address {
    std::mutex mutex;
    std::string url;
  };
  struct Pending {
    ui::ImagePtr image;
    std::string url;
  };

  void thumbnailArrived(ui::ImagePtr image, const std::string& url);
  void makeThumbnail(ui::ImagePtr image, const std::string& url);

  ui::ImagePtr messagePhoto_;
  std::shared_ptr<ui::ActivityIndicator> activityIndicatorView_;
  XHBubbleSide bubbleMessageType_ = XHBubbleSide::Sending;
  std::string thumbnailUrl_;
  std::shared_ptr<Address> address_ = std::make_shared<Address>();
  std::unique_ptr<Pending> pending_;
};
