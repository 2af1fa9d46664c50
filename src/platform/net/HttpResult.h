#pragma once

#include <cassert>
#include <utility>
#include <variant>

#include "platform/net/HttpError.h"
#include "platform/net/HttpReply.h"

namespace platform::net {

// The outcome of one transfer: the accepted reply, or why there is none.
class HttpResult {
 public:
  HttpResult(HttpReply reply) : value_(std::move(reply)) {}  // NOLINT(google-explicit-constructor)
  HttpResult(HttpError error) : value_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return std::holds_alternative<HttpReply>(value_); }
  explicit operator bool() const { return ok(); }

  // Precondition: ok().
  const HttpReply& reply() const {
    assert(ok());
    return std::get<HttpReply>(value_);
  }
  HttpReply& reply() {
    assert(ok());
    return std::get<HttpReply>(value_);
  }
  // Precondition: !ok().
  const HttpError& error() const {
    assert(!ok());
    return std::get<HttpError>(value_);
  }

 private:
  std::variant<HttpReply, HttpError> value_;
};

}  // namespace platform::net
