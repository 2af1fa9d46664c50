#include "devserver/DerivationQueue.h"

#include <argon2.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

namespace devserver {

namespace {

// How long a thread of the queue waits for more work, its memory kept, before it ends: long enough for the
// derivations that come together (a login and its rehash, a registration and the login after it, a burst of
// logins), short enough that an idle server holds none of it.
constexpr auto kIdleThreadLife = std::chrono::seconds(10);

// Memory for a derivation, starting on a huge page's boundary and advised to be backed by huge pages where the
// system lets a program ask (transparent huge pages "madvise" or "always"): a derivation touches every page of its
// memory, and a launch's one derivation, in fresh memory, spent about half its time faulting it in 4 KiB at a time.
// Given back with unmapped(); none when the system has no memory for it.
constexpr size_t kHugePage = size_t{2} << 20;
size_t pageRounded(size_t bytes) {
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}
void* mapped(size_t bytes) {
  const size_t length = pageRounded(bytes);
  void* at = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(at);
  const uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  if (aligned > start) ::munmap(at, aligned - start);
  if (const size_t after = start + kHugePage - aligned; after > 0) {
    ::munmap(reinterpret_cast<void*>(aligned + length), after);
  }
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}
void unmapped(void* at, size_t bytes) { ::munmap(at, pageRounded(bytes)); }

// The memory a thread of the queue keeps between its derivations, made at its first and given back as it ends.
struct KeptMemory {
  void* at = nullptr;
  bool lent = false;
  KeptMemory() = default;
  KeptMemory(const KeptMemory&) = delete;
  KeptMemory& operator=(const KeptMemory&) = delete;
  ~KeptMemory() {
    if (at) unmapped(at, kKeptDerivationBytes);
  }
};
thread_local KeptMemory* keptMemory = nullptr;

}  // namespace

DerivationQueue& DerivationQueue::shared() {
  static auto* queue = new DerivationQueue;
  return *queue;
}

size_t DerivationQueue::runnable() const {
  size_t phone = 0;
  size_t others = 0;
  for (const Waiting& w : waiting_) {
    if (w.held) continue;
    ++(w.standing == Standing::Phone ? phone : others);
  }
  return std::min(phone, kPhoneDerivationsAtOnce - phoneRunning_) + std::min(others, kDerivationsAtOnce - running_);
}

bool DerivationQueue::startThreadIfNeeded() {
  if (idle_ >= runnable() || threads_ >= kDerivationsAtOnce + kPhoneDerivationsAtOnce) return true;
  ++threads_;
  try {
    std::thread([this] { serve(); }).detach();
  } catch (const std::system_error&) {
    // The threads there are take it in their turn; with none, nothing would.
    return --threads_ > 0;
  }
  return true;
}

bool DerivationQueue::take(std::shared_ptr<Work> work, Standing standing, bool held) {
  std::shared_ptr<Work> givenUp;
  {
    std::lock_guard lock(mutex_);
    const bool phone = standing == Standing::Phone;
    if (phone && phoneTaken_ >= kPhoneDerivationsAtOnce + kPhoneDerivationsWaiting) return false;
    if (!phone && taken_ >= kDerivationsAtOnce + kDerivationsWaiting) {
      // The newest later one still waiting gives its place to a first one.
      const auto later = std::find_if(waiting_.rbegin(), waiting_.rend(),
                                      [](const Waiting& w) { return w.standing == Standing::Later; });
      if (standing == Standing::Later || later == waiting_.rend()) return false;
      givenUp = std::move(later->work);
      waiting_.erase(std::next(later).base());
      --taken_;
    }
    ++(phone ? phoneTaken_ : taken_);
    waiting_.push_back({std::move(work), standing, held});
    if (!startThreadIfNeeded()) {
      waiting_.pop_back();
      --(phone ? phoneTaken_ : taken_);
      if (givenUp) {
        waiting_.push_back({std::move(givenUp), Standing::Later, false});
        ++taken_;
      }
      return false;
    }
    arrived_.notify_one();
  }
  if (givenUp) givenUp->refused();
  return true;
}

void DerivationQueue::letGo(const std::shared_ptr<Work>& work) {
  std::shared_ptr<Work> stranded;
  {
    std::lock_guard lock(mutex_);
    const auto at = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.work == work; });
    if (at == waiting_.end() || !at->held) return;
    at->held = false;
    if (startThreadIfNeeded()) {
      arrived_.notify_one();
      return;
    }
    stranded = std::move(at->work);
    --(at->standing == Standing::Phone ? phoneTaken_ : taken_);
    waiting_.erase(at);
  }
  stranded->refused();
}

void DerivationQueue::withdraw(const std::shared_ptr<Work>& work) {
  std::lock_guard lock(mutex_);
  const auto at = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) { return w.work == work; });
  if (at == waiting_.end()) return;
  --(at->standing == Standing::Phone ? phoneTaken_ : taken_);
  waiting_.erase(at);
}

std::deque<DerivationQueue::Waiting>::iterator DerivationQueue::next() {
  const auto may = [](Standing standing) {
    return [standing](const Waiting& w) { return !w.held && w.standing == standing; };
  };
  if (phoneRunning_ < kPhoneDerivationsAtOnce) {
    const auto phone = std::find_if(waiting_.begin(), waiting_.end(), may(Standing::Phone));
    if (phone != waiting_.end()) return phone;
  }
  if (running_ >= kDerivationsAtOnce) return waiting_.end();
  const auto first = std::find_if(waiting_.begin(), waiting_.end(), may(Standing::First));
  return first != waiting_.end() ? first : std::find_if(waiting_.begin(), waiting_.end(), may(Standing::Later));
}

void DerivationQueue::serve() {
  KeptMemory memory;
  keptMemory = &memory;
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool arrived = arrived_.wait_for(lock, kIdleThreadLife, [this] { return next() != waiting_.end(); });
    --idle_;
    if (!arrived) break;
    const auto turn = next();
    auto work = std::move(turn->work);
    const bool phone = turn->standing == Standing::Phone;
    waiting_.erase(turn);
    ++(phone ? phoneRunning_ : running_);
    lock.unlock();
    work->run();
    lock.lock();
    --(phone ? phoneRunning_ : running_);
    --(phone ? phoneTaken_ : taken_);
    lock.unlock();
    work->finish();
    work.reset();
    lock.lock();
  }
  --threads_;
  keptMemory = nullptr;
}

int DerivationQueue::allocate(uint8_t** memory, size_t bytes) {
  KeptMemory* kept = keptMemory;
  if (kept && !kept->lent && bytes <= kKeptDerivationBytes) {
    if (!kept->at) kept->at = mapped(kKeptDerivationBytes);
    if (kept->at) {
      kept->lent = true;
      *memory = static_cast<uint8_t*>(kept->at);
      return ARGON2_OK;
    }
  }
  void* fresh = mapped(bytes);
  if (!fresh) return ARGON2_MEMORY_ALLOCATION_ERROR;
  *memory = static_cast<uint8_t*>(fresh);
  return ARGON2_OK;
}

void DerivationQueue::release(uint8_t* memory, size_t bytes) {
  KeptMemory* kept = keptMemory;
  if (kept && memory == kept->at) {
    kept->lent = false;
    return;
  }
  unmapped(memory, bytes);
}

}  // namespace devserver
