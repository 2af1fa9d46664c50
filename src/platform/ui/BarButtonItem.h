// An item of a navigation bar: the screens put their own buttons (custom views) there. Main thread.
#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace ui {

class BarButtonItem {
 public:
  explicit BarButtonItem(std::shared_ptr<View> customView) : customView_(std::move(customView)) {}
  const std::shared_ptr<View>& customView() const { return customView_; }

 private:
  std::shared_ptr<View> customView_;
};

}  // namespace ui
