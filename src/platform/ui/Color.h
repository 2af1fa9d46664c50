// Colours of views, text and drawing: red, green, blue and alpha from 0 to 1, not premultiplied. A value; any
// thread.
#pragma once

#include <string>

namespace ui {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  static Color rgba(double red, double green, double blue, double alpha = 1) { return {red, green, blue, alpha}; }
  // From components from 0 to 255, the way the app writes its colours down.
  static Color rgb255(int red, int green, int blue, double alpha = 1) {
    return {red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  static Color withWhite(double white, double alpha) { return {white, white, white, alpha}; }

  // The platform's named colours.
  static Color clearColor() { return {0, 0, 0, 0}; }
  static Color blackColor() { return {0, 0, 0, 1}; }
  static Color whiteColor() { return {1, 1, 1, 1}; }
  static Color redColor() { return {1, 0, 0, 1}; }
  static Color greenColor() { return {0, 1, 0, 1}; }
  static Color blueColor() { return {0, 0, 1, 1}; }
  static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
  static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
  static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }

  Color withAlpha(double a) const { return {red, green, blue, a}; }
  bool isClear() const { return alpha <= 0; }

  // Each component as 0..255, rounded, for tests and descriptions.
  int red255() const;
  int green255() const;
  int blue255() const;
  int alpha255() const;

  bool operator==(const Color&) const = default;
};

// "rgba(r,g,b,a)" with components 0..255, for test messages.
std::string toString(const Color& color);

}  // namespace ui
