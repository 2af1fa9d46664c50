#include "devserver/PlaceGrid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/location/GeoDistance.h"

namespace devserver {

platform::GeoCoordinate placeCellPoint(platform::GeoCoordinate place) {
  constexpr double kDegrees = 180 / std::numbers::pi;
  constexpr double kRowDegrees = kPlaceCellMetres / platform::location::kEarthRadiusMetres * kDegrees;
  const double latitude = std::clamp(std::round(place.latitude / kRowDegrees) * kRowDegrees, -90.0, 90.0);
  // The row's cells are as wide as its middle's circle allows; near a pole the whole circle is one cell.
  const double circle = 2 * std::numbers::pi * platform::location::kEarthRadiusMetres * std::cos(latitude / kDegrees);
  const double cells = std::max(1.0, std::floor(circle / kPlaceCellMetres));
  const double cellDegrees = 360 / cells;
  double longitude = std::round(place.longitude / cellDegrees) * cellDegrees;
  if (longitude > 180) longitude -= 360;
  if (longitude <= -180) longitude += 360;
  return {latitude, longitude};
}

}  // namespace devserver
