/*
 * Settles a yes-or-no question about a club by a ladder of tests, where the first decisive one
 * ends the work. Fixed ids come first, then a finance record of kind 1 together with the first
 * team's competition, then the first team's reputation, and last a lower reputation bar for one
 * competition. A read that fails ends the call with its refusal instead of an answer.
 */
#include "interest27/native/club_finance.hpp"

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace club_finance {

// Whether the finance record at `finance` (0 for none) is marked as the game's restricted kind.
Ported<bool> restricted_finance(const reader::MemorySource& source, std::uint64_t finance) {
    // Address 0 is answered before the read at +0x34, so a club without a finance record is simply
    // not restricted.
    if (finance == 0) return false;
    const std::uint8_t kind = TRY(read_u8(source, finance + 0x34, "finance +0x34"));
    return kind == 1;
}

Ported<std::int16_t> team_reputation(const reader::MemorySource& source, std::uint64_t team) {
    return static_cast<std::int16_t>(TRY(read_u16(source, team + 0xa8, "team0 reputation")));
}

} // namespace club_finance
} // namespace

Ported<bool> club_finance_competition(const reader::MemorySource& source, std::uint64_t club) {
    const std::uint32_t id = TRY(read_u32(source, club + 0xc, "club id"));
    switch (id) {
    case 630:
    case 679:
    case 680:
    case 868:
    case 1736:
        return true;
    // This id is settled as no here, whatever its finance record or reputation would give below.
    case 826:
        return false;
    default:
        break;
    }

    std::uint64_t finance = TRY(read_u64(source, club + 0x150, "club finance"));
    if (TRY(club_finance::restricted_finance(source, finance))) {
        // Only whether the club's nation can be read matters here.
        TRY_VOID(read_u64(source, club + 0xd8, "club nation"));
    }

    const std::uint64_t teams_begin = TRY(read_u64(source, club + 0x18, "club teams"));
    const std::uint64_t teams_end = TRY(read_u64(source, club + 0x20, "club teams end"));
    const bool has_team = teams_begin != teams_end;
    std::uint64_t competition = 0;
    if (has_team) {
        const std::uint64_t team0 = TRY(read_u64(source, teams_begin, "team0"));
        if (team0 != 0) {
            // The pointer at +0x58 wins; +0x50 stands in only when it is null.
            competition = TRY(read_u64(source, team0 + 0x58, "team0 +0x58"));
            if (competition == 0) competition = TRY(read_u64(source, team0 + 0x50, "team0 +0x50"));
        }
    }

    finance = TRY(read_u64(source, club + 0x150, "club finance"));
    if (TRY(club_finance::restricted_finance(source, finance)) && competition != 0) {
        // A byte of 0 settles the answer as yes; another value falls through to the reputation
        // tests, which can still say yes.
        const std::uint8_t closed = TRY(read_u8(source, competition + 0x1aa, "competition +0x1aa"));
        if (closed == 0) return true;
    }
    if (!has_team) return false;

    std::uint64_t team0 = TRY(read_u64(source, teams_begin, "team0"));
    // The bars are strict: 9500 passes here in any competition, while 8000 to 9499 passes only
    // with competition id 11 below.
    if (team0 != 0 && TRY(club_finance::team_reputation(source, team0)) > 9499) return true;

    if (competition == 0) return false;
    const std::uint32_t competition_id = TRY(read_u32(source, competition + 0xc, "competition id"));
    if (competition_id != 11) return false;

    team0 = TRY(read_u64(source, teams_begin, "team0"));
    if (team0 == 0) return false;
    return TRY(club_finance::team_reputation(source, team0)) > 7999;
}

} // namespace tessary::interest27::native
