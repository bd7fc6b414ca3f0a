#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "synthetic/person_layout.hpp"

// The contract history ring's share of the FM27 world, after every other share: contracts with history
// rings (counts, heads, a full ring wrapping after slot 9, none, an empty one) of dated and undated items
// (grades from -3 to 9, the types and codes the ring tests look for), null slots and pointers to where
// nothing is mapped; contracts with and without bit 3 of their byte +0x57, of kind 3, ending 299 and 300
// days after today; persons whose stored date at P +0xfc is today or two years back. The world records
// what the ring's routines answer for them on the world's date, the two ring tests both outside an
// enumeration and through the paths the oracle's driver runs, worked out from how they are laid out.
namespace tessary::testkit::synthetic {

enum class RingRoutine {
    RingSlots,
    RingItemUndated,
    RingClauseCheck,
    RingClauseCheckPaths,
    RingBestItem,
    RingBestItemPaths,
};
std::string_view ring_routine_name(RingRoutine routine);

// One completed run of an enumeration: the option indexes that steered it and its answer.
struct RingPath {
    std::vector<std::uint32_t> prefix;
    std::optional<std::uint64_t> value;
    std::string refusal;
    bool operator==(const RingPath&) const = default;
};

// One recorded answer: the routine, its arguments after the memory source (and the module base, for the
// two ring tests), and its answer: a value (booleans as 0 or 1), none (neither a value nor a refusal) or the
// refusal's text; the enumerated forms answer by their paths instead. Arguments:
// - ring_slots: the contract; its value is the number of slots, `slots` their addresses in the walk's order;
// - ring_item_undated: the item;
// - contract_ring_clause_check (and its enumerated form): the person's full object and the contract;
// - contract_ring_best_item (and its enumerated form): the contract.
struct RingCase {
    RingRoutine routine = RingRoutine::RingSlots;
    std::string what; // what the case shows
    std::vector<std::uint64_t> arguments;
    std::optional<std::uint64_t> value;
    std::string refusal; // when there is no value; empty for none
    std::vector<std::uint64_t> slots;
    std::vector<RingPath> paths;
};

// Lays out the ring's objects of the FM27 world on the world's date (today's day word and year, kept at
// G 0x57ca3b8 by an earlier share); gives the recorded cases.
std::vector<RingCase> lay_out_ring_world(GameWriter& writer, std::uint64_t module_base,
                                         std::uint16_t today_day, std::uint16_t today_year);

} // namespace tessary::testkit::synthetic
