/*
 * Binds the ten slots of the rater table to the functions used in production. Two slots go to the
 * staff selection, three directly to functions with the slot's own signature, two through lambdas
 * that adapt the arguments, and three to stubs that refuse on every call, so that a caller gets a
 * refusal instead of a made-up number.
 */
#include "interest27/native/rater_ops.hpp"

#include "interest27/native/form_adjustment.hpp"
#include "interest27/native/rater_modes.hpp"
#include "interest27/native/rater_table.hpp"
#include "interest27/native/rater_view.hpp"
#include "interest27/staff_select/staff_select.hpp"

namespace tessary::interest27::native {

Ported<std::int32_t> non_club_level_stub(const reader::MemorySource&, std::uint64_t, std::uint64_t,
                                         std::uint8_t, std::uint64_t) {
    return refuse("0x1cd3800 not ported");
}

Ported<std::uint8_t> continental_stub(const reader::MemorySource&, std::uint64_t, std::uint64_t,
                                      std::uint64_t) {
    return refuse("0x1c1e080 not ported");
}

Ported<std::int32_t> unported_165cad0_stub(const reader::MemorySource&, std::uint64_t) {
    return refuse("0x165cad0 not ported");
}

const RaterOps& production_rater_ops() {
    // Built on the first call, which C++ makes thread-safe for a local static, and valid until the
    // program ends, so callers may keep the reference. The designated initialisers must stay in
    // the declaration order of RaterOps.
    static const RaterOps ops{
        .club_rater = staff_select::rater_ops_club_rater,
        .first_team_manager = staff_select::rater_ops_first_team_manager,
        .rater_mode_hint = rater_mode_hint,
        .rater_modes = rater_modes,
        .club_level_stamp = club_level_stamp,
        .non_club_level = non_club_level_stub,
        .continental = continental_stub,
        .unported_165cad0 = unported_165cad0_stub,
        .rater_staff_path = [](const reader::MemorySource& source, std::uint64_t, const EvalContext& request,
                               std::uint64_t rater_sub_object, std::uint8_t mode,
                               std::uint8_t skip) -> Ported<std::int32_t> {
            // The slot's module base goes unused because the evaluation context carries its own; a
            // non-zero skip byte becomes true.
            return rater_staff_path(source, request, rater_sub_object, mode, skip != 0);
        },
        .rater_judgement = [](const reader::MemorySource& source, std::uint64_t, const EvalContext& request,
                              std::uint64_t rater, std::int32_t value) -> Ported<std::int32_t> {
            return rater_judgement(source, request, rater, value);
        },
    };
    return ops;
}

} // namespace tessary::interest27::native
