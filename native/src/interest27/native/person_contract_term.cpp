#include "interest27/native/person_contract_term.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> eval_person_contract(const reader::MemorySource&, const EvalContext&, std::uint64_t,
                                          std::uint64_t, std::int32_t) {
    return refuse("eval_person_contract not ported");
}

Ported<std::int32_t> eval_contract_team_k(const reader::MemorySource&, const EvalContext&, std::uint8_t,
                                          std::uint64_t, std::uint8_t) {
    return refuse("eval_contract_team_k not ported");
}

Ported<bool> youth_test(const reader::MemorySource&, const EvalContext&, std::uint64_t, std::uint64_t) {
    return refuse("youth_test not ported");
}

Ported<bool> clause_list_has_type(const reader::MemorySource&, std::uint64_t, std::uint64_t, std::uint8_t) {
    return refuse("clause_list_has_type not ported");
}

Ported<bool> current_club_counts(const reader::MemorySource&, std::uint64_t) {
    return refuse("current_club_counts not ported");
}

Ported<bool> ring_item_choice(const reader::MemorySource&, std::uint8_t&, std::uint64_t, std::int8_t) {
    return refuse("ring_item_choice not ported");
}

Ported<std::uint8_t> squad_status_estimate(const reader::MemorySource&, const EvalContext&, std::uint64_t) {
    return refuse("squad_status_estimate not ported");
}

Ported<bool> contract_57_bits_0_3(const reader::MemorySource&, std::uint64_t, std::uint64_t) {
    return refuse("contract_57_bits_0_3 not ported");
}

Ported<float> global_f32(const reader::MemorySource&, std::uint64_t, std::uint32_t) {
    return refuse("global_f32 not ported");
}

Ported<std::uint8_t> context_person_age(const reader::MemorySource&, const EvalContext&) {
    return refuse("context_person_age not ported");
}

} // namespace tessary::interest27::native
