/*
 * Tests the score term that person_links_relations adds for a person and a club, and the day count
 * of days_until_date. RelationGame writes today, the constants and the club; its person(), other()
 * and contract() then lay out the three objects a call needs, the person before the other club
 * because the club's relations point to him. The term first weighs the person's own relation with
 * the club, then, if a contract is strong enough, the other club's relation toward him. Expected
 * scores are spelled out from START so that each factor can be followed.
 */
#include "interest27/native/person_relations.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_relations_test {
namespace {

using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::G1ClubRelation;
using testkit::synthetic::G1LinkLayout;
using testkit::synthetic::G1Person;
using testkit::synthetic::G1PersonRelation;
using testkit::synthetic::RelationContractLayout;

constexpr Build BUILDS[] = {Build::Reference, Build::Translated};
// Day 300 of the same year is thus exactly 200 days ahead, the shortest time a dated contract may
// still have to run for the other club to count.
constexpr std::uint16_t TODAY_DAY = 100;
constexpr std::uint16_t TODAY_YEAR = 2026;
// The score handed in. It lies far above -99,999, below which the function returns at once.
constexpr std::int32_t START = 1000;
constexpr std::uint64_t TEAM_FACTOR = 0x4d905d0;
constexpr std::uint64_t NO_TEAM_FACTOR = 0x5046098;
// Indexed by contract kind less 1: the constructor writes kind 1 at the address itself and kind 2
// one byte after it.
constexpr std::uint64_t GRADE_TABLE = 0x5046294;

// The other club's relation toward the person, and what it is weighed against.
struct OtherSpec {
    std::int8_t value = 10;
    std::uint8_t extra = 0;
    std::uint8_t type = 1;
    std::uint8_t kind = 3;
    std::optional<std::int16_t> team_value = 100; // the other club's first team +0xa8; none: no first team
};

// The weight plus 10 is the factor of positive values, so 10 gives 20. For a negative value of the
// other club the factor is 31 less byte_56 instead, so 1 gives 30. value_260 is what the other
// club's first team is compared with.
struct PersonSpec {
    std::vector<G1PersonRelation> relations; // toward the club: target 0 stands for the club
    std::vector<G1LinkLayout> links;         // target 0 stands for the club
    std::int8_t weight = 10;
    std::uint8_t byte_56 = 1;
    std::int16_t value_260 = 50;
};

struct RelationGame : score_fixture::ScoreMemory {
    explicit RelationGame(Build build) : ScoreMemory(build) {
        testkit::synthetic::write_game_today(writer, MODULE, rvas, {TODAY_DAY, TODAY_YEAR});
        testkit::synthetic::write_global_f64(writer, MODULE, rvas, TEAM_FACTOR, 1.0);
        // 60 lies between the default value_260 of 50 and a case that sets it to 60, so both
        // outcomes of the comparison can be reached without a first team.
        testkit::synthetic::write_global_f64(writer, MODULE, rvas, NO_TEAM_FACTOR, 60.0);
        // Kind 1 contracts are graded 7 at least, kind 2 ones 6.
        testkit::synthetic::write_global_u8(writer, MODULE, rvas, GRADE_TABLE, 7);
        testkit::synthetic::write_global_u8(writer, MODULE, rvas, GRADE_TABLE + 1, 6);
        club = testkit::synthetic::lay_out_g1_club(writer, {.id = 5});
    }

    G1Person person(const PersonSpec& spec) {
        testkit::synthetic::G1PersonLayout layout;
        // The case tables are written before any game exists and cannot know the club's address.
        // Target 0 is replaced in a copy, which leaves the shared case untouched for the next
        // build.
        std::vector<G1PersonRelation> relations = spec.relations;
        for (G1PersonRelation& relation : relations)
            if (relation.target == 0) relation.target = club;
        layout.player_list = testkit::synthetic::lay_out_g1_person_relations(writer, relations);
        std::vector<G1LinkLayout> links = spec.links;
        for (G1LinkLayout& link : links)
            if (link.target == 0) link.target = club;
        // Without links the layout keeps its own default and no links record is written.
        if (!links.empty()) layout.links = testkit::synthetic::lay_out_g1_links(writer, links);
        const G1Person laid = testkit::synthetic::lay_out_g1_person(writer, MODULE, rvas, layout);
        // These bytes go into the finished person, so they must follow lay_out_g1_person.
        testkit::synthetic::write_g1_person_relation_bytes(writer, laid, spec.weight, spec.byte_56);
        testkit::synthetic::write_person_260(writer, laid, spec.value_260);
        return laid;
    }
    std::uint64_t other(const G1Person& person, const OtherSpec& spec) {
        // An empty spec.team_value leaves the club without teams, which sends the comparison to
        // NO_TEAM_FACTOR.
        std::vector<std::uint64_t> teams;
        if (spec.team_value)
            teams.push_back(
                testkit::synthetic::lay_out_g1_team(writer, {.id = 8, .value_a8 = *spec.team_value}));
        const std::uint64_t laid = testkit::synthetic::lay_out_g1_club(writer, {.id = 6, .teams = teams});
        // Two decoys stand before the entry under test. If either were counted with its value of
        // 90, the score would move by 9000 instead of 1000.
        const G1ClubRelation relations[] = {
            {.target = person.sub_object,
             .kind = 1,
             .type = 1,
             .value = 90},                                       // a club pointer kind: no target
            {.target = club, .kind = 3, .type = 1, .value = 90}, // toward someone else
            {.target = person.sub_object,
             .kind = spec.kind,
             .type = spec.type,
             .value = spec.value,
             .extra = spec.extra},
        };
        testkit::synthetic::write_g1_club_relations(writer, laid, relations);
        return laid;
    }
    // A contract of kind 1 (graded 7) ending on day 300 of today's year.
    std::uint64_t contract(RelationContractLayout layout = {.date = {.day = 300, .year = TODAY_YEAR},
                                                            .kind_54 = 1}) {
        return testkit::synthetic::lay_out_relation_contract(writer, MODULE, rvas, layout);
    }
    // Day and year repeat what the constructor wrote as today, so the context and the memory
    // agree.
    EvalContext context(const G1Person& person) const {
        return {.person = person.person,
                .club = club,
                .module_base = MODULE,
                .day = TODAY_DAY,
                .year = TODAY_YEAR};
    }

    std::uint64_t club = 0;
};

// ---- The person's own links and relation ----

TEST(PersonLinksRelations, TheOwnRelationWithTheClubAddsOrVetoes) {
    struct Case {
        const char* name;
        PersonSpec person;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"no relation", {}, START},
        {"value 50, weight 10: 5 x 50 x 20", {.relations = {{.kind = 3, .value = 50}}}, START + 5000},
        {"value 49 adds nothing", {.relations = {{.kind = 3, .value = 49}}}, START},
        {"value -49 takes nothing", {.relations = {{.kind = 3, .value = -49}}}, START},
        {"value -50 vetoes", {.relations = {{.kind = 3, .value = -50}}}, -200'002},
        {"kind 4 of 60 counts as -60", {.relations = {{.kind = 4, .value = 60}}}, -200'002},
        {"other kinds are passed over",
         {.relations = {{.kind = 5, .value = -90}, {.kind = 3, .value = 60}}},
         START + 5 * 60 * 20},
        {"the first counted entry decides",
         {.relations = {{.kind = 3, .value = 10}, {.kind = 3, .value = -90}}},
         START},
        {"a negative weight",
         {.relations = {{.kind = 3, .value = 100}}, .weight = -20},
         START - 5 * 100 * 10},
        {"a type-3 link to the club leaves a veto out",
         {.relations = {{.kind = 3, .value = -90}}, .links = {{.type = 3}}},
         START},
        {"a link of another type does not",
         {.relations = {{.kind = 3, .value = -90}}, .links = {{.type = 9}}},
         -200'002},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + gate1_fixture::build_name(build));
            RelationGame m(build);
            const G1Person person = m.person(c.person);
            // No other club and no contract are given, so the second half of the term stays out.
            EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(person), 0, 0, START)),
                      std::to_string(c.expected));
        }
}

TEST(PersonLinksRelations, AScoreBelowMinus99999ComesBackWithoutARead) {
    RelationGame m(Build::Reference);
    const G1Person person = m.person({});
    // Reads made while the game was laid out must not count against the call under test.
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(person), 0, 0, -100'000)), "-100000");
    EXPECT_TRUE(m.memory.read_log().empty());
}

// The linked person keeps his 1000, while the unlinked one, with the same contract and an other
// club laid out alike, falls to 1000 - 5 x 10 x 20 = 0. The second call proves that the contract
// and the club would have counted.
TEST(PersonLinksRelations, ALinkToTheClubEndsTheTermBeforeTheOtherClub) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        RelationGame m(build);
        const G1Person linked = m.person({.links = {{.type = 3}}});
        const G1Person unlinked = m.person({});
        const std::uint64_t contract = m.contract();
        EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(linked), m.other(linked, {}), contract,
                                                 START)),
                  std::to_string(START));
        EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(unlinked), m.other(unlinked, {}),
                                                 contract, START)),
                  std::to_string(START - 5 * 10 * 20));
    }
}

// ---- The other club's relation toward the person ----

TEST(PersonLinksRelations, TheOtherClubsRelationIsWeighedAgainstThePersonAndItsFirstTeam) {
    struct Case {
        const char* name;
        OtherSpec other;
        PersonSpec person;
        std::int32_t score;
        std::int32_t expected;
    };
    // The limit of -99,999 is tested on entry and not again between the halves, so a vetoed
    // -200,002 still loses 1000 to the other club. In the last case 5 x 500 x 31 = 77,500 is added
    // to the largest 32-bit number and the sum comes out 2^32 lower.
    const Case cases[] = {
        {"h 10, f 20, team 100 above 50: five times", {}, {}, START, START - 1000},
        {"team 100 not above 100", {}, {.value_260 = 100}, START, START - 200},
        {"byte +0xd 79 and value -3: h -15, f from +0x56",
         {.value = -3, .extra = 79},
         {.byte_56 = 1},
         START,
         START + 5 * 15 * 30},
        {"a negative value, byte +0x56 above 31", {.value = -2}, {.byte_56 = 41}, START, START - 100},
        {"value 0 leaves the score", {.value = 0, .extra = 79}, {}, START, START},
        {"no first team: K 0x5046098 against +0x260", {.team_value = std::nullopt}, {}, START, START - 1000},
        {"no first team, +0x260 above it",
         {.team_value = std::nullopt},
         {.value_260 = 60},
         START,
         START - 200},
        {"type 2 is passed over", {.type = 2}, {}, START, START},
        {"kind 1 holds no person", {.kind = 1}, {}, START, START},
        {"an own veto goes on to the other club",
         {},
         {.relations = {{.kind = 3, .value = -60}}},
         START,
         -200'002 - 1000},
        {"the sum wraps at 32 bits",
         {.value = -100, .extra = 79},
         {.byte_56 = 0},
         std::numeric_limits<std::int32_t>::max(),
         static_cast<std::int32_t>(std::numeric_limits<std::int32_t>::max() + std::int64_t{5} * 500 * 31 -
                                   (std::int64_t{1} << 32))},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + gate1_fixture::build_name(build));
            RelationGame m(build);
            const G1Person person = m.person(c.person);
            EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(person), m.other(person, c.other),
                                                     m.contract(), c.score)),
                      std::to_string(c.expected));
        }
}

// The other club counts if the contract is graded 7 or more, has 200 days or more to run, has bit
// 3 of +0x57 clear and does not hold 2, 4 or 16 in +0xc3. Day 1 of 1900 is let through without the
// days test, and the day is taken from its low 9 bits: 0xfe01 reads as 1.
TEST(PersonLinksRelations, TheContractDecidesWhetherTheOtherClubCounts) {
    using Layout = RelationContractLayout;
    // This contract passes every test by the smallest margin in grade and days, so one step down
    // in either is enough to fail.
    const Layout strong{.date = {.day = 300, .year = TODAY_YEAR}, .kind_54 = 1};
    // Each case changes a copy of the strong contract in one respect, so a failing case points to
    // one condition.
    auto with = [&](auto change) {
        Layout layout = strong;
        change(layout);
        return layout;
    };
    struct Case {
        const char* name;
        Layout contract;
        bool counts;
    };
    const Case cases[] = {
        {"graded 7, 200 days ahead", strong, true},
        {"199 days ahead", with([](Layout& l) { l.date.day = 299; }), false},
        {"graded 6", with([](Layout& l) { l.kind_54 = 2; }), false},
        {"kind 0 takes no floor from the table", with([](Layout& l) { l.kind_54 = 0; }), false},
        {"+0x57 bit 3", with([](Layout& l) { l.flags_57 = 0x08; }), false},
        {"+0x57 other bits", with([](Layout& l) { l.flags_57 = 0xf7; }), true},
        {"+0xc3 2", with([](Layout& l) { l.byte_c3 = 2; }), false},
        {"+0xc3 4", with([](Layout& l) { l.byte_c3 = 4; }), false},
        {"+0xc3 16", with([](Layout& l) { l.byte_c3 = 16; }), false},
        {"+0xc3 3", with([](Layout& l) { l.byte_c3 = 3; }), true},
        {"day 2 of 1900", with([](Layout& l) { l.date = {.day = 2, .year = 1900}; }), false},
        {"day 1 of 1900 skips the days test", with([](Layout& l) { l.date = {.day = 1, .year = 1900}; }),
         true},
        {"day 1 of 1900 by its low 9 bits", with([](Layout& l) { l.date = {.day = 0xfe01, .year = 1900}; }),
         true},
        {"a past date", with([](Layout& l) { l.date = {.day = 100, .year = 2025}; }), false},
        // A contract graded through its person: +0x5b of 85 gives 9.
        {"graded through its person", with([](Layout& l) {
             l.kind_54 = 3;
             l.byte_5b = 85;
         }),
         true},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + gate1_fixture::build_name(build));
            RelationGame m(build);
            const G1Person person = m.person({});
            Layout layout = c.contract;
            // A nonzero byte_5b marks the case that is graded through a person. His object needs
            // the memory of this game, so it is laid out here and not in the table.
            if (layout.byte_5b != 0) {
                const testkit::synthetic::KnownClassObject holder =
                    testkit::synthetic::lay_out_known_class_object(
                        m.writer, MODULE, m.rvas, {.vtordisp = 0x10, .slots = {{0x648, 0x166cac0}}});
                layout.person = holder.sub_object;
            }
            const std::int32_t expected = c.counts ? START - 1000 : START;
            EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(person), m.other(person, {}),
                                                     m.contract(layout), START)),
                      std::to_string(expected));
        }
}

// The own relation has already added 5 x 50 x 20 = 5000 and must survive each early way out: a
// null contract, a null other club, and an other club that is the club itself.
TEST(PersonLinksRelations, NoContractNoOtherClubOrTheClubItselfLeaveTheScore) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        RelationGame m(build);
        const G1Person person = m.person({.relations = {{.kind = 3, .value = 50}}});
        const std::uint64_t other = m.other(person, {});
        const std::uint64_t contract = m.contract();
        const std::string own = std::to_string(START + 5000);
        // The log is emptied once and read after the three calls, so it covers them together. The
        // range checked afterwards is the first 0xd0 bytes of the contract, which takes in the
        // grade, flag and +0xc3 fields.
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(person), other, 0, START)), own);
        EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(person), 0, contract, START)), own);
        EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(person), m.club, contract, START)), own);
        // None of them reads the contract.
        for (const testkit::SegmentMemory::ReadRecord& read : m.memory.read_log())
            EXPECT_FALSE(read.address >= contract && read.address < contract + 0xd0);
    }
}

// A refusal carries the label of the read or check that stopped it, and the labels are part of
// what is tested. A changed label or a changed order of checks shows up here.
TEST(PersonLinksRelations, RefusesWithTheLabelsOfItsOwnAndOfWhatItCalls) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        RelationGame m(build);
        const G1Person person = m.person({});
        const EvalContext context = m.context(person);
        const std::uint64_t other = m.other(person, {});

        // The other club's relations span more than 1,600,000 bytes, or ends before it begins.
        const std::uint64_t wide = testkit::synthetic::lay_out_g1_club(m.writer, {.id = 7});
        // The bounds sit at +0x48 as begin and end. A span of 1,600,016 bytes is over the limit
        // and is refused before an entry is looked at.
        testkit::synthetic::write_vector_bounds(m.writer, wide + 0x48, 0x10000, 0x10000 + 1'600'016);
        EXPECT_EQ(outcome(person_links_relations(m.memory, context, wide, m.contract(), START)),
                  "OTHER relations bounds");
        // Exactly 1,600,000 bytes is allowed. The bounds check passes, and the refusal moves on to
        // the first entry, which cannot be read at 0x10000.
        testkit::synthetic::write_vector_bounds(m.writer, wide + 0x48, 0x10000, 0x10000 + 1'600'000);
        EXPECT_EQ(outcome(person_links_relations(m.memory, context, wide, m.contract(), START)),
                  "OTHER relation type");
        // Here the end lies 16 bytes before the begin. It must be refused as bad bounds and not be
        // taken for an empty list.
        testkit::synthetic::write_vector_bounds(m.writer, wide + 0x48, 0x10010, 0x10000);
        EXPECT_EQ(outcome(person_links_relations(m.memory, context, wide, m.contract(), START)),
                  "OTHER relations bounds");

        // The contract's date of an unknown class.
        RelationContractLayout unknown_date{.date = {.day = 300, .year = TODAY_YEAR}, .kind_54 = 1};
        // Slot 0xe8 is the one the contract's date is asked through; with an unknown class there
        // the days test has nothing to work on.
        unknown_date.slots[0xe8] = UNKNOWN_RVA;
        EXPECT_EQ(outcome(person_links_relations(m.memory, context, other, m.contract(unknown_date), START)),
                  "contract vt+0xe8: untranscribed class");
        // The contract's person of an unknown class.
        const testkit::synthetic::KnownClassObject stranger = testkit::synthetic::lay_out_known_class_object(
            m.writer, MODULE, m.rvas, {.slots = {{0x648, UNKNOWN_RVA}}});
        EXPECT_EQ(
            outcome(person_links_relations(m.memory, context, other,
                                           m.contract({.person = stranger.sub_object, .kind_54 = 1}), START)),
            "contract person vt+0x648: untranscribed class");
        // A person links record whose span is not a whole number of links.
        const G1Person odd = m.person({.links = {{.type = 3}}});
        // The links record hangs at +0xa8 from the address 8 below vbase2, and its first word is
        // the begin of the links.
        const std::uint64_t links = read_u64(m.memory, odd.vbase2 - 8 + 0xa8, "peek").value();
        const std::uint64_t begin = read_u64(m.memory, links, "peek").value();
        // The begin is kept and the end is moved to 12 bytes after it, so the span alone is what
        // the check can object to.
        testkit::synthetic::write_vector_bounds(m.writer, links, begin, begin + 12);
        EXPECT_EQ(outcome(person_links_relations(m.memory, m.context(odd), other, m.contract(), START)),
                  "person links bounds");
    }
}

// ---- Days until a date ----

TEST(DaysUntilDate, CountsYearsOf365DaysByTheLowNineBitsCappedAt30000) {
    struct Case {
        std::uint16_t day;
        std::uint16_t year;
        std::int16_t expected;
    };
    // There is no matching floor for the past. 126 years back is -45,990, and adding 65,536 leaves
    // 19,546, so a date long gone can come out as days ahead. The case with 0xfe00 set shows that
    // bits above the low nine do not change the day.
    const Case cases[] = {
        {300, TODAY_YEAR, 200},
        {299, TODAY_YEAR, 199},
        {TODAY_DAY, TODAY_YEAR, 0},
        {50, TODAY_YEAR, -50},
        {TODAY_DAY | 0xfe00, TODAY_YEAR + 1, 365},
        {TODAY_DAY, TODAY_YEAR + 100, 30'000},
        {TODAY_DAY, TODAY_YEAR + 82, 29'930},
        // The count is kept as 16 bits: 126 years back wraps.
        {TODAY_DAY, 1900, static_cast<std::int16_t>(static_cast<std::uint16_t>(-365 * 126 & 0xffff))},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.day) + " " + std::to_string(c.year) + ", " +
                         gate1_fixture::build_name(build));
            RelationGame m(build);
            EXPECT_EQ(outcome(days_until_date(m.memory, MODULE, c.day, c.year)), std::to_string(c.expected));
        }
    // A plain ScoreMemory has no today written to it, as that is done by the RelationGame
    // constructor, so the very first value needed is refused by name.
    score_fixture::ScoreMemory bare(Build::Reference);
    EXPECT_EQ(outcome(days_until_date(bare.memory, MODULE, 1, 2026)), "today day");
}

} // namespace
} // namespace tessary::interest27::native::person_relations_test
