#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// How good a candidate is, as the game tells it: the value it holds for him, or what one rater believes,
// in units of 1/220 of the game's 1..200 ability scale, corrected by the candidate's recent form when the
// game's form switch is on. Beside it, the small readers of the candidate's stored values; each checks
// first that the candidate's virtual slot still holds the function these reads were written against.
namespace tessary::interest27::native {

// The kinds of estimate: the stored estimate, current ability, and current ability blended towards the
// stored estimate with two weights. 1 and 2 are also the modes of a rater's view.
inline constexpr std::uint8_t ESTIMATE_STORED = 1;
inline constexpr std::uint8_t ESTIMATE_CURRENT = 2;
inline constexpr std::uint8_t ESTIMATE_BLEND_NEAR = 3;
inline constexpr std::uint8_t ESTIMATE_BLEND_FAR = 4;

// The unit of an estimate: 220 per point of the 1..200 scale.
inline constexpr std::int32_t ESTIMATE_UNIT = 220;

// The estimate of type `type` of the context's person ("C"), through `rater` (0 for none) when one is
// given; `skip_form` leaves out the form correction, `skip_club_check` the rater's club comparison.
Ported<std::int32_t> rater_estimate(const reader::MemorySource& source, const EvalContext& context,
                                    std::uint8_t type, std::uint64_t rater, bool skip_form,
                                    bool skip_club_check);

// The candidate's stored estimate, 0..255, or the estimate derived from his ability for a young candidate
// the game marks so.
Ported<std::int16_t> stored_estimate(const reader::MemorySource& source, std::uint64_t candidate,
                                     std::uint64_t module_base);

// The estimate derived from current ability, 0..200.
Ported<std::int16_t> estimate_from_ca(const reader::MemorySource& source, std::uint64_t candidate,
                                      std::uint64_t module_base);

// Current ability, and its low byte.
Ported<std::int16_t> candidate_ca(const reader::MemorySource& source, std::uint64_t candidate,
                                  std::uint64_t module_base);
Ported<std::uint8_t> candidate_ca_byte(const reader::MemorySource& source, std::uint64_t candidate,
                                       std::uint64_t module_base);

// The signed 16-bit value at +0x260.
Ported<std::int16_t> candidate_value_260(const reader::MemorySource& source, std::uint64_t candidate,
                                         std::uint64_t module_base);

// A byte of the game's 1..100 attribute scale, taken as signed, on the 1..20 scale: (v + 2) ÷ 5 toward
// zero, bounded to 1..20. Candidates' and staff members' attributes alike.
constexpr std::uint8_t attribute_on_twenty_scale(std::int8_t value) {
    const int scaled = (value + 2) / 5;
    return static_cast<std::uint8_t>(scaled < 1 ? 1 : scaled > 20 ? 20 : scaled);
}

// Attribute `index` on the 1..20 scale (converted when the candidate keeps his attributes on 1..100).
Ported<std::uint8_t> contract_attribute_byte(const reader::MemorySource& source, std::uint64_t candidate,
                                             std::uint64_t module_base, std::uint8_t index);

// Attribute 0, as stored.
Ported<std::uint8_t> contract_150(const reader::MemorySource& source, std::uint64_t candidate,
                                  std::uint64_t module_base);

// The object of the person's slot 0x680 ("AP"), 0 when he has none.
Ported<std::uint64_t> person_vt680(const reader::MemorySource& source, std::uint64_t person,
                                   std::uint64_t module_base);

// The game's current date at G 0x57ca3b8.
Ported<GameDate> read_today(const reader::MemorySource& source, std::uint64_t module_base);

} // namespace tessary::interest27::native
