// The place the server keeps of a person, and measures from: the point of a kilometre's grid that stands for the
// cell the phone said it was in. A distance made from it tells no more of where anyone is than their cell, however
// many searches from however many places ask for it, since every place of a cell gives the same point.
#pragma once

#include "platform/device/DeviceProfile.h"

namespace devserver {

// The side of a cell, in metres.
inline constexpr double kPlaceCellMetres = 1000;

// The point of the place's cell: rows of cells a kilometre high from the equator, and on each row cells a kilometre
// wide (a little more, so that a whole number of them go round the earth) from longitude 0. The place is one on the
// earth (latitude within ±90, longitude within ±180).
platform::GeoCoordinate placeCellPoint(platform::GeoCoordinate place);

}  // namespace devserver
