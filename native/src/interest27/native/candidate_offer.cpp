#include "interest27/native/candidate_offer.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> candidate_offer_path(const reader::MemorySource&, const EvalContext&, std::int32_t) {
    return refuse("candidate-offer path not ported");
}

Ported<std::int32_t> offer_path_hook(const reader::MemorySource& source, const EvalContext& context,
                                     std::int32_t score) {
    return candidate_offer_path(source, context, score);
}

} // namespace tessary::interest27::native
