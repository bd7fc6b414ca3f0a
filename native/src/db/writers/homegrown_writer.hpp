#pragma once

#include <cstdint>
#include <span>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/record.hpp"

namespace tessary::db {

// Replaces each listed player's stored trained-at-club and trained-in-nation statuses with the ones he
// was read with (none read: none kept); players not listed keep theirs. Answers the number of status rows
// written. Opens no transaction: the caller's makes the pass all or nothing.
Result<std::uint64_t> write_homegrown(Connection& connection, std::span<const reader::NativePlayer> players);
// The same over a list the caller ordered without copying the records.
Result<std::uint64_t> write_homegrown(Connection& connection,
                                      std::span<const reader::NativePlayer* const> players);

} // namespace tessary::db
