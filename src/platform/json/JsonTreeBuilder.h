// Building a JSON value from the parser's events. Include only in the JSON sources of platform.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"

namespace platform::json_reading {

// Builds one value as the library's own reader does (a repeated key keeps its first place and its last value),
// and refuses nesting beyond kMaxJsonDepth as it comes, so that no separate pass over the text is needed.
// Feed it the parser's events; `tooDeep()` tells a refusal for depth from a parse error.
//
// The ordered object finds a key by looking at every key before it, so an object of many keys would cost the
// square of their number to read (a file of 100,000 keys, hours); past a few keys an object is read through an
// index of its keys instead.
class TreeBuilder {
 public:
  explicit TreeBuilder(Json& root) : root_(root) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
  bool number_float(Json::number_float_t value, const std::string&) { return put(Json(value)); }
  // The parser reuses its buffer, so a copy is one allocation of the text's own size.
  bool string(std::string& value) { return put(Json(value)); }
  bool binary(Json::binary_t&) { return false; }  // JSON text has none
  bool start_object(std::size_t) { return open(Json::value_t::object); }
  bool start_array(std::size_t) { return open(Json::value_t::array); }
  bool key(std::string& name) {
    Open& object = open_.back();
    auto& members = object.value->get_ref<Json::object_t&>();
    if (!object.index && members.size() < kIndexedFrom) {
      slot_ = &members[name];
      return true;
    }
    if (!object.index) {
      object.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
      for (std::size_t i = 0; i < members.size(); ++i) object.index->emplace((members.begin() + i)->first, i);
    }
    const auto [at, added] = object.index->try_emplace(name, members.size());
    if (added) members.emplace_back(name, Json());
    slot_ = &(members.begin() + at->second)->second;
    return true;
  }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  // Any plain value (not an object or a list).
  bool put(Json&& value) {
    place() = std::move(value);
    return true;
  }

  bool tooDeep() const { return tooDeep_; }
  // True once the outermost value is complete.
  bool done() const { return done_; }
  std::size_t depth() const { return open_.size(); }

 private:
  // Objects of fewer keys than this are searched key by key, as the library does; an index costs more than that.
  static constexpr std::size_t kIndexedFrom = 32;

  // An open object or list, and for an object of many keys the place of each key among its members.
  struct Open {
    Json* value = nullptr;
    std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
  };

  Json& place() {
    if (open_.empty()) {
      done_ = true;
      return root_;
    }
    Json& parent = *open_.back().value;
    if (parent.is_array()) {
      auto& items = parent.get_ref<Json::array_t&>();
      items.emplace_back();
      return items.back();
    }
    return *slot_;
  }
  bool open(Json::value_t type) {
    if (open_.size() >= static_cast<std::size_t>(kMaxJsonDepth)) {
      tooDeep_ = true;
      return false;
    }
    Json& made = place();
    made = Json(type);
    done_ = false;
    open_.push_back(Open{&made, nullptr});
    return true;
  }
  bool close() {
    open_.pop_back();
    done_ = open_.empty();
    return true;
  }

  Json& root_;
  // The open objects and lists, outermost first. A parent does not change while a child is open, so the
  // pointers stay valid.
  std::vector<Open> open_;
  Json* slot_ = nullptr;
  bool tooDeep_ = false;
  bool done_ = false;
};

}  // namespace platform::json_reading
