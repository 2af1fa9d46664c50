// A round of a benchmark's requests shared out among client threads, each taking the next until the round is done.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace velmo_bench {

// Whether every one of `count` calls of `one` (each a request, true when it was answered whole) succeeded, made by
// `clients` threads side by side.
template <typename One>
bool sharedOut(int count, int clients, const One& one) {
  std::atomic<int> next{0};
  std::atomic<bool> whole{true};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      while (next++ < count) {
        if (!one()) whole = false;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  return whole;
}

}  // namespace velmo_bench
