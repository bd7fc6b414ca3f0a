/*
 * Keeps a single entry for the whole process behind a mutex. A store replaces it whole, a clear
 * empties it, and a match reads the process start time afresh and compares it together with the
 * pid and the key.
 */
#include "compat/contract_memo.hpp"

#include <mutex>
#include <optional>
#include <string>

#include "reader/process.hpp"

namespace tessary::compat {

namespace {
struct MemoEntry {
    std::uint32_t pid = 0;
    std::optional<std::uint64_t> start_time;
    std::string key;
};

std::mutex memo_mutex;
std::optional<MemoEntry> memo;
} // namespace

void contract_memo_store(std::uint32_t pid, std::string_view key) {
    auto start_time = reader::process_start_time(pid); // read before the lock is taken
    std::lock_guard lock(memo_mutex);
    memo = MemoEntry{pid, start_time, std::string(key)};
}

void contract_memo_clear() {
    std::lock_guard lock(memo_mutex);
    memo.reset();
}

bool contract_memo_matches(std::uint32_t pid, std::string_view key) {
    auto start_time = reader::process_start_time(pid);
    std::lock_guard lock(memo_mutex);
    // An empty memo answers false before its fields are touched.
    return memo && memo->pid == pid && memo->start_time == start_time && memo->key == key;
}

} // namespace tessary::compat
