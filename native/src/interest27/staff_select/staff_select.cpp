#include "interest27/staff_select/staff_select.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/known_class_call.hpp"

namespace tessary::interest27::staff_select {

namespace {
namespace selection {

using native::Refusal;

constexpr Refusal NOT_PORTED = "staff selection not ported";

// The classes of a selected object's slot 0x660 and how far below the object less its vtordisp its context
// lies.
constexpr std::array<native::KnownCast, 2> CTX_CLASSES{{{0xf70650, 0x440}, {0x1830ce0, 0x100}}};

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
    return native::known_class_cast(source, module_base, object, 0x660, "ctx field vt+0x660",
                                    "ctx field vt+0x660: untranscribed class", selection::CTX_CLASSES);
}

Ported<std::uint64_t> staff_select_club_rater(const reader::MemorySource&, std::uint64_t, std::uint64_t) {
    return native::refuse(selection::NOT_PORTED);
}

Ported<std::uint8_t> staff_select_club_check(const reader::MemorySource&, std::uint64_t, std::uint64_t) {
    return native::refuse(selection::NOT_PORTED);
}

} // namespace tessary::interest27::staff_select
