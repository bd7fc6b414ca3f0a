#include "interest27/native/club_evaluator.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> club_evaluator(const reader::MemorySource&, const EvalContext&, const ClubEvalOps&) {
    return refuse("club evaluator not ported");
}

} // namespace tessary::interest27::native
