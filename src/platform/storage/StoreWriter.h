#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/storage/Database.h"

namespace platform::storage {

// The object store's saving side: one thread with its own connection that runs jobs in the order they were
// given, so saves reach the file in the order they were made. Any thread may give it jobs.
class StoreWriter {
 public:
  using Job = std::function<void(Database&)>;

  explicit StoreWriter(std::unique_ptr<Database> database);
  // Runs every job already given, then stops.
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  void enqueue(Job job);
  // Gives the job and blocks until it and every job before it have run. Not from a job.
  void runAndWait(Job job);

 private:
  void work();

  std::unique_ptr<Database> database_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform::storage
