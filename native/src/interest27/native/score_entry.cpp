/*
 * Turns a person and a club into a capped club level, and a club's staff into the context a search
 * starts from. score_club_entry goes from the club to its first team and on to that team's own
 * club, then looks for a manager record. A record with a non-zero kind fixes the level parts by
 * table; otherwise scored_level_pair gets them from score_cache_lookup. Either way the two parts
 * and a club bonus are added up. Paths that are not ported end in a refusal, not in a guessed
 * level.
 */
#include "interest27/native/score_entry.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/manager_records.hpp"
#include "interest27/native/score_person_club.hpp"
#include "interest27/staff_select/staff_select.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace score_entry {

// The kinds of a manager record, in ranges, and the level parts each decides.
struct KindRange {
    std::uint8_t first, last;
    LevelParts parts;
};
// The ranges run from 1 to 255 without a gap or an overlap, so each non-zero kind finds one row;
// 18, for instance, gives {7, 3}.
constexpr std::array<KindRange, 14> RECORD_KINDS{{
    {1, 1, {10, 3}},
    {2, 2, {9, 3}},
    {3, 3, {8, 3}},
    {4, 6, {7, 3}},
    {7, 8, {6, 3}},
    {9, 9, {5, 3}},
    {10, 12, {4, 3}},
    {13, 13, {3, 4}},
    {14, 14, {2, 3}},
    {15, 15, {8, 3}},
    {16, 20, {7, 3}},
    {21, 21, {5, 3}},
    {22, 22, {1, 3}},
    {23, 255, {0, 3}},
}};

// The classes of the person's contract on the own-club path, by slot 0x88.
constexpr std::uint64_t CONTRACT_CLUB = 0x319a50;
constexpr std::uint64_t CONTRACT_KIND_2 = 0xc29f40;
constexpr std::uint64_t CONTRACT_KIND_3 = 0x38b3f50;

// Bit 4 of a club's +0x163 byte: the club's links are not followed.
constexpr std::uint8_t NO_LINKS_BIT = 0x10;
// The raw sum can reach 10 + 3 + 2 = 15.
constexpr std::uint8_t MAX_CLUB_LEVEL = 10;

// The level parts SCORE decides (without a record, or for a record of kind 0).
Ported<LevelParts> scored_level_pair(const reader::MemorySource& source, const EvalContext& context,
                                     std::uint64_t team, std::uint64_t club,
                                     std::optional<std::uint64_t> own_club, std::uint8_t mode,
                                     const RaterOps& ops) {
    const std::uint64_t person = context.person;
    const std::uint64_t module_base = context.module_base;
    // At the person's own club the contract's class is checked before SCORE is asked; no contract,
    // or one of kind 2 or 3, goes on.
    if (own_club && *own_club == club) {
        const std::uint64_t base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
        const std::uint64_t contract = TRY(read_u64(source, base + 0x88, "person contract"));
        if (contract != 0) {
            const std::uint64_t target =
                TRY(virtual_target(source, contract, 0x88, module_base, "contract vt+0x88"));
            if (target == CONTRACT_CLUB)
                return refuse("own-club path (0x1aac0f0, contract vt+0xf8) not ported");
            if (target != CONTRACT_KIND_2 && target != CONTRACT_KIND_3)
                return refuse("contract vt+0x88: untranscribed class");
        }
    }
    const ScoreContext score{.person = person, .team = team, .rater = context.rater};
    const std::uint8_t s =
        TRY(score_cache_lookup(source, module_base, context.day, context.year, score, mode, ops));
    LevelParts parts{.level = s};
    // A SCORE of 1 is replaced by age: at 22 or more it becomes 5, below that 3.
    if (s == 1) {
        const std::uint8_t age = TRY(person_age(source, person, module_base, context.day, context.year));
        parts.level = age >= 22 ? 5 : 3;
    }
    // This must follow the replacement: a SCORE of 1 at age 19 becomes level 3 and so takes bonus
    // 4.
    parts.bonus = parts.level == 3 ? 4 : 3;
    return parts;
}

} // namespace score_entry
} // namespace

LevelParts record_kind_parts(std::uint8_t kind) {
    for (const score_entry::KindRange& range : score_entry::RECORD_KINDS)
        if (kind >= range.first && kind <= range.last) return range.parts;
    return {};
}

Ported<SearchContext> search_context(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint16_t /*day*/, std::uint16_t /*year*/, std::uint64_t club) {
    const std::optional<std::uint64_t> team = TRY(read_pair(source, club + 0x18, "club teams"));
    const staff_select::TeamRater selected =
        TRY(staff_select::staff_select_team_rater(source, module_base, team.value_or(0)));
    // Without a holder there is nothing to read c from, while a missing rater is allowed and stays
    // 0.
    if (selected.holder == 0) return refuse("search context: no N");
    const std::uint64_t x = TRY(staff_select::staff_select_ctx_field(source, module_base, selected.holder));
    SearchContext found;
    // The word is signed: 0xffff becomes -1.
    found.c = static_cast<std::int16_t>(TRY(read_u16(source, x + 0xda, "N +0xDA")));
    if (selected.rater != 0)
        found.rater = TRY(staff_select::staff_select_ctx_field(source, module_base, selected.rater));
    return found;
}

Ported<std::uint8_t> score_club_entry(const reader::MemorySource& source, const EvalContext& context,
                                      std::uint8_t mode, const RaterOps& ops) {
    using namespace score_entry;
    const std::uint64_t module_base = context.module_base;
    const std::optional<std::uint64_t> first_team = TRY(read_pair(source, context.club + 0x18, "club teams"));
    if (!first_team || *first_team == 0)
        return refuse("CLUB has no first team: 0x165dbe0 dereferences a null TEAM");
    const std::uint64_t team = *first_team;
    if (TRY(read_u8(source, team + 0x2f, "TEAM +0x2f")) != 0)
        return refuse("TEAM+0x2f set: 0x165dbe0 returns 6 without SCORE");
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "TEAM +0x30"));
    if (club == 0) return refuse("TEAM has no club: 0x165dbe0 returns 6 without SCORE");
    // With the bit clear, a non-zero linked club refuses; with it set, this check is passed over.
    if ((TRY(read_u8(source, club + 0x163, "club +0x163")) & NO_LINKS_BIT) == 0) {
        const std::optional<std::uint64_t> linked = TRY(linked_club(source, club));
        if (linked && *linked != 0) return refuse("CLUB+0x118 link path (0x19441f0) not ported");
    }
    // Only a contract of a class the game knows lets the routine go on; its kind is not used here.
    const std::optional<std::uint64_t> contract =
        TRY(person_contract_at_club(source, module_base, context.person, club));
    if (contract) TRY_VOID(contract_kind(source, module_base, *contract));
    // Read before the record is known, so a refusal here ends the call even when a record would
    // decide the level.
    const std::optional<std::uint64_t> own_club =
        TRY(person_contract_team(source, module_base, context.person));

    const std::optional<std::uint64_t> record =
        TRY(first_team_manager_record(source, module_base, context.person, team, club));
    std::uint8_t kind = 0;
    if (record) kind = TRY(read_u8(source, *record + 0x201, "record +0x201"));
    // Kind 0 counts as no record, and SCORE is computed just in that case.
    const LevelParts parts = kind != 0
                                 ? record_kind_parts(kind)
                                 : TRY(scored_level_pair(source, context, team, club, own_club, mode, ops));

    // Just the value 1 withholds the extra 2. Otherwise kind 10 gives 4 + 3 + 2 = 9, and kind 7
    // gives 6 + 3 + 2 = 11, which the cap makes 10.
    const std::uint8_t no_bonus = TRY(read_u8(source, club + 0x16a, "CLUB +0x16a"));
    const int level = parts.level + parts.bonus + (no_bonus == 1 ? 0 : 2);
    return static_cast<std::uint8_t>(std::min<int>(level, MAX_CLUB_LEVEL));
}

} // namespace tessary::interest27::native
