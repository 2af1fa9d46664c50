#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/runtime/Process.h"

namespace velmo_test {

// A Process for one test: a fresh temporary container and, by default, the manual clock.
class TestProcess {
 public:
  // `bundle` empty: the repository's resources folder.
  explicit TestProcess(platform::ClockKind clock = platform::ClockKind::Manual, std::filesystem::path bundle = {});
  explicit TestProcess(std::filesystem::path bundle) : TestProcess(platform::ClockKind::Manual, std::move(bundle)) {}
  ~TestProcess();

  platform::Process& process() { return *process_; }
  // Makes this Process the current one on the test's thread until the scope ends; for a test that holds two.
  [[nodiscard]] platform::Process::Scope enter() { return platform::Process::Scope(*process_); }
  platform::RunLoop& loop() { return process_->mainLoop(); }
  const std::filesystem::path& container() const { return container_; }

  // Ends the Process and starts a new one over the same container and bundle, as when the app is launched
  // again. Everything reached through the old Process is gone.
  void relaunch();

  size_t runUntilIdle() { return loop().runUntilIdle(); }
  void advance(platform::Duration d) { loop().advance(d); }
  // For real loopback I/O: runs the main loop until `done` or the timeout (of real time) passes.
  bool runUntil(const std::function<bool()>& done, platform::Duration timeout = std::chrono::seconds(10)) {
    return loop().runUntil(done, timeout);
  }
  // Runs the main loop until the replies already asked for have landed and their completions run, the background
  // has done what it was handed, and nothing is due now: what a test then finds missing never came, however busy
  // the machine. False when that took longer than `timeout` of real time.
  bool settle(platform::Duration timeout = std::chrono::seconds(10));

 private:
  std::filesystem::path container_;
  platform::ProcessOptions options_;
  std::unique_ptr<platform::Process> process_;
};

// A test case with its own manual-clock Process.
class ProcessTest : public ::testing::Test {
 protected:
  TestProcess app;
};

}  // namespace velmo_test
