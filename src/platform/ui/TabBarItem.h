// A screen's button in the tab bar: title, image, selected image and badge. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Image.h"

namespace ui {

class TabBarItem {
 public:
  const std::string& title() const { return title_; }
  void setTitle(std::string title) {
    title_ = std::move(title);
    changed();
  }
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image) {
    image_ = std::move(image);
    changed();
  }
  const ImagePtr& selectedImage() const { return selectedImage_; }
  void setSelectedImage(ImagePtr image) {
    selectedImage_ = std::move(image);
    changed();
  }
  const std::optional<std::string>& badgeValue() const { return badge_; }
  void setBadgeValue(std::optional<std::string> badge) {
    badge_ = std::move(badge);
    changed();
  }
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }

  // Called after every change; the tab bar showing the item sets it.
  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

 private:
  void changed() {
    if (onChange_) onChange_();
  }

  std::string title_;
  ImagePtr image_;
  ImagePtr selectedImage_;
  std::optional<std::string> badge_;
  long tag_ = 0;
  std::function<void()> onChange_;
};

}  // namespace ui
