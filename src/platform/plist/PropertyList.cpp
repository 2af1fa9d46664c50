#include "platform/plist/PropertyList.h"

#include <plist/plist.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/plist/BinaryPlistReader.h"
#include "platform/plist/BinaryPlistWriter.h"

namespace platform::property_list {
namespace {

// Seconds between the Unix epoch and the property lists' reference date, 2001-01-01 00:00:00 UTC.
constexpr int64_t kReferenceEpoch = 978307200;

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, FreeDeleter>;

std::optional<PlistValue> fromNode(plist_t node, int depth) {
  if (!node || depth > kMaxDepth) return std::nullopt;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return PlistValue::boolean(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      // Negative integers come back in two's complement.
      return PlistValue::integer(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return PlistValue::real(d);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      char* raw = nullptr;
      if (plist_get_node_type(node) == PLIST_STRING) {
        plist_get_string_val(node, &raw);
      } else {
        plist_get_key_val(node, &raw);
      }
      CString text(raw);
      return PlistValue(std::string(text ? text.get() : ""));
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      CString bytes(raw);
      return PlistValue::data(bytes ? std::string(bytes.get(), length) : std::string());
    }
    case PLIST_DATE: {
      int32_t sec = 0;
      int32_t usec = 0;
      plist_get_date_val(node, &sec, &usec);
      const auto since = std::chrono::seconds(kReferenceEpoch + sec) + std::chrono::microseconds(usec);
      return PlistValue::date(WallTime{} + std::chrono::duration_cast<WallTime::duration>(since));
    }
    case PLIST_UID: {
      uint64_t u = 0;
      plist_get_uid_val(node, &u);
      return PlistValue::uid(u);
    }
    case PLIST_ARRAY: {
      PlistValue array = PlistValue::array();
      const uint32_t size = plist_array_get_size(node);
      for (uint32_t i = 0; i < size; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth + 1);
        if (!item) return std::nullopt;
        array.append(std::move(*item));
      }
      return array;
    }
    case PLIST_DICT: {
      PlistValue dict = PlistValue::dictionary();
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      if (!iter) return dict;
      std::optional<PlistValue> result = dict;
      for (;;) {
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, iter, &rawKey, &value);
        CString key(rawKey);
        if (!value) break;
        auto converted = fromNode(value, depth + 1);
        if (!converted || !key) {
          result.reset();
          break;
        }
        result->set(key.get(), std::move(*converted));
      }
      std::free(iter);
      return result;
    }
    default:
      return std::nullopt;
  }
}

PlistPtr toNode(const PlistValue& value, int depth) {
  if (depth > kMaxDepth) return nullptr;
  switch (value.type()) {
    case PlistValue::Type::None:
      return nullptr;
    case PlistValue::Type::Boolean:
      return PlistPtr(plist_new_bool(*value.asBool() ? 1 : 0));
    case PlistValue::Type::Integer:
      return PlistPtr(plist_new_uint(static_cast<uint64_t>(*value.asInteger())));
    case PlistValue::Type::Real:
      return PlistPtr(plist_new_real(*value.asReal()));
    case PlistValue::Type::String:
      // XML cannot hold a NUL, and the library would cut the text there.
      if (value.asString()->find('\0') != std::string::npos) return nullptr;
      return PlistPtr(plist_new_string(value.asString()->c_str()));
    case PlistValue::Type::Data:
      return PlistPtr(plist_new_data(value.asData()->data(), value.asData()->size()));
    case PlistValue::Type::Date: {
      const auto micros =
          std::chrono::duration_cast<std::chrono::microseconds>(value.asDate()->time_since_epoch()).count() -
          kReferenceEpoch * 1000000;
      int64_t sec = micros / 1000000;
      int64_t usec = micros % 1000000;
      if (usec < 0) {
        usec += 1000000;
        sec -= 1;
      }
      // The format keeps 32-bit seconds: dates from 1933 to 2069.
      if (sec < INT32_MIN || sec > INT32_MAX) return nullptr;
      return PlistPtr(plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>(usec)));
    }
    case PlistValue::Type::Uid:
      return PlistPtr(plist_new_uid(*value.asUid()));
    case PlistValue::Type::Array: {
      PlistPtr array(plist_new_array());
      for (const auto& item : value.items()) {
        PlistPtr child = toNode(item, depth + 1);
        if (!child) return nullptr;
        plist_array_append_item(array.get(), child.release());
      }
      return array;
    }
    case PlistValue::Type::Dictionary: {
      PlistPtr dict(plist_new_dict());
      for (const auto& entry : value.entries()) {
        PlistPtr child = toNode(entry.value, depth + 1);
        if (!child) return nullptr;
        if (entry.key.find('\0') != std::string::npos) return nullptr;
        plist_dict_set_item(dict.get(), entry.key.c_str(), child.release());
      }
      return dict;
    }
  }
  return nullptr;
}

}  // namespace

std::optional<PlistValue> read(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > UINT32_MAX) return std::nullopt;
  // The binary form has a reader of our own: the library's takes a NUL inside a text for damage it asserts on.
  if (bytes.starts_with("bplist00")) return readBinary(bytes);
  plist_t root = nullptr;
  plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  PlistPtr owned(root);
  return fromNode(root, 0);
}

std::optional<PlistValue> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return read(content.str());
}

std::optional<std::string> write(const PlistValue& value, Format format) {
  if (format == Format::Binary) return writeBinary(value);
  PlistPtr node = toNode(value, 0);
  if (!node) return std::nullopt;
  char* raw = nullptr;
  uint32_t length = 0;
  plist_to_xml(node.get(), &raw, &length);
  if (!raw) return std::nullopt;
  std::string bytes(raw, length);
  plist_to_xml_free(raw);
  return bytes;
}

}  // namespace platform::property_list
