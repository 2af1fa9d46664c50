/*
 * Maps HttpMethod to its upper-case wire name and back. httpMethodNamed tries each of the four
 * methods through httpMethodName, so both directions share one spelling.
 */
#include "platform/net/HttpMethod.h"

namespace platform::net {

std::string_view httpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Delete:
      return "DELETE";
    case HttpMethod::Put:
      return "PUT";
  }
  // Reached only for a value outside the four enumerators.
  return "GET";
}

std::optional<HttpMethod> httpMethodNamed(std::string_view name) {
  for (HttpMethod method : {HttpMethod::Get, HttpMethod::Post, HttpMethod::Delete, HttpMethod::Put}) {
    // The comparison is exact, so "get" yields none.
    if (httpMethodName(method) == name) return method;
  }
  return std::nullopt;
}

}  // namespace platform::net
