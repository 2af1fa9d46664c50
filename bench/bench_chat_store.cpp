// The chat store beside SQLite doing the same work directly, on the same table, indexes, journal mode and
// durability setting, so that the ratio is the store's own cost: saving a burst of messages one by one as the
// messaging manager stores them, saving one message into a full store (what a person waits on when sending),
// reading the newest page of a long conversation, and reading the whole history of a long conversation as the
// chat screen does when it opens (every message of it, oldest first, each as a record). Every figure is wall time
// up to the moment the work is complete (for saves: committed, as durable as the store's setting makes it),
// since the store writes on its own thread. The two sides of each ratio take turns at going first in one run
// and the ratio is that of their medians, so both meet the same machine load.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Interleaved.h"
#include "RunThenReport.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImConversation.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSaveCount = 10000;
constexpr int kConversations = 50;  // the burst spreads over this many chats
constexpr int kLongConversation = 100000;
constexpr int kPage = 20;
constexpr const char* kUser = "u-bench";
constexpr const char* kLongChat = "conv-long";

// "yyyy-MM-dd HH:mm:ss", one second per message from the start of a day.
std::string timeOf(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "2015-03-%02d %02d:%02d:%02d", 1 + i / 86400, i / 3600 % 24, i / 60 % 60, i % 60);
  return text;
}

DBMessageModel messageOf(int i, const std::string& convId) {
  DBMessageModel m;
  char id[32];
  std::snprintf(id, sizeof id, "20150301%012d", i);
  m.msgId = id;
  m.msgType = kMessageTypeText;
  m.senderId = "sender-" + std::to_string(i % 7);
  m.senderName = "name " + std::to_string(i % 7);
  m.senderLogo = "http://img.velmo.cn/u/" + std::to_string(i % 7) + ".png";
  m.receiverId = convId;
  m.convId = convId;
  m.convType = kConversationTypeSingleChat;
  m.sendTime = timeOf(i);
  m.msgBody = "message body number " + std::to_string(i) + " with a little text";
  m.isSent = 1;
  m.isRead = 0;
  m.sendStatus = kMessageSendStatusSent;
  return m;
}

std::vector<DBMessageModel> burst() {
  std::vector<DBMessageModel> messages;
  messages.reserve(kSaveCount);
  for (int i = 0; i < kSaveCount; ++i) messages.push_back(messageOf(i, "conv-" + std::to_string(i % kConversations)));
  return messages;
}

void logIn() {
  auto profile = std::make_shared<UserInfoModel>();
  profile->userId = kUser;
  AppDataService::instance().setUserInfo(profile);
}

// ---- The raw side: the Message table as the store makes it, written and read with plain statements. ----

std::string rawSchema() {
  std::string columns;
  for (const auto& attribute : Message::entity().attributes()) {
    columns += ", \"" + attribute.name + "\" " +
               (attribute.type == platform::storage::AttributeType::Text ? "TEXT" : "INTEGER");
  }
  std::string sql = "CREATE TABLE \"Message\" (\"_pk\" INTEGER PRIMARY KEY" + columns + ");";
  for (const auto& index : Message::entity().indexes()) {
    std::string name = "Message", list;
    for (const auto& attribute : index) {
      name += "_" + attribute;
      list += (list.empty() ? "\"" : ", \"") + attribute + "\"";
    }
    sql += "CREATE INDEX \"" + name + "\" ON \"Message\" (" + list + ");";
  }
  return sql;
}

struct RawStore {
  sqlite3* db = nullptr;
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* page = nullptr;
  sqlite3_stmt* history = nullptr;
  int64_t nextId = 1;
  // Bound without copies, so they must outlive each statement's run.
  const std::string user = kUser;
  const std::string longChat = kLongChat;

  explicit RawStore(const std::filesystem::path& file) {
    // Opened as the store opens its connections: one thread at a time, write-ahead log, normal durability.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, rawSchema().c_str(), nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT _pk FROM Message WHERE userId = ? AND convId = ? AND senderId = ? AND msgId = ? "
                       "ORDER BY _pk LIMIT 1",
                       -1, &find, nullptr);
    sqlite3_prepare_v2(db,
                       "INSERT INTO Message (_pk, msgId, msgType, senderId, senderLogo, receiverId, convType, "
                       "sendTime, msgBody, senderName, isSent, isRead, sendStatus, convId, userId) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &insert, nullptr);
    sqlite3_prepare_v2(db,
                       "UPDATE Message SET msgType = ?2, senderLogo = ?3, receiverId = ?4, convType = ?5, sendTime = "
                       "?6, msgBody = ?7, senderName = ?8, isSent = ?9, isRead = ?10, sendStatus = ?11 WHERE _pk = ?1",
                       -1, &update, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT * FROM Message WHERE userId = ? AND convId = ? ORDER BY sendTime DESC, _pk DESC LIMIT ?",
                       -1, &page, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM Message WHERE userId = ? AND convId = ? ORDER BY sendTime ASC", -1, &history,
                       nullptr);
  }
  ~RawStore() {
    for (auto* statement : {find, insert, update, page, history}) sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  static void text(sqlite3_stmt* s, int index, const std::string& value) {
    sqlite3_bind_text(s, index, value.c_str(), static_cast<int>(value.size()), SQLITE_STATIC);
  }
  static void text(sqlite3_stmt* s, int index, const std::optional<std::string>& value) {
    if (value) {
      text(s, index, *value);
    } else {
      sqlite3_bind_null(s, index);
    }
  }

  // Looks the message up by its key and writes it in a transaction of its own, as each save of the store does.
  bool save(const DBMessageModel& m) {
    const int64_t existing = lookUp(m);
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = write(m, existing) && ok;
    return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
  }

  int64_t lookUp(const DBMessageModel& m) {
    text(find, 1, user);
    text(find, 2, m.convId);
    text(find, 3, m.senderId);
    text(find, 4, m.msgId);
    int64_t existing = sqlite3_step(find) == SQLITE_ROW ? sqlite3_column_int64(find, 0) : 0;
    sqlite3_reset(find);
    return existing;
  }

  bool write(const DBMessageModel& m, int64_t existing) {
    sqlite3_stmt* s = existing ? update : insert;
    if (existing) {
      sqlite3_bind_int64(s, 1, existing);
      text(s, 2, m.msgType);
      text(s, 3, m.senderLogo);
      text(s, 4, m.receiverId);
      sqlite3_bind_int64(s, 5, *m.convType);
      text(s, 6, m.sendTime);
      text(s, 7, m.msgBody);
      text(s, 8, m.senderName);
      sqlite3_bind_int64(s, 9, *m.isSent);
      sqlite3_bind_int64(s, 10, *m.isRead);
      text(s, 11, m.sendStatus);
    } else {
      sqlite3_bind_int64(s, 1, nextId++);
      text(s, 2, m.msgId);
      text(s, 3, m.msgType);
      text(s, 4, m.senderId);
      text(s, 5, m.senderLogo);
      text(s, 6, m.receiverId);
      sqlite3_bind_int64(s, 7, *m.convType);
      text(s, 8, m.sendTime);
      text(s, 9, m.msgBody);
      text(s, 10, m.senderName);
      sqlite3_bind_int64(s, 11, *m.isSent);
      sqlite3_bind_int64(s, 12, *m.isRead);
      text(s, 13, m.sendStatus);
      text(s, 14, m.convId);
      text(s, 15, user);
    }
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
  }

  // The newest page, every column read as the store reads it.
  bool readPage() {
    text(page, 1, user);
    text(page, 2, longChat);
    sqlite3_bind_int(page, 3, kPage);
    int rows = 0;
    std::string newest;
    while (sqlite3_step(page) == SQLITE_ROW) {
      for (int column = 1; column < sqlite3_column_count(page); ++column) {
        if (sqlite3_column_type(page, column) == SQLITE_TEXT) {
          std::string value(reinterpret_cast<const char*>(sqlite3_column_text(page, column)));
          if (rows == 0 && std::string(sqlite3_column_name(page, column)) == "sendTime") newest = value;
          benchmark::DoNotOptimize(value);
        } else {
          benchmark::DoNotOptimize(sqlite3_column_int64(page, column));
        }
      }
      ++rows;
    }
    sqlite3_reset(page);
    return rows == kPage && newest == timeOf(kLongConversation - 1);
  }

  // The whole conversation oldest first, each row into a message record as a plain program would fill it.
  bool readHistory() {
    text(history, 1, user);
    text(history, 2, longChat);
    std::vector<DBMessageModel> messages;
    const int columns = sqlite3_column_count(history);
    std::vector<std::string> names;
    for (int column = 0; column < columns; ++column) names.emplace_back(sqlite3_column_name(history, column));
    while (sqlite3_step(history) == SQLITE_ROW) {
      DBMessageModel& m = messages.emplace_back();
      for (int column = 1; column < columns; ++column) {
        if (sqlite3_column_type(history, column) == SQLITE_NULL) continue;
        const std::string& name = names[static_cast<size_t>(column)];
        const auto textAt = [&] {
          return std::string(reinterpret_cast<const char*>(sqlite3_column_text(history, column)));
        };
        if (name == "msgId")
          m.msgId = textAt();
        else if (name == "msgType")
          m.msgType = textAt();
        else if (name == "senderId")
          m.senderId = textAt();
        else if (name == "senderName")
          m.senderName = textAt();
        else if (name == "senderLogo")
          m.senderLogo = textAt();
        else if (name == "receiverId")
          m.receiverId = textAt();
        else if (name == "convId")
          m.convId = textAt();
        else if (name == "sendTime")
          m.sendTime = textAt();
        else if (name == "msgBody")
          m.msgBody = textAt();
        else if (name == "sendStatus")
          m.sendStatus = textAt();
        else if (name == "convType")
          m.convType = sqlite3_column_int64(history, column);
        else if (name == "isSent")
          m.isSent = sqlite3_column_int64(history, column);
        else if (name == "isRead")
          m.isRead = sqlite3_column_int64(history, column);
        else if (sqlite3_column_type(history, column) == SQLITE_TEXT)
          benchmark::DoNotOptimize(textAt());
        else
          benchmark::DoNotOptimize(sqlite3_column_int64(history, column));
      }
    }
    sqlite3_reset(history);
    benchmark::DoNotOptimize(messages);
    return messages.size() == kLongConversation && messages.back().sendTime == timeOf(kLongConversation - 1);
  }
};

// ---- The store's side. ----

// The burst through MessageDataHelper, each message in a main-loop turn of its own as messages arrive, until
// the last save has reported back.
bool saveThroughStore(platform::Process& process, const std::vector<DBMessageModel>& messages) {
  int reported = 0;
  bool failed = false;
  for (const auto& message : messages) {
    MessageDataHelper::instance().saveMessage(message, [&](bool ok, const auto&) {
      ++reported;
      failed = failed || !ok;
    });
    process.mainLoop().runUntilIdle();
  }
  process.mainLoop().runUntil([&] { return reported == kSaveCount; }, std::chrono::minutes(5));
  return reported == kSaveCount && !failed;
}

// A messaging-service conversation with only an id: the paging query reads no more of it.
class LongChat final : public platform::im::ImConversation {
 public:
  std::string conversationId() const override { return kLongChat; }
  std::string name() const override { return ""; }
  std::vector<std::string> members() const override { return {}; }
  platform::Json attributes() const override { return platform::Json::object(); }
  bool muted() const override { return false; }
  void join(platform::im::ImBooleanCallback) override {}
  void quit(platform::im::ImBooleanCallback) override {}
  void mute(platform::im::ImBooleanCallback) override {}
  void unmute(platform::im::ImBooleanCallback) override {}
  void update(const platform::Json&, platform::im::ImBooleanCallback) override {}
  void sendMessage(const platform::im::ImMessage&, platform::im::ImBooleanCallback) override {}
  void queryMessagesBeforeId(const std::string&, int64_t, int, platform::im::ImMessagesCallback) override {}
};

// A conversation of 100,000 messages (and a little of another), in both stores.
struct LongConversation {
  platform::Process process;
  std::unique_ptr<RawStore> raw;
  LongChat chat;

  LongConversation() {
    logIn();
    raw = std::make_unique<RawStore>(process.containerDirectory() / "Documents" / "raw.sqlite");
    auto& context = VelmoChatModel::mainContext();
    sqlite3_exec(raw->db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kLongConversation + 1000; ++i) {
      DBMessageModel m = messageOf(i, i < kLongConversation ? kLongChat : "conv-other");
      auto stored = context.create(Message::entity());
      Message::assign(*stored, m);
      stored->set(Message::userId, std::string(kUser));
      raw->write(m, 0);
    }
    sqlite3_exec(raw->db, "COMMIT", nullptr, nullptr, nullptr);
    context.saveAndWait();
    process.mainLoop().runUntilIdle();
  }

  // What the chat screen reads when it opens: the whole history, oldest first, each stored message as a record.
  bool readHistory() {
    std::vector<DBMessageModel> messages;
    for (const auto& stored : MessageDataHelper::instance().findMessagesByConvId(std::string(kLongChat))) {
      messages.push_back(Message::record(*stored));
    }
    benchmark::DoNotOptimize(messages);
    return messages.size() == kLongConversation && messages.back().sendTime == timeOf(kLongConversation - 1);
  }

  bool readPage() {
    auto page = MessageDataHelper::instance().findLocalMessageByConversation(chat, 0, kPage);
    bool right =
        page && page->size() == kPage && page->front()->get(Message::sendTime) == timeOf(kLongConversation - 1);
    benchmark::DoNotOptimize(page);
    return right;
  }
};

void BM_Save10000Messages_MessageDataHelper(benchmark::State& state) {
  const std::vector<DBMessageModel> messages = burst();
  for (auto _ : state) {
    state.PauseTiming();
    auto process = std::make_unique<platform::Process>();
    logIn();
    VelmoChatModel::setupStore();
    state.ResumeTiming();
    if (!saveThroughStore(*process, messages)) state.SkipWithError("save failed");
    state.PauseTiming();
    process.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSaveCount);
}
BENCHMARK(BM_Save10000Messages_MessageDataHelper)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Save10000Messages_RawSqlite(benchmark::State& state) {
  const std::vector<DBMessageModel> messages = burst();
  platform::Process process;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::path file = process.containerDirectory() / "Documents" / "raw.sqlite";
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    auto raw = std::make_unique<RawStore>(file);
    state.ResumeTiming();
    bool ok = true;
    for (const auto& message : messages) ok = raw->save(message) && ok;
    if (!ok) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * kSaveCount);
}
BENCHMARK(BM_Save10000Messages_RawSqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_NewestPageOf100000_MessageDataHelper(benchmark::State& state) {
  LongConversation conversation;
  for (auto _ : state) {
    if (!conversation.readPage()) state.SkipWithError("wrong page");
  }
}
BENCHMARK(BM_NewestPageOf100000_MessageDataHelper)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NewestPageOf100000_RawSqlite(benchmark::State& state) {
  LongConversation conversation;
  for (auto _ : state) {
    if (!conversation.raw->readPage()) state.SkipWithError("wrong page");
  }
}
BENCHMARK(BM_NewestPageOf100000_RawSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- The ratios, each from one interleaved run. ----

using bench_support::interleaved;
using bench_support::median;
using bench_support::Side;

int printRatios() {
  // The script's table says whether each target is met; the status says only whether every side ran right.
  bool ran = true;
  {
    const std::vector<DBMessageModel> messages = burst();
    std::unique_ptr<platform::Process> process;
    std::unique_ptr<platform::Process> rawProcess;
    std::unique_ptr<RawStore> raw;
    bool failed = false;
    Side storeSide{[&] { return saveThroughStore(*process, messages); },
                   [&] {
                     process = std::make_unique<platform::Process>();
                     logIn();
                     VelmoChatModel::setupStore();
                   },
                   [&] { process.reset(); }};
    Side rawSide{[&] {
                   bool ok = true;
                   for (const auto& message : messages) ok = raw->save(message) && ok;
                   return ok;
                 },
                 [&] {
                   rawProcess = std::make_unique<platform::Process>();
                   raw = std::make_unique<RawStore>(rawProcess->containerDirectory() / "Documents" / "raw.sqlite");
                 },
                 [&] {
                   raw.reset();
                   rawProcess.reset();
                 }};
    auto [store, rawSeconds] = interleaved(7, storeSide, rawSide, failed);
    const double ratio = store / rawSeconds;
    std::printf("save 10000 messages: MessageDataHelper %.1f ms, raw SQLite %.1f ms\n", store * 1e3, rawSeconds * 1e3);
    if (failed) std::printf("(a side failed; the figure below is not a measurement)\n");
    std::printf("RATIO chat store save 10000 messages / raw SQLite: %.2f (target <= 2)\n", ratio);
    ran = ran && !failed;
  }
  {
    // One message sent into a store that already holds a long conversation: from the save to its report that
    // it is committed, as the chat screen waits for it before it shows the message as stored.
    LongConversation conversation;
    bool failed = false;
    int next = kLongConversation + 1000;
    Side storeSide{[&] {
      bool reported = false;
      bool ok = false;
      MessageDataHelper::instance().saveMessage(messageOf(next++, kLongChat), [&](bool saved, const auto&) {
        reported = true;
        ok = saved;
      });
      conversation.process.mainLoop().runUntil([&] { return reported; }, std::chrono::seconds(30));
      return reported && ok;
    }};
    Side rawSide{[&] { return conversation.raw->save(messageOf(next++, kLongChat)); }};
    auto [store, rawSeconds] = interleaved(401, storeSide, rawSide, failed);
    std::printf("save one message: MessageDataHelper %.1f us, raw SQLite %.1f us\n", store * 1e6, rawSeconds * 1e6);
    if (failed) std::printf("(a side failed; the figure below is not a measurement)\n");
    std::printf("RATIO chat store save one message / raw SQLite: %.2f (target <= 1.5)\n", store / rawSeconds);
    ran = ran && !failed;
  }
  {
    LongConversation conversation;
    bool failed = false;
    auto [store, rawSeconds] = interleaved(7, Side{[&] { return conversation.readHistory(); }},
                                           Side{[&] { return conversation.raw->readHistory(); }}, failed);
    std::printf("whole history of 100000 as the chat screen reads it: MessageDataHelper %.1f ms, raw SQLite %.1f ms\n",
                store * 1e3, rawSeconds * 1e3);
    if (failed) std::printf("(a side failed; the figures above are not a measurement)\n");
    std::printf("RATIO chat screen history of 100000 / raw SQLite: %.2f (target <= none)\n", store / rawSeconds);
    ran = ran && !failed;
  }
  {
    LongConversation conversation;
    bool failed = false;
    auto [store, rawSeconds] = interleaved(2001, Side{[&] { return conversation.readPage(); }},
                                           Side{[&] { return conversation.raw->readPage(); }}, failed);
    std::printf("newest page of 20 of 100000: MessageDataHelper %.1f us, raw SQLite %.1f us\n", store * 1e6,
                rawSeconds * 1e6);
    if (failed) std::printf("(a side failed; the figures above are not a measurement)\n");
    std::printf("RATIO chat store newest page of 20 of 100000, in ms: %.3f (target <= 1)\n", store * 1e3);
    std::printf("RATIO chat store newest page of 20 of 100000 / raw SQLite: %.2f (target <= none)\n",
                store / rawSeconds);
    ran = ran && !failed;
  }
  return ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksThenReport(argc, argv, [] { return printRatios(); });
}
