#pragma once

#include "platform/storage/Database.h"

namespace platform::storage {

enum class TransactionKind { Deferred, Immediate };

// A transaction that rolls back unless committed. Same thread as its database.
class Transaction {
 public:
  explicit Transaction(Database& database, TransactionKind kind = TransactionKind::Deferred);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // False when BEGIN failed; nothing then runs inside a transaction.
  bool isActive() const { return active_; }
  // True when the changes were committed.
  bool commit();
  void rollback();

 private:
  Database& database_;
  bool active_ = false;
};

}  // namespace platform::storage
