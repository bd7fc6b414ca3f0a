#pragma once

#include <cstdint>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Small accessors several evaluator inputs share: the team a person currently works for, the kind of a
// person's contract, the days since a game date, a club's policy byte for an evaluation depth and a
// contract's flag byte. Slot targets are compared as reference-build RVAs; an unknown class, or a target
// the running build cannot take back, refuses with the accessor's "class not transcribed" text.
namespace tessary::interest27::native {

// The team the person works for: his contract's team, or his own team when he holds no contract and no
// job slot, else his job's team; 0 for none.
Ported<std::uint64_t> person_current_team(const reader::MemorySource& source, std::uint64_t person,
                                          std::uint64_t module_base);

// The evaluators' contract kinds (a name of their own: the score routines' contract_kind tells other
// classes apart).
namespace evaluator {

// A person's contract kind by its slot 0x88: 0, 1 or 2.
Ported<std::uint8_t> contract_kind(const reader::MemorySource& source, std::uint64_t contract,
                                   std::uint64_t module_base);

} // namespace evaluator

// Days from the date (day word, year) to today in 365-day years, the day difference taken as a signed
// 16-bit number; today's null date counts as the middle of the fallback year G 0x57e4130 (at most 2026).
Ported<std::int32_t> days_since_date(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint16_t day_word, std::uint16_t year);

// The club's policy byte for the evaluation depth `fifth_argument` (3 to 10 through the game's table,
// any other at +0xe4 of the club's settings).
Ported<std::uint8_t> club_policy_byte(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club, std::uint8_t fifth_argument);

// The flag byte +0x57 of a contract of the one known class of slot 0x120.
Ported<std::uint8_t> contract_flags_57(const reader::MemorySource& source, std::uint64_t contract,
                                       std::uint64_t module_base);

} // namespace tessary::interest27::native
