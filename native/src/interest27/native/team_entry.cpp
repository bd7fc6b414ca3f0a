#include "interest27/native/team_entry.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace team_entry {

// How far before the manager's virtual base its cast object lies.
constexpr std::uint64_t CAST_OBJECT_BEFORE = 0x440;

} // namespace team_entry
} // namespace

Ported<std::uint64_t> team_club(const reader::MemorySource& source, std::uint64_t team) {
    const std::uint64_t owner = TRY(read_u64(source, team + 0x30, "team club"));
    if (owner == 0) return 0;
    // A team without a club of its own takes its owner's +0x170 nation.
    std::uint64_t nation = 0;
    if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) == 0)
        nation = TRY(read_u64(source, owner + 0xd8, "club nation"));
    else
        nation = TRY(read_u64(source, owner + 0x170, "club +0x170"));
    if (nation == 0) return 0;
    const std::uint8_t index = TRY(read_u8(source, owner + 0xb9, "club +0xb9"));
    return read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "nation entry");
}

Ported<std::uint64_t> block_chain_count(const reader::MemorySource& source, std::uint64_t first_block) {
    std::uint64_t total = 0;
    std::uint64_t block = first_block;
    for (std::uint64_t budget = MAX_CHAIN_BLOCKS;; --budget) {
        if (budget == 0) return refuse("block chain");
        const std::uint64_t end = TRY(read_u64(source, block + 0x10, "block +0x10"));
        const std::uint64_t begin = TRY(read_u64(source, block + 0x8, "block +8"));
        const std::uint64_t next = TRY(read_u64(source, block + 0x68, "block +0x68"));
        // The game shifts the signed difference: an end below the begin counts negatively.
        total += static_cast<std::uint64_t>(static_cast<std::int64_t>(end - begin) >> 3);
        if (next == 0) return total;
        block = next;
    }
}

Ported<std::uint8_t> team_manager_check(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t team) {
    if (TRY(read_u8(source, team + 0x28, "team +0x28")) != 0) return refuse("0x120c4d0 not ported");
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "team manager"));
    if (manager == 0) return 2;
    const std::uint64_t base = TRY(virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    const std::uint64_t table = TRY(read_u64(source, base, "manager vtable"));
    const std::uint64_t target = TRY(read_u64(source, table + 0x6a0, "manager vt+0x6a0"));
    const std::uint64_t rva = to_reference_rva(target - module_base);
    if (std::ranges::find(MANAGER_CAST_NONE_RVAS, rva) != std::end(MANAGER_CAST_NONE_RVAS)) return 0;
    if (rva != MANAGER_CAST_OBJECT_RVA) return refuse("manager vt+0x6a0: class not transcribed");
    return TRY(vtordisp_back(source, base)) != team_entry::CAST_OBJECT_BEFORE ? 1 : 0;
}

} // namespace tessary::interest27::native
