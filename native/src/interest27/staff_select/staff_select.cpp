#include "interest27/staff_select/staff_select.hpp"

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::staff_select {

namespace {
namespace selection {

using native::Refusal;

constexpr Refusal NOT_PORTED = "staff selection not ported";

// The classes of a selected object's slot 0x660 and how far below the object its context lies.
constexpr std::uint64_t CTX_CLASS_STAFF = 0xf70650;
constexpr std::uint64_t CTX_CLASS_OTHER = 0x1830ce0;

} // namespace selection
} // namespace

Ported<TeamRater> staff_select_team_rater(const reader::MemorySource&, std::uint64_t, std::uint16_t,
                                          std::uint16_t, std::optional<std::uint64_t> first_team) {
    if (!first_team) return TeamRater{};
    return native::refuse(selection::NOT_PORTED);
}

Ported<std::uint64_t> staff_select_ctx_field(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t object) {
    if (object == 0) return 0;
    const std::uint64_t target =
        TRY(native::virtual_target(source, object, 0x660, module_base, "ctx field vt+0x660"));
    std::uint64_t below = 0;
    if (target == selection::CTX_CLASS_STAFF) {
        below = 0x440;
    } else if (target == selection::CTX_CLASS_OTHER) {
        below = 0x100;
    } else {
        return native::refuse("ctx field vt+0x660: untranscribed class");
    }
    const std::uint32_t raw = TRY(native::read_u32(source, object - 4, "vtordisp"));
    const auto vtordisp = static_cast<std::int64_t>(static_cast<std::int32_t>(raw));
    return object - static_cast<std::uint64_t>(vtordisp) - below;
}

Ported<std::uint64_t> staff_select_club_rater(const reader::MemorySource&, std::uint64_t, std::uint64_t) {
    return native::refuse(selection::NOT_PORTED);
}

Ported<std::uint8_t> staff_select_club_check(const reader::MemorySource&, std::uint64_t, std::uint64_t) {
    return native::refuse(selection::NOT_PORTED);
}

} // namespace tessary::interest27::staff_select
