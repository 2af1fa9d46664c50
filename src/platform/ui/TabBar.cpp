/*
 * TabBar owns one TabBarButton per item, laid side by side at equal widths, and keeps raw item
 * pointers, the selected index and the selected colour. setItems rebuilds the buttons and wires
 * each button's tap to onSelect with its index. It also wires each item's change callback to
 * refresh. refresh pushes every item's image, title and badge into its button. setItems and the
 * destructor clear the item callbacks that capture the bar.
 */
#include "platform/ui/TabBar.h"

#include "platform/ui/Appearance.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

TabBarButton::TabBarButton()
    : image_(std::make_shared<ImageView>()), label_(std::make_shared<Label>()), badge_(std::make_shared<Label>()) {
  label_->setFont(Font::systemFont(10));
  label_->setTextAlignment(TextAlignment::Center);
  badge_->setFont(Font::systemFont(13));
  badge_->setTextColor(Color::whiteColor());
  badge_->setTextAlignment(TextAlignment::Center);
  badge_->setBackgroundColor(Color::redColor());
  badge_->setClipsToBounds(true);
  addPrivateSubview(image_, 0);
  addPrivateSubview(label_, 1);
  addPrivateSubview(badge_, 2);
}

void TabBarButton::show(const TabBarItem& item, bool selected, const Color& selectedColor) {
  // The selected image is used only on the selected tab and only when the item has one.
  ImagePtr image = selected && item.selectedImage() ? item.selectedImage() : item.image();
  image_->setImage(image);
  imageName_ = image ? image->name() : std::string();
  title_ = item.title();
  label_->setText(title_);
  label_->setTextColor(selected ? selectedColor : Color::grayColor());
  badgeText_ = item.badgeValue().value_or(std::string());
  badge_->setText(badgeText_);
  // The badge hides only when the item has no badge value; an empty string still shows an empty
  // red badge.
  badge_->setHidden(!item.badgeValue());
  setSelected(selected);
  setNeedsLayout();
}

void TabBarButton::layoutSubviews() {
  const Rect b = bounds();
  Size imageSize = image_->image() ? image_->image()->size() : Size{};
  // The image is centred in a 25-point band starting 6 points down: a 20-point-high image gets y =
  // 8.5.
  image_->setFrame(
      {b.midX() - imageSize.width / 2, 6 + (25 - imageSize.height) / 2, imageSize.width, imageSize.height});
  Size text = label_->sizeThatFits({0, 0});
  // The title sits along the bottom, 2 points up.
  label_->setFrame({0, b.height() - text.height - 2, b.width(), text.height});
  Size badge = badge_->sizeThatFits({0, 0});
  // At least 18 wide, so a short badge is a circle; longer text adds 10 points of padding, e.g. 20
  // points of text gives 30.
  double width = std::max(18.0, badge.width + 10);
  badge_->setFrame({b.midX() + 6, 2, width, 18});
  // Radius 9 is half the 18-point height, which rounds the ends fully.
  badge_->setCornerRadius(9);
}

TabBar::TabBar() : View(Rect(0, 0, 0, kHeight)) {
  setBackgroundColor(Color::withWhite(0.97, 1));
  const TabBarItemLooks& looks = Appearance::shared().tabBarItem;
  // An appearance colour is read only here, so it reaches bars made after it is set.
  if (looks.selectedTitleColor) selectedColor_ = *looks.selectedTitleColor;
}

TabBar::~TabBar() {
  // The items hold callbacks that capture this bar; clearing them stops a later item change from
  // reaching a destroyed bar.
  for (auto* item : items_) item->setOnChange(nullptr);
}

void TabBar::setItems(std::vector<TabBarItem*> items, size_t selected, std::function<void(size_t)> onSelect) {
  // The old items are detached before they are replaced, for the same reason as in the destructor.
  for (auto* item : items_) item->setOnChange(nullptr);
  for (auto& b : buttons_) b->removeFromSuperview();
  buttons_.clear();
  items_ = std::move(items);
  selected_ = selected;
  for (size_t i = 0; i < items_.size(); ++i) {
    auto button = std::make_shared<TabBarButton>();
    button->addTarget(ControlEvents::TouchUpInside, [onSelect, i](Control&) {
      // A null onSelect makes taps do nothing.
      if (onSelect) onSelect(i);
    });
    items_[i]->setOnChange([this] { refresh(); });
    buttons_.push_back(button);
    addSubview(button);
  }
  // One refresh fills all the new buttons.
  refresh();
}

void TabBar::setSelectedIndex(size_t selected) {
  selected_ = selected;
  refresh();
}

void TabBar::setSelectedColor(const Color& color) {
  selectedColor_ = color;
  refresh();
}

void TabBar::refresh() {
  // Reads items_ by button position; setItems makes both lists the same length.
  for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->show(*items_[i], i == selected_, selectedColor_);
  setNeedsLayout();
}

void TabBar::layoutSubviews() {
  if (buttons_.empty()) return;
  // Equal slices: 320 points over 4 buttons gives 80 each.
  const double width = bounds().width() / static_cast<double>(buttons_.size());
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setFrame({width * static_cast<double>(i), 0, width, bounds().height()});
  }
}

}  // namespace ui
