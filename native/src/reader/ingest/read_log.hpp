#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"

namespace tessary::ingest {

// The `source` of a full read and of a quick refresh of tracked players.
inline constexpr std::string_view READ_SOURCE_NATIVE = "native";
inline constexpr std::string_view READ_SOURCE_FAST = "fast";

// Whole milliseconds since 1970-01-01 UTC, truncated; 0 for any earlier time.
std::int64_t unix_millis(std::chrono::system_clock::time_point time);

// Records one written read in `read_log`, stamped with the current time in milliseconds: a second read
// logged in the same millisecond replaces the first.
VoidResult log_read(db::Connection& connection, std::string_view source, std::uint64_t players_touched,
                    std::uint64_t duration_ms);
// The same, stamped with the given time.
VoidResult log_read(db::Connection& connection, std::string_view source, std::uint64_t players_touched,
                    std::uint64_t duration_ms, std::chrono::system_clock::time_point now);

} // namespace tessary::ingest
