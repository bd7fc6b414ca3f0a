#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The league-standing term of a player's interest in a club: how much stronger the competition of the
// club's first team is than that of the player's previous club, weighted by his ratings, his contract and
// his history, and the reads it is built of. Game memory is only read.
namespace tessary::interest27::native {

// A competition's reputation, and the same scaled by a factor.
struct CompetitionStanding {
    std::int32_t reputation = 0;
    std::int32_t scaled = 0;
    bool weighted = false;
    constexpr std::int32_t value() const { return weighted ? scaled : reputation; }
    bool operator==(const CompetitionStanding&) const = default;
};

// The lowest choice that lets the term go on, and whether the previous club holds the person on loan.
struct ContractThreshold {
    std::uint8_t threshold = 5;
    bool loan_flag = false;
    bool operator==(const ContractThreshold&) const = default;
};

// The competition of the club's first team (its +0x58, else its +0x50); 0 when the club has no team.
Ported<std::uint64_t> club_main_competition(const reader::MemorySource& source, std::uint64_t club);

// The first team's 16-bit +0xa8; 1500 when the club has no first team.
Ported<std::int16_t> club_team0_a8(const reader::MemorySource& source, std::uint64_t club);

// The objective list of the first team's current objective record (kinds 1, 3 and 4 only), or 0.
Ported<std::uint64_t> club_team0_objective(const reader::MemorySource& source, std::uint64_t club);

// Of the open, dated objectives of the list (a begin/end pair at `list`), the one with the earliest date,
// through the run-time type cast; 0 when none qualifies.
Ported<std::uint64_t> earliest_open_objective(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t list);

Ported<CompetitionStanding> competition_reputation(const reader::MemorySource& source,
                                                   std::uint64_t competition, float factor);

// A person rating on the 1..20 scale, converted when the person keeps it on 1..100.
Ported<std::int32_t> person_rating_1_20(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t person);

// Whether the person's plain contract has bit 0 or bit 3 of its +0x57 set.
Ported<bool> person_contract_flags(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t person_base);

// The contract's end date as this term reads it: the stored date, or the game's date a year on when the
// contract's +0x2b has bit 3 set.
Ported<GameDate> links_contract_end_date(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t contract);

// The choice threshold the contract's end and its history ring give, and the loan flag.
Ported<ContractThreshold> contract_ring_threshold(const reader::MemorySource& source, std::uint64_t person,
                                                  std::uint64_t module_base, std::uint64_t person_base,
                                                  std::uint64_t contract, std::uint64_t prev_club);

// The term proper, which walk_person_links_nation runs: `score` unchanged or plus the bonus (negative for a
// step down). `prev_club` may be 0.
Ported<std::int32_t> person_links_nation_walk(const reader::MemorySource& source, const EvalContext& context,
                                              std::uint64_t prev_club, std::uint8_t mode, std::int32_t score);

// The term for the person's own previous club, in mode 7; "rejoin path" when that is the evaluated club.
Ported<std::int32_t> person_links_nation_entry(const reader::MemorySource& source, const EvalContext& context,
                                               std::int32_t score);

} // namespace tessary::interest27::native
