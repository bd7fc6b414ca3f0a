#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// Small routines of the game that the club evaluator's hooks share: whether two clubs are tied through
// their parent links and club-link vectors, one switch of the game answered from its own jump table, and
// the dates of competition objects (a stage and its sub-stages form a tree through a children vector).
namespace tessary::interest27::native {

// A game date as one 32-bit word: the day word in the low half (only its low 9 bits count), the year in
// the high half.
inline constexpr std::uint32_t UNSET_GAME_DATE = 0x076c'0001; // day 1 of 1900

constexpr std::uint32_t pack_game_date(std::uint16_t day, std::uint16_t year) {
    return static_cast<std::uint32_t>(year) << 16 | day;
}
constexpr std::uint16_t game_date_day(std::uint32_t date) {
    return static_cast<std::uint16_t>(date);
}
constexpr std::uint16_t game_date_year(std::uint32_t date) {
    return static_cast<std::uint16_t>(date >> 16);
}

// The switch of the game answered by `jump_table_target`: its table's constant and the ids it covers.
inline constexpr std::uint64_t CLUB_SWITCH_TABLE_RVA = 0x4dd9d70;
inline constexpr std::uint16_t CLUB_SWITCH_FIRST_ID = 591;
inline constexpr std::uint16_t CLUB_SWITCH_ENTRIES = 204;
// The two targets of the switch whose meaning is known (reference RVAs).
inline constexpr std::uint64_t CLUB_SWITCH_TRUE_TARGET = 0x109f333;
inline constexpr std::uint64_t CLUB_SWITCH_FALSE_TARGET = 0x109f334;

// The most first children the competition-date walks descend through, and the deepest recursion of
// `stage_dates_before`.
inline constexpr int MAX_CHILD_DESCENTS = 64;
inline constexpr int MAX_STAGE_DEPTH = 32;

// The club's link to its parent: the first of its links owned by the club itself whose type is 4 to 8 or
// 20; none when it has no such link.
Ported<std::optional<std::uint64_t>> club_parent_link(const reader::MemorySource& source, std::uint64_t club);

// Whether clubs `a` and `b` are tied to each other (the parent of the other, a partner, ...). False for
// b == 0 or a == b.
Ported<bool> club_links_entry(const reader::MemorySource& source, std::uint64_t a, std::uint64_t b);

// The game's switch over ids 591 to 794, answered from its jump table in the running module: true or
// false for the two known targets; an id out of the range is false without reading anything.
Ported<bool> jump_table_target(const reader::MemorySource& source, std::uint64_t module_base,
                               std::uint16_t id);

// The date of a competition object found through its season record or its chain of first children; none
// when the object reached holds the unset date. A −6 marker gives the unset date as a date.
Ported<std::optional<std::uint32_t>> object_children_walk(const reader::MemorySource& source,
                                                          std::uint64_t object);

// The sub-stage date of a competition object found through its chain of first children.
Ported<std::uint32_t> object_first_child(const reader::MemorySource& source, std::uint64_t object);

// Whether every object of the tree under `object` is dated on or before (day, year); `depth` is 0 for
// the caller's own call.
Ported<bool> stage_dates_before(const reader::MemorySource& source, std::uint64_t object, std::uint16_t day,
                                std::uint16_t year, int depth = 0);

} // namespace tessary::interest27::native
