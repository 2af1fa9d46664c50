// The app's JSON value type with the full JSON library. Include only where JSON is built, read or
// parsed; headers that merely mention the type include JsonFwd.h.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/json/JsonFwd.h"
