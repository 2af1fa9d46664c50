#include "chatkit/XHAnnotation.h"

XHAnnotation::XHAnnotation(platform::location::CircularRegion region, std::string title, std::string subtitle)
    : coordinate_(region.center),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      region_(std::move(region)),
      radius_(region_.radius) {}

void XHAnnotation::setRadius(double radius) {
  // The callout's subtitle reads the radius, so its observers are the ones to tell.
  notify("subtitle", true);
  radius_ = radius;
  notify("subtitle", false);
}

void XHAnnotation::notify(std::string_view key, bool prior) {
  // A copy: an observer may add another while it is told.
  const auto observers = observers_;
  for (const auto& observer : observers) observer(*this, key, prior);
}
