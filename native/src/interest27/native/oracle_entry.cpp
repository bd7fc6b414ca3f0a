#include "interest27/native/oracle_entry.hpp"

namespace tessary::interest27::native {

Ported<ScoreOutcome> club_teams_links(const reader::MemorySource&, const EvalContext&) {
    return refuse("club_teams_links not ported");
}

Ported<std::int32_t> person_contract_walk(const reader::MemorySource&, const EvalContext&) {
    return refuse("person_contract_walk not ported");
}

Ported<std::int32_t> player_part_rows_check(const reader::MemorySource&, const EvalContext&) {
    return refuse("player_part_rows_check not ported");
}

} // namespace tessary::interest27::native
