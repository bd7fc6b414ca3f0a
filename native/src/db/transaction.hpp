#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/result.hpp"
#include "db/connection.hpp"

namespace tessary::db {

enum class TransactionBehavior { Deferred, Immediate, Exclusive };

// An open transaction on a connection. It ends with commit() or rollback(); one still open when
// destroyed (an error path or a panic) is rolled back.
class Transaction {
public:
    static Result<Transaction> begin(Connection& connection,
                                     TransactionBehavior behavior = TransactionBehavior::Deferred);

    Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    VoidResult commit();
    VoidResult rollback();

private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}
    Connection* connection_; // nullptr once ended
};

// Runs body() (which gives a Result) inside one deferred transaction: COMMIT when it succeeds, ROLLBACK
// when it fails. A failing COMMIT is the call's error.
template <class Body> auto in_transaction(Connection& connection, Body&& body) -> std::invoke_result_t<Body> {
    auto transaction = TRY(Transaction::begin(connection));
    auto result = body();
    if (!result) {
        (void)transaction.rollback();
        return result;
    }
    TRY_VOID(transaction.commit());
    return result;
}

// A named savepoint: nested inside the connection's open transaction, or, when there is none, a
// transaction of its own. It ends with release() or rollback(); one still open when destroyed is rolled
// back. Rolling back undoes exactly what ran since the savepoint, whatever the caller did before it.
class Savepoint {
public:
    // The name is written into the SQL as it stands: a fixed identifier of the caller, never data.
    static Result<Savepoint> begin(Connection& connection, std::string_view name);

    Savepoint(Savepoint&& other) noexcept
        : connection_(std::exchange(other.connection_, nullptr)), name_(std::move(other.name_)) {}
    Savepoint& operator=(Savepoint&&) = delete;
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();

    VoidResult release();
    VoidResult rollback();

private:
    Savepoint(Connection& connection, std::string_view name) : connection_(&connection), name_(name) {}
    Connection* connection_; // nullptr once ended
    std::string name_;
};

// Runs body() inside a savepoint: released when it succeeds, rolled back to (and released) when it fails.
template <class Body>
auto in_savepoint(Connection& connection, std::string_view name, Body&& body) -> std::invoke_result_t<Body> {
    auto savepoint = TRY(Savepoint::begin(connection, name));
    auto result = body();
    if (!result) {
        (void)savepoint.rollback();
        return result;
    }
    TRY_VOID(savepoint.release());
    return result;
}

} // namespace tessary::db
