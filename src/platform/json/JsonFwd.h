// The app's JSON value type, declared without the JSON library so that widely included headers stay light.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace platform {

// Keeps fields in the order they were set, which request dictionaries and signatures rely on.
using Json = nlohmann::ordered_json;

}  // namespace platform
