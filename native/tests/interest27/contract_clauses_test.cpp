/*
 * Checks contract_clauses, which adds a term to a running score or rules the person out with
 * -100001, against fixed expected results. A Spec describes one scenario; lay_out writes it into
 * synthetic game memory as a club, a person and optionally a contract, and run passes the
 * resulting addresses to the function. Results are compared as text, so an expected string holds
 * either a value or the label of the step that refused. The TEST_P tables run once for each entry
 * of BUILDS, while the plain tests use Build::Reference and also call the smaller helpers
 * directly.
 */
#include "interest27/native/contract_clauses.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::contract_clauses_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::G1Person;

constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
// Reads at this address fail, so a result that carries a read's label shows which read was reached
// first.
constexpr std::uint64_t UNREADABLE = 0x7000;
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint32_t EVALUATED_CLUB_ID = 602; // one of the ids that count as a current club
// The refusal that contract_clauses passes on unchanged when refusing_squad_estimator is asked.
constexpr std::string_view ESTIMATE_REFUSAL =
    "0x15ff830 squad-status estimate (0x3782870 @0x3782f16) not ported";

// None passes address 0 as the current club, Evaluated passes the very address of the evaluated
// club, and Other lays out a second club from cur_id and cur_team_value.
enum class Cur { None, Evaluated, Other };

// The defaults alone give the plain case: level 3, n 3, a term of 4000 and the result 5000. A case
// names just the fields it changes, and since designated initializers must follow declaration
// order, moving a field here breaks the cases that set it. Changing a default shifts the expected
// numbers of the cases that rely on it.
struct Spec {
    std::uint8_t d = 6;
    std::uint8_t e = 0;
    std::uint8_t age = 21;
    std::int16_t p = 1000; // C +0x260
    std::int16_t r = 1000; // C +0x262
    std::uint8_t byte_150 = 0;
    std::uint8_t flags = 0;
    std::optional<std::int16_t> team_value = 1200; // the first team's +0xa8; none: no first team
    bool competition_58 = true;
    bool competition_50 = false;
    std::int8_t stage = 0;
    // An empty list still lays out a contract, one without clauses; only nullopt leaves the person
    // without a contract.
    std::optional<std::vector<std::uint8_t>> clauses = std::vector<std::uint8_t>{}; // none: no contract
    std::uint64_t contract_class = PLAIN_CONTRACT;
    std::optional<std::uint64_t> slot_348; // O's slot 0x348 when not the known class
    Cur cur = Cur::None;
    std::uint32_t cur_id = 5;
    std::optional<std::int16_t> cur_team_value;
    // The score before the term. Expected numbers include it, so a term of 4000 shows up as 5000.
    std::int32_t score = 1000;
    std::uint8_t status = 0; // what the estimator answers
};

// Game memory with the float constants the term reads: F 0x4c058b4 1.0, F 0x4c1f020 1.0, F 0x4c074fc 0.5
// and F 0x4df4414 900.
struct ClauseGame : ScoreMemory {
    explicit ClauseGame(Build build) : ScoreMemory(build) {
        for (const auto& [rva, value] : {std::pair{0x4c058b4, 1.0F}, std::pair{0x4c1f020, 1.0F},
                                         std::pair{0x4c074fc, 0.5F}, std::pair{0x4df4414, 900.0F}})
            testkit::synthetic::write_global_f32(writer, MODULE, rvas, static_cast<std::uint64_t>(rva),
                                                 value);
    }

    // The competitions are addresses, with 0 for none, and they belong to the team, so they have
    // no effect when team_value is empty.
    std::uint64_t club(std::uint32_t id, std::optional<std::int16_t> team_value,
                       std::uint64_t competition_58 = 0, std::uint64_t competition_50 = 0) {
        std::vector<std::uint64_t> teams;
        if (team_value)
            teams.push_back(testkit::synthetic::lay_out_g1_team(writer, {.id = 11,
                                                                         .competition_50 = competition_50,
                                                                         .competition_58 = competition_58,
                                                                         .value_a8 = *team_value}));
        return testkit::synthetic::lay_out_g1_club(writer, {.id = id, .teams = std::move(teams)});
    }
};

// The addresses a test needs after the layout. cur and team0 stay 0 when the spec asks for no
// current club or no first team.
struct Laid {
    EvalContext context;
    std::uint64_t cur = 0;
    std::uint64_t team0 = 0;
};

Laid lay_out(ClauseGame& g, const Spec& spec) {
    Laid laid;
    // The competition is laid out in any case, so that its stage can be reached from either +0x58
    // or +0x50; with both flags false the team simply does not point to it.
    const std::uint64_t competition =
        testkit::synthetic::lay_out_g1_competition(g.writer, {.id = 3, .stage_1aa = spec.stage});
    laid.context.club = g.club(EVALUATED_CLUB_ID, spec.team_value, spec.competition_58 ? competition : 0,
                               spec.competition_50 ? competition : 0);
    // Follows the club's +0x18 to the team array and takes its first entry, which gives the
    // address the estimator is expected to be asked about.
    if (spec.team_value)
        laid.team0 = read_u64(g.memory, read_u64(g.memory, laid.context.club + 0x18, "").value(), "").value();

    testkit::synthetic::G1PersonLayout layout;
    // Day 50 lies before TODAY_DAY, so the birthday has passed and the age is exactly the
    // difference of the years: 2026 - 21 = 2005 for the default. A birth day after 200 would make
    // each person a year younger than the spec says.
    layout.birth_day = 50;
    layout.birth_year = static_cast<std::uint16_t>(TODAY_YEAR - spec.age);
    if (spec.slot_348) layout.full_object_slots[0x348] = *spec.slot_348;
    if (spec.clauses) {
        std::vector<testkit::synthetic::G1Clause> clauses;
        for (std::uint8_t type : *spec.clauses)
            clauses.push_back({.type = type});
        layout.contract = testkit::synthetic::lay_out_g1_contract(
            g.writer, MODULE, g.rvas, {.kind_rva = spec.contract_class, .clauses = clauses});
    }
    const G1Person person = testkit::synthetic::lay_out_clause_person(
        g.writer, MODULE, g.rvas, layout,
        {.value_260 = spec.p, .value_262 = spec.r, .byte_150 = spec.byte_150, .flags = spec.flags});
    laid.context.person = person.person;
    laid.context.module_base = MODULE;
    laid.context.day = TODAY_DAY;
    laid.context.year = TODAY_YEAR;
    if (spec.cur == Cur::Evaluated) laid.cur = laid.context.club;
    if (spec.cur == Cur::Other) laid.cur = g.club(spec.cur_id, spec.cur_team_value);
    return laid;
}

struct Case {
    const char* name;
    Spec spec;
    std::string expected;
};

// Every case gets fresh memory, so nothing laid out for one can affect the next. The comparison is
// an EXPECT, so a failing case is traced by name and the rest of the table still runs.
void run(const Case& c, Build build) {
    SCOPED_TRACE(c.name);
    ClauseGame g(build);
    const Laid laid = lay_out(g, c.spec);
    const std::uint8_t status = c.spec.status;
    // Answers the same status whatever team is asked about; the address that is passed is checked
    // separately in the estimator test.
    const auto estimate = [status](std::uint64_t) -> Ported<std::uint8_t> { return status; };
    EXPECT_EQ(outcome(contract_clauses(g.memory, laid.context, laid.cur, c.spec.d, c.spec.e,
                                       SquadEstimator(estimate), c.spec.score)),
              c.expected);
}

class ContractClausesTest : public ::testing::TestWithParam<Build> {};
INSTANTIATE_TEST_SUITE_P(Builds, ContractClausesTest, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return gate1_fixture::build_name(info.param); });

TEST(ContractClauses, LeavesTheScoreWithoutAReadForD0OrARuledOutScore) {
    ScoreMemory m(Build::Reference);
    // Person, club and current club are all unreadable, so a plain number as the result proves
    // that the function returned before its first read.
    const EvalContext nowhere{.person = UNREADABLE, .club = UNREADABLE, .module_base = MODULE};
    struct Case {
        std::uint8_t d;
        std::int32_t score;
        std::string expected;
    };
    // The limit is strict: -100001 comes back untouched, while -100000 continues and fails at the
    // person's first read.
    const Case cases[] = {
        {0, 1000, "1000"},
        {0, -200000, "-200000"},
        {6, -100001, "-100001"},
        {6, -100000, "person vbtable[4]"}, // the ruled-out score itself goes on
    };
    // The int cast makes d print as a number; a std::uint8_t would be streamed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(outcome(contract_clauses(m.memory, nowhere, UNREADABLE, c.d, 3, refusing_squad_estimator(),
                                           c.score)),
                  c.expected)
            << int{c.d} << ' ' << c.score;
}

// Age 21, e 0: level 3; d 6 gives n 3, P = 5 × (1200 - 1000), Q = 3 × 1000: the term 4000.
TEST_P(ContractClausesTest, TheLevelOfAYoungPersonAndTheClausesThatDoubleTheTerm) {
    // With score 1000, d 1 returns -100001 outright, but with the flag it costs a third of 100000:
    // 1000 - 33333 = -32333. The cut drops the fraction: 4000 / 3 gives 1333, so 2333, and a
    // doubled 8000 / 3 gives 2666, so 3666. That last case uses a second club with the evaluated
    // club's own id, 602, and is still cut, whereas passing the evaluated club itself changes
    // nothing: the exemption goes by address, not by id.
    const Case cases[] = {
        {"d 1 rules the person out", {.d = 1}, "-100001"},
        {"d 1 with the flag: a third of it", {.d = 1, .flags = 0x1}, "-32333"},
        {"d 5 at 21 rules out", {.d = 5, .age = 21}, "-100001"},
        {"d 5 at 22 goes on", {.d = 5, .age = 22, .r = 2000, .team_value = std::nullopt}, "-4500"},
        {"21 with e 0: level 3", {.e = 0}, "5000"},
        {"21 with e 3: level 6, n 0", {.e = 3}, "1000"},
        {"21 with e 8: level 6, n 0", {.e = 8}, "1000"},
        {"20 with e 3: level 3", {.e = 3, .age = 20}, "5000"},
        {"a clause of type 63 doubles", {.clauses = std::vector<std::uint8_t>{12, 63}}, "9000"},
        {"a clause of type 54 doubles", {.clauses = std::vector<std::uint8_t>{54}}, "9000"},
        {"both double once", {.clauses = std::vector<std::uint8_t>{54, 63}}, "9000"},
        {"other clauses do not", {.clauses = std::vector<std::uint8_t>{12, 55}}, "5000"},
        {"no contract", {.clauses = std::nullopt}, "5000"},
        {"the flag cuts to a third, clauses or not",
         {.flags = 0x1, .clauses = std::vector<std::uint8_t>{63}},
         "2333"},
        {"only bit 0 of the flags", {.flags = 0xfe, .clauses = std::vector<std::uint8_t>{63}}, "9000"},
        {"another contract class refuses",
         {.clauses = std::vector<std::uint8_t>{63}, .contract_class = 0xc29f40},
         "contract vt+0x88"},
        {"a current club of a listed id cuts to a third", {.cur = Cur::Other, .cur_id = 1736}, "2333"},
        {"... its first team's +0xa8 of 9500 too", {.cur = Cur::Other, .cur_team_value = 9500}, "2333"},
        {"... 9499 does not", {.cur = Cur::Other, .cur_team_value = 9499}, "5000"},
        {"... nor a club without teams", {.cur = Cur::Other}, "5000"},
        {"the evaluated club as the current one changes nothing", {.cur = Cur::Evaluated}, "5000"},
        {"the doubled term is cut after the doubling",
         {.clauses = std::vector<std::uint8_t>{63}, .cur = Cur::Other, .cur_id = 602},
         "3666"},
        {"a positive term never below 0: n 1, P + Q below 0", {.d = 4, .p = 2000}, "1000"},
        {"a negative one never above 0: Q - P above 0", {.d = 2, .team_value = 100}, "1000"},
    };
    for (const Case& c : cases)
        run(c, GetParam());
}

// Age 25: the level from the person's +0x262 against the first team's +0xa8 and its competition's +0x1aa.
// d 8 with p 1000: level 7 gives P + Q, level 8 nothing, level 9 Q - P.
TEST_P(ContractClausesTest, TheLevelOfAnOlderPersonAndTheNegativeTerms) {
    // Q is n × p and P is 5 × (team value - p), with 1500 standing in when there is no first team.
    // So p 900 without a team gives 1000 - 900 - 3000 = -2900, and d 6 at level 7 has n -2: 1000 -
    // 2000 - 2500 = -3500. The multiplier acts on Q alone: p 1276 gives Q = -1276 × 30 = -38280
    // and P = 5 × 224 = 1120, hence 1000 - 38280 - 1120 = -38400.
    const Case cases[] = {
        {"no first team, +0x262 1425: level 7",
         {.d = 8, .age = 25, .r = 1425, .team_value = std::nullopt},
         "4500"},
        {"no first team, +0x262 1426: level 8",
         {.d = 8, .age = 25, .r = 1426, .team_value = std::nullopt},
         "1000"},
        {"+0x262 not above the team's: level 7", {.d = 8, .age = 25, .r = 1200}, "3000"},
        {"above it, stage 1: level 9", {.d = 8, .age = 25, .r = 1201, .stage = 1}, "-1000"},
        {"stage 0: level 8", {.d = 8, .age = 25, .r = 1201}, "1000"},
        {"stage -1 (signed): level 8", {.d = 8, .age = 25, .r = 1201, .stage = -1}, "1000"},
        {"the competition at +0x50",
         {.d = 8, .age = 25, .r = 1201, .competition_58 = false, .competition_50 = true, .stage = 1},
         "-1000"},
        {"no competition: level 8", {.d = 8, .age = 25, .r = 1201, .competition_58 = false}, "1000"},
        {"d 6 below the level counts one more", {.d = 6, .age = 25, .team_value = std::nullopt}, "-3500"},
        // Age 21, level 3, d 2: n -1, P 1000, Q -1000.
        {"+0x262 below 2250: plain", {.d = 2, .r = 2249, .byte_150 = 20}, "-1000"},
        {"+0x150 below 15: plain", {.d = 2, .r = 3999, .byte_150 = 14}, "-1000"},
        {"+0x150 of 15: p above half the team's, five times", {.d = 2, .r = 2250, .byte_150 = 15}, "-5000"},
        {"p not above half of it: plain", {.d = 2, .r = 2250, .byte_150 = 15, .team_value = 2100}, "-5500"},
        {"p above the team's: thirty times",
         {.d = 2, .r = 2250, .byte_150 = 15, .team_value = 800},
         "-28000"},
        {"+0x262 above 3999, +0x150 14: ten times",
         {.d = 2, .r = 4000, .byte_150 = 14, .team_value = 800},
         "-8000"},
        {"no first team, p 1000 above F 900: five times",
         {.d = 2, .r = 4000, .team_value = std::nullopt},
         "-6500"},
        {"no first team, p 900: plain", {.d = 2, .p = 900, .r = 4000, .team_value = std::nullopt}, "-2900"},
        {"no first team, p 1276: the strong multiplier",
         {.d = 2, .p = 1276, .r = 4000, .byte_150 = 15, .team_value = std::nullopt},
         "-38400"},
        {"another class of slot 0x348 refuses", {.d = 2, .r = 3000, .slot_348 = UNKNOWN_RVA}, "C vt+0x348"},
        {"d 7 takes no multiplier", {.d = 7, .age = 25, .r = 1201, .byte_150 = 15, .stage = 1}, "-2000"},
    };
    for (const Case& c : cases)
        run(c, GetParam());
}

// d 10 at level 3: n 7 unless the squad status of the first team lies 2 or more below d.
TEST_P(ContractClausesTest, AsksTheEstimatorForTheFirstTeamFromD9) {
    // With a team P is 1000, so n 7 gives 1000 + 1000 + 7000 = 9000 and n 6 gives 8000. Without
    // one P is 2500, hence 1000 + 2500 + 6000 = 9500.
    const Case cases[] = {
        {"status 9: n stays 7", {.d = 10, .status = 9}, "9000"},
        {"status 8: n 6", {.d = 10, .status = 8}, "8000"},
        {"status 0 without a first team: n 6", {.d = 10, .team_value = std::nullopt}, "9500"},
    };
    for (const Case& c : cases)
        run(c, GetParam());

    ClauseGame g(GetParam());
    for (const bool with_team : {true, false}) {
        const Laid laid =
            lay_out(g, {.team_value = with_team ? std::optional<std::int16_t>(1200) : std::nullopt});
        // Records each address asked about, so the comparison below checks both the number of
        // calls and their argument.
        std::vector<std::uint64_t> asked;
        const auto estimate = [&asked](std::uint64_t team) -> Ported<std::uint8_t> {
            asked.push_back(team);
            return 0;
        };
        // Exactly one question is expected, also without a first team, where team0 is 0 and the
        // estimator is asked about address 0.
        ASSERT_TRUE(contract_clauses(g.memory, laid.context, 0, 10, 0, SquadEstimator(estimate), 0));
        EXPECT_EQ(asked, std::vector<std::uint64_t>{laid.team0}) << with_team;
        // Below d 9 it is not asked.
        asked.clear();
        ASSERT_TRUE(contract_clauses(g.memory, laid.context, 0, 8, 0, SquadEstimator(estimate), 0));
        EXPECT_TRUE(asked.empty());
        // At d 10 an estimator that refuses makes the whole call refuse instead of counting as
        // status 0.
        EXPECT_EQ(outcome(contract_clauses(g.memory, laid.context, 0, 10, 0, refusing_squad_estimator(), 0)),
                  ESTIMATE_REFUSAL);
    }
}

TEST(ContractClauses, ClauseInListReadsEachClauseTypeUntilAMatch) {
    ScoreMemory m(Build::Reference);
    // Room for three entries of 8 bytes, each with its type byte at +6; the types become 50, 51
    // and 52.
    const std::uint64_t clauses = m.object(0x18);
    for (int i = 0; i < 3; ++i)
        m.writer.write_u8(clauses + 8 * static_cast<std::uint64_t>(i) + 6, static_cast<std::uint8_t>(50 + i));
    EXPECT_EQ(outcome(clause_in_list(m.memory, clauses, 3, 52)), "true");
    EXPECT_EQ(outcome(clause_in_list(m.memory, clauses, 3, 53)), "false");
    // The count bounds the search: type 50 is present in memory, but a count of 0 finds nothing.
    EXPECT_EQ(outcome(clause_in_list(m.memory, clauses, 0, 50)), "false");
    EXPECT_EQ(outcome(clause_in_list(m.memory, clauses, 1, 50)), "true");
    EXPECT_EQ(outcome(clause_in_list(m.memory, UNREADABLE, 1, 50)), "clause type");
}

TEST(ContractClauses, TheEvaluatedClubsFirstTeamIsReadWithItsOwnLabel) {
    ClauseGame g(Build::Reference);
    const std::uint64_t with_team = g.club(1, 100);
    const std::uint64_t without = g.club(1, std::nullopt);
    // Only a nonzero address is required here, since the exact place of the team depends on the
    // layout.
    EXPECT_NE(outcome(evaluated_club_first_team(g.memory, with_team)), "0x0");
    EXPECT_EQ(outcome(evaluated_club_first_team(g.memory, without)), "0x0");
    // The same unreadable address gives a different label in each helper, which tells a failed
    // read of the evaluated club from one of the current club.
    EXPECT_EQ(outcome(evaluated_club_first_team(g.memory, UNREADABLE)), "CLUB teams");
    EXPECT_EQ(outcome(current_club_flag(g.memory, UNREADABLE)), "CUR id");
}

} // namespace
} // namespace tessary::interest27::native::contract_clauses_test
