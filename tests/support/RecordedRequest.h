#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonFwd.h"
#include "support/HttpFields.h"

namespace velmo_test {

// One part of a multipart/form-data body.
struct MultipartPart {
  std::string name;
  std::optional<std::string> filename;  // absent for a plain field
  std::string contentType;              // empty when the part names none
  std::string bytes;
  Fields headers;  // the part's own headers, as sent

  std::optional<std::string> header(std::string_view name) const { return fieldValueIgnoringCase(headers, name); }
};

// What the fake backend saw of one request: the raw pieces, and views decoded by the body's declared type.
// A copy owns everything it shows; it can be read from any thread.
class RecordedRequest {
 public:
  // Decodes the views from the raw pieces; `target` is the path and query as sent.
  static RecordedRequest decode(std::string method, std::string target, Fields headers, std::string body);

  std::string method;
  std::string target;    // path and query, still escaped
  std::string path;      // decoded, without the query
  std::string rawQuery;  // after "?", still escaped
  Fields query;          // decoded, in order
  Fields headers;        // names as sent; the server does not keep their order
  std::string body;      // the bytes as received, also for multipart bodies

  Fields form;                       // when the body is application/x-www-form-urlencoded
  std::vector<MultipartPart> parts;  // when the body is multipart/form-data
  std::string jsonText;              // the body, when its type is JSON

  // The server answered this request itself before reading its headers and body (see FakeBackend::requests()).
  bool refusedByServer = false;

  std::optional<std::string> header(std::string_view name) const { return fieldValueIgnoringCase(headers, name); }
  // The media type of the body without parameters, in lower case ("" when none is given).
  std::string mediaType() const;
  std::optional<std::string> queryValue(std::string_view name) const { return fieldValue(query, name); }
  std::optional<std::string> formValue(std::string_view name) const { return fieldValue(form, name); }
  // The first part of that name, or nullptr.
  const MultipartPart* part(std::string_view name) const;

  // Whether the body is declared JSON and parses.
  bool hasJson() const { return json_ != nullptr; }
  // The parsed body (include "platform/json/Json.h" to use it); null when hasJson() is false.
  const platform::Json& json() const;
  // A top-level member of a JSON object body: a string as its bare text, other values serialised.
  std::optional<std::string> jsonField(std::string_view name) const;

  // The text fields a router signature covers: the form fields, or the multipart parts that carry no file.
  Fields signedFields() const;

 private:
  std::shared_ptr<const platform::Json> json_;
};

// Splits a multipart/form-data body by the boundary of its Content-Type value; a malformed tail is left out.
std::vector<MultipartPart> decodeMultipart(std::string_view contentType, std::string_view body);

}  // namespace velmo_test
