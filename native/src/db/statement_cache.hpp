#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3_stmt;

namespace tessary::db {

// A connection's least-recently-used cache of compiled statements, keyed by their SQL text. A statement
// taken out is absent from the cache until it is given back; beyond the capacity the least recently
// given back statements are finalised. Capacity 0 keeps nothing.
class StatementCache {
public:
    explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache() { clear(); }

    // The cached statement for this text, removed from the cache; nullptr when none is cached.
    sqlite3_stmt* take(std::string_view sql);
    // Resets the statement, clears its bindings and keeps it as the most recently used.
    void give_back(std::string sql, sqlite3_stmt* stmt);

    void set_capacity(std::size_t capacity);
    std::size_t capacity() const noexcept { return capacity_; }
    std::size_t size() const noexcept { return entries_.size(); }
    void clear();

private:
    struct Entry {
        std::string sql;
        sqlite3_stmt* stmt;
    };
    void evict_beyond_capacity();

    std::size_t capacity_;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

} // namespace tessary::db
