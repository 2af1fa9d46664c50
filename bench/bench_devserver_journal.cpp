// What a room text's confirmation costs now that the messaging journal's line is flushed to the disk (fdatasync)
// before the service confirms it: room texts said through the development server's kept messaging service, one
// sender at a time and eight at once, each confirmed once its line is where the next launch reads. Beside it, the
// raw baseline: the same texts with the journal appended to but never flushed (MessagingJournal::setSyncing), as
// before. Eight senders at once share their flushes (group commit): a sender's wait among eight stays near its wait
// alone however slow the disk's flush, where a flush for each text would make it eight flushes. The data directory is
// under the system's temporary folder; its file system decides the flush's cost.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ResourcesProcess.h"
#include "devserver/DevServer.h"
#include "devserver/MessagingJournal.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Measured {
  double microsecondsPerText = 0;
  double textsPerSync = 0;
};

// `senders` threads each saying `texts` room texts in turn, each waiting for its confirmation; the data directory
// is made anew for each measure.
Measured measure(const std::filesystem::path& data, bool synced, int senders, int texts) {
  std::filesystem::remove_all(data);
  devserver::MessagingJournal::setSyncing(synced);
  std::atomic<uint64_t> syncs{0};
  devserver::MessagingJournal::setSyncedGate([&syncs](uint64_t, bool&) { ++syncs; });
  auto messaging = platform::im::InProcessImService::create();
  Measured measured;
  {
    devserver::DevServer server;
    server.setDataDirectory(data);
    server.setMessagingService(messaging);
    if (!server.start()) return measured;
    std::vector<std::string> members;
    for (int s = 0; s < senders; ++s) members.push_back("u-" + std::to_string(8000 + s));
    messaging->createConversationWithId("g-bench", "Room", members, platform::Json{{"type", 1}});
    syncs = 0;
    std::atomic<int> confirmed{0};
    const auto began = Clock::now();
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s) {
      threads.emplace_back([&, s] {
        // A room text of the app's usual size, its envelope included.
        const std::string words = std::string(300, 'x') + " " + std::to_string(s);
        for (int i = 0; i < texts; ++i) {
          if (messaging->deliverMessage("g-bench", members[static_cast<size_t>(s)], words + std::to_string(i))) {
            ++confirmed;
          }
        }
      });
    }
    for (auto& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    measured.microsecondsPerText = seconds * 1e6 / std::max(1, confirmed.load()) * senders;
    measured.textsPerSync = syncs > 0 ? static_cast<double>(confirmed) / static_cast<double>(syncs) : 0;
    server.stop();
  }
  devserver::MessagingJournal::setSyncedGate({});
  devserver::MessagingJournal::setSyncing(true);
  return measured;
}

}  // namespace

int main() {
  const ResourcesProcess process;
  const auto data = std::filesystem::temp_directory_path() / ("velmo-bench-journal-" + std::to_string(::getpid()));
  constexpr int kTexts = 400;
  const Measured aloneRaw = measure(data, false, 1, kTexts);
  const Measured alone = measure(data, true, 1, kTexts);
  const Measured eightRaw = measure(data, false, 8, kTexts / 8 * 2);
  const Measured eight = measure(data, true, 8, kTexts / 8 * 2);
  std::filesystem::remove_all(data);
  std::printf("one sender, not flushed:    %8.1f us a confirmation\n", aloneRaw.microsecondsPerText);
  std::printf("one sender, flushed:        %8.1f us a confirmation (%.1f texts a flush)\n", alone.microsecondsPerText,
              alone.textsPerSync);
  std::printf("eight senders, not flushed: %8.1f us a confirmation, each sender's wait\n",
              eightRaw.microsecondsPerText);
  std::printf("eight senders, flushed:     %8.1f us a confirmation, each sender's wait (%.1f texts a flush)\n",
              eight.microsecondsPerText, eight.textsPerSync);
  std::printf("RATIO journal: a room text's confirmation flushed / not flushed, one sender: %.2f (target <= none)\n",
              alone.microsecondsPerText / aloneRaw.microsecondsPerText);
  std::printf("RATIO journal: the same, eight senders at once: %.2f (target <= none)\n",
              eight.microsecondsPerText / eightRaw.microsecondsPerText);
  // With a flush for each text, eight senders would wait eight flushes each; sharing them, about two.
  std::printf("RATIO journal: a sender's wait among eight / alone, flushed: %.2f (target <= 3)\n",
              eight.microsecondsPerText / alone.microsecondsPerText);
  return alone.microsecondsPerText > 0 && eight.microsecondsPerText > 0 ? 0 : 1;
}
