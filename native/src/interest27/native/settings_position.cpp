#include "interest27/native/settings_position.hpp"

namespace tessary::interest27::native {

Ported<std::uint8_t> league_stage_settings_position(const reader::MemorySource&, std::uint64_t, std::uint64_t,
                                                    std::int8_t, StagePosition*, std::int8_t*) {
    return refuse("league_stage_settings_position not ported");
}

} // namespace tessary::interest27::native
