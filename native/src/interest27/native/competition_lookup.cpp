/*
 * Turns a competition id into the address stored for it, by checking the id's tag, taking an index
 * from its low bits and reading that slot from one of two pointer arrays. A result of 0 covers a
 * malformed id, a missing table, an index out of range and a slot that itself holds 0.
 */
#include "interest27/native/competition_lookup.hpp"

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {
namespace {
namespace competition_lookup {

constexpr std::uint64_t TABLE_RVA = 0x5820728;
constexpr std::uint64_t SWITCH_RVA = 0x5820e20;
constexpr std::uint32_t ID_TAG = 0x19;
constexpr std::uint32_t INDEX_MASK = 0x7fffff;

} // namespace competition_lookup
} // namespace

Ported<std::uint64_t> competition_by_id(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint32_t id) {
    using namespace competition_lookup;
    // Bit 23 is neither tested nor kept: 0x19000005 and 0x19800005 both give index 5, the slot at
    // begin + 0x28.
    if ((id >> 24) != ID_TAG || (id & INDEX_MASK) == INDEX_MASK) return std::uint64_t{0};
    const std::uint64_t index = id & INDEX_MASK;
    const std::uint64_t table = TRY(read_u64(source, module_base + to_build_rva(TABLE_RVA), "G 0x5820728"));
    if (table == 0) return std::uint64_t{0};
    const std::uint8_t switch_byte =
        TRY(read_u8(source, module_base + to_build_rva(SWITCH_RVA), "G 0x5820e20"));
    if (switch_byte == 0) {
        const std::uint64_t begin = TRY(read_u64(source, table + 0x60, "table +0x60"));
        const std::uint64_t end = TRY(read_u64(source, table + 0x68, "table +0x68"));
        // An index past the main array does not end the lookup but falls through to the
        // alternative one.
        if (index < (end - begin) / 8) return read_u64(source, begin + 8 * index, "table entry");
    }
    // One more indirection than above: +0x80 points to a begin/end pair instead of holding it.
    const std::uint64_t alternative = TRY(read_u64(source, table + 0x80, "table +0x80"));
    const std::uint64_t begin = TRY(read_u64(source, alternative, "table alt begin"));
    const std::uint64_t end = TRY(read_u64(source, alternative + 8, "table alt end"));
    if (begin == end || index >= (end - begin) / 8) return std::uint64_t{0};
    return read_u64(source, begin + 8 * index, "table entry");
}

} // namespace tessary::interest27::native
