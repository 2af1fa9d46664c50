// A button: per-state title, title colour, image and background image, with content, title and image insets.
// Its parts (background image view, image view, title label) are subviews of its own look. A state without a
// value of its own shows the selected state's value when selected, and the normal state's otherwise.
// Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

enum class ButtonType { Custom, System };

class Button : public Control {
 public:
  explicit Button(Rect frame = {}, ButtonType type = ButtonType::Custom);

  ButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, ControlState state);
  std::optional<std::string> titleForState(ControlState state) const;
  std::string currentTitle() const;
  void setTitleColor(std::optional<Color> color, ControlState state);
  Color titleColorForState(ControlState state) const;
  Color currentTitleColor() const { return titleColorForState(state()); }
  void setImage(ImagePtr image, ControlState state);
  ImagePtr imageForState(ControlState state) const;
  ImagePtr currentImage() const { return imageForState(state()); }
  void setBackgroundImage(ImagePtr image, ControlState state);
  ImagePtr backgroundImageForState(ControlState state) const;
  ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

  const EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(EdgeInsets insets) {
    contentInsets_ = insets;
    setNeedsLayout();
  }
  const EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(EdgeInsets insets) {
    titleInsets_ = insets;
    setNeedsLayout();
  }
  const EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(EdgeInsets insets) {
    imageInsets_ = insets;
    setNeedsLayout();
  }

  // The label that shows the title; set its font here. Its text and colour follow the state.
  const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
  const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

  // The image and the title side by side, centred in the content rectangle unless aligned otherwise, each
  // then moved by half the difference of its own opposite insets (all of the inset for a side alignment).
  void layoutSubviews() override;
  Size sizeThatFits(Size size) const override;
  std::string visibleText() const override { return currentTitle(); }
  std::string visibleImageName() const override;

 protected:
  void stateDidChange() override;

 private:
  template <class T>
  static std::optional<T> lookUp(const std::map<uint32_t, T>& values, ControlState state);
  void updateLook();

  ButtonType type_;
  std::map<uint32_t, std::string> titles_;
  std::map<uint32_t, Color> titleColors_;
  std::map<uint32_t, ImagePtr> images_;
  std::map<uint32_t, ImagePtr> backgroundImages_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  std::shared_ptr<ImageView> backgroundView_;
  std::shared_ptr<ImageView> imageView_;
  std::shared_ptr<Label> titleLabel_;
};

}  // namespace ui
