#include "devserver/KeptFileWriter.h"

#include <algorithm>
#include <utility>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace devserver {

namespace {

thread_local KeptFileWriter::Confirmed* keptWritesConfirmed = nullptr;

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
  if (keptWritesConfirmed) keptWritesConfirmed->staged_.push_back({this, file, generation});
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

void KeptFileWriter::waitFor(const std::filesystem::path& file, uint64_t generation) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return files_[file].written >= generation; });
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
    if (text && !platform::fs::writeFileAtomically(file, *text)) {
      platform::consoleLog("the development server's %s could not be written", file.filename().c_str());
    }
    lock.lock();
    files_[file].written = std::max(files_[file].written, generation);
    changed_.notify_all();
  }
}

KeptFileWriter::Confirmed::Confirmed() : outer_(keptWritesConfirmed) { keptWritesConfirmed = this; }

KeptFileWriter::Confirmed::~Confirmed() {
  keptWritesConfirmed = outer_;
  for (const Staged& staged : staged_) staged.writer->waitFor(staged.file, staged.generation);
}

void KeptFileWriter::setGate(std::function<void(const std::string& name)> gate) {
  std::lock_guard lock(writerGate().mutex);
  writerGate().gate = std::move(gate);
}

}  // namespace devserver
