#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/nationality.hpp"
#include "interest27/native/team_club_nation.hpp"
#include "nation_fixture.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::nationality_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using nation_fixture::born_for_age;
using nation_fixture::MODULE;
using nation_fixture::NationMemory;
using nation_fixture::WEIGHT_CONSTANT;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;

constexpr std::uint64_t SIDE_GLOBAL = 0x581c392;
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// The team the person's slot 0x228 answers.
enum class Team { None, OfClub, NonClub, WithoutClub };

// The person's second nationality: Q + 0x58 -> +0x20 is a nation whose entries lead to SE.
struct Second {
    // When set, the second nation is passed over, even with an id that would otherwise count.
    std::uint8_t b9 = 0;
    std::uint32_t id = 5;
    std::optional<std::uint32_t> parent;
};

// The defaults describe a person who counts, through id 771, and who has a factor. A case
// therefore names just the fields it changes, and changing a default here shifts the expected
// results of both large tables.
struct PersonSpec {
    PersonClass layout = PersonClass::A;
    bool nation = true; // the person's nation N (Q + 0x40, what slot 0x1c8 answers)
    std::uint8_t nation_b9 = 0;
    std::uint32_t own_id = 771; // the id of N's nation object (+0x170)
    std::optional<std::uint32_t> own_parent;
    bool first_entry = true, second_entry = true; // N + 0x108 and N + 0x110
    // The second entry is chosen when this and `side_bit` are both set; either one alone leaves
    // the choice on the first. If the second is chosen but missing, the first is used after all.
    std::uint8_t side_global = 0;                 // G 0x581c392
    bool side_bit = false;                        // bit 4 of the person's +0x19
    int age = 21;
    std::uint16_t u = 0; // Q + 0x10c
    // 1,000 above the 30,000 that the modifier subtracts, so that the usual case adds 1,000 x M.
    std::int16_t value_262 = 31000;
    Team team = Team::None;
    // What team_club_nation answers: an entry whose nation object is N, one of this id, or none.
    bool league_is_person_nation = true;
    // Used when `league_is_person_nation` is false; with that flag true this id is ignored.
    std::optional<std::uint32_t> league_id;
    std::optional<Second> second;
    // The factor follows from (5 + 10) + (30 - 20) = 25, times 1,000.
    std::uint8_t x = 5, y = 20; // Q + 0x4a and Q + 0x48: a factor of 25,000
    // Maps an offset in the person's virtual table to the function placed there, which lets a case
    // give one slot an unknown class.
    std::map<std::uint64_t, std::uint64_t> slots;
};

struct LaidPerson {
    G1Person person;
    std::uint64_t nation = 0, league = 0;
    // The address the tests pass as the candidate, from which offsets such as +0x40, +0x48 and
    // +0x10c are counted.
    std::uint64_t candidate() const { return person.vbase2; }
};

// Builds the objects from the far end of the links towards the person, because each one stores the
// addresses of those it leads to. A part that the spec leaves out becomes a null address.
LaidPerson lay_out_person(NationMemory& m, const PersonSpec& spec) {
    LaidPerson laid;
    const std::uint64_t own = lay_out_g1_level_nation(
        m.writer, {.id = spec.own_id, .parent = spec.own_parent ? m.with_id(*spec.own_parent) : 0});
    // N itself gets id 40 and a parent of id 60, which are not among the ids that count. The
    // outcome therefore depends on the object at +0x170, whose id and parent the spec sets.
    if (spec.nation)
        laid.nation = lay_out_g1_level_nation(
            m.writer, {.id = 40,
                       .byte_b9 = spec.nation_b9,
                       .parent = m.with_id(60),
                       .entries = {spec.first_entry ? lay_out_g1_nation_entry(m.writer, 1) : 0,
                                   spec.second_entry ? lay_out_g1_nation_entry(m.writer, 2) : 0},
                       .object_170 = own});
    std::uint64_t second = 0;
    if (spec.second) {
        const std::uint64_t nation = lay_out_g1_level_nation(
            m.writer,
            {.id = spec.second->id, .parent = spec.second->parent ? m.with_id(*spec.second->parent) : 0});
        const std::uint64_t entry =
            lay_out_g1_level_nation(m.writer, {.byte_b9 = spec.second->b9, .object_170 = nation});
        // Both entries are the same object, so the global and the person's bit have no influence
        // on the cases for the second nation.
        const std::uint64_t holder_nation =
            lay_out_g1_level_nation(m.writer, {.id = 41, .entries = {entry, entry}});
        second = lay_out_object(m.writer, 0x28);
        m.writer.write_u64(second + 0x20, holder_nation);
    }
    std::uint64_t team = 0;
    // A team of a club and a non-club team differ in the byte at +0x2f alone, while WithoutClub
    // leaves that byte 0 and has a null club. The check must tell all three apart from a missing
    // team.
    if (spec.team != Team::None)
        team = lay_out_g1_team(m.writer,
                               {.id = 3,
                                .club = spec.team == Team::WithoutClub ? 0 : m.with_id(9),
                                .byte_2f = static_cast<std::uint8_t>(spec.team == Team::NonClub ? 1 : 0)});
    // The birthday is day 1 and the evaluation falls on day 100, so the age is exactly the
    // difference of the years: a person of 32 is born in 1994.
    laid.person = lay_out_g1_person(m.writer, MODULE, m.rvas,
                                    {.layout = spec.layout,
                                     .vtordisp = 8,
                                     .slots = spec.slots,
                                     .byte_19 = static_cast<std::uint8_t>(spec.side_bit ? 0x10 : 0),
                                     .birth_day = 1,
                                     .birth_year = born_for_age(spec.age),
                                     .slot_1c8_object = laid.nation,
                                     .team = team,
                                     .nationality = G1NationalityFields{.value_262 = spec.value_262,
                                                                        .byte_48 = spec.y,
                                                                        .byte_4a = spec.x,
                                                                        .object_58 = second,
                                                                        .value_10c = spec.u}});
    // If the person has no nation, the first branch still gives an entry, but one whose nation is
    // null. With neither the flag nor an id, the league itself stays 0, the case of no league.
    if (spec.league_is_person_nation)
        laid.league = lay_out_g1_nation_entry(m.writer, 0, laid.nation);
    else if (spec.league_id)
        laid.league =
            lay_out_g1_nation_entry(m.writer, 0, lay_out_g1_level_nation(m.writer, {.id = *spec.league_id}));
    write_global_u8(m.writer, MODULE, m.rvas, SIDE_GLOBAL, spec.side_global);
    return laid;
}

// team_club_nation answers the laid league entry while this lives.
ScopedTeamClubNation answering(std::uint64_t league) {
    // The lambda ignores its arguments and holds the address by value, so it does not depend on
    // the caller's variables. The caller must keep the returned object in a named variable: a
    // temporary would end before the function under test runs.
    return ScopedTeamClubNation([league](const reader::MemorySource&, std::uint64_t,
                                         std::uint64_t) -> Ported<std::uint64_t> { return league; });
}

// ---- Whether the person counts under the nation rules ----

struct CheckCase {
    const char* name;
    PersonSpec spec;
    std::string expected;
    // Leaves out the comparison of ids for the person's nation and for the second one, while a
    // parent of id 14 still counts for both.
    bool skip_ids = false;
};

// Two sets of limits turn away even a person with id 771. From age 32, with +0x10c of at least 50
// and a value of at least 3,250, he needs a team of a club. From age 24, with at least 30 and
// 5,000, such a team does not help. The cases try each limit exactly and one below it. The value
// is signed: -30,000 taken as unsigned would be 35,536 and would pass both value limits. An
// unknown class must give an error, not false.
const CheckCase CHECK_CASES[] = {
    {"a nation of id 771", {}, "true"},
    {"the ids skipped", {}, "false", true},
    {"a nation of id 810", {.own_id = 810}, "true"},
    {"a nation of another id", {.own_id = 5}, "false"},
    {"a parent of id 14", {.own_id = 5, .own_parent = 14}, "true"},
    {"a parent of id 14 with the ids skipped", {.own_parent = 14}, "true", true},
    {"a parent of another id", {.own_id = 5, .own_parent = 13}, "false"},
    {"the nation's +0xb9 set passes over its own ids", {.nation_b9 = 1, .own_parent = 14}, "false"},
    {"no nation", {.nation = false}, "false"},
    {"no nation entry", {.first_entry = false, .second_entry = false}, "false"},
    {"the first entry missing", {.first_entry = false}, "false"},
    {"the second entry picked by the global and the person's bit",
     {.first_entry = false, .side_global = 1, .side_bit = true},
     "true"},
    {"the global alone picks the first", {.first_entry = false, .side_global = 1}, "false"},
    {"the bit alone picks the first", {.first_entry = false, .side_bit = true}, "false"},
    {"a missing second entry falls back on the first",
     {.second_entry = false, .side_global = 1, .side_bit = true},
     "true"},
    {"a player of 32 without a team worth 3,250", {.age = 32, .u = 50, .value_262 = 3250}, "false"},
    {"worth 3,249", {.age = 32, .u = 50, .value_262 = 3249}, "true"},
    {"with +0x10c of 49", {.age = 32, .u = 49, .value_262 = 3250}, "true"},
    {"at 31", {.age = 31, .u = 50, .value_262 = 3250}, "true"},
    {"at 32 with a club team", {.age = 32, .u = 50, .value_262 = 3250, .team = Team::OfClub}, "true"},
    {"at 32 with a non-club team", {.age = 32, .u = 50, .value_262 = 3250, .team = Team::NonClub}, "false"},
    {"at 32 with a team without its club",
     {.age = 32, .u = 50, .value_262 = 3250, .team = Team::WithoutClub},
     "false"},
    {"a player of 24 worth 5,000", {.age = 24, .u = 30, .value_262 = 5000, .team = Team::OfClub}, "false"},
    {"worth 4,999", {.age = 24, .u = 30, .value_262 = 4999}, "true"},
    {"with +0x10c of 29", {.age = 24, .u = 29, .value_262 = 5000}, "true"},
    {"at 23", {.age = 23, .u = 30, .value_262 = 5000}, "true"},
    {"a negative value", {.age = 32, .u = 50, .value_262 = -30000}, "true"},
    {"a player of 23 in a league of nation 771",
     {.own_id = 5, .age = 23, .league_is_person_nation = false, .league_id = 771},
     "true"},
    {"a player of 24 there",
     {.own_id = 5, .age = 24, .league_is_person_nation = false, .league_id = 771},
     "false"},
    {"a league of another nation",
     {.own_id = 5, .league_is_person_nation = false, .league_id = 772},
     "false"},
    {"no league", {.own_id = 5, .league_is_person_nation = false}, "false"},
    {"a second nation of id 779", {.own_id = 5, .second = Second{.id = 779}}, "true"},
    {"a second nation of id 779 with the ids skipped",
     {.own_id = 5, .second = Second{.id = 779}},
     "false",
     true},
    {"a second nation with a parent of id 14", {.own_id = 5, .second = Second{.parent = 14}}, "true", true},
    {"a second nation with a parent of id 15", {.own_id = 5, .second = Second{.parent = 15}}, "false"},
    {"a second entry whose +0xb9 is set", {.own_id = 5, .second = Second{.b9 = 1, .id = 779}}, "false"},
    {"the complete object of an unknown class",
     {.slots = {{0x680, UNKNOWN_RVA}}},
     "person vt+0x680: untranscribed class"},
    {"the team of an unknown class",
     {.slots = {{0x228, UNKNOWN_RVA}}},
     "person vt+0x228: untranscribed class"},
    {"the nation of an unknown class",
     {.slots = {{0x1c8, UNKNOWN_RVA}}},
     "person vt+0x1c8: untranscribed class"},
};

// Runs the table for both class layouts in every build, because the same answer has to be reached
// through different addresses and tables. The message names the build and the layout, since the
// case name alone would not tell which run failed.
TEST(NationalityCheck, TellsWhetherThePersonCountsUnderTheNationRules) {
    for (Build build : BUILDS) {
        for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
            for (const CheckCase& c : CHECK_CASES) {
                NationMemory m(build);
                // The table is constant and shared by all the runs, so the layout is set in a
                // copy.
                PersonSpec spec = c.spec;
                spec.layout = layout;
                const LaidPerson laid = lay_out_person(m, spec);
                const auto league = answering(laid.league);
                // The check is called with a club of 0, so the expected answers hold without club
                // data.
                const EvalContext context = nation_fixture::context_of(laid.person.person, 0);
                EXPECT_EQ(outcome(nationality_check(m.memory, context, laid.candidate(), c.skip_ids)),
                          c.expected)
                    << c.name << " (" << build_name(build) << ", layout "
                    << (layout == PersonClass::A ? "A" : "B") << ")";
            }
        }
    }
}

// ---- The person's virtual calls ----

TEST(PersonVirtualCalls, AnswerThroughTheKnownClasses) {
    // Both calls start from the sub-object and not from the person's own address. Slot 0x680 must
    // lead back to the complete person, and slot 0x228 must give the pointer stored at vbase +
    // 0x128, which is read here directly for comparison.
    for (Build build : BUILDS) {
        for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
            NationMemory m(build);
            const LaidPerson laid = lay_out_person(m, {.layout = layout, .team = Team::OfClub});
            const std::uint64_t s = laid.person.sub_object;
            EXPECT_EQ(outcome(person_sub_680(m.memory, s, MODULE)), score_fixture::hex(laid.person.person));
            EXPECT_EQ(outcome(person_team_slot(m.memory, s, MODULE)),
                      outcome(read_u64(m.memory, laid.person.vbase + 0x128, "team")));
        }
    }
}

enum class Manager { Flagged, WithoutHuman, Plain, Other, Unknown };

std::uint64_t lay_out_manager(NationMemory& m, Manager manager) {
    // Flagged and WithoutHuman share the function 0xf706b0 and differ in the complete object
    // alone, so that pair shows that the class by itself does not set the flag.
    const std::uint64_t slot = manager == Manager::Plain     ? 0x5ff820
                               : manager == Manager::Other   ? 0xf706c0
                               : manager == Manager::Unknown ? UNKNOWN_RVA
                                                             : 0xf706b0;
    return lay_out_g1_manager(m.writer, MODULE, m.rvas,
                              {.slot_6a0 = slot, .complete_object = manager != Manager::WithoutHuman})
        .manager;
}

// Two known classes answer false outright, and 0xf706b0 answers true when its complete object is
// there. An unknown class is an error, since false would hide a class that has yet to be
// transcribed.
TEST(ManagerFlag, IsSetForAManagerWithAHumanObject) {
    const std::pair<Manager, std::string> cases[] = {
        {Manager::Flagged, "true"},
        {Manager::WithoutHuman, "false"},
        {Manager::Plain, "false"},
        {Manager::Other, "false"},
        {Manager::Unknown, "manager vt+0x6a0: class not transcribed"}};
    for (Build build : BUILDS) {
        for (const auto& [manager, expected] : cases) {
            NationMemory m(build);
            const std::uint64_t laid = lay_out_manager(m, manager);
            EXPECT_EQ(outcome(manager_flag_6a0(m.memory, laid, MODULE)), expected) << build_name(build);
        }
    }
}

// ---- The nationality factor ----

struct FactorCase {
    const char* name;
    std::uint8_t x, y;
    std::string expected;
};

// X + 10 and 30 - Y each wrap to a signed byte before they are added, and the sum, which does not
// wrap, is multiplied by 1,000. X 117 gives 127 + 30 = 157, but X 118 gives -128 + 30 = -98. With
// Y 200, 30 - 200 = -170 wraps to 86, and 10 + 86 = 96.
const FactorCase FACTOR_CASES[] = {
    {"X 0 and Y 40", 0, 40, "0"},        {"X 5 and Y 20", 5, 20, "25000"},
    {"X 117 and Y 0", 117, 0, "157000"}, {"X + 10 wraps to a negative byte", 118, 0, "-98000"},
    {"X + 10 wraps to 0", 246, 30, "0"}, {"30 - Y wraps", 0, 200, "96000"},
};

TEST(NationalityFactor, SumsTheTwoBytesModulo256) {
    for (const FactorCase& c : FACTOR_CASES) {
        NationMemory m(Build::Reference);
        const LaidPerson laid = lay_out_person(m, {.x = c.x, .y = c.y});
        const auto league = answering(laid.league);
        // The club gets a nation object of its own, because a club of the person's nation would
        // leave no factor to compute.
        const std::uint64_t club =
            lay_out_g1_club(m.writer, {.id = 1, .nation_d8 = lay_out_g1_level_nation(m.writer, {.id = 50})});
        const EvalContext context = nation_fixture::context_of(laid.person.person, club);
        EXPECT_EQ(outcome(nationality_factor(m.memory, context, laid.candidate(), club, false, false)),
                  c.expected)
            << c.name;
    }
}

// ---- The modifier ----

struct ViaSpec {
    PersonSpec person;
    // The modifier acts for kinds 3, 4 and 8; for the other kinds in the table the score comes
    // back unchanged.
    std::uint8_t kind = 3;
    // The club's first team and its manager (none: no manager).
    bool first_team = false;
    std::optional<Manager> manager;
    std::uint8_t team_28 = 0;
    bool club_of_person_nation = false;
    // The nation rules' arguments: nation A of this id (none: null), the league entry's nation A or another,
    // nation B A or another.
    std::optional<std::uint32_t> a_id = 771;
    bool league_entry = true;
    bool league_of_a = true;
    bool b_is_a = true;
    // The value written as the weight constant in game memory. A power of two keeps the products
    // of the usual cases exact.
    float m = 2.0F;
    std::int32_t score = 1000;
};

struct ViaCase {
    const char* name;
    ViaSpec spec;
    std::string expected;
};

// X 0 and Y 40: no factor, so the second branch.
const PersonSpec NO_FACTOR{.value_262 = 5000, .x = 0, .y = 40};

// The defaults keep the outcomes apart: with a factor 1,000 + (31,000 - 30,000) x 2 = 3,000, in
// the second branch 1,000 + (35,000 - 31,000) x 2 = 9,000, and 1,000 when nothing applies.
// NO_FACTOR has a value of 5,000, so its second branch gives 1,000 + 30,000 x 2 = 61,000. A
// product beyond 32 bits, of either sign, or a NaN becomes -2,147,483,648, and a score of 5 then
// ends at -2,147,483,643.
const ViaCase VIA_CASES[] = {
    {"a factor: (value - 30,000) x M", {}, "3000"},
    {"kind 4", {.kind = 4}, "3000"},
    {"kind 8", {.kind = 8}, "3000"},
    {"kind 5", {.kind = 5}, "1000"},
    {"a score below -99,999 is changed all the same", {.score = -200000}, "-198000"},
    {"kind 0", {.kind = 0}, "1000"},
    {"kind 9", {.kind = 9}, "1000"},
    {"a value of 30,000", {.person = {.value_262 = 30000}}, "1000"},
    {"a value below 30,000", {.person = {.value_262 = 29000}}, "-1000"},
    {"no factor: (35,000 - value) x M", {.person = NO_FACTOR}, "61000"},
    {"no factor for nation 776", {.person = NO_FACTOR, .a_id = 776}, "61000"},
    {"no factor for nation 796", {.person = NO_FACTOR, .a_id = 796}, "61000"},
    {"no factor for nation 772", {.person = NO_FACTOR, .a_id = 772}, "1000"},
    {"no factor with B not A", {.person = NO_FACTOR, .b_is_a = false}, "1000"},
    {"no factor with the league entry of another nation",
     {.person = NO_FACTOR, .league_of_a = false},
     "1000"},
    {"no factor without a league entry", {.person = NO_FACTOR, .league_entry = false}, "1000"},
    {"no factor without nation A", {.person = NO_FACTOR, .a_id = std::nullopt}, "1000"},
    {"a product of 3.0e9 adds the lowest value",
     {.person = NO_FACTOR, .m = 100000.0F, .score = 5},
     "-2147483643"},
    {"a product of -3.0e9 too", {.person = {.value_262 = 0}, .m = 100000.0F, .score = 5}, "-2147483643"},
    {"a NaN constant too", {.m = NOT_A_NUMBER, .score = 5}, "-2147483643"},
    {"a product of 2.0e9 is in range", {.m = 2000000.0F, .score = 1000}, "2000001000"},
    {"a person who does not count has no factor", {.person = {.own_id = 5}}, "9000"},
    {"the club of the person's nation", {.club_of_person_nation = true}, "9000"},
    {"a league entry of another nation than the person's",
     {.person = {.league_is_person_nation = false, .league_id = 5}},
     "9000"},
    {"no league entry for the person", {.person = {.league_is_person_nation = false}}, "9000"},
    {"no first team", {}, "3000"},
    {"a first team without a manager", {.first_team = true}, "3000"},
    {"a first team with a flagged manager", {.first_team = true, .manager = Manager::Flagged}, "9000"},
    {"the flagged manager's class without a human object",
     {.first_team = true, .manager = Manager::WithoutHuman},
     "3000"},
    {"a manager of class 0x5ff820", {.first_team = true, .manager = Manager::Plain}, "3000"},
    {"a manager of class 0xf706c0", {.first_team = true, .manager = Manager::Other}, "3000"},
    {"a manager of an unknown class",
     {.first_team = true, .manager = Manager::Unknown},
     "manager vt+0x6a0: class not transcribed"},
    {"a first team whose +0x28 is set",
     {.first_team = true, .manager = Manager::Plain, .team_28 = 1},
     "0x1957890: 0x120c4d0 not ported"},
};

struct LaidVia {
    LaidPerson person;
    std::uint64_t club = 0, a = 0, league_entry = 0, b = 0, team = 0;
    EvalContext context;
};

LaidVia lay_out_via(NationMemory& m, const ViaSpec& spec) {
    LaidVia laid;
    laid.person = lay_out_person(m, spec.person);
    std::vector<std::uint64_t> teams;
    // Without a first team the club's list of teams is empty, which is a different case from a
    // team whose manager is null; both leave the factor in force.
    if (spec.first_team) {
        laid.team =
            lay_out_g1_team(m.writer, {.id = 3,
                                       .byte_28 = spec.team_28,
                                       .manager = spec.manager ? lay_out_manager(m, *spec.manager) : 0});
        teams.push_back(laid.team);
    }
    // Sharing the nation means using the same object, not a second one with an equal id.
    const std::uint64_t club_nation =
        spec.club_of_person_nation ? laid.person.nation : lay_out_g1_level_nation(m.writer, {.id = 50});
    laid.club = lay_out_g1_club(m.writer, {.id = 1, .teams = teams, .nation_d8 = club_nation});
    // This nation has the same id as A but another address. The cases with `league_of_a` or
    // `b_is_a` false therefore pass just when the modifier compares addresses; a comparison of ids
    // would take them for A and give 61,000.
    const std::uint64_t other = lay_out_g1_level_nation(m.writer, {.id = spec.a_id.value_or(0)});
    laid.a = spec.a_id ? lay_out_g1_level_nation(m.writer, {.id = *spec.a_id}) : 0;
    laid.league_entry =
        spec.league_entry ? lay_out_g1_nation_entry(m.writer, 0, spec.league_of_a ? laid.a : other) : 0;
    // Without nation A this is null as well, so B still equals A and the case shows that a null A
    // is turned away in its own right.
    laid.b = spec.b_is_a ? laid.a : other;
    m.constant(WEIGHT_CONSTANT, spec.m);
    laid.context = nation_fixture::context_of(laid.person.person.person, laid.club);
    return laid;
}

// The league entry has two separate parts here: the one from team_club_nation belongs to the
// person and bears on the factor, while the one passed as an argument belongs to the second
// branch.
TEST(PersonNationViaLeague, WeighsThePersonsValueByHisNationality) {
    for (Build build : BUILDS) {
        for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
            for (const ViaCase& c : VIA_CASES) {
                NationMemory m(build);
                ViaSpec spec = c.spec;
                spec.person.layout = layout;
                const LaidVia laid = lay_out_via(m, spec);
                const auto league = answering(laid.person.league);
                EXPECT_EQ(outcome(person_nation_via_league(m.memory, laid.context, spec.kind, laid.a,
                                                           laid.league_entry, laid.b, spec.score)),
                          c.expected)
                    << c.name << " (" << build_name(build) << ", layout "
                    << (layout == PersonClass::A ? "A" : "B") << ")";
            }
        }
    }
}

TEST(PersonNationViaLeague, AKindOutsideTheRulesReadsNothing) {
    NationMemory m(Build::Reference);
    const LaidVia laid = lay_out_via(m, {});
    for (std::uint8_t kind : {std::uint8_t{5}, std::uint8_t{0}, std::uint8_t{255}}) {
        // The log is cleared for each kind, so a read is reported with the kind that caused it.
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(person_nation_via_league(m.memory, laid.context, kind, 0x10, 0x10, 0x10, -200000)),
                  "-200000");
        EXPECT_TRUE(m.memory.read_log().empty()) << int{kind};
    }
}

// The order matters because the first read that fails decides which error is reported. The case
// has a first team with a plain manager, so the reads of the team take part and the factor still
// applies, giving 3,000.
TEST(PersonNationViaLeague, ReadsInTheGamesOrder) {
    for (Build build : BUILDS) {
        NationMemory m(build);
        const LaidVia laid = lay_out_via(m, {.first_team = true, .manager = Manager::Plain});
        const auto league = answering(laid.person.league);
        m.memory.clear_read_log();
        ASSERT_EQ(outcome(person_nation_via_league(m.memory, laid.context, 3, laid.a, laid.league_entry,
                                                   laid.b, 1000)),
                  "3000");
        const std::uint64_t q = laid.person.candidate();
        const std::uint64_t s = laid.person.person.sub_object;
        const std::uint64_t nation = laid.person.nation;
        const std::uint64_t own = nation + 0x170;
        // Other reads may come in between, but each address here has to be matched by a read after
        // the previous one. The club's +0xd8 and the candidate's +0x40 are listed twice, so they
        // must be read again after the team's fields; a value kept from the first read would fail.
        // The weight constant comes last, after the person's value at +0x262.
        const std::vector<std::uint64_t> order = {laid.club + 0xd8,
                                                  q + 0x40,
                                                  s + 0x18,
                                                  m.global(SIDE_GLOBAL),
                                                  nation + 0x108,
                                                  laid.person.person.vbase2 + 0x60,
                                                  q + 0x10c,
                                                  nation + 0xb9,
                                                  own,
                                                  laid.team + 0x28,
                                                  laid.team + 0x80,
                                                  laid.club + 0xd8,
                                                  q + 0x40,
                                                  laid.person.league + 0x170,
                                                  q + 0x4a,
                                                  q + 0x48,
                                                  laid.person.person.person + 0x262,
                                                  m.global(WEIGHT_CONSTANT)};
        EXPECT_TRUE(nation_fixture::read_in_order(m.memory.read_log(), order)) << build_name(build);
        // The second branch's reads are not made when there is a factor.
        EXPECT_FALSE(nation_fixture::was_read(m.memory.read_log(), laid.league_entry + 0x170));
    }
}

// Drops a single address from the translation of a build, so the constant can no longer be found.
// The other addresses stay translatable, and the error must therefore name the constant by its
// untranslated key, 0x4c074f4.
TEST(PersonNationViaLeague, TheConstantIsReadUnderItsGlobalLabel) {
    NationMemory m(Build::Translated);
    std::vector<RvaPair> pairs = gate1_translation_pairs();
    std::erase_if(pairs, [](const RvaPair& pair) { return pair.key == WEIGHT_CONSTANT; });
    const testkit::TranslatingProfile profile(pairs);
    // Installed before the layout and the call, and in force until the end of the test, so the
    // modifier looks up its addresses through the shortened list.
    const ScopedBuildProfile installed(profile.profile());
    const LaidVia laid = lay_out_via(m, {});
    const auto league = answering(laid.person.league);
    EXPECT_EQ(
        outcome(person_nation_via_league(m.memory, laid.context, 3, laid.a, laid.league_entry, laid.b, 0)),
        "G 0x4c074f4");
}

} // namespace
} // namespace tessary::interest27::native::nationality_test
