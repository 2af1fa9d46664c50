// The bar of tab buttons at the bottom of a tab bar controller, 49 points high: one equal button per item,
// showing its image (the selected image on the selected tab), title and badge. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/TabBarItem.h"

namespace ui {

class ImageView;
class Label;

// One tab's button; a tap selects the tab.
class TabBarButton : public Control {
 public:
  TabBarButton();
  void show(const TabBarItem& item, bool selected, const Color& selectedColor);
  void layoutSubviews() override;
  std::string visibleText() const override { return title_; }
  std::string visibleImageName() const override { return imageName_; }
  const std::string& badge() const { return badgeText_; }

 private:
  std::shared_ptr<ImageView> image_;
  std::shared_ptr<Label> label_;
  std::shared_ptr<Label> badge_;
  std::string title_;
  std::string imageName_;
  std::string badgeText_;
};

class TabBar : public View {
 public:
  static constexpr double kHeight = 49;

  TabBar();
  ~TabBar() override;
  // Rebuilds the buttons; `onSelect` hears which button was tapped.
  void setItems(std::vector<TabBarItem*> items, size_t selected, std::function<void(size_t)> onSelect);
  void setSelectedIndex(size_t selected);
  const std::vector<std::shared_ptr<TabBarButton>>& buttons() const { return buttons_; }
  const Color& selectedColor() const { return selectedColor_; }
  void setSelectedColor(const Color& color);
  void refresh();
  void layoutSubviews() override;

 private:
  std::vector<TabBarItem*> items_;
  std::vector<std::shared_ptr<TabBarButton>> buttons_;
  size_t selected_ = 0;
  Color selectedColor_ = Color::rgba(0, 122 / 255.0, 1, 1);
};

}  // namespace ui
