#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/storage/Database.h"

namespace platform::storage {

// The object store's one connection to its file and the lock held around each use of it: a save's whole
// transaction, a read's whole statement or snapshot. So no read sees half a save, and no two threads use the
// connection at once.
struct StoreConnection {
  std::mutex mutex;
  std::unique_ptr<Database> database;
};

// The object store's saving side: one thread that runs jobs on the store's connection, holding its lock, in the
// order they were given, so saves reach the file in the order they were made. Any thread may give it jobs.
class StoreWriter {
 public:
  using Job = std::function<void(Database&)>;

  // The connection outlives the writer.
  explicit StoreWriter(StoreConnection& connection);
  // Runs every job already given, then stops.
  ~StoreWriter();
  StoreWriter(const StoreWriter&) = delete;
  StoreWriter& operator=(const StoreWriter&) = delete;

  void enqueue(Job job);
  // Gives the job and blocks until it and every job before it have run. Not from a job.
  void runAndWait(Job job);
  // Jobs given from now on wait until the returned release is called, without holding the connection.
  std::function<void()> hold();

 private:
  struct Entry {
    Job job;
    bool usesConnection = true;
  };
  void work();

  StoreConnection& connection_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Entry> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform::storage
