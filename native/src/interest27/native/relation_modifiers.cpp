/*
 * Adjusts a running score by the relation entries that clubs and persons hold about one another.
 * The step and rejoin functions fetch the PREV club through `person_id_e8` and hand on to the
 * routines that do the work. Those walk 16-byte entries, match the target pointer and entry kind,
 * read the value byte as signed and then add to the score, subtract from it or replace it with a
 * veto constant. The first usable entry decides, so the order of entries matters. Nothing is kept
 * between calls: the score goes in by value, and a failed read or bounds check comes back as a
 * refusal in place of a score.
 */
#include "interest27/native/relation_modifiers.hpp"

#include <algorithm>

#include "core/result.hpp"
#include "interest27/native/club_move.hpp"
#include "interest27/native/contract_clauses.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/link_list.hpp"
#include "interest27/native/nation_change.hpp"
#include "interest27/native/rater_table.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace relations {

// Club and person relation vectors share this stride. The first eight bytes of an entry hold the
// target, and the single bytes behind it the kind, type and value.
constexpr std::uint64_t ENTRY_SIZE = 16;
// The most bytes a relation vector spans (100,000 entries).
constexpr std::uint64_t MAX_SPAN = 1'600'000;

// Person base fields.
constexpr std::uint64_t PERSON_WEIGHT = 0x52;
// Used only for a negative feeling in `club_person_relations`, where 31 minus this byte is the
// factor.
constexpr std::uint64_t PERSON_BYTE_56 = 0x56;
// Points to a record whose first two words are the begin and end of the entries, whereas a club
// holds its begin and end words directly.
constexpr std::uint64_t PERSON_RELATIONS = 0x58;
constexpr std::uint64_t PERSON_LINKS = 0xa8;
// Person relation entry fields.
constexpr std::uint64_t RELATION_KIND = 0xb;
constexpr std::uint64_t RELATION_VALUE = 0xc;

// Club fields.
constexpr std::uint64_t CLUB_TEAMS = 0x18;
constexpr std::uint64_t CLUB_RELATIONS_BEGIN = 0x48;
constexpr std::uint64_t CLUB_RELATIONS_END = 0x50;
// Clubs are compared by this pointer itself; only the nation 788 test reads the id behind it.
constexpr std::uint64_t CLUB_NATION = 0xd8;
// Club relation entry fields.
constexpr std::uint64_t CLUB_RELATION_KIND = 0xa;
constexpr std::uint64_t CLUB_RELATION_TYPE = 0xb;
constexpr std::uint64_t CLUB_RELATION_VALUE = 0xc;

constexpr std::uint64_t NATION_ID = 0xc;
constexpr std::uint64_t NATION_ENTRY_1 = 0x108;
constexpr std::uint64_t NATION_ENTRY_2 = 0x110;
constexpr std::uint64_t TEAM_MANAGER = 0x80;
constexpr std::uint64_t LINK_TYPE = 0xb;

// The person relation kind a person's feeling toward a club or person is stored with.
constexpr std::uint8_t KIND_FEELING = 3;
// The link type of a person's own club link.
constexpr std::uint8_t CLUB_LINK = 3;
constexpr std::uint32_t NATION_788 = 788;

// The score routines that work on relations ask this before they read any memory, so a score below
// the threshold comes back as it is even where a read would have refused.
bool passes_unchanged(std::int32_t score) {
    return score < SCORE_PASSED_UNCHANGED_BELOW;
}

// A club relation of the types the modifiers consider, whose kind makes the target a club pointer.
bool considered_type(std::uint8_t type) {
    return type == 5 || type == 6;
}
bool pointer_kind(std::uint8_t kind) {
    return kind == 1 || kind == 2;
}

// Bytes from 128 on turn negative: 200 becomes −56, and so fails a test such as `>= 101`.
std::int8_t as_signed(std::uint8_t byte) {
    return static_cast<std::int8_t>(byte);
}

// Wrapping 32-bit arithmetic, as the game's code does it.
std::int32_t wrap(std::int64_t value) {
    // Going through unsigned types keeps just the low 32 bits without signed overflow:
    // 2,147,483,648 becomes −2,147,483,648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// The PERSON_ offsets count from the address returned here, not from the person pointer.
Ported<std::uint64_t> person_base(const reader::MemorySource& source, std::uint64_t person) {
    return virtual_base(source, person, 8, 8, "person vbtable");
}

// The begin and end of a club's relation vector.
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// The two words come back unchecked. A caller has to test their order and distance before walking
// them.
Ported<Span> club_relation_span(const reader::MemorySource& source, std::uint64_t club) {
    const std::uint64_t begin = TRY(read_u64(source, club + CLUB_RELATIONS_BEGIN, "club relations begin"));
    const std::uint64_t end = TRY(read_u64(source, club + CLUB_RELATIONS_END, "club relations end"));
    return Span{.begin = begin, .end = end};
}

// The PREV club, unless it is the evaluated club.
Ported<std::uint64_t> rejoined_club(const reader::MemorySource& source, const EvalContext& context) {
    // A zero PREV is not filtered out here; it goes on to the routine called next.
    const std::uint64_t previous = TRY(person_id_e8(source, context.person));
    if (previous == context.club) return refuse("rejoin path");
    return previous;
}

} // namespace relations
} // namespace

// Gives nothing both for a missing record and for an empty vector, so callers treat the two alike
// and a walk that is returned has at least one entry.
Ported<std::optional<RelationWalk>> person_relation_walk(const reader::MemorySource& source,
                                                         std::uint64_t base) {
    using namespace relations;
    const std::uint64_t record = TRY(read_u64(source, base + PERSON_RELATIONS, "person relations"));
    if (record == 0) return std::nullopt;
    const std::uint64_t begin = TRY(read_u64(source, record, "relations begin"));
    const std::uint64_t end = TRY(read_u64(source, record + 8, "relations end"));
    // The subtraction is unsigned, so an end slightly below begin wraps to a huge span and is
    // refused by the same test.
    if (end - begin > MAX_SPAN) return refuse("relations bounds");
    if (begin == end) return std::nullopt;
    // A span that is not empty but shorter than one entry still counts as one: 8 bytes give 8 / 16
    // = 0, raised to 1, while 40 bytes give 2.
    return RelationWalk{.begin = begin, .count = std::max<std::uint64_t>(1, (end - begin) / ENTRY_SIZE)};
}

// PREV is passed as the target here, and `relations_entry` fetches the same club again for its
// second part, so both of its lookups concern one club.
Ported<std::int32_t> club_relations_step(const reader::MemorySource& source, const EvalContext& context,
                                         std::int32_t score) {
    const std::uint64_t previous = TRY(person_id_e8(source, context.person));
    return relations_entry(source, context.club, previous, context.person, score);
}

Ported<std::int32_t> contract_clauses_step(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score) {
    // The closure is a named local so that it stays alive throughout the call that receives the
    // estimator made from it.
    const TeamScoreClosure closure = team_score_closure(source, context);
    return contract_clauses(source, context, 0, context.fifth_argument(), context.mode,
                            SquadEstimator(closure), score);
}

// The check for PREV being the evaluated club comes before the score threshold, so that case
// refuses even for a score `person_relations` would pass unchanged.
Ported<std::int32_t> rejoin_path_relations(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score) {
    const std::uint64_t previous = TRY(relations::rejoined_club(source, context));
    return person_relations(source, previous, context, score);
}

Ported<std::int32_t> rejoin_path_nation(const reader::MemorySource& source, const EvalContext& context,
                                        std::int32_t score) {
    const std::uint64_t previous = TRY(relations::rejoined_club(source, context));
    return person_links_nation(source, previous, context, score);
}

Ported<std::int32_t> rejoin_path_club_move(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score) {
    const std::uint64_t previous = TRY(relations::rejoined_club(source, context));
    return person_c262(source, context, previous, 7, score);
}

// Returns the address of the first matching entry, leaving the caller to read its value byte.
// Later entries for the same target are not looked at.
Ported<std::optional<std::uint64_t>> club_relation_find(const reader::MemorySource& source,
                                                        std::uint64_t club, std::uint64_t target) {
    using namespace relations;
    const Span span = TRY(club_relation_span(source, club));
    // The order test has to come first, because the unsigned difference means nothing when end
    // lies below begin.
    if (span.end < span.begin || span.end - span.begin > MAX_SPAN) return refuse("club relations bounds");
    // A trailing part of an entry is dropped: 40 bytes give two entries, and 8 bytes give none,
    // unlike the person walk, which counts at least one.
    const std::uint64_t count = (span.end - span.begin) / ENTRY_SIZE;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = span.begin + i * ENTRY_SIZE;
        if (!considered_type(TRY(read_u8(source, entry + CLUB_RELATION_TYPE, "club relation type"))))
            continue;
        const std::uint8_t kind = TRY(read_u8(source, entry + CLUB_RELATION_KIND, "club relation kind"));
        // An entry whose kind is not a pointer kind counts as target 0, and its first word is not
        // read. A search for 0 therefore stops at the first such entry of type 5 or 6.
        const std::uint64_t found =
            pointer_kind(kind) ? TRY(read_u64(source, entry, "club relation target")) : std::uint64_t{0};
        if (found == target) return entry;
    }
    return std::nullopt;
}

// Works in two stages on the evaluated club's own entries: a value of 101 or more toward `target`
// vetoes at once, then a bond of 85 or more toward PREV either vetoes or lowers the score,
// depending on what the person feels toward PREV.
Ported<std::int32_t> relations_entry(const reader::MemorySource& source, std::uint64_t club,
                                     std::uint64_t target, std::uint64_t person, std::int32_t score) {
    using namespace relations;
    if (passes_unchanged(score)) return score;
    const Span span = TRY(club_relation_span(source, club));
    // Equal pointers, two nulls included, leave before the bounds check and before PREV is
    // fetched.
    if (span.begin == span.end) return score;

    if (const std::optional<std::uint64_t> entry = TRY(club_relation_find(source, club, target))) {
        const std::int8_t value =
            as_signed(TRY(read_u8(source, *entry + CLUB_RELATION_VALUE, "club relation value")));
        // With the signed reading only 101 to 127 veto; a stored 200 counts as −56 and does not.
        if (value >= 101) return RELATION_VETO;
    }

    const std::uint64_t previous = TRY(person_id_e8(source, person));
    if (previous == 0) return score;
    const std::optional<std::uint64_t> toward_previous = TRY(club_relation_find(source, club, previous));
    if (!toward_previous) return score;
    const std::int8_t bond =
        as_signed(TRY(read_u8(source, *toward_previous + CLUB_RELATION_VALUE, "club relation value")));
    // When `target` is PREV, a value above 100 has already vetoed, so the bond is then 85 to 100
    // from here on.
    if (bond < 85) return score;

    const std::uint64_t base = TRY(person_base(source, person));
    if (const std::optional<RelationWalk> walk = TRY(person_relation_walk(source, base))) {
        for (std::uint64_t i = 0; i < walk->count; ++i) {
            const std::uint64_t entry = walk->begin + i * ENTRY_SIZE;
            if (TRY(read_u64(source, entry, "relation target")) != previous) continue;
            if (TRY(read_u8(source, entry + RELATION_KIND, "relation kind")) != KIND_FEELING) continue;
            // Any nonzero feeling toward PREV vetoes, whatever its sign. A zero one ends the walk
            // and leads to the subtraction below, as does having no such entry.
            if (TRY(read_u8(source, entry + RELATION_VALUE, "relation value")) != 0) return RELATION_VETO;
            break;
        }
    }
    const std::int8_t weight = as_signed(TRY(read_u8(source, base + PERSON_WEIGHT, "person +0x52")));
    // A bond of 90 and a weight of 10 take off 50 × 90 × 10 = 45,000. The weight is signed, so a
    // negative one raises the score.
    return wrap(std::int64_t{score} - 50 * std::int64_t{bond} * std::int64_t{weight});
}

// True as soon as either of the nation's two entries is found for the object. A null first entry
// is skipped, not taken as the answer, so the second still gets its turn.
Ported<bool> nation_entry(const reader::MemorySource& source, std::uint64_t object, std::uint8_t value,
                          std::uint64_t nation) {
    using namespace relations;
    if (nation == 0) return false;
    const std::uint64_t first = TRY(read_u64(source, nation + NATION_ENTRY_1, "nation entry"));
    if (first != 0 && TRY(link_list(source, object, value, first))) return true;
    const std::uint64_t second = TRY(read_u64(source, nation + NATION_ENTRY_2, "nation entry"));
    if (second == 0) return false;
    return link_list(source, object, value, second);
}

// Looks from the other side than `relations_entry`: it searches PREV's entries for the evaluated
// club, then subtracts the product of that bond and the person's feeling toward PREV. Only clubs
// with the same nation pointer get that far.
Ported<std::int32_t> person_relations(const reader::MemorySource& source, std::uint64_t previous,
                                      const EvalContext& context, std::int32_t score) {
    using namespace relations;
    if (passes_unchanged(score)) return score;
    if (previous == 0) return refuse("PREV null: the branch does not call 0x37629a0");
    const std::uint64_t previous_nation = TRY(read_u64(source, previous + CLUB_NATION, "PREV +0xd8"));
    const std::uint64_t club_nation = TRY(read_u64(source, context.club + CLUB_NATION, "CLUB +0xd8"));
    if (previous_nation != club_nation) return score;

    const std::uint64_t begin =
        TRY(read_u64(source, previous + CLUB_RELATIONS_BEGIN, "PREV relations begin"));
    const std::uint64_t end = TRY(read_u64(source, previous + CLUB_RELATIONS_END, "PREV relations end"));
    if (end < begin || end - begin > MAX_SPAN) return refuse("PREV relations bounds");
    if (begin == end) return score;
    std::optional<std::int8_t> bond; // B
    // Testing for a whole entry before reading keeps the walk inside the vector when its span is
    // not a multiple of 16.
    for (std::uint64_t entry = begin; entry + ENTRY_SIZE <= end; entry += ENTRY_SIZE) {
        if (!considered_type(TRY(read_u8(source, entry + CLUB_RELATION_TYPE, "rel type")))) continue;
        // Entries of other kinds are skipped outright here, not matched as target 0 as in
        // `club_relation_find`.
        if (!pointer_kind(TRY(read_u8(source, entry + CLUB_RELATION_KIND, "rel kind")))) continue;
        if (TRY(read_u64(source, entry, "rel target")) != context.club) continue;
        bond = as_signed(TRY(read_u8(source, entry + CLUB_RELATION_VALUE, "rel value")));
        break;
    }
    if (!bond || *bond <= 0) return score;

    // The person's feeling toward PREV.
    std::uint8_t feeling = 0; // V
    const std::uint64_t base = TRY(person_base(source, context.person));
    if (const std::optional<RelationWalk> walk = TRY(person_relation_walk(source, base))) {
        for (std::uint64_t i = 0; i < walk->count; ++i) {
            const std::uint64_t entry = walk->begin + i * ENTRY_SIZE;
            if (TRY(read_u64(source, entry, "relation target")) != previous) continue;
            if (TRY(read_u8(source, entry + RELATION_KIND, "relation kind")) != KIND_FEELING) continue;
            feeling = TRY(read_u8(source, entry + RELATION_VALUE, "relation value"));
            break;
        }
    }

    const std::uint8_t age =
        TRY(person_age(source, context.person, context.module_base, context.day, context.year));
    // Below 22 the feeling is lifted to at least 50, even from zero, a negative value or no entry
    // at all. From 22 on, a feeling that is not positive ends the matter with the score unchanged.
    if (age < 22) {
        if (as_signed(feeling) < 51) feeling = 50;
    } else if (as_signed(feeling) <= 0) {
        return score;
    }

    // Both branches above leave a feeling between 1 and 127, so widening the unsigned byte gives
    // the same number as its signed reading.
    std::int64_t penalty = std::int64_t{feeling} * std::int64_t{*bond};
    // The tenfold step applies to exactly 100, and the nation factor comes on top of it. Feeling
    // 50 with bond 60 gives 3,000, or 90,000 in nation 788; with bond 100 it gives 50,000, or
    // 1,500,000 there.
    if (*bond == 100) penalty *= 10;
    if (*bond >= 50) {
        const std::uint64_t nation = TRY(read_u64(source, previous + CLUB_NATION, "PREV nation"));
        if (TRY(read_u32(source, nation + NATION_ID, "PREV nation id")) == NATION_788) penalty *= 30;
    }
    return wrap(std::int64_t{score} - penalty);
}

Ported<std::int32_t> person_relations_links(const reader::MemorySource& source, const EvalContext& context,
                                            std::int32_t score) {
    // `person_links_own_relation` has no such threshold of its own, so it has to be applied before
    // the call. The linked flag is dropped here and only the score kept.
    if (relations::passes_unchanged(score)) return score;
    return TRY(person_links_own_relation(source, context, score)).score;
}

// Tries three sources in turn: the entries of the club's nation, the person's own club links, and
// his relation entries toward the club. Only the first two set the linked flag, and they leave the
// score as it was; the third can change the score but never sets the flag.
Ported<LinkedScore> person_links_own_relation(const reader::MemorySource& source, const EvalContext& context,
                                              std::int32_t score) {
    using namespace relations;
    const LinkedScore linked{.score = score, .linked = true};
    const LinkedScore unchanged{.score = score};
    const std::uint64_t base = TRY(person_base(source, context.person));
    const std::uint64_t club_nation = TRY(read_u64(source, context.club + CLUB_NATION, "CLUB nation"));
    if (TRY(nation_entry(source, base + 8, 1, club_nation))) return linked;

    const std::uint64_t links = TRY(read_u64(source, base + PERSON_LINKS, "person links"));
    if (links != 0) {
        const std::uint64_t begin = TRY(read_u64(source, links, "links begin"));
        // The multiple-of-8 test matters because the loop ends only when `item` equals `end`; an
        // uneven span would step over it.
        const std::uint64_t end = TRY(read_u64(source, links + 8, "links end"));
        if (end < begin || (end - begin) % 8 != 0 || (end - begin) / 8 > MAX_LINK_ITEMS)
            return refuse("person links bounds");
        for (std::uint64_t item = begin; item != end; item += 8) {
            const std::uint64_t link = TRY(read_u64(source, item, "link item"));
            // The type is checked first so that only club links are resolved, and a link of
            // another type cannot cause a refusal there.
            if (TRY(read_u8(source, link + LINK_TYPE, "link type")) != CLUB_LINK) continue;
            if (TRY(resolve_link(source, link)) == context.club) return linked;
        }
    }

    const std::optional<RelationWalk> walk = TRY(person_relation_walk(source, base));
    if (!walk) return unchanged;
    for (std::uint64_t i = 0; i < walk->count; ++i) {
        const std::uint64_t entry = walk->begin + i * ENTRY_SIZE;
        if (TRY(read_u64(source, entry, "relation target")) != context.club) continue;
        const std::uint8_t value = TRY(read_u8(source, entry + RELATION_VALUE, "relation value"));
        const std::uint8_t kind = TRY(read_u8(source, entry + RELATION_KIND, "relation kind"));
        // Kind 3 keeps the value and kind 4 negates it within a byte: 70 becomes −70, while 128
        // stays 128 and reads as −128. Another kind does not end the walk, so a later entry for
        // the same club may still decide.
        std::int8_t feeling = 0; // W
        if (kind == 3) {
            feeling = as_signed(value);
        } else if (kind == 4) {
            feeling = as_signed(static_cast<std::uint8_t>(0U - value));
        } else {
            continue;
        }
        // From −50 down the score is replaced by the veto, from −49 to 49 it stays, and from 50 up
        // it gains. Each of these outcomes ends the walk.
        if (feeling < -49) return LinkedScore{.score = LINK_RELATION_VETO};
        if (feeling < 50) return unchanged;
        const std::uint8_t weight = TRY(read_u8(source, base + PERSON_WEIGHT, "person +0x52"));
        // The sum wraps within a byte before it is read as signed. Weight 10 gives 20, so a
        // feeling of 60 adds 5 × 60 × 20 = 6,000; weight 120 gives 130, read as −126, and the
        // score falls.
        const std::int8_t factor = as_signed(static_cast<std::uint8_t>(weight + 10));
        return LinkedScore{.score =
                               wrap(std::int64_t{score} + 5 * std::int64_t{feeling} * std::int64_t{factor})};
    }
    return unchanged;
}

// Applies the person's feeling toward the object at +0x80 of the club's first team. A missing
// team, object or relation entry leaves the score unchanged.
Ported<std::int32_t> club_person_relations(const reader::MemorySource& source, const EvalContext& context,
                                           std::int32_t score) {
    using namespace relations;
    if (passes_unchanged(score)) return score;
    const std::optional<std::uint64_t> team = TRY(read_pair(source, context.club + CLUB_TEAMS, "club teams"));
    if (!team || *team == 0) return score;
    const std::uint64_t manager = TRY(read_u64(source, *team + TEAM_MANAGER, "team0+0x80"));
    if (manager == 0) return score;
    // Relation targets are compared with this virtual base address, not with the pointer read from
    // the team.
    const std::uint64_t manager_base = TRY(virtual_base(source, manager, 0, 4, "team0+0x80 vbtable"));

    const std::uint64_t base = TRY(person_base(source, context.person));
    const std::optional<RelationWalk> walk = TRY(person_relation_walk(source, base));
    if (!walk) return score;
    for (std::uint64_t i = 0; i < walk->count; ++i) {
        const std::uint64_t entry = walk->begin + i * ENTRY_SIZE;
        if (TRY(read_u64(source, entry, "relation target")) != manager_base) continue;
        const std::uint8_t value = TRY(read_u8(source, entry + RELATION_VALUE, "relation value"));
        const std::uint8_t kind = TRY(read_u8(source, entry + RELATION_KIND, "relation kind"));
        // Kinds 1 and 2 play the part here that 3 and 4 have toward a club: the first is taken as
        // stored, the second negated.
        std::int8_t feeling = 0; // W
        if (kind == 1) {
            feeling = as_signed(value);
        } else if (kind == 2) {
            feeling = as_signed(static_cast<std::uint8_t>(0U - value));
        } else {
            continue;
        }
        // A zero feeling ends the walk, so later entries for the same target are not consulted.
        if (feeling == 0) return score;
        // The factor comes from a different byte for each sign of the feeling. A feeling of −40
        // with a byte of 11 gives 31 − 11 = 20 and takes off 5 × 40 × 20 = 4,000; a byte of 41
        // gives −10, and the same feeling then adds 2,000.
        std::int8_t factor = 0;
        if (feeling > 0) {
            const std::uint8_t weight = TRY(read_u8(source, base + PERSON_WEIGHT, "person +0x52"));
            factor = as_signed(static_cast<std::uint8_t>(weight + 10));
        } else {
            const std::uint8_t byte = TRY(read_u8(source, base + PERSON_BYTE_56, "person +0x56"));
            factor = as_signed(static_cast<std::uint8_t>(31 - byte));
        }
        return wrap(std::int64_t{score} + 5 * std::int64_t{feeling} * std::int64_t{factor});
    }
    return score;
}

} // namespace tessary::interest27::native
