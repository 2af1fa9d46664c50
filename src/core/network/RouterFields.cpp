/*
 * Fills a router request's fields with the entries every router call shares: the app key from
 * settings, the method, an optional timestamp, fixed format, version and manufacturer texts, and
 * four device facts. Same-named entries the caller already set are overwritten.
 */
#include "core/network/RouterFields.h"

#include <utility>

#include "core/session/DeviceHelper.h"
#include "core/session/DeviceUDID.h"
#include "platform/json/Json.h"
#include "platform/settings/Settings.h"

namespace router_fields {

void addCommonFields(platform::Json& fields, const std::string& method, const std::optional<std::string>& timestamp) {
  // A non-object value, such as null or an array, is replaced by an empty object before any field
  // is set.
  if (!fields.is_object()) fields = platform::Json::object();
  fields["appKey"] = platform::Settings::shared().value("API_APP_KEY");
  fields["method"] = method;
  if (timestamp) fields["timestamp"] = *timestamp;
  fields["format"] = "json";
  fields["ver"] = "1.0";
  fields["clientManufacturer"] = "apple";
  const std::pair<const char*, std::string> facts[] = {{"clientModel", DeviceHelper::modelName()},
                                                       {"clientSystemVer", DeviceHelper::getCurrentIOSVersion()},
                                                       {"clientAppVer", DeviceHelper::getAppVersion()},
                                                       {"equipmentId", DeviceUDID::UDID()}};
  for (const auto& [key, value] : facts) {
    // An empty fact is skipped, so a caller's own entry under that key stays as it was.
    if (!value.empty()) fields[key] = value;
  }
}

}  // namespace router_fields
