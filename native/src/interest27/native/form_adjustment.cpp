#include "interest27/native/form_adjustment.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> rater_judgement(const reader::MemorySource&, const EvalContext&, std::uint64_t,
                                     std::int32_t) {
    return refuse("rater_judgement not ported");
}

} // namespace tessary::interest27::native
