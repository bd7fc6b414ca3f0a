#include "interest27/native/secondary_term_inputs.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

Ported<std::uint64_t> continent_seeding_competition(const reader::MemorySource& source, std::uint64_t club,
                                                    std::uint64_t module_base) {
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
    if (nation == 0) return std::uint64_t{0};
    const std::uint64_t continent = TRY(read_u64(source, nation + 0xf0, "nation continent"));
    if (continent == 0) return std::uint64_t{0};
    const std::uint64_t entries = TRY(read_u64(source, continent + 0x60, "continent +0x60"));
    if (entries == 0) return std::uint64_t{0};
    const std::uint8_t index = TRY(read_u8(source, club + 0xb9, "CLUB +0xb9"));
    const std::uint64_t entry =
        TRY(read_u64(source, entries + 0x38 + 8 * std::uint64_t{index}, "continent entry"));
    if (entry == 0) return std::uint64_t{0};
    const std::uint32_t end = TRY(read_u32(source, entry + 0x8, "entry end"));
    const std::uint32_t begin = TRY(read_u32(source, entry + 0x0, "entry begin"));
    if (static_cast<std::int32_t>((end - begin) << 21) < 0x1000000) return std::uint64_t{0};
    const std::uint64_t first = TRY(read_u64(source, entry + 0x1e0, "entry +0x1e0"));
    const std::uint64_t seeding = first == 0 ? 0 : TRY(read_u64(source, first + 0x80, "entry +0x1e0 +0x80"));
    if (seeding != 0) {
        TRY_VOID(expect_virtual_target(source, seeding, 0x108, module_base, 0x2a78e80, "seeding vt+0x108"));
        TRY(read_u64(source, seeding + 0x280, "seeding +0x280"));
        TRY_VOID(expect_virtual_target(source, seeding, 0x110, module_base, 0x2a78e50, "seeding vt+0x110"));
        const std::uint64_t competition = TRY(read_u64(source, seeding + 0x270, "seeding +0x270"));
        if (competition == 0) return std::uint64_t{0};
        return read_u64(source, competition + 0x120, "seeding comp +0x120");
    }
    const std::uint64_t head = TRY(read_u64(source, entries, "continent +0x60 [0]"));
    if (head == 0) return std::uint64_t{0};
    return read_u64(source, head + 0x120, "continent +0x60 [0] +0x120");
}

Ported<bool> competition_live(const reader::MemorySource& source, std::uint64_t season,
                              std::uint64_t module_base) {
    const std::uint32_t live_id = TRY(read_u32(source, module_base + to_build_rva(0x5820e58), "G 0x5820e58"));
    const std::uint64_t current = TRY(read_u64(source, season + 0x120, "X +0x120"));
    const std::uint32_t id = current == 0 ? 0xffffffffU : TRY(read_u32(source, current + 0xc, "X +0x120 id"));
    if (id == live_id) return true;
    if ((TRY(read_u32(source, season + 0x34, "X +0x34")) & 0x20040U) != 0) return false;
    if (TRY(read_u8(source, season + 0x4a8, "X +0x4a8")) == 3) return false;
    if (TRY(read_u64(source, season + 0x4f8, "X +0x4f8")) != 0) return false;
    const std::uint64_t stage = TRY(read_u64(source, season + 0x370, "X +0x370"));
    const auto kind = static_cast<std::int16_t>(TRY(read_u16(source, season + 0x39e, "X +0x39e")));
    if (stage == 0) return kind != -3;
    return true;
}

} // namespace tessary::interest27::native
