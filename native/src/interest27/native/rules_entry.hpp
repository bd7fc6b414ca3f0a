#pragma once

#include <cstdint>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The club evaluator's rules entry: whether the rules of a club's nation bind the evaluated person as a
// candidate of that club. The rules object of the club's nation and kind is tested against the candidate
// (through the competition's and the rules' item lists and Gate 1's clause and nation checks), persons the
// rules exempt are let go, and the person's contract with the club must be of the known class.
namespace tessary::interest27::native {

// The most levels of an item list's parent chain.
inline constexpr std::uint32_t MAX_ITEM_VECTOR_DEPTH = 32;

// Whether the rules bind the context's person at `club` (0: false, nothing read).
Ported<bool> rules_entry(const reader::MemorySource& source, const EvalContext& context, std::uint64_t club);

// Whether the rules object `rules` applies to the candidate (the person sub-object, or 0) with the first
// team `team0` (or 0).
Ported<bool> candidate_rules(const reader::MemorySource& source, const EvalContext& context,
                             std::uint64_t rules, std::uint64_t candidate, std::uint64_t team0);

// The address of the (begin, end) pair of the object's 20-byte items, taken from its parent chain (+0x7a0)
// while its own is empty; `depth` is the level of `object` in that chain.
Ported<std::uint64_t> inherited_item_vector(const reader::MemorySource& source, std::uint64_t object,
                                            std::uint32_t depth);

// Whether one of the 20-byte items from `begin` to `end` has the kind 3 (+0xc).
Ported<bool> list_has_kind3_item(const reader::MemorySource& source, std::uint64_t begin, std::uint64_t end);

// Whether the (begin, end) pair at `vector` is empty.
Ported<bool> vector_is_empty(const reader::MemorySource& source, std::uint64_t vector);

// The candidate's full person object, by the class of its slot 0x680 and its vtordisp.
Ported<std::uint64_t> candidate_full_person(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t candidate);

// Whether the team's nation is one of the relation nations and the candidate holds a relation of kind 90.
Ported<bool> nation_group_relation_rule(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t candidate, std::uint64_t team);

// The rules of the rules' nation `nation` for a candidate who passes its nation rules.
Ported<bool> nation_entry_rule(const reader::MemorySource& source, const EvalContext& context,
                               std::uint64_t rules, std::uint64_t candidate, std::uint64_t nation);

} // namespace tessary::interest27::native
