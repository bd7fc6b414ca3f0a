/*
 * Decides whether a competition is live through a chain of tests on its memory, where the first
 * decisive one answers. A match with the global id wins over the later tests, which can each rule
 * the competition out.
 */
#include "interest27/native/club_relations_form.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// Stands in for the club-form routines' liveness test until they land.
Ported<bool> competition_live(const reader::MemorySource& source, std::uint64_t season,
                              std::uint64_t module_base) {
    const std::uint32_t live_id = TRY(read_u32(source, module_base + to_build_rva(0x5820e58), "G 0x5820e58"));
    const std::uint64_t current = TRY(read_u64(source, season + 0x120, "X +0x120"));
    // A null object counts as id 0xffffffff, so it matches when the global holds that value too.
    const std::uint32_t id = current == 0 ? 0xffffffffU : TRY(read_u32(source, current + 0xc, "X +0x120 id"));
    if (id == live_id) return true;
    if ((TRY(read_u32(source, season + 0x34, "X +0x34")) & 0x20040U) != 0) return false;
    if (TRY(read_u8(source, season + 0x4a8, "X +0x4a8")) == 3) return false;
    if (TRY(read_u64(source, season + 0x4f8, "X +0x4f8")) != 0) return false;
    const std::uint64_t stage = TRY(read_u64(source, season + 0x370, "X +0x370"));
    const auto kind = static_cast<std::int16_t>(TRY(read_u16(source, season + 0x39e, "X +0x39e")));
    // The kind matters only without a stage; then -3 alone means not live.
    if (stage == 0) return kind != -3;
    return true;
}

} // namespace tessary::interest27::native
