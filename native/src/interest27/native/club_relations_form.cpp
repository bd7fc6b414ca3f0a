/*
 * Adjusts a running interest score by the recent form of a club, working on raw addresses read
 * through a MemorySource. club_relations_form runs a chain of gates: the score so far, the season
 * of the first team's competition, the person's ties to the club, then the object that holds the
 * form byte. A gate that does not hold returns the score unchanged, while an unexpected class or
 * bound refuses, and TRY hands that failure up in place of a score. Field offsets are tied to a
 * class, so the walks compare a virtual slot's implementation with a known RVA before using them.
 */
#include "interest27/native/club_relations_form.hpp"

#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

namespace {
namespace club_form_term {

// One bit of the context's flags; when it is set, club_relations_form returns the score before any
// memory is read.
constexpr std::uint16_t SKIP_FLAG = 0x100;
// Bytes per entry of a person's relation vector: the target pointer fills the first eight, and the
// two bytes that select an entry sit at +0xa and +0xb.
constexpr std::uint64_t RELATION_SIZE = 16;

// The game's globals, as reference RVAs.
constexpr std::uint64_t FORM_MODE_A = 0x581c351;
constexpr std::uint64_t FORM_MODE_B = 0x581c350;
constexpr std::uint64_t TODAY_DAY = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR = 0x57ca3ba;
constexpr std::uint64_t LIVE_COMPETITION_ID = 0x5820e58;

// The classes the walks recognise, by the reference RVA of a slot's implementation.
constexpr std::uint64_t MEMBER_PLAYER = 0x166c050;
constexpr std::uint64_t MEMBER_SKIPPED = 0x3a96080;
constexpr std::uint64_t MEMBER_NATION_GETTER = 0x166a980;
constexpr std::uint64_t MEMBER_WORD_GETTER = 0x166aaa0;
constexpr std::uint64_t TARGET_PERSON = 0xfa31e0;
constexpr std::uint64_t TARGET_TEAM_A = 0x166ab70;
constexpr std::uint64_t TARGET_TEAM_B = 0x3b55d30;
constexpr std::uint64_t TARGET_CONTRACT_HOLDER = 0x5ff070;
constexpr std::uint64_t CONTRACT_KIND_NONE = 0x319c40;
constexpr std::uint64_t CONTRACT_KIND_READ = 0x319a10;

// Ties one getter implementation to the two offsets getter_field_address needs, so that
// recognising the getter's RVA also settles where its class keeps the contract pointer.
struct GetterLayout {
    std::uint64_t rva;
    std::uint64_t vbptr_offset;
    std::uint64_t field_offset;
};
// In each row the field offset is 0x80 less than the vbptr offset, for example 0x440 - 0x3c0, so
// the field lies 0x80 above the table pointer plus the displacement from the table.
constexpr GetterLayout CONTRACT_GETTERS[] = {
    {0xf6f2e0, 0x440, 0x3c0},
    {0x166b8a0, 0x280, 0x200},
    {0x182fbb0, 0x100, 0x80},
    {0x3b56bb0, 0x378, 0x2f8},
};

// Constants stay reference RVAs and are converted here; adding one straight to the module base
// would skip the mapping to the running build.
std::uint64_t global(std::uint64_t module_base, std::uint64_t rva) {
    return module_base + to_build_rva(rva);
}

// Displacements are stored as 32 bits and may be negative. Going through a signed type makes the
// later widening extend the sign: 0xfffffff0 becomes -16, not 4294967280.
std::int32_t signed_word(std::uint32_t raw) {
    return static_cast<std::int32_t>(raw);
}

// The bonus of the form table for a form byte.
std::int32_t form_bonus(std::int8_t form) {
    // The tests run from high to low, so each needs just its lower bound. The steps are not
    // symmetric: 21 gives 500 and -21 gives -500, but 41 gives 1000 while -41 already gives -2000,
    // and -71 gives -5000.
    if (form >= 71) return 2000;
    if (form >= 41) return 1000;
    if (form >= 21) return 500;
    if (form >= -20) return 0;
    if (form >= -40) return -500;
    if (form >= -70) return -2000;
    return -5000;
}

// The club's first team, or none.
Ported<std::optional<std::uint64_t>> first_team(const reader::MemorySource& source, std::uint64_t club) {
    return read_pair(source, club + 0x18, "club teams");
}

// Whether the competition of the club's first team is in a live season; false where the game leaves early.
Ported<bool> first_team_season_live(const reader::MemorySource& source, const EvalContext& context) {
    const std::optional<std::uint64_t> team0 = TRY(first_team(source, context.club));
    if (!team0) return false;
    const std::uint64_t club = TRY(read_u64(source, *team0 + 0x30, "team0 +0x30"));
    // Both pointers are read before either is tested, so a failed read here is passed up even when
    // the one at +0x30 is null.
    const std::uint64_t competition = TRY(read_u64(source, *team0 + 0x50, "team0 +0x50"));
    if (club == 0 || competition == 0) return false;
    const std::uint64_t season = TRY(read_u64(source, competition + 0xb0, "comp +0xb0"));
    if (season == 0) return false;
    return competition_live(source, season, context.module_base);
}

// Whether a relation of the person's plays at the context's club. Every entry is visited.
Ported<bool> relation_at_club(const reader::MemorySource& source, const EvalContext& context,
                              std::uint64_t person_base) {
    const std::uint64_t relations = TRY(read_u64(source, person_base + 0x58, "person relations"));
    if (relations == 0) return false;
    const std::uint64_t begin = TRY(read_u64(source, relations, "relations begin"));
    const std::uint64_t end = TRY(read_u64(source, relations + 8, "relations end"));
    if (end < begin) return refuse("relations bounds");
    // The division drops a partial entry: 40 bytes count as two relations. A range that is not
    // empty but shorter than one entry, say 8 bytes, gives 0 and is refused below instead of
    // passing as an empty list.
    const std::uint64_t count = (end - begin) / RELATION_SIZE;
    if (end != begin && (count < 1 || count > MAX_VECTOR_ELEMENTS)) return refuse("relations bounds");
    bool counted = false;
    // A match does not end the loop. A later entry whose target has an unknown class must still
    // refuse the whole answer, which an early return would hide.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = begin + i * RELATION_SIZE;
        // Both selector bytes are tested before the target is resolved, so an entry of another
        // kind cannot cause a refusal through a target class the walk does not know.
        if (TRY(read_u8(source, entry + 0xb, "relation kind")) != 1) continue;
        if (TRY(read_u8(source, entry + 0xa, "relation +0xa")) != 3) continue;
        const std::uint64_t target = TRY(read_u64(source, entry, "relation target"));
        if (target == 0) continue;
        if (TRY(relation_target_club(source, target, context.module_base)) == context.club) counted = true;
    }
    return counted;
}

// Whether the club's first team has a member of the person's nation whose word is above 5. Every member is
// visited.
Ported<bool> team_mate_of_nation(const reader::MemorySource& source, const EvalContext& context,
                                 std::uint64_t person_base) {
    const std::uint64_t begin = TRY(read_u64(source, context.club + 0x18, "club teams"));
    const std::uint64_t end = TRY(read_u64(source, context.club + 0x20, "club teams"));
    if (begin == end) return false;
    const std::uint64_t team0 = TRY(read_u64(source, begin, "club team0"));
    const GameVector members = TRY(read_vector(source, team0 + 0x38, 8, "team0 members"));
    // Leaves before the person's nation is read, so an empty team needs nothing from the person's
    // side.
    if (members.count == 0) return false;
    const std::uint64_t nation = TRY(read_u64(source, person_base + 0x48, "person nation"));
    bool counted = false;
    for (std::uint64_t i = 0; i < members.count; ++i) {
        const std::uint64_t member = TRY(read_u64(source, members.begin + i * 8, "team0 member"));
        const std::uint64_t base = TRY(person_vbase4(source, member));
        const std::uint64_t kind =
            TRY(virtual_slot_rva(source, base, 0x4e0, context.module_base, "member vt+0x4e0"));
        // The skipped class has to be tested first, since anything else that is not the player
        // class refuses the whole walk.
        if (kind == MEMBER_SKIPPED) continue;
        if (kind != MEMBER_PLAYER) return refuse("member vt+0x4e0: untranscribed class");
        // The offsets used next belong to this one implementation of the getter. Reading them from
        // a class that overrides it would give an unrelated field, so a mismatch has to stop here.
        TRY_VOID(expect_virtual_target(source, base, 0x1c8, context.module_base, MEMBER_NATION_GETTER,
                                       "member vt+0x1c8"));
        const std::uint64_t nation_field = TRY(getter_field_address(source, base, 0x280, 0x240));
        if (TRY(read_u64(source, nation_field, "member nation")) != nation) continue;
        TRY_VOID(expect_virtual_target(source, base, 0x1f0, context.module_base, MEMBER_WORD_GETTER,
                                       "member vt+0x1f0"));
        const std::uint64_t word_field = TRY(getter_field_address(source, base, 0x280, 0x174));
        // The comparison is strict: a word of 5 does not count and 6 does. The flag is kept while
        // the remaining members are still checked for their classes.
        if (TRY(read_u16(source, word_field, "member +0x1f0 word")) > 5) counted = true;
    }
    return counted;
}

// Whether the person has a reason to care about a club other than the one handed in.
Ported<bool> person_cares(const reader::MemorySource& source, const EvalContext& context) {
    const std::uint64_t person_base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    // A relation settles the question at once, so neither the age nor the first team's members are
    // read in that case.
    if (TRY(relation_at_club(source, context, person_base))) return true;
    const std::uint16_t word = TRY(read_u16(source, person_base + 0x114, "person +0x114"));
    const std::uint8_t age =
        TRY(person_age(source, context.person, context.module_base, context.day, context.year));
    // Two age bands lead on to the team-mate check: up to 22 with a word other than 0, and up to
    // 34 with a word of at least 6. A word of 3 passes at 22 and fails at 23; a word of 6 passes
    // at 34 and fails at 35; a word of 0 fails at every age.
    if (!((word != 0 && age <= 22) || (age <= 34 && word >= 6))) return false;
    return team_mate_of_nation(source, context, person_base);
}

// The team the relation target's class keeps `distance` bytes before its adjusted object: its club when
// it has one.
Ported<std::uint64_t> held_team_club(const reader::MemorySource& source, std::uint64_t target,
                                     std::uint64_t distance) {
    const std::uint64_t team = TRY(read_u64(source, TRY(vtordisp_back(source, target)) - distance, "T team"));
    if (team == 0) return 0;
    const std::uint8_t no_club = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    // A set byte at +0x2f hides the club even when the pointer at +0x30 is filled, so both have to
    // agree before the club is returned.
    return club != 0 && no_club == 0 ? club : 0;
}

// The club of the contract the relation target's class holds behind its getter.
Ported<std::uint64_t> contract_club(const reader::MemorySource& source, std::uint64_t target,
                                    std::uint64_t module_base) {
    const std::uint64_t getter =
        TRY(virtual_slot_rva(source, target, 0x3c0, module_base, "relation target vt+0x3c0"));
    const GetterLayout* layout = nullptr;
    for (const GetterLayout& known : CONTRACT_GETTERS)
        if (known.rva == getter) layout = &known;
    // Returning 0 here would mean that the target has no club. An unknown getter is a different
    // case and has to refuse, or a relation could be lost silently.
    if (layout == nullptr) return refuse("relation target vt+0x3c0: untranscribed class");
    const std::uint64_t field =
        TRY(getter_field_address(source, target, layout->vbptr_offset, layout->field_offset));
    const std::uint64_t contract = TRY(read_u64(source, field, "T contract"));
    if (contract == 0) return 0;
    // At 2 or more the byte at +0x26 is enough and the contract's class is not examined. Below 2
    // the class decides: one implementation means no club, the other needs at least 2 in the byte
    // at +0xc2, and a third refuses.
    if (TRY(read_u8(source, contract + 0x26, "contract +0x26")) < 2) {
        const std::uint64_t kind =
            TRY(virtual_slot_rva(source, contract, 0x68, module_base, "contract vt+0x68"));
        if (kind == CONTRACT_KIND_NONE) return 0;
        if (kind != CONTRACT_KIND_READ) return refuse("contract vt+0x68: untranscribed class");
        if (TRY(read_u8(source, contract + 0xc2, "contract +0xc2")) < 2) return 0;
    }
    const std::uint64_t team = TRY(read_u64(source, contract + 0x10, "contract +0x10"));
    if (team == 0) return 0;
    if (TRY(read_u8(source, team + 0x2f, "contract +0x10 +0x2f")) != 0) return 0;
    return read_u64(source, team + 0x30, "contract +0x10 +0x30");
}

} // namespace club_form_term
} // namespace

Ported<std::int32_t> club_relations_form(const reader::MemorySource& source, std::uint64_t other_club,
                                         const EvalContext& context, std::int32_t score) {
    using namespace club_form_term;
    // A score of -100000 or lower is already ruled out and must not be lifted by a bonus; -99999
    // still goes on.
    if ((context.flags & SKIP_FLAG) != 0 || score < -99'999) return score;
    if (!TRY(first_team_season_live(source, context))) return score;
    // Short-circuiting matters here: when both clubs are the same, person_cares is not run, so its
    // refusals cannot reach the caller. An other_club of 0 does not match a real club and
    // therefore takes the check.
    if (other_club != context.club && !TRY(person_cares(source, context))) return score;
    const std::optional<std::uint64_t> team0 = TRY(first_team(source, context.club));
    if (!team0) return score;
    const std::uint64_t holder = TRY(read_u64(source, *team0 + 0xa0, "team0 +0xa0"));
    if (holder == 0) return score;
    const std::uint64_t objective = TRY(read_u64(source, holder + 0xc8, "manager details"));
    if (objective == 0) return score;
    const std::uint8_t kind = TRY(read_u8(source, objective + 0x74, "manager details kind"));
    // The form byte is used for these three kinds alone; with another value the score stays as it
    // was and club_form is not called.
    if (kind != 1 && kind != 3 && kind != 4) return score;
    const std::int8_t form = TRY(club_form(source, objective, context.module_base));
    // The sum is made in unsigned arithmetic, where overflow wraps instead of being undefined. A
    // score of 300 with form 45 becomes 1300, and with form -50 it becomes -1700.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(score) +
                                     static_cast<std::uint32_t>(form_bonus(form)));
}

Ported<std::int8_t> club_form(const reader::MemorySource& source, std::uint64_t objective,
                              std::uint64_t module_base) {
    using namespace club_form_term;
    const auto form = static_cast<std::int8_t>(TRY(read_u8(source, objective + 0xcb, "club form +0xcb")));
    const std::uint8_t mode_a = TRY(read_u8(source, global(module_base, FORM_MODE_A), "G 0x581c351"));
    // These modes accept the stored byte whatever its age, so neither the record nor today's date
    // is read.
    if (mode_a == 1 || mode_a == 2) return form;
    const std::uint8_t mode_b = TRY(read_u8(source, global(module_base, FORM_MODE_B), "G 0x581c350"));
    if (mode_b == 1 || mode_b == 2 || mode_b == 3) return form;
    const std::uint64_t record = TRY(read_u64(source, objective + 0x40, "club form +0x40"));
    if (record == 0) return form;
    const std::int32_t today_day = TRY(read_u16(source, global(module_base, TODAY_DAY), "today day"));
    const std::int32_t today_year = TRY(read_u16(source, global(module_base, TODAY_YEAR), "today year"));
    const std::int32_t record_day = TRY(read_u16(source, record + 0xa8, "form date day"));
    const std::int32_t record_year = TRY(read_u16(source, record + 0xaa, "form date year"));
    // Counts a year as 365 days. Day 5 against day 350 of the year before gives 365 - 345 = 20 and
    // passes; day 15 gives 30 and refuses. Exactly 29 is still accepted, and a record dated after
    // today gives a negative count and passes too.
    if ((today_year - record_year) * 365 + (today_day - record_day) > 29)
        return refuse("0x1c036a0 recomputation (stale club form) not ported");
    return form;
}

Ported<bool> competition_live(const reader::MemorySource& source, std::uint64_t season,
                              std::uint64_t module_base) {
    using namespace club_form_term;
    const std::uint32_t live_id =
        TRY(read_u32(source, global(module_base, LIVE_COMPETITION_ID), "G 0x5820e58"));
    const std::uint64_t competition = TRY(read_u64(source, season + 0x120, "X +0x120"));
    // A null competition gets an id of all ones, so it can match the live id just when the global
    // holds that same value.
    const std::uint32_t id =
        competition != 0 ? TRY(read_u32(source, competition + 0xc, "X +0x120 id")) : 0xffff'ffffU;
    // A match with the live id wins over every test below, so it must come first: the flags, the
    // state bytes and the -3 marker can no longer rule the season out.
    if (id == live_id) return true;
    if ((TRY(read_u32(source, season + 0x34, "X +0x34")) & 0x20040U) != 0) return false;
    if (TRY(read_u8(source, season + 0x4a8, "X +0x4a8")) == 3) return false;
    if (TRY(read_u64(source, season + 0x4f8, "X +0x4f8")) != 0) return false;
    const std::uint64_t stage = TRY(read_u64(source, season + 0x370, "X +0x370"));
    // Without a stage object the word at +0x39e decides alone. It is compared as signed, so the
    // stored bits 0xfffd are the -3 that means not live.
    if (stage == 0) return static_cast<std::int16_t>(TRY(read_u16(source, season + 0x39e, "X +0x39e"))) != -3;
    const std::uint8_t state = TRY(read_u8(source, stage + 0x22c, "X +0x370 +0x22c"));
    if (state == 3) return false;
    if (static_cast<std::int16_t>(TRY(read_u16(source, season + 0x39e, "X +0x39e"))) == -3) return false;
    // State 3 has already returned false, so the kind byte matters in state 1 alone; other states
    // count as live.
    if (state != 1) return true;
    const std::uint8_t kind = TRY(read_u8(source, season + 0x3a6, "X +0x3a6"));
    // Together with the next line this excludes kinds 8, 23 and the unbroken run from 105 to 122
    // while the stage is in state 1.
    if (kind == 8 || (kind >= 105 && kind <= 110)) return false;
    return kind != 23 && (kind < 111 || kind > 122);
}

Ported<std::uint64_t> relation_target_club(const reader::MemorySource& source, std::uint64_t target,
                                           std::uint64_t module_base) {
    using namespace club_form_term;
    if (TRY(virtual_slot_rva(source, target, 0x238, module_base, "relation target vt+0x238")) !=
        TARGET_PERSON)
        return refuse("relation target vt+0x238: untranscribed class");
    const std::uint64_t holder =
        TRY(virtual_slot_rva(source, target, 0x228, module_base, "relation target vt+0x228"));
    // The two team classes differ just in how far below the adjusted object the team pointer lies,
    // so choosing the wrong distance would read a neighbouring field.
    if (holder == TARGET_TEAM_A) return held_team_club(source, target, 0x158);
    if (holder == TARGET_TEAM_B) return held_team_club(source, target, 0x250);
    if (holder == TARGET_CONTRACT_HOLDER) return contract_club(source, target, module_base);
    return refuse("relation target vt+0x228: untranscribed class");
}

Ported<std::uint64_t> getter_field_address(const reader::MemorySource& source, std::uint64_t object,
                                           std::uint64_t vbptr_offset, std::uint64_t field_offset) {
    using namespace club_form_term;
    const auto vtordisp =
        static_cast<std::uint64_t>(std::int64_t{signed_word(TRY(read_u32(source, object - 4, "vtordisp")))});
    // The displacement is sign-extended and subtracted with wrap-around, so a stored -16 moves the
    // address up by 16. Both the table pointer and the field are measured from this adjusted
    // address, not from the object handed in.
    const std::uint64_t adjusted = object - vtordisp;
    const std::uint64_t table = TRY(read_u64(source, adjusted - vbptr_offset, "getter vbtable"));
    const auto entry = static_cast<std::uint64_t>(
        std::int64_t{signed_word(TRY(read_u32(source, table + 8, "getter vbtable[8]")))});
    // With an object at 0x5000, a vtordisp of 0, offsets 0x280 and 0x240 and a table entry of
    // 0x300, the table pointer is read at 0x4d80 and the field lies at 0x5000 - 0x240 + 0x300 =
    // 0x50c0.
    return adjusted - field_offset + entry;
}

} // namespace tessary::interest27::native
