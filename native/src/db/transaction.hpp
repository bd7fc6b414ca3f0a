#pragma once

#include <type_traits>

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

} // namespace tessary::db
