// The messaging journal at its edges, as the service's owner and the next launch meet it: while the file cannot be
// written, the journal takes room messages up to its bound and no message past it is confirmed, so the next launch
// reads back every one that was; and what the service held before the server started is on disk soon after it
// started, so a kill then loses none of it.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/KeptRuns.h"
#include "platform/fs/FileManager.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"

using platform::Json;

namespace {

namespace im = platform::im;

class KeptMessagingJournalTest : public velmo_test::KeptMessagingRunsTest {};

// While a folder stands in the place of "messaging.json", no fold can write the journal into the file, and a busy
// room's messages of 16 KB each go to the journal alone: it takes them up to its 4 MB, and the next is refused,
// never confirmed, nor is any after it; the journal holds no byte past its bound. The next launch reads the whole
// journal back: the room's newest fifty are the newest fifty confirmed, the last of them included.
TEST_F(KeptMessagingJournalTest, WhileTheFileCannotBeWrittenTheJournalTakesMessagesToItsBoundAndConfirmsNoneAfter) {
  nextRunWithAService();
  ASSERT_TRUE(service->createConversationWithId("g-9", "Room", {"u-2002"}, Json{{"type", 1}}));
  ASSERT_TRUE(platform::fs::createDirectories(data / "messaging.json" / "in-the-way"));
  std::vector<std::string> confirmed;
  size_t refused = 0;
  for (int i = 0; i < 400 && refused < 3; ++i) {
    const std::string words = std::to_string(i) + " " + std::string(16000, 'w');
    if (service->deliverMessage("g-9", "u-2002", words)) {
      EXPECT_EQ(refused, 0u) << "message " << i << " confirmed after a refusal";
      confirmed.push_back(words);
    } else {
      ++refused;
    }
  }
  EXPECT_EQ(refused, 3u) << "the journal's bound was never met";
  EXPECT_GT(confirmed.size(), 200u);
  EXPECT_EQ(contentsOf("g-9"), confirmed) << "nothing refused is in the room";
  std::error_code ec;
  EXPECT_LE(std::filesystem::file_size(data / "messaging.journal", ec), size_t{4} << 20);

  nextRunWithAService();
  ASSERT_GE(confirmed.size(), 50u);
  EXPECT_EQ(contentsOf("g-9"), std::vector<std::string>(confirmed.end() - 50, confirmed.end()));
}

// Whether something is renamed into `folder` under `name` within `within`, watched from now on.
class RenamedInto {
 public:
  RenamedInto(const std::filesystem::path& folder, std::string name)
      : fd_(::inotify_init1(IN_CLOEXEC)), name_(std::move(name)) {
    if (fd_ >= 0) watched_ = ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CREATE) >= 0;
  }
  ~RenamedInto() {
    if (fd_ >= 0) ::close(fd_);
  }
  RenamedInto(const RenamedInto&) = delete;
  RenamedInto& operator=(const RenamedInto&) = delete;

  bool within(std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    alignas(inotify_event) char events[4096];
    while (watched_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd ready{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
      const ssize_t got = ::read(fd_, events, sizeof events);
      if (got <= 0) return false;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->len > 0 && name_ == event->name) return true;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return false;
  }

 private:
  int fd_;
  std::string name_;
  bool watched_ = false;
};

// A room the service's owner made before the server started, with its message, is not in the journal: the launch
// writes it into the file on its own, soon after it started and without any change to come. The data directory as
// a kill then leaves it (copied while the server runs) starts a run that holds the room and its message.
TEST_F(KeptMessagingJournalTest, WhatTheServiceHeldBeforeTheServerStartedIsOnDiskSoonAfterItStarted) {
  ASSERT_TRUE(platform::fs::createDirectories(data));
  auto before = im::InProcessImService::create();
  ASSERT_TRUE(before->createConversationWithId("g-owner", "Room", {"u-2002"}, Json{{"type", 1}}));
  ASSERT_TRUE(before->deliverMessage("g-owner", "u-2002", "先说的"));
  RenamedInto written(data, "messaging.json");
  ASSERT_TRUE(nextRunWith(before));
  ASSERT_TRUE(written.within(std::chrono::seconds(20))) << "the launch wrote no file";

  const auto killed = app.container() / "as-a-kill-left-it";
  std::filesystem::copy(data, killed, std::filesystem::copy_options::recursive);
  data = killed;
  nextRunWithAService();
  EXPECT_EQ(contentsOf("g-owner"), std::vector<std::string>{"先说的"});
}

}  // namespace
