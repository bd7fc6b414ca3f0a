/*
 * Checks the window's club rules from the bottom up: date steps, age rules, the packed rule list
 * with its jump table, links between clubs, a person's links and current club, and at last
 * window_club_rules, which joins them. Tests that need memory lay out synthetic objects, call one
 * routine and mostly compare its answer as text, so a refusal is checked by its exact label just
 * like a result. The parameterized suites run once for each entry of BUILDS. Changes to a game
 * stay in its memory, so table cases build a new one each time.
 */
#include "interest27/native/window_club_rules.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"
#include "window_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::window_club_rules_test {
namespace {

using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::ScoreMemory;
namespace kit = testkit::synthetic;

// ---- The day before ----

struct DayCase {
    std::uint16_t day;
    std::uint16_t year;
    GameDate before;
};

// The day sits in the low nine bits of its word and the bits above are carried over: 0x200 | 60
// becomes 0x200 | 59, and 0xfe00 | 1 of 2025 becomes 0xfe00 | 366 of 2024.
TEST(PreviousDay, StepsBackOneDayAndKeepsTheUpperBitsOfTheDayWord) {
    // The two century years show the full leap year rule: 1900 has 365 days although 4 divides it,
    // while 2000 has 366.
    const DayCase cases[] = {
        {2, 2025, {1, 2025}},
        {200, 2026, {199, 2026}},
        {0x200 | 60, 2024, {0x200 | 59, 2024}},
        // Day 1: the last day of the year before, whose length the year before decides.
        {1, 2025, {366, 2024}},
        {1, 2026, {365, 2025}},
        {1, 2001, {366, 2000}},
        {1, 1901, {365, 1900}},
        {0xfe00 | 1, 2025, {0xfe00 | 366, 2024}},
    };
    for (const DayCase& c : cases) {
        EXPECT_EQ(previous_day(c.day, c.year), c.before) << c.day << "/" << c.year;
    }
}

// ---- Today and the birth date ----

std::string date_text(const Ported<GameDate>& date) {
    // A refusal and a date both become text, so one comparison covers either. The day is printed
    // with its upper bits: 0x200 | 45 shows as 557.
    if (!date) return std::string(date.error().text());
    return std::to_string(date->day) + "/" + std::to_string(date->year);
}

class RuleDates : public ::testing::TestWithParam<Build> {};

TEST_P(RuleDates, TodayIsTheDateAtTheGameDayGlobal) {
    ScoreMemory game(GetParam());
    // Nothing has been written at the global yet, so the first of its two reads refuses with its
    // own label.
    EXPECT_EQ(date_text(game_date_today(game.memory, score_fixture::MODULE)), "date day");
    // Day and year are 16-bit words two bytes apart. The day gets an upper bit set to show that it
    // comes back as stored, not masked.
    kit::write_global_u16(game.writer, score_fixture::MODULE, game.rvas, 0x57ca3b8, 0x200 | 45);
    kit::write_global_u16(game.writer, score_fixture::MODULE, game.rvas, 0x57ca3ba, 2026);
    EXPECT_EQ(date_text(game_date_today(game.memory, score_fixture::MODULE)),
              std::to_string(0x200 | 45) + "/2026");
}

TEST_P(RuleDates, TheBirthDateIsReadByThePersonsClass) {
    for (kit::PersonClass layout : {kit::PersonClass::A, kit::PersonClass::B}) {
        ScoreMemory game(GetParam());
        // The birth date is asked of sub_object, not of the person's full object; the age rules
        // further down take the full object instead.
        const kit::G1Person p = kit::lay_out_g1_person(
            game.writer, score_fixture::MODULE, game.rvas,
            {.layout = layout, .vtordisp = -0x10, .birth_day = 120, .birth_year = 2003});
        EXPECT_EQ(date_text(person_dob_date(game.memory, score_fixture::MODULE, p.sub_object)), "120/2003");
    }
    // This person's slot 0x1b0 leads to an address that is no birth date getter, so the read must
    // refuse by class and not return some date.
    ScoreMemory game(GetParam());
    const kit::G1Person other = kit::lay_out_g1_person(game.writer, score_fixture::MODULE, game.rvas,
                                                       {.slots = {{0x1b0, NO_EFFECT_RULE_TARGET}}});
    EXPECT_EQ(date_text(person_dob_date(game.memory, score_fixture::MODULE, other.sub_object)),
              "person vt+0x1b0 (dob): untranscribed class");
    // Nothing is laid out at 0x10, so already the way to the slot fails. The label then names the
    // slot alone, without the note on the class.
    EXPECT_EQ(date_text(person_dob_date(game.memory, score_fixture::MODULE, 0x10)), "person vt+0x1b0");
}

// Makes one instance of each test per build, with the build's name in the test name, so a failure
// shows which build it concerns.
INSTANTIATE_TEST_SUITE_P(Builds, RuleDates, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// ---- The age rules ----

// A club of a nation without rules of its own in a competition whose season starts on `season`; today
// is day 200 of 2026.
struct AgeGame : ScoreMemory {
    // Lays out just what the age rules follow: the date globals, the defaults object, a team whose
    // club belongs to `nation`, and a competition with its season object. The season date is the
    // one part a caller may vary.
    explicit AgeGame(Build build, GameDate season = {213, 2026}) : ScoreMemory(build) {
        kit::write_global_u16(writer, score_fixture::MODULE, rvas, 0x57ca3b8, 200);
        kit::write_global_u16(writer, score_fixture::MODULE, rvas, 0x57ca3ba, 2026);
        defaults = object(0x200);
        // This pointer and the one at competition + 0x60 must both be set; season_reference_date
        // refuses when either is null.
        writer.write_u64(defaults + 0x150, object(0x10));
        global_u64(0x58262c0, defaults);
        global_u8(0x5820e20, 0);
        nation = object(0x100);
        team = kit::lay_out_g1_team(writer, {.club = kit::lay_out_g1_club(writer, {.nation_d8 = nation})});
        season_object = kind_object(0xe0, 0x12c0f80, 0x300);
        // Packs the date into one word, day low and year high: {213, 2026} becomes 213 + 2026 *
        // 65'536 = 132'776'149. The year is widened first so that the shift is done unsigned.
        writer.write_u32(season_object + 0xb8, season.day | std::uint32_t{season.year} << 16);
        competition = object(0x100);
        writer.write_u64(competition + 0x60, object(0x10));
        writer.write_u64(competition + 0xb0, season_object);
    }
    // Returns the person's full object, which is what age_rule and stage_rule_list are given.
    std::uint64_t born(std::uint16_t day, std::uint16_t year) {
        return kit::lay_out_g1_person(writer, score_fixture::MODULE, rvas,
                                      {.vtordisp = -0x10, .birth_day = day, .birth_year = year})
            .person;
    }
    // True from age_rule means excluded. The 10 and 2030 passed in differ from the 200 and 2026 in
    // the globals: measured in 2030 the person born in 2007 would be 22 or 23, yet the tests
    // expect 19, so the age must come from the date in memory.
    std::string excluded(std::uint64_t person, std::uint8_t upper, std::uint8_t lower, std::uint8_t limit) {
        auto answer =
            age_rule(memory, score_fixture::MODULE, 10, 2030, person, team, competition, upper, lower, limit);
        if (!answer) return std::string(answer.error().text());
        return *answer ? "excluded" : "passes";
    }
    std::string reference(std::uint16_t day, std::uint16_t year) {
        return date_text(
            season_reference_date(memory, score_fixture::MODULE, 0, nation, competition, day, year));
    }
    // The addresses are kept so that a test can break a single pointer after the layout is
    // complete.
    std::uint64_t defaults = 0;
    std::uint64_t nation = 0;
    std::uint64_t team = 0;
    std::uint64_t season_object = 0;
    std::uint64_t competition = 0;
};

class AgeRule : public ::testing::TestWithParam<Build> {};

TEST_P(AgeRule, TheYoungerRuleExcludesByTheAgeTodayAndTheAgeTheDayBeforeTheSeasonDate) {
    struct Case {
        GameDate birth;
        const char* answer;
        const char* why;
    };
    // Today is day 200 of 2026, the season date day 213: the reference date is day 212.
    const Case cases[] = {
        {{100, 2002}, "passes", "24 today"},
        {{100, 2007}, "excluded", "19 today"},
        {{1, 1900}, "excluded", "no birth date"},
        {{100, 2003}, "passes", "23 today"},
        {{100, 2004}, "passes", "22 today"},
        {{205, 2005}, "passes", "20 today, 21 at the reference date"},
        {{212, 2005}, "passes", "20 today, 21 on the reference date"},
        {{213, 2005}, "excluded", "20 today, 21 on the season date only"},
        {{250, 2005}, "excluded", "20 at the reference date"},
    };
    for (const Case& c : cases) {
        AgeGame game(GetParam());
        // With limits 23, 20 and 21, someone born on day 205 of 2005 is 20 today, day 200, but 21
        // on day 212, and passes. Born on day 213 he is still 20 on day 212, and turning 21 on the
        // season date itself comes one day too late.
        EXPECT_EQ(game.excluded(game.born(c.birth.day, c.birth.year), 23, 20, 21), c.answer) << c.why;
    }
}

TEST_P(AgeRule, TheOlderRuleTakesItsOwnLimits) {
    const std::pair<GameDate, const char*> cases[] = {
        {{100, 2001}, "passes"},   // 25 today
        {{100, 2002}, "passes"},   // 24 today, 24 at the reference date
        {{250, 2005}, "excluded"}, // 20 today
        {{250, 2004}, "excluded"}, // 21 today, 21 at the reference date
        {{150, 2004}, "passes"},   // 22 at the reference date
    };
    for (const auto& [birth, answer] : cases) {
        AgeGame game(GetParam());
        // With limits 24, 21 and 22, a birth on day 250 of 2004 gives 21 both today and on day 212
        // and is excluded, while day 150 of 2004 gives 22 on both days and passes.
        EXPECT_EQ(game.excluded(game.born(birth.day, birth.year), 24, 21, 22), answer)
            << birth.day << "/" << birth.year;
    }
}

TEST_P(AgeRule, TheSeasonReferenceDateIsTheDayBeforeTheSeasonDate) {
    {
        AgeGame game(GetParam());
        EXPECT_EQ(game.reference(200, 2026), "212/2026"); // today
        EXPECT_EQ(game.reference(1, 1900), "212/2026");   // the unset date
        EXPECT_EQ(game.reference(50, 2024), "212/2024");  // another day: its year
    }
    {
        // The step back from day 1 crosses the year's end, so the reference date can lie in the
        // year before the one asked for.
        AgeGame game(GetParam(), {1, 2026});
        EXPECT_EQ(game.reference(200, 2026), "365/2025");
    }
    {
        // Day 366 in a year of 365 days becomes day 365.
        AgeGame game(GetParam(), {366, 2024});
        // The cut to the year's length comes before the step back: 366 becomes 365 and then 364.
        // In the other order the answer would be 365.
        EXPECT_EQ(game.reference(10, 2025), "364/2025");
        // 2028 is a leap year, so day 366 stands and only the step back changes it.
        EXPECT_EQ(game.reference(10, 2028), "365/2028");
    }
}

TEST_P(AgeRule, TheSeasonReferenceDateRefusesWhereTheGameTakesABranchNotPorted) {
    {
        AgeGame game(GetParam());
        // Clears the competition's pointer while the one in the defaults stays set. The next block
        // does the reverse and expects the same text, so one null pointer of the two is enough.
        game.writer.write_u64(game.competition + 0x60, 0);
        EXPECT_EQ(game.reference(200, 2026), "0x240d800 @0x240d86c not executed");
    }
    {
        AgeGame game(GetParam());
        game.writer.write_u64(game.defaults + 0x150, 0);
        EXPECT_EQ(game.reference(200, 2026), "0x240d800 @0x240d86c not executed");
    }
    {
        AgeGame game(GetParam());
        // The first two pointers stay intact, so the routine gets past their check and refuses
        // later, for want of a season object.
        game.writer.write_u64(game.competition + 0xb0, 0);
        EXPECT_EQ(game.reference(200, 2026), "0x240d800 @0x240d9e2 not executed");
    }
    {
        AgeGame game(GetParam());
        const std::uint64_t handler = game.object(0x10);
        game.writer.write_u64(game.season_object + 0x298, handler);
        // The two words lie eight bytes apart and so enclose one pointer-sized entry. With a
        // handler present the stored season date is not used, and the call refuses.
        game.writer.write_u64(game.season_object + 0x2a0, handler + 8);
        EXPECT_EQ(game.reference(200, 2026), "0x12c0f80: season date handler vt+0x10 not executed");
    }
    {
        // Day 1 of 1900 is the unset date here as well, so there is no season date to step back
        // from.
        AgeGame game(GetParam(), {1, 1900});
        EXPECT_EQ(game.reference(200, 2026), "0x12c0f80 @0x12c1005 (null season date) not executed");
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, AgeRule, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// ---- The stage's rule list ----

TEST(StageRuleCount, TakesBits0To2AndRefusesAListLongerThan7) {
    // Only the lowest byte counts: in 0x0300 the 3 sits in the first rule byte and the count is 0,
    // and in 0xffffffffffffff07 the bytes above the 7 are ignored.
    const std::uint64_t counted[][2] = {{0x0, 0}, {0x5, 5}, {0x7, 7}, {0xffffffffffffff07, 7}, {0x0300, 0}};
    for (const auto& c : counted)
        EXPECT_EQ(stage_rule_count(c[0]), c[1]) << std::hex << c[0];
    // In 0x80 bits 0 to 2 are clear, yet it refuses: a set bit among 3 to 7 is an error and isn't
    // masked away. The limit fits the 64-bit word, which has seven bytes left beside the count.
    for (std::uint64_t longer : {0x08ull, 0x10ull, 0x80ull, 0x0full, 0xffull}) {
        EXPECT_EQ(stage_rule_count(longer),
                  refuse("0x1c202c0: rule list longer than 7 (reads past the list object)"))
            << std::hex << longer;
    }
}

// Looking this target up succeeds, while running the rule behind it refuses. That lets a test tell
// whether a list got as far as its entry.
constexpr std::uint64_t UNTRANSCRIBED_RULE_TARGET = 0x1c209f0;

// The 71 entries of the rule jump table, for rule bytes 3 to 73: the four known rules first, the last one
// not transcribed, rules without effect between.
std::array<std::uint64_t, 71> rule_table_targets() {
    std::array<std::uint64_t, 71> targets{};
    // Filled first, so the rule bytes between the known ones lead to a valid target and not to
    // zero.
    targets.fill(NO_EFFECT_RULE_TARGET);
    // The index is the rule byte less 3, so bytes 3, 4, 6 and 73 land at 0, 1, 3 and 70.
    targets[0] = AGE_RULE_23_TARGET;
    targets[1] = AGE_RULE_24_TARGET;
    targets[3] = PERSON_BYTE_RULE_TARGET;
    targets[70] = UNTRANSCRIBED_RULE_TARGET;
    return targets;
}

// Keeps three outcomes apart: a refusal gives its text, a byte outside the table gives "none", and
// a target gives its address in hex.
std::string target_text(const Ported<std::optional<std::uint64_t>>& target) {
    if (!target) return std::string(target.error().text());
    return *target ? score_fixture::hex(**target) : "none";
}

class StageRuleTarget : public ::testing::TestWithParam<Build> {};

TEST_P(StageRuleTarget, LeadsRuleBytes3To73ThroughTheJumpTable) {
    ScoreMemory game(GetParam());
    const auto targets = rule_table_targets();
    kit::lay_out_g1_jump_table(game.writer, score_fixture::MODULE, game.rvas, STAGE_RULE_TABLE, targets);
    // Covers both ends of the table, 3 and 73. Byte 73 yields its address like the others, because
    // the look-up only finds the target and doesn't run it.
    const std::pair<std::uint8_t, std::uint64_t> cases[] = {
        {3, AGE_RULE_23_TARGET},      {4, AGE_RULE_24_TARGET},     {5, NO_EFFECT_RULE_TARGET},
        {6, PERSON_BYTE_RULE_TARGET}, {40, NO_EFFECT_RULE_TARGET}, {73, UNTRANSCRIBED_RULE_TARGET},
    };
    for (const auto& [byte, target] : cases) {
        EXPECT_EQ(target_text(stage_rule_target(game.memory, score_fixture::MODULE, byte)),
                  score_fixture::hex(target))
            << int(byte);
    }
}

TEST_P(StageRuleTarget, BytesBelow3OrAbove73ReadNothingAndAMissingTableRefuses) {
    ScoreMemory game(GetParam());
    // Drops the reads logged so far, so an empty log after the loop proves that bytes outside 3 to
    // 73 are settled without a look at memory.
    game.memory.clear_read_log();
    for (int byte : {0, 1, 2, 74, 200, 255}) {
        EXPECT_EQ(target_text(
                      stage_rule_target(game.memory, score_fixture::MODULE, static_cast<std::uint8_t>(byte))),
                  "none")
            << byte;
    }
    EXPECT_TRUE(game.memory.read_log().empty());
    // This game has no jump table laid out. The same call with a byte inside the range has to read
    // it and therefore refuses.
    EXPECT_EQ(target_text(stage_rule_target(game.memory, score_fixture::MODULE, 3)),
              "G 0x4ec2660 rule jump table");
}

INSTANTIATE_TEST_SUITE_P(Builds, StageRuleTarget, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// A rule list of the given rule bytes.
std::uint64_t rule_list(std::initializer_list<std::uint8_t> bytes) {
    // The count goes into the lowest byte and the rule bytes follow upward: {3, 5} gives 0x050302.
    // Seven bytes fill the word; an eighth would need a shift by 64, which C++ leaves undefined,
    // so callers pass seven at most.
    std::uint64_t list = bytes.size();
    int at = 8;
    for (std::uint8_t byte : bytes) {
        // Widened before the shift, since a byte would otherwise be promoted to int, and shifts
        // reach 56.
        list |= std::uint64_t{byte} << at;
        at += 8;
    }
    return list;
}

class StageRuleList : public ::testing::TestWithParam<Build> {};

TEST_P(StageRuleList, RunsTheListedRulesInOrderUntilOneExcludes) {
    struct Case {
        std::uint64_t list;
        GameDate birth;
        std::uint8_t byte_150;
        const char* answer;
        const char* why;
    };
    // The pairs with 73 show the order: after a 3 that excludes, 73 isn't reached and the answer
    // is false, while after a 5 it is reached and refuses. With seven rules the only 3 comes last,
    // so false proves the last byte is run. The count of 8 is written as a plain number because
    // the helper must not be given eight bytes.
    const Case cases[] = {
        {rule_list({}), {100, 2007}, 0, "true", "no rules"},
        {rule_list({3, 5}), {100, 2007}, 0, "false", "younger age rule, 19"},
        {rule_list({5, 3}), {100, 2002}, 0, "true", "younger age rule, 24"},
        {rule_list({4}), {250, 2004}, 0, "false", "older age rule, 21 at the reference date"},
        {rule_list({1, 2, 74, 255}), {100, 2007}, 0, "true", "bytes without a rule"},
        {rule_list({6}), {100, 2002}, 15, "false", "person byte 15"},
        {rule_list({6}), {100, 2002}, 14, "true", "person byte 14"},
        {rule_list({6}), {100, 2002}, 0xff, "true", "person byte -1"},
        {rule_list({3, 73}), {100, 2007}, 0, "false", "excluded before the untranscribed rule"},
        {rule_list({5, 73}), {100, 2007}, 0, "0x1c209f0: rule type not transcribed", "untranscribed rule"},
        {rule_list({5, 5, 5, 5, 5, 5, 3}), {100, 2007}, 0, "false", "seven rules"},
        {0x08, {100, 2007}, 0, "0x1c202c0: rule list longer than 7 (reads past the list object)", "count 8"},
    };
    for (const Case& c : cases) {
        AgeGame game(GetParam());
        kit::lay_out_g1_jump_table(game.writer, score_fixture::MODULE, game.rvas, STAGE_RULE_TABLE,
                                   rule_table_targets());
        const std::uint64_t person = kit::lay_out_g1_person(game.writer, score_fixture::MODULE, game.rvas,
                                                            {.vtordisp = -0x10,
                                                             .birth_day = c.birth.day,
                                                             .birth_year = c.birth.year,
                                                             .full_object_slots = {{0x348, 0x1669020}}})
                                         .person;
        // This byte decides the cases with rule 6: 15 excludes and 14 passes. 0xff passes too, as
        // it counts as -1 and not as 255.
        game.writer.write_u8(person + 0x150, c.byte_150);
        auto answer = stage_rule_list(game.memory, score_fixture::MODULE, 10, 2030, person, game.team, c.list,
                                      game.competition);
        // The sense is the reverse of age_rule: here true means that no rule excluded the person.
        EXPECT_EQ(answer ? (*answer ? "true" : "false") : std::string(answer.error().text()), c.answer)
            << c.why;
    }
}

// No table is laid out in this game. The list without rules still succeeds, which it could not do
// if the table were read in advance, and a list with a 3 refuses at the table.
TEST_P(StageRuleList, ANoRuleListReadsNoJumpTable) {
    AgeGame game(GetParam());
    auto answer = stage_rule_list(game.memory, score_fixture::MODULE, 10, 2030, game.born(100, 2007),
                                  game.team, rule_list({1, 2, 74}), game.competition);
    EXPECT_EQ(answer, true);
    EXPECT_EQ(stage_rule_list(game.memory, score_fixture::MODULE, 10, 2030, game.born(100, 2007), game.team,
                              rule_list({3}), game.competition),
              refuse("G 0x4ec2660 rule jump table"));
}

INSTANTIATE_TEST_SUITE_P(Builds, StageRuleList, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// ---- Related clubs ----

struct RelatedGame : ScoreMemory {
    explicit RelatedGame(Build build) : ScoreMemory(build) {}

    // The flags go into the byte at +0x163 of the club; the default 0 gives a club that takes part
    // in links.
    std::uint64_t club(std::uint8_t flags_163 = 0) { return kit::lay_out_linked_club(writer, flags_163); }
    std::uint64_t relation(const kit::ClubLinkLayout& layout) {
        return kit::lay_out_club_link(writer, layout);
    }
    void relations(std::uint64_t club, const std::vector<std::uint64_t>& laid) {
        kit::write_g1_club_links(writer, club, laid);
    }
    // `child`'s own link of type 4 to `parent`.
    void tie(std::uint64_t child, std::uint64_t parent, std::vector<std::uint64_t> others = {}) {
        // The parent link is put after the others and the list is written once, so further
        // relations of the child have to come in through `others`.
        others.push_back(relation({.target = parent, .owner = child, .type = 4}));
        relations(child, others);
    }
    // Gives the answer or the refusal's label as text, so that both can stand in one expected
    // value.
    std::string related(std::uint64_t a, std::uint64_t b) {
        auto answer = clubs_related(memory, a, b);
        if (!answer) return std::string(answer.error().text());
        return *answer ? "true" : "false";
    }
};

class ClubsRelated : public ::testing::TestWithParam<Build> {};

TEST_P(ClubsRelated, AClubAndItselfAreNotRelatedAndUnrelatedClubsAreNot) {
    RelatedGame game(GetParam());
    const std::uint64_t a = game.club();
    const std::uint64_t b = game.club();
    // A club counts as unrelated to itself; callers that treat the two alike have to compare the
    // addresses themselves.
    EXPECT_EQ(game.related(a, a), "false");
    EXPECT_EQ(game.related(a, b), "false");
}

TEST_P(ClubsRelated, EitherClubsLinkTargetBeingTheOtherOrBothSharingOneRelatesThem) {
    RelatedGame game(GetParam());
    const std::uint64_t parent = game.club();
    const std::uint64_t child = game.club();
    const std::uint64_t sibling = game.club();
    game.tie(child, parent);
    game.tie(sibling, parent);
    // Asked in both orders, because only the child holds a link: the parent's side must find it
    // through the other club.
    EXPECT_EQ(game.related(child, parent), "true");
    EXPECT_EQ(game.related(parent, child), "true");
    // Neither sibling links to the other; the parent they share is what relates them.
    EXPECT_EQ(game.related(child, sibling), "true");
}

TEST_P(ClubsRelated, ALinkTheClubDoesNotOwnOrThatTakesNoPartInLinksIsNoLinkTarget) {
    RelatedGame game(GetParam());
    const std::uint64_t parent = game.club();
    const std::uint64_t stranger = game.club();
    const std::uint64_t child = game.club();
    // The link stands in the child's list and has type 4, but its owner is another club, so the
    // child gets no link target from it.
    game.relations(child, {game.relation({.target = parent, .owner = stranger, .type = 4})});
    EXPECT_EQ(game.related(child, parent), "false");
    // Bit 0x10 of the club's flags takes it out of links altogether, so even a type 4 link of its
    // own to the parent is passed over.
    const std::uint64_t aloof = game.club(0x10);
    game.tie(aloof, parent);
    EXPECT_EQ(game.related(aloof, parent), "false");
}

TEST_P(ClubsRelated, TheFirstMatchingRelationOfTheLinkedToClubAnswersWithBit1) {
    struct Case {
        const char* name;
        kit::ClubLinkLayout first; // target/owner filled in below when 0
        std::string answer;
    };
    // The second relation always has bit 1 set and would answer true. So false means the first
    // relation matched and ended the search, while true with bit 1 clear means that it was skipped
    // and the second one answered.
    const Case cases[] = {
        {"bit 1 set", {.flags_1c = 0x2, .type = 1}, "true"},
        {"bit 1 clear", {.flags_1c = 0x0, .type = 1}, "false"},
        {"type 17 skipped", {.flags_1c = 0x0, .type = 17}, "true"},
        {"type 24 skipped", {.flags_1c = 0x0, .type = 24}, "true"},
        {"+0x15 bit 5 skipped", {.flags_15 = 0x20, .flags_1c = 0x0, .type = 1}, "true"},
        {"+0x1c bit 30 skipped", {.flags_1c = 1u << 30, .type = 1}, "true"},
    };
    for (const Case& c : cases) {
        RelatedGame game(GetParam());
        const std::uint64_t a = game.club();
        const std::uint64_t b = game.club();
        kit::ClubLinkLayout first = c.first;
        // The first relation names the pair one way round and the second the other way, so a match
        // has to work in both directions.
        first.target = b;
        first.owner = a;
        const std::uint64_t second = game.relation({.target = a, .owner = b, .flags_1c = 0x2, .type = 1});
        game.relations(a, {game.relation(first), second});
        EXPECT_EQ(game.related(a, b), c.answer) << c.name;
    }
}

TEST_P(ClubsRelated, RelationsAreReadAtTheLinkTargetAndNameTheOtherClubsLinkTarget) {
    RelatedGame game(GetParam());
    const std::uint64_t parent_a = game.club();
    const std::uint64_t parent_b = game.club();
    const std::uint64_t a = game.club();
    const std::uint64_t b = game.club();
    // a's own relations naming b do not count: a's link target holds the relations read.
    game.tie(a, parent_a, {game.relation({.target = b, .owner = a, .flags_1c = 0x2, .type = 1})});
    // Both clubs now have a link target, and these differ, so neither the direct nor the shared
    // link relates them.
    game.tie(b, parent_b);
    EXPECT_EQ(game.related(a, b), "false");
    // Sits in the list of parent_a, which is the link target of a, and names parent_b, which is
    // the link target of b. With bit 1 set it relates a and b, though neither is mentioned in it.
    game.relations(parent_a,
                   {game.relation({.target = parent_a, .owner = parent_b, .flags_1c = 0x2, .type = 1})});
    EXPECT_EQ(game.related(a, b), "true");
}

TEST_P(ClubsRelated, AFailedReadRefusesWithItsLabel) {
    RelatedGame game(GetParam());
    const std::uint64_t a = game.club();
    const std::uint64_t b = game.club();
    // The address 0x10 has nothing behind it, so the first read, the club's flag byte, is the one
    // that fails.
    EXPECT_EQ(game.related(0x10, b), "club +0x163");
    game.relations(a, {0x10});
    EXPECT_EQ(game.related(a, b), "relation +8");
    // Empties the list of a first, so that the same label can now come only from the bad relation
    // of b.
    game.relations(a, {});
    game.relations(b, {0x10});
    EXPECT_EQ(game.related(a, b), "relation +8");
}

INSTANTIATE_TEST_SUITE_P(Builds, ClubsRelated, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// ---- The person's links and current club ----

using window_fixture::PersonSpec;
using window_fixture::WindowGame;

class PersonLinksTest : public ::testing::TestWithParam<Build> {};

TEST_P(PersonLinksTest, AreTheVectorAtTheLinkTableOfThePersonsClass) {
    for (kit::PersonClass layout : {kit::PersonClass::A, kit::PersonClass::B}) {
        ScoreMemory game(GetParam());
        // The team numbers are placeholders that are not followed; the test looks at the vector's
        // start and length.
        const kit::WindowLinkLayout links[] = {{.team = 0x100}, {.team = 0x200}};
        const std::uint64_t record = kit::lay_out_window_links(game.writer, links);
        const kit::G1Person p =
            kit::lay_out_g1_person(game.writer, score_fixture::MODULE, game.rvas,
                                   {.layout = layout, .vtordisp = -0x10, .player_list = record});
        auto answer = person_links(game.memory, score_fixture::MODULE, p.sub_object);
        // Checks both layers before use: that the call didn't refuse, and that there is a record
        // at all.
        ASSERT_TRUE(answer && *answer);
        EXPECT_EQ((*answer)->count, 2U);
        // The expected start is read back from the record's first word, so the test doesn't depend
        // on where the layout put the links.
        EXPECT_EQ((*answer)->begin, *read_u64(game.memory, record, "links begin"));
    }
}

TEST_P(PersonLinksTest, NoRecordIsNoneAndUnknownClassesRefuse) {
    struct Case {
        std::map<std::uint64_t, std::uint64_t> slots;
        std::vector<kit::WindowLinkLayout> links;
        bool record;
        const char* answer;
    };
    // "none" and "0 links" differ: the first has no record, the second a record with an empty
    // vector. The slot at 0x2c0 matters only once there is a link, as the same target is accepted
    // with an empty list and refused with one link. An unknown target at 0x2c8 refuses even
    // without a record.
    const Case cases[] = {
        {{}, {}, false, "none"},
        {{}, {}, true, "0 links"},
        {{{0x2c0, 0x3b560e0}}, {}, true, "0 links"},
        {{{0x2c0, 0x3b560e0}}, {{.team = 0x100}}, true, "person vt+0x2c0: untranscribed class"},
        {{{0x2c8, score_fixture::UNKNOWN_RVA}}, {}, false, "person vt+0x2c8: untranscribed class"},
    };
    for (const Case& c : cases) {
        ScoreMemory game(GetParam());
        // An address of 0 stands for a person without a record.
        const std::uint64_t record = c.record ? kit::lay_out_window_links(game.writer, c.links) : 0;
        const kit::G1Person p =
            kit::lay_out_g1_person(game.writer, score_fixture::MODULE, game.rvas,
                                   {.vtordisp = 0x20, .slots = c.slots, .player_list = record});
        auto answer = person_links(game.memory, score_fixture::MODULE, p.sub_object);
        const std::string text = !answer    ? std::string(answer.error().text())
                                 : !*answer ? "none"
                                            : std::to_string((*answer)->count) + " links";
        EXPECT_EQ(text, c.answer);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, PersonLinksTest, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

class PersonCurrentClub : public ::testing::TestWithParam<Build> {};

// The person's own team's club when it has one, else his contract's team's club.
TEST_P(PersonCurrentClub, IsTheOwnTeamsClubElseTheContractTeamsClub) {
    struct Case {
        bool own_team;
        // Any value but 0 tried here disqualifies the own team, and the contract's team answers
        // instead.
        std::uint8_t own_byte_2f;
        std::optional<kit::WindowContractLayout> contract;
        std::map<std::uint64_t, std::uint64_t> slots;
        const char* answer;
    };
    // Type 2 makes a contract that yields its team's club without further conditions, so the cases
    // using it test the choice between team and contract.
    const kit::WindowContractLayout held{.type_26 = 2};
    // A contract of type 0 gives no club, shown as 0x0. With slot 0x68 at 0x319a10 and type 1 the
    // byte at +0xc2 decides: 1 gives no club and 2 gives the contract's. An own team is also
    // passed over when slot 0x228 leads to 0x5ff070. A slot target that isn't known refuses with
    // the slot's number, and isn't taken for a missing club.
    const Case cases[] = {
        {true, 0, held, {}, "own"},
        {true, 1, held, {}, "contract"},
        {false, 0, held, {}, "contract"},
        {true, 0, held, {{0x228, 0x5ff070}}, "contract"},
        {false, 0, std::nullopt, {}, "0x0"},
        {false, 0, kit::WindowContractLayout{.type_26 = 0}, {}, "0x0"},
        {false, 0, kit::WindowContractLayout{.slot_68_rva = 0x319a10, .type_26 = 1, .byte_c2 = 1}, {}, "0x0"},
        {false,
         0,
         kit::WindowContractLayout{.slot_68_rva = 0x319a10, .type_26 = 1, .byte_c2 = 2},
         {},
         "contract"},
        {false,
         0,
         kit::WindowContractLayout{.slot_68_rva = score_fixture::UNKNOWN_RVA},
         {},
         "contract vt+0x68: untranscribed class"},
        {true, 0, held, {{0x238, score_fixture::UNKNOWN_RVA}}, "person vt+0x238: untranscribed class"},
        {true, 0, held, {{0x228, score_fixture::UNKNOWN_RVA}}, "person vt+0x228: untranscribed class"},
        {false, 0, held, {{0x3c0, score_fixture::UNKNOWN_RVA}}, "person vt+0x3c0: untranscribed class"},
        // The holder of that class lies behind the person's object W, whose table leads to the contract.
        {false, 0, held, {{0x3c0, 0x182fbb0}}, "contract"},
    };
    for (kit::PersonClass layout : {kit::PersonClass::A, kit::PersonClass::B}) {
        for (const Case& c : cases) {
            WindowGame game(GetParam());
            // The two clubs are separate objects, so the returned address alone tells which way
            // the answer came.
            const std::uint64_t own_club = game.object(0x180);
            const std::uint64_t own =
                kit::lay_out_g1_team(game.writer, {.club = own_club, .byte_2f = c.own_byte_2f});
            const std::uint64_t held_club = game.object(0x180);
            // Copied because the case is const and its team can be filled in only after this
            // game's memory has been laid out.
            std::optional<kit::WindowContractLayout> contract = c.contract;
            if (contract) contract->team = kit::lay_out_g1_team(game.writer, {.club = held_club});
            // The usual target for slot 0x238 goes in first, so that a case naming the same slot
            // overwrites it.
            std::map<std::uint64_t, std::uint64_t> slots = {{0x238, 0xfa31e0}};
            for (const auto& [slot, rva] : c.slots)
                slots[slot] = rva;
            const std::uint64_t contract_object =
                contract
                    ? kit::lay_out_window_contract(game.writer, score_fixture::MODULE, game.rvas, *contract)
                    : 0;
            const kit::G1Person p = kit::lay_out_g1_person(game.writer, score_fixture::MODULE, game.rvas,
                                                           {.layout = layout,
                                                            .vtordisp = -0x10,
                                                            .slots = slots,
                                                            .contract = contract_object,
                                                            .team = c.own_team ? own : 0});
            auto answer = person_current_club(game.memory, score_fixture::MODULE, p.sub_object);
            // An address that is neither club is printed in hex, which turns the 0 for no club
            // into "0x0".
            const std::string text = !answer                ? std::string(answer.error().text())
                                     : *answer == own_club  ? "own"
                                     : *answer == held_club ? "contract"
                                                            : score_fixture::hex(*answer);
            EXPECT_EQ(text, c.answer) << (layout == kit::PersonClass::A ? "A " : "B ") << c.answer;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, PersonCurrentClub, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// ---- The window's club rules ----

// The rules of the club's stage (kind 3 unless told) for a person; `other` a second club whose first team
// `other_team` a link of the person can name.
struct RulesGame : WindowGame {
    explicit RulesGame(Build build, const kit::WindowStageLayout& stage = {}) : WindowGame(build, stage) {
        // Team and club point at each other, so one has to exist first: the team is laid out
        // without a club, the club takes the team, and then the team's pointer at +0x30 is filled
        // in.
        other_team = kit::lay_out_g1_team(writer, {});
        other = kit::lay_out_g1_club(writer, {.teams = {other_team}, .nation_d8 = nation});
        writer.write_u64(other_team + 0x30, other);
        // The list is written although it is empty, so a club without relations can be told from
        // one whose list can't be read.
        kit::write_g1_club_links(writer, other, {});
    }
    // `child`'s own parent link (type 4) to `parent`.
    void tie(std::uint64_t child, std::uint64_t parent) {
        const std::uint64_t link =
            kit::lay_out_club_link(writer, {.target = parent, .owner = child, .type = 4});
        kit::write_g1_club_links(writer, child, std::span<const std::uint64_t>(&link, 1));
    }
    // Runs the rules for this game's own team and competition on day 200 of 2026, so a test varies
    // only the person, the list, the flags and the kind.
    std::string rules(std::uint64_t person, std::uint64_t list, std::uint64_t flags, std::uint8_t kind = 3) {
        return score_fixture::outcome(window_club_rules(memory, score_fixture::MODULE, 200, 2026, person,
                                                        team, list, kind, flags, laid_stage.competition));
    }
    std::uint64_t other = 0;
    std::uint64_t other_team = 0;
};

// The flag bits that switch on the link and current club checks; without them the rules end after
// the list.
constexpr std::uint64_t FLAG_2 = 1ULL << 2;
constexpr std::uint64_t FLAG_24 = 1ULL << 24;
constexpr std::uint64_t FLAG_46 = 1ULL << 46;

class WindowClubRules : public ::testing::TestWithParam<Build> {};

TEST_P(WindowClubRules, TheOpenRuleKindsLetThePersonThroughBeforeAnyCompetitionOrPersonRead) {
    WindowGame game(GetParam());
    // The counter is an int because a std::uint8_t can't reach 256 and the loop would not end.
    for (int kind = 0; kind < 256; ++kind) {
        // Person, team and competition are unreadable addresses and the list 0x8 is too long, so
        // an open kind can answer true only by looking at none of them. The other kinds refuse at
        // the competition, which shows that it is read before the list is examined.
        auto answer = window_club_rules(game.memory, score_fixture::MODULE, 200, 2026, 0x10, 0x10, 0x8,
                                        static_cast<std::uint8_t>(kind), FLAG_2, 0x10);
        const bool open = kind == 11 || kind == 19 || kind == 29 || kind == 39 || kind == 41;
        EXPECT_EQ(score_fixture::outcome(answer), open ? "true" : "competition season") << kind;
    }
}

TEST_P(WindowClubRules, TheCompetitionRulesAndTheRuleListComeFirst) {
    struct Case {
        kit::WindowStageLayout stage;
        std::uint64_t list;
        kit::G1StoredDate birth;
        std::int8_t byte_150;
        const char* answer;
        const char* why;
    };
    // In the first case the list is empty, so its false can come only from the competition's
    // season kind. The others keep the default stage and vary the list, with the age or the
    // person's byte choosing between the two outcomes of the same rule.
    const Case cases[] = {
        {{.season_kind = 9}, 0, {100, 2001}, 0, "false", "a season kind the competition rules reject"},
        {{}, rule_list({}), {100, 2007}, 0, "true", "no rules"},
        {{}, rule_list({3}), {100, 2007}, 0, "false", "the younger age rule (0x1c21240), 19"},
        {{}, rule_list({3}), {100, 2002}, 0, "true", "the younger age rule, 24"},
        {{}, rule_list({4}), {250, 2004}, 0, "false", "the older age rule (0x1c20f34), 21"},
        {{}, rule_list({4}), {100, 2002}, 0, "true", "the older age rule, 24"},
        {{}, rule_list({5, 5}), {100, 2007}, 0, "true", "rules without effect (0x1c21cd0)"},
        {{}, rule_list({6}), {100, 2002}, 15, "false", "the person-byte rule (0x1c20d14), 15"},
        {{}, rule_list({6}), {100, 2002}, -1, "true", "the person-byte rule, -1"},
        {{}, rule_list({73}), {100, 2002}, 0, "0x1c209f0: rule type not transcribed", "another target"},
        {{}, rule_list({0, 1, 2, 74, 255}), {100, 2007}, 0, "true", "bytes without a rule"},
        {{},
         0x10,
         {100, 2007},
         0,
         "0x1c202c0: rule list longer than 7 (reads past the list object)",
         "bit 4 set"},
    };
    for (const Case& c : cases) {
        RulesGame game(GetParam(), c.stage);
        const kit::G1Person p = game.person({.birth = c.birth});
        // The cast keeps the bit pattern: -1 is stored as 0xff.
        game.writer.write_u8(p.person + 0x150, static_cast<std::uint8_t>(c.byte_150));
        EXPECT_EQ(game.rules(p.person, c.list, 0), c.answer) << c.why;
    }
}

TEST_P(WindowClubRules, WithoutFlagBits2And24And46NoLinkOrClubIsRead) {
    RulesGame game(GetParam());
    // Both slots have unknown targets, so a read of the person's links or own team would refuse. A
    // plain true therefore proves that neither was tried.
    const std::uint64_t person =
        game.person({.slots = {{0x2c8, score_fixture::UNKNOWN_RVA}, {0x238, score_fixture::UNKNOWN_RVA}}})
            .person;
    // Sets each bit except the three, so none of the remaining 61 bits starts a link or club check
    // either.
    EXPECT_EQ(game.rules(person, 0, ~(FLAG_2 | FLAG_24 | FLAG_46)), "true");
    EXPECT_EQ(game.rules(person, 0, FLAG_24), "person vt+0x2c8: untranscribed class");
}

// A link of the person to the other club's team, the other club a child of the club: related.
TEST_P(WindowClubRules, ALinkToARelatedClubExcludesOrRefusesByTheFlags) {
    struct Case {
        std::uint64_t flags;
        kit::WindowLinkLayout link;
        const char* answer;
        const char* why;
    };
    // Only the kind is named; the layout's defaults supply the 4 at +0xa and the 25 at +0xb that a
    // counting link also needs, as the cases that change them show.
    const kit::WindowLinkLayout related{.kind = 3};
    // A related club gives false under bit 2 or bit 24, while bit 46 alone ends in a refusal. With
    // 24 and 46 together the answer is false, so bit 24 is looked at first. The cases expecting
    // true each spoil one of the link's three marks.
    const Case cases[] = {
        {FLAG_24, related, "false", "bit 24"},
        {FLAG_2, related, "false", "bit 2"},
        {FLAG_46, related, "0x1c202c0 @0x1c20636 (age rule on a related club) not executed", "bit 46"},
        {FLAG_24 | FLAG_46, related, "false", "bit 24 before bit 46"},
        {FLAG_2, {.kind = 4}, "true", "another kind"},
        {FLAG_2, {.byte_b = 24, .kind = 3}, "true", "+0xb not 25"},
        {FLAG_2, {.byte_a = 5, .kind = 3}, "true", "+0xa not 4"},
        {FLAG_24, {.kind = 4}, "true", "bit 24 alone: no current club read"},
    };
    for (const Case& c : cases) {
        RulesGame game(GetParam());
        // Makes the other club a child of the club. Without this tie the link would lead to an
        // unrelated club, and the cases expecting false would pass the person.
        game.tie(game.other, game.club);
        kit::WindowLinkLayout link = c.link;
        link.team = game.other_team;
        const kit::WindowLinkLayout links[] = {link};
        const std::uint64_t person =
            game.person({.links = kit::lay_out_window_links(game.writer, links)}).person;
        EXPECT_EQ(game.rules(person, 0, c.flags), c.answer) << c.why;
    }
}

TEST_P(WindowClubRules, ALinkIsSkippedWhenItsTeamOrClubsDoNotQualify) {
    struct Case {
        const char* change;
        const char* answer;
    };
    // The unchanged layout must give false; only then does the true of each other case show that
    // its one change made the rules skip the link.
    const Case cases[] = {
        {"none", "false"},           {"null target", "true"},
        {"link team +0x2f", "true"}, {"link team without club", "true"},
        {"unrelated", "true"},       {"club has a link target", "true"},
    };
    for (const Case& c : cases) {
        RulesGame game(GetParam());
        const std::string change = c.change;
        // The two cases left out here need other ties: one has none at all, the other gets a
        // common parent below.
        if (change != "unrelated" && change != "club has a link target") game.tie(game.other, game.club);
        if (change == "club has a link target") {
            // Both clubs children of a third: related, and the club's own link target skips the link.
            const std::uint64_t parent = kit::lay_out_g1_club(game.writer, {});
            kit::write_g1_club_links(game.writer, parent, {});
            game.tie(game.other, parent);
            game.tie(game.club, parent);
        }
        // A set byte at +0x2f disqualifies the linked team, as it does a person's own team in
        // person_current_club.
        if (change == "link team +0x2f") game.writer.write_u8(game.other_team + 0x2f, 1);
        // Cuts the way from the team to its club, so there is no second club to compare with.
        if (change == "link team without club") game.writer.write_u64(game.other_team + 0x30, 0);
        const kit::WindowLinkLayout links[] = {
            {.team = change == "null target" ? 0 : game.other_team, .kind = 3}};
        const std::uint64_t person =
            game.person({.links = kit::lay_out_window_links(game.writer, links)}).person;
        EXPECT_EQ(game.rules(person, 0, FLAG_2), c.answer) << c.change;
    }
}

// The person's current club a child of the club: the season of the child's first team decides.
TEST_P(WindowClubRules, ThePersonsCurrentClubDecidesByItsLinkAndSeason) {
    struct Case {
        std::uint64_t flags;
        const char* club;
        std::uint8_t rounds_state;
        const char* answer;
        const char* why;
    };
    const char* const OWN_CLUB = "0x1c202c0 @0x1c208f4 (age rule on the own club) not executed";
    // Only a child club reaches the season question. State 0 counts as running and passes, under
    // bit 46 too; state 3 gives false under bit 2 and a refusal under bit 46. A child whose team
    // has no competition is treated like one whose season is not running.
    const Case cases[] = {
        {FLAG_2, "none", 0, "true", "no current club"},
        {FLAG_2, "unrelated", 0, "true", "a club without a link target"},
        {FLAG_2, "the club", 0, "true", "the club itself"},
        {FLAG_2, "child", 0, "true", "a child whose season is running"},
        {FLAG_2, "child", 3, "false", "a child whose season is not"},
        {FLAG_46, "child", 3, OWN_CLUB, "bit 46"},
        {FLAG_46, "child", 0, "true", "bit 46, its season running"},
        {FLAG_2, "child without competition", 0, "false", "a child whose team has no competition"},
    };
    for (const Case& c : cases) {
        RulesGame game(GetParam());
        const std::string club = c.club;
        // Laid out for each case but attached only below, so the case without a competition
        // differs in a single pointer.
        const kit::WindowStage child_stage = kit::lay_out_window_stage(
            game.writer, score_fixture::MODULE, game.rvas, {.rounds_state = c.rounds_state});
        std::uint64_t current = 0;
        if (club == "unrelated" || club == "child" || club == "child without competition")
            current = game.other;
        if (club == "the club") current = game.club;
        // The tie is what turns the other club from an unrelated one into a child; in the case
        // "unrelated" the person's team stays the same.
        if (club == "child" || club == "child without competition") game.tie(game.other, game.club);
        game.writer.write_u64(game.other_team + 0x50,
                              club == "child without competition" ? 0 : child_stage.competition);
        // The current club is set through the person's own team, so the chosen club is turned back
        // into its team. A team of 0 leaves the person without a current club.
        const std::uint64_t own_team =
            current == 0 ? 0 : (current == game.club ? game.team : game.other_team);
        const std::uint64_t person = game.person({.team = own_team}).person;
        EXPECT_EQ(game.rules(person, 0, c.flags), c.answer) << c.why;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, WindowClubRules, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

} // namespace
} // namespace tessary::interest27::native::window_club_rules_test
