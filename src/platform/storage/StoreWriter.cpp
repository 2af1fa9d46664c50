/*
 * Runs jobs on one worker thread started by the constructor. Jobs come from a queue guarded by
 * mutex_ in the order they were given, and ordinary jobs run while the worker holds the
 * connection's mutex. enqueue and hold add entries and wake the worker, and runAndWait blocks its
 * caller until its own job has run. The destructor sets stopping_ and joins, but the worker leaves
 * only once the queue is empty, so jobs already given still run.
 */
#include "platform/storage/StoreWriter.h"

#include <future>
#include <mutex>

namespace platform::storage {

StoreWriter::StoreWriter(StoreConnection& connection) : connection_(connection) {
  // Started in the body, after every member is built, so work() never sees an unconstructed queue.
  thread_ = std::thread([this] { work(); });
}

StoreWriter::~StoreWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void StoreWriter::enqueue(Job job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(Entry{std::move(job)});
  }
  wake_.notify_all();
}

std::function<void()> StoreWriter::hold() {
  auto release = std::make_shared<std::promise<void>>();
  auto released = std::make_shared<std::once_flag>();
  std::shared_future<void> opened = release->get_future().share();
  {
    std::lock_guard lock(mutex_);
    // This gate is queued without the connection, so while it waits, readers can still take the
    // connection's lock; the jobs queued behind it wait with it.
    jobs_.push_back(Entry{[opened](Database&) { opened.wait(); }, false});
  }
  wake_.notify_all();
  // call_once makes a second call of the release harmless; setting the promise twice would throw.
  return [release, released] { std::call_once(*released, [&] { release->set_value(); }); };
}

void StoreWriter::runAndWait(Job job) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  // References to locals are safe because this caller waits on the future below until the job has
  // finished with them.
  enqueue([&job, &done](Database& database) {
    job(database);
    done.set_value();
  });
  finished.wait();
}

void StoreWriter::work() {
  for (;;) {
    Entry entry;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything given has run
      entry = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (!entry.usesConnection) {
      entry.job(*connection_.database);
      continue;
    }
    // Taken only after the queue lock is released, so enqueue is not held up while a job runs.
    std::lock_guard use(connection_.mutex);
    entry.job(*connection_.database);
  }
}

}  // namespace platform::storage
