// The messaging service's conversations kept in the server's data directory ("messaging.json"), beside the rest of
// the kept world: each conversation's id, name, creator, members, attributes and muting, and the rooms' newest
// messages, so that the next run's single chats keep their ids (a chat stored on the phone opens again) and the
// rooms say what they said. A change is kept before anyone hears of it: a line of the journal ("messaging.journal"),
// appended while the service holds the change back and flushed to the disk before the change is confirmed or told
// (lines that come together share one flush), so that neither a kill of the program nor the machine's end a moment
// after a message was confirmed loses it; the file is written whole when the journal has grown, and once more when
// the server stops, each line marked so that the reader leaves out what the file already holds. The server's own
// addresses in the messages are kept without its port, so they follow the server to the port of the next run.
#include "devserver/KeptMessaging.h"

#include <algorithm>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "devserver/DemoData.h"
#include "devserver/KeptConversations.h"
#include "devserver/Notices.h"
#include "platform/fs/FileManager.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Console.h"

namespace devserver {

using platform::Json;
using platform::im::ImConversationRecord;
using platform::im::ImError;
using platform::im::ImMessage;

namespace {

constexpr const char* kMessagingFile = "messaging.json";
constexpr const char* kJournalFile = "messaging.journal";
// The journal is written into the file once it has grown this far: a few hundred messages, against a file of up to
// the kept budget written whole.
constexpr size_t kFoldJournalBytes = 256 * 1024;
static_assert(kFoldJournalBytes * 4 <= MessagingJournal::kMaxBytes);

ImError notKept(const char* why) {
  ImError refusal = ImError::make(platform::im::im_error::kNotKept);
  refusal.description = why;
  return refusal;
}

ImError notWritten() { return notKept("The messaging service could not write it down."); }

// What the file and the journal hold, read back in order: each conversation once, at most the kept count, a room
// with its newest messages.
struct Restored {
  std::vector<ImConversationRecord> conversations;
  std::unordered_map<std::string, size_t> at;
  uint64_t mark = 0;

  void put(ImConversationRecord conversation) {
    if (const auto found = at.find(conversation.conversationId); found != at.end()) {
      ImConversationRecord& was = conversations[found->second];
      conversation.messages = std::move(was.messages);
      if (!isRoom(conversation.attributes)) conversation.messages.clear();
      was = std::move(conversation);
      return;
    }
    if (conversations.size() >= kMaxKeptConversations) return;
    at.emplace(conversation.conversationId, conversations.size());
    conversations.push_back(std::move(conversation));
  }

  void putMessage(const std::string& room, const Json& entry, std::string_view base) {
    const auto found = at.find(room);
    if (found == at.end()) return;
    ImConversationRecord& conversation = conversations[found->second];
    if (!isRoom(conversation.attributes)) return;
    auto message = messageOfEntry(entry, room, base);
    if (!message) return;
    auto& messages = conversation.messages;
    const bool seen = std::any_of(messages.begin(), messages.end(),
                                  [&](const ImMessage& kept) { return kept.messageId == message->messageId; });
    if (seen) return;
    messages.push_back(std::move(*message));
    // The newest ones, when more came than the server keeps.
    if (messages.size() > kMaxKeptRoomMessages) messages.erase(messages.begin());
  }
};

// A room of the demo world, as the program makes it at launch when no kept one is there (Program::createDemoRooms):
// its store's room name, the people who wrote in it as members, a room's type and, for the merchant's own room, the
// router it stands behind; its messages aside. None for an id no store of the world has.
std::optional<ImConversationRecord> demoRoom(const Json& world, const std::string& room) {
  const auto stores = world.find("hotChatStores");
  if (stores == world.end() || !stores->is_array()) return std::nullopt;
  for (const Json& store : *stores) {
    if (fieldText(store, "groupId") != room) continue;
    ImConversationRecord made;
    made.conversationId = room;
    made.name = fieldText(store, "groupName");
    if (const auto logs = world.find("chatLogs"); logs != world.end() && logs->is_object()) {
      if (const auto log = logs->find(room); log != logs->end() && log->is_array()) {
        for (const Json& entry : *log) {
          const std::string sender = fieldText(entry, "from");
          if (std::find(made.members.begin(), made.members.end(), sender) == made.members.end()) {
            made.members.push_back(sender);
          }
        }
      }
    }
    made.attributes = Json{{"type", 1}};
    const auto merchant = world.find("merchant");
    if (merchant != world.end() && fieldText(*merchant, "GroupID") == room) {
      made.attributes["mac"] = DemoData::kRouterBssid;
    }
    return made;
  }
  return std::nullopt;
}

}  // namespace

struct KeptMessaging::Heard {
  std::mutex mutex;
  // Null once the keeper ends: a change heard late does nothing to the server.
  ServerState* state = nullptr;
};

KeptMessaging::KeptMessaging(ServerState& state, std::shared_ptr<platform::im::InProcessImService> messaging,
                             const std::function<void()>& makeOwn)
    : state_(state), base_(state.baseUrl), messaging_(std::move(messaging)), heard_(std::make_shared<Heard>()) {
  const bool keeps = !state_.dataDirectory.empty();
  const size_t restored = keeps ? restore() : 0;
  heard_->state = &state_;
  std::weak_ptr<platform::im::InProcessImService> service = messaging_;
  messaging_->setChangeObserver([heard = heard_, service](const ImMessage* sent) {
    if (!sent) return;
    std::lock_guard lock(heard->mutex);
    if (!heard->state) return;
    if (auto messaging = service.lock()) noteFriendRequestSent(*heard->state, *messaging, *sent);
  });
  // Made with no keeper yet, each change is not flushed by itself: the writer below writes it all into the file.
  if (makeOwn) makeOwn();
  if (!keeps) return;

  journal_ = std::make_shared<MessagingJournal>(state_.dataDirectory / kJournalFile);
  // What the service holds now (what was put back, and what its owner made before), within the bounds: every
  // conversation first, then the rooms' newest messages as far as the budget goes, as the file kept them.
  struct Held {
    std::string id;
    std::string entry;
    bool room = false;
    std::vector<std::string> newestFirst;
  };
  std::vector<Held> held;
  std::unique_lock lock(mutex_);
  messaging_->setKeeper(
      [this](const ImConversationRecord& conversation, const ImMessage* message) {
        return keep(conversation, message);
      },
      [&](const ImConversationRecord& conversation) {
        if (held.size() >= kMaxKeptConversations) return;
        const auto entry = keptConversationEntry(conversation);
        if (!entry) return;
        Held kept{conversation.conversationId, platform::dumpJson(*entry), isRoom(conversation.attributes), {}};
        for (auto message = conversation.messages.rbegin();
             kept.room && message != conversation.messages.rend() && kept.newestFirst.size() < kMaxKeptRoomMessages;
             ++message) {
          if (auto written = keptMessageEntry(*message, base_)) {
            kept.newestFirst.push_back(platform::dumpJson(*written));
          }
        }
        held.push_back(std::move(kept));
      },
      // A change is confirmed, served or told only once its line is on the disk, as the server's other kept files
      // are written before it answers; changes that come together share one flush. One the disk refused is taken
      // back, here and in the service, and refused.
      platform::im::InProcessImService::Settling{
          [journal = std::weak_ptr<MessagingJournal>(journal_)] {
            const auto held = journal.lock();
            return held ? held->appended() : 0;
          },
          [journal = std::weak_ptr<MessagingJournal>(journal_)](uint64_t mark) {
            const auto held = journal.lock();
            return !held || held->syncThrough(mark);
          },
          [this] { return takeBack(); }, notWritten()});
  for (auto& kept : held) {
    if (image_.bytesWithEntry(kept.id, kept.entry.size()) > kKeptMessagingBudget) break;
    image_.putEntry(kept.id, std::move(kept.entry), kept.room);
  }
  for (auto& kept : held) {
    if (!image_.holdsRoom(kept.id)) continue;
    size_t fits = 0;
    for (size_t bytes = image_.bytes(); fits < kept.newestFirst.size(); ++fits) {
      bytes += kept.newestFirst[fits].size() + 1;
      if (bytes > kKeptMessagingBudget) break;
    }
    for (size_t i = fits; i > 0; --i) image_.addMessage(kept.id, std::move(kept.newestFirst[i - 1]));
  }
  // Written into the file, and the journal started again, on the writer's thread when the file does not hold all of
  // it: what the journal added, or what the service held before.
  if (held.size() != restored) changed_ = true;
  foldWanted_ = changed_;
  lock.unlock();
  writer_ = std::thread([this] { foldWhenWanted(); });
}

KeptMessaging::~KeptMessaging() {
  // Once these return, no change is asked about or heard of any more.
  messaging_->setKeeper({});
  messaging_->setChangeObserver({});
  {
    std::lock_guard lock(heard_->mutex);
    heard_->state = nullptr;
  }
  if (!writer_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wanted_.notify_one();
  writer_.join();
}

size_t KeptMessaging::restore() {
  Restored kept;
  if (const auto file = readKeptFile(state_, kMessagingFile)) {
    if (const auto mark = file->find("mark"); mark != file->end() && mark->is_number_unsigned()) {
      kept.mark = mark->get<uint64_t>();
    }
    const auto list = file->find("conversations");
    if (list != file->end() && list->is_array()) {
      for (const auto& entry : *list) {
        auto conversation = conversationOfEntry(entry);
        if (!conversation) continue;
        const std::string id = conversation->conversationId;
        // The first entry of an id is the one kept.
        if (kept.at.contains(id)) continue;
        kept.put(std::move(*conversation));
        const auto messages = entry.find("messages");
        if (messages == entry.end() || !messages->is_array()) continue;
        for (const auto& message : *messages) kept.putMessage(id, message, base_);
      }
    }
  }
  // Then each change the file does not hold yet, read by the same rules: a line is a change of a mark past the last
  // one read, of a conversation or a room's message. What the journal holds was confirmed: it is taken back onto
  // whatever the file gave, none of it dropped for want of the file. A room's message whose room the file held
  // (gone, or set aside as damaged) goes into the room the launch starts from, the demo world's.
  const auto journalFile = state_.dataDirectory / kJournalFile;
  const auto journal = MessagingJournal::read(journalFile);
  changed_ = !journal.empty();
  // Messages the writer wrote of a room that is nowhere now.
  size_t left = 0;
  for (const std::string& line : journal) {
    const auto change = platform::parseJson(line);
    if (!change || !change->is_object()) continue;
    const auto mark = change->find("mark");
    if (mark == change->end() || !mark->is_number_unsigned() || mark->get<uint64_t>() <= kept.mark) continue;
    kept.mark = mark->get<uint64_t>();
    if (const auto entry = change->find("conversation"); entry != change->end()) {
      if (auto conversation = conversationOfEntry(*entry)) kept.put(std::move(*conversation));
    } else if (const auto message = change->find("message"); message != change->end()) {
      const std::string room = fieldText(*change, "room");
      if (!kept.at.contains(room)) {
        std::lock_guard lock(state_.mutex);
        if (auto made = demoRoom(state_.world, room)) kept.put(std::move(*made));
      }
      if (kept.at.contains(room)) {
        kept.putMessage(room, *message, base_);
      } else if (messageOfEntry(*message, room, base_)) {
        ++left;
      }
    }
  }
  // What could not be taken back stays readable beside it, never emptied unread by the next fold.
  if (left > 0) {
    const auto aside = platform::fs::keepDamaged(journalFile);
    if (aside && !platform::fs::copyItem(*aside, journalFile)) {
      platform::consoleLog("the development server's messaging journal could not be copied back from %s",
                           aside->filename().c_str());
    }
    platform::consoleLog("%zu lines of the development server's messaging journal could not be taken back; %s%s", left,
                         aside ? "it is kept as " : "it could not be kept aside",
                         aside ? aside->filename().c_str() : "");
  }
  mark_ = kept.mark;
  return messaging_->restoreConversations(std::move(kept.conversations));
}

std::optional<ImError> KeptMessaging::keep(const ImConversationRecord& conversation, const ImMessage* message) {
  // The server's notices are told without keeping, and their conversation is made again with the next one: none of
  // them takes a place a person's chat needs.
  if (isNoticeConversation(conversation.conversationId)) return std::nullopt;
  std::lock_guard lock(mutex_);
  // Until the service has taken back what the disk refused, nothing is made on top of it.
  if (!refused_.empty() || journal_->refusedAfter() != MessagingJournal::kNoneRefused) return notWritten();
  const std::string& id = conversation.conversationId;
  if (message) {
    // A single chat's messages are the phones' to keep.
    if (!isRoom(conversation.attributes)) return std::nullopt;
    if (!image_.holdsRoom(id)) return notKept("The messaging service keeps nothing more of this room.");
    const auto entry = keptMessageEntry(*message, base_);
    if (!entry) {
      // Its own code: the sender can tell the person the text is too long, which waiting will not mend.
      ImError refusal = ImError::make(platform::im::im_error::kMessageTooLarge);
      refusal.description = "The messaging service keeps no room message past 16 KB.";
      return refusal;
    }
    std::string written = platform::dumpJson(*entry);
    if (image_.bytesWithMessage(id, written.size()) > kKeptMessagingBudget) {
      return notKept("The messaging service's store is full.");
    }
    if (!journal("\"room\":" + platform::dumpJson(Json(id)) + ",\"message\":" + written)) {
      return notWritten();
    }
    unsettled([this, id, left = image_.addMessage(id, std::move(written))]() mutable {
      image_.takeBackMessage(id, std::move(left));
    });
    return std::nullopt;
  }
  const auto entry = keptConversationEntry(conversation);
  if (!entry) {
    return notKept(
        "The messaging service keeps no conversation of more than 2,000 members, a name past 512 bytes or attributes "
        "past 4 KB.");
  }
  std::string written = platform::dumpJson(*entry);
  if (!image_.holds(id) && image_.conversations() >= kMaxKeptConversations) {
    return notKept("The messaging service keeps at most 1,000 conversations.");
  }
  if (image_.bytesWithEntry(id, written.size()) > kKeptMessagingBudget) {
    return notKept("The messaging service's store is full.");
  }
  if (!journal("\"conversation\":" + written)) return notWritten();
  const bool room = isRoom(conversation.attributes);
  unsettled([this, id, saved = image_.save(id, room)]() mutable { image_.restore(id, std::move(saved)); });
  image_.putEntry(id, std::move(written), room);
  return std::nullopt;
}

void KeptMessaging::unsettled(std::function<void()> undo) {
  const uint64_t synced = journal_->synced();
  while (!unsettled_.empty() && unsettled_.front().count <= synced) unsettled_.pop_front();
  unsettled_.push_back({journal_->appended(), std::move(undo)});
}

void KeptMessaging::takeBackLocked() {
  const uint64_t after = journal_->refusedAfter();
  if (after == MessagingJournal::kNoneRefused) return;
  for (; !unsettled_.empty() && unsettled_.back().count > after; unsettled_.pop_back()) unsettled_.back().undo();
  journal_->takeBackRefused();
  const uint64_t through = journal_->appended();
  if (!refused_.empty() && refused_.back().first == after) {
    refused_.back().second = through;
  } else {
    refused_.emplace_back(after, through);
  }
  // The journal takes nothing more until it starts again.
  foldWanted_ = true;
  wanted_.notify_one();
}

platform::im::InProcessImService::Refused KeptMessaging::takeBack() {
  std::unique_lock lock(mutex_);
  // A fold under way puts every line it holds on the disk when its file is written: those are not refused then.
  folded_.wait(lock, [this] { return !folding_; });
  takeBackLocked();
  return std::exchange(refused_, {});
}

bool KeptMessaging::journal(const std::string& change) {
  const std::string line = "{\"mark\":" + std::to_string(mark_ + 1) + "," + change + "}\n";
  if (!journal_->append(line)) {
    // Full, or broken by a write that failed: the next fold starts it again.
    foldWanted_ = true;
    wanted_.notify_one();
    return false;
  }
  ++mark_;
  changed_ = true;
  if (folding_) sinceFold_ += line;
  if (journal_->size() >= kFoldJournalBytes && !foldWanted_) {
    foldWanted_ = true;
    wanted_.notify_one();
  }
  return true;
}

void KeptMessaging::fold(std::unique_lock<std::mutex>& lock) {
  foldWanted_ = false;
  // No line the disk refused goes into the file.
  takeBackLocked();
  if (!changed_ && journal_->size() == 0) return;
  const std::string text = image_.text(mark_);
  const MessagingJournal::Point folded = journal_->point();
  changed_ = false;
  folding_ = true;
  sinceFold_.clear();
  lock.unlock();
  // Outside the lock: the service keeps changes meanwhile, into the journal and into what starts it again.
  const bool written = writeKeptText(state_, kMessagingFile, text);
  lock.lock();
  folding_ = false;
  folded_.notify_all();
  if (written) journal_->keptThrough(folded);
  if (!written) changed_ = true;
  if (written && !journal_->restart(sinceFold_)) {
    platform::consoleLog("the development server's messaging journal could not start again; it goes on as it was");
  }
  sinceFold_.clear();
}

void KeptMessaging::foldWhenWanted() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wanted_.wait(lock, [this] { return foldWanted_ || ending_; });
    const bool last = ending_;
    fold(lock);
    if (last) return;
  }
}

}  // namespace devserver
