#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/fm27_contracts.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"

// In FM27 a player's club object may be a sub-team of a club (its id differs from the real club object's
// behind it). The identity pass reads every real club behind the players' club objects, with its names,
// and writes the names and the sub-team links into the save's club table.
namespace tessary::reader {

namespace fm27 {
// Real club object -> the pointers to the counted name records.
inline constexpr std::uint64_t REAL_CLUB_ALTERNATIVE_NAME = 0xC0;
inline constexpr std::uint64_t REAL_CLUB_NAME = 0xC8;
inline constexpr std::uint32_t CLUB_NAME_MIN_BYTES = 2;
inline constexpr std::uint32_t CLUB_NAME_MAX_BYTES = 64;
} // namespace fm27

struct Fm27ClubIdentity {
    // One entry per real club object read; the first club object that leads to a real club names it.
    Fm27ClubNames names;
    // Sub-team id -> the id of its real (parent) club.
    std::map<std::uint32_t, std::uint32_t> sub_team_links;
    bool operator==(const Fm27ClubIdentity&) const = default;
};

// What write_fm27_club_identity changed: clubs named and sub-teams linked.
struct Fm27IdentityWrite {
    std::uint64_t named = 0;
    std::uint64_t linked = 0;
    bool operator==(const Fm27IdentityWrite&) const = default;
};

// The counted name behind the pointer at `field`: 2..64 bytes of valid UTF-8 without control bytes and
// with at least two letters or digits, as stored (untrimmed). Stricter than the older name reader: a NUL
// or a byte that is not UTF-8 rejects the name instead of being kept or replaced.
std::optional<std::string> read_fm27_name(const MemorySource& source, std::uint64_t field);

// Reads the identities behind the players' club objects; each club object is looked at once, through the
// first record that leads to it. The records are not changed.
Fm27ClubIdentity fm27_club_identity(const MemorySource& source, const std::vector<NativePlayer>& players);

// Writes the names (the name column only) and the sub-team links in one transaction, then lets every
// linked club inherit its parent's missing league and nation. Any database error rolls the whole pass
// back and is returned.
Result<Fm27IdentityWrite> write_fm27_club_identity(db::Connection& connection,
                                                   const Fm27ClubIdentity& identity);

} // namespace tessary::reader
