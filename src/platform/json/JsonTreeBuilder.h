// Building a JSON value from the parser's events. Include only in the JSON sources of platform.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"

namespace platform::json_reading {

// Builds one value as the library's own reader does (a repeated key keeps its first place and its last value),
// and refuses nesting beyond kMaxJsonDepth as it comes, so that no separate pass over the text is needed.
// Feed it the parser's events; `tooDeep()` tells a refusal for depth from a parse error.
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
    slot_ = &(*open_.back())[name];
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
  Json& place() {
    if (open_.empty()) {
      done_ = true;
      return root_;
    }
    Json& parent = *open_.back();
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
    open_.push_back(&made);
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
  std::vector<Json*> open_;
  Json* slot_ = nullptr;
  bool tooDeep_ = false;
  bool done_ = false;
};

}  // namespace platform::json_reading
