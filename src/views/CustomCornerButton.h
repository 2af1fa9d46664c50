// A common button with round corners: on every draw its corner radius becomes btnRadius, or half its height
// when btnRadius is 0, and it clips to its bounds. Main thread.
#pragma once

#include "views/CommonButton.h"

class CustomCornerButton : public CommonButton {
 public:
  using CommonButton::CommonButton;

  double btnRadius() const { return btnRadius_; }
  void setBtnRadius(double radius) { btnRadius_ = radius; }

  void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

 private:
  double btnRadius_ = 0;
};
