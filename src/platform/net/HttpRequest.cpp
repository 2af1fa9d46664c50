/*
 * Turns a request's body variant into what goes on the wire: prepare() visits the one alternative
 * the body holds, and each lambda fills a copy of the caller's headers and the body bytes, or
 * records why it failed.
 */
#include "platform/net/HttpRequest.h"

namespace platform::net {
namespace {

// Joins several lambdas into one callable whose overloaded operator() std::visit picks by the
// alternative's type.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Lets Overloaded{...} infer its bases from the lambdas it is given.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::variant<HttpRequest::Prepared, HttpError> HttpRequest::prepare() const {
  // Starts from the caller's headers and no body, which is all the monostate case leaves.
  Prepared prepared{headers, std::nullopt};
  const auto setDefaultType = [&](std::string_view type) {
    if (!prepared.headers.contains("Content-Type")) prepared.headers.set("Content-Type", std::string(type));
  };
  std::optional<HttpError> failure;
  std::visit(Overloaded{
                 [](const std::monostate&) {},
                 [&](const FormBody& form) {
                   setDefaultType(FormBody::kContentType);
                   prepared.body = form.encode();
                 },
                 [&](const JsonBody& json) {
                   // A JsonBody made from a missing value has no text, so neither a body nor a
                   // Content-Type is added.
                   if (!json.text()) return;
                   setDefaultType(JsonBody::kContentType);
                   prepared.body = *json.text();
                 },
                 [&](const MultipartBody& multipart) {
                   auto encoded = multipart.encode();
                   // A lambda cannot return the error out of std::visit, so it is kept in
                   // `failure` and returned after the visit.
                   if (!encoded) {
                     failure = HttpError::make(http_error::kFileUnreadable);
                     return;
                   }
                   // set, not setDefaultType: the boundary in this type must match the one in the
                   // encoded bytes.
                   prepared.headers.set("Content-Type", std::move(encoded->contentType));
                   prepared.body = std::move(encoded->bytes);
                 },
                 [&](const RawBody& raw) { prepared.body = raw.bytes; },
             },
             body);
  if (failure) return std::move(*failure);
  return prepared;
}

}  // namespace platform::net
