// The chat store beside SQLite doing the same work directly, on the same tables, indexes, journal mode and
// durability setting, so that the ratio is the store's own cost: saving a burst of messages one by one as the
// messaging manager stores them, saving one message into a full store (what a person waits on when sending),
// and what the screens read: the newest page of a long conversation as the chat screen reads it when it opens,
// the pages it reads as the user scrolls back through the whole conversation, and the rows of the conversation
// list. The chat screen reads its pages on a background thread, through the store's context for that thread, and
// turns each stored message into a record; the conversation list reads on the main thread. Every figure is wall
// time up to the moment the work is complete (for saves: committed, as durable as the store's setting makes it),
// since the store writes on its own thread. The two sides of each ratio take turns at going first in one run
// and the ratio is that of their medians, so both meet the same machine load.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "Interleaved.h"
#include "RunThenReport.h"
#include "chat/ChatBaseViewController.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Conversation.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/runtime/Process.h"
#include "platform/runtime/RunLoop.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSaveCount = 10000;
constexpr int kConversations = 50;  // the burst spreads over this many chats
constexpr int kLongConversation = 100000;
// The chat screen's page, when it opens and at each scroll to the top.
constexpr int kPage = static_cast<int>(ChatBaseViewController::kHistoryPageSize);
// A generous conversation list: a user has a few dozen rows.
constexpr int kConversationRows = 100;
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

std::string rawSchema(const platform::storage::EntityDescription& entity) {
  const std::string table = entity.name();
  std::string columns;
  for (const auto& attribute : entity.attributes()) {
    columns += ", \"" + attribute.name + "\" " +
               (attribute.type == platform::storage::AttributeType::Text ? "TEXT" : "INTEGER");
  }
  std::string sql = "CREATE TABLE \"" + table + "\" (\"_pk\" INTEGER PRIMARY KEY" + columns + ");";
  for (const auto& index : entity.indexes()) {
    std::string name = table, list;
    for (const auto& attribute : index) {
      name += "_" + attribute;
      list += (list.empty() ? "\"" : ", \"") + attribute + "\"";
    }
    sql += "CREATE INDEX \"" + name + "\" ON \"" + table + "\" (" + list + ");";
  }
  return sql;
}

// Which field of a message record each column of a statement fills, worked out once per statement as a plain
// program would, then a row at a time into a record.
class RecordColumns {
 public:
  explicit RecordColumns(sqlite3_stmt* statement) {
    const int count = sqlite3_column_count(statement);
    for (int column = 0; column < count; ++column) {
      const std::string name = sqlite3_column_name(statement, column);
      Field field;
      for (const auto& [known, member] : texts()) {
        if (name == known) field = member;
      }
      for (const auto& [known, member] : integers()) {
        if (name == known) field = member;
      }
      fields_.push_back(field);
    }
  }

  void fill(sqlite3_stmt* statement, DBMessageModel& m) const {
    for (int column = 0; column < static_cast<int>(fields_.size()); ++column) {
      if (sqlite3_column_type(statement, column) == SQLITE_NULL) continue;
      const Field& field = fields_[static_cast<size_t>(column)];
      if (const auto* text = std::get_if<Text>(&field)) {
        m.** text = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                static_cast<size_t>(sqlite3_column_bytes(statement, column)));
      } else if (const auto* integer = std::get_if<Integer>(&field)) {
        m.** integer = static_cast<long>(sqlite3_column_int64(statement, column));
      }
    }
  }

 private:
  using Text = std::optional<std::string> DBMessageModel::*;
  using Integer = std::optional<long> DBMessageModel::*;
  using Field = std::variant<std::monostate, Text, Integer>;

  static std::vector<std::pair<std::string, Text>> texts() {
    return {{"msgId", &DBMessageModel::msgId},
            {"msgType", &DBMessageModel::msgType},
            {"senderId", &DBMessageModel::senderId},
            {"senderLogo", &DBMessageModel::senderLogo},
            {"receiverId", &DBMessageModel::receiverId},
            {"sendTime", &DBMessageModel::sendTime},
            {"msgBody", &DBMessageModel::msgBody},
            {"friendSource", &DBMessageModel::friendSource},
            {"friendStatus", &DBMessageModel::friendStatus},
            {"senderName", &DBMessageModel::senderName},
            {"sendStatus", &DBMessageModel::sendStatus},
            {"imageUrl", &DBMessageModel::imageUrl},
            {"imagePath", &DBMessageModel::imagePath},
            {"voiceUrl", &DBMessageModel::voiceUrl},
            {"voicePath", &DBMessageModel::voicePath},
            {"videoUrl", &DBMessageModel::videoUrl},
            {"videoPath", &DBMessageModel::videoPath},
            {"longitude", &DBMessageModel::longitude},
            {"latitude", &DBMessageModel::latitude},
            {"voiceDuration", &DBMessageModel::voiceDuration},
            {"videoDuration", &DBMessageModel::videoDuration},
            {"fileName", &DBMessageModel::fileName},
            {"locationName", &DBMessageModel::locationName},
            {"identity", &DBMessageModel::identity},
            {"convId", &DBMessageModel::convId},
            {"groupName", &DBMessageModel::groupName},
            {"groupLogo", &DBMessageModel::groupLogo}};
  }
  static std::vector<std::pair<std::string, Integer>> integers() {
    return {{"convType", &DBMessageModel::convType},
            {"isSent", &DBMessageModel::isSent},
            {"isRead", &DBMessageModel::isRead},
            {"voiceStatus", &DBMessageModel::voiceStatus},
            {"videoStatus", &DBMessageModel::videoStatus}};
  }

  std::vector<Field> fields_;
};

// What the conversation list holds of a row: every column's value.
using RawValue = std::variant<std::monostate, int64_t, std::string>;

struct RawStore {
  sqlite3* db = nullptr;
  sqlite3_stmt* find = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* update = nullptr;
  sqlite3_stmt* newest = nullptr;
  sqlite3_stmt* older = nullptr;
  sqlite3_stmt* conversations = nullptr;
  sqlite3_stmt* pinned = nullptr;
  std::unique_ptr<RecordColumns> recordColumns;  // of both page statements, which read the same columns
  int64_t nextId = 1;
  // Bound without copies, so they must outlive each statement's run.
  const std::string user = kUser;
  const std::string longChat = kLongChat;

  explicit RawStore(const std::filesystem::path& file) {
    // Opened as the store opens its connections: one thread at a time, write-ahead log, normal durability.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, rawSchema(Message::entity()).c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, rawSchema(Conversation::entity()).c_str(), nullptr, nullptr, nullptr);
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
    // A conversation newest first, a page at a time: the first page, then each one older than the last row read
    // (by time, the stored order breaking ties).
    sqlite3_prepare_v2(db,
                       "SELECT * FROM Message WHERE userId = ? AND convId = ? ORDER BY sendTime DESC, _pk DESC LIMIT ?",
                       -1, &newest, nullptr);
    sqlite3_prepare_v2(db,
                       "SELECT * FROM Message WHERE userId = ? AND convId = ? AND (sendTime, _pk) < (?, ?) "
                       "ORDER BY sendTime DESC, _pk DESC LIMIT ?",
                       -1, &older, nullptr);
    sqlite3_prepare_v2(db, "SELECT * FROM Conversation WHERE userId = ? ORDER BY lastMsgTime DESC, _pk DESC", -1,
                       &conversations, nullptr);
    sqlite3_prepare_v2(db, "SELECT _pk FROM Conversation WHERE userId = ? AND isOnTop = 1 ORDER BY _pk LIMIT 1", -1,
                       &pinned, nullptr);
    recordColumns = std::make_unique<RecordColumns>(newest);
  }
  ~RawStore() {
    for (auto* statement : {find, insert, update, newest, older, conversations, pinned}) sqlite3_finalize(statement);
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

  // Runs a page statement, each row into a record; the key of the last row read is where the next page starts.
  int readRows(sqlite3_stmt* statement, std::vector<DBMessageModel>& into, std::string& lastTime, int64_t& lastPk) {
    int rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      recordColumns->fill(statement, into.emplace_back());
      lastPk = sqlite3_column_int64(statement, 0);
      lastTime = into.back().sendTime.value_or("");
      ++rows;
    }
    sqlite3_reset(statement);
    return rows;
  }

  // The newest page, as the chat screen reads it when it opens.
  bool readNewestPage() {
    text(newest, 1, user);
    text(newest, 2, longChat);
    sqlite3_bind_int(newest, 3, kPage);
    std::vector<DBMessageModel> page;
    std::string lastTime;
    int64_t lastPk = 0;
    const int rows = readRows(newest, page, lastTime, lastPk);
    benchmark::DoNotOptimize(page);
    return rows == kPage && page.front().sendTime == timeOf(kLongConversation - 1);
  }

  // The newest page, then page after page back to the oldest message, as the user scrolls back through it all.
  bool scrollBack() {
    std::vector<DBMessageModel> read;
    std::string lastTime;
    int64_t lastPk = 0;
    text(newest, 1, user);
    text(newest, 2, longChat);
    sqlite3_bind_int(newest, 3, kPage);
    int rows = readRows(newest, read, lastTime, lastPk);
    while (rows == kPage) {
      // Bound without a copy, and readRows moves the key on while the statement runs.
      const std::string afterTime = lastTime;
      text(older, 1, user);
      text(older, 2, longChat);
      text(older, 3, afterTime);
      sqlite3_bind_int64(older, 4, lastPk);
      sqlite3_bind_int(older, 5, kPage);
      rows = readRows(older, read, lastTime, lastPk);
    }
    benchmark::DoNotOptimize(read);
    return read.size() == kLongConversation && read.front().sendTime == timeOf(kLongConversation - 1) &&
           read.back().sendTime == timeOf(0);
  }

  // A row of the conversation list as the messaging manager writes it.
  bool addConversation(int i, bool top) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO Conversation (convId, convType, convName, logo, senderId, senderName, receiverId, "
                       "lastMsgId, lastMsgTime, isMute, unreadCount, userId, isOnTop, lastMsg) VALUES "
                       "(?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)",
                       -1, &s, nullptr);
    const DBMessageModel m = messageOf(i, "conv-" + std::to_string(i));
    text(s, 1, m.convId);
    sqlite3_bind_int64(s, 2, *m.convType);
    text(s, 3, m.senderName);
    text(s, 4, m.senderLogo);
    text(s, 5, m.senderId);
    text(s, 6, m.senderName);
    text(s, 7, m.receiverId);
    text(s, 8, m.msgId);
    text(s, 9, m.sendTime);
    sqlite3_bind_int64(s, 10, i % 3);
    text(s, 11, user);
    sqlite3_bind_int64(s, 12, top ? 1 : 0);
    text(s, 13, m.msgBody);
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    return ok;
  }

  // The conversation list's rows, newest first, the pinned one on top, every column read.
  bool readConversations() {
    text(pinned, 1, user);
    const int64_t top = sqlite3_step(pinned) == SQLITE_ROW ? sqlite3_column_int64(pinned, 0) : 0;
    sqlite3_reset(pinned);
    text(conversations, 1, user);
    std::vector<std::vector<RawValue>> rows;
    const int columns = sqlite3_column_count(conversations);
    size_t topRow = 0;
    while (sqlite3_step(conversations) == SQLITE_ROW) {
      auto& row = rows.emplace_back();
      row.reserve(static_cast<size_t>(columns));
      for (int column = 0; column < columns; ++column) {
        switch (sqlite3_column_type(conversations, column)) {
          case SQLITE_NULL:
            row.emplace_back();
            break;
          case SQLITE_INTEGER:
            row.emplace_back(sqlite3_column_int64(conversations, column));
            break;
          default:
            row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(conversations, column)),
                                         static_cast<size_t>(sqlite3_column_bytes(conversations, column))));
        }
      }
      if (top && sqlite3_column_int64(conversations, 0) == top) topRow = rows.size() - 1;
    }
    sqlite3_reset(conversations);
    if (top)
      std::rotate(rows.begin(), rows.begin() + static_cast<long>(topRow), rows.begin() + static_cast<long>(topRow) + 1);
    benchmark::DoNotOptimize(rows);
    return rows.size() == kConversationRows && top && std::get<int64_t>(rows.front()[0]) == top;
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

// A thread that reads as the chat screen's background queue does: through the store's context for that thread,
// which it keeps from one read to the next.
class ReadingThread {
 public:
  explicit ReadingThread(platform::Process& process) : process_(process), thread_([this] { serve(); }) {}
  ~ReadingThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Runs `work` there and waits for its answer.
  bool run(const std::function<bool()>& work) {
    std::unique_lock lock(mutex_);
    work_ = &work;
    done_ = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_; });
    return answer_;
  }

 private:
  void serve() {
    const platform::Process::Scope scope(process_);
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return stopping_ || work_ != nullptr; });
      if (stopping_) return;
      const auto* work = std::exchange(work_, nullptr);
      lock.unlock();
      const bool answer = (*work)();
      lock.lock();
      answer_ = answer;
      done_ = true;
      changed_.notify_all();
    }
  }

  platform::Process& process_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<bool()>* work_ = nullptr;
  bool done_ = false;
  bool answer_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is made
};

// A conversation of 100,000 messages (and a little of another) and a conversation list, in both stores.
struct LongConversation {
  platform::Process process;
  std::unique_ptr<RawStore> raw;
  std::unique_ptr<ReadingThread> reading;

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
    // One row pinned, somewhere in the middle of the list's order.
    constexpr int kPinned = kConversationRows / 3;
    for (int i = 0; i < kConversationRows; ++i) {
      const DBMessageModel m = messageOf(i, "conv-" + std::to_string(i));
      auto row = context.create(Conversation::entity());
      row->set(Conversation::convId, m.convId);
      row->set(Conversation::convType, int64_t{kConversationTypeSingleChat});
      row->set(Conversation::convName, m.senderName);
      row->set(Conversation::logo, m.senderLogo);
      row->set(Conversation::senderId, m.senderId);
      row->set(Conversation::senderName, m.senderName);
      row->set(Conversation::receiverId, m.receiverId);
      row->set(Conversation::lastMsgId, m.msgId);
      row->set(Conversation::lastMsgTime, m.sendTime);
      row->set(Conversation::isMute, false);
      row->set(Conversation::unreadCount, int64_t{i % 3});
      row->set(Conversation::userId, std::string(kUser));
      row->set(Conversation::isOnTop, int64_t{i == kPinned ? 1 : 0});
      row->set(Conversation::lastMsg, m.msgBody);
      raw->addConversation(i, i == kPinned);
    }
    sqlite3_exec(raw->db, "COMMIT", nullptr, nullptr, nullptr);
    context.saveAndWait();
    process.mainLoop().runUntilIdle();
    reading = std::make_unique<ReadingThread>(process);
  }

  // The screen's page read: stored messages newest first, each turned into a record, the cursor moved past them.
  static size_t readPage(MessageDataHelper::HistoryCursor& cursor, std::vector<DBMessageModel>& into) {
    const auto page = MessageDataHelper::instance().findOlderMessagesByConvId(std::string(kLongChat), cursor, kPage);
    for (const auto& stored : page) into.push_back(Message::record(*stored));
    return page.size();
  }

  // What the chat screen reads when it opens (on its reading thread): the newest page.
  static bool readNewestPage() {
    MessageDataHelper::HistoryCursor cursor;
    std::vector<DBMessageModel> page;
    readPage(cursor, page);
    benchmark::DoNotOptimize(page);
    return page.size() == kPage && page.front().sendTime == timeOf(kLongConversation - 1);
  }

  // What it reads as the user scrolls back to the very first message: page after page until none is older.
  static bool scrollBack() {
    MessageDataHelper::HistoryCursor cursor;
    std::vector<DBMessageModel> read;
    while (!cursor.exhausted) readPage(cursor, read);
    benchmark::DoNotOptimize(read);
    return read.size() == kLongConversation && read.front().sendTime == timeOf(kLongConversation - 1) &&
           read.back().sendTime == timeOf(0);
  }

  // What the conversation list reads when it shows (on the main thread), and again at each change.
  static bool readConversations() {
    const auto rows = MessageDataHelper::instance().findAllConversation();
    const bool right = rows.size() == kConversationRows && rows.front()->get(Conversation::isOnTop) == 1;
    benchmark::DoNotOptimize(rows);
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

// Each read is handed to the reading thread and waited for, on both sides alike.
void BM_ChatScreenNewestPageOf100000_MessageDataHelper(benchmark::State& state) {
  LongConversation conversation;
  const std::function<bool()> read = [] { return LongConversation::readNewestPage(); };
  for (auto _ : state) {
    if (!conversation.reading->run(read)) state.SkipWithError("wrong page");
  }
}
BENCHMARK(BM_ChatScreenNewestPageOf100000_MessageDataHelper)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ChatScreenNewestPageOf100000_RawSqlite(benchmark::State& state) {
  LongConversation conversation;
  const std::function<bool()> read = [&] { return conversation.raw->readNewestPage(); };
  for (auto _ : state) {
    if (!conversation.reading->run(read)) state.SkipWithError("wrong page");
  }
}
BENCHMARK(BM_ChatScreenNewestPageOf100000_RawSqlite)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
    // Both sides on the reading thread, as the chat screen reads there.
    LongConversation conversation;
    bool failed = false;
    std::pair<double, double> seconds;
    conversation.reading->run([&] {
      seconds = interleaved(2001, Side{[] { return LongConversation::readNewestPage(); }},
                            Side{[&] { return conversation.raw->readNewestPage(); }}, failed);
      return true;
    });
    const auto [store, rawSeconds] = seconds;
    std::printf("chat screen newest page of %d of %d: MessageDataHelper %.1f us, raw SQLite %.1f us\n", kPage,
                kLongConversation, store * 1e6, rawSeconds * 1e6);
    if (failed) std::printf("(a side failed; the figures below are not a measurement)\n");
    std::printf("RATIO chat screen newest page of %d of %d, in ms: %.3f (target <= 1)\n", kPage, kLongConversation,
                store * 1e3);
    std::printf("RATIO chat screen newest page of %d of %d / raw SQLite: %.2f (target <= none)\n", kPage,
                kLongConversation, store / rawSeconds);
    ran = ran && !failed;
  }
  {
    LongConversation conversation;
    bool failed = false;
    std::pair<double, double> seconds;
    conversation.reading->run([&] {
      seconds = interleaved(7, Side{[] { return LongConversation::scrollBack(); }},
                            Side{[&] { return conversation.raw->scrollBack(); }}, failed);
      return true;
    });
    const auto [store, rawSeconds] = seconds;
    const double pages = static_cast<double>((kLongConversation + kPage - 1) / kPage);
    std::printf(
        "chat screen scroll back through %d in pages of %d: MessageDataHelper %.1f ms (%.1f us a page), raw "
        "SQLite %.1f ms (%.1f us a page)\n",
        kLongConversation, kPage, store * 1e3, store * 1e6 / pages, rawSeconds * 1e3, rawSeconds * 1e6 / pages);
    if (failed) std::printf("(a side failed; the figure below is not a measurement)\n");
    std::printf("RATIO chat screen scroll back through %d in pages of %d / raw SQLite: %.2f (target <= none)\n",
                kLongConversation, kPage, store / rawSeconds);
    ran = ran && !failed;
  }
  {
    // On the main thread, as the conversation list reads.
    LongConversation conversation;
    bool failed = false;
    auto [store, rawSeconds] = interleaved(2001, Side{[] { return LongConversation::readConversations(); }},
                                           Side{[&] { return conversation.raw->readConversations(); }}, failed);
    std::printf("conversation list of %d rows: MessageDataHelper %.1f us, raw SQLite %.1f us\n", kConversationRows,
                store * 1e6, rawSeconds * 1e6);
    if (failed) std::printf("(a side failed; the figure below is not a measurement)\n");
    std::printf("RATIO conversation list of %d rows / raw SQLite: %.2f (target <= none)\n", kConversationRows,
                store / rawSeconds);
    ran = ran && !failed;
  }
  return ran ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksThenReport(argc, argv, [] { return printRatios(); });
}
