/*
 * Archives a location under underscore-prefixed keys and reads it back. Each coordinate is written
 * as a real value only when it is present, and reading one that is absent or not real leaves it
 * empty. Copying keeps every field but clears isSucced.
 */
#include "core/session/LocationModel.h"

void LocationModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeString(city, "_city");
  coder.encodeString(address, "_address");
  if (longitude) coder.encodeObject(platform::PlistValue::real(*longitude), "_longitude");
  if (latitude) coder.encodeObject(platform::PlistValue::real(*latitude), "_latitude");
}

std::optional<LocationModel> LocationModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  LocationModel model;
  model.city = coder.decodeStringForKey("_city").value_or("");
  model.address = coder.decodeStringForKey("_address").value_or("");
  auto number = [&coder](std::string_view key) -> std::optional<double> {
    auto value = coder.decodeObjectForKey(key);
    return value ? value->asReal() : std::nullopt;
  };
  model.longitude = number("_longitude");
  model.latitude = number("_latitude");
  return model;
}

LocationModel LocationModel::copy() const {
  LocationModel other = *this;
  other.isSucced = false;
  return other;
}
