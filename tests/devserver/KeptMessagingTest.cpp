// The messaging service's conversations as the development server keeps them: a change is written down before
// anyone hears of it, so a kill during a busy room loses nothing the service confirmed; what the kept bounds cannot
// take is refused to whoever made it, never kept in place of what is there; and the journal written before each
// change is read back by the file's own rules, an append a kill cut short left out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "devserver/KeptRuns.h"
#include "platform/fs/FileManager.h"
#include "platform/im/ImClient.h"
#include "platform/im/ImConversation.h"
#include "platform/im/ImConversationQuery.h"
#include "platform/im/ImError.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"

using platform::Json;
using velmo_test::keptConversation;
using velmo_test::keptMessage;

namespace {

namespace im = platform::im;

class KeptMessagingTest : public velmo_test::KeptMessagingRunsTest {
 protected:
  bool anythingSetAside() const {
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
      if (entry.path().extension() == ".damaged") return true;
    }
    return false;
  }
  // A phone open on the service as `user`, and the handle of a conversation it finds by id.
  std::shared_ptr<im::ImClient> phone(const std::string& user) {
    auto client = service->createClient();
    client->open(user, nullptr);
    app.runUntilIdle();
    return client;
  }
  std::shared_ptr<im::ImConversation> find(im::ImClient& client, const std::string& id) {
    im::ImConversationQuery query;
    query.whereKeyEqualTo("objectId", id);
    std::shared_ptr<im::ImConversation> found;
    client.findConversations(query, [&](auto conversations, const auto&) {
      if (!conversations.empty()) found = conversations.front();
    });
    app.runUntilIdle();
    return found;
  }
};

// ---- A kill during a busy room ----

constexpr int kRooms = 4;
// Each message's own words, then this much more, so that the journal is written into the file every hundred and
// fifty messages or so and kills land before, during and after those writes.
constexpr size_t kPadding = 1500;

std::string roomId(int room) { return "g-busy-" + std::to_string(room); }

// In a child process: a run of the server on `data` whose rooms are busy, one writer each saying what it says as
// fast as the service takes it (the last room's writer a phone, sending as the app does, the others the service's
// owner), each message noted in `confirmed` ("<room> <words>") once the service has confirmed it. The child kills
// itself (SIGKILL) once `killAt` messages were confirmed, the other writers in the middle of theirs.
void sayUntilKilled(velmo_test::TestProcess& app, const std::filesystem::path& data,
                    const std::filesystem::path& confirmed, int round, size_t killAt) {
  auto messaging = im::InProcessImService::create();
  devserver::DevServer server;
  server.setDataDirectory(data);
  server.setMessagingService(messaging);
  if (!server.start()) std::_Exit(2);
  for (int room = 0; room < kRooms; ++room) {
    // Made in the first round, kept from then on.
    messaging->createConversationWithId(roomId(room), "Room", {"u-2002", "u-2003"}, Json{{"type", 1}});
  }
  const int noted = ::open(confirmed.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (noted < 0) std::_Exit(2);
  std::atomic<size_t> count{0};
  const auto note = [&](int room, const std::string& words) {
    const std::string line = roomId(room) + " " + words + "\n";
    if (::write(noted, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(2);
    if (++count == killAt) ::kill(::getpid(), SIGKILL);
  };
  const auto words = [round](int room, int i) {
    return "r" + std::to_string(round) + "-" + std::to_string(room) + "-" + std::to_string(i);
  };
  std::vector<std::thread> writers;
  for (int room = 0; room + 1 < kRooms; ++room) {
    writers.emplace_back([&, room] {
      for (int i = 0;; ++i) {
        if (messaging->deliverMessage(roomId(room), "u-2002", words(room, i) + std::string(kPadding, '.'))) {
          note(room, words(room, i));
        }
      }
    });
  }
  // The phone, on this thread's main loop: each message sent once the last one's completion came.
  auto phone = messaging->createClient();
  phone->open("u-2003", nullptr);
  app.runUntilIdle();
  im::ImConversationQuery query;
  query.whereKeyEqualTo("objectId", roomId(kRooms - 1));
  std::shared_ptr<im::ImConversation> room;
  phone->findConversations(query, [&](auto found, const auto&) {
    if (!found.empty()) room = found.front();
  });
  app.runUntilIdle();
  if (!room) std::_Exit(2);
  std::function<void(int)> send = [&](int i) {
    room->sendMessage(im::ImMessage::messageWithContent(words(kRooms - 1, i) + std::string(kPadding, '.')),
                      [&, i](bool sent, const auto&) {
                        if (sent) note(kRooms - 1, words(kRooms - 1, i));
                        send(i + 1);
                      });
  };
  send(0);
  app.runUntil([] { return false; }, std::chrono::seconds(60));
  std::_Exit(3);
}

// The kills, in one busy room after another: each run is killed at another moment (within its first
// writes, during the journal's writing into the file, long after), and each next launch on the same data directory
// holds every message the service confirmed among each room's newest fifty, the newest included.
TEST_F(KeptMessagingTest, AKillDuringBusyRoomsLosesNoMessageTheServiceConfirmed) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const auto confirmed = app.container() / "confirmed.txt";
  const size_t killAt[] = {7, 160, 330, 610};
  for (int round = 0; round < static_cast<int>(std::size(killAt)); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    server.reset();
    EXPECT_EXIT(sayUntilKilled(app, data, confirmed, round, killAt[round]), ::testing::KilledBySignal(SIGKILL), "");

    std::map<std::string, std::vector<std::string>> said;
    std::ifstream lines(confirmed);
    for (std::string room, words; lines >> room >> words;) said[room].push_back(words);
    ASSERT_FALSE(said.empty());
    nextRunWithAService();
    EXPECT_FALSE(anythingSetAside());
    for (const auto& [room, all] : said) {
      const auto held = contentsOf(room);
      EXPECT_LE(held.size(), 50u);
      // A room keeps its newest fifty; a message confirmed but not yet noted when the kill came may be among them.
      // So from the oldest noted message the room holds on, every noted one is held, the newest included, and a room
      // holding fewer than fifty holds every one.
      std::vector<bool> kept(all.size());
      for (size_t i = 0; i < all.size(); ++i) {
        kept[i] = std::find(held.begin(), held.end(), all[i] + std::string(kPadding, '.')) != held.end();
      }
      const size_t oldestHeld = std::find(kept.begin(), kept.end(), true) - kept.begin();
      EXPECT_TRUE(held.size() == 50u || oldestHeld == 0) << room << " holds " << held.size();
      for (size_t i = std::min(oldestHeld, all.size() - 1); i < all.size(); ++i) {
        EXPECT_TRUE(kept[i]) << room << " lost " << all[i] << ", confirmed " << i + 1 << " of " << all.size();
      }
    }
  }
}

// ---- What the kept bounds cannot take ----

// The answer a phone's operation gets.
struct Heard {
  bool done = false;
  std::optional<im::ImError> error;
  std::shared_ptr<im::ImConversation> conversation;
};

// What the kept bounds cannot take is refused to whoever made it, and what is there stays: past a thousand
// conversations a new one (a phone's or the service owner's), past two thousand members a join, past 16 KB a room's
// message, past the store's 3 MB the next message; each refused as the phone hears it, one at each bound taken, and
// the next run holds all that was taken.
TEST_F(KeptMessagingTest, WhatTheKeptBoundsCannotTakeIsRefusedToWhoeverMadeItAndWhatIsThereStays) {
  // 997 single chats of 2.7 KB each (2.7 MB of the store), a room and a crowded room: 999 conversations.
  Json crowd = Json::array();
  for (int i = 0; i < 1999; ++i) crowd.push_back("m-" + std::to_string(i));
  Json conversations = Json::array();
  for (int i = 0; i < 997; ++i) {
    Json chat = keptConversation("c-" + std::to_string(i), {"u-1001", "m-" + std::to_string(i)}, 0);
    chat["attributes"]["note"] = std::string(2700, 'n');
    conversations.push_back(std::move(chat));
  }
  conversations.push_back(keptConversation("g-7", {"u-2002", "u-2003"}, 1));
  conversations.push_back(keptConversation("g-crowd", crowd, 1));
  ASSERT_TRUE(
      platform::fs::writeFileAtomically(data / "messaging.json", Json{{"conversations", conversations}}.dump()));
  nextRunWithAService();
  auto mine = phone("u-2002");
  auto other = phone("u-2003");
  auto third = phone("u-3001");
  const auto make = [&](im::ImClient& client, const std::string& with) {
    Heard heard;
    client.createConversation("", {with}, Json{{"type", 0}}, [&](auto conversation, const auto& error) {
      heard = {true, error, conversation};
    });
    app.runUntilIdle();
    EXPECT_TRUE(heard.done);
    return heard;
  };
  const auto answered = [&](const std::function<void(im::ImBooleanCallback)>& act) {
    Heard heard;
    act([&](bool, const auto& error) { heard = {true, error, nullptr}; });
    app.runUntilIdle();
    EXPECT_TRUE(heard.done);
    return heard;
  };
  const auto refusedAs = [](const Heard& heard) {
    return heard.error && heard.error->code == im::im_error::kNotKept ? heard.error->description : std::string();
  };

  const Heard thousandth = make(*mine, "u-3001");
  ASSERT_FALSE(thousandth.error);
  ASSERT_TRUE(thousandth.conversation);
  EXPECT_EQ(refusedAs(make(*mine, "u-2004")), "The messaging service keeps at most 1,000 conversations.");
  im::ImError refusal;
  EXPECT_EQ(service->createConversation("", {"u-2004", "u-2002"}, Json{{"type", 0}}, "u-2004", &refusal), "");
  EXPECT_EQ(refusal.code, im::im_error::kNotKept);

  // The crowd's two thousandth member joins; the next does not.
  auto crowded = find(*other, "g-crowd");
  ASSERT_TRUE(crowded);
  EXPECT_FALSE(answered([&](auto done) { crowded->join(done); }).error);
  auto crowdedToo = find(*third, "g-crowd");
  ASSERT_TRUE(crowdedToo);
  EXPECT_NE(refusedAs(answered([&](auto done) { crowdedToo->join(done); })), "");

  // A room's message at 16 KB goes, one byte more does not; then messages at the bound until the store is full.
  auto room = find(*mine, "g-7");
  ASSERT_TRUE(room);
  const auto say = [&](const std::string& words) {
    return answered([&](auto done) { room->sendMessage(im::ImMessage::messageWithContent(words), done); });
  };
  // Refused with a code of its own, so that the sender can say it is too long.
  const Heard tooLong = say(std::string(16385, 'b'));
  ASSERT_TRUE(tooLong.error);
  EXPECT_EQ(tooLong.error->code, im::im_error::kMessageTooLarge);
  EXPECT_EQ(tooLong.error->description, "The messaging service keeps no room message past 16 KB.");
  std::vector<std::string> taken;
  std::string full;
  for (int i = 0; i < 60 && full.empty(); ++i) {
    const std::string words = std::to_string(i) + std::string(16384 - std::to_string(i).size(), 'a');
    const Heard heard = say(words);
    full = refusedAs(heard);
    if (!heard.error) taken.push_back(words);
  }
  EXPECT_EQ(full, "The messaging service's store is full.");
  ASSERT_FALSE(taken.empty());
  EXPECT_LT(taken.size(), 50u);
  EXPECT_EQ(contentsOf("g-7"), taken) << "nothing refused is in the room";

  mine.reset();
  other.reset();
  third.reset();
  nextRunWithAService();
  EXPECT_FALSE(anythingSetAside());
  EXPECT_EQ(service->conversationIds().size(), 1000u);
  EXPECT_TRUE(service->conversation(thousandth.conversation->conversationId()));
  const auto crowdKept = service->conversation("g-crowd");
  ASSERT_TRUE(crowdKept);
  EXPECT_EQ(crowdKept->members.size(), 2000u);
  EXPECT_EQ(crowdKept->members.back(), "u-2003");
  EXPECT_EQ(contentsOf("g-7"), taken);
}

// ---- The journal read back ----

// A journal line as the server appends it.
std::string change(uint64_t mark, const std::string& kind, const Json& what, const std::string& room = {}) {
  Json line = {{"mark", mark}};
  if (!room.empty()) line["room"] = room;
  line[kind] = what;
  return line.dump() + "\n";
}

// The journal is read after the file by the file's own rules: a change past the file's mark, each mark past the
// last one read; a conversation or message the writer would not have written, or a message of no kept room, left
// out; an append a kill cut short (its newline not written) left out. The next launch writes all of it into the file
// and starts the journal again, and the launch after reads the same.
TEST_F(KeptMessagingTest, TheJournalIsReadBackByTheFilesRulesAndAnAppendCutShortIsLeftOut) {
  const Json room = keptConversation("g-7", {"u-2002"}, 1, {keptMessage("m-1", "u-2002", "一")});
  ASSERT_TRUE(
      platform::fs::writeFileAtomically(data / "messaging.json", Json{{"conversations", {room}}, {"mark", 5}}.dump()));
  Json named = keptConversation("c-1", {"u-2002", "u-1001"}, 0);
  named.erase("messages");
  Json renamed = room;
  renamed.erase("messages");
  renamed["name"] = "新名字";
  Json notice = keptConversation("notice-u-1001", {"system", "u-1001"}, 0);
  notice.erase("messages");
  Json path = named;
  path["id"] = "../c-2";
  // The last append was cut short just before its newline: its change was never made, so it is not read.
  const std::string cutShort = change(15, "message", keptMessage("m-7", "u-2002", "cut short"), "g-7");
  const std::string journal =
      change(4, "message", keptMessage("m-0", "u-2002", "the file has it"), "g-7") + change(6, "conversation", named) +
      change(7, "message", keptMessage("m-2", "u-2002", "二"), "g-7") +
      change(7, "message", keptMessage("m-x", "u-2002", "a mark read before"), "g-7") +
      change(8, "conversation", path) + change(9, "conversation", notice) +
      change(10, "message", keptMessage("m-3", "u-2002", "no room"), "c-1") +
      change(11, "message", keptMessage("m 4", "u-2002", "no id"), "g-7") +
      change(12, "message", keptMessage("m-5", "u\n2002", "no writer"), "g-7") + "not a change\n" +
      change(13, "conversation", renamed) + change(14, "message", keptMessage("m-6", "u-2002", "三"), "g-7") +
      cutShort.substr(0, cutShort.size() - 1);
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "messaging.journal", journal));

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "the file and the journal" : "the file alone");
    nextRunWithAService();
    EXPECT_FALSE(anythingSetAside());
    auto ids = service->conversationIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"c-1", "g-7"}));
    EXPECT_EQ(contentsOf("g-7"), (std::vector<std::string>{"一", "二", "三"}));
    EXPECT_EQ(service->conversation("g-7")->name, "新名字");
    EXPECT_TRUE(contentsOf("c-1").empty());
    server.reset();
    EXPECT_EQ(platform::fs::readFile(data / "messaging.journal").value_or("(none)"), "")
        << "written into the file by the time the server stopped";
  }

  // A journal that is no file of the server's own (a link out, a FIFO, one larger than it is written) is set aside
  // and none of it read; the file's conversations are there.
  const auto outside = app.container() / "outside.journal";
  Json elsewhere = named;
  elsewhere["id"] = "c-9";
  ASSERT_TRUE(platform::fs::writeFileAtomically(outside, change(100, "conversation", elsewhere)));
  const struct {
    const char* name;
    std::function<void()> lay;
  } damaged[] = {
      {"a link", [&] { std::filesystem::create_symlink(outside, data / "messaging.journal"); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo((data / "messaging.journal").c_str(), 0600), 0); }},
      {"past 4 MB",
       [&] {
         std::string lines;
         for (uint64_t mark = 100; lines.size() <= (size_t{4} << 20); ++mark) {
           lines += change(mark, "message", keptMessage("m-" + std::to_string(mark), "u-2002", std::string(1000, 'z')),
                           "g-7");
         }
         ASSERT_TRUE(platform::fs::writeFileAtomically(data / "messaging.journal", lines));
       }},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.name);
    server.reset();
    std::filesystem::remove(data / "messaging.journal");
    std::filesystem::remove(data / "messaging.journal.damaged");
    c.lay();
    nextRunWithAService();
    EXPECT_NE(platform::fs::entryKind(data / "messaging.journal.damaged"), platform::fs::EntryKind::None);
    EXPECT_FALSE(service->conversation("c-9"));
    EXPECT_EQ(contentsOf("g-7"), (std::vector<std::string>{"一", "二", "三"}));
  }
}

// What the service held before the server started (rooms its owner made) is kept though nothing changes after.
TEST_F(KeptMessagingTest, WhatTheServiceHeldBeforeTheServerStartedIsKeptThoughNothingChangesAfter) {
  auto before = im::InProcessImService::create();
  ASSERT_TRUE(before->createConversationWithId("g-owner", "Room", {"u-2002"}, Json{{"type", 1}}));
  ASSERT_TRUE(before->deliverMessage("g-owner", "u-2002", "先说的"));
  ASSERT_TRUE(nextRunWith(before));
  nextRunWithAService();
  EXPECT_EQ(contentsOf("g-owner"), std::vector<std::string>{"先说的"});
}

// What the owner makes once the kept conversations are back (the program's demo rooms) is made only where none was
// kept, and written into the file whole rather than flushed line by line while the owner waits; what is said after
// it is written down as every change is, and the next run has both.
TEST_F(KeptMessagingTest, WhatTheOwnerMakesOnceTheKeptRoomsAreBackIsWrittenWholeAndMadeOnlyWhereNoneWasKept) {
  const auto journalBytes = [&] { return std::filesystem::file_size(data / "messaging.journal"); };
  int made = 0;
  const auto runMakingTheRoom = [&] {
    nextRun();
    service = im::InProcessImService::create();
    server->setMessagingService(service, [&] {
      if (!service->createConversationWithId("g-owner", "Room", {"u-2002"}, Json{{"type", 1}})) return;
      ++made;
      ASSERT_TRUE(service->deliverMessage("g-owner", "u-2002", "先说的"));
    });
  };
  runMakingTheRoom();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(contentsOf("g-owner"), std::vector<std::string>{"先说的"});
  EXPECT_EQ(journalBytes(), 0u);
  ASSERT_TRUE(service->deliverMessage("g-owner", "u-2002", "后说的"));
  runMakingTheRoom();
  EXPECT_EQ(made, 1);
  EXPECT_EQ(contentsOf("g-owner"), (std::vector<std::string>{"先说的", "后说的"}));
}

// The file written whole from the journal could not be written (a folder stands in its place): the journal stays
// as it was, and the next launch, the folder set aside, takes everything back from it.
TEST_F(KeptMessagingTest, WhenTheFileCannotBeWrittenTheJournalKeepsWhatItHolds) {
  nextRunWithAService();
  std::filesystem::create_directories(data / "messaging.json" / "in-the-way");
  ASSERT_TRUE(service->createConversationWithId("g-8", "Room", {"u-2002"}, Json{{"type", 1}}));
  ASSERT_TRUE(service->deliverMessage("g-8", "u-2002", "写下了"));
  nextRunWithAService();
  EXPECT_NE(platform::fs::entryKind(data / "messaging.json.damaged"), platform::fs::EntryKind::None);
  EXPECT_EQ(contentsOf("g-8"), std::vector<std::string>{"写下了"});
}

// What the journal holds was confirmed, whatever became of the file it follows: its lines are taken back onto the
// base the launch starts from when the file is gone after a fold (a folder put in its place, or the file removed
// while the fold could not write it), a demo room's messages into that room as the demo world makes it; and lines
// that name a room no longer known are kept aside, never emptied unread.
TEST_F(KeptMessagingTest, TheJournalsConfirmedMessagesComeBackWhenItsFileIsGone) {
  const std::string demoRoom = devserver::DemoData::world()["merchant"].value("GroupID", "");
  ASSERT_FALSE(demoRoom.empty());
  std::vector<std::string> demoMembers;
  for (const auto& entry : devserver::DemoData::world()["chatLogs"][demoRoom]) {
    const std::string from = entry.value("from", "");
    if (std::find(demoMembers.begin(), demoMembers.end(), from) == demoMembers.end()) demoMembers.push_back(from);
  }
  struct Case {
    const char* what;
    std::string room;
    // What stands at the file's place at the next launch: a folder, or nothing.
    bool folderStays;
    // Whether the room's messages come back, or are kept aside.
    bool back;
  };
  const Case cases[] = {
      {"a folder in the file's place, a demo room", demoRoom, true, true},
      {"the file gone, a demo room", demoRoom, false, true},
      {"the file gone, a room the file alone held", "g-only-in-the-file", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.reset();
    std::filesystem::remove_all(data);
    nextRunWithAService();
    ASSERT_TRUE(service->createConversationWithId(c.room, "Room", {"u-2002"}, Json{{"type", 1}}));
    ASSERT_TRUE(service->deliverMessage(c.room, "u-2002", "folded"));
    // The stop writes it all into the file and starts the journal again.
    nextRunWithAService();
    ASSERT_EQ(contentsOf(c.room), std::vector<std::string>{"folded"});
    std::vector<std::string> confirmed;
    for (int i = 0; i < 3; ++i) {
      confirmed.push_back("before-" + std::to_string(i));
      ASSERT_TRUE(service->deliverMessage(c.room, "u-2002", confirmed.back()));
    }
    ASSERT_TRUE(std::filesystem::remove(data / "messaging.json"));
    ASSERT_TRUE(std::filesystem::create_directories(data / "messaging.json" / "in-the-way"));
    for (int i = 0; i < 3; ++i) {
      confirmed.push_back("after-" + std::to_string(i));
      ASSERT_TRUE(service->deliverMessage(c.room, "u-2002", confirmed.back()));
    }
    // The stop's fold cannot write the file: the journal holds every message since the last fold.
    server.reset();
    if (!c.folderStays) std::filesystem::remove_all(data / "messaging.json");
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE(run);
      nextRunWithAService();
      if (c.back) {
        EXPECT_EQ(contentsOf(c.room), confirmed);
        const auto room = service->conversation(c.room);
        ASSERT_TRUE(room);
        EXPECT_EQ(room->members, demoMembers) << "as the demo world makes the room";
        continue;
      }
      EXPECT_FALSE(service->conversation(c.room));
      if (run > 0) continue;
      const auto aside = platform::fs::readFile(data / "messaging.journal.damaged");
      ASSERT_TRUE(aside);
      for (const auto& words : confirmed) EXPECT_NE(aside->find(words), std::string::npos) << words;
    }
  }
}

}  // namespace
