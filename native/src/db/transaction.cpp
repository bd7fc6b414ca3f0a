#include "db/transaction.hpp"

namespace tessary::db {

Result<Transaction> Transaction::begin(Connection& connection, TransactionBehavior behavior) {
    switch (behavior) {
    case TransactionBehavior::Deferred:
        TRY_VOID(connection.execute_batch("BEGIN DEFERRED"));
        break;
    case TransactionBehavior::Immediate:
        TRY_VOID(connection.execute_batch("BEGIN IMMEDIATE"));
        break;
    case TransactionBehavior::Exclusive:
        TRY_VOID(connection.execute_batch("BEGIN EXCLUSIVE"));
        break;
    }
    return Transaction(connection);
}

Transaction::~Transaction() {
    if (connection_ != nullptr) (void)rollback();
}

VoidResult Transaction::commit() {
    Connection* connection = std::exchange(connection_, nullptr);
    if (connection == nullptr) return {};
    auto committed = connection->execute_batch("COMMIT");
    // A COMMIT that fails (SQLITE_BUSY, say) leaves the transaction open; end it so nothing lingers.
    if (!committed && !connection->is_autocommit()) (void)connection->execute_batch("ROLLBACK");
    return committed;
}

VoidResult Transaction::rollback() {
    Connection* connection = std::exchange(connection_, nullptr);
    if (connection == nullptr) return {};
    // SQLite may already have rolled back on its own (after SQLITE_FULL, say); then there is nothing to end.
    if (connection->is_autocommit()) return {};
    return connection->execute_batch("ROLLBACK");
}

} // namespace tessary::db
