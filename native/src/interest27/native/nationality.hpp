#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's interest modifier by the person's nationality: whether he counts under the nation rules of
// the evaluated club's country, whether his nationality differs from the club's, and how his value
// (person +0x262) stands against fixed marks. The person's virtual calls it needs are carried out for the
// classes known by the reference-build RVA of the slot's target; any other class refuses.
namespace tessary::interest27::native {

// The score changed by the person's nationality for kinds 3, 4 and 8 of the nation rules; any other kind
// returns it without a read.
Ported<std::int32_t> person_nation_via_league(const reader::MemorySource& source, const EvalContext& context,
                                              std::uint8_t kind, std::uint64_t nation_a,
                                              std::uint64_t league_entry, std::uint64_t nation_b,
                                              std::int32_t score);

// The factor of a candidate object Q (person base + 8) whose nationality differs from the club's; 0 means
// none.
Ported<std::int32_t> nationality_factor(const reader::MemorySource& source, const EvalContext& context,
                                        std::uint64_t candidate, std::uint64_t club, bool check_parent,
                                        bool check_manager);

// Whether the candidate object counts under the nation rules; `skip_ids` leaves out the test of the
// nation ids.
Ported<bool> nationality_check(const reader::MemorySource& source, const EvalContext& context,
                               std::uint64_t candidate, bool skip_ids);

// The team of the person sub-object as its slot 0x228 answers it (person_vcall_228).
Ported<std::uint64_t> person_team_slot(const reader::MemorySource& source, std::uint64_t object,
                                       std::uint64_t module_base);

// The object the person sub-object's slot 0x680 answers (person_vcall_680).
Ported<std::uint64_t> person_sub_680(const reader::MemorySource& source, std::uint64_t object,
                                     std::uint64_t module_base);

// The manager's slot-0x6a0 flag.
Ported<bool> manager_flag_6a0(const reader::MemorySource& source, std::uint64_t manager,
                              std::uint64_t module_base);

} // namespace tessary::interest27::native
