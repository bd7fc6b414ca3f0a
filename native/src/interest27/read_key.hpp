#pragma once

#include <cstdint>
#include <optional>

#include "db/connection.hpp"

// The identity of the read a stored FM27 verdict belongs to. A verdict counts only while its read time,
// game date and club equal the current key's; a new read (full or quick), another game day or another
// managed club makes every stored verdict stale without touching it.
namespace tessary::interest27 {

struct ReadKey {
    std::int64_t read_at = 0; // the later of the last full and the last quick read
    std::int64_t game_date_packed = 0;
    std::int64_t club_id = 0; // the managed club
    bool operator==(const ReadKey&) const = default;
};

// The key of the newest save_meta row: only for an FM27 career (save id beginning "fm27_") whose game
// date and managed club are known. Nothing otherwise and on any database error; it never fails.
std::optional<ReadKey> current_read_key(db::Connection& connection);

} // namespace tessary::interest27
