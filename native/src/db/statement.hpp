#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace tessary::db {

class StatementCache;

// The storage class of a column value in the current row.
enum class ColumnType { Integer, Real, Text, Blob, Null };

// One compiled SQL statement. Parameters are bound by number (?1 is index 1); columns of the current row
// are read by position (the first column is 0). Errors carry SQLite's own message.
//
// A statement taken from a connection's cache goes back to it when destroyed (reset, bindings cleared);
// any other statement is finalised. A statement must be used on its connection's thread only.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    VoidResult bind_null(int index);
    template <std::integral T> VoidResult bind(int index, T value) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (value > static_cast<T>(INT64_MAX)) return fail("integer too large for SQLite");
        }
        return bind_int64(index, static_cast<std::int64_t>(value));
    }
    template <std::floating_point T> VoidResult bind(int index, T value) {
        return bind_double(index, static_cast<double>(value));
    }
    VoidResult bind(int index, std::string_view text);
    VoidResult bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    VoidResult bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    VoidResult bind(int index, std::nullptr_t) { return bind_null(index); }
    template <class T> VoidResult bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bind_null(index);
    }
    VoidResult bind_blob(int index, std::span<const std::uint8_t> bytes);
    VoidResult bind_int64(int index, std::int64_t value);
    VoidResult bind_double(int index, double value);

    // Binds the arguments to ?1, ?2, ... in order.
    template <class... Args> VoidResult bind_all(const Args&... args) {
        int index = 0;
        VoidResult result;
        ((result = result ? bind(++index, args) : result), ...);
        return result;
    }

    // Advances to the next row: true when a row is ready, false when the statement has finished.
    Result<bool> step();
    // Runs the statement to its end, passing over any rows; gives the rows changed by it.
    Result<std::int64_t> execute();
    // Makes the statement ready to run again; bindings stay.
    void reset() noexcept;
    void clear_bindings() noexcept;

    int column_count() const noexcept;
    std::string column_name(int column) const;
    ColumnType column_type(int column) const noexcept;
    bool column_is_null(int column) const noexcept { return column_type(column) == ColumnType::Null; }
    std::int64_t column_int64(int column) const noexcept;
    double column_double(int column) const noexcept;
    std::string column_text(int column) const;
    std::vector<std::uint8_t> column_blob(int column) const;
    std::optional<std::int64_t> column_optional_int64(int column) const noexcept;
    std::optional<double> column_optional_double(int column) const noexcept;
    std::optional<std::string> column_optional_text(int column) const;

    std::string_view sql() const noexcept { return sql_; }
    sqlite3_stmt* handle() const noexcept { return stmt_; }

private:
    friend class Connection;
    friend class StatementCache;
    Statement(sqlite3* db, sqlite3_stmt* stmt, std::string sql, std::weak_ptr<StatementCache> home);
    VoidResult check_bind(int rc) const;
    void release() noexcept;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::string sql_;
    std::weak_ptr<StatementCache> home_; // empty: finalised on destruction
};

} // namespace tessary::db
