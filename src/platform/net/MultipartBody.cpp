#include "platform/net/MultipartBody.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace platform::net {
namespace {

// Names and file names go inside quotes on a header line; a quote or line break there would end the quoted
// text or the line, so they are escaped as browsers escape them.
std::string quotedParameter(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') {
      out += "%22";
    } else if (c == '\r') {
      out += "%0D";
    } else if (c == '\n') {
      out += "%0A";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// A content type is not quoted; dropping control characters keeps it on its own line.
std::string headerSafe(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  }
  return out;
}

std::optional<std::string> readWhole(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::string randomBoundary() {
  thread_local std::mt19937_64 generator{std::random_device{}()};
  char text[40];
  std::snprintf(text, sizeof text, "Boundary+%016llX", static_cast<unsigned long long>(generator()));
  return text;
}

// The bytes of each file: its own contents, or what its source file holds (read into `storage`).
std::optional<std::vector<std::string_view>> fileBytes(const std::vector<MultipartBody::File>& files,
                                                       std::vector<std::string>& storage) {
  storage.reserve(files.size());  // no reallocation: the views below point into it
  std::vector<std::string_view> bytes;
  for (const auto& file : files) {
    if (file.sourcePath.empty()) {
      bytes.emplace_back(file.contents);
      continue;
    }
    auto read = readWhole(file.sourcePath);
    if (!read) return std::nullopt;
    storage.push_back(std::move(*read));
    bytes.emplace_back(storage.back());
  }
  return bytes;
}

MultipartBody::Encoded encodeWith(const MultipartBody& body, const std::vector<std::string_view>& contents,
                                  std::string_view boundary) {
  const std::string dashes = "--" + std::string(boundary);
  MultipartBody::Encoded encoded;
  encoded.contentType = "multipart/form-data; boundary=" + std::string(boundary);
  std::string& out = encoded.bytes;
  for (const auto& [name, value] : body.fields) {
    out += dashes + "\r\nContent-Disposition: form-data; name=" + quotedParameter(name) + "\r\n\r\n";
    out += value;
    out += "\r\n";
  }
  for (size_t i = 0; i < body.files.size(); ++i) {
    const MultipartBody::File& file = body.files[i];
    const std::string type = file.contentType.empty() ? "application/octet-stream" : headerSafe(file.contentType);
    out.append(dashes).append("\r\nContent-Disposition: form-data; name=").append(quotedParameter(file.fieldName));
    out.append("; filename=").append(quotedParameter(file.fileName));
    out.append("\r\nContent-Type: ").append(type).append("\r\n\r\n");
    out += contents[i];
    out += "\r\n";
  }
  out += dashes + "--\r\n";
  return encoded;
}

}  // namespace

std::optional<MultipartBody::Encoded> MultipartBody::encode() const {
  // Source files are read once, so that the boundary check and the encoding see the same bytes.
  std::vector<std::string> storage;
  auto contents = fileBytes(files, storage);
  if (!contents) return std::nullopt;
  for (;;) {
    const std::string boundary = randomBoundary();
    bool clash = false;
    for (const auto& [name, value] : fields) clash = clash || value.find(boundary) != std::string::npos;
    for (std::string_view bytes : *contents) clash = clash || bytes.find(boundary) != std::string_view::npos;
    if (!clash) return encodeWith(*this, *contents, boundary);
  }
}

std::optional<MultipartBody::Encoded> MultipartBody::encode(std::string_view boundary) const {
  std::vector<std::string> storage;
  auto contents = fileBytes(files, storage);
  if (!contents) return std::nullopt;
  return encodeWith(*this, *contents, boundary);
}

}  // namespace platform::net
