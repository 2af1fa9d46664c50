#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/network/NearbyMerchantsModel.h"
#include "core/storage/PushInfoModel.h"
#include "platform/storage/Row.h"

namespace platform {
class Process;
}
namespace platform::storage {
class Database;
}

// The pushed-message and merchant-cache database: "dataBase.sqlite" in Documents with the tables
// "messageInfo" (pushed notices), "nearbyDiscountInfo" (nearby-discount notices) and "nearbyInfo" (the
// merchant cache).
//
// Every operation opens the database (opening an open one does nothing); changes and counts close it
// afterwards, reads that hand back rows leave it open until the next closing operation. The tables exist once
// upgradeDB or the create operations have run.
//
// Table and column names given to the operations must be those of the three tables: an unknown name makes the
// operation fail (NO, 0, none) without running anything, and every value is a bound parameter, so no text a
// notice or a merchant carries can change a statement.
//
// A file found damaged at the first open of a run is kept beside it ("dataBase.sqlite.damaged") and an empty
// database with the three tables started; the console says so and damagedFileCopy() tells where it went.
//
// Any thread: each operation holds the helper's lock for its whole length, so the main thread and the push
// pull's background look-up never use the database at the same time.
class DBHelper {
 public:
  static DBHelper& instance();
  ~DBHelper();

  // General operations.
  // Runs one of the three tables' CREATE statements, given word for word; any other text is refused.
  bool createTable(std::string_view statement);
  bool dropTable(std::string_view table);
  bool deleteTableData(std::string_view table);
  bool deleteDataFromTable(std::string_view table, std::string_view key, std::string_view value);
  bool isExistTable(std::string_view table);
  bool isExistModelWithKeyName(std::string_view key, std::string_view value, std::string_view table);
  // 0 when no row, the database cannot be opened or the statement fails.
  long findCountByKeyName(std::string_view key, std::string_view value, std::string_view table);
  // The text of MAX(key); none on an empty table.
  std::optional<std::string> findMaxValueFromTable(std::string_view table, std::string_view key);
  // Every row (of the table, or whose key column equals the value); none when the database cannot be opened
  // or the statement fails.
  std::optional<std::vector<platform::storage::Row>> findDataFromTable(std::string_view table);
  std::optional<std::vector<platform::storage::Row>> findDataFromTable(std::string_view table, std::string_view key,
                                                                       std::string_view value);

  // Table set-up.
  bool createPushInfoTable();
  bool createPromotionTable();
  bool createNearbyTable();
  // Drops the three tables and creates them again: every stored notice and cached merchant is gone. All in one
  // transaction: when a step fails, every table stays as it was.
  void upgradeDB();

  // Pushed notices; `table` is "messageInfo" or "nearbyDiscountInfo".
  // Updates the row with the record's ID, which keeps its read and deleted marks, or adds the record.
  void insertOrUpdatePushInfo(const PushInfoModel& record, std::string_view table);
  // Stores each record as insertOrUpdatePushInfo does, in list order, in one transaction: when one of them
  // cannot be stored, none is and the table stays as it was. False then, and for a table that is not a notice
  // table or a database that cannot be opened.
  bool insertOrUpdatePushInfoList(std::span<const PushInfoModel> records, std::string_view table);
  bool insertPushInfo(const PushInfoModel& record, std::string_view table);
  // Rewrites every column of the row with the record's ID from the record, both marks included.
  bool updatePushInfo(const PushInfoModel& record, std::string_view table);
  // The first row with that ID, or an empty record (ID none).
  PushInfoModel findPushInfoById(std::string_view id, std::string_view table);
  // The notices not deleted, newest first (ties in table order; dates that are not times last).
  std::vector<PushInfoModel> getAllPushMessage();
  std::vector<PushInfoModel> getAllDiscountMesage();
  // The numerically greatest list id of "messageInfo" ("10" is greater than "9"); none when no row holds a
  // list id that is a whole number.
  std::optional<std::string> getMaxPushInfoId();
  // Notices neither read nor deleted.
  long getUnreadPushInfoCount();
  long getUnreadPromotionInfoCount();
  bool maskMessageAsRead(std::string_view table, std::string_view key, std::string_view value);
  bool maskMessageAsDelete(std::string_view table, std::string_view key, std::string_view value);
  // Removes the record's row from "messageInfo"; NO for a record without an ID.
  bool deleteData(const PushInfoModel& record);

  // Merchant cache; `table` is "nearbyInfo".
  // Rewrites the row with the record's sid, or adds the record.
  void insertOrUpdateNearbyInfo(const NearbyMerchantsModel& record, std::string_view table);
  bool insertNearbyInfo(const NearbyMerchantsModel& record);
  bool updateNearbyInfo(const NearbyMerchantsModel& record, std::string_view table);
  // Adds the record without looking for its sid.
  void updateNearbyInfo(const NearbyMerchantsModel& record);
  // The first row with that sid, or an empty record.
  NearbyMerchantsModel findNearbyMerchantsInfoById(std::string_view sid, std::string_view table);
  // Every cached merchant, in table order.
  std::vector<NearbyMerchantsModel> getAllNearbyMessage();

  const std::filesystem::path& filePath() const { return file_; }
  // Where a damaged file found at open was kept; none when there was none.
  std::optional<std::filesystem::path> damagedFileCopy() const;

 private:
  friend class platform::Process;
  DBHelper();

  bool open();
  void close();
  bool runChange(const std::string& sql, std::initializer_list<platform::storage::SqlValue> values);
  std::optional<long> countOf(const std::string& sql, std::initializer_list<platform::storage::SqlValue> values);
  std::vector<PushInfoModel> noticesOf(std::string_view table);

  std::filesystem::path file_;
  mutable std::recursive_mutex mutex_;
  std::unique_ptr<platform::storage::Database> db_;
  bool checked_ = false;  // the whole file has been checked once this run
  std::optional<std::filesystem::path> damagedCopy_;
};
