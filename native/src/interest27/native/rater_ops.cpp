#include "interest27/native/rater_ops.hpp"

#include "interest27/native/rater_modes.hpp"
#include "interest27/native/rater_table.hpp"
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
    static const RaterOps ops{
        .club_rater = staff_select::staff_select_club_rater,
        .club_check = staff_select::staff_select_club_check,
        .rater_mode_hint = rater_mode_hint,
        .rater_modes = rater_modes,
        .club_level_stamp = club_level_stamp,
        .non_club_level = non_club_level_stub,
        .continental = continental_stub,
        .unported_165cad0 = unported_165cad0_stub,
        .rater_staff_path = [](const reader::MemorySource&, std::uint64_t, const EvalContext&, std::uint64_t,
                               std::uint8_t, std::uint8_t) -> Ported<std::int32_t> {
            return refuse("rater_staff_path not ported");
        },
        .rater_judgement = [](const reader::MemorySource&, std::uint64_t, const EvalContext&, std::uint64_t,
                              std::int32_t) -> Ported<std::int32_t> {
            return refuse("rater_judgement not ported");
        },
    };
    return ops;
}

} // namespace tessary::interest27::native
