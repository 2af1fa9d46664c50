#pragma once

#include <optional>
#include <string_view>

namespace platform::net {

enum class HttpMethod { Get, Post, Delete, Put };

std::string_view httpMethodName(HttpMethod method);
// The method named exactly (upper case) by `name`; none for any other text.
std::optional<HttpMethod> httpMethodNamed(std::string_view name);

}  // namespace platform::net
