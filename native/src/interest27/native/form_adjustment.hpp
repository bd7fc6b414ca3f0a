#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The correction of an ability estimate by the candidate's recent form: the match ratings of the current
// and the previous season in his form record, weighed by the competition the rater's club plays in and
// compared with the league-wide mean rating, raise or lower the estimate by a share of itself. Too little
// form, no form object or unset ids leave the estimate as it is.
namespace tessary::interest27::native {

// The estimate `value` (× 220) of the context's person corrected by his form as `rater` (0 for none) sees
// it.
Ported<std::int32_t> rater_judgement(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t rater, std::int32_t value);

// The mean match rating of the game's statistics block at `block`: total ÷ count of the first period
// counted in more than 500 matches (the one at +0x10/+0x14, then the one at +8/+0xc), or none.
Ported<std::optional<double>> league_rating_mean(const reader::MemorySource& source, std::uint64_t block);

// The double-precision constant at `address` ("f64 constant" when it cannot be read).
Ported<double> read_k_f64(const reader::MemorySource& source, std::uint64_t address);

} // namespace tessary::interest27::native
