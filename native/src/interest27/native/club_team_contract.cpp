#include "interest27/native/club_team_contract.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> club_team_contract(const reader::MemorySource&, const EvalContext&, std::uint64_t,
                                        std::uint64_t) {
    return refuse("club_team_contract not ported");
}

Ported<bool> club_rating_vs_requirement(const reader::MemorySource&, const EvalContext&, std::uint64_t) {
    return refuse("club_rating_vs_requirement not ported");
}

Ported<std::int32_t> club_policy_gate(const reader::MemorySource&, const EvalContext&, std::uint64_t) {
    return refuse("club_policy_gate not ported");
}

Ported<std::int32_t> team_contract_entry(const reader::MemorySource& source, EvalContext context) {
    return club_team_contract(source, context, 0, 0);
}

} // namespace tessary::interest27::native
