#include "merchants/SingleShopMapController.h"

#include <cmath>
#include <cstdlib>

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"

namespace {

std::optional<double> decimal(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<platform::GeoCoordinate> SingleShopMapController::coordinateOf(const std::string& location) {
  const size_t comma = location.find(',');
  if (comma == std::string::npos) return std::nullopt;
  const auto latitude = decimal(location.substr(0, comma));
  const auto longitude = decimal(location.substr(comma + 1));
  if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) return std::nullopt;
  return platform::GeoCoordinate{*latitude, *longitude};
}

void SingleShopMapController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  // Under the navigation bar and the status bar.
  const ui::Rect screen = ui::Screen::mainBounds();
  auto map = std::make_shared<ui::View>(ui::Rect(0, 0, screen.width(), screen.height() - 64));
  map->setAccessibilityIdentifier("map");
  map->setBackgroundColor(ui::Color::rgb255(233, 229, 220));
  view()->addSubview(map);
  pin_ = coordinateOf(location_);
  if (!pin_) return;
  // The map is centred on the shop, so its pin stands in the middle.
  const ui::Point centre = map->bounds().center();
  pinView_ = std::make_shared<ui::ImageView>(ui::Rect(centre.x - 12, centre.y - 30, 24, 30));
  pinView_->setImage(ui::Image::named("locate_pin_nomimage"));
  pinView_->setAccessibilityIdentifier("map.pin");
  map->addSubview(pinView_);
  auto place = std::make_shared<ui::Label>(ui::Rect(10, map->bounds().height() - 40, map->bounds().width() - 20, 20));
  place->setText(location_);
  place->setTextAlignment(ui::TextAlignment::Center);
  map->addSubview(place);
}
