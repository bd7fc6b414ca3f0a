#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's club level arithmetic: the level a club's IDN record holds, its scaling by a level kind with
// constants of the game module, and the adjustment of a level-like value by the club's nation entry.
namespace tessary::interest27::native {

// The level of the club's IDN record (always above 0).
Ported<std::int32_t> club_idn_level(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t club);

// The level scaled for the level kind: kinds 2 to 10 scale it, every other kind passes it through
// unchanged, after the same reads of the club's first team and level block.
Ported<std::int32_t> club_level_case(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t club, std::uint8_t kind, std::int32_t level);

// club_level_case of the club's IDN level; `person` (0 for none) only counts by its presence.
Ported<std::int32_t> club_level_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club, std::uint64_t person, std::uint8_t kind);

// `value` adjusted by the club's nation entry for the context's person.
Ported<std::int32_t> club_nation_entry(const reader::MemorySource& source, const EvalContext& context,
                                       std::uint64_t club, std::int32_t value);

// The steps the level routines and the rater table's level stamp share. The game's date mode G 0x581c351:
// its values 1 and 2 lead into branches that are not carried out.
Ported<void> club_level_date_mode(const reader::MemorySource& source, std::uint64_t module_base);
// The club's level block: a positive +0x1c8 leads into a routine that is not carried out.
Ported<void> club_level_block_guard(const reader::MemorySource& source, std::uint64_t club);
// The IDN record's level after the date-mode test; `unset_stamp` is what a stamp of day 1 of 1900 refuses
// with.
Ported<std::int32_t> club_idn_record_level(const reader::MemorySource& source, std::uint64_t club,
                                           Refusal unset_stamp);

// The first team's signed 16-bit value, or nothing when the club has no first team.
Ported<std::optional<std::int16_t>> club_team_value_raw(const reader::MemorySource& source,
                                                        std::uint64_t club);

} // namespace tessary::interest27::native
