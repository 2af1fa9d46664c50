// `velmo` itself in a process of its own, as a shell or a terminal starts it: what it prints is read as it comes,
// and what is typed goes to its input. How it is started (its input and output a pipe or a terminal, its limits) is
// the maker's, which hands the started child over.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

namespace velmo_test {

class VelmoChild {
 public:
  ~VelmoChild() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0 && output_ != input_) ::close(output_);
  }
  VelmoChild(const VelmoChild&) = delete;
  VelmoChild& operator=(const VelmoChild&) = delete;

  bool started() const { return pid_ > 0 && input_ >= 0 && output_ >= 0; }
  pid_t pid() const { return pid_; }
  // What is typed, as it is sent: a line with its end, or keys of a terminal.
  void type(const std::string& keys) {
    ASSERT_EQ(::write(input_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())) << keys;
  }
  // Reads what the program prints until `text` shows after what an earlier call found, within the time given.
  bool waitFor(const std::string& text, std::chrono::seconds within = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
      if (const size_t at = printed_.find(text, seen_); at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (!readSome(until)) return false;
    }
  }
  // What follows `start` on its line, once the line has ended, reading as waitFor does: empty when it did not show
  // within the time given.
  std::string lineAfter(const std::string& start, std::chrono::seconds within = std::chrono::seconds(60)) {
    if (!waitFor(start, within)) return {};
    const size_t from = seen_;
    if (!waitFor("\n", within)) return {};
    return printed_.substr(from, seen_ - 1 - from);
  }
  // How it ended, once its output has ended within the time given: its wait status; none when it did not end.
  std::optional<int> waitForStatus(std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (readSome(until)) {
    }
    if (!ended_) return std::nullopt;
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    return status;
  }
  const std::string& printed() const { return printed_; }

 protected:
  VelmoChild() = default;
  // The started child, the descriptor its input is written to and the one its output is read from (one and the
  // same for a terminal); owned from now on.
  void adopt(pid_t pid, int input, int output) {
    pid_ = pid;
    input_ = input;
    output_ = output;
  }

 private:
  // What the program printed next, waiting for it until `until`; false at the end of its output or of the time.
  bool readSome(std::chrono::steady_clock::time_point until) {
    if (ended_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{output_, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) return true;
    if (ready <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(output_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) {
      // The other side closed: every process holding it has ended.
      ended_ = true;
      return false;
    }
    printed_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string printed_;
  size_t seen_ = 0;
  bool ended_ = false;
};

}  // namespace velmo_test
