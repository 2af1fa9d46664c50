/*
 * Builds request signatures. Each key is folded to code points with case and full-width forms
 * removed, and the keys are ordered in a natural order: digit runs compare by value, and ties fall
 * back to the literal text. The signed text is the secret, then each key followed by its value
 * text, then the secret again, and it is hashed through Md5Encryptor. compareKeys exposes the same
 * order that sign sorts by.
 */
#include "core/network/RequestSignature.h"

#include <algorithm>
#include <vector>

#include "core/network/Md5Encryptor.h"
#include "platform/intl/Utf.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/text/NumberText.h"

namespace request_signature {
namespace {

// Code points of a key with width and case folded away: full-width forms read as their ASCII letters and
// digits, the ideographic space as a space, and ASCII letters in lower case.
std::u32string folded(std::string_view key) {
  // Keys are nearly always ASCII, which folds byte by byte.
  if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // On the ASCII path each byte becomes one code point and only A–Z change. For example, "Key2"
    // becomes "key2".
    std::u32string out(key.size(), U'\0');
    for (size_t i = 0; i < key.size(); ++i) {
      const char c = key[i];
      out[i] = static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return out;
  }
  // Non-ASCII keys go through UTF-16 so that surrogate pairs can be joined back into single code
  // points below.
  std::u16string units = platform::intl::toUtf16(key);
  std::u32string out;
  out.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // A lone surrogate, or a high surrogate at the end of the key, is kept as its own unit value.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    // Width is folded before case. U+FF21 becomes 0x41 'A' here, and then 'a' at the lower-casing
    // step.
    if (c >= 0xFF01 && c <= 0xFF5E) c = c - 0xFF01 + 0x21;
    if (c == 0x3000) c = 0x20;
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
    out.push_back(c);
  }
  return out;
}

// Only ASCII digits count as digits, because full-width digits have already been folded to ASCII.
bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// Returns -1, 0 or 1. Non-digits compare by code point, and digit runs compare by numeric value.
// For example, "a10" against "a9" compares the runs 10 and 9, and the first is larger, so the
// result is 1.
int compareFolded(const std::u32string& a, const std::u32string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      size_t endA = i;
      size_t endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      // Compare the runs by value: without leading zeros, the longer run is the larger number.
      size_t startA = i;
      size_t startB = j;
      while (startA + 1 < endA && a[startA] == '0') ++startA;
      while (startB + 1 < endB && b[startB] == '0') ++startB;
      const size_t lengthA = endA - startA;
      const size_t lengthB = endB - startB;
      // Example: "0012" against "9" becomes "12" (two digits) against "9" (one digit), so the
      // result is 1.
      if (lengthA != lengthB) return lengthA < lengthB ? -1 : 1;
      for (size_t k = 0; k < lengthA; ++k) {
        if (a[startA + k] != b[startB + k]) return a[startA + k] < b[startB + k] ? -1 : 1;
      }
      // Scanning resumes after both whole runs. These may differ in length when only their leading
      // zeros differ.
      i = endA;
      j = endB;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
    ++i;
    ++j;
  }
  // A key that is a prefix of the other sorts first, so "ab" comes before "abc".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// The loose order first, the literal one between keys it finds equal.
int compareFoldedKeys(const std::u32string& foldedA, std::string_view a, const std::u32string& foldedB,
                      std::string_view b) {
  const int loose = compareFolded(foldedA, foldedB);
  if (loose != 0) return loose;
  // Only keys that are equal once folded reach this line. "Key" sorts before "key" because 'K' <
  // 'k', and "a01" sorts before "a1".
  const int literal = a.compare(b);
  return literal < 0 ? -1 : literal > 0 ? 1 : 0;
}

}  // namespace

// Folds both keys on every call. sign keeps the folded forms instead of calling this.
int compareKeys(std::string_view a, std::string_view b) { return compareFoldedKeys(folded(a), a, folded(b), b); }

std::string valueText(const platform::Json& value) {
  switch (value.type()) {
    case platform::Json::value_t::string:
      return value.get_ref<const std::string&>();
    case platform::Json::value_t::number_integer:
      // Integers are written as plain decimal with no exponent. For example, 42 becomes "42".
      return std::to_string(value.get<int64_t>());
    case platform::Json::value_t::number_unsigned:
      return std::to_string(value.get<uint64_t>());
    case platform::Json::value_t::number_float:
      return platform::number_text::decimalText(value.get<double>());
    case platform::Json::value_t::boolean:
      return value.get<bool>() ? "1" : "0";
    case platform::Json::value_t::null:
      // A null value adds nothing, so only its key appears in the signed text.
      return "";
    default:
      // Lists and dictionaries are signed as their compact JSON text.
      return platform::dumpJson(value);
  }
}

std::string sign(const platform::Json& fields, std::string_view secret) {
  // Each key is folded once, not at every comparison of the sort.
  struct Field {
    // The pointers point into fields, which must stay alive and unchanged until sign returns.
    std::u32string folded;
    const std::string* key;
    const platform::Json* value;
  };
  std::vector<Field> ordered;
  // For anything other than an object, no fields are signed. With secret "s" the text is "ss". If
  // both the secret and the fields are empty, the text is empty and md5 returns the empty string.
  if (fields.is_object()) {
    ordered.reserve(fields.size());
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      // The match is exact, so a field named "Sign" is still signed.
      if (it.key() != "sign") ordered.push_back(Field{folded(it.key()), &it.key(), &*it});
    }
  }
  // std::sort is not stable. The order is still fixed, because object keys are unique and the
  // comparison is total.
  std::sort(ordered.begin(), ordered.end(),
            [](const Field& a, const Field& b) { return compareFoldedKeys(a.folded, *a.key, b.folded, *b.key) < 0; });
  // Keys and values are appended with no separator. For example, {"b":2,"a":"x"} with secret "s"
  // gives "s" + "ax" + "b2" + "s" = "saxb2s".
  std::string text(secret);
  for (const auto& field : ordered) {
    text += *field.key;
    // A string is appended directly, which is the same text valueText would return, without an
    // extra copy.
    if (field.value->is_string()) {
      text += field.value->get_ref<const std::string&>();
    } else {
      text += valueText(*field.value);
    }
  }
  text += secret;
  // The explicit view picks the string_view overload rather than the optional one.
  return Md5Encryptor::md5(std::string_view(text));
}

}  // namespace request_signature
