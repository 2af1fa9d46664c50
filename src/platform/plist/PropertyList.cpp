#include "platform/plist/PropertyList.h"

#include <plist/plist.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/intl/Utf.h"
#include "platform/plist/BinaryPlistReader.h"
#include "platform/plist/BinaryPlistWriter.h"

namespace platform::property_list {
namespace {

// Seconds between the Unix epoch and the property lists' reference date, 2001-01-01 00:00:00 UTC.

struct PlistDeleter {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, FreeDeleter>;

// How the XML form writes a UID (of a keyed archive): a dictionary of this key alone, with an integer.
constexpr const char* kUidKey = "CF$UID";

// Text the XML form can hold and give back unchanged.
bool isXmlText(std::string_view text) { return text.find('\0') == std::string_view::npos && intl::isValidUtf8(text); }

// The length of the markup starting at `at` (a comment, CDATA, declaration or instruction), up to and with
// `close`; none when it never closes.
std::optional<size_t> skipMarkup(std::string_view xml, size_t at, std::string_view close) {
  const size_t end = xml.find(close, at);
  if (end == std::string_view::npos) return std::nullopt;
  return end + close.size() - at;
}

// Whether the library's XML reader may be given `xml`. It asserts (ending the process) on a text holding a
// NUL, recurses once per level of nesting without a limit, and passes bytes that are not UTF-8 through, so
// that a damaged file of the container would end the app at every launch or read back altered. Refused
// here: NUL bytes, anything that is not UTF-8, and elements nested deeper than the reader allows.
bool xmlIsReadable(std::string_view xml) {
  if (!isXmlText(xml)) return false;
  int depth = 0;
  for (size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at)) {
    const std::string_view rest = xml.substr(at);
    std::optional<size_t> length;
    if (rest.starts_with("<!--")) {
      length = skipMarkup(xml, at, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      length = skipMarkup(xml, at, "]]>");
    } else if (rest.starts_with("<?")) {
      length = skipMarkup(xml, at, "?>");
    } else if (rest.starts_with("<!")) {
      length = skipMarkup(xml, at, ">");
    } else {
      length = skipMarkup(xml, at, ">");
      if (length && rest.starts_with("</")) {
        --depth;
      } else if (length && rest.substr(0, *length).ends_with("/>")) {
        // an empty element: no level
      } else if (++depth > kMaxDepth + 2) {  // the <plist> element and the root are levels of their own
        return false;
      }
    }
    if (!length) return true;  // markup that never closes: the reader refuses it as a whole
    at += *length;
  }
  return true;
}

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
      std::string value(text ? text.get() : "");
      if (!isXmlText(value)) return std::nullopt;  // from a character reference to a surrogate, say
      return PlistValue(std::move(value));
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
      // A UID, as the XML form writes one.
      if (plist_dict_get_size(node) == 1) {
        plist_t uid = plist_dict_get_item(node, kUidKey);
        uint64_t u = 0;
        if (uid && plist_get_node_type(uid) == PLIST_UINT) {
          plist_get_uint_val(uid, &u);
          if (u > UINT32_MAX) return std::nullopt;
          return PlistValue::uid(u);
        }
      }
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
        if (!converted || !key || !isXmlText(key.get())) {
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
      // XML cannot hold a NUL, and the library would cut the text there; what is not UTF-8 would not read back.
      if (!isXmlText(*value.asString())) return nullptr;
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
        if (!isXmlText(entry.key)) return nullptr;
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
  if (!xmlIsReadable(bytes)) return std::nullopt;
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
