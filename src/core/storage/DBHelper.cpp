#include "core/storage/DBHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "platform/fs/FileManager.h"
#include "platform/runtime/Process.h"
#include "platform/storage/Database.h"
#include "platform/storage/Transaction.h"
#include "platform/text/NumberText.h"

using platform::storage::Database;
using platform::storage::Row;
using platform::storage::SqlValue;
using platform::storage::Statement;
using platform::storage::Transaction;
using platform::storage::TransactionKind;

namespace {

constexpr const char* kDatabaseFileName = "dataBase.sqlite";
constexpr const char* kMessageInfo = "messageInfo";
constexpr const char* kNearbyDiscountInfo = "nearbyDiscountInfo";
constexpr const char* kNearbyInfo = "nearbyInfo";

constexpr const char* kCreateMessageInfo =
    "CREATE TABLE IF NOT EXISTS messageInfo(serial integer PRIMARY KEY AUTOINCREMENT, ID TEXT DEFAULT NULL, LogoUrl "
    "TEXT DEFAULT NULL, MessageTitle TEXT DEFAULT NULL, date TEXT, alert TEXT, geo TEXT, mid TEXT, isDelete Boolean "
    "DEFAULT 0, Reading Boolean DEFAULT 0);";
constexpr const char* kCreateNearbyDiscountInfo =
    "CREATE TABLE IF NOT EXISTS nearbyDiscountInfo(serial integer PRIMARY KEY AUTOINCREMENT, ID TEXT DEFAULT NULL, "
    "LogoUrl TEXT DEFAULT NULL, MessageTitle TEXT DEFAULT NULL, date TEXT, alert TEXT, geo TEXT, isDelete Boolean "
    "DEFAULT 0, Reading Boolean DEFAULT 0);";
constexpr const char* kCreateNearbyInfo =
    "CREATE TABLE IF NOT EXISTS nearbyInfo(serial integer PRIMARY KEY AUTOINCREMENT, sid TEXT DEFAULT NULL, logo TEXT "
    "DEFAULT NULL, sname TEXT DEFAULT NULL, businessCircle TEXT DEFAULT NULL, promotion TEXT DEFAULT NULL, "
    "servicestar TEXT DEFAULT NULL, categlory TEXT DEFAULT NULL, geo TEXT DEFAULT NULL, valuation TEXT DEFAULT NULL, "
    "target TEXT DEFAULT NULL);";

// The only table and column names that ever reach a statement's text.
struct TableSchema {
  const char* name;
  const char* create;
  std::vector<const char*> columns;
  // Every stored notice or merchant is first looked up by its key: without an index each look-up reads the
  // whole table, so a page of 20 into an inbox of thousands is mostly scanning. An index holds no data of its
  // own and goes with its table when the table is dropped.
  const char* index;
};

const std::vector<TableSchema>& schemas() {
  static const std::vector<TableSchema> tables = {
      {kMessageInfo,
       kCreateMessageInfo,
       {"serial", "ID", "LogoUrl", "MessageTitle", "date", "alert", "geo", "mid", "isDelete", "Reading"},
       "CREATE INDEX IF NOT EXISTS messageInfo_ID ON messageInfo(ID)"},
      {kNearbyDiscountInfo,
       kCreateNearbyDiscountInfo,
       {"serial", "ID", "LogoUrl", "MessageTitle", "date", "alert", "geo", "isDelete", "Reading"},
       "CREATE INDEX IF NOT EXISTS nearbyDiscountInfo_ID ON nearbyDiscountInfo(ID)"},
      {kNearbyInfo,
       kCreateNearbyInfo,
       {"serial", "sid", "logo", "sname", "businessCircle", "promotion", "servicestar", "categlory", "geo", "valuation",
        "target"},
       "CREATE INDEX IF NOT EXISTS nearbyInfo_sid ON nearbyInfo(sid)"},
  };
  return tables;
}

const TableSchema* tableNamed(std::string_view name) {
  for (const auto& table : schemas()) {
    if (name == table.name) return &table;
  }
  return nullptr;
}

// The table's own spelling of the column, or null.
const char* columnNamed(const TableSchema& table, std::string_view name) {
  for (const char* column : table.columns) {
    if (name == column) return column;
  }
  return nullptr;
}

SqlValue bound(const std::optional<std::string>& text) { return text ? SqlValue(*text) : SqlValue(std::monostate{}); }

SqlValue bound(std::string_view text) { return SqlValue(std::string(text)); }

// One form for every notice time: received pushes give milliseconds with a fraction ("%lf"), pulled lists a
// time stamp in seconds or milliseconds. Whole milliseconds in thirteen digits order as text the way they
// order in time (from 1970 to 2286), and the inbox reads them as milliseconds. A time stamp below 10^11 can
// only be seconds: as milliseconds it would fall in the first three years of 1970. A text that is not a time
// in either form is kept as it came.
std::optional<std::string> storedDate(const std::optional<std::string>& date) {
  if (!date) return date;
  std::optional<double> value = platform::number_text::parseDouble(*date);
  if (!value || !std::isfinite(*value) || *value < 0) return date;
  double milliseconds = *value < 1e11 ? *value * 1000 : *value;
  if (milliseconds >= 1e13) return date;
  char text[32];
  std::snprintf(text, sizeof text, "%013lld", static_cast<long long>(std::floor(milliseconds)));
  return std::string(text);
}

bool markOf(const Row& row, const char* column) { return row.integer(column).value_or(0) != 0; }

PushInfoModel noticeFromRow(const Row& row) {
  PushInfoModel record;
  record.ID = row.text("ID");
  record.LogoUrl = row.text("LogoUrl");
  record.MessageTitle = row.text("MessageTitle");
  record.date = row.text("date");
  record.alert = row.text("alert");
  record.geo = row.text("geo");
  if (row.hasColumn("mid")) record.mid = row.text("mid");
  record.isReading = markOf(row, "Reading");
  record.isDelete = markOf(row, "isDelete");
  return record;
}

NearbyMerchantsModel merchantFromRow(const Row& row) {
  NearbyMerchantsModel record;
  record.sid = row.text("sid");
  record.logo = row.text("logo");
  record.sname = row.text("sname");
  record.businessCircle = row.text("businessCircle");
  record.promotion = row.text("promotion");
  record.servicestar = row.text("servicestar");
  record.categlory = row.text("categlory");
  record.geo = row.text("geo");
  record.valuation = row.text("valuation");
  record.target = row.text("target");
  return record;
}

bool isNoticeTable(const TableSchema* table) {
  return table &&
         (std::string_view(table->name) == kMessageInfo || table->name == std::string_view(kNearbyDiscountInfo));
}

// The notice's row as the table stores it, added. The statements are kept prepared for the connection's life,
// so a list stored in one go prepares each once.
bool insertNotice(Database& db, const PushInfoModel& record, const TableSchema& table) {
  const std::optional<std::string> date = storedDate(record.date);
  if (table.name == std::string_view(kNearbyDiscountInfo)) {
    Statement& insert =
        db.cached("INSERT INTO nearbyDiscountInfo(ID,LogoUrl,MessageTitle,date,alert,geo) VALUES (?,?,?,?,?,?)");
    return insert.bindAll({bound(record.ID), bound(record.LogoUrl), bound(record.MessageTitle), bound(date),
                           bound(record.alert), bound(record.geo)}) &&
           insert.run();
  }
  Statement& insert =
      db.cached("INSERT INTO messageInfo(ID,LogoUrl,MessageTitle,date,alert,geo,mid) VALUES (?,?,?,?,?,?,?)");
  return insert.bindAll({bound(record.ID), bound(record.LogoUrl), bound(record.MessageTitle), bound(date),
                         bound(record.alert), bound(record.geo), bound(record.mid)}) &&
         insert.run();
}

bool updateNotice(Database& db, const PushInfoModel& record, const TableSchema& table) {
  const std::optional<std::string> date = storedDate(record.date);
  const SqlValue reading = int64_t{record.isReading ? 1 : 0};
  const SqlValue deleted = int64_t{record.isDelete ? 1 : 0};
  if (table.name == std::string_view(kNearbyDiscountInfo)) {
    Statement& update = db.cached(
        "UPDATE nearbyDiscountInfo SET LogoUrl = ?, MessageTitle = ?, date = ?, Reading = ?, isDelete = ?, geo = ?, "
        "alert = ? WHERE ID = ?");
    return update.bindAll({bound(record.LogoUrl), bound(record.MessageTitle), bound(date), reading, deleted,
                           bound(record.geo), bound(record.alert), bound(record.ID)}) &&
           update.run();
  }
  Statement& update = db.cached(
      "UPDATE messageInfo SET LogoUrl = ?, MessageTitle = ?, date = ?, Reading = ?, isDelete = ?, geo = ?, mid = ?, "
      "alert = ? WHERE ID = ?");
  return update.bindAll({bound(record.LogoUrl), bound(record.MessageTitle), bound(date), reading, deleted,
                         bound(record.geo), bound(record.mid), bound(record.alert), bound(record.ID)}) &&
         update.run();
}

// The first row with the ID; an empty record when there is none, nothing when the look-up failed.
std::optional<PushInfoModel> noticeWithId(Database& db, std::string_view id, const TableSchema& table) {
  Statement& find = db.cached(std::string("SELECT * FROM ") + table.name + " WHERE ID = ? LIMIT 1");
  if (!find.bindAll({bound(id)})) return std::nullopt;
  auto rows = find.rows();
  if (!rows) return std::nullopt;
  return rows->empty() ? PushInfoModel{} : noticeFromRow(rows->front());
}

// The read and deleted marks of a stored notice.
struct StoredMarks {
  bool reading = false;
  bool deleted = false;
};

// How many IDs one look-up statement asks for, well under SQLite's limit on parameters.
constexpr size_t kIdsPerLookUp = 200;

// The marks of the stored notices that share an ID with one of `records`, by ID: a page is looked up in one
// statement rather than a statement a notice. Where two rows share an ID, the first row's marks count, as a
// single look-up would find it. Nothing when a look-up failed.
std::optional<std::unordered_map<std::string, StoredMarks>> storedMarksOf(Database& db,
                                                                          std::span<const PushInfoModel> records,
                                                                          const TableSchema& table) {
  std::vector<std::string_view> ids;
  ids.reserve(records.size());
  for (const auto& record : records) {
    if (record.ID) ids.push_back(*record.ID);
  }
  std::unordered_map<std::string, StoredMarks> marks;
  for (size_t start = 0; start < ids.size(); start += kIdsPerLookUp) {
    const size_t count = std::min(kIdsPerLookUp, ids.size() - start);
    std::string sql = std::string("SELECT ID, Reading, isDelete FROM ") + table.name + " WHERE ID IN (?";
    for (size_t i = 1; i < count; ++i) sql += ",?";
    sql += ") ORDER BY serial";
    Statement find = db.prepare(sql);
    for (size_t i = 0; i < count; ++i) {
      if (!find.bindText(static_cast<int>(i + 1), ids[start + i])) return std::nullopt;
    }
    for (;;) {
      const Statement::Step step = find.step();
      if (step == Statement::Step::Done) break;
      if (step == Statement::Step::Failed) return std::nullopt;
      const Row row = find.row();
      marks.try_emplace(row.text("ID").value_or(""), StoredMarks{markOf(row, "Reading"), markOf(row, "isDelete")});
    }
  }
  return marks;
}

// Updates the row with the record's ID, keeping its read and deleted marks, or adds the record; `marks` are
// the stored notices' and take in the one added. False when a statement failed.
bool storeNotice(Database& db, const PushInfoModel& record, const TableSchema& table,
                 std::unordered_map<std::string, StoredMarks>& marks) {
  if (record.ID) {
    if (auto stored = marks.find(*record.ID); stored != marks.end()) {
      // A notice that arrives again is the same notice: the user's read and delete marks stay.
      PushInfoModel updated = record;
      updated.isReading = stored->second.reading;
      updated.isDelete = stored->second.deleted;
      return updateNotice(db, updated, table);
    }
  }
  if (!insertNotice(db, record, table)) return false;
  // A second notice with this ID further down the list finds this row, with the columns' default marks.
  if (record.ID) marks.try_emplace(*record.ID, StoredMarks{});
  return true;
}

}  // namespace

DBHelper& DBHelper::instance() { return platform::Process::current().singleton<DBHelper>(); }

DBHelper::DBHelper() : file_(platform::fs::documentsDirectory() / kDatabaseFileName) {}

DBHelper::~DBHelper() = default;

std::optional<std::filesystem::path> DBHelper::damagedFileCopy() const {
  std::lock_guard lock(mutex_);
  return damagedCopy_;
}

bool DBHelper::open() {
  if (db_) return true;
  platform::storage::OpenOptions options;
  options.checkIntegrity = !checked_;
  options.damage = platform::storage::DamageHandling::MoveAsideAndStartFresh;
  platform::storage::OpenReport report;
  db_ = Database::open(file_, options, &report);
  if (!db_) return false;
  checked_ = true;
  if (report.damagedCopy) {
    damagedCopy_ = report.damagedCopy;
    // The fresh file gets its tables now: the next rebuild of them may be a whole app update away.
    for (const auto& table : schemas()) {
      if (db_->execute(table.create)) db_->execute(table.index);
    }
  }
  return true;
}

void DBHelper::close() { db_.reset(); }

bool DBHelper::runChange(const std::string& sql, std::initializer_list<SqlValue> values) {
  if (!open()) return false;
  bool ran = db_->execute(sql, values);
  close();
  return ran;
}

std::optional<long> DBHelper::countOf(const std::string& sql, std::initializer_list<SqlValue> values) {
  if (!open()) return std::nullopt;
  auto rows = db_->query(sql, values);
  close();
  if (!rows || rows->empty()) return std::nullopt;
  return static_cast<long>(rows->front().integer("count").value_or(0));
}

bool DBHelper::createTable(std::string_view statement) {
  std::lock_guard lock(mutex_);
  for (const auto& table : schemas()) {
    if (statement != table.create) continue;
    if (!open()) return false;
    const bool ran = db_->execute(table.create) && db_->execute(table.index);
    close();
    return ran;
  }
  return false;
}

bool DBHelper::dropTable(std::string_view table) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  return t && runChange(std::string("DROP TABLE IF EXISTS ") + t->name, {});
}

bool DBHelper::deleteTableData(std::string_view table) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  return t && runChange(std::string("DELETE FROM ") + t->name, {});
}

bool DBHelper::deleteDataFromTable(std::string_view table, std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  const char* k = t ? columnNamed(*t, key) : nullptr;
  return k && runChange(std::string("DELETE FROM ") + t->name + " WHERE " + k + " = ?", {bound(value)});
}

bool DBHelper::isExistTable(std::string_view table) {
  std::lock_guard lock(mutex_);
  auto n = countOf("SELECT count(*) AS count FROM sqlite_master WHERE type = 'table' AND name = ?", {bound(table)});
  return n.value_or(0) != 0;
}

bool DBHelper::isExistModelWithKeyName(std::string_view key, std::string_view value, std::string_view table) {
  std::lock_guard lock(mutex_);
  auto rows = findDataFromTable(table, key, value);
  return rows && !rows->empty();
}

long DBHelper::findCountByKeyName(std::string_view key, std::string_view value, std::string_view table) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  const char* k = t ? columnNamed(*t, key) : nullptr;
  if (!k) return 0;
  return countOf(std::string("SELECT count(*) AS count FROM ") + t->name + " WHERE " + k + " = ?", {bound(value)})
      .value_or(0);
}

std::optional<std::string> DBHelper::findMaxValueFromTable(std::string_view table, std::string_view key) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  const char* k = t ? columnNamed(*t, key) : nullptr;
  if (!k || !open()) return std::nullopt;
  auto rows = db_->query(std::string("SELECT MAX(") + k + ") AS MaxId FROM " + t->name);
  if (!rows || rows->empty()) return std::nullopt;
  return rows->front().text("MaxId");
}

std::optional<std::vector<Row>> DBHelper::findDataFromTable(std::string_view table) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  if (!t || !open()) return std::nullopt;
  return db_->query(std::string("SELECT * FROM ") + t->name);
}

std::optional<std::vector<Row>> DBHelper::findDataFromTable(std::string_view table, std::string_view key,
                                                            std::string_view value) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  const char* k = t ? columnNamed(*t, key) : nullptr;
  if (!k || !open()) return std::nullopt;
  return db_->query(std::string("SELECT * FROM ") + t->name + " WHERE " + k + " = ?", {bound(value)});
}

bool DBHelper::createPushInfoTable() { return createTable(kCreateMessageInfo); }
bool DBHelper::createPromotionTable() { return createTable(kCreateNearbyDiscountInfo); }
bool DBHelper::createNearbyTable() { return createTable(kCreateNearbyInfo); }

void DBHelper::upgradeDB() {
  std::lock_guard lock(mutex_);
  if (!open()) return;
  {
    // One journalled commit instead of one per statement; a step that fails leaves every table as it was.
    Transaction transaction(*db_, TransactionKind::Immediate);
    bool ran = transaction.isActive();
    for (const auto& table : schemas()) ran = ran && db_->execute(std::string("DROP TABLE IF EXISTS ") + table.name);
    for (const auto& table : schemas()) ran = ran && db_->execute(table.create) && db_->execute(table.index);
    if (ran) transaction.commit();
  }
  close();
}

void DBHelper::insertOrUpdatePushInfo(const PushInfoModel& record, std::string_view table) {
  insertOrUpdatePushInfoList(std::span(&record, 1), table);
}

bool DBHelper::insertOrUpdatePushInfoList(std::span<const PushInfoModel> records, std::string_view table) {
  // The lock is held for the whole list: another thread's operation waits until the list is in or not.
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  if (!isNoticeTable(t) || !open()) return false;
  bool stored = false;
  {
    // Immediate: no other connection writes between a notice's look-up and its write.
    Transaction transaction(*db_, TransactionKind::Immediate);
    stored = transaction.isActive();
    auto marks = stored ? storedMarksOf(*db_, records, *t) : std::nullopt;
    stored = marks.has_value();
    for (const auto& record : records) {
      stored = stored && storeNotice(*db_, record, *t, *marks);
      if (!stored) break;
    }
    stored = stored && transaction.commit();
  }
  close();
  return stored;
}

bool DBHelper::insertPushInfo(const PushInfoModel& record, std::string_view table) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  return isNoticeTable(t) && open() && insertNotice(*db_, record, *t);
}

bool DBHelper::updatePushInfo(const PushInfoModel& record, std::string_view table) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  return isNoticeTable(t) && record.ID && open() && updateNotice(*db_, record, *t);
}

PushInfoModel DBHelper::findPushInfoById(std::string_view id, std::string_view table) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  if (!isNoticeTable(t) || !open()) return PushInfoModel{};
  return noticeWithId(*db_, id, *t).value_or(PushInfoModel{});
}

std::vector<PushInfoModel> DBHelper::noticesOf(std::string_view table) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  if (!t || !open()) return {};
  // Stored times first, newest first; a date that was not a time when it came has no place among them.
  auto rows = db_->query(std::string("SELECT * FROM ") + t->name +
                         " WHERE isDelete = 0 OR isDelete IS NULL"
                         " ORDER BY (length(date) = 13 AND date NOT GLOB '*[^0-9]*') DESC, date DESC, serial ASC");
  std::vector<PushInfoModel> notices;
  if (!rows) return notices;
  for (const auto& row : *rows) notices.push_back(noticeFromRow(row));
  return notices;
}

std::vector<PushInfoModel> DBHelper::getAllPushMessage() { return noticesOf(kMessageInfo); }

std::vector<PushInfoModel> DBHelper::getAllDiscountMesage() { return noticesOf(kNearbyDiscountInfo); }

std::optional<std::string> DBHelper::getMaxPushInfoId() {
  std::lock_guard lock(mutex_);
  if (!open()) return std::nullopt;
  // Whole numbers of any length compare as numbers when their leading zeros are dropped: the longer is the
  // greater, and among equal lengths the text order is the numeric order.
  auto rows = db_->query(
      "SELECT mid FROM messageInfo WHERE mid <> '' AND mid NOT GLOB '*[^0-9]*' "
      "ORDER BY length(ltrim(mid, '0')) DESC, ltrim(mid, '0') DESC LIMIT 1");
  if (!rows || rows->empty()) return std::nullopt;
  return rows->front().text("mid");
}

long DBHelper::getUnreadPushInfoCount() {
  std::lock_guard lock(mutex_);
  return countOf("SELECT count(*) AS count FROM messageInfo WHERE Reading = 0 AND (isDelete = 0 OR isDelete IS NULL)",
                 {})
      .value_or(0);
}

long DBHelper::getUnreadPromotionInfoCount() {
  std::lock_guard lock(mutex_);
  return countOf(
             "SELECT count(*) AS count FROM nearbyDiscountInfo WHERE Reading = 0 AND (isDelete = 0 OR isDelete IS "
             "NULL)",
             {})
      .value_or(0);
}

bool DBHelper::maskMessageAsRead(std::string_view table, std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  const char* k = t ? columnNamed(*t, key) : nullptr;
  return isNoticeTable(t) && k &&
         runChange(std::string("UPDATE ") + t->name + " SET Reading = 1 WHERE " + k + " = ?", {bound(value)});
}

bool DBHelper::maskMessageAsDelete(std::string_view table, std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  const TableSchema* t = tableNamed(table);
  const char* k = t ? columnNamed(*t, key) : nullptr;
  return isNoticeTable(t) && k &&
         runChange(std::string("UPDATE ") + t->name + " SET isDelete = 1 WHERE " + k + " = ?", {bound(value)});
}

bool DBHelper::deleteData(const PushInfoModel& record) {
  std::lock_guard lock(mutex_);
  return record.ID && deleteDataFromTable(kMessageInfo, "ID", *record.ID);
}

void DBHelper::insertOrUpdateNearbyInfo(const NearbyMerchantsModel& record, std::string_view table) {
  std::lock_guard lock(mutex_);
  if (table != kNearbyInfo || !open()) return;
  NearbyMerchantsModel stored = findNearbyMerchantsInfoById(record.sid.value_or(""), table);
  if (record.sid && stored.sid) {
    updateNearbyInfo(record, table);
  } else {
    insertNearbyInfo(record);
  }
  close();
}

bool DBHelper::insertNearbyInfo(const NearbyMerchantsModel& record) {
  std::lock_guard lock(mutex_);
  if (!open()) return false;
  return db_->execute(
      "INSERT INTO nearbyInfo(sid,logo,sname,businessCircle,promotion,servicestar,categlory,geo,valuation,target) "
      "VALUES (?,?,?,?,?,?,?,?,?,?)",
      {bound(record.sid), bound(record.logo), bound(record.sname), bound(record.businessCircle),
       bound(record.promotion), bound(record.servicestar), bound(record.categlory), bound(record.geo),
       bound(record.valuation), bound(record.target)});
}

bool DBHelper::updateNearbyInfo(const NearbyMerchantsModel& record, std::string_view table) {
  std::lock_guard lock(mutex_);
  if (table != kNearbyInfo || !record.sid || !open()) return false;
  return db_->execute(
      "UPDATE nearbyInfo SET logo = ?, sname = ?, businessCircle = ?, promotion = ?, servicestar = ?, categlory = ?, "
      "geo = ?, valuation = ?, target = ? WHERE sid = ?",
      {bound(record.logo), bound(record.sname), bound(record.businessCircle), bound(record.promotion),
       bound(record.servicestar), bound(record.categlory), bound(record.geo), bound(record.valuation),
       bound(record.target), bound(record.sid)});
}

void DBHelper::updateNearbyInfo(const NearbyMerchantsModel& record) {
  std::lock_guard lock(mutex_);
  if (!open()) return;
  insertNearbyInfo(record);
  close();
}

NearbyMerchantsModel DBHelper::findNearbyMerchantsInfoById(std::string_view sid, std::string_view table) {
  std::lock_guard lock(mutex_);
  auto rows = findDataFromTable(table, "sid", sid);
  if (!rows || rows->empty()) return NearbyMerchantsModel{};
  return merchantFromRow(rows->front());
}

std::vector<NearbyMerchantsModel> DBHelper::getAllNearbyMessage() {
  std::lock_guard lock(mutex_);
  std::vector<NearbyMerchantsModel> merchants;
  if (!open()) return merchants;
  auto rows = db_->query("SELECT * FROM nearbyInfo ORDER BY serial ASC");
  if (!rows) return merchants;
  for (const auto& row : *rows) merchants.push_back(merchantFromRow(row));
  return merchants;
}
