#pragma once

#include <concepts>
#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Four small accessors of the game that the club-team tables, the club nation test and the season
// accessors share: the entry a team's owner holds in its nation's table, the element count over a chain of
// storage blocks, a lower-bound search over a sorted table of fixed-size rows, and a three-way test of a
// team's manager. They only read.
namespace tessary::interest27::native {

// The most blocks a chain may have, and the most rows a sorted table may hold.
inline constexpr std::uint64_t MAX_CHAIN_BLOCKS = 100'000;
inline constexpr std::int64_t MAX_SORTED_ROWS = 1'000'000;

// The manager classes of slot 0x6a0 (reference RVAs): the two whose cast gives no object and the one whose
// cast gives the object before the manager's virtual base.
inline constexpr std::uint64_t MANAGER_CAST_NONE_RVAS[] = {0x5ff820, 0xf706c0};
inline constexpr std::uint64_t MANAGER_CAST_OBJECT_RVA = 0xf706b0;

// The entry the team's owner holds in its nation's table (the owner's nation, or its +0x170 nation for a
// team whose +0x2f byte is set), 0 for a team without an owner or an owner without that nation.
Ported<std::uint64_t> team_club(const reader::MemorySource& source, std::uint64_t team);

// The number of 8-byte elements over the chain of storage blocks from `first_block` (not null). A chain
// of more than MAX_CHAIN_BLOCKS blocks refuses.
Ported<std::uint64_t> block_chain_count(const reader::MemorySource& source, std::uint64_t first_block);

// How sorted_rows_find reads a row's key: key_fn(ctx, row) gives the signed 32-bit key or a refusal.
template <class KeyFn, class Context>
concept RowKeyReader = requires(const KeyFn& key_fn, const Context& ctx, std::uint64_t row) {
    { key_fn(ctx, row) } -> std::same_as<Ported<std::int32_t>>;
};

// The first row from `first` up to `last` (one past the end), rows of `row_size` bytes sorted ascending by
// key, whose key is at least `key`, when its key is `key`; none otherwise. Rows are found by halving, so a
// table that is not sorted gives some row of that key or none. More than MAX_SORTED_ROWS rows, a `last`
// below `first` or rows of no bytes refuse with "sorted table bounds"; a refusal of key_fn ends the search
// with it.
template <class Context, class KeyFn>
requires RowKeyReader<KeyFn, Context> Ported<std::optional<std::uint64_t>>
sorted_rows_find(std::uint64_t first, std::uint64_t last, std::uint32_t row_size, std::int32_t key,
                 const Context& ctx, const KeyFn& key_fn) {
    // A table ending before it begins holds no row (the game would still take its first as found), and
    // rows of no bytes none either.
    if (row_size == 0 || last < first) return refuse("sorted table bounds");
    const std::int64_t size = static_cast<std::int64_t>(row_size);
    std::int64_t count = static_cast<std::int64_t>(last - first) / size;
    if (count > MAX_SORTED_ROWS) return refuse("sorted table bounds");
    while (count > 0) {
        const std::int64_t half = count / 2;
        const std::uint64_t mid = first + static_cast<std::uint64_t>(half) * row_size;
        const Ported<std::int32_t> k = key_fn(ctx, mid);
        if (!k) return refuse(k.error());
        if (*k < key) {
            first = mid + row_size;
            count = count - half - 1;
        } else {
            count = half;
        }
    }
    if (first == last) return std::nullopt;
    const Ported<std::int32_t> k = key_fn(ctx, first);
    if (!k) return refuse(k.error());
    if (*k > key) return std::nullopt;
    return first;
}

// 0 or 1 by the class of the manager's slot 0x6a0 (1: the game's cast gives an object), 2 for a team
// without a manager; callers take bit 0. A team of a type other than 0 refuses.
Ported<std::uint8_t> team_manager_check(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t team);

} // namespace tessary::interest27::native
