/*
 * Answers questions about a club, its first team, its nation and a person's records by following
 * pointers through game memory, and builds two score terms from the answers. A failed read or a
 * branch that isn't carried out leaves as a refusal, so a plain value means that the reads it
 * needed succeeded. own_club_nation turns the first deciding record into a share of its score,
 * while person_league_nation is a chain of tests that hand the score back unchanged until one
 * state passes it on. Nothing is kept between calls.
 */
#include "interest27/native/shared_queries.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_finance.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/nationality.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "interest27/native/team_club_nation.hpp"
#include "interest27/native/transfer_window.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace shared_queries {

// Scores at or below this pass every term untouched.
constexpr std::int32_t UNTOUCHED_BELOW = -99'999;

constexpr std::uint64_t TABLE_SWITCH = 0x5820e20;

// The most bytes an 8-byte pointer list read in place may span: 100,000 items.
constexpr std::uint64_t MAX_LIST_BYTES = 800'008;

// The record switch's case targets.
constexpr std::uint64_t RECORD_SKIP = 0x195e5c0;
constexpr std::uint64_t RECORD_CLUB = 0x195e610;
constexpr std::uint64_t RECORD_NATION = 0x195e629;
constexpr std::uint64_t RECORD_CONTINENT = 0x195e678;
constexpr std::uint64_t RECORD_COMPETITION = 0x195e69a;

// Indexed by type - 3, so type 3 gives 60,000, type 5 gives 7,500 and type 9 gives 15,000.
constexpr std::array<std::int32_t, 7> RECORD_TYPE_SCORES = {60000, 30000, 7500, 30000, 30000, 30000, 15000};
constexpr std::int32_t RECORD_OTHER_SCORE = 30000;
constexpr std::int32_t RECORD_AGAINST = -60000;

// Where the items of an in-place pointer list (begin at `at`, end 8 bytes on) lie.
struct PointerList {
    std::uint64_t begin = 0;
    std::uint64_t count = 0;
};

Ported<PointerList> pointer_list(const reader::MemorySource& source, std::uint64_t at, Refusal begin_label,
                                 Refusal end_label, Refusal bounds) {
    const std::uint64_t begin = TRY(read_u64(source, at, begin_label));
    const std::uint64_t end = TRY(read_u64(source, at + 8, end_label));
    // A reversed pair, a span that isn't made of whole 8-byte items and a span of 800,008 bytes or
    // more all refuse. An empty list passes with a count of 0, and 800,000 bytes, or 100,000
    // items, still pass.
    if (end < begin || (end - begin) % 8 != 0 || end - begin >= MAX_LIST_BYTES) return refuse(bounds);
    return PointerList{.begin = begin, .count = (end - begin) / 8};
}

// The nation entry at the club's index of its nation's entries; the club's index is its byte +0xb9.
Ported<std::uint64_t> indexed_entry(const reader::MemorySource& source, std::uint64_t club,
                                    std::uint64_t nation, Refusal index_label) {
    const std::uint8_t index = TRY(read_u8(source, club + 0xb9, index_label));
    return read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "nation entry");
}

// Whether the record matches under the nation case: a record toward the nation entry whose team's club
// lies in another nation entry (or has no team, club or nation to tell).
Ported<std::optional<bool>> nation_case(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t object, std::uint64_t record, std::uint64_t entry) {
    if (TRY(resolve_link(source, record)) != entry) return false;
    const std::uint8_t again = TRY(read_u8(source, record + 9, "record +9"));
    if (again == 2) return true;
    if (again != 1) return false;
    const std::uint64_t team = TRY(contract_vcall_slots(source, object, module_base));
    // From here on, a missing link on the way to the person's own nation entry counts as a match,
    // because nothing shows that he already belongs to this one.
    if (team == 0) return true;
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team club"));
    if (club == 0) return true;
    const bool other = TRY(read_u8(source, team + 0x2f, "team +0x2f")) != 0;
    const std::uint64_t nation = other ? TRY(read_u64(source, club + 0x170, "club +0x170"))
                                       : TRY(read_u64(source, club + 0xd8, "club nation"));
    if (nation == 0) return true;
    return TRY(indexed_entry(source, club, nation, "club +0xb9")) != entry;
}

// Whether the record leads to the given competition while the person's own team doesn't play in
// it. Having no team, or a team without a club, counts as being outside it.
Ported<bool> competition_case(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object, std::uint64_t record, std::uint64_t competition) {
    // Without this test a link that resolves to 0 would compare equal to a null competition.
    if (competition == 0) return false;
    if (TRY(resolve_link(source, record)) != competition) return false;
    const std::uint64_t team = TRY(contract_vcall_slots(source, object, module_base));
    if (team == 0) return true;
    if (TRY(read_u64(source, team + 0x30, "team club")) == 0) return true;
    return TRY(read_u64(source, team + 0x50, "team competition")) != competition;
}

// The entry of the club's nation at the club's index, or 0; labels of the evaluated club's reads.
Ported<std::uint64_t> club_nation_entry_of(const reader::MemorySource& source, std::uint64_t club) {
    const std::uint64_t nation = TRY(read_u64(source, club + 0xd8, "CLUB nation"));
    if (nation == 0) return std::uint64_t{0};
    const std::uint8_t index = TRY(read_u8(source, club + 0xb9, "CLUB +0xb9"));
    return read_u64(source, nation + 0x108 + 8 * std::uint64_t{index}, "CLUB nation entry");
}

// The person's team club through his contracts, or 0.
Ported<std::uint64_t> own_team_club(const reader::MemorySource& source, std::uint64_t base8,
                                    std::uint64_t module_base) {
    return read_team_club(source, TRY(contract_vcall_slots(source, base8, module_base)));
}

// The competition of the club's first team has a value +0x188 on the wanted side of 180.
Ported<bool> first_competition_at(const reader::MemorySource& source, std::uint64_t club, bool at_least_180,
                                  Refusal label) {
    // A club without a first team and competition gives false for both sides, so false for one
    // side doesn't prove the other.
    const auto first = TRY(club_team0_competition(source, club));
    if (!first) return false;
    const auto value = static_cast<std::int16_t>(TRY(read_u16(source, first->competition + 0x188, label)));
    return at_least_180 ? value >= 180 : value <= 179;
}

} // namespace shared_queries
} // namespace

Ported<std::optional<TeamCompetition>> club_team0_competition(const reader::MemorySource& source,
                                                              std::uint64_t club) {
    const auto team = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!team || *team == 0) return std::optional<TeamCompetition>{};
    const std::uint64_t field = TRY(read_u64(source, *team + 0x30, "team0 +0x30"));
    const std::uint64_t competition = TRY(read_u64(source, *team + 0x50, "team0 competition"));
    if (field == 0 || competition == 0) return std::optional<TeamCompetition>{};
    return std::optional<TeamCompetition>{TeamCompetition{.team = *team, .competition = competition}};
}

// Gives the address of the 8-byte slot and not the value in it, so a caller has to read the slot
// itself. The table pointer is read before the index is checked, so an unreadable global refuses
// even for a negative index.
Ported<std::optional<std::uint64_t>> global_table_lookup(const reader::MemorySource& source,
                                                         std::uint64_t module_base, std::uint64_t global_rva,
                                                         std::int32_t index) {
    const std::uint64_t table = TRY(read_u64(source, module_base + to_build_rva(global_rva), "global table"));
    if (index < 0 || table == 0) return std::optional<std::uint64_t>{};
    const auto wanted = static_cast<std::int64_t>(index);
    const std::uint8_t alternative =
        TRY(read_u8(source, module_base + to_build_rva(shared_queries::TABLE_SWITCH), "G 0x5820e20"));
    if (alternative == 0) {
        const std::uint64_t begin = TRY(read_u64(source, table + 0x60, "table begin"));
        const std::uint64_t end = TRY(read_u64(source, table + 0x68, "table end"));
        // The difference is signed here, so a reversed pair gives a count that no index fits. With
        // begin 0x1000 and end 0x1018 there are 3 slots: index 2 gives 0x1010, and index 3 falls
        // through to the alternative array.
        if (wanted < static_cast<std::int64_t>(end - begin) / 8)
            return std::optional<std::uint64_t>{begin + 8 * static_cast<std::uint64_t>(wanted)};
    }
    // Reached with the switch set, or with an index past the main array. The index is used as it
    // came, not reduced by the main array's count.
    const std::uint64_t alt = TRY(read_u64(source, table + 0x80, "alt table"));
    const std::uint64_t begin = TRY(read_u64(source, alt, "alt begin"));
    const std::uint64_t end = TRY(read_u64(source, alt + 8, "alt end"));
    if (wanted < static_cast<std::int64_t>(end - begin) / 8)
        return std::optional<std::uint64_t>{begin + 8 * static_cast<std::uint64_t>(wanted)};
    return std::optional<std::uint64_t>{};
}

// Both score terms pass the base that virtual_base returns and not context.person, since +0xa8 is
// counted from that base.
Ported<bool> person_linked_to(const reader::MemorySource& source, std::uint64_t person,
                              std::uint64_t target) {
    const std::uint64_t links = TRY(read_u64(source, person + 0xa8, "person links"));
    if (links == 0) return false;
    const auto list =
        TRY(shared_queries::pointer_list(source, links, "links begin", "links end", "person links bounds"));
    for (std::uint64_t i = 0; i < list.count; ++i) {
        const std::uint64_t item = TRY(read_u64(source, list.begin + 8 * i, "link item"));
        if (TRY(read_u8(source, item + 11, "link type")) != 3) continue;
        if (TRY(resolve_link(source, item)) == target) return true;
    }
    return false;
}

std::int32_t record_type_score(std::uint8_t type) {
    if (type >= 3 && type <= 9) return shared_queries::RECORD_TYPE_SCORES[type - 3];
    return shared_queries::RECORD_OTHER_SCORE;
}

// Walks the list in memory order and lets the first record that both matches and has a deciding
// status settle the score, so the order of the records matters. own_club_nation passes base + 8 as
// the object, which makes object + 0xa0 the same address as the base + 0xa8 that person_linked_to
// walks.
Ported<std::int32_t> record_list_score(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t object, std::uint64_t club, std::uint64_t competition,
                                       std::uint64_t nation_entry, std::uint64_t continent) {
    using namespace shared_queries;
    const std::uint64_t records = TRY(read_u64(source, object + 0xa0, "record list"));
    if (records == 0) return 0;
    const auto list =
        TRY(pointer_list(source, records, "records begin", "records end", "record list bounds"));
    for (std::uint64_t i = 0; i < list.count; ++i) {
        const std::uint64_t record = TRY(read_u64(source, list.begin + 8 * i, "record"));
        if (record == 0) continue;
        if (TRY(read_u8(source, record + 9, "record +9")) != 1) continue;
        if (TRY(read_u8(source, record + 0xa, "record +0xa")) > 1) continue;
        const std::uint8_t type = TRY(read_u8(source, record + 0xb, "record type"));
        // Keeps the jump table index, type - 3, within 0 to 22.
        if (type < 3 || type > 25) continue;
        const std::uint64_t target = TRY(club_record_jump_table(source, module_base, type - 3U));
        bool match = false;
        if (target == RECORD_SKIP) {
            continue;
        } else if (target == RECORD_CLUB) {
            match = club != 0 && TRY(resolve_link(source, record)) == club;
        } else if (target == RECORD_NATION) {
            match = TRY(nation_case(source, module_base, object, record, nation_entry)).value_or(false);
        } else if (target == RECORD_CONTINENT) {
            match = TRY(resolve_link(source, record)) == continent;
        } else if (target == RECORD_COMPETITION) {
            match = TRY(competition_case(source, module_base, object, record, competition));
        } else {
            return refuse("0x195e530 jump table: unexpected target");
        }
        if (!match) continue;
        // Status 1 gives the type's score and 2 or 7 gives -60,000. A match with another status
        // decides nothing, and the search goes on with the next record.
        const std::uint8_t status = TRY(read_u8(source, record + 8, "record status"));
        if (status == 1) return record_type_score(TRY(read_u8(source, record + 0xb, "record type")));
        if (status == 2 || status == 7) return RECORD_AGAINST;
    }
    return 0;
}

// A record score of 60,000 becomes 30,000 and 7,500 becomes 3,750, while -60,000 becomes -120,000.
// No score from record_list_score other than 0 turns into 0, which lets own_club_nation tell by
// the share whether a record decided.
std::int32_t record_score_share(std::int32_t k) {
    // A positive score is halved as an unsigned value; any other is doubled.
    if (k > 0) return static_cast<std::int32_t>(static_cast<std::uint32_t>(k) / 2);
    return wrapping_mul(k, 2);
}

// Bit n of a mask stands for the first id of its range plus n: 765 is in the group by bit 2, and
// 764 is out because bit 1 is clear. The range tests also keep the shift within the mask.
bool in_nation_group(std::uint32_t id) {
    if (id == 379) return true;
    if (id >= 763 && id <= 802) return ((std::uint64_t{0x8302002045} >> (id - 763)) & 1) != 0;
    if (id >= 1650 && id <= 1658) return ((std::uint64_t{0x17d} >> (id - 1650)) & 1) != 0;
    return false;
}

// Finds the club's first team, nation entry and continent, then asks the person's records about
// them. A nonzero share is added at the end; without one, the only change left is a deduction of
// 100,000 that concerns the club at the person's +0xe8.
Ported<std::int32_t> own_club_nation(const reader::MemorySource& source, const EvalContext& context,
                                     std::int32_t score) {
    using namespace shared_queries;
    // The test is strict: -100,000 leaves unchanged, while -99,999 still goes through the term.
    if (score < UNTOUCHED_BELOW) return score;
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    // The contract and record calls take base + 8, while the date at +0xfc, the links and +0xe8
    // are counted from base itself. Mixing the two reads the wrong fields.
    const std::uint64_t base8 = base + 8;
    const std::uint64_t team = TRY(contract_vcall_slots(source, base8, context.module_base));
    if (team == 0) {
        const std::int32_t days = TRY(days_to_today(source, context.module_base, base + 0xfc));
        if (days >= 30 && !TRY(person_linked_to(source, base, context.club))) return score;
    }
    const auto first = TRY(club_team0_competition(source, context.club));
    if (!first) return score;
    const std::uint64_t entry = TRY(club_nation_entry_of(source, context.club));
    if (entry == 0) return score;
    const std::uint64_t nation = TRY(read_u64(source, entry + 0x170, "nation entry +0x170"));
    if (nation == 0) return refuse("natObj+0x170 null: the game dereferences it @0x3760c54");
    const std::uint64_t continent = TRY(read_u64(source, nation + 0xf0, "continent"));
    if (continent == 0) return score;

    const std::int32_t k = TRY(record_list_score(source, context.module_base, base8, context.club,
                                                 first->competition, entry, continent));
    const std::int32_t k2 = record_score_share(k);
    // Whether the person's own club's window is open today, for the club he is not linked to.
    auto window_open = [&]() -> Ported<bool> {
        const std::uint64_t own = TRY(own_team_club(source, base8, context.module_base));
        return transfer_window_today(source, own, context.person, context.module_base);
    };
    // With a share to add, an open window stops it only for a person who isn't linked to the club.
    // For a linked person && skips the window reads altogether.
    if (k2 != 0) {
        if (!TRY(person_linked_to(source, base, context.club)) && TRY(window_open())) return score;
    } else {
        // Without a deciding record this branch returns on every path, so the code below it runs
        // only with a nonzero share.
        if (TRY(read_u64(source, base + 0xe8, "person +0xe8")) != context.club) return score;
        const std::uint64_t held = TRY(contract_vcall_slots(source, base8, context.module_base));
        if (held != 0 && TRY(read_u8(source, held + 0x2f, "team +0x2f")) == 0 &&
            TRY(read_u64(source, held + 0x30, "team club")) == context.club)
            return score;
        if (TRY(days_to_today(source, context.module_base, base + 0xfc)) > 150) return score;
        // A linked person loses the 100,000 without the window being asked; for others an open
        // window spares it. A score of 20,000 becomes -80,000.
        if (TRY(person_linked_to(source, base, context.club))) return wrapping_sub(score, 100'000);
        return TRY(window_open()) ? score : wrapping_sub(score, 100'000);
    }

    const std::uint64_t own_nation = TRY(read_u64(source, entry + 0x170, "nation entry +0x170"));
    const std::uint64_t league =
        TRY(team_club_nation(source, TRY(person_vbase4(source, context.person)), context.module_base));
    // With no league nation to compare, the share is added as it is: a score of 10,000 and a share
    // of 30,000 give 40,000.
    if (league == 0) return wrapping_add(score, k2);
    if (TRY(read_u64(source, league + 0x170, "league nation +0x170")) == 0) return wrapping_add(score, k2);
    if (TRY(nation_entry(source, base8, 1, own_nation)))
        return refuse("protected 0xfcd490 chooses k or 3k @0x3760f4b");
    return wrapping_add(score, k2);
}

// Each plain return hands back the score as it came in; only the hand-over to
// person_nation_via_league can give another one. The tests run from nations and continents to
// links, previous club and age, and the first that applies ends the term.
Ported<std::int32_t> person_league_nation(const reader::MemorySource& source, const EvalContext& context,
                                          std::uint8_t kind, std::int32_t state, std::int32_t score) {
    using namespace shared_queries;
    if (score < UNTOUCHED_BELOW) return score;
    if (TRY(club_finance_competition(source, context.club))) return score;
    const std::uint64_t base = TRY(virtual_base(source, context.person, 8, 8, "person vbtable"));
    const std::uint64_t own_club = TRY(own_team_club(source, base + 8, context.module_base));
    const std::uint64_t club_nation = TRY(read_u64(source, context.club + 0xd8, "CLUB nation"));
    auto value_262 = [&]() -> Ported<std::int16_t> {
        return static_cast<std::int16_t>(TRY(read_u16(source, context.person + 0x262, "C +0x262")));
    };
    auto age = [&]() -> Ported<std::uint8_t> {
        return person_age(source, context.person, context.module_base, context.day, context.year);
    };
    // Reads through club_nation, so it may run only when that isn't null. Step D meets this, since
    // a null club nation leads to step E.
    auto club_nation_in_group = [&]() -> Ported<bool> {
        return in_nation_group(TRY(read_u32(source, club_nation + 0xc, "CLUB nation id")));
    };
    bool own = false;

    if (own_club == 0 && club_nation != 0) {
        if (TRY(value_262()) >= 7000 && TRY(age()) >= 32 &&
            TRY(club_finance_competition(source, context.club)) && !TRY(club_nation_in_group()))
            return score;
    }
    if (own_club != 0) {
        own = true;
        const std::uint64_t own_nation = TRY(read_u64(source, own_club + 0xd8, "own club nation"));
        if (own_nation != 0 && TRY(read_u32(source, own_nation + 0xc, "own club nation id")) == 133) {
            const std::uint64_t finance = TRY(read_u64(source, own_club + 0x150, "own club finance"));
            if (finance != 0 && TRY(read_u8(source, finance + 0x34, "finance +0x34")) == 1)
                return refuse("0xf9ff50 not ported (own club in nation 0x85)");
        }
    }
    const std::uint64_t person_nation = TRY(read_u64(source, base + 0x48, "person nation"));
    const std::uint64_t league =
        TRY(team_club_nation(source, TRY(person_vbase4(source, context.person)), context.module_base));
    std::uint64_t league_nation = 0;
    if (league != 0) league_nation = TRY(read_u64(source, league + 0x170, "league nation +0x170"));

    // D tests the value at +0x262 and may pass on to C, C looks for a nation entry, and E skips
    // both.
    enum class Step { C, D, E };
    Step step = Step::D;
    // D comes up only for a person without a club of his own and, when all three nations are
    // known, only if the league or the person shares the club's continent.
    if (club_nation != 0 && person_nation != 0 && league_nation != 0) {
        const std::uint64_t club_continent = TRY(read_u64(source, club_nation + 0xf0, "CLUB continent"));
        const std::uint64_t person_continent =
            TRY(read_u64(source, person_nation + 0xf0, "person continent"));
        const std::uint64_t league_continent =
            TRY(read_u64(source, league_nation + 0xf0, "league continent"));
        if (league_continent == club_continent)
            step = own ? Step::C : Step::D;
        else
            step = person_continent != club_continent || own ? Step::C : Step::D;
    } else {
        step = club_nation == 0 ? Step::E : own ? Step::C : Step::D;
    }

    if (step == Step::D) {
        step = Step::C;
        // From 5,000 on the score is kept, unless the club's nation is in the group, or the date
        // at +0xfc gives under 30 days and +0x248 is below 60,000. A value of 5,200 with 10 days
        // and 45,000 goes on to step C; with 60,000 the nation group decides.
        if (TRY(value_262()) >= 5000) {
            bool low_pay = false;
            if (TRY(days_to_today(source, context.module_base, base + 0xfc)) < 30)
                low_pay = static_cast<std::int32_t>(
                              TRY(read_u32(source, context.person + 0x248, "C +0x248"))) < 60000;
            if (!low_pay && !TRY(club_nation_in_group())) return score;
        }
    }
    if (step == Step::C && TRY(nation_entry(source, base + 8, 1, club_nation))) return score;

    if (TRY(person_linked_to(source, base, context.club))) return score;
    const std::uint64_t previous = TRY(read_u64(source, base + 0xe8, "person +0xe8"));
    // In step E the club's nation is 0, so a previous club without a nation counts as being in the
    // same one.
    if (previous != 0 && TRY(read_u64(source, previous + 0xd8, "previous club nation")) == club_nation)
        return score;
    // Up to age 21, a person without a club keeps his score when the club's competition value is
    // at least 180. If he has a club, its own value must also be 179 or less: 185 against 150
    // keeps the score, and 185 against 190 goes on.
    if (TRY(age()) <= 21 && TRY(first_competition_at(source, context.club, true, "competition +0x188"))) {
        if (!own) return score;
        if (TRY(first_competition_at(source, own_club, false, "own competition +0x188"))) return score;
    }

    // From this point only state 1 can give a score; 0 and the other states refuse.
    if (state == 0) return refuse("0xec1620 (cache) not ported");
    if (state == 1)
        return person_nation_via_league(source, context, kind, person_nation, league, club_nation, score);
    return refuse("0x3761380 body after 0x3761a62 not ported");
}

// first and end count items from begin and aren't addresses: first 1 and end 3 read begin + 8 and
// begin + 16.
Ported<std::vector<std::uint64_t>> collect_range(const reader::MemorySource& source, std::uint64_t begin,
                                                 std::uint64_t first, std::uint64_t end, Refusal label) {
    std::vector<std::uint64_t> items;
    if (first >= end) return items;
    for (std::uint64_t i = first; i < end; ++i) {
        auto item = read_u64(source, begin + 8 * i, label);
        if (!item) return refuse(label);
        items.push_back(*item);
    }
    return items;
}

} // namespace tessary::interest27::native
