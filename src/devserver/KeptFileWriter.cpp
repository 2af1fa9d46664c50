#include "devserver/KeptFileWriter.h"

#include <algorithm>
#include <utility>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace devserver {

namespace {

thread_local KeptFileWriter::Confirmed* keptWritesConfirmed = nullptr;
thread_local bool keptWritesUnconfirmed = false;

// The test control of setGate. Made once and never destroyed: a writer may still run when the program ends.
struct WriterGate {
  std::mutex mutex;
  std::function<void(const std::string&)> gate;
};
WriterGate& writerGate() {
  static WriterGate* gate = new WriterGate;
  return *gate;
}

}  // namespace

KeptFileWriter::~KeptFileWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void KeptFileWriter::staged(const std::filesystem::path& file, const std::function<void(File&)>& keep) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    File& kept = files_[file];
    keep(kept);
    kept.staged = generation = ++generation_;
    // The thread starts with the first text: a server that changes nothing kept has none.
    if (!thread_.joinable()) thread_ = std::thread([this] { write(); });
  }
  changed_.notify_all();
  if (keptWritesConfirmed) keptWritesConfirmed->staged_.push_back({this, file, generation, !keptWritesUnconfirmed});
}

void KeptFileWriter::stage(const std::filesystem::path& file, std::string text) {
  staged(file, [&](File& kept) {
    kept.text = std::move(text);
    kept.snapshot = nullptr;
  });
}

void KeptFileWriter::stage(const std::filesystem::path& file, std::function<std::optional<std::string>()> snapshot) {
  staged(file, [&](File& kept) {
    kept.text.clear();
    kept.snapshot = std::move(snapshot);
  });
}

void KeptFileWriter::flush() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] {
    return std::all_of(files_.begin(), files_.end(),
                       [](const auto& kept) { return kept.second.written >= kept.second.staged; });
  });
}

bool KeptFileWriter::waitFor(const std::filesystem::path& file, uint64_t generation) {
  std::unique_lock lock(mutex_);
  const File& kept = files_[file];
  changed_.wait(lock, [&] { return kept.written >= generation; });
  return kept.kept >= generation;
}

void KeptFileWriter::write() {
  std::unique_lock lock(mutex_);
  for (;;) {
    auto waiting = files_.end();
    changed_.wait(lock, [&] {
      waiting = std::find_if(files_.begin(), files_.end(),
                             [](const auto& kept) { return kept.second.written < kept.second.staged; });
      return waiting != files_.end() || stopping_;
    });
    if (waiting == files_.end()) return;
    const std::filesystem::path file = waiting->first;
    std::optional<std::string> text = std::move(waiting->second.text);
    const auto snapshot = std::exchange(waiting->second.snapshot, nullptr);
    const uint64_t generation = waiting->second.staged;
    lock.unlock();
    std::function<void(const std::string&)> gate;
    {
      std::lock_guard gateLock(writerGate().mutex);
      gate = writerGate().gate;
    }
    if (gate) gate(file.filename().string());
    if (snapshot) text = snapshot();
    const bool written = text && platform::fs::writeFileAtomically(file, *text);
    if (text && !written) {
      platform::consoleLog("the development server's %s could not be written", file.filename().c_str());
    }
    lock.lock();
    File& done = files_[file];
    done.written = std::max(done.written, generation);
    if (written) done.kept = std::max(done.kept, generation);
    changed_.notify_all();
  }
}

KeptFileWriter::Confirmed::Confirmed() : outer_(keptWritesConfirmed) { keptWritesConfirmed = this; }

KeptFileWriter::Confirmed::~Confirmed() {
  keptWritesConfirmed = outer_;
  written();
}

bool KeptFileWriter::Confirmed::written() {
  bool all = true;
  for (const Staged& staged : staged_) {
    all = (staged.writer->waitFor(staged.file, staged.generation) || !staged.confirms) && all;
  }
  staged_.clear();
  return all;
}

KeptFileWriter::Unconfirmed::Unconfirmed() : outer_(std::exchange(keptWritesUnconfirmed, true)) {}

KeptFileWriter::Unconfirmed::~Unconfirmed() { keptWritesUnconfirmed = outer_; }

void KeptFileWriter::setGate(std::function<void(const std::string& name)> gate) {
  std::lock_guard lock(writerGate().mutex);
  writerGate().gate = std::move(gate);
}

}  // namespace devserver
