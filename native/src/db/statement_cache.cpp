/*
 * Keeps idle compiled statements in a list ordered by last return, with a hash index from SQL text
 * to list node. The index keys are views into the strings held by the nodes, so an index entry
 * must be erased before its node. The cache owns a handle only while it is listed.
 */
#include "db/statement_cache.hpp"

#include <sqlite3.h>

namespace tessary::db {

sqlite3_stmt* StatementCache::take(std::string_view sql) {
    auto found = index_.find(sql);
    if (found == index_.end()) return nullptr;
    // The handle and node are copied out first, as erasing from the index invalidates found.
    sqlite3_stmt* stmt = found->second->stmt;
    auto entry = found->second;
    index_.erase(found);
    entries_.erase(entry);
    return stmt;
}

void StatementCache::give_back(std::string sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (capacity_ == 0) {
        sqlite3_finalize(stmt);
        return;
    }
    if (auto found = index_.find(sql); found != index_.end()) {
        // The same text was prepared twice while one copy was out; keep the newer one.
        sqlite3_finalize(found->second->stmt);
        auto entry = found->second;
        index_.erase(found);
        entries_.erase(entry);
    }
    entries_.push_front(Entry{std::move(sql), stmt});
    // The key must view the node's string, since the parameter has been moved from.
    index_.emplace(entries_.front().sql, entries_.begin());
    evict_beyond_capacity();
}

void StatementCache::set_capacity(std::size_t capacity) {
    capacity_ = capacity;
    evict_beyond_capacity();
}

void StatementCache::clear() {
    index_.clear();
    for (auto& entry : entries_)
        sqlite3_finalize(entry.stmt);
    entries_.clear();
}

void StatementCache::evict_beyond_capacity() {
    while (entries_.size() > capacity_) {
        index_.erase(entries_.back().sql);
        sqlite3_finalize(entries_.back().stmt);
        entries_.pop_back();
    }
}

} // namespace tessary::db
