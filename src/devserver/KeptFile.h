// A file the development server kept (a chat photo or voice, an avatar), opened to be served: checked once, as it
// is opened, and then served from the descriptor that was checked, so that what goes out is what was checked
// whatever is put at its path meanwhile. Internal to the server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace httplib {
struct Response;
}

namespace devserver {

class KeptFile {
 public:
  // The file at `path` when it is a regular file of the server's own (reached as the app reaches its own files:
  // a folder at a time, never through a link, without waiting on a FIFO) of 1 to `most` bytes; none otherwise.
  static std::optional<KeptFile> open(const std::filesystem::path& path, uint64_t most);
  // The file open at `descriptor` (which it takes, and closes unless it is one) when it is a regular file of 1 to
  // `most` bytes; none for -1.
  static std::optional<KeptFile> fromDescriptor(int descriptor, uint64_t most);

  KeptFile(KeptFile&& other) noexcept;
  KeptFile& operator=(KeptFile&& other) noexcept;
  ~KeptFile();

  uint64_t bytes() const { return bytes_; }
  // What its first bytes say it is (chatFileKind): "png", "jpg", "amr", or empty.
  const std::string& kind() const { return kind_; }
  // Its bytes, read whole; none when they cannot be read or are no longer what was opened.
  std::optional<std::string> read() &&;
  // Makes it the answer's body, sent from the file by the server (BoundedServer::answerWithFile).
  bool answer(httplib::Response& response, const char* type) &&;

 private:
  KeptFile(int descriptor, uint64_t bytes, std::string kind);

  int descriptor_ = -1;
  uint64_t bytes_ = 0;
  std::string kind_;
};

}  // namespace devserver
