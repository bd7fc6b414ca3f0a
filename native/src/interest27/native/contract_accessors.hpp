#pragma once

#include <array>
#include <cstdint>

#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The small contract accessors the interest evaluators read a person's contract through: clause presence,
// three bytes behind their class checks, the contract's date and its unset test, and the check that the
// game's release of a person's id references would release nothing. Each is the one port of an accessor the
// game inlines in many routines.
//
// The modifiers' contract checks (contract_checks.hpp) read the bytes +0x57 and +0xc3 behind the same
// slots but name a failed check by the bare slot label; the forms here name it "...: untranscribed class".
// Both forms stand, under their own names.
namespace tessary::interest27::native {

// The clause types of which a later clause replaces an earlier match whose +4 is not negative.
inline constexpr std::array<std::uint8_t, 20> CLAUSE_REPLACEMENT_TYPES = {
    3, 4, 5, 8, 9, 10, 11, 13, 14, 15, 19, 20, 21, 22, 24, 25, 26, 29, 40, 41};

// Whether the contract's clause vector (+0x68, "contract clauses") holds a clause of `type`: the first
// match, replaced by a later one of a replacement type while the current match's +4 ("clause +4") is
// not negative. Each clause's type is its byte +6 ("clause type").
Ported<bool> contract_clause_present(const reader::MemorySource& source, std::uint64_t contract,
                                     std::uint8_t type);

// The byte +0x54 behind slot 0xf8 (0x319ad0).
Ported<std::uint8_t> contract_byte_54(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t contract);
// The byte +0x57 behind slot 0x120 (0x319b20), refusing "contract vt+0x120: untranscribed class".
Ported<std::uint8_t> evaluator_contract_byte_57(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint64_t contract);
// The byte +0xc3 behind slot 0xd0 (0x319ab0), refusing "contract vt+0xd0: untranscribed class".
Ported<std::uint8_t> evaluator_contract_byte_c3(const reader::MemorySource& source, std::uint64_t module_base,
                                                std::uint64_t contract);

// The contract's date behind slot 0xe8 (0x23ca7e0, "contract vt+0xe8: untranscribed class"): with bit 3 of
// its flag byte +0x2b ("contract +0x2b") clear, the date stored at +0x48; with it set, today's day word
// (read with today's year as one word, "G 0x57ca3b8") in the next year, its day moved back to the year's
// last when it lies past it.
Ported<GameDate> contract_date(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t contract);

// contract_date with the read of today's word labelled `today_label`.
Ported<GameDate> contract_date_labelled(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t contract, Refusal today_label);

// Whether the contract's date is the unset one: year +0x4a ("contract +0x4a") 1900, then day +0x48
// ("contract +0x48") 1 by its low 9 bits.
Ported<bool> contract_date_unset(const reader::MemorySource& source, std::uint64_t contract);

// Passes when the game's release of the id references at `s` would release nothing; refuses where it
// would reach a branch that is not ported.
Ported<void> id_refs_release_check(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t s);

} // namespace tessary::interest27::native
