/*
 * Reads one key of a voucher's details. valueOf yields the key's JSON value only when details
 * holds an object. text and integer convert that value and fall back to "" or 0.
 */
#include "merchants/VoucherDetails.h"

#include <cmath>

#include "platform/json/Json.h"
#include "platform/text/NumberText.h"

namespace voucher_details {

namespace {

const platform::Json* valueOf(const platform::JsonAny& details, const char* key) {
  // A null JsonAny or a non-object, such as an array, finds nothing.
  if (!details || !details->is_object()) return nullptr;
  const auto it = details->find(key);
  return it == details->end() ? nullptr : &*it;
}

}  // namespace

std::string text(const platform::JsonAny& details, const char* key) {
  const platform::Json* value = valueOf(details, key);
  if (!value) return "";
  if (value->is_string()) return value->get<std::string>();
  // A number comes back as its JSON text, so 12 gives "12".
  if (value->is_number()) return value->dump();
  return "";
}

int64_t integer(const platform::JsonAny& details, const char* key) {
  const platform::Json* value = valueOf(details, key);
  if (!value) return 0;
  if (value->is_string()) return platform::number_text::longLongValue(value->get<std::string>());
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_number_integer()) {
    // An unsigned value above INT64_MAX would not fit in int64_t, so it yields 0.
    if (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return 0;
    return value->get<int64_t>();
  }
  if (value->is_number_float()) {
    const double number = value->get<double>();
    // Out of range the conversion would be undefined: such a value is no state the rows know.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18) return 0;
    return static_cast<int64_t>(number);
  }
  return 0;
}

}  // namespace voucher_details
