// The app-wide looks that bars take when they are made: what the phone's appearance proxies hold. Set once at
// start-up; bars made later read it. One per Process. Main thread.
#pragma once

#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace platform {
class Process;
}

namespace ui {

enum class BarStyle { Default, Black };

struct NavigationBarLooks {
  std::optional<Color> barTintColor;
  std::optional<Color> tintColor;  // bar button items
  std::optional<Color> titleColor;
  std::optional<Font> titleFont;
  BarStyle barStyle = BarStyle::Default;
  ImagePtr backgroundImage;
  // Null: the system's hairline under the bar; an empty image: none.
  ImagePtr shadowImage;
};

struct TabBarItemLooks {
  std::optional<Color> normalTitleColor;
  std::optional<Color> selectedTitleColor;
};

// Bar button items inside search bars.
struct SearchBarButtonLooks {
  std::optional<Color> titleColor;
  Point titleShadowOffset{0, -1};
};

class Appearance {
 public:
  static Appearance& shared();

  NavigationBarLooks navigationBar;
  TabBarItemLooks tabBarItem;
  SearchBarButtonLooks searchBarButton;
  std::optional<Color> tableSeparatorColor;

 private:
  friend class platform::Process;
  Appearance() = default;
};

}  // namespace ui
