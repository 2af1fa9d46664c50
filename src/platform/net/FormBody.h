#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

// A body of text fields sent as application/x-www-form-urlencoded, fields in the order given.
struct FormBody {
  using Field = std::pair<std::string, std::string>;

  static constexpr std::string_view kContentType = "application/x-www-form-urlencoded";

  FormBody() = default;
  FormBody(std::initializer_list<Field> list) : fields(list) {}
  explicit FormBody(std::vector<Field> list) : fields(std::move(list)) {}

  void add(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
  // "name=value&name=value", each side escaped by escape(). Also serves as a URL query.
  std::string encode() const;

  // Escapes as browsers do for form submission: ASCII letters, digits and "*-._" stay, a space becomes "+",
  // every other byte (UTF-8 encoded text included) becomes %XX with upper-case hex.
  static std::string escape(std::string_view text);

  std::vector<Field> fields;
};

}  // namespace platform::net
