// A circle on the earth that a region monitor or a map pin stands for, and the map region that shows a given
// number of metres around a point. Any thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/device/DeviceProfile.h"
#include "platform/location/GeoDistance.h"
#include "platform/location/MapView.h"

namespace platform::location {

struct CircularRegion {
  GeoCoordinate center;
  double radius = 0;  // metres
  std::string identifier;
};

// The region of `latitudinalMetres` north to south and `longitudinalMetres` east to west centred on `center`
// (a degree of longitude shrinks with the cosine of the latitude; at the poles the span is the whole round).
inline CoordinateRegion coordinateRegionWithDistance(GeoCoordinate center, double latitudinalMetres,
                                                     double longitudinalMetres) {
  constexpr double kMetresPerDegree = kEarthRadiusMetres * std::numbers::pi / 180;
  const double cosLatitude = std::cos(center.latitude * std::numbers::pi / 180);
  const double longitudeDelta =
      cosLatitude > 1e-9 ? longitudinalMetres / (kMetresPerDegree * cosLatitude) : 360.0;
  return {center, {latitudinalMetres / kMetresPerDegree, std::min(longitudeDelta, 360.0)}};
}

}  // namespace platform::location
