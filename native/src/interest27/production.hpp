#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/gate1_entry.hpp"
#include "interest27/native/refusal.hpp"
#include "interest27/native/score_entry.hpp"
#include "interest27/verdict.hpp"
#include "reader/memory.hpp"

// The production road of one transfer verdict over the running game: the live objects it starts from (the
// managed club and the player's person), then the club's search context and rater, the club level, Gate 1
// under the oracle and SCORE under the oracle against the threshold. Every routine of the road reads through
// one block cache per player, so the oracle's re-runs read the bytes the first run read. It runs on the
// calling thread under that thread's active build profile.
namespace tessary::interest27 {

// The managed club: the club (+0x30) of the team (+0x10) of the current contract (+0xA8) of a human manager
// whose team has the managed club's id (+0xC), with that manager.
struct ManagedClub {
    std::uint64_t human = 0;
    std::uint64_t club = 0;
    bool operator==(const ManagedClub&) const = default;
};

// Scans the game's memory for the human managers (objects of the human manager's class tables); nothing
// when none of them leads to the club.
std::optional<ManagedClub> find_managed_club(const reader::MemorySource& source, std::int64_t club_id);

// The club the human manager's current appointment leads to, when its team still has the club's id.
std::optional<std::uint64_t> managed_club_of(const reader::MemorySource& source, std::uint64_t human,
                                             std::int64_t club_id);

// The person whose class pointer lies at `anchor` - 8: the complete object, `anchor` - 8 less the offset
// its class table's locator gives. Nothing when any of the reads fails.
std::optional<std::uint64_t> person_at_anchor(const reader::MemorySource& source, std::uint64_t anchor);

// The routines the road runs, in its order; the production ones by default, tests hand in their own.
struct RoadRoutines {
    std::function<native::Ported<native::SearchContext>(const reader::MemorySource&,
                                                        std::uint64_t module_base, std::uint16_t day,
                                                        std::uint16_t year, std::uint64_t club)>
        search_context;
    std::function<native::Ported<std::uint8_t>(const reader::MemorySource&, const native::EvalContext&)>
        club_level;
    std::function<native::Ported<std::uint8_t>(const reader::MemorySource&, const native::Gate1Input&)> gate1;
    // SCORE: a value, or nothing for the routine's lowest outcome.
    std::function<native::Ported<std::optional<std::int32_t>>(const reader::MemorySource&,
                                                              const native::EvalContext&)>
        score;
};

// The ported routines: search_context, score_club_entry (cache mode 2, the production rater operations),
// gate1_entry and club_teams_links.
const RoadRoutines& production_road();

// What the road needs besides the person: the game module's base, the managed club and today.
struct RoadStart {
    std::uint64_t module_base = 0;
    std::uint64_t club = 0;
    native::GameDate today;
};

// The verdict of `person` for the start's club: unknown "context" without a search context, a rater or a
// club level; "notInterested" when Gate 1 rejects him on every path, unknown "gates" when its paths differ
// or refuse; else the class of the SCORE paths against 4000 - 20 c.
Verdict transfer_verdict(const reader::MemorySource& process, const RoadStart& start, std::uint64_t person,
                         const RoadRoutines& routines = production_road());

} // namespace tessary::interest27
