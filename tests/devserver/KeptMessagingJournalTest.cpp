// The messaging journal at its edges, as the service's owner, a phone and the next launch meet it: while the file
// cannot be written, the journal takes room messages up to its bound and no message past it is confirmed, so the
// next launch reads back every one that was; what the service held before the server started is on disk soon after
// it started, so a kill then loses none of it; a message is confirmed only once its line is where the next launch
// reads, whatever became of the journal's name, and flushed to the disk before its sender hears it was sent; and
// what the launch cannot read as the journal, or finds at its name in the server's stead, is kept aside, never read
// as its own or emptied unread.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/KeptRuns.h"
#include "devserver/MessagingJournal.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImConversationQuery.h"
#include "platform/im/ImMessage.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "support/ImTestDelegate.h"

using platform::Json;

namespace {

namespace im = platform::im;

class KeptMessagingJournalTest : public velmo_test::KeptMessagingRunsTest {
 protected:
  // The room `id` as `phone`, opened as `clientId`, finds it; none when it finds none.
  std::shared_ptr<im::ImConversation> roomOf(im::ImClient& phone, const std::string& clientId, const std::string& id) {
    phone.open(clientId, nullptr);
    app.runUntilIdle();
    im::ImConversationQuery query;
    query.whereKeyEqualTo("objectId", id);
    std::shared_ptr<im::ImConversation> room;
    phone.findConversations(query, [&](auto found, const auto&) {
      if (!found.empty()) room = found.front();
    });
    app.runUntilIdle();
    return room;
  }
};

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

// A phone's room text is flushed to the disk before the phone hears it was sent: when the journal's flush is done,
// its line is in the file, the flush covers it, and the sender has heard nothing yet; the answer comes after.
TEST_F(KeptMessagingJournalTest, ARoomTextIsOnTheDiskBeforeItsSenderHearsItWasSent) {
  nextRunWithAService();
  ASSERT_TRUE(service->createConversationWithId("g-6", "Room", {"u-2002", "u-2003"}, Json{{"type", 1}}));
  auto phone = service->createClient();
  const auto room = roomOf(*phone, "u-2002", "g-6");
  ASSERT_TRUE(room);

  struct AtTheFlush {
    bool answered = false;
    bool inTheFile = false;
  };
  std::vector<AtTheFlush> flushes;
  bool answered = false;
  const std::string words = "on-the-disk-before-the-answer";
  devserver::MessagingJournal::setSyncedGate([&](uint64_t, bool&) {
    const std::string journal = platform::fs::readFile(data / "messaging.journal").value_or("");
    flushes.push_back({answered, journal.find(words) != std::string::npos});
  });
  room->sendMessage(im::ImMessage::messageWithContent(words), [&](bool sent, const auto&) { answered = sent; });
  app.runUntilIdle();
  devserver::MessagingJournal::setSyncedGate({});

  EXPECT_TRUE(answered) << "the text was confirmed";
  ASSERT_EQ(flushes.size(), 1u) << "one flush for the one text";
  EXPECT_TRUE(flushes.front().inTheFile) << "the flush came before the line was written";
  EXPECT_FALSE(flushes.front().answered) << "the sender heard it was sent before its line was flushed";
}

// A change whose journal line the disk refuses to flush is refused and not made. A phone's room text: its sender
// hears it failed, the room's other member never gets it, the room as its log route reads it never held it, not even
// while the flush ran, and the next launch does not hold it; the text confirmed before it stays. A member the owner
// adds the same way is not in the room.
TEST_F(KeptMessagingJournalTest, AChangeTheDiskRefusesToFlushIsRefusedAndNotMade) {
  nextRunWithAService();
  ASSERT_TRUE(service->createConversationWithId("g-7", "Room", {"u-2002", "u-2003"}, Json{{"type", 1}}));
  velmo_test::ImTestDelegate heard;
  auto member = service->createClient();
  member->setDelegate(&heard);
  member->open("u-2003", nullptr);
  auto phone = service->createClient();
  const auto room = roomOf(*phone, "u-2002", "g-7");
  ASSERT_TRUE(room);
  bool sent = false;
  room->sendMessage(im::ImMessage::messageWithContent("said-before"), [&](bool ok, const auto&) { sent = ok; });
  app.runUntilIdle();
  ASSERT_TRUE(sent);

  const std::string refused = "refused-by-the-disk";
  std::vector<bool> servedWhileFlushing;
  devserver::MessagingJournal::setSyncedGate([&](uint64_t, bool& flushed) {
    flushed = false;
    service->readConversation("g-7", [&](const im::ImConversationRecord* held) {
      servedWhileFlushing.push_back(std::any_of(held->messages.begin(), held->messages.end(),
                                                [&](const im::ImMessage& m) { return m.content == refused; }));
    });
  });
  std::optional<long> failure;
  room->sendMessage(im::ImMessage::messageWithContent(refused), [&](bool ok, const auto& error) {
    sent = ok;
    if (error) failure = error->code;
  });
  app.runUntilIdle();
  const bool added = service->addMembers("g-7", {"u-2004"}, "u-2002");
  devserver::MessagingJournal::setSyncedGate({});

  EXPECT_FALSE(sent) << "the sender heard a text the disk refused was sent";
  EXPECT_EQ(failure, im::im_error::kNotKept);
  EXPECT_EQ(servedWhileFlushing, std::vector<bool>{false}) << "the room served the text before its line was flushed";
  for (const auto& message : heard.messages) EXPECT_NE(message.content, refused) << "the member got it";
  EXPECT_EQ(contentsOf("g-7"), std::vector<std::string>{"said-before"});
  EXPECT_FALSE(added) << "the owner heard the member was added";
  EXPECT_EQ(service->conversation("g-7")->members, (std::vector<std::string>{"u-2002", "u-2003"}));

  nextRunWithAService();
  EXPECT_EQ(contentsOf("g-7"), std::vector<std::string>{"said-before"});
  EXPECT_EQ(service->conversation("g-7")->members, (std::vector<std::string>{"u-2002", "u-2003"}));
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

// ---- The journal's name ----

// A line of a journal the server never wrote: its mark far past any this server gave, its message one never said
// here.
std::string strangersJournal(const std::string& room) {
  return Json{{"mark", 100000},
              {"room", room},
              {"message",
               {{"id", "m-stranger"}, {"from", "u-2002"}, {"content", "不是在这里说的"}, {"timestamp", 1700000000000}}}}
             .dump() +
         "\n";
}

// A message the phone of `user` sends in the room as the app sends it: whether the service confirmed it.
bool sentByAPhone(velmo_test::TestProcess& app, im::InProcessImService& service, const std::string& user,
                  const std::string& room, const std::string& words) {
  auto phone = service.createClient();
  phone->open(user, nullptr);
  app.runUntilIdle();
  im::ImConversationQuery query;
  query.whereKeyEqualTo("objectId", room);
  std::shared_ptr<im::ImConversation> found;
  phone->findConversations(query, [&](auto conversations, const auto&) {
    if (!conversations.empty()) found = conversations.front();
  });
  app.runUntilIdle();
  if (!found) return false;
  bool confirmed = false;
  found->sendMessage(im::ImMessage::messageWithContent(words), [&](bool sent, const auto&) { confirmed = sent; });
  app.runUntilIdle();
  return confirmed;
}

// While the server runs, the journal's name is taken from the file it appends to: the file removed, moved away, a
// folder or a stranger's journal put in its place. Every message confirmed before and after, by the service's owner
// and by a phone, is in the room at the launch after a kill (the data directory copied as the kill leaves it); what
// stood at the name is kept aside, and a stranger's line is not read as the server's own.
TEST_F(KeptMessagingJournalTest, WhateverTakesTheJournalsNameEveryMessageConfirmedAfterComesBackAfterAKill) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& journal)> take;
    bool keptAside;
  };
  const Case cases[] = {
      {"removed", [](const auto& journal) { std::filesystem::remove(journal); }, false},
      {"moved away",
       [](const auto& journal) { std::filesystem::rename(journal, journal.parent_path() / "elsewhere.journal"); },
       false},
      {"a folder in its place",
       [](const auto& journal) {
         std::filesystem::remove(journal);
         std::filesystem::create_directories(journal / "in-the-way");
       },
       true},
      {"a stranger's journal in its place",
       [](const auto& journal) { ASSERT_TRUE(platform::fs::writeFileAtomically(journal, strangersJournal("g-8"))); },
       true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    server.reset();
    data = app.container() / ("server-data-" + std::to_string(i));
    nextRunWithAService();
    ASSERT_TRUE(service->createConversationWithId("g-8", "Room", {"u-2002", "u-2003"}, Json{{"type", 1}}));
    std::vector<std::string> confirmed;
    for (int n = 0; n < 2; ++n) {
      confirmed.push_back("before-" + std::to_string(n));
      ASSERT_TRUE(service->deliverMessage("g-8", "u-2002", confirmed.back()));
    }
    c.take(data / "messaging.journal");
    for (int n = 0; n < 2; ++n) {
      confirmed.push_back("after-" + std::to_string(n));
      ASSERT_TRUE(service->deliverMessage("g-8", "u-2002", confirmed.back()));
    }
    confirmed.push_back("a phone's, after");
    ASSERT_TRUE(sentByAPhone(app, *service, "u-2003", "g-8", confirmed.back()));
    ASSERT_EQ(contentsOf("g-8"), confirmed);

    const auto killed = app.container() / ("as-a-kill-left-it-" + std::to_string(i));
    std::filesystem::copy(data, killed, std::filesystem::copy_options::recursive);
    data = killed;
    nextRunWithAService();
    EXPECT_EQ(contentsOf("g-8"), confirmed);
    EXPECT_EQ(platform::fs::entryKind(data / "messaging.journal.damaged") != platform::fs::EntryKind::None,
              c.keptAside);
  }
}

// A stranger's journal put at the journal's name after the last message, before the server stops: the stop writes
// everything into the file and starts the journal again at its name, the stranger's kept aside; the next launch holds
// every message confirmed and none of the stranger's.
TEST_F(KeptMessagingJournalTest, AJournalPutInItsPlaceBeforeTheStopIsKeptAsideAndNotReadAsTheServersOwn) {
  nextRunWithAService();
  ASSERT_TRUE(service->createConversationWithId("g-8", "Room", {"u-2002"}, Json{{"type", 1}}));
  const std::vector<std::string> confirmed = {"一", "二"};
  for (const auto& words : confirmed) ASSERT_TRUE(service->deliverMessage("g-8", "u-2002", words));
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "messaging.journal", strangersJournal("g-8")));

  nextRunWithAService();
  EXPECT_EQ(contentsOf("g-8"), confirmed);
  EXPECT_EQ(platform::fs::readFile(data / "messaging.journal.damaged").value_or("(none)"), strangersJournal("g-8"));
}

// While it lives, this thread opens files as their modes say, as any user but the superuser does: a superuser's
// power to pass the modes by is set aside on this thread alone, and given back at the end.
class ModesAsTheySay {
 public:
  ModesAsTheySay() {
    if (::geteuid() != 0 || ::syscall(SYS_capget, &header_, held_) != 0) return;
    __user_cap_data_struct lowered[2] = {held_[0], held_[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~ModesAsTheySay() {
    if (lowered_) ::syscall(SYS_capset, &header_, held_);
  }
  ModesAsTheySay(const ModesAsTheySay&) = delete;
  ModesAsTheySay& operator=(const ModesAsTheySay&) = delete;

  // Whether a file of no permissions now cannot be read here.
  bool holds() const { return ::geteuid() != 0 || lowered_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct held_[2] = {};
  bool lowered_ = false;
};

// A journal the launch cannot read (its modes let nobody read it) is kept aside whole, with a console line, never
// started again over what it holds, and the journal the launch starts takes the next message at once: it is
// confirmed, and the launch after holds it.
TEST_F(KeptMessagingJournalTest, AJournalTheLaunchCannotReadIsKeptAsideWholeAndTheNextMessageIsConfirmed) {
  const Json room =
      velmo_test::keptConversation("g-7", {"u-2002"}, 1, {velmo_test::keptMessage("m-1", "u-2002", "一")});
  ASSERT_TRUE(
      platform::fs::writeFileAtomically(data / "messaging.json", Json{{"conversations", {room}}, {"mark", 5}}.dump()));
  const std::string unread =
      Json{{"mark", 6}, {"room", "g-7"}, {"message", velmo_test::keptMessage("m-2", "u-2002", "写下了却读不出")}}
          .dump() +
      "\n";
  const auto journal = data / "messaging.journal";
  ASSERT_TRUE(platform::fs::writeFileAtomically(journal, unread));
  std::filesystem::permissions(journal, std::filesystem::perms::none);
  {
    const ModesAsTheySay modes;
    ASSERT_TRUE(modes.holds());
    nextRunWithAService();
  }
  const auto aside = data / "messaging.journal.damaged";
  ASSERT_NE(platform::fs::entryKind(aside), platform::fs::EntryKind::None) << "the unread journal was kept aside";
  std::filesystem::permissions(aside, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(platform::fs::readFile(aside).value_or("(none)"), unread);
  EXPECT_EQ(contentsOf("g-7"), std::vector<std::string>{"一"});
  EXPECT_TRUE(service->deliverMessage("g-7", "u-2002", "接着说")) << "the next message confirmed";

  nextRunWithAService();
  EXPECT_EQ(contentsOf("g-7"), (std::vector<std::string>{"一", "接着说"}));
}

}  // namespace
