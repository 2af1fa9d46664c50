/*
 * Puts the placeholder in the view, then asks the shared downloader for the address and applies
 * the answer only to a view that still lives and still shows it.
 */
#include "platform/imaging/WebImage.h"

#include <memory>

namespace platform::imaging {

void setImageWithURL(ui::ImageView& view, const std::string& url, ui::ImagePtr placeholder,
                     ImageLoadCompletion completed) {
  // The address is set before loading because a picture in memory answers within loadImage, and
  // the check below compares against it.
  view.setImageURL(url);
  view.setImage(std::move(placeholder));
  std::weak_ptr<ui::View> weak = view.weak_from_this();
  ImageDownloader::shared().loadImage(
      url, [weak, url, completed = std::move(completed)](ui::ImagePtr image, const std::optional<ImageLoadError>& error,
                                                         ImageCacheType type) {
        auto target = std::static_pointer_cast<ui::ImageView>(weak.lock());
        if (!target || target->imageURL() != url) return;
        if (image) {
          target->setImage(image);
          target->setNeedsLayout();
        }
        if (completed) completed(std::move(image), error, type);
      });
}

}  // namespace platform::imaging
