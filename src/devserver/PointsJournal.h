// The journal of the kept points ("points.journal" beside "points.json"): each point earned is a line appended to
// it, so that an earning costs what its record costs, never a rewrite of every record kept; now and then, and at
// launch, the lines are written into the file and the journal starts again. A line is confirmed only once it is
// on the disk: the disk is asked to keep what was appended outside the lock the changes are made under, one ask for
// all the lines that came meanwhile, so that no request waits behind another account's earnings. Internal to the
// server.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

class PointsJournal {
 public:
  // What a journal holds at most: its reader takes no more, so its writer appends no more.
  static constexpr size_t kMaxBytes = size_t{4} << 20;
  // What takes one line's change back out of the running server, as it was before the change.
  using Undo = std::function<void()>;

  // The journal at `file`, opened for appending (made owner-only when missing), a last line a kill cut short cut
  // off. `changes`: the lock every line is appended under, which an undo runs under.
  PointsJournal(std::filesystem::path file, std::mutex& changes);
  ~PointsJournal();
  PointsJournal(const PointsJournal&) = delete;
  PointsJournal& operator=(const PointsJournal&) = delete;

  // Appends `line` and its newline whole, or nothing: the line's ticket for sync, or none when it would take the
  // journal past kMaxBytes or could not be written where the next launch reads it. Call under `changes`.
  std::optional<uint64_t> append(std::string_view line, Undo undo);
  // Waits until the line of `ticket` is on the disk: true. False when the disk did not take it: then it and every
  // line appended after the last one the disk took were taken back out of the journal and their changes undone
  // (the newest first, under `changes`). Call without `changes`.
  // `own`: the caller is the request that appended the line, which hears of its refusal; otherwise (a fold waiting
  // for lines to be on the disk) the refusal is left for it.
  bool sync(uint64_t ticket, bool own = true);
  // The ticket of the newest line appended (call under `changes`), and how many times lines were taken back.
  uint64_t newestTicket() const;
  uint64_t takeBacks() const;
  // Once the journal's first `bytes` are written into the points file: the journal holds what came after them
  // alone, and everything appended is on the disk. Call under `changes`.
  bool dropThrough(size_t bytes);
  // Call under `changes`.
  size_t size() const;

  // The whole lines of the journal at `file`, oldest first; a last line the writer had not ended (a kill in the
  // middle of an append) is left out. None for anything but a regular file within kMaxBytes, which is set aside
  // as "<name>.damaged" with a console line.
  static std::optional<std::vector<std::string>> read(const std::filesystem::path& file);

  // Test control: called with "points.journal" on the thread that asks the disk, before it asks. Any thread.
  static void setSyncGate(std::function<void(const std::string& name)> gate);

 private:
  void open();
  bool stillNamed() const;
  bool writeAtItsName(std::string_view bytes);
  bool readHeld(size_t from, std::string& bytes) const;
  // Every line since the last one on the disk out of the journal, its change undone. Called under `changes` and
  // with mutex_ held through `lock`, which is given back around the undos.
  void takeBackUnsynced(std::unique_lock<std::mutex>& lock);

  const std::filesystem::path file_;
  std::mutex& changes_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int fd_ = -1;
  size_t size_ = 0;
  // Tickets: the newest given, and the newest whose line is on the disk (with the journal's length then).
  uint64_t appended_ = 0;
  uint64_t durable_ = 0;
  size_t durableBytes_ = 0;
  struct Pending {
    size_t end;  // the journal's length once the line was appended
    Undo undo;
  };
  std::map<uint64_t, Pending> pending_;
  // Tickets taken back whose requests have not asked yet.
  std::set<uint64_t> refused_;
  bool syncing_ = false;
  uint64_t takeBacks_ = 0;
  // A write failed part way and could not be taken back: nothing is appended until the journal starts again.
  bool torn_ = false;
};

}  // namespace devserver
