#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Whether a competition's current season and stage let the transfer-window rules run for a team, and the
// rule data the stage carries. Game memory is only read.
namespace tessary::interest27::native {

// What a stage hands to the window rules.
struct StageRules {
    std::uint64_t flags = 0;     // stage +0xe8
    std::uint64_t word = 0;      // stage +0xf0; its byte 1 is the rule kind
    std::uint64_t rule_list = 0; // bits 0-2 the number of rules, bytes 1 to 7 their types; 0 without a list
    bool operator==(const StageRules&) const = default;
};

// The answer of the competition rules: whether they let the window run, with the stage's rules when any.
struct CompetitionRules {
    bool ok = false;
    std::optional<StageRules> rules;
    bool operator==(const CompetitionRules&) const = default;
};

// The game's routine 0x12384b0.
Ported<CompetitionRules> team_competition_rules(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint64_t team, std::uint64_t competition,
                                                bool with_list);

// The game's routine 0x33e5f90: none when the team's stage carries no rules for it.
Ported<std::optional<StageRules>> stage_rules_lookup(const reader::MemorySource& source, std::uint64_t team,
                                                     std::uint64_t competition, bool with_list);

// The game's routine 0x128ddb0: the address of the competition's current stage.
Ported<std::uint64_t> season_current_stage(const reader::MemorySource& source, std::uint64_t competition);

Ported<bool> season_state_check(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t season);
Ported<bool> season_kind_excluded(const reader::MemorySource& source, std::uint64_t season);

// The target of the club's first own relation of a parent-link type, 0 when none.
Ported<std::uint64_t> club_link_target(const reader::MemorySource& source, std::uint64_t club);

} // namespace tessary::interest27::native
