#pragma once

#include <cstdint>
#include <vector>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The interest routine's look at what has already passed between the candidate and clubs: the events the
// game has recorded for him since its fixed date, and the negotiations its contract manager holds. Where
// none of them moves the score, the score passes through unchanged; every case in which the game would
// move it is refused with a label naming the game's routine or event.
namespace tessary::interest27::native {

// The score a, unchanged, or the refusal of the first event, negotiation or read that would need more than
// this port carries out. A score below -100,000 comes back at once, nothing read.
Ported<std::int32_t> candidate_offer_path(const reader::MemorySource& source, const EvalContext& context,
                                          std::int32_t score);

// The club evaluator's hook of the same step: candidate_offer_path on its context and running score.
Ported<std::int32_t> offer_path_hook(const reader::MemorySource& source, const EvalContext& context,
                                     std::int32_t score);

// The events of the event vector of `owner` (the u64 at owner + 0xb0, 0 for none) dated on or after
// (day, year), in the vector's order. Events of kind 6 never count; filter mode 2 also leaves out kinds 7
// to 11 and kind-0 events that refer to an object, filter mode 1 keeps only kind-0 events that refer to
// one; unless `skip_flagged` is set, events whose +0x53 byte is set are left out as well.
Ported<std::vector<std::uint64_t>> events_since(const reader::MemorySource& source, std::uint64_t owner,
                                                std::uint8_t filter_mode, bool skip_flagged,
                                                std::uint16_t day, std::uint16_t year);

// Passes when neither the candidate's own negotiations (through his sub-object `sub_object`) nor the
// contract manager `contract_manager` hold one the game would act on for `club`; refuses otherwise.
Ported<void> negotiation_guard(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint64_t contract_manager, std::uint64_t sub_object, std::uint64_t club);

} // namespace tessary::interest27::native
