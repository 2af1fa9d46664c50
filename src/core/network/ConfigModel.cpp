/*
 * Gives ConfigModel its JSON field table, the defaults taken from the settings, and its
 * keyed-archive form. When a number is archived, it is stored as an integer if it is whole and as
 * a real otherwise, and it is always read back as a real. A key that is missing decodes to an
 * empty field.
 */
#include "core/network/ConfigModel.h"

#include <cmath>
#include <limits>

#include "platform/json/JsonModelFields.h"
#include "platform/settings/Settings.h"

namespace {

// Numbers are archived the way the app's number objects are: whole values as integers, others as reals.
platform::PlistValue numberValue(double value) {
  // 9.0e15 is below 2^53, so every whole double under it converts to int64 exactly. For example,
  // 120.0 is archived as the integer 120, while 2.5, NaN and infinities are archived as reals.
  if (std::isfinite(value) && std::trunc(value) == value && std::abs(value) < 9.0e15) {
    return platform::PlistValue::integer(static_cast<int64_t>(value));
  }
  return platform::PlistValue::real(value);
}

std::optional<double> decodeNumber(const platform::KeyedUnarchiver& coder, std::string_view key) {
  auto value = coder.decodeObjectForKey(key);
  if (!value) return std::nullopt;
  return value->asReal();
}

}  // namespace

const platform::ModelClass& ConfigModel::classInfo() {
  using M = ConfigModel;
  // Built once on the first call, as a function-local static; every field is optional.
  static const auto cls = platform::describeClass<M>(
      "ConfigModel",
      {VELMO_FIELD(M, msg, Optional), VELMO_FIELD(M, interval, Optional), VELMO_FIELD(M, messagedetailpage, Optional),
       VELMO_FIELD(M, sharepage, Optional), VELMO_FIELD(M, isExist, Optional), VELMO_FIELD(M, redirectpage, Optional)});
  return cls;
}

ConfigModel ConfigModel::defaults() {
  auto& settings = platform::Settings::shared();
  const std::string pushPages = settings.value("PUSH_PAGE_BASE_URL");
  ConfigModel config;
  config.interval = 120;
  config.isExist = 0;
  // The base comes from the settings, and "/" is always added, so a base that ends in a slash
  // gives a double one.
  config.messagedetailpage = pushPages + "/" + "msg/details/{msgid}";
  config.sharepage = pushPages + "/" + "msg/shared/{msgid}";
  config.redirectpage = settings.value("BINDING_CHECK_BASE_URL") + "/app/bindingcheck";
  return config;
}

// NaN and infinities give 0, as a missing value does. Other values are clamped to long's range and
// then truncated toward zero: 119.9 gives 119 and -0.5 gives 0.
long ConfigModel::intervalInteger() const {
  if (!interval || !std::isfinite(*interval)) return 0;
  // long's maximum rounds up to 2^63 as a double, so >= catches every value that the cast could
  // not hold.
  if (*interval >= static_cast<double>(std::numeric_limits<long>::max())) return std::numeric_limits<long>::max();
  if (*interval <= static_cast<double>(std::numeric_limits<long>::min())) return std::numeric_limits<long>::min();
  return static_cast<long>(*interval);
}

void ConfigModel::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeString(msg, "_msg");
  // An absent number is left out of the archive, and decodeNumber then reads it back as empty.
  if (interval) coder.encodeObject(numberValue(*interval), "_interval");
  coder.encodeString(messagedetailpage, "_messagedetailpage");
  coder.encodeString(sharepage, "_sharepage");
  if (isExist) coder.encodeObject(numberValue(*isExist), "_isExist");
  // Unlike the other keys, this one has no underscore, and initWithCoder reads the same key, so
  // the two must change together.
  coder.encodeString(redirectpage, "redirectpage");
}

// Always gives a configuration, never nullopt; fields whose keys are missing stay empty.
std::optional<ConfigModel> ConfigModel::initWithCoder(const platform::KeyedUnarchiver& coder) {
  ConfigModel config;
  config.msg = coder.decodeStringForKey("_msg");
  config.interval = decodeNumber(coder, "_interval");
  config.messagedetailpage = coder.decodeStringForKey("_messagedetailpage");
  config.sharepage = coder.decodeStringForKey("_sharepage");
  config.isExist = decodeNumber(coder, "_isExist");
  config.redirectpage = coder.decodeStringForKey("redirectpage");
  return config;
}
