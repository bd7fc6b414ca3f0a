/*
 * Wraps one compiled SQLite statement: values are bound, step() walks the rows, and the column
 * readers copy data out of the current row. Binding and stepping failures become text through
 * sqlite_error_text, read from the connection handle straight after the failing call. SQLite
 * refuses new bindings on a statement that is mid-run, so it must be reset first; execute() and a
 * failed step() do that themselves, while a caller looping over step() calls reset().
 */
#include "db/statement.hpp"

#include <sqlite3.h>

#include "db/sqlite_error.hpp"
#include "db/statement_cache.hpp"

namespace tessary::db {

Statement::Statement(sqlite3* db, sqlite3_stmt* stmt, std::string sql, std::weak_ptr<StatementCache> home)
    : db_(db), stmt_(stmt), sql_(std::move(sql)), home_(std::move(home)) {}

// Nulling the source's stmt_ leaves its destructor nothing to release, so one handle never has two
// owners.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)),
      sql_(std::move(other.sql_)), home_(std::move(other.home_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // The present handle has to go first, while sql_ and home_ still describe it; the lines
        // below overwrite all three.
        release();
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        sql_ = std::move(other.sql_);
        home_ = std::move(other.home_);
    }
    return *this;
}

Statement::~Statement() {
    release();
}

void Statement::release() noexcept {
    if (stmt_ == nullptr) return;
    // Clearing stmt_ before handing the handle on turns a repeated release() into a no-op.
    sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
    // lock() fails when the statement never had a cache or has outlived it; the handle is then
    // finalised here.
    if (auto cache = home_.lock()) {
        cache->give_back(std::move(sql_), stmt);
    } else {
        sqlite3_finalize(stmt);
    }
}

VoidResult Statement::check_bind(int rc) const {
    if (rc == SQLITE_OK) return {};
    return fail(sqlite_error_text(db_, rc));
}

VoidResult Statement::bind_null(int index) {
    return check_bind(sqlite3_bind_null(stmt_, index));
}

VoidResult Statement::bind_int64(int index, std::int64_t value) {
    return check_bind(sqlite3_bind_int64(stmt_, index, value));
}

VoidResult Statement::bind_double(int index, double value) {
    return check_bind(sqlite3_bind_double(stmt_, index, value));
}

VoidResult Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may end
    // afterwards. The explicit length means no terminating NUL is needed.
    return check_bind(
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

VoidResult Statement::bind_blob(int index, std::span<const std::uint8_t> bytes) {
    // A zero-length blob is still a blob, not NULL: SQLite needs a non-null pointer for that.
    static const std::uint8_t empty = 0;
    const void* data = bytes.empty() ? &empty : bytes.data();
    return check_bind(sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT));
}

Result<bool> Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is built before the reset because a further call on the connection can replace
    // it.
    std::string message = sqlite_error_text(db_, rc);
    sqlite3_reset(stmt_);
    return fail(std::move(message));
}

Result<std::int64_t> Statement::execute() {
    // Rows are discarded. A failing step() has already reset the statement, so only the successful
    // path needs the reset below.
    while (TRY(step())) {
    }
    std::int64_t changed = sqlite3_changes64(db_);
    sqlite3_reset(stmt_);
    return changed;
}

void Statement::reset() noexcept {
    sqlite3_reset(stmt_);
}

void Statement::clear_bindings() noexcept {
    // Sets every parameter back to NULL, which sqlite3_reset alone does not do.
    sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const noexcept {
    return sqlite3_column_count(stmt_);
}

std::string Statement::column_name(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    // SQLite gives a null pointer for a column out of range or when memory runs out; both read as
    // an empty name.
    return name ? std::string(name) : std::string();
}

ColumnType Statement::column_type(int column) const noexcept {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return ColumnType::Integer;
    case SQLITE_FLOAT:
        return ColumnType::Real;
    case SQLITE_TEXT:
        return ColumnType::Text;
    case SQLITE_BLOB:
        return ColumnType::Blob;
    default:
        return ColumnType::Null;
    }
}

std::int64_t Statement::column_int64(int column) const noexcept {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::column_double(int column) const noexcept {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::column_text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (text == nullptr) return {};
    // The byte count is asked for after the text, so it measures the UTF-8 form just produced.
    // Using it keeps text beyond an embedded NUL.
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::vector<std::uint8_t> Statement::column_blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    // SQLite returns null for a zero-length blob as well as for NULL, so both give an empty
    // vector; column_type tells them apart.
    if (data == nullptr) return {};
    return std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(stmt_, column));
}

std::optional<std::int64_t> Statement::column_optional_int64(int column) const noexcept {
    // The plain reader would turn NULL into 0, so the type is checked first, before any conversion
    // can disturb it.
    if (column_is_null(column)) return std::nullopt;
    return column_int64(column);
}

std::optional<double> Statement::column_optional_double(int column) const noexcept {
    if (column_is_null(column)) return std::nullopt;
    return column_double(column);
}

std::optional<std::string> Statement::column_optional_text(int column) const {
    if (column_is_null(column)) return std::nullopt;
    return column_text(column);
}

} // namespace tessary::db
