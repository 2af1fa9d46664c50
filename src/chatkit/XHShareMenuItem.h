// One entry of the chat's multimedia menu: the icon its button shows and the title under it. Main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Image.h"

class XHShareMenuItem {
 public:
  XHShareMenuItem(ui::ImagePtr normalIconImage, std::string title)
      : normalIconImage(std::move(normalIconImage)), title(std::move(title)) {}

  ui::ImagePtr normalIconImage;
  std::string title;
};

using XHShareMenuItemPtr = std::shared_ptr<XHShareMenuItem>;
