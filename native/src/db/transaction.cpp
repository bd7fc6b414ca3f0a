#include "db/transaction.hpp"

#include <fmt/format.h>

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

Result<Savepoint> Savepoint::begin(Connection& connection, std::string_view name) {
    TRY_VOID(connection.execute_batch(fmt::format("SAVEPOINT {}", name)));
    return Savepoint(connection, name);
}

Savepoint::~Savepoint() {
    if (connection_ != nullptr) (void)rollback();
}

VoidResult Savepoint::release() {
    Connection* connection = std::exchange(connection_, nullptr);
    if (connection == nullptr) return {};
    auto released = connection->execute_batch(fmt::format("RELEASE {}", name_));
    // A RELEASE that fails (the outermost one meeting SQLITE_BUSY at its commit) leaves the savepoint
    // open; undo it so nothing lingers.
    if (!released && !connection->is_autocommit()) {
        (void)connection->execute_batch(fmt::format("ROLLBACK TO {0}; RELEASE {0}", name_));
    }
    return released;
}

VoidResult Savepoint::rollback() {
    Connection* connection = std::exchange(connection_, nullptr);
    if (connection == nullptr) return {};
    // SQLite may already have rolled the whole transaction back on its own; then the savepoint is gone.
    if (connection->is_autocommit()) return {};
    // ROLLBACK TO keeps the savepoint open; RELEASE then ends it without undoing anything more.
    return connection->execute_batch(fmt::format("ROLLBACK TO {0}; RELEASE {0}", name_));
}

} // namespace tessary::db
