#include "db/connection.hpp"

#include <system_error>

#include <fmt/format.h>
#include <sqlite3.h>

#include "db/fold.hpp"
#include "db/sqlite_error.hpp"
#include "db/statement_cache.hpp"

namespace tessary::db {

void Connection::Closer::operator()(sqlite3* db) const noexcept {
    // close_v2 defers the close while a statement handed out by this connection is still alive.
    sqlite3_close_v2(db);
}

Connection::Connection(sqlite3* db)
    : db_(db), cache_(std::make_shared<StatementCache>(DEFAULT_STATEMENT_CACHE_CAPACITY)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::move(other.db_);
        cache_ = std::move(other.cache_);
    }
    return *this;
}

Connection::~Connection() {
    close();
}

void Connection::close() noexcept {
    if (cache_) cache_->clear();
    cache_.reset();
    db_.reset();
}

Result<Connection> Connection::open(const std::filesystem::path& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = sqlite_error_text(raw, rc);
        sqlite3_close_v2(raw);
        return fail(std::move(message));
    }
    sqlite3_extended_result_codes(raw, 1);
    return Connection(raw);
}

VoidResult Connection::execute_batch(std::string_view sql) {
    // sqlite3_exec needs a terminated text; the copy is small next to the work it runs.
    std::string text(sql);
    char* message = nullptr;
    int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK) return {};
    std::string error = message != nullptr && *message != '\0' ? message : sqlite_error_text(db_.get(), rc);
    sqlite3_free(message);
    return fail(std::move(error));
}

Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        DbError error = error_from_handle(db_.get(), rc);
        // Where the engine names the byte at which it gave up, the text says so with the statement.
        int offset = sqlite3_error_offset(db_.get());
        if ((rc & 0xff) == SQLITE_ERROR && offset >= 0) {
            error.kind = DbErrorKind::SqlInputError;
            error.text = std::string(sql);
            error.index = offset;
        }
        return fail(error_to_string(error));
    }
    if (stmt == nullptr) return fail("not an SQL statement (empty text)");
    // A second statement would silently never run; that is a caller's mistake worth stopping at.
    std::string_view rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
    if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
        sqlite3_finalize(stmt);
        return fail(error_to_string(DbError{.kind = DbErrorKind::MultipleStatement}));
    }
    return Statement(db_.get(), stmt, std::string(sql), {});
}

Result<Statement> Connection::prepare_cached(std::string_view sql) {
    if (sqlite3_stmt* cached = cache_->take(sql))
        return Statement(db_.get(), cached, std::string(sql), cache_);
    Statement fresh = TRY(prepare(sql));
    fresh.home_ = cache_;
    return fresh;
}

void Connection::set_prepared_statement_cache_capacity(std::size_t capacity) {
    cache_->set_capacity(capacity);
}

std::size_t Connection::prepared_statement_cache_capacity() const noexcept {
    return cache_->capacity();
}

std::size_t Connection::cached_statement_count() const noexcept {
    return cache_->size();
}

void Connection::flush_prepared_statement_cache() {
    cache_->clear();
}

VoidResult Connection::set_busy_timeout(int milliseconds) {
    int rc = sqlite3_busy_timeout(db_.get(), milliseconds);
    if (rc != SQLITE_OK) return fail(sqlite_error_text(db_.get(), rc));
    return {};
}

std::string Connection::error_message() const {
    return sqlite_error_text(db_.get(), sqlite3_extended_errcode(db_.get()));
}

std::int64_t Connection::changes() const noexcept {
    return sqlite3_changes64(db_.get());
}

std::int64_t Connection::last_insert_rowid() const noexcept {
    return sqlite3_last_insert_rowid(db_.get());
}

bool Connection::is_autocommit() const noexcept {
    return sqlite3_get_autocommit(db_.get()) != 0;
}

namespace {

VoidResult size_for_large_save(Connection& connection) {
    TRY_VOID(connection.execute_batch(fmt::format("PRAGMA mmap_size = {}", MMAP_SIZE_BYTES)));
    return connection.execute_batch(fmt::format("PRAGMA cache_size = -{}", PAGE_CACHE_KIB));
}

} // namespace

VoidResult configure_rw_connection(Connection& connection) {
    // The wait comes first: switching the journal mode reads the file, and another connection of the
    // program may hold it for a moment (a schema update, a checkpoint).
    TRY_VOID(connection.set_busy_timeout(BUSY_TIMEOUT_MS));
    // A database that cannot use WAL (in memory, say) keeps its journal mode; SQLite reports no error.
    TRY_VOID(connection.execute_batch("PRAGMA journal_mode = WAL"));
    TRY_VOID(connection.execute_batch("PRAGMA synchronous = NORMAL"));
    TRY_VOID(connection.execute_batch("PRAGMA foreign_keys = ON"));
    TRY_VOID(connection.execute_batch("PRAGMA temp_store = MEMORY"));
    TRY_VOID(size_for_large_save(connection));
    connection.set_prepared_statement_cache_capacity(RW_STATEMENT_CACHE_CAPACITY);
    return {};
}

namespace {

// A database file of the program is never reached through a link: SQLite is told to follow none, and
// refuses the open when the file (or its journal) is one. The folders above it may be links (a home
// folder kept elsewhere is common), so the file's folder is resolved first; a folder that cannot be
// resolved is left as named, and the open reports what is wrong with it.
std::filesystem::path with_resolved_folder(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty() || text == ":memory:" || text.starts_with("file:")) return path;
    std::error_code ec;
    auto folder = std::filesystem::canonical(path.has_parent_path() ? path.parent_path() : ".", ec);
    if (ec) return path;
    return folder / path.filename();
}

} // namespace

Result<Connection> open_rw_connection(const std::filesystem::path& path) {
    auto connection = TRY(Connection::open(with_resolved_folder(path),
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                               SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW));
    TRY_VOID(configure_rw_connection(connection));
    if (int rc = register_fmt_fold(connection.handle()); rc != SQLITE_OK) {
        return fail(sqlite_error_text(connection.handle(), rc));
    }
    return connection;
}

Result<Connection> open_ro_connection(const std::filesystem::path& path) {
    auto connection =
        TRY(Connection::open(with_resolved_folder(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI |
                                                             SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW));
    TRY_VOID(connection.set_busy_timeout(BUSY_TIMEOUT_MS));
    TRY_VOID(size_for_large_save(connection));
    if (int rc = register_fmt_fold(connection.handle()); rc != SQLITE_OK) {
        return fail(sqlite_error_text(connection.handle(), rc));
    }
    return connection;
}

} // namespace tessary::db
