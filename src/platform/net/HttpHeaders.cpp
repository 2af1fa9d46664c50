/*
 * Keeps header fields as an ordered vector of name/value pairs. set, remove and get all match
 * names through sameName, which ignores ASCII case. Every lookup is a linear scan. set keeps the
 * place and spelling of the first match, while add appends even when the name repeats.
 */
#include "platform/net/HttpHeaders.h"

#include <algorithm>

#include "platform/text/AsciiCase.h"

namespace platform::net {
// Going through set means a repeated name keeps its last value in the first spelling's place:
// {{"A","1"},{"a","2"}} yields the single field "A: 2".
HttpHeaders::HttpHeaders(std::initializer_list<Field> fields) {
  for (const auto& [name, value] : fields) set(name, value);
}

// The four-iterator form of equal also compares lengths, so names of different lengths never
// match.
bool HttpHeaders::sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii::lower(x) == ascii::lower(y); });
}

void HttpHeaders::set(std::string_view name, std::string value) {
  auto it = std::find_if(fields_.begin(), fields_.end(), [&](const Field& f) { return sameName(f.first, name); });
  if (it == fields_.end()) {
    fields_.emplace_back(std::string(name), std::move(value));
    return;
  }
  it->second = std::move(value);
  // Later repeats would contradict the value just set.
  fields_.erase(std::remove_if(std::next(it), fields_.end(), [&](const Field& f) { return sameName(f.first, name); }),
                fields_.end());
}

// No lookup here, so a name already present gains a second field, and get still returns the first
// one.
void HttpHeaders::add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

void HttpHeaders::remove(std::string_view name) {
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [&](const Field& f) { return sameName(f.first, name); }),
                fields_.end());
}

std::optional<std::string> HttpHeaders::get(std::string_view name) const {
  for (const auto& [n, v] : fields_) {
    if (sameName(n, name)) return v;
  }
  return std::nullopt;
}

bool HttpHeaders::contains(std::string_view name) const { return get(name).has_value(); }

}  // namespace platform::net
