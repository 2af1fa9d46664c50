// Where the development server keeps the chat photos and voice messages people upload: files of a folder of its
// own, never memory, bounded per account and in all, so that no client holds more than its share and none spends
// another's. Internal to the server.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devserver/KeptFile.h"
#include "devserver/ServerClock.h"

namespace devserver {

// A phone's photo at JPEG quality 0.5, or a minute of AMR, is far below this.
inline constexpr size_t kMaxChatFileBytes = 4 * 1024 * 1024;

// What a chat file's bytes are, by their first bytes: "png", "jpg" or "amr"; empty for anything else.
std::string chatFileKind(std::string_view bytes);
// What a file the server kept is, by its first bytes (chatFileKind), looked at without reading it whole, without
// following a link and without waiting on a FIFO; empty for anything but a regular file of 1 to `most` bytes.
std::string keptFileKind(const std::filesystem::path& file, uint64_t most);

// A folder of the server's own in the system's temporary folder, owner-only, made when first asked for and removed
// with it: where uploads live when the server keeps nothing across runs. Any thread.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // None when it could not be made.
  std::optional<std::filesystem::path> path();

 private:
  std::mutex mutex_;
  std::filesystem::path path_;
};

// The chat files. Each is named by chance when it is kept, "<32 hexadecimal digits>.<kind>" (16 bytes of OpenSSL's
// generator, the kind its bytes are), and lies in a folder of its uploader's own, "<owner>/<name>", so that its
// address says nothing of who sent it or how many came before, while the folder still says whose it is. Files an
// earlier version kept as "<owner>-<number>.<kind>" keep those names and that place. An account holds at most
// `filesPerAccount` files and `bytesPerAccount` bytes: past that, its own oldest files go to make room, unless they
// came within `recent` (then the upload is refused), so that a flood is refused while a person who sends photos over
// the weeks keeps sending. All accounts together hold at most `filesInAll` files and `bytesInAll` bytes: past that a
// new upload is refused, and no account's files go to make room for another's. Any thread.
class ChatFileStore {
 public:
  struct Bounds {
    size_t filesPerAccount = 200;
    uint64_t bytesPerAccount = uint64_t{32} << 20;
    size_t filesInAll = 4000;
    uint64_t bytesInAll = uint64_t{512} << 20;
    std::chrono::seconds recent = std::chrono::hours(1);
  };

  // Delegated rather than defaulted: a defaulted one is deleted by the constant member, whose type's own defaults
  // clang reads only once the class is complete.
  ChatFileStore() : ChatFileStore(Bounds{}) {}
  explicit ChatFileStore(Bounds bounds) : bounds_(bounds) {}
  ChatFileStore(const ChatFileStore&) = delete;
  ChatFileStore& operator=(const ChatFileStore&) = delete;

  // The folder the files live in (the first one given stays), with the files an earlier run left there when
  // `takeBack`: those the writer's rule admits (a regular file, never a link, of a name the store gives in the
  // place it gives it, whose bytes are of its kind and within kMaxChatFileBytes), oldest first (by the time each
  // was written), as if uploaded again: an account's own oldest go past its own bound, and what the bound in all
  // leaves no room for is left where it is, unserved. Anything else under such a name is set aside as
  // "<name>.damaged" with a console line, and other names are left alone. At most a few times `filesInAll`
  // entries are looked at.
  void useFolder(const std::filesystem::path& folder, bool takeBack);
  bool hasFolder();

  // Keeps an upload of the account `owner` (a user id, keptUserId; its bytes of their kind, within
  // kMaxChatFileBytes): the name it is kept under, or the refusal's text ("服务器存储已满" past the bound in all).
  struct Kept {
    std::string name;
    std::string refusal;
  };
  Kept keep(const std::string& owner, std::string_view bytes);

  // The file kept under `name`, opened as it was written (a regular file of the folder, of the name's kind), to
  // be served from; none for a name it does not keep.
  std::optional<KeptFile> open(const std::string& name);
  // Its bytes.
  std::optional<std::string> read(const std::string& name);

  // What it holds: the files and their bytes.
  struct Held {
    size_t files = 0;
    uint64_t bytes = 0;
  };
  Held held();
  Held heldBy(const std::string& owner);

 private:
  struct Entry {
    std::string owner;
    uint64_t order = 0;  // when it came among the files kept: its holder's oldest has the smallest
    uint64_t bytes = 0;
    std::optional<ServerTime> uploaded;  // none for a file of an earlier run
    bool written = false;
    bool inOwnFolder = true;  // false for a name of the earlier form, which lies in the folder itself
  };
  struct Holder {
    std::map<uint64_t, std::string> byOrder;  // oldest first
    uint64_t bytes = 0;
  };

  // Makes room for `bytes` more of `owner`: its own oldest go into `dropped` where its own bound says so, and only
  // when the bound in all then has room. The refusal's text (nothing dropped), empty when there is room. Call with
  // the mutex held.
  std::string makeRoom(const std::string& owner, uint64_t bytes, ServerTime now,
                       std::vector<std::filesystem::path>& dropped);
  void add(const std::string& name, Entry entry);
  // Forgets the file, its path put into `dropped` when it was written. Call with the mutex held.
  void drop(const std::string& name, std::vector<std::filesystem::path>& dropped);
  static void removeFiles(const std::vector<std::filesystem::path>& paths);
  // Where the file lies. Call with the mutex held.
  std::filesystem::path pathOf(const std::string& name, const Entry& entry) const;

  const Bounds bounds_;
  std::mutex mutex_;
  std::filesystem::path folder_;
  std::map<std::string, Entry, std::less<>> files_;
  std::map<std::string, Holder, std::less<>> holders_;
  uint64_t bytes_ = 0;
  uint64_t nextOrder_ = 1;
};

}  // namespace devserver
