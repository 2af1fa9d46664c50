// Where the development server's kept files that requests rewrite whole (the accounts, the friendships, the marks)
// are written: each change's text is made under the state's lock, a snapshot of what the state then holds (or made
// by the writer under that lock when it comes to write, once for all the changes waiting), and written on a thread
// of the writer's own, outside that lock, so that no request waits for another's write. The
// request that made a change waits for its text to be written before it is answered, so that what the server
// confirms is written. A text the disk did not take (full, or the file no longer writable) refuses its change and
// takes it back out of the running server: each change comes with what undoes it, and when a text of its file is
// not written, every change made since the file's last kept text is undone, the newest first, under the lock the
// changes are made with, and each request that made one is refused; so the server answers as its file on disk says,
// in this run and the next. The texts of a file are written in the order they were made; of several waiting, only
// the newest, which holds every change before it. Internal to the server.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

class KeptFileWriter {
 public:
  // What takes one change back out of the running server, as it was before the change.
  using Undo = std::function<void()>;

  // `changes`: the lock every change of a kept file is made and staged under; an undo runs under it.
  explicit KeptFileWriter(std::mutex& changes) : changes_(changes) {}
  // Writes what waits, then its thread ends.
  ~KeptFileWriter();
  KeptFileWriter(const KeptFileWriter&) = delete;
  KeptFileWriter& operator=(const KeptFileWriter&) = delete;

  // The file's new whole text (its folder made already), to be written after every text of it staged before; the
  // calling thread's Confirmed waits for it. Call under the lock the text was made with, so that the texts come in
  // the order of the changes. `undo` (none: nothing to take back) is run if this text or a later one holding it is
  // not written before a text of the file is. Any thread.
  void stage(const std::filesystem::path& file, std::string text, Undo undo = {});
  // The same, the text made by `snapshot` on the writer's thread once it comes to write the file (none: it is not
  // written, which `snapshot` says on the console). The writer calls it with the changes' lock held, and its text
  // holds every change staged by then; of the snapshots waiting for a file, one is made: a file that many changes
  // ask to be written is made once a write, not once a change.
  void stage(const std::filesystem::path& file, std::function<std::optional<std::string>()> snapshot, Undo undo = {});
  // Waits until every text staged before now is written.
  void flush();
  // The newest text of the file the disk took in this run; null before any. Any thread, an undo's included.
  std::shared_ptr<const std::string> keptText(const std::filesystem::path& file);

  // What a request that may change a kept file holds while it is worked on, made before it takes any lock: at its
  // end (every lock it took given back by then) it waits until each text staged on its thread meanwhile is written.
  // A text staged on a thread without one is written all the same, with nobody waiting for it.
  class Confirmed {
   public:
    Confirmed();
    ~Confirmed();
    Confirmed(const Confirmed&) = delete;
    Confirmed& operator=(const Confirmed&) = delete;

    // Waits as the end does: whether every text staged on this thread since it was made (or last asked) is on disk,
    // by its own write or a later one of its file. Call with no lock held.
    bool written();

   private:
    friend class KeptFileWriter;
    struct Staged {
      KeptFileWriter* writer;
      std::filesystem::path file;
      uint64_t generation;
      // False for a text staged under Unconfirmed.
      bool confirms;
    };
    std::vector<Staged> staged_;
    Confirmed* outer_;
  };

  // Held around a change that no request asks the server to confirm (a login's newer hash of a password it already
  // takes): the request waits for its text as for any other, and is not refused when the disk does not take it.
  class Unconfirmed {
   public:
    Unconfirmed();
    ~Unconfirmed();
    Unconfirmed(const Unconfirmed&) = delete;
    Unconfirmed& operator=(const Unconfirmed&) = delete;

   private:
    bool outer_;
  };

  // Test control: the writer calls `gate` with a file's name before it writes the file, on its own thread, which
  // the gate may hold there; an empty one writes at once. Any thread.
  static void setGate(std::function<void(const std::string& name)> gate);
  // Test control: the writer calls `gate` with a file's name once the file's text is on disk, on its own thread,
  // before any request waiting for that text hears so; an empty one goes on at once. Any thread.
  static void setWrittenGate(std::function<void(const std::string& name)> gate);

 private:
  struct File {
    std::string text;
    std::function<std::optional<std::string>()> snapshot;
    uint64_t staged = 0;
    // The newest text tried, and the newest the disk took: each holds every change staged before it.
    uint64_t written = 0;
    uint64_t kept = 0;
    // What undoes each change staged since the newest text kept, by its text's generation, oldest first.
    std::vector<std::pair<uint64_t, Undo>> undos;
    std::shared_ptr<const std::string> keptText;
  };
  // Keeps what `keep` puts into the file's entry as its newest, and records it on the thread's Confirmed.
  void staged(const std::filesystem::path& file, Undo undo, const std::function<void(File&)>& keep);
  // After the text of `generation` was tried: kept, it and every change before it stay; not, every change staged
  // since the last kept text is undone (the state's lock taken first, as a change takes it) and refused.
  void settle(std::unique_lock<std::mutex>& lock, const std::filesystem::path& file, uint64_t generation,
              std::optional<std::string> written);
  void write();
  // Whether the file's text of `generation` (or a later one) is on disk, once it has been tried.
  bool waitFor(const std::filesystem::path& file, uint64_t generation);

  std::mutex& changes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::filesystem::path, File> files_;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace devserver
