#pragma once

#include <cstdint>
#include <optional>

#include "interest27/native/eval_context.hpp"
#include "interest27/native/refusal.hpp"
#include "reader/memory.hpp"

// The game's interest modifiers that look at the relations between persons and clubs, at the links a
// person holds and at the club he was with before (PREV, the club at person base +0xe8). Each takes the
// running score (signed 32-bit, wrapping) and answers the adjusted one; the vetoes are -100,000 and
// -200,002, and a score already below -99,999 passes the modifiers that test it first unchanged.
namespace tessary::interest27::native {

inline constexpr std::int32_t RELATION_VETO = -100'000;
inline constexpr std::int32_t LINK_RELATION_VETO = -200'002;

// Where the person's relation entries (16 bytes each: target +0, kind +0xb, signed value +0xc) lie and how
// many of them a walk visits: at least one, as the game walks a non-empty vector.
struct RelationWalk {
    std::uint64_t begin = 0;
    std::uint64_t count = 0;
};

// The relation vector of the person's base object (+0x58, "person relations"); nothing for a null or empty
// vector, "relations bounds" for one that spans more than 1,600,000 bytes (or runs backwards).
Ported<std::optional<RelationWalk>> person_relation_walk(const reader::MemorySource& source,
                                                         std::uint64_t base);

// The evaluated club's relation with PREV, weighed by the person's own relation with PREV.
Ported<std::int32_t> club_relations_step(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score);

// The contract clauses term over `score`, for no current club, the context's fifth argument and mode, the
// squad status of a team asked of the production table.
Ported<std::int32_t> contract_clauses_step(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score);

// The three modifiers of a person who would rejoin a club: each refuses with "rejoin path" when PREV is
// the evaluated club, and otherwise hands PREV to person_relations, person_links_nation and person_c262
// (move kind 7).
Ported<std::int32_t> rejoin_path_relations(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score);
Ported<std::int32_t> rejoin_path_nation(const reader::MemorySource& source, const EvalContext& context,
                                        std::int32_t score);
Ported<std::int32_t> rejoin_path_club_move(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score);

// The club's relation with `target`: a value of 101 or more vetoes; then the club's relation with the
// person's PREV club, of 85 or more, lowers the score by 50 times it times the person's weight (person base
// +0x52), unless the person's own kind-3 relation with PREV vetoes.
Ported<std::int32_t> relations_entry(const reader::MemorySource& source, std::uint64_t club,
                                     std::uint64_t target, std::uint64_t person, std::int32_t score);

// The address of the club's first relation of type 5 or 6 toward `target` (an entry of kind 1 or 2 holds a
// club pointer, any other kind counts as target 0), or nothing.
Ported<std::optional<std::uint64_t>> club_relation_find(const reader::MemorySource& source,
                                                        std::uint64_t club, std::uint64_t target);

// Whether the object holds a link with value byte `value` toward one of the nation's two entries (+0x108,
// +0x110); false for a null nation.
Ported<bool> nation_entry(const reader::MemorySource& source, std::uint64_t object, std::uint8_t value,
                          std::uint64_t nation);

// PREV's relation with the evaluated club, when both lie in one nation, times the person's kind-3 relation
// with PREV (at least 50 for a person under 22).
Ported<std::int32_t> person_relations(const reader::MemorySource& source, std::uint64_t previous,
                                      const EvalContext& context, std::int32_t score);

// The person's own kind-3 or kind-4 relation with the evaluated club, unless the person holds a link to
// the club's nation or a type-3 link to the club itself.
Ported<std::int32_t> person_relations_links(const reader::MemorySource& source, const EvalContext& context,
                                            std::int32_t score);

// What person_relations_links does past its first test, for the routines that go on after it: the score,
// and whether a link to the club's nation or to the club ended the walk before the relations were read.
struct LinkedScore {
    std::int32_t score = 0;
    bool linked = false;
    bool operator==(const LinkedScore&) const = default;
};
Ported<LinkedScore> person_links_own_relation(const reader::MemorySource& source, const EvalContext& context,
                                              std::int32_t score);

// The person's kind-1 or kind-2 relation with the manager of the evaluated club's first team.
Ported<std::int32_t> club_person_relations(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score);

} // namespace tessary::interest27::native
