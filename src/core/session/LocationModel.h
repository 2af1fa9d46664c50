#pragma once

#include <optional>
#include <string>

#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"

// The device's last known place. The location service keeps one for the whole process and changes it in
// place on the main thread, so screens holding it see every update.
class LocationModel : public platform::Codable {
 public:
  static constexpr std::string_view kArchiveClassName = "LocationModel";
  std::string archiveClassName() const override { return std::string(kArchiveClassName); }
  // `isSucced` is neither archived nor copied.
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  static std::optional<LocationModel> initWithCoder(const platform::KeyedUnarchiver& coder);
  LocationModel copy() const;

  std::string city;     // empty when none is known
  std::string address;  // of the last reverse geocode
  // Degrees of the last reverse geocode: 0 until one is known; none when an archive lacked them.
  std::optional<double> longitude = 0.0;
  std::optional<double> latitude = 0.0;
  bool isSucced = false;  // the last attempt reached a reverse-geocode answer
};
