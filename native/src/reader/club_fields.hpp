#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/memory.hpp"
#include "reader/record.hpp"

// A player's club object and what hangs off it: the competition, the real club behind a team, and the
// club's profile (finances, facilities, ground, affiliates).
namespace tessary::reader {

// What one club object gives every player of it. Read once per club object per read; a failed read is
// kept as a missing value for all of them.
struct ClubFields {
    std::optional<std::uint32_t> club_id;
    std::optional<std::uint16_t> club_reputation;
    std::optional<std::uint32_t> competition_id;
    std::optional<std::string> competition_name;
    std::optional<std::uint16_t> competition_reputation;
    std::optional<std::uint32_t> competition_nation_id;
    std::optional<std::string> competition_nation_name;
    std::optional<std::uint32_t> parent_club_id;
    // Present only when the real club object behind the team could be followed.
    std::shared_ptr<const NativeClubProfile> profile;
};

// The club object of a person: the pointer at anchor-352, or for a player who is also staff, whose player
// part sits lower, the one at anchor-600 when the first is no pointer. Nothing when anchor-352 cannot be
// read at all.
std::optional<std::uint64_t> club_object_of(const MemorySource& memory, std::uint64_t anchor,
                                            bool player_and_staff);

ClubFields read_club(const MemorySource& memory, std::uint64_t club);
void apply_club(const ClubFields& club, NativePlayer& player);

// The finance fields of a profile and its finance_state (1 read, 2 missing or unreadable).
void read_club_finance(const MemorySource& memory, std::uint64_t finance, NativeClubProfile& profile);

// Ids of the clubs linked to a real club object (its teams and affiliates), the club itself left out, in
// the game's order.
std::vector<std::uint32_t> read_related_club_ids(const MemorySource& memory, std::uint64_t real_club,
                                                 std::uint32_t club_id);

// The profile of a club: finances and identity from the real club object, the ground from the team's.
NativeClubProfile read_club_profile(const MemorySource& memory, std::uint64_t club, std::uint64_t real_club,
                                    std::uint32_t club_id);

} // namespace tessary::reader
