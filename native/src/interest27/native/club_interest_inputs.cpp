#include "interest27/native/club_interest_inputs.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> eval_club_interest_inputs(const reader::MemorySource&, const EvalContext&, std::uint64_t,
                                               std::uint64_t, std::uint8_t, std::uint8_t, std::uint64_t,
                                               StateCell&, std::int32_t) {
    return refuse("club interest inputs not ported");
}

} // namespace tessary::interest27::native
