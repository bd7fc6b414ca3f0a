/*
 * Checks club_nation_eligibility and club_nation_finance against memory images laid out by the
 * tests themselves, in every build of BUILDS. A Spec describes one candidate and one club; its
 * defaults form a connected whole, so a case names just what it changes. The constructor of Game
 * turns the Spec into linked objects, run answers the nation entry lookup with a fixed entry and
 * renders the result or refusal as text, and the tests compare that text. Where the order of
 * evaluation matters, the read log of the same Game shows which addresses were touched, so it is
 * consulted after the run.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/club_nation_eligibility.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/team_club_nation.hpp"
#include "nation_fixture.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_nation_eligibility_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using nation_fixture::born_for_age;
using nation_fixture::MODULE;
using nation_fixture::NationMemory;
using score_fixture::outcome;

// Both offsets go through rvas before use, since a global need not sit at the same place in each
// build.
constexpr std::uint64_t TABLE_OWNER = 0x580ec28;
constexpr std::uint64_t SWITCH_BYTE = 0x581c392;
// The pointer matters here, not the number: accepted records share one continent object with this
// id, refused ones hold null.
constexpr std::uint32_t CONTINENT = 2;

// Which club entry the club's first team belongs to (what team_club answers for it).
enum class Q { Distinct, Counterpart, Own };
// Which region the first team's entry shares.
enum class Shared { None, Counterpart, Own };

// The candidate, the evaluated club and the club entries they meet. The candidate's nation N holds the entry
// NE at +0x108 (and another at +0x110); his own entry OE is what the nation entry lookup answers. Without
// a present club the counterpart is OE, with one NE. An entry the eligibility tables accept has a nation
// record with a continent; one they refuse has none.
struct Spec {
    // The tests fill Spec with designated initializers, which C++20 requires in declaration order.
    // Moving a field here means reordering it in the cases that name it.
    bool teams = true;
    bool nation = true;
    bool entry_108 = true;
    bool entry_110 = false;
    bool alternate = false; // bit 12 of the person's word and bit 0 of G 0x581c392
    bool own = true;
    bool present_club = false;
    // Overrides counterpart_allowed and ne_region_id: no separate NE is laid out then, so the one
    // entry follows own_allowed and own_region_id.
    bool same_entries = false; // NE is OE
    bool counterpart_allowed = true, own_allowed = true;
    Q q = Q::Distinct;
    // Applies to Distinct alone. With the other two values the first team's entry is an object
    // that already has its id, 600 for NE or 700 for OE.
    std::uint32_t q_id = 500;
    bool own_region = true;
    // Also applies to Distinct alone. Sharing replaces the region pointer of the first team's
    // entry, so q_region_id no longer counts once a region has been copied.
    Shared shared = Shared::None;
    // Three different ids, so the entries disagree on their region unless a case arranges
    // otherwise.
    std::uint32_t q_region_id = 3, ne_region_id = 4, own_region_id = 5;
    // The first team's manager: his date so many days back and whether his club's entry is the counterpart.
    std::optional<int> manager_days;
    bool manager_of_counterpart = true;
    std::uint32_t club_nation_id = 40;
    // Absent leaves the club's finance pointer null, which is a different case from a finance
    // object whose byte is 0.
    std::optional<std::uint8_t> finance_34;
    std::int16_t value_262 = 0;
    int age = 25;
    bool q_list = false; // an element in the first team entry's nation record +0x48 list
};

struct Game : NationMemory {
    explicit Game(Build build, const Spec& spec) : NationMemory(build), spec(spec) {
        // Today has to be in memory because the candidate's age and the manager's days are both
        // laid out as dates counted back from it.
        write_game_today(writer, MODULE, rvas, {nation_fixture::TODAY_DAY, nation_fixture::TODAY_YEAR});
        // Nothing more is written into the owner after this, so the cases steer acceptance through
        // the continent of each record.
        owner = lay_out_object(writer, 0x660);
        write_global_u64(writer, MODULE, rvas, TABLE_OWNER, owner);
        write_global_u8(writer, MODULE, rvas, SWITCH_BYTE, spec.alternate ? 1 : 0);

        const std::uint64_t continent = with_id(CONTINENT);
        // The parent is the region and ends up at the record's +0xf8, the field that later lines
        // copy or clear. Refused records get one too, so acceptance and region can be varied
        // separately.
        const auto record = [&](std::uint32_t region_id, bool allowed) {
            return lay_out_g1_level_nation(
                writer, {.id = 70, .continent = allowed ? continent : 0, .parent = with_id(region_id)});
        };
        own = lay_out_g1_level_nation(
            writer, {.id = 700, .object_170 = record(spec.own_region_id, spec.own_allowed)});
        national =
            spec.same_entries
                ? own
                : lay_out_g1_level_nation(
                      writer, {.id = 600, .object_170 = record(spec.ne_region_id, spec.counterpart_allowed)});
        // Settled once, so that the first team's entry, the shared region and the manager's club
        // all refer to the same object.
        const std::uint64_t counterpart = spec.present_club ? national : own;
        // Clears the region after the record is built and before Shared::Own would copy it. The
        // record itself stays and keeps its continent, so the own entry is still an accepted one,
        // just without a region.
        if (!spec.own_region) writer.write_u64(*read_u64(memory, own + 0x170, "record") + 0xf8, 0);
        if (spec.q == Q::Counterpart)
            q = counterpart;
        else if (spec.q == Q::Own)
            q = own;
        else
            q = lay_out_g1_level_nation(writer,
                                        {.id = spec.q_id, .object_170 = record(spec.q_region_id, true)});
        // With Counterpart or Own, q is an entry that already exists. Changing its record here
        // would change the counterpart or the own entry as well, so region and list are touched
        // for a separate entry alone.
        if (spec.q == Q::Distinct) {
            const std::uint64_t q_record = *read_u64(memory, q + 0x170, "q record");
            std::uint64_t region = 0;
            if (spec.shared == Shared::Counterpart)
                region = *read_u64(memory, *read_u64(memory, counterpart + 0x170, "record") + 0xf8, "region");
            else if (spec.shared == Shared::Own)
                region = *read_u64(memory, *read_u64(memory, own + 0x170, "record") + 0xf8, "region");
            // Copying the pointer makes both records name the very same region object, not two
            // objects with equal ids.
            if (region != 0) writer.write_u64(q_record + 0xf8, region);
            if (spec.q_list) {
                const std::uint64_t items = writer.allocate(8);
                // The element is a bare number with no object behind it. One is enough, because
                // the cases distinguish an empty list from a filled one and expect a refusal at
                // the element.
                writer.write_u64(items, 0x1234);
                write_vector_bounds(writer, q_record + 0x48, items, items + 8);
            }
        }

        const std::uint64_t club_nation =
            lay_out_g1_level_nation(writer, {.id = spec.club_nation_id, .entries = {q}});
        std::optional<std::uint64_t> manager;
        if (spec.manager_days) manager = lay_out_manager(*spec.manager_days, counterpart);
        // Team and club point at each other, so the team comes first and its +0x30 is filled in
        // once the club has an address. With teams set to false the team still exists, but the
        // club's list is empty.
        team0 = lay_out_g1_team(writer, {.id = 50, .manager = manager});
        std::uint64_t finance = 0;
        if (spec.finance_34) {
            finance = lay_out_object(writer, 0x40);
            writer.write_u8(finance + 0x34, *spec.finance_34);
        }
        club = lay_out_g1_club(
            writer, {.id = 900,
                     .teams = spec.teams ? std::vector<std::uint64_t>{team0} : std::vector<std::uint64_t>{},
                     .nation_d8 = club_nation,
                     .object_150 = finance});
        writer.write_u64(team0 + 0x30, club);

        std::uint64_t present = 0;
        // The present club reaches the person through prev_club. It has a team of its own, linked
        // back in the same way as the evaluated club's.
        if (spec.present_club) {
            const std::uint64_t present_team = lay_out_g1_team(writer, {.id = 51});
            present = lay_out_g1_club(writer, {.id = 901, .teams = {present_team}});
            writer.write_u64(present_team + 0x30, present);
        }
        nation = spec.nation
                     ? lay_out_g1_level_nation(writer, {.id = 40,
                                                        .entries = {spec.entry_108 ? national : 0,
                                                                    spec.entry_110 ? other_entry() : 0}})
                     : 0;
        // Bit 12 of a little-endian word is bit 4 of its second byte, hence 0x10 in byte_19. The
        // switch byte was set from the same flag, so the two conditions change together.
        person = lay_out_g1_person(writer, MODULE, rvas,
                                   {.vtordisp = 8,
                                    .byte_19 = static_cast<std::uint8_t>(spec.alternate ? 0x10 : 0),
                                    .birth_day = 1,
                                    .birth_year = born_for_age(spec.age),
                                    .slot_1c8_object = nation,
                                    .prev_club = present,
                                    .nationality = G1NationalityFields{.value_262 = spec.value_262}});
    }

    // A manager whose table's entry 8 leads to his object (date +0xf4, club +0xe0); his club's nation entry
    // is the counterpart or another.
    std::uint64_t lay_out_manager(int days, std::uint64_t counterpart) {
        const std::uint64_t manager = writer.allocate(0x200);
        const std::uint64_t table = writer.allocate(0x10);
        writer.write_u64(manager, table);
        // This displacement and the object's place at manager + 0x10 have to agree: a reader gets
        // to the object by adding the one to the manager's address.
        writer.write_u32(table + 8, 0x10);
        const std::uint64_t object = manager + 0x10;
        // 800 days back from day 100 of 2026 is day 30 of 2024.
        int years = 0;
        // Each step adds a year of 365 days until the day is at least 1. For 801 days the values
        // are -701, -336 and 29, giving day 29 of 2024; for 10 days the loop does not run and the
        // date is day 90 of 2026.
        while (100 + 365 * years - days < 1)
            ++years;
        writer.write_u16(object + 0xf4, static_cast<std::uint16_t>(100 + 365 * years - days));
        writer.write_u16(object + 0xf6, static_cast<std::uint16_t>(nation_fixture::TODAY_YEAR - years));
        // Uses the member spec, which the initializer list has filled before the constructor body
        // gets here.
        const std::uint64_t entry = spec.manager_of_counterpart ? counterpart : other_entry();
        const std::uint64_t manager_nation = lay_out_g1_level_nation(writer, {.id = 41, .entries = {entry}});
        writer.write_u64(object + 0xe0, lay_out_g1_club(writer, {.id = 902, .nation_d8 = manager_nation}));
        return manager;
    }
    // An entry the tables refuse (its nation record has no continent) in no region.
    std::uint64_t other_entry() {
        return lay_out_g1_level_nation(
            writer, {.id = 800, .object_170 = lay_out_g1_level_nation(writer, {.id = 71})});
    }

    std::string run() {
        const std::uint64_t answer = spec.own ? own : 0;
        // The replacement ignores its arguments and gives the same entry whichever team and person
        // are asked about. It is in force while the local object lives, so it has to be declared
        // before the evaluation. A Spec without an own entry makes it answer 0, which is an answer
        // and not a refusal.
        ScopedTeamClubNation entry([answer](const reader::MemorySource&, std::uint64_t,
                                            std::uint64_t) -> Ported<std::uint64_t> { return answer; });
        return outcome(club_nation_eligibility(memory, nation_fixture::context_of(person.person, club)));
    }
    bool was_read(std::uint64_t address) const {
        return nation_fixture::was_read(memory.read_log(), address);
    }

    Spec spec;
    std::uint64_t owner = 0, own = 0, national = 0, q = 0, team0 = 0, club = 0, nation = 0;
    G1Person person;
};

struct Case {
    const char* name;
    Spec spec;
    std::string expected;
};

void run_cases(const std::vector<Case>& cases) {
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // A fresh image for each case and build keeps writes and read log entries from
            // carrying over.
            Game game(build, c.spec);
            EXPECT_EQ(game.run(), c.expected) << c.name << " " << build_name(build);
        }
}

// The two read checks pin the order: the global of the table owner is read even for a club without
// teams, while the person's +8 is still untouched when the answer is given.
TEST(ClubNationEligibility, AClubWithoutTeamsAnswersFalseBeforeThePersonIsRead) {
    for (Build build : BUILDS) {
        Game game(build, {.teams = false});
        EXPECT_EQ(game.run(), "false") << build_name(build);
        EXPECT_FALSE(game.was_read(game.person.person + 8)) << build_name(build);
        EXPECT_TRUE(game.was_read(MODULE + game.rvas(TABLE_OWNER))) << build_name(build);
    }
}

TEST(ClubNationEligibility, MissingNationsAndEntriesAnswerFalse) {
    // The last two cases differ in which entry plays the counterpart. Without a present club it is
    // OE, so Q::Counterpart makes q the own entry; with one it is NE, and Q::Own shows that a
    // match with OE also suffices.
    run_cases({
        {"a person without a nation", {.nation = false}, "false"},
        {"a nation without club entries", {.entry_108 = false}, "false"},
        {"no own entry", {.own = false}, "false"},
        {"the accepted team's entry is the counterpart", {.q = Q::Counterpart}, "true"},
        {"the accepted team's entry is the own entry", {.present_club = true, .q = Q::Own}, "true"},
    });
}

TEST(ClubNationEligibility, TheSwitchAndTheWordPickTheSecondEntryFallingBackToTheFirst) {
    for (Build build : BUILDS) {
        // Bit 12 and the switch: +0x110 is read; null there, +0x108 is read again and counts.
        Game fallback(build, {.alternate = true, .present_club = true, .q = Q::Counterpart});
        EXPECT_EQ(fallback.run(), "true") << build_name(build);
        EXPECT_TRUE(fallback.was_read(fallback.nation + 0x110)) << build_name(build);
        // A second entry there is the counterpart: the first team's entry (the first) no longer is.
        Game second(build, {.entry_110 = true, .alternate = true, .present_club = true, .q = Q::Counterpart});
        // The entry at +0x110 is a refused one without a region. The own entry is still accepted,
        // but its region 5 is not the region 4 of the first team's entry, so that route gives no
        // match either.
        EXPECT_EQ(second.run(), "false") << build_name(build);
        // Without the switch the second entry is never read.
        Game plain(build, {.entry_110 = true, .present_club = true, .q = Q::Counterpart});
        EXPECT_EQ(plain.run(), "true") << build_name(build);
        EXPECT_FALSE(plain.was_read(plain.nation + 0x110)) << build_name(build);
    }
}

// Each case leaves at least one entry without a continent. Then identity of the two entries, a
// region shared with an accepted own entry, or a manager dated at most 800 days back whose club
// has the counterpart as its entry still gives true; 801 days is the first value that fails.
TEST(ClubNationEligibility, BothTablesRefusingAnswerWhetherTheEntriesAreOne) {
    run_cases({
        {"two entries", {.present_club = true, .counterpart_allowed = false, .own_allowed = false}, "false"},
        {"one entry", {.present_club = true, .same_entries = true, .own_allowed = false}, "true"},
        // Without a present club the candidate is compared through his own entry only.
        {"no present club", {.own_allowed = false}, "true"},
        {"the own entry accepted after the counterpart",
         {.present_club = true, .counterpart_allowed = false, .shared = Shared::Own},
         "true"},
        {"a recent manager of the counterpart",
         {.present_club = true, .counterpart_allowed = false, .own_allowed = false, .manager_days = 800},
         "true"},
        {"a manager of 801 days",
         {.present_club = true, .counterpart_allowed = false, .own_allowed = false, .manager_days = 801},
         "false"},
        {"a recent manager of another club",
         {.present_club = true,
          .counterpart_allowed = false,
          .own_allowed = false,
          .manager_days = 10,
          .manager_of_counterpart = false},
         "false"},
    });
}

// In the three numbered cases q_id is the id of the first team's entry, while the evaluated club
// keeps id 900. The false answer needs both numbers: 1435 with own region 6 fails, and changing
// either one gives true.
TEST(ClubNationEligibility, RegionsSettleWhatTheTablesAccept) {
    run_cases({
        {"no own region", {.present_club = true, .own_region = false}, "false"},
        {"the counterpart's region", {.present_club = true, .shared = Shared::Counterpart}, "true"},
        {"the own region", {.present_club = true, .shared = Shared::Own}, "true"},
        {"other regions", {.present_club = true}, "true"},
        {"club 1435, own region 6", {.present_club = true, .q_id = 1435, .own_region_id = 6}, "false"},
        {"club 1435, own region 5", {.present_club = true, .q_id = 1435, .own_region_id = 5}, "true"},
        {"club 1436, own region 6", {.present_club = true, .q_id = 1436, .own_region_id = 6}, "true"},
    });
}

TEST(ClubNationEligibility, ACounterpartOfRegion14GoesThroughFinanceAgeAndTheNationList) {
    // The counterpart (the own entry, no present club) lies in region 14, the first team's entry in 3.
    const Spec base{.own_region_id = 14, .q_list = true};
    const auto with = [&](auto change) {
        Spec spec = base;
        change(spec);
        return spec;
    };
    // Reaching the list's element shows up as this refusal, so in the cases below the text means
    // that no earlier rule settled the answer, and "true" that one did or that the list was empty.
    constexpr const char* LIST = "0x1961db0 (from 0xec1620 @0xec1c02) not ported";
    // The exceptions need their conditions together: nation 133 with finance byte 1, or a +0x262
    // of at least 7750 with an age of at most 27. Each near miss changes one number and falls
    // through to the list.
    run_cases({
        {"the list's element", base, LIST},
        {"an empty list", with([](Spec& s) { s.q_list = false; }), "true"},
        {"the first team's entry in region 14 too", with([](Spec& s) { s.q_region_id = 14; }), "true"},
        {"nation 133, finance byte 1", with([](Spec& s) { s.club_nation_id = 133, s.finance_34 = 1; }),
         "true"},
        {"nation 133, finance byte 0", with([](Spec& s) { s.club_nation_id = 133, s.finance_34 = 0; }), LIST},
        {"nation 134, finance byte 1", with([](Spec& s) { s.club_nation_id = 134, s.finance_34 = 1; }), LIST},
        {"nation 133 without finance", with([](Spec& s) { s.club_nation_id = 133; }), LIST},
        {"+0x262 7749, age 27", with([](Spec& s) { s.value_262 = 7749, s.age = 27; }), LIST},
        {"+0x262 7750, age 27", with([](Spec& s) { s.value_262 = 7750, s.age = 27; }), "true"},
        {"+0x262 7750, age 28", with([](Spec& s) { s.value_262 = 7750, s.age = 28; }), LIST},
    });
}

// The two images differ in +0x262 alone, and the results are ignored because the read log is what
// counts. The check on the lower value also means that no other step on this path may read the
// birth date.
TEST(ClubNationEligibility, TheAgeIsReadOnlyFrom7750) {
    for (Build build : BUILDS) {
        Game below(build, {.own_region_id = 14, .value_262 = 7749, .age = 27, .q_list = true});
        below.run();
        Game at(build, {.own_region_id = 14, .value_262 = 7750, .age = 27, .q_list = true});
        at.run();
        // The birth date at VB2 + 0x60.
        EXPECT_FALSE(below.was_read(below.person.vbase2 + 0x60)) << build_name(build);
        EXPECT_TRUE(at.was_read(at.person.vbase2 + 0x60)) << build_name(build);
    }
}

TEST(ClubNationEligibility, TheFinanceSeamRunsThePortedTestUnlessHandedAnAnswer) {
    for (Build build : BUILDS) {
        Game game(build, {.q = Q::Counterpart});
        const std::uint64_t own = game.own;
        // run is not used here, so the lookup has to be replaced by hand. The replacement stays in
        // force for the teamless game too and would hand it an entry of the first game's memory;
        // that does no harm, as a club without teams is settled before the person matters.
        ScopedTeamClubNation entry([own](const reader::MemorySource&, std::uint64_t,
                                         std::uint64_t) -> Ported<std::uint64_t> { return own; });
        const EvalContext context = nation_fixture::context_of(game.person.person, game.club);
        EXPECT_EQ(outcome(club_nation_finance(game.memory, context)), "1") << build_name(build);
        Game teamless(build, {.teams = false});
        EXPECT_EQ(outcome(club_nation_finance(
                      teamless.memory, nation_fixture::context_of(teamless.person.person, teamless.club))),
                  "0")
            << build_name(build);
    }
}

} // namespace
} // namespace tessary::interest27::native::club_nation_eligibility_test
