#pragma once

#include <optional>
#include <string>

#include "platform/json/JsonFwd.h"

namespace router_fields {

// Sets the common fields of a router request over the call's own: `appKey`, `method`, `timestamp` (when
// given), `format`, `ver` and the client fields; a device fact the system cannot give is left out rather than
// sent empty. The session key and the signature are the caller's.
void addCommonFields(platform::Json& fields, const std::string& method, const std::optional<std::string>& timestamp);

}  // namespace router_fields
