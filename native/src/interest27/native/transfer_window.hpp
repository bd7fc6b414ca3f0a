#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Whether the game lets a club take a person on at a game date: through the person's current contract,
// through a registration entry of the person that the club holds, or through the rules of the stage its
// first team plays in. Game memory is only read.
namespace tessary::interest27::native {

// The game's transfer-window test at (day, year). `holder`, when non-zero, stands in for the club's own
// registration holder; a club without one answers false whatever `holder` is.
Ported<bool> transfer_window(const reader::MemorySource& source, std::uint64_t module_base, std::uint16_t day,
                             std::uint16_t year, std::uint64_t club, std::uint64_t person,
                             std::uint64_t holder);

// transfer_window at the evaluation date of `context`, on its module.
Ported<bool> transfer_window_check(const reader::MemorySource& source, const EvalContext& context,
                                   std::uint64_t club, std::uint64_t person, std::uint64_t holder);

// transfer_window at today's date, with the club's own registration holder. When today cannot be read the
// test runs at day 1 of 1900 instead: the date never refuses.
Ported<bool> transfer_window_today(const reader::MemorySource& source, std::uint64_t club,
                                   std::uint64_t person, std::uint64_t module_base);

// What a registration entry `entry` of the person (whose person base is `v`) says at today's date, for the
// club's first team `t` in competition `c`. It never answers true: where the game would go on it refuses.
Ported<bool> registration_entry_window(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t club, std::uint64_t v, std::uint64_t t, std::uint64_t c,
                                       bool first_pass, std::uint64_t entry);

// The flag test of a registration entry: bit 27 of its +0x18 when its +0x20 is set; false when +0x20 is
// null and any of the bits 26, 29 and 38 is set; else a refusal.
Ported<bool> registration_entry_flag(const reader::MemorySource& source, std::uint64_t entry);

} // namespace tessary::interest27::native
