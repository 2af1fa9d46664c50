// The voucher details dictionary (`vc`) of a held voucher, as the voucher rows and the vouchers screen read it. The
// app server writes its values as text or as numbers, depending on the field and on the server's version, so
// every read accepts both. Any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/json/JsonAny.h"

namespace voucher_details {

// A value as text: text as it is, a number in its decimal form, anything else (or nothing) empty.
std::string text(const platform::JsonAny& details, const char* key);
// A value's integer value: the leading integer of a text, a whole number, the integer part of a finite
// fraction within range, true as 1; 0 for anything else.
int64_t integer(const platform::JsonAny& details, const char* key);

}  // namespace voucher_details
