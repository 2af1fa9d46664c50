/*
 * Shows a button's per-state title, title colour, image and background image through three private
 * subviews, and lays them out. Each setter stores its value in a map keyed by the state's bits and
 * calls updateLook, which does the same work as a state change. updateLook looks up the current
 * state's values, pushes them into the subviews, hides the empty ones, and asks for layout and
 * display. layoutSubviews then places the image and the title side by side inside the content
 * rectangle. sizeThatFits reports their natural size plus the content insets.
 */
#include "platform/ui/Button.h"

#include <algorithm>

namespace ui {

Button::Button(Rect frame, ButtonType type)
    : Control(frame),
      type_(type),
      backgroundView_(std::make_shared<ImageView>()),
      imageView_(std::make_shared<ImageView>()),
      titleLabel_(std::make_shared<Label>()) {
  titleLabel_->setFont(Font::systemFont(15));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  // The parts start hidden, and updateLook shows each one once the state has a value for it.
  backgroundView_->setHidden(true);
  imageView_->setHidden(true);
  titleLabel_->setHidden(true);
  titleLabel_->setTextColor(titleColorForState(ControlState::Normal));
  // Indices 0, 1 and 2 keep the background under the image and the image under the title.
  addPrivateSubview(backgroundView_, 0);
  addPrivateSubview(imageView_, 1);
  addPrivateSubview(titleLabel_, 2);
}

// Tries the exact state key first, then Selected when the state includes it, then key 0. For
// example, a highlighted and selected state with only a Selected title shows that title.
template <class T>
std::optional<T> Button::lookUp(const std::map<uint32_t, T>& values, ControlState state) {
  if (auto it = values.find(static_cast<uint32_t>(state)); it != values.end()) return it->second;
  if (contains(state, ControlState::Selected)) {
    if (auto it = values.find(static_cast<uint32_t>(ControlState::Selected)); it != values.end()) return it->second;
  }
  if (auto it = values.find(0); it != values.end()) return it->second;
  return std::nullopt;
}

// A null title removes only this exact state's entry, so that state falls back through lookUp
// again.
void Button::setTitle(std::optional<std::string> title, ControlState state) {
  if (title) {
    titles_[static_cast<uint32_t>(state)] = std::move(*title);
  } else {
    titles_.erase(static_cast<uint32_t>(state));
  }
  updateLook();
}

std::optional<std::string> Button::titleForState(ControlState state) const { return lookUp(titles_, state); }

std::string Button::currentTitle() const { return titleForState(state()).value_or(std::string()); }

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  if (color) {
    titleColors_[static_cast<uint32_t>(state)] = *color;
  } else {
    titleColors_.erase(static_cast<uint32_t>(state));
  }
  updateLook();
}

Color Button::titleColorForState(ControlState state) const {
  if (auto c = lookUp(titleColors_, state)) return *c;
  // Without a colour of its own, a System button uses half-transparent grey when disabled and its
  // tint colour otherwise, and any other button uses white.
  if (type_ == ButtonType::System)
    return contains(state, ControlState::Disabled) ? Color::withWhite(0.5, 0.5) : tintColor();
  return Color::whiteColor();
}

void Button::setImage(ImagePtr image, ControlState state) {
  if (image) {
    images_[static_cast<uint32_t>(state)] = std::move(image);
  } else {
    images_.erase(static_cast<uint32_t>(state));
  }
  updateLook();
}

// Null when no key matches, which updateLook turns into a hidden image view.
ImagePtr Button::imageForState(ControlState state) const { return lookUp(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(ImagePtr image, ControlState state) {
  if (image) {
    backgroundImages_[static_cast<uint32_t>(state)] = std::move(image);
  } else {
    backgroundImages_.erase(static_cast<uint32_t>(state));
  }
  updateLook();
}

ImagePtr Button::backgroundImageForState(ControlState state) const {
  return lookUp(backgroundImages_, state).value_or(nullptr);
}

void Button::stateDidChange() { updateLook(); }

// Layout and display are requested on every call, because a new title or image can change the
// parts' sizes.
void Button::updateLook() {
  ImagePtr background = currentBackgroundImage();
  backgroundView_->setImage(background);
  backgroundView_->setHidden(!background);
  ImagePtr image = currentImage();
  imageView_->setImage(image);
  imageView_->setHidden(!image);
  std::string title = currentTitle();
  titleLabel_->setText(title);
  titleLabel_->setTextColor(currentTitleColor());
  titleLabel_->setHidden(title.empty());
  setNeedsLayout();
  setNeedsDisplay();
}

void Button::layoutSubviews() {
  backgroundView_->setFrame(bounds());
  const Rect content = bounds().insetBy(contentInsets_);
  ImagePtr image = currentImage();
  Size imageSize = image ? image->size() : Size{};
  // A picture larger than the button is shrunk into it, as the phone's buttons do: an avatar of 480 points in a
  // round button of 50 shows whole, not its middle at full size.
  imageSize.width = std::min(imageSize.width, std::max(0.0, content.width()));
  imageSize.height = std::min(imageSize.height, std::max(0.0, content.height()));
  std::string title = currentTitle();
  // The label's natural size is asked with a zero size. The title then gets only the width left
  // after the image: content 100 wide with a 40-wide image leaves it at most 60.
  Size titleSize = title.empty() ? Size{} : titleLabel_->sizeThatFits({0, 0});
  titleSize.width = std::min(titleSize.width, std::max(0.0, content.width() - imageSize.width));
  const double total = imageSize.width + titleSize.width;

  // Shifts a part by its own insets: by the left inset for Left or Fill, back by the right inset
  // for Right, and by half their difference when centred. For example, left 10 and right 4,
  // centred, moves it 3 to the right.
  auto dx = [&](const EdgeInsets& e) {
    switch (contentHorizontalAlignment()) {
      case ContentHorizontalAlignment::Left:
      case ContentHorizontalAlignment::Fill:
        return e.left;
      case ContentHorizontalAlignment::Right:
        return -e.right;
      case ContentHorizontalAlignment::Center:
        break;
    }
    return (e.left - e.right) / 2;
  };
  // Gives the top of a part of the given height inside the content rectangle. When centred, it is
  // the middle, moved down by half of the top inset minus the bottom inset.
  auto y = [&](double height, const EdgeInsets& e) {
    switch (contentVerticalAlignment()) {
      case ContentVerticalAlignment::Top:
      case ContentVerticalAlignment::Fill:
        return content.minY() + e.top;
      case ContentVerticalAlignment::Bottom:
        return content.maxY() - height - e.bottom;
      case ContentVerticalAlignment::Center:
        break;
    }
    return content.minY() + (content.height() - height) / 2 + (e.top - e.bottom) / 2;
  };
  // The pair is centred by default. For example, content from 0 to 100 holding a total width of 60
  // starts at 20.
  double x0 = content.minX() + (content.width() - total) / 2;
  if (contentHorizontalAlignment() == ContentHorizontalAlignment::Left ||
      contentHorizontalAlignment() == ContentHorizontalAlignment::Fill) {
    x0 = content.minX();
  } else if (contentHorizontalAlignment() == ContentHorizontalAlignment::Right) {
    x0 = content.maxX() - total;
  }
  imageView_->setFrame({x0 + dx(imageInsets_), y(imageSize.height, imageInsets_), imageSize.width, imageSize.height});
  // The title starts right after the image's width, so with no image it takes the image's place.
  titleLabel_->setFrame(
      {x0 + imageSize.width + dx(titleInsets_), y(titleSize.height, titleInsets_), titleSize.width, titleSize.height});
}

// Unlike layout, nothing is shrunk and the given size is ignored. The width is image plus title
// plus the left and right content insets, and the height is the taller part plus the top and
// bottom insets.
Size Button::sizeThatFits(Size) const {
  ImagePtr image = currentImage();
  Size imageSize = image ? image->size() : Size{};
  Size titleSize = currentTitle().empty() ? Size{} : titleLabel_->sizeThatFits({0, 0});
  return {imageSize.width + titleSize.width + contentInsets_.left + contentInsets_.right,
          std::max(imageSize.height, titleSize.height) + contentInsets_.top + contentInsets_.bottom};
}

// The image's name wins over the background's, and the result is empty when neither is set for the
// current state.
std::string Button::visibleImageName() const {
  if (auto image = currentImage()) return image->name();
  if (auto background = currentBackgroundImage()) return background->name();
  return {};
}

}  // namespace ui
