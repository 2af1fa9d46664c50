// Where the development server works its password hashes out. A derivation costs tens of milliseconds and
// megabytes of memory, and the request that needs one waits for it on one of the server's threads; so a burst of
// logins must neither run more derivations at once than a few, nor leave the server without a thread for requests
// that need none. The queue runs at most kDerivationsAtOnce on threads of its own and lets at most
// kDerivationsWaiting more wait their turn; one past that is refused at once. Together those are half the server's
// threads: the other half answer everything else, however many logins come.
//
// Work stands first or later. A login for a number that failed lately stands later; any other (a login for a
// number with no recent failure, a registration, a new password) first. First ones go before later ones, each kind
// in the order it came, and a first one that finds the queue full takes the place of the newest later one still
// waiting (which is refused then), so that wrong passwords spread over many numbers cannot take the queue from a
// right one. A later one past the queue is refused; so is a first one when every place is first's. Work may also
// come held: it waits, whatever its turn, until its owner lets it go (a number's second login waits so for its
// first), in a place of the queue all the same, so that what waits is bounded as what runs.
//
// The phone's own work (the app's logins, registrations and new passwords, which the server knows by the phone's
// mark) has a lane of its own beside that queue: kPhoneDerivationsAtOnce worked out at once and
// kPhoneDerivationsWaiting more waiting, on threads that other work never holds, so that however many derivations
// other clients ask for, the phone's neither waits behind them nor is refused for them; only the phone's own
// beyond its lane are refused.
//
// Each of the queue's threads keeps the memory of its derivations (of the current parameters' size) for its next
// one: a derivation in fresh memory pays for faulting in every page of it, which more than doubled its time (that
// memory is asked for in huge pages, so even the first derivation of a run pays little of it). The threads and
// their memory go once the queue has been idle a while, so a server that logs someone in once a day holds none of
// it; at most kDerivationsAtOnce + kPhoneDerivationsAtOnce blocks are kept.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "devserver/ConnectionBounds.h"

namespace devserver {

inline constexpr size_t kDerivationsAtOnce = 4;
inline constexpr size_t kDerivationsWaiting = 12;
static_assert(kDerivationsAtOnce + kDerivationsWaiting <= ConnectionBounds{}.mostThreads / 2,
              "requests waiting for derivations may take half the server's threads, no more");
// The phone's lane: a launch logs in at the router and at the app server at once, and a registration's hash may come
// while a login's is worked out.
inline constexpr size_t kPhoneDerivationsAtOnce = 2;
inline constexpr size_t kPhoneDerivationsWaiting = 2;
static_assert(kDerivationsAtOnce + kDerivationsWaiting + kPhoneDerivationsAtOnce + kPhoneDerivationsWaiting <
                  ConnectionBounds{}.mostThreads,
              "requests waiting for derivations, the phone's among them, leave threads for every other request");
// The memory a thread keeps between derivations: that of the current parameters (7 MiB). A kept hash asking for
// more is worked out in memory of its own, given back when it is done.
inline constexpr size_t kKeptDerivationBytes = size_t{7} << 20;

class DerivationQueue {
 public:
  // What the queue runs: on one of its threads, once, and then told it is done once its place is given back (so
  // that whoever waits for it finds the place free); or, should a first one take its place while it waits, never,
  // which it is told (on the thread that takes its place, holding no lock of the queue's).
  class Work {
   public:
    virtual ~Work() = default;
    virtual void run() = 0;
    virtual void finish() = 0;
    virtual void refused() = 0;
  };
  // Phone: the phone's own, in its lane.
  enum class Standing { Phone, First, Later };

  // The program's one queue: every server in it shares its threads and its bounds. Made once and never destroyed:
  // a derivation may still run when the program ends.
  static DerivationQueue& shared();

  // Takes `work` to run in its turn (once let go, when `held`): false, at once, when kDerivationsAtOnce +
  // kDerivationsWaiting are taken and not yet done, unless it stands first and a later one waits, whose place it
  // takes; the phone's, when kPhoneDerivationsAtOnce + kPhoneDerivationsWaiting of its own are. Any thread.
  bool take(std::shared_ptr<Work> work, Standing standing, bool held = false);
  // Lets held work take its turn.
  void letGo(const std::shared_ptr<Work>& work);
  // Drops `work` if it is still waiting its turn (its request gave up); work already running runs to its end.
  void withdraw(const std::shared_ptr<Work>& work);

  // libargon2's allocator (argon2_context's allocate_cbk and free_cbk): on one of the queue's threads, the
  // memory that thread keeps when it is large enough; fresh memory otherwise.
  static int allocate(uint8_t** memory, size_t bytes);
  static void release(uint8_t* memory, size_t bytes);

 private:
  DerivationQueue() = default;
  struct Waiting {
    std::shared_ptr<Work> work;
    Standing standing;
    bool held;
  };
  // A thread's life: the work as it comes, until none has come for a while.
  void serve();
  // The work whose turn it is: the first that came of the phone's that are not held, while its lane has room to
  // run one; else, while the queue has, the first that came of those that stand first and are not held, else of
  // the later ones; end() when none may run. Call with the mutex held.
  std::deque<Waiting>::iterator next();
  // How many of the waiting could start now, each in its lane's room. Call with the mutex held.
  size_t runnable() const;
  // Starts a thread for work that may run when no idle one will take it: false when there is none, and none could be
  // started. Call with the mutex held.
  bool startThreadIfNeeded();

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Waiting> waiting_;
  // Waiting or running, and running, in the queue and in the phone's lane.
  size_t taken_ = 0;
  size_t running_ = 0;
  size_t phoneTaken_ = 0;
  size_t phoneRunning_ = 0;
  size_t threads_ = 0;
  size_t idle_ = 0;
};

}  // namespace devserver
