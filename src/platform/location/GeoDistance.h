#pragma once

#include "platform/device/DeviceProfile.h"

namespace platform::location {

// The mean radius of the earth in metres (IUGG), the sphere the distance is measured on.
inline constexpr double kEarthRadiusMetres = 6371008.8;

// The great-circle distance between two points in metres, by the haversine formula. Any thread.
double distanceBetween(GeoCoordinate from, GeoCoordinate to);

}  // namespace platform::location
