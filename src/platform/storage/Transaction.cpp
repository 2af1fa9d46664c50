#include "platform/storage/Transaction.h"

namespace platform::storage {

Transaction::Transaction(Database& database, TransactionKind kind) : database_(database) {
  active_ = kind == TransactionKind::Immediate ? database_.beginImmediate() : database_.begin();
}

Transaction::~Transaction() { rollback(); }

bool Transaction::commit() {
  if (!active_) return false;
  active_ = false;
  if (database_.commit()) return true;
  // A failed COMMIT may leave the transaction open (a busy reader); it must not stay open behind our back.
  if (database_.inTransaction()) database_.rollback();
  return false;
}

void Transaction::rollback() {
  if (!active_) return;
  active_ = false;
  database_.rollback();
}

}  // namespace platform::storage
