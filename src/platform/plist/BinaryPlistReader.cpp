/*
 * Reads a binary property list. read checks the "bplist00" header and the 32-byte trailer, which
 * gives the offset and reference sizes, the object count, the top object and where the offset
 * table starts; then object reads the tree from the top object down. Each object's offset comes
 * from the table and must lie in the object area between the header and the table. number, count
 * and fits keep every read inside the buffer. produced_ counts objects over the whole read, so a
 * shared object counts again each time it is reached.
 */
#include "platform/plist/BinaryPlistReader.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/intl/Utf.h"
#include "platform/plist/PropertyList.h"

namespace platform::property_list {
namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;
// Objects may be shared, so a small file can describe a huge tree; reading stops well before that hurts.
constexpr size_t kMaxValues = 1'000'000;

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<PlistValue> read() {
    if (bytes_.size() < kHeaderSize + kTrailerSize || bytes_.substr(0, kHeaderSize) != "bplist00") return std::nullopt;
    const size_t trailer = bytes_.size() - kTrailerSize;
    // The trailer's first six bytes are not read. Byte 6 is the offset size and byte 7 the
    // reference size.
    offsetSize_ = byte(trailer + 6);
    refSize_ = byte(trailer + 7);
    uint64_t objectCount = 0;
    uint64_t top = 0;
    uint64_t tableOffset = 0;
    if (!number(trailer + 8, 8, objectCount) || !number(trailer + 16, 8, top) ||
        !number(trailer + 24, 8, tableOffset)) {
      return std::nullopt;
    }
    // Dividing instead of multiplying keeps this check from overflowing. With the table at 100,
    // the trailer at 140 and 2-byte offsets, at most 20 objects fit.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || objectCount == 0 || top >= objectCount ||
        tableOffset < kHeaderSize || tableOffset > trailer || objectCount > (trailer - tableOffset) / offsetSize_) {
      return std::nullopt;
    }
    objectCount_ = objectCount;
    tableOffset_ = tableOffset;
    return object(top, 0);
  }

 private:
  uint8_t byte(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }

  // A big-endian unsigned number of `size` bytes at `at`, within the object area.
  bool number(size_t at, size_t size, uint64_t& out) const {
    // Two comparisons keep at + size from wrapping: 8 bytes at 4 in a 10-byte buffer are refused.
    if (size > 8 || at > bytes_.size() || size > bytes_.size() - at) return false;
    out = 0;
    for (size_t i = 0; i < size; ++i) out = (out << 8) | byte(at + i);
    return true;
  }

  bool offsetOf(uint64_t ref, size_t& out) const {
    uint64_t offset = 0;
    if (ref >= objectCount_ || !number(tableOffset_ + ref * offsetSize_, offsetSize_, offset)) return false;
    // Offsets into the header or into the table itself are refused, so every marker that object
    // reads lies in the object area.
    if (offset < kHeaderSize || offset >= tableOffset_) return false;
    out = static_cast<size_t>(offset);
    return true;
  }

  // The count of a container, string or data: the marker's low nibble, or an integer object after it.
  bool count(size_t& at, uint8_t marker, uint64_t& out) const {
    const uint8_t low = marker & 0x0F;
    ++at;
    // A low nibble below 15 is the count itself. A nibble of 15 means an integer object follows:
    // 20 array items are written 0xAF 0x10 0x14.
    if (low != 0x0F) {
      out = low;
      return true;
    }
    if (at >= tableOffset_) return false;
    const uint8_t intMarker = byte(at);
    // Only integer markers 0x10 to 0x13 (1, 2, 4 or 8 bytes) may give a count.
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return false;
    const size_t size = size_t{1} << (intMarker & 0x0F);
    if (!number(at + 1, size, out)) return false;
    // On return, `at` points at the contents, past the marker and any count.
    at += 1 + size;
    return true;
  }

  bool fits(size_t at, uint64_t count, uint64_t unit) const {
    // count × unit must fit between at and the table. With the table at 100, at at 90 and a unit
    // of 2, at most 5 units fit.
    if (unit != 0 && count > (tableOffset_ - std::min<size_t>(at, tableOffset_)) / unit) return false;
    return at <= tableOffset_;
  }

  std::optional<PlistValue> object(uint64_t ref, int depth) {
    // kMaxDepth bounds the recursion; produced_ bounds the total work when many references share
    // one deep object.
    if (depth > kMaxDepth || ++produced_ > kMaxValues) return std::nullopt;
    size_t at = 0;
    if (!offsetOf(ref, at)) return std::nullopt;
    const uint8_t marker = byte(at);
    const uint8_t low = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        // 0x08 is false and 0x09 is true; any other marker in this row is refused.
        if (marker == 0x08 || marker == 0x09) return PlistValue::boolean(marker == 0x09);
        return std::nullopt;
      case 0x1: {
        // low gives the size as a power of two: 0 to 4 mean 1, 2, 4, 8 or 16 bytes.
        if (low > 4) return std::nullopt;
        const size_t size = size_t{1} << low;
        uint64_t value = 0;
        // A 16-byte integer keeps its value in the low eight bytes.
        if (!number(at + 1 + (size == 16 ? 8 : 0), size == 16 ? 8 : size, value)) return std::nullopt;
        // One, two and four bytes are unsigned; eight are two's complement.
        return PlistValue::integer(static_cast<int64_t>(value));
      }
      case 0x2: {
        uint64_t raw = 0;
        // low 2 is a 4-byte float and low 3 an 8-byte double; any other low value is refused.
        if (low == 2) {
          if (!number(at + 1, 4, raw)) return std::nullopt;
          return PlistValue::real(std::bit_cast<float>(static_cast<uint32_t>(raw)));
        }
        if (low != 3 || !number(at + 1, 8, raw)) return std::nullopt;
        return PlistValue::real(std::bit_cast<double>(raw));
      }
      case 0x3: {
        uint64_t raw = 0;
        if (marker != 0x33 || !number(at + 1, 8, raw)) return std::nullopt;
        const double seconds = std::bit_cast<double>(raw);
        // The negated comparison refuses NaN and infinities as well as values beyond 1e11 seconds.
        if (!(std::fabs(seconds) < 1e11)) return std::nullopt;
        // Dates are kept to the microsecond; the double they travel in is a little off at that scale.
        const auto since = std::chrono::round<std::chrono::microseconds>(std::chrono::duration<double>(seconds));
        return PlistValue::date(WallTime{} + std::chrono::seconds(kReferenceEpoch) + since);
      }
      case 0x4: {
        uint64_t length = 0;
        if (!count(at, marker, length) || !fits(at, length, 1)) return std::nullopt;
        return PlistValue::data(std::string(bytes_.substr(at, length)));
      }
      case 0x5: {
        uint64_t length = 0;
        if (!count(at, marker, length) || !fits(at, length, 1)) return std::nullopt;
        std::string text;
        for (uint64_t i = 0; i < length; ++i) text += static_cast<char>(byte(at + i) & 0x7F);
        return PlistValue(std::move(text));
      }
      case 0x6: {
        uint64_t units = 0;
        // The count is in UTF-16 units of two bytes each, big-endian.
        if (!count(at, marker, units) || !fits(at, units, 2)) return std::nullopt;
        std::u16string text;
        text.reserve(units);
        for (uint64_t i = 0; i < units; ++i) {
          text.push_back(static_cast<char16_t>((uint32_t{byte(at + 2 * i)} << 8) | byte(at + 2 * i + 1)));
        }
        // A lone half of a surrogate pair becomes U+FFFD.
        return PlistValue(intl::toUtf8(text));
      }
      case 0x8: {
        uint64_t value = 0;
        // The value takes low + 1 bytes. number refuses more than 8, so a low above 7 reads as
        // none.
        if (!number(at + 1, size_t{low} + 1, value)) return std::nullopt;
        return PlistValue::uid(value);
      }
      case 0xA:
      case 0xC: {
        uint64_t n = 0;
        if (!count(at, marker, n) || !fits(at, n, refSize_)) return std::nullopt;
        PlistValue array = PlistValue::array();
        for (uint64_t i = 0; i < n; ++i) {
          uint64_t child = 0;
          if (!number(at + i * refSize_, refSize_, child)) return std::nullopt;
          auto item = object(child, depth + 1);
          if (!item) return std::nullopt;
          array.append(std::move(*item));
        }
        return array;
      }
      case 0xD: {
        uint64_t n = 0;
        // A dictionary holds n key references followed by n value references, so each entry takes
        // twice the reference size.
        if (!count(at, marker, n) || !fits(at, n, 2 * uint64_t{refSize_})) return std::nullopt;
        PlistValue dict = PlistValue::dictionary();
        for (uint64_t i = 0; i < n; ++i) {
          uint64_t keyRef = 0;
          uint64_t valueRef = 0;
          // Key i is at at + i × refSize_, and its value lies n references further on.
          if (!number(at + i * refSize_, refSize_, keyRef) || !number(at + (n + i) * refSize_, refSize_, valueRef)) {
            return std::nullopt;
          }
          auto key = object(keyRef, depth + 1);
          // One key that is not a string refuses the whole list.
          if (!key || !key->asString()) return std::nullopt;
          auto value = object(valueRef, depth + 1);
          if (!value) return std::nullopt;
          dict.set(*key->asString(), std::move(*value));
        }
        return dict;
      }
      default:
        return std::nullopt;
    }
  }

  std::string_view bytes_;
  // Both sizes come from the trailer and are from 1 to 8 bytes: the width of each offset-table
  // entry and of each reference.
  uint8_t offsetSize_ = 0;
  uint8_t refSize_ = 0;
  uint64_t objectCount_ = 0;
  size_t tableOffset_ = 0;
  size_t produced_ = 0;
};

}  // namespace

std::optional<PlistValue> readBinary(std::string_view bytes) { return Reader(bytes).read(); }

}  // namespace platform::property_list
