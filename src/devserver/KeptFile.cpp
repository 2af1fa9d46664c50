/*
 * Opens a kept file once, recording its size and the kind told by its first bytes. It then reads
 * or serves from that same descriptor. KeptFile owns the descriptor: moves hand it over and the
 * destructor closes it. answer passes it to the server, leaving nothing to close.
 */
#include "devserver/KeptFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "devserver/BoundedServer.h"
#include "devserver/ChatFileStore.h"
#include "platform/fs/FileManager.h"

namespace devserver {

namespace {

// The longest kind mark chatFileKind reads: "#!AMR\n".
constexpr size_t kKindMarkBytes = 6;

}  // namespace

std::optional<KeptFile> KeptFile::open(const std::filesystem::path& path, uint64_t most) {
  return fromDescriptor(platform::fs::openOwnFileForReading(path), most);
}

std::optional<KeptFile> KeptFile::fromDescriptor(int descriptor, uint64_t most) {
  if (descriptor < 0) return std::nullopt;
  struct stat info {};
  char head[kKindMarkBytes] = {};
  // An empty file is refused, since no head could tell its kind.
  if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
      static_cast<uint64_t>(info.st_size) <= most) {
    // pread reads at most six bytes at offset 0 without moving the file offset; a shorter file
    // gives a shorter head.
    const ssize_t got = ::pread(descriptor, head, sizeof head, 0);
    if (got > 0) {
      return KeptFile(descriptor, static_cast<uint64_t>(info.st_size), chatFileKind({head, static_cast<size_t>(got)}));
    }
  }
  ::close(descriptor);
  return std::nullopt;
}

KeptFile::KeptFile(int descriptor, uint64_t bytes, std::string kind)
    : descriptor_(descriptor), bytes_(bytes), kind_(std::move(kind)) {}

KeptFile::KeptFile(KeptFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), bytes_(other.bytes_), kind_(std::move(other.kind_)) {}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    bytes_ = other.bytes_;
    kind_ = std::move(other.kind_);
  }
  return *this;
}

KeptFile::~KeptFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::optional<std::string> KeptFile::read() && {
  std::string bytes(bytes_, '\0');
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t got = ::pread(descriptor_, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    // An interrupted read is retried at the same offset.
    if (got < 0 && errno == EINTR) continue;
    // Cut short since it was opened.
    if (got <= 0) return std::nullopt;
    at += static_cast<size_t>(got);
  }
  // The kind is told again from the whole bytes, so a head rewritten since opening refuses the
  // file.
  if (chatFileKind(bytes) != kind_) return std::nullopt;
  return bytes;
}

bool KeptFile::answer(httplib::Response& response, const char* type) && {
  return BoundedServer::answerWithFile(response, std::exchange(descriptor_, -1), bytes_, type);
}

}  // namespace devserver
