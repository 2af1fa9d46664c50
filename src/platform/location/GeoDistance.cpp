#include "platform/location/GeoDistance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::location {

double distanceBetween(GeoCoordinate from, GeoCoordinate to) {
  constexpr double kRadians = std::numbers::pi / 180.0;
  const double lat1 = from.latitude * kRadians;
  const double lat2 = to.latitude * kRadians;
  const double halfDLat = (to.latitude - from.latitude) * kRadians / 2;
  const double halfDLon = (to.longitude - from.longitude) * kRadians / 2;
  const double h = std::sin(halfDLat) * std::sin(halfDLat) +
                   std::cos(lat1) * std::cos(lat2) * std::sin(halfDLon) * std::sin(halfDLon);
  // Rounding can push h a hair past 1 for antipodal points; asin would then give NaN.
  return 2 * kEarthRadiusMetres * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
}

}  // namespace platform::location
