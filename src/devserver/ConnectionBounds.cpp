#include "devserver/ConnectionBounds.h"

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace devserver {
namespace {

// The inode of a connected socket of this process whose own end is `port`; 0 for any other descriptor.
unsigned long connectionInode(int fd, int port) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return 0;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  int ownPort = -1;
  if (address.ss_family == AF_INET) ownPort = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
  if (address.ss_family == AF_INET6) ownPort = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  if (ownPort != port) return 0;
  int listening = 0;
  socklen_t size = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || listening) return 0;
  return static_cast<unsigned long>(info.st_ino);
}

}  // namespace

ConnectionBounds::ConnectionBounds(int port, size_t threads, size_t maxThreads, std::chrono::milliseconds deadline)
    : port_(port), maxThreads_(std::max(threads, maxThreads)), deadline_(deadline) {
  for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i) threads_.emplace_back([this] { work(); });
  watchdog_ = std::thread([this] { watch(); });
}

ConnectionBounds::~ConnectionBounds() { shutdown(); }

void ConnectionBounds::enqueue(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  // httplib hands over the socket it just accepted inside `fn` only: it is the one socket of this port not
  // known yet. Its time runs from now, waiting for a thread included.
  noteNewConnections();
  jobs_.push_back(std::move(fn));
  if (idle_ < jobs_.size() && threads_.size() < maxThreads_) threads_.emplace_back([this] { work(); });
  work_.notify_one();
  watched_.notify_one();
}

void ConnectionBounds::noteNewConnections() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return;
  const int own = ::dirfd(folder);
  while (const dirent* entry = ::readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    const unsigned long inode = connectionInode(static_cast<int>(fd), port_);
    if (inode == 0 || connections_.count(inode) != 0) continue;
    connections_[inode] = Connection{static_cast<int>(fd), std::chrono::steady_clock::now() + deadline_};
  }
  ::closedir(folder);
}

void ConnectionBounds::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    if (jobs_.empty()) return;  // stopping, and nothing left to answer
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

void ConnectionBounds::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    auto next = std::chrono::steady_clock::time_point::max();
    for (auto it = connections_.begin(); it != connections_.end();) {
      const auto& [inode, connection] = *it;
      struct stat info {};
      // Closed (and its number perhaps taken by another descriptor): nothing to do.
      if (::fstat(connection.fd, &info) != 0 || static_cast<unsigned long>(info.st_ino) != inode) {
        it = connections_.erase(it);
        continue;
      }
      if (now >= connection.deadline) {
        // The thread on it wakes at once to an ended connection and closes it.
        ::shutdown(connection.fd, SHUT_RDWR);
        it = connections_.erase(it);
        continue;
      }
      next = std::min(next, connection.deadline);
      ++it;
    }
    if (next == std::chrono::steady_clock::time_point::max()) {
      watched_.wait(lock);
    } else {
      watched_.wait_until(lock, next);
    }
  }
}

void ConnectionBounds::shutdown() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    // A client still dripping would otherwise hold the stop with its thread.
    for (const auto& [inode, connection] : connections_) {
      struct stat info {};
      if (::fstat(connection.fd, &info) == 0 && static_cast<unsigned long>(info.st_ino) == inode) {
        ::shutdown(connection.fd, SHUT_RDWR);
      }
    }
    connections_.clear();
  }
  work_.notify_all();
  watched_.notify_all();
  for (auto& thread : threads_) thread.join();
  watchdog_.join();
}

}  // namespace devserver
