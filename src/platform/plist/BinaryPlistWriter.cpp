/*
 * Writes a PlistValue tree as a binary property list. collect walks the tree depth first and gives
 * each value an object number in visiting order, so the root is object 0. It also gives each
 * dictionary key its own text object. write then emits the objects in that order, followed by the
 * offset table and the 32-byte trailer that BinaryPlistReader reads back. Each occurrence of a
 * value becomes its own object.
 */
#include "platform/plist/BinaryPlistWriter.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/intl/Utf.h"
#include "platform/plist/PropertyList.h"

namespace platform::property_list {
namespace {

// Returns the smallest of 1, 2, 4 or 8 bytes that holds the value; 300 needs 2.
size_t bytesFor(uint64_t value) {
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  if (value <= 0xFFFFFFFFu) return 4;
  return 8;
}

class Writer {
 public:
  std::optional<std::string> write(const PlistValue& root) {
    // First every value gets its object number, then the objects are written with references of one size.
    if (!collect(root, 0)) return std::nullopt;
    // References are object numbers below nodes_.size(), so that size's width holds each one: 300
    // objects give 2-byte references.
    refSize_ = bytesFor(nodes_.size());
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    offsets.reserve(nodes_.size());
    for (const Node& node : nodes_) {
      offsets.push_back(out.size());
      writeObject(out, node);
    }
    const uint64_t tableOffset = out.size();
    // Every offset is below tableOffset, so its width holds all of them.
    const size_t offsetSize = bytesFor(tableOffset);
    for (uint64_t offset : offsets) appendNumber(out, offset, offsetSize);
    // The trailer holds six zero bytes, the two sizes, the object count, top object 0 (the root,
    // collected first) and the table's offset; the last three take 8 bytes each.
    out.append(6, '\0');
    out += static_cast<char>(offsetSize);
    out += static_cast<char>(refSize_);
    appendNumber(out, nodes_.size(), 8);
    appendNumber(out, 0, 8);
    appendNumber(out, tableOffset, 8);
    return out;
  }

 private:
  struct Node {
    const PlistValue* value = nullptr;
    const std::string* key = nullptr;  // a dictionary key, written as text
    std::vector<uint64_t> refs;        // items, or keys then values
  };

  bool collect(const PlistValue& value, int depth) {
    // A none value anywhere in the tree, or a depth past kMaxDepth, fails the whole write.
    if (depth > kMaxDepth || value.isNone()) return false;
    const uint64_t index = nodes_.size();
    nodes_.push_back(Node{&value, nullptr, {}});
    if (value.isArray()) {
      for (const auto& item : value.items()) {
        // The child's number is the index it is about to take, since collect pushes the child's
        // own node first.
        const uint64_t child = nodes_.size();
        if (!collect(item, depth + 1)) return false;
        nodes_[index].refs.push_back(child);
      }
    } else if (value.isDictionary()) {
      std::vector<uint64_t> keys;
      std::vector<uint64_t> values;
      for (const auto& entry : value.entries()) {
        keys.push_back(nodes_.size());
        // Each key gets its own node just before its value's subtree. refs then list all keys
        // followed by all values, the layout the reader expects.
        nodes_.push_back(Node{nullptr, &entry.key, {}});
        values.push_back(nodes_.size());
        if (!collect(entry.value, depth + 1)) return false;
      }
      nodes_[index].refs = std::move(keys);
      nodes_[index].refs.insert(nodes_[index].refs.end(), values.begin(), values.end());
    }
    return true;
  }

  static void appendNumber(std::string& out, uint64_t value, size_t size) {
    for (size_t i = size; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  static void appendMarker(std::string& out, uint8_t kind, uint64_t count) {
    // Counts below 15 fit in the marker's low nibble; larger counts use 0x0F and an integer
    // object. 300 array items give 0xAF 0x11 0x01 0x2C.
    if (count < 15) {
      out += static_cast<char>((kind << 4) | count);
      return;
    }
    out += static_cast<char>((kind << 4) | 0x0F);
    const size_t size = bytesFor(count);
    // countr_zero turns the sizes 1, 2, 4 and 8 into 0 to 3.
    out += static_cast<char>(0x10 | std::countr_zero(size));
    appendNumber(out, count, size);
  }

  static void appendText(std::string& out, const std::string& text) {
    bool ascii = true;
    for (char c : text) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
    // ASCII text is written byte for byte. Other text is written as big-endian UTF-16 with its
    // count in units, so "é" becomes 0x61 0x00 0xE9.
    if (ascii) {
      appendMarker(out, 0x5, text.size());
      out += text;
      return;
    }
    // A malformed UTF-8 sequence becomes U+FFFD.
    const std::u16string units = intl::toUtf16(text);
    appendMarker(out, 0x6, units.size());
    for (uint16_t unit : units) appendNumber(out, unit, 2);
  }

  void writeObject(std::string& out, const Node& node) const {
    if (node.key) {
      appendText(out, *node.key);
      return;
    }
    const PlistValue& value = *node.value;
    switch (value.type()) {
      case PlistValue::Type::Boolean:
        out += *value.asBool() ? '\x09' : '\x08';
        break;
      case PlistValue::Type::Integer: {
        const int64_t v = *value.asInteger();
        // Negative numbers always take eight bytes; smaller sizes are read as unsigned.
        const size_t size = v < 0 ? 8 : bytesFor(static_cast<uint64_t>(v));
        out += static_cast<char>(0x10 | std::countr_zero(size));
        appendNumber(out, static_cast<uint64_t>(v), size);
        break;
      }
      case PlistValue::Type::Real:
        out += '\x23';
        appendNumber(out, std::bit_cast<uint64_t>(*value.asReal()), 8);
        break;
      case PlistValue::Type::Date: {
        // Seconds are counted from kReferenceEpoch, which the reader adds back.
        const double seconds = std::chrono::duration<double>(value.asDate()->time_since_epoch()).count() -
                               static_cast<double>(kReferenceEpoch);
        out += '\x33';
        appendNumber(out, std::bit_cast<uint64_t>(seconds), 8);
        break;
      }
      case PlistValue::Type::Data:
        appendMarker(out, 0x4, value.asData()->size());
        out += *value.asData();
        break;
      case PlistValue::Type::String:
        appendText(out, *value.asString());
        break;
      case PlistValue::Type::Uid: {
        const size_t size = bytesFor(*value.asUid());
        // The low nibble holds the size minus one: a value of 300 gives 0x81 0x01 0x2C.
        out += static_cast<char>(0x80 | (size - 1));
        appendNumber(out, *value.asUid(), size);
        break;
      }
      case PlistValue::Type::Array:
        appendMarker(out, 0xA, node.refs.size());
        for (uint64_t ref : node.refs) appendNumber(out, ref, refSize_);
        break;
      case PlistValue::Type::Dictionary:
        // refs hold both keys and values, so the entry count is half their number.
        appendMarker(out, 0xD, node.refs.size() / 2);
        for (uint64_t ref : node.refs) appendNumber(out, ref, refSize_);
        break;
      case PlistValue::Type::None:
        break;  // refused while collecting
    }
  }

  std::vector<Node> nodes_;
  size_t refSize_ = 1;
};

}  // namespace

std::optional<std::string> writeBinary(const PlistValue& value) { return Writer().write(value); }

}  // namespace platform::property_list
