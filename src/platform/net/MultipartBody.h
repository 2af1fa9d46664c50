#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

// A multipart/form-data body: the text fields first, in order, then the files, in order.
struct MultipartBody {
  using Field = std::pair<std::string, std::string>;

  struct File {
    std::string fieldName;
    std::string fileName;
    // Empty: "application/octet-stream".
    std::string contentType;
    // The file's bytes, unless `sourcePath` is set.
    std::string contents;
    // Read when the request is sent (off the caller's thread), so large files need not be loaded by the
    // caller. A file that cannot be read fails the request with http_error::kFileUnreadable.
    std::filesystem::path sourcePath;
  };

  struct Encoded {
    std::string contentType;  // "multipart/form-data; boundary=..."
    std::string bytes;
  };

  void addField(std::string name, std::string value) { fields.emplace_back(std::move(name), std::move(value)); }
  void addFile(File file) { files.push_back(std::move(file)); }

  // Reads the source files and encodes with a random boundary that occurs in none of the parts. None when a
  // source file cannot be read. Any thread.
  std::optional<Encoded> encode() const;
  // The same with a given boundary, for callers that need the exact bytes.
  std::optional<Encoded> encode(std::string_view boundary) const;

  std::vector<Field> fields;
  std::vector<File> files;
};

}  // namespace platform::net
