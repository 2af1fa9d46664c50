#include "devserver/KeptFileWriter.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "devserver/TestGate.h"
#include "platform/fs/FileManager.h"
#include "platform/runtime/Console.h"

namespace devserver {

namespace {

thread_local KeptFileWriter::Confirmed* keptWritesConfirmed = nullptr;
thread_local bool keptWritesUnconfirmed = false;

// The test controls of setGate and setWrittenGate.
TestGate<const std::string&>& beforeWriteGate() {
  static auto* gate = new TestGate<const std::string&>;
  return *gate;
}
TestGate<const std::string&>& writtenGate() {
  static auto* gate = new TestGate<const std::string&>;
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

void KeptFileWriter::staged(const std::filesystem::path& file, Undo undo, const std::function<void(File&)>& keep) {
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    File& kept = files_[file];
    keep(kept);
    kept.staged = generation = ++generation_;
    if (undo) kept.undos.emplace_back(generation, std::move(undo));
    // The thread starts with the first text: a server that changes nothing kept has none.
    if (!thread_.joinable()) thread_ = std::thread([this] { write(); });
  }
  changed_.notify_all();
  if (keptWritesConfirmed) keptWritesConfirmed->staged_.push_back({this, file, generation, !keptWritesUnconfirmed});
}

void KeptFileWriter::stage(const std::filesystem::path& file, std::string text, Undo undo) {
  staged(file, std::move(undo), [&](File& kept) {
    kept.text = std::move(text);
    kept.snapshot = nullptr;
  });
}

void KeptFileWriter::stage(const std::filesystem::path& file, std::function<std::optional<std::string>()> snapshot,
                           Undo undo) {
  staged(file, std::move(undo), [&](File& kept) {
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
    auto snapshot = std::exchange(waiting->second.snapshot, nullptr);
    uint64_t generation = waiting->second.staged;
    lock.unlock();
    beforeWriteGate().pass(file.filename().string());
    if (snapshot) {
      // Made under the changes' lock, so that the text holds exactly the changes staged by then: a change staged
      // after it is not taken as kept by its write, nor left on disk should it be undone.
      std::lock_guard changes(changes_);
      text = snapshot();
      lock.lock();
      File& made = files_[file];
      generation = made.staged;
      made.snapshot = nullptr;
      made.text.clear();
      lock.unlock();
    }
    const bool written = text && platform::fs::writeFileAtomically(file, *text);
    if (text && !written) {
      platform::consoleLog("the development server's %s could not be written", file.filename().c_str());
    }
    if (written) writtenGate().pass(file.filename().string());
    settle(lock, file, generation, written ? std::move(text) : std::nullopt);
    changed_.notify_all();
  }
}

std::shared_ptr<const std::string> KeptFileWriter::keptText(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  const auto found = files_.find(file);
  return found == files_.end() ? nullptr : found->second.keptText;
}

void KeptFileWriter::settle(std::unique_lock<std::mutex>& lock, const std::filesystem::path& file, uint64_t generation,
                            std::optional<std::string> written) {
  if (written) {
    lock.lock();
    File& done = files_[file];
    done.written = std::max(done.written, generation);
    if (generation >= done.kept) {
      done.kept = generation;
      done.keptText = std::make_shared<const std::string>(std::move(*written));
    }
    auto& undos = done.undos;
    undos.erase(undos.begin(),
                std::find_if(undos.begin(), undos.end(), [&](const auto& undo) { return undo.first > generation; }));
    return;
  }
  // No change is staged meanwhile (each is staged under the state's lock): the changes undone are all there are
  // since the last kept text, those made after this text too, which stand on the ones refused; the file on disk,
  // which has them none, is then what the server answers, and nothing of it waits to be written.
  std::lock_guard changes(changes_);
  lock.lock();
  File& done = files_[file];
  std::vector<std::pair<uint64_t, Undo>> undos = std::move(done.undos);
  done.undos.clear();
  done.written = done.staged;
  done.text.clear();
  done.snapshot = nullptr;
  // Without the writer's own lock, so that an undo may ask for the text last kept.
  lock.unlock();
  for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) undo->second();
  lock.lock();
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
  beforeWriteGate().set(std::move(gate));
}

void KeptFileWriter::setWrittenGate(std::function<void(const std::string& name)> gate) {
  writtenGate().set(std::move(gate));
}

}  // namespace devserver
