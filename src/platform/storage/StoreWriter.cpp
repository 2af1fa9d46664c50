#include "platform/storage/StoreWriter.h"

#include <future>

namespace platform::storage {

StoreWriter::StoreWriter(std::unique_ptr<Database> database) : database_(std::move(database)) {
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
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void StoreWriter::runAndWait(Job job) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  enqueue([&job, &done](Database& database) {
    job(database);
    done.set_value();
  });
  finished.wait();
}

void StoreWriter::work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything given has run
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job(*database_);
  }
}

}  // namespace platform::storage
