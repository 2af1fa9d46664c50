// The copy, move and destruction of property-list values, defined where PlistEntry is complete; the fuzz
// build's copy of PlistValue.h declares them (see fuzz/CMakeLists.txt).
#include "platform/plist/PlistValue.h"

namespace platform {

PlistValue::~PlistValue() = default;
PlistValue::PlistValue(const PlistValue&) = default;
PlistValue::PlistValue(PlistValue&&) noexcept = default;
PlistValue& PlistValue::operator=(const PlistValue&) = default;
PlistValue& PlistValue::operator=(PlistValue&&) noexcept = default;

}  // namespace platform
