// The journal of the kept messaging ("messaging.journal" beside "messaging.json"): each change of the messaging
// service that is kept is a line appended to it before the change is made, so that a change anyone has heard of is
// on disk whatever happens to the program next (a kill, or the machine's end once it is synced); now and then the
// whole is written into the file and the journal starts again. Internal to the server; used under its keeper's lock,
// but for syncThrough.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

class MessagingJournal {
 public:
  // What a journal holds at most: its reader takes no more, so its writer appends no more (the kept bound).
  static constexpr size_t kMaxBytes = size_t{4} << 20;

  // The journal at `file`, opened for appending (made owner-only when missing); none is written without a folder.
  explicit MessagingJournal(std::filesystem::path file);
  ~MessagingJournal();
  MessagingJournal(const MessagingJournal&) = delete;
  MessagingJournal& operator=(const MessagingJournal&) = delete;

  // Appends `line` (one JSON text and its newline) whole, or nothing: false when it would take the journal past
  // kMaxBytes or could not be written. Once written, it is where the next launch reads, so a kill of the program
  // loses none of it: when the name no longer reaches the journal held open (the file removed or moved, a folder or
  // another file put in its place), the journal is written anew at its name with all it held, and what stood there
  // is kept aside; when that cannot be done, the line is taken back and refused. After a write that failed part way
  // and could not be taken back, nothing more is appended until the journal starts again, so that no line follows a
  // torn one.
  bool append(std::string_view line);
  // Starts the journal again at its name holding `lines` alone (what came after the file's last write), written
  // whole, never half; what stood at the name, if not the journal held open, is kept aside first. False, the
  // journal as it was and appended to as before, when it could not.
  bool restart(std::string_view lines);
  size_t size() const { return size_; }

  // Where the journal stands: the lines appended so far, a count that never goes back (whatever restarts), and
  // the file's bytes then. What syncThrough is given.
  struct Point {
    uint64_t count = 0;
    size_t bytes = 0;
    uint64_t file = 0;  // which file the bytes are of: each start of the journal is another
  };
  uint64_t appended() const;
  Point point() const;
  // Returns once the lines appended up to `count` are on the disk (fdatasync), without the keeper's lock, on the
  // thread that is to confirm them: lines appended while another thread's sync runs wait for it and then share
  // one, so a busy service flushes once for many confirmations. False when the disk refused the sync: every line
  // not on the disk then is refused, and nothing more is appended until the journal starts again (a page the disk
  // refused is not written by a later sync).
  bool syncThrough(uint64_t count);
  // The lines up to `point` are on the disk by other means (the file they were folded into was written and
  // flushed): their confirmations need no sync of the journal.
  void keptThrough(Point point);
  // The count of the lines on the disk.
  uint64_t synced() const;
  // After a refused sync, the count past which no line is on the disk; kNoneRefused otherwise. Under the keeper's
  // lock.
  static constexpr uint64_t kNoneRefused = UINT64_MAX;
  uint64_t refusedAfter() const;
  // Takes the refused lines out of the file (as far as the disk lets it), so that the next launch does not read
  // them; the journal still takes nothing until it starts again. Under the keeper's lock.
  void takeBackRefused();
  // A test control: called on the syncing thread once a sync is done, before any line it holds is confirmed, with
  // how many lines had been appended when it began and whether the disk took it; the gate may set `flushed` to
  // false, as a disk that refuses it. Any thread.
  static void setSyncedGate(std::function<void(uint64_t appended, bool& flushed)> gate);
  // A measuring control, for the benchmark's baseline alone: with false, syncThrough confirms at once, flushing
  // nothing. True from the start. Any thread.
  static void setSyncing(bool syncing);

  // The whole lines of the journal at `file`, oldest first; a last line the writer had not ended (a kill in the
  // middle of an append) is left out. None for anything but a regular file within kMaxBytes, which is set aside as
  // "<name>.damaged" with a console line.
  static std::vector<std::string> read(const std::filesystem::path& file);

 private:
  void open();
  // Every line appended is on the disk now (the journal was started again, or first opened). With `syncMutex_`.
  void startedAgainLocked();
  // Whether the journal this holds open is still the regular file at its name (nothing was put in its place).
  bool stillNamed() const;
  // Makes the file at the journal's name hold `bytes` alone and holds it open from then on; whatever stood there
  // that is not the journal held open is kept aside as "<name>.damaged" first, never written over or read as this
  // journal.
  bool writeAtItsName(std::string_view bytes);
  // What the journal held open holds, read through its descriptor (however its name fares).
  bool readHeld(std::string& bytes) const;

  std::filesystem::path file_;
  int fd_ = -1;
  size_t size_ = 0;
  // A write failed part way and could not be taken back: nothing is appended until the journal starts again.
  bool torn_ = false;

  // The sync's own state, under `syncMutex_`. `fd_` is replaced only with `syncMutex_` held too, so that a sync
  // takes its copy of the descriptor whole; the sync itself runs with neither lock held.
  mutable std::mutex syncMutex_;
  std::condition_variable syncDone_;
  Point appended_;
  Point synced_;         // the lines on the disk
  bool syncing_ = false;
  bool refused_ = false;  // a sync was refused: no line past `synced_` is kept until the journal starts again
};

}  // namespace devserver
