#pragma once

#include <string>

// A screen that shows one place on a map, given as text: the latitude, a comma and the longitude. The one-shop
// map lives in the merchant library, above the shell; screens of the shell make it by name through the screen
// registry and hand it the place through this. Main thread.
class MapLocationScreen {
 public:
  virtual ~MapLocationScreen() = default;
  // Before the screen loads.
  virtual void setLocation(const std::string& location) = 0;
};
