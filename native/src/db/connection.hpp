#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "db/statement.hpp"

struct sqlite3;

namespace tessary::db {

// Read-write connections keep this many compiled statements; read-only ones keep the default.
inline constexpr std::size_t RW_STATEMENT_CACHE_CAPACITY = 64;
inline constexpr std::size_t DEFAULT_STATEMENT_CACHE_CAPACITY = 16;
inline constexpr int BUSY_TIMEOUT_MS = 3000;
// A save of a whole game's players is about a gigabyte: both connections of a save map the file into
// memory (reads then come from the system's file cache without a copy per page) and keep a page cache
// large enough for the indexes a search walks, so that a search does not read the same pages again.
// The map is SQLite's largest by default; the cache is in KiB, as SQLite's negative cache_size.
inline constexpr std::int64_t MMAP_SIZE_BYTES = 2'147'418'112;
inline constexpr std::int64_t PAGE_CACHE_KIB = 65'536;

// One SQLite database handle with its prepared-statement cache. It has exactly one owner at a time (a
// managed state behind its mutex, or the task that opened it) and must never be used by two threads at
// once: handles are opened without SQLite's own mutex. Destroying the owner closes the database.
class Connection {
public:
    // Opens a database with the given SQLITE_OPEN_* flags and extended result codes on; nothing else is
    // configured. Errors are SQLite's message for the open.
    static Result<Connection> open(const std::filesystem::path& path, int flags);

    Connection(Connection&& other) noexcept = default;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Runs every statement of an SQL text, without parameters; rows are passed over.
    VoidResult execute_batch(std::string_view sql);
    // Prepares, binds ?1.. to the arguments, runs to the end; gives the rows changed.
    template <class... Args> Result<std::int64_t> execute(std::string_view sql, const Args&... args) {
        auto statement = TRY(prepare(sql));
        TRY_VOID(statement.bind_all(args...));
        return statement.execute();
    }

    // A fresh statement, finalised when destroyed.
    Result<Statement> prepare(std::string_view sql);
    // A statement from the cache (compiled once per text), returned to the cache when destroyed.
    Result<Statement> prepare_cached(std::string_view sql);
    void set_prepared_statement_cache_capacity(std::size_t capacity);
    std::size_t prepared_statement_cache_capacity() const noexcept;
    std::size_t cached_statement_count() const noexcept;
    void flush_prepared_statement_cache();

    VoidResult set_busy_timeout(int milliseconds);

    // SQLite's message for the most recent failure on this handle.
    std::string error_message() const;
    std::int64_t changes() const noexcept;
    std::int64_t last_insert_rowid() const noexcept;
    bool is_autocommit() const noexcept;

    sqlite3* handle() const noexcept { return db_.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept;
    };
    explicit Connection(sqlite3* db);
    void close() noexcept;

    // close() empties the cache first, so its statements are finalised before the handle closes.
    std::unique_ptr<sqlite3, Closer> db_;
    std::shared_ptr<StatementCache> cache_;
};

// Opens (creating when missing) a database for reading and writing: WAL journal, synchronous NORMAL,
// foreign keys on, temporary storage in memory, the memory map and page cache of a large save, 3000 ms
// busy timeout, 64 cached statements, fmt_fold.
Result<Connection> open_rw_connection(const std::filesystem::path& path);
// The read-write settings, in order; stops at the first error.
VoidResult configure_rw_connection(Connection& connection);
// Opens an existing database read-only (a missing file is an error): 3000 ms busy timeout, the memory map
// and page cache of a large save, fmt_fold, everything else at the file's and the library's defaults.
Result<Connection> open_ro_connection(const std::filesystem::path& path);

} // namespace tessary::db
