/*
 * Turns the raw method, target, headers and body that the fake backend captured into decoded
 * views. The target splits into a decoded path and query fields, and the body's Content-Type picks
 * one decoder: form text, multipart parts or JSON. Header parameters and multipart bodies are
 * parsed by hand over string views, and the results are copied into owned strings. The parsed JSON
 * sits in a shared pointer that stays null when the body is not JSON or fails to parse.
 */
#include "support/RecordedRequest.h"

#include <nlohmann/json.hpp>

#include "platform/json/Json.h"

namespace velmo_test {

namespace {

// Strips only spaces and tabs, at both ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Removes the surrounding double quotes and lets a backslash keep the next character literally, so
// `"a\"b"` gives `a"b`; a value without quotes is returned trimmed.
std::string unquote(std::string_view value) {
  value = trim(value);
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    out.push_back(value[i]);
  }
  return out;
}

// Parameters of a header value such as `form-data; name="a"; filename="b"`, names in lower case. Quoted values
// may hold ";", so the split skips over quotes.
Fields headerParameters(std::string_view value) {
  Fields params;
  std::vector<std::string_view> pieces;
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"' && (i == 0 || value[i - 1] != '\\')) quoted = !quoted;
    if (value[i] == ';' && !quoted) {
      pieces.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(value.substr(start));
  // Starts at 1 because the first piece is the value itself ('form-data'); pieces without '=' are
  // dropped.
  for (size_t i = 1; i < pieces.size(); ++i) {
    std::string_view piece = trim(pieces[i]);
    size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    params.emplace_back(lower(trim(piece.substr(0, eq))), unquote(piece.substr(eq + 1)));
  }
  return params;
}

std::string mediaTypeOf(std::string_view contentType) {
  return lower(trim(contentType.substr(0, contentType.find(';'))));
}

bool isJsonMediaType(std::string_view media) {
  // The size check leaves out a bare '+json', while 'application/problem+json' counts as JSON.
  return media == "application/json" || media == "text/json" ||
         (media.size() > 5 && media.substr(media.size() - 5) == "+json");
}

// A static default-constructed Json, which is null, so json() can return a reference even when
// json_ is empty.
const platform::Json& nullJson() {
  static const platform::Json null;
  return null;
}

}  // namespace

std::vector<MultipartPart> decodeMultipart(std::string_view contentType, std::string_view body) {
  std::vector<MultipartPart> parts;
  auto boundary = fieldValue(headerParameters(contentType), "boundary");
  if (!boundary || boundary->empty()) return parts;
  // With boundary xyz, each part opens with '--xyz'; the CRLF before each later delimiter belongs
  // to that delimiter, not to the previous part's content.
  const std::string delimiter = "--" + *boundary;
  const std::string separator = "\r\n" + delimiter;

  size_t pos = body.find(delimiter);
  if (pos == std::string_view::npos) return parts;
  pos += delimiter.size();
  while (pos < body.size()) {
    // '--' right after a delimiter marks the closing one, and anything there other than CRLF also
    // ends the loop.
    if (body.substr(pos, 2) == "--") break;
    if (body.substr(pos, 2) != "\r\n") break;
    pos += 2;
    size_t headersEnd = body.find("\r\n\r\n", pos);
    // A part without headers has its blank line straight after the delimiter line.
    if (body.substr(pos, 2) == "\r\n") headersEnd = pos - 2;
    if (headersEnd == std::string_view::npos) break;
    size_t contentStart = headersEnd + 4;
    size_t next = body.find(separator, contentStart);
    // A part with no delimiter after it is dropped, together with everything that follows.
    if (next == std::string_view::npos) break;

    MultipartPart part;
    std::string_view headerBlock = headersEnd > pos ? body.substr(pos, headersEnd - pos) : std::string_view{};
    while (!headerBlock.empty()) {
      size_t eol = headerBlock.find("\r\n");
      std::string_view line = headerBlock.substr(0, eol);
      headerBlock = eol == std::string_view::npos ? std::string_view{} : headerBlock.substr(eol + 2);
      size_t colon = line.find(':');
      // Header lines without ':' are skipped.
      if (colon == std::string_view::npos) continue;
      part.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
    }
    if (auto disposition = part.header("Content-Disposition")) {
      Fields params = headerParameters(*disposition);
      part.name = fieldValue(params, "name").value_or("");
      part.filename = fieldValue(params, "filename");
    }
    part.contentType = part.header("Content-Type").value_or("");
    part.bytes = std::string(body.substr(contentStart, next - contentStart));
    parts.push_back(std::move(part));
    // Lands on the two bytes after the delimiter, which the head of the loop checks.
    pos = next + separator.size();
  }
  return parts;
}

RecordedRequest RecordedRequest::decode(std::string method, std::string target, Fields headers, std::string body) {
  RecordedRequest r;
  r.method = std::move(method);
  r.target = std::move(target);
  r.headers = std::move(headers);
  r.body = std::move(body);

  std::string_view t = r.target;
  size_t question = t.find('?');
  // The path is decoded with '+' kept as it is, while the query text turns '+' into a space.
  r.path = percentDecode(t.substr(0, question), false);
  if (question != std::string_view::npos) {
    r.rawQuery = std::string(t.substr(question + 1));
    r.query = decodeFormText(r.rawQuery);
  }

  const std::string contentType = r.header("Content-Type").value_or("");
  const std::string media = mediaTypeOf(contentType);
  if (media == "application/x-www-form-urlencoded") {
    r.form = decodeFormText(r.body);
  } else if (media == "multipart/form-data") {
    r.parts = decodeMultipart(contentType, r.body);
  } else if (isJsonMediaType(media)) {
    r.jsonText = r.body;
    // Parsing without exceptions yields a discarded value on bad JSON, so json_ stays null and
    // hasJson() is false, while jsonText still holds the body.
    auto parsed = platform::Json::parse(r.body, nullptr, false);
    if (!parsed.is_discarded()) r.json_ = std::make_shared<const platform::Json>(std::move(parsed));
  }
  return r;
}

std::string RecordedRequest::mediaType() const { return mediaTypeOf(header("Content-Type").value_or("")); }

const MultipartPart* RecordedRequest::part(std::string_view name) const {
  for (const auto& p : parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const platform::Json& RecordedRequest::json() const { return json_ ? *json_ : nullJson(); }

std::optional<std::string> RecordedRequest::jsonField(std::string_view name) const {
  if (!json_ || !json_->is_object()) return std::nullopt;
  auto it = json_->find(std::string(name));
  if (it == json_->end()) return std::nullopt;
  // For {"n":5} the field n gives "5", and for {"s":"x"} the field s gives x.
  if (it->is_string()) return it->get<std::string>();
  return it->dump();
}

Fields RecordedRequest::signedFields() const {
  // Any multipart part takes precedence over the form fields, and parts that carry a file are left
  // out.
  if (!parts.empty()) {
    Fields fields;
    for (const auto& p : parts) {
      if (!p.filename) fields.emplace_back(p.name, p.bytes);
    }
    return fields;
  }
  return form;
}

}  // namespace velmo_test
