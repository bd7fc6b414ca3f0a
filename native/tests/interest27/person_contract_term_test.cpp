/*
 * Checks the term that eval_person_contract adds to a score for a person's contract. A Spec holds
 * one case's inputs, lay_out turns it into linked objects in a TermGame, and term runs the
 * routine, with the grade answered by a scoped hook unless the case leaves it to the port. The
 * later tests call the parts directly: the walk over the history ring and its undecided choice,
 * the grade, the youth test, the clause search and the small readers. Answers and refusals are
 * compared as text, and some tests also count or order the reads in the memory's log.
 */
#include "interest27/native/person_contract_term.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_clauses.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/oracle/oracle.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_contract_term_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using ReadRecord = testkit::SegmentMemory::ReadRecord;
namespace synthetic = testkit::synthetic;

constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
// Nothing is laid out at this address, so a read there fails and the label in the error tells
// which read came first.
constexpr std::uint64_t UNREADABLE = 0x7000;
// The targets of the person's slot 0x648 for the two class layouts; grade_of picks the one that
// fits the layout, and another target is refused as an untranscribed class.
constexpr std::uint64_t CLASS_A_648 = 0x166cac0;
constexpr std::uint64_t CLASS_B_648 = 0x3b581a0;
// The id is also one of those that cut a positive term to a third. The case with the evaluated
// club as the current one therefore shows that being the same club outweighs the id.
constexpr std::uint32_t EVALUATED_CLUB_ID = 602; // an id that counts as a current club
constexpr std::uint32_t PLAIN_CLUB_ID = 5;

enum class Cur { None, Evaluated, Other };
// The contract's team: none, one without a club (+0x2f set), the evaluated club's, another club's.
enum class TeamOf { None, NoClub, Evaluated, Other };

// The defaults are the baseline of the tests below: d 6 against level 3, p 1000, a first team at
// 1200 and a score of 1000, which together answer 5000. A case names just the fields it changes,
// so changing a default here shifts the expected numbers of many cases.
struct Spec {
    std::uint8_t d = 6;
    std::uint8_t e = 0;
    std::uint8_t age = 25;
    std::int16_t p = 1000;  // C +0x260
    std::int16_t r2 = 1000; // C +0x262
    std::uint8_t byte_150 = 0;
    std::uint8_t flags = 0;                        // the person's flag byte
    std::optional<std::int16_t> team_value = 1200; // the evaluated club's first team +0xa8; none: no team
    std::int8_t stage = 0;                         // its competition's +0x1aa
    std::optional<std::uint8_t> grade = 3;         // what the thread answers for the team-and-person grade
    std::uint8_t kind_54 = 0;
    std::uint8_t flags_57 = 0;
    std::uint8_t c3 = 0;
    std::uint64_t field_18 = 0;
    std::uint64_t class_88 = 0x319a50;
    std::uint64_t class_120 = 0x319b20;
    std::vector<std::uint8_t> clauses;
    bool own_contract = true; // whether the contract is also the person's own (the one his clauses double)
    TeamOf team_of = TeamOf::None;
    std::optional<std::int16_t> other_team_value; // the other club's first team +0xa8; none: no team
    std::int8_t other_stage = 0;
    Cur cur = Cur::None;
    std::uint32_t cur_id = PLAIN_CLUB_ID;
    std::optional<std::int16_t> cur_team_value;
    std::int32_t score = 1000;
};

// Game memory with the float constants F 0x4c1f020 1.0, F 0x4c074fc 0.5 and F 0x4df4414 900, and the level
// table giving kind 1 the level 5, kind 2 the level 6, kind 22 the level 4 and every other kind 0.
struct TermGame : ScoreMemory {
    explicit TermGame(Build build) : ScoreMemory(build) {
        for (const auto& [rva, value] :
             {std::pair{0x4c1f020, 1.0F}, std::pair{0x4c074fc, 0.5F}, std::pair{0x4df4414, 900.0F}})
            synthetic::write_global_f32(writer, MODULE, rvas, static_cast<std::uint64_t>(rva), value);
        // The table is indexed by kind - 1 and ends at kind 22, which is why levels[21] holds that
        // kind's level and kind 23 has no entry.
        std::array<std::uint8_t, 22> levels{};
        levels[0] = 5;
        levels[1] = 6;
        levels[21] = 4;
        synthetic::write_grade_table(writer, MODULE, rvas, levels);
    }

    std::uint64_t competition(std::int8_t stage, std::uint32_t id = 3) {
        return synthetic::lay_out_g1_competition(writer, {.id = id, .stage_1aa = stage});
    }
    // Lays out a club with one first team, or with no team when the value is empty. The
    // competition at +0x58 comes before the one at +0x50 in the parameters, the reverse of the
    // team layout's field order.
    std::uint64_t club(std::uint32_t id, std::optional<std::int16_t> team_value,
                       std::uint64_t competition_58 = 0, std::uint64_t competition_50 = 0) {
        std::vector<std::uint64_t> teams;
        if (team_value)
            teams.push_back(synthetic::lay_out_g1_team(writer, {.id = 11,
                                                                .competition_50 = competition_50,
                                                                .competition_58 = competition_58,
                                                                .value_a8 = *team_value}));
        const std::uint64_t club = synthetic::lay_out_g1_club(writer, {.id = id, .teams = teams});
        // The team has to exist before the club that lists it, so its pointer back to the club at
        // +0x30 can be filled in just now.
        for (std::uint64_t team : teams)
            writer.write_u64(team + 0x30, club);
        return club;
    }
    // A contract with its table's slots 0x88, 0xd0, 0xf8 and 0x120, its person +8 and bytes +0x5b, +0x5c.
    std::uint64_t contract(const synthetic::G1MoveContractLayout& layout, std::uint64_t person,
                           std::int8_t byte_5b = 0, std::int8_t byte_5c = -1) {
        // The person and the two signed bytes are written over the finished layout. With the
        // defaults, +0x5b is 0 and +0x5c is -1.
        const std::uint64_t laid = synthetic::lay_out_g1_move_contract(writer, MODULE, rvas, layout);
        writer.write_u64(laid + 8, person);
        writer.write_u8(laid + 0x5b, static_cast<std::uint8_t>(byte_5b));
        writer.write_u8(laid + 0x5c, static_cast<std::uint8_t>(byte_5c));
        return laid;
    }
};

struct Laid {
    EvalContext context;
    std::uint64_t cur = 0;
    std::uint64_t contract = 0;
    synthetic::G1Person person;
};

synthetic::G1PersonLayout person_layout(std::uint8_t age) {
    synthetic::G1PersonLayout layout;
    layout.slots[0x648] = CLASS_A_648;
    layout.birth_day = 50;
    // Born on day 50 with today on day 200, the person has had this year's birthday, so the age is
    // exactly the difference of the years: age 25 gives 2026 - 25 = 2001.
    layout.birth_year = static_cast<std::uint16_t>(TODAY_YEAR - age);
    return layout;
}

EvalContext context_of(std::uint64_t person, std::uint64_t club, std::uint8_t d = 0, std::uint8_t e = 0) {
    EvalContext context{.person = person,
                        .club = club,
                        .module_base = MODULE,
                        .day = TODAY_DAY,
                        .year = TODAY_YEAR,
                        .mode = e};
    // d travels in the context's fifth argument and e in its mode. A caller that leaves d out gets
    // 0, for which eval_person_contract returns the score at once, so this default suits just the
    // tests that call other routines.
    context.fifth_argument() = d;
    return context;
}

// The ring of the contract, items newest first.
Laid lay_out(TermGame& g, const Spec& spec, std::uint64_t ring = 0) {
    Laid laid;
    const std::uint64_t club = g.club(EVALUATED_CLUB_ID, spec.team_value, g.competition(spec.stage));
    std::uint64_t team = 0;
    // This team points at the evaluated club as well. The byte +0x2f is what makes it count as
    // having no club; without it the case would be refused like TeamOf::Evaluated.
    if (spec.team_of == TeamOf::NoClub)
        team = synthetic::lay_out_g1_team(g.writer, {.club = club, .byte_2f = 1});
    if (spec.team_of == TeamOf::Evaluated) team = synthetic::lay_out_g1_team(g.writer, {.club = club});
    if (spec.team_of == TeamOf::Other) {
        const std::uint64_t other =
            g.club(PLAIN_CLUB_ID, spec.other_team_value, g.competition(spec.other_stage));
        team = synthetic::lay_out_g1_team(g.writer, {.club = other});
    }
    std::vector<synthetic::G1Clause> clauses;
    for (std::uint8_t type : spec.clauses)
        clauses.push_back({.type = type});
    synthetic::G1MoveContractLayout contract{
        .slot_120_rva = spec.class_120, .kind_54 = spec.kind_54, .flags_57 = spec.flags_57, .ring = ring};
    contract.contract.kind_rva = spec.class_88;
    contract.contract.team = team;
    contract.contract.field_18 = spec.field_18;
    contract.contract.state = spec.c3;
    contract.contract.clauses = clauses;
    // Contract and person point at each other. The contract is laid first without a person, then
    // the person with the contract's address, and last the contract's +8 is filled with the
    // person's sub-object.
    laid.contract = g.contract(contract, 0);

    synthetic::G1PersonLayout layout = person_layout(spec.age);
    // Without this link the contract still names the person at +8, but the person's own contract
    // is another one or none, and his clauses do not double the term.
    if (spec.own_contract) layout.contract = laid.contract;
    laid.person = synthetic::lay_out_clause_person(
        g.writer, MODULE, g.rvas, layout,
        {.value_260 = spec.p, .value_262 = spec.r2, .byte_150 = spec.byte_150, .flags = spec.flags});
    g.writer.write_u64(laid.contract + 8, laid.person.sub_object);
    laid.context = context_of(laid.person.person, club, spec.d, spec.e);
    // With Cur::None the current club stays 0, which switches off both the move guard and the cut
    // to a third.
    if (spec.cur == Cur::Evaluated) laid.cur = club;
    if (spec.cur == Cur::Other) laid.cur = g.club(spec.cur_id, spec.cur_team_value);
    return laid;
}

// The term's answer for one case: the grade given by the thread unless the case leaves it to the port.
std::string term(TermGame& g, const Spec& spec, std::uint64_t ring = 0) {
    const Laid laid = lay_out(g, spec, ring);
    const auto run = [&] {
        return outcome(eval_person_contract(g.memory, laid.context, laid.cur, laid.contract, spec.score));
    };
    // An empty grade leaves the hook out, so the port computes the grade from the contract and the
    // person.
    if (!spec.grade) return run();
    const std::uint8_t grade = *spec.grade;
    // The hook has to stay alive until run() has returned, hence the second return inside its
    // scope.
    const ScopedEvalContractTeamPerson answer(
        [grade](const reader::MemorySource&, const EvalContext&, std::uint64_t) -> Ported<std::uint8_t> {
            return grade;
        });
    return run();
}

struct Case {
    const char* name;
    Spec spec;
    std::string expected;
};

void run_cases(std::span<const Case> cases, Build build) {
    for (const Case& c : cases) {
        // Each case gets its own memory, so objects and globals laid for one case cannot reach the
        // next.
        TermGame g(build);
        EXPECT_EQ(term(g, c.spec), c.expected) << c.name;
    }
}

// Runs each TEST_P once per entry of BUILDS. The layouts take their RVAs from the build, while the
// expected texts are the same for all of them.
class PersonContractTermTest : public ::testing::TestWithParam<Build> {};
INSTANTIATE_TEST_SUITE_P(Builds, PersonContractTermTest, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return gate1_fixture::build_name(info.param); });

TEST(PersonContractTerm, LeavesTheScoreWithoutAReadForD0OrAScoreBelowTheRuledOutOne) {
    ScoreMemory m(Build::Reference);
    struct Case {
        std::uint8_t d;
        std::int32_t score;
        std::string expected;
    };
    // Both addresses in the context, the contract and the current club are unreadable, so an
    // answer that equals the score proves that nothing was read. d 0 returns even -200000
    // unchanged, and -100001 lies just below the limit. At -100000 the routine goes on: e 4 with a
    // current club that differs from the evaluated one leads to the contract's class check, which
    // fails on its first read.
    const Case cases[] = {
        {0, 1000, "1000"},
        {0, -200000, "-200000"},
        {6, -100001, "-100001"},
        {6, -100000, "contract vt+0x120"}, // the ruled-out score itself goes on: e 4 checks the contract
    };
    for (const Case& c : cases) {
        const EvalContext nowhere = context_of(UNREADABLE, UNREADABLE, c.d, 4);
        EXPECT_EQ(outcome(eval_person_contract(m.memory, nowhere, UNREADABLE + 0x100, UNREADABLE, c.score)),
                  c.expected)
            << int{c.d} << ' ' << c.score;
    }
}

// Without a contract the clauses term takes over with the level byte e 4 and an estimator that refuses.
TEST_P(PersonContractTermTest, WithoutAContractTheClausesTermAnswers) {
    TermGame g(GetParam());
    const Laid laid = lay_out(g, {.age = 21});
    struct NullCase {
        std::uint8_t d, e;
        std::string expected;
    };
    const NullCase cases[] = {
        // Age 21: e 3 would give the level 6 and n 0; e 4 gives the level 3, n 3 and 4000.
        {6, 3, "5000"},
        {6, 4, "5000"},
        {1, 0, "-100001"},
        {10, 0, "0x15ff830 squad-status estimate (0x3782870 @0x3782f16) not ported"},
    };
    // Person and club are reused from one layout and only d and e change. Contract and current
    // club are passed as 0, so the contract that lay_out built serves just as part of the person.
    for (const NullCase& c : cases) {
        const EvalContext context = context_of(laid.context.person, laid.context.club, c.d, c.e);
        EXPECT_EQ(outcome(eval_person_contract(g.memory, context, 0, 0, 1000)), c.expected)
            << int{c.d} << ' ' << int{c.e};
    }
}

// The baseline: level 3 against d 6 gives n 3, P = 5 × (1200 - 1000) and Q = 3 × 1000: the term 4000.
TEST_P(PersonContractTermTest, TheTermItsCutsAndTheClausesThatDoubleIt) {
    // The answer is the score 1000 plus P + Q. Q is n × p, and P is 5 × (team - p), its sign
    // turned when n is negative. Level 7 against d 6 gives n -2, P = -5 × 200 = -1000 and Q =
    // -2000, so -2000. With d 4 and p 2000, P = -4000 outweighs Q = 2000 and the term is held at
    // 0. A third of 4000 is 1333, and doubling comes before the current club's cut: 8000 / 3 =
    // 2666.
    const Case cases[] = {
        {"the baseline", {}, "5000"},
        {"d 1 rules the person out", {.d = 1}, "-100001"},
        {"d 1 with the flag: the cut to -33333", {.d = 1, .flags = 0x1}, "-32333"},
        {"d 5 at 21 rules out", {.d = 5, .age = 21}, "-100001"},
        {"d 5 at 22 goes on", {.d = 5, .age = 22}, "4000"},
        {"21 with e 3: level 6, n 0", {.e = 3, .age = 21}, "1000"},
        {"21 with e 8: level 6, n 0", {.e = 8, .age = 21}, "1000"},
        {"20 with e 3: level 3", {.e = 3, .age = 20}, "5000"},
        {"21 with e 0: level 3", {.age = 21}, "5000"},
        {"e 3 leaves a level of 7: n -2", {.e = 3, .age = 30, .grade = 7}, "-2000"},
        {"n 0 whatever the standings", {.d = 3, .p = 30000, .team_value = -30000}, "1000"},
        {"a positive n never a negative term", {.d = 4, .p = 2000}, "1000"},
        {"a clause of type 63 doubles", {.clauses = {12, 63}}, "9000"},
        {"a clause of type 54 doubles", {.clauses = {54}}, "9000"},
        {"both double once", {.clauses = {54, 63}}, "9000"},
        {"other clauses do not", {.clauses = {12, 55}}, "5000"},
        {"only the person's own contract doubles", {.clauses = {63}, .own_contract = false}, "5000"},
        {"the flag cuts to a third and nothing doubles", {.flags = 0x1, .clauses = {63}}, "2333"},
        {"only bit 0 of the flags", {.flags = 0xfe, .clauses = {63}}, "9000"},
        {"the own contract's class is checked", {.class_88 = UNKNOWN_RVA}, "contract vt+0x88"},
        {"a current club of a listed id: the cut to a third", {.cur = Cur::Other, .cur_id = 1736}, "2333"},
        {"... its first team above 9499", {.cur = Cur::Other, .cur_team_value = 9500}, "2333"},
        {"... 9499 is not", {.cur = Cur::Other, .cur_team_value = 9499}, "5000"},
        {"the evaluated club as the current one never divides", {.cur = Cur::Evaluated}, "5000"},
        {"the doubled term is cut", {.clauses = {63}, .cur = Cur::Other, .cur_id = 602}, "3666"},
        {"a negative term is not cut", {.d = 2, .cur = Cur::Other, .cur_id = 602}, "-1000"},
        {"the ruled-out score goes on", {.score = -100000}, "-96000"},
        {"a term below -99999 answers -100001",
         {.d = 2, .p = 10000, .r2 = 4000, .byte_150 = 15, .team_value = 800, .grade = 10, .flags_57 = 0x20},
         "-100001"},
    };
    // The last case goes far below the limit: n = 2 - 10 = -8 makes Q -80000, and its multiplier
    // of thirty makes that -2400000 against a P of +46000. It sets bit 5 of +0x57 because a high
    // level below d 7 is refused without it.
    run_cases(cases, GetParam());
}

// Modes 4, 5 and 7 with another current club keep the score for certain contracts.
TEST_P(PersonContractTermTest, TheMoveGuardOfModes4To7) {
    // An answer of 1000 is the score kept as it was. The current club here has id 5 and no first
    // team, so it does not cut the term, and a case that passes the guard gives the baseline 5000.
    // With bit 5 of +0x57 clear, a kind of 3 keeps the score unless bit 0 or bit 3 is set. With
    // bit 5 set the age decides instead: 17 keeps the score, 18 does not, and kind 3 at 25 goes
    // on.
    const Case cases[] = {
        {"e 4, kind 3", {.e = 4, .c3 = 3, .cur = Cur::Other}, "1000"},
        {"e 5, kind 3", {.e = 5, .c3 = 3, .cur = Cur::Other}, "1000"},
        {"e 7, kind 3", {.e = 7, .c3 = 3, .cur = Cur::Other}, "1000"},
        {"e 6 is not guarded", {.e = 6, .c3 = 3, .cur = Cur::Other}, "5000"},
        {"kind 2 is not kept", {.e = 4, .c3 = 2, .cur = Cur::Other}, "5000"},
        {"bit 0 of +0x57 lets it pass", {.e = 4, .flags_57 = 0x01, .c3 = 3, .cur = Cur::Other}, "5000"},
        {"bit 3 too", {.e = 4, .flags_57 = 0x08, .c3 = 3, .cur = Cur::Other}, "5000"},
        {"bit 5: 17 is kept", {.e = 4, .age = 17, .flags_57 = 0x20, .cur = Cur::Other}, "1000"},
        {"bit 5: 18 is not", {.e = 4, .age = 18, .flags_57 = 0x20, .cur = Cur::Other}, "5000"},
        {"bit 5: the kind does not count", {.e = 4, .flags_57 = 0x20, .c3 = 3, .cur = Cur::Other}, "5000"},
        {"no current club", {.e = 4, .c3 = 3}, "5000"},
        {"the evaluated club as the current one", {.e = 4, .c3 = 3, .cur = Cur::Evaluated}, "5000"},
        {"the slot 0x120 is checked",
         {.e = 4, .class_120 = UNKNOWN_RVA, .cur = Cur::Other},
         "contract vt+0x120"},
    };
    run_cases(cases, GetParam());
}

// The level: the grade raised by the kind's table level, then the game's adjustments and refusals.
TEST_P(PersonContractTermTest, TheLevelOfTheContract) {
    // The larger of grade and table level counts: grade 3 with kind 1 gives 5, grade 8 with kind 1
    // stays 8. The step from 4 to 7 comes before the +0x18 check, so grade 4 escapes that refusal.
    // A club without a first team stands at 1500: at level 1, P = 5 × 500 and Q = 5 × 1000 give
    // 8500. For d 10 the same P with 9500 leaves 6000 for Q, so n is 6 and not 10 - 3 = 7. The
    // label club vt+0xf0 shows that the rater was asked, as these clubs have no table.
    const Case cases[] = {
        {"kind 1: level 5, n 1", {.kind_54 = 1}, "3000"},
        {"kind 22: level 4 becomes 7, n -2", {.kind_54 = 22}, "-2000"},
        {"kind 2: level 6 with +0x150 below 15: n 0", {.kind_54 = 2}, "1000"},
        {"kind 2: level 6 becomes 7 with 15", {.byte_150 = 15, .kind_54 = 2}, "-2000"},
        {"kind 23 reads no table", {.kind_54 = 23}, "5000"},
        {"a grade above the table's", {.d = 9, .grade = 8, .kind_54 = 1}, "3000"},
        {"a contract team of the evaluated club refuses",
         {.team_of = TeamOf::Evaluated},
         "0x3782870: contract team of CLUB (r13: 0x1957c10 / 0x1ab2410) not executed in the reference"},
        {"a contract team without a club does not", {.team_of = TeamOf::NoClub}, "5000"},
        {"nor one of another club", {.team_of = TeamOf::Other}, "5000"},
        {"+0x18 set below level 5 refuses",
         {.field_18 = 0x10},
         "0x3782870 @0x3782c16 not executed in the reference"},
        {"... not from d 7: n 4", {.d = 7, .field_18 = 0x10}, "6000"},
        {"... nor with bit 5 of +0x57", {.flags_57 = 0x20, .field_18 = 0x10}, "5000"},
        {"... nor at level 4, which becomes 7", {.grade = 4, .field_18 = 0x10}, "-2000"},
        {"level 9 refuses below d 7", {.grade = 9}, "0x3782870 @0x3782cff not executed in the reference"},
        {"... d 7 takes it: n -2", {.d = 7, .grade = 9}, "-2000"},
        {"... bit 5 of +0x57 too: n -4", {.grade = 9, .flags_57 = 0x20}, "-4000"},
        {"level 1 with bit 0 of +0x57 and no first team: estimate 0, level 1",
         {.team_value = std::nullopt, .grade = 1, .flags_57 = 0x01},
         "8500"},
        {"level 1 with bit 0 asks the rater of the first team",
         {.grade = 1, .flags_57 = 0x01},
         "club vt+0xf0"},
        {"level 1 without the bits asks nothing", {.grade = 1}, "7000"},
        {"d 10 without a first team: estimate 0, n 6", {.d = 10, .team_value = std::nullopt}, "9500"},
        {"d 10 asks the rater of the first team", {.d = 10}, "club vt+0xf0"},
        {"d 9 with n 1 asks nothing", {.d = 9, .grade = 8}, "3000"},
    };
    run_cases(cases, GetParam());
}

// A person above the evaluated club's standing (p 1500 against 1200: P -1500, Q 4500) whose contract team
// belongs to another club: the clubs' standings and competitions correct P.
TEST_P(PersonContractTermTest, TheContractTeamsCorrection) {
    // The uncorrected term is -1500 + 4500 = 3000, so a case in which the other club changes
    // nothing answers 4000.
    const Spec base{.p = 1500, .team_of = TeamOf::Other};
    // Copies the base before changing it, so the cases stay independent of each other and of their
    // order.
    const auto with = [&base](auto change) {
        Spec spec = base;
        change(spec);
        return spec;
    };
    // A first team above ours adds 10 × (ours - theirs) to P: 1400 gives -1500 - 2000 = -3500 and
    // a term of 1000, while the assumed 1500 gives -4500 and a term of 0. The competitions set the
    // factor on the difference 1200 - 1500 = -300. A factor of 5 is the usual -1500, hence 4000;
    // 25 gives at least -7500, which outweighs Q, and the term is held at 0.
    const Case cases[] = {
        {"the other club without a first team stands at 1500: P -4500", base, "1000"},
        {"its first team below ours: P stays", with([](Spec& s) { s.other_team_value = 1000; }), "4000"},
        {"its first team above ours: P -3500", with([](Spec& s) { s.other_team_value = 1400; }), "2000"},
        {"our competition 2 against theirs 0: P 25 times", with([](Spec& s) {
             s.other_team_value = 1000;
             s.stage = 2;
         }),
         "1000"},
        {"ours 1: 5 times", with([](Spec& s) {
             s.other_team_value = 1000;
             s.stage = 1;
         }),
         "4000"},
        {"theirs 1: 5 times", with([](Spec& s) {
             s.other_team_value = 1000;
             s.stage = 2;
             s.other_stage = 1;
         }),
         "4000"},
        {"a team without a club", with([](Spec& s) {
             s.team_of = TeamOf::NoClub;
             s.other_team_value = 1400;
         }),
         "4000"},
        {"no correction below our standing", with([](Spec& s) {
             s.p = 1000;
             s.other_team_value = 1400;
         }),
         "5000"},
    };
    run_cases(cases, GetParam());
}

// A person below his level (d 2, level 3: n -1, p 1000, Q -1000) with his standings calling for a multiplier.
TEST_P(PersonContractTermTest, TheNegativeTermsMultipliers) {
    // The multiplier applies to Q alone; P = -5 × (team - p) is added as it is. With the team at
    // 800, P is +1000, so thirty times gives -30000 + 1000 and the answer -28000, and ten times
    // gives -8000. Half of 2100 is 1050, above p 1000, so Q stays -1000 while P is -5500. Without
    // a first team the standing is 1500: p 1276 gives -38280 - 1120 = -39400, and the answer is
    // -38400. The limit 900 itself does not count as above.
    const Case cases[] = {
        {"+0x262 below 2250: plain", {.d = 2, .r2 = 2249, .byte_150 = 20}, "-1000"},
        {"+0x150 below 15: plain", {.d = 2, .r2 = 3999, .byte_150 = 14}, "-1000"},
        {"p above half the team's: five times", {.d = 2, .r2 = 2250, .byte_150 = 15}, "-5000"},
        {"p not above half of it: plain", {.d = 2, .r2 = 2250, .byte_150 = 15, .team_value = 2100}, "-5500"},
        {"p above the team's: thirty times",
         {.d = 2, .r2 = 2250, .byte_150 = 15, .team_value = 800},
         "-28000"},
        {"+0x262 above 3999 with +0x150 14: ten times",
         {.d = 2, .r2 = 4000, .byte_150 = 14, .team_value = 800},
         "-8000"},
        {"no first team, p 1000 above F 900: five times",
         {.d = 2, .r2 = 4000, .team_value = std::nullopt},
         "-6500"},
        {"no first team, p 900: plain", {.d = 2, .p = 900, .r2 = 4000, .team_value = std::nullopt}, "-2900"},
        {"no first team, p 1276: the strong multiplier",
         {.d = 2, .p = 1276, .r2 = 4000, .byte_150 = 15, .team_value = std::nullopt},
         "-38400"},
        {"d 7 takes no multiplier", {.d = 7, .r2 = 4000, .byte_150 = 15, .team_value = 800, .grade = 9}, "0"},
        {"d 6 below the level counts one more", {.grade = 7}, "-2000"},
    };
    run_cases(cases, GetParam());
}

// ---- The history ring ----

struct RingPath {
    // The choices made at the undecided points of one run, in the order they were met: 0 passes
    // the item over, 1 takes it. An empty prefix means that no item was offered.
    std::vector<std::uint32_t> prefix;
    std::string outcome;
    bool operator==(const RingPath&) const = default;
};

// GoogleTest finds this by its name and argument types and uses it to print the paths when a
// comparison fails.
void PrintTo(const RingPath& path, std::ostream* out) {
    *out << fmt::format("[{}] {}", fmt::join(path.prefix, ","), path.outcome);
}

// d 8 and grade 9 give n -1 and the answer -1000; an item that ends the walk lowers the level to 8: n 0 and
// 1000.
TEST_P(PersonContractTermTest, TheRingsUndatedItemsAreOfferedToTheOracle) {
    using synthetic::RingItemLayout;
    // Day 1 of 1900 marks an item as undated. Each case below changes one field of this item, so
    // its paths show the effect of that field alone.
    const RingItemLayout undated{.date = {1, 1900}, .grade = 5, .type = 1};
    const auto item = [&undated](auto change) {
        RingItemLayout laid = undated;
        change(laid);
        return laid;
    };
    struct RingCase {
        const char* name;
        std::vector<std::optional<RingItemLayout>> items; // newest first; none: a null slot
        std::vector<RingPath> paths;
    };
    // An item that is not offered leaves one path with an empty prefix; an offered one gives two.
    // Where both paths answer -1000 the item was offered, but taking it had no effect, as for the
    // grade -2 and the kinds 19 and 37. With two undated items, taking the first ends the walk, so
    // there are three paths and not four.
    const RingCase cases[] = {
        {"no items", {}, {{{}, "-1000"}}},
        {"an undated item of grade 5 ends the walk", {undated}, {{{0}, "-1000"}, {{1}, "1000"}}},
        {"grade -2 is offered, below 2 it passes",
         {item([](RingItemLayout& i) { i.grade = -2; })},
         {{{0}, "-1000"}, {{1}, "-1000"}}},
        {"grade -3 is skipped", {item([](RingItemLayout& i) { i.grade = -3; })}, {{{}, "-1000"}}},
        {"a dated item is skipped",
         {item([](RingItemLayout& i) {
             i.date = {1, 2020};
         })},
         {{{}, "-1000"}}},
        {"day 2 of 1900 is skipped",
         {item([](RingItemLayout& i) {
             i.date = {2, 1900};
         })},
         {{{}, "-1000"}}},
        {"the day's upper bits do not count",
         {item([](RingItemLayout& i) {
             i.date = {0x201, 1900};
         })},
         {{{0}, "-1000"}, {{1}, "1000"}}},
        {"kind 19 passes", {item([](RingItemLayout& i) { i.type = 19; })}, {{{0}, "-1000"}, {{1}, "-1000"}}},
        {"kind 37 passes", {item([](RingItemLayout& i) { i.type = 37; })}, {{{0}, "-1000"}, {{1}, "-1000"}}},
        {"a null slot is skipped", {std::nullopt, undated}, {{{0}, "-1000"}, {{1}, "1000"}}},
        {"the walk goes on after a false choice",
         {undated, undated},
         {{{0, 0}, "-1000"}, {{0, 1}, "1000"}, {{1}, "1000"}}},
    };
    for (const RingCase& c : cases) {
        TermGame g(GetParam());
        std::vector<std::uint64_t> walked;
        for (const auto& laid : c.items)
            walked.push_back(laid ? synthetic::lay_out_ring_item(g.writer, *laid) : 0);
        const std::uint64_t ring = synthetic::lay_out_walked_ring(g.writer, 8, walked);
        const Spec spec{.d = 8, .grade = 9};
        const Laid laid = lay_out(g, spec, ring);
        const ScopedEvalContractTeamPerson grade([](const reader::MemorySource&, const EvalContext&,
                                                    std::uint64_t) -> Ported<std::uint8_t> { return 9; });
        std::vector<RingPath> paths;
        // The term runs once for each sequence of choices over the same memory, which is laid out
        // before the first run. The current club is 0, so the move guard and the cut stay out of
        // the answers.
        for (const auto& path : oracle::oracle_enumerate(
                 [&] { return eval_person_contract(g.memory, laid.context, 0, laid.contract, 1000); }))
            paths.push_back({path.prefix, outcome(path.outcome)});
        EXPECT_EQ(paths, c.paths) << c.name;
    }
}

TEST(PersonContractTerm, TheRingIsWalkedNewestFirstWrappingAfterTheTenthSlot) {
    struct Case {
        std::uint8_t count, start;
        std::vector<std::uint64_t> slots;
    };
    // The newest item sits at (start + count - 1) modulo 10 and the walk goes down from there,
    // wrapping from slot 0 to slot 9. Start 8 with 3 items gives (8 + 3 - 1) % 10 = 0, then 9 and
    // 8. A full ring from 5 begins at slot 4 and ends at slot 5.
    const Case cases[] = {
        {3, 8, {0, 9, 8}},
        {1, 0, {0}},
        {10, 5, {4, 3, 2, 1, 0, 9, 8, 7, 6, 5}},
    };
    for (const Case& c : cases) {
        TermGame g(Build::Reference);
        // Dated items: none is offered.
        std::vector<std::uint64_t> items;
        for (int i = 0; i < 10; ++i)
            items.push_back(synthetic::lay_out_ring_item(g.writer, {.date = {5, 2020}}));
        const std::uint64_t ring = synthetic::lay_out_g1_history_ring(g.writer, c.count, c.start, items);
        const Laid laid = lay_out(g, {}, ring);
        const ScopedEvalContractTeamPerson grade([](const reader::MemorySource&, const EvalContext&,
                                                    std::uint64_t) -> Ported<std::uint8_t> { return 3; });
        // Leaves just the reads of the call below in the log. That call returns the term without
        // the score, hence 4000 and not the baseline's 5000.
        g.memory.clear_read_log();
        ASSERT_EQ(outcome(eval_contract_team_k(g.memory, laid.context, 6, laid.contract, 0)), "4000");
        std::vector<std::uint64_t> visited;
        // The ten slots of 8 bytes fill ring + 8 up to ring + 0x58, so this range picks the slot
        // reads out of the log and the division turns an address into a slot number. Since the
        // list is compared whole, a slot read twice would fail as well.
        for (const ReadRecord& read : g.memory.read_log())
            if (read.address >= ring + 8 && read.address < ring + 0x58)
                visited.push_back((read.address - ring - 8) / 8);
        EXPECT_EQ(visited, c.slots) << int{c.count} << " from " << int{c.start};
    }
}

TEST(RingItemChoice, OutsideAnEnumerationRefusesAndTheChosenItemLowersTheLevel) {
    TermGame g(Build::Reference);
    const std::uint64_t item = synthetic::lay_out_ring_item(g.writer, {.type = 1});
    std::uint8_t level = 10;
    // Without an oracle run there is no one to decide, and the routine refuses instead of assuming
    // an answer.
    EXPECT_EQ(outcome(ring_item_choice(g.memory, level, item, 5)), "unknown point outside an enumeration");
    struct Case {
        std::uint32_t option;
        std::int8_t grade;
        std::uint8_t level;
        std::string expected;
        std::uint8_t level_after;
    };
    // Taking an item caps the level at 8 and does not raise it: 10 and 9 become 8, 7 stays 7. The
    // item's grade must be at least 2; with grade 1 even option 1 answers false and leaves the
    // level alone.
    const Case cases[] = {
        {0, 5, 10, "false", 10}, {1, 5, 10, "true", 8}, {1, 5, 9, "true", 8},
        {1, 5, 7, "true", 7},    {1, 2, 10, "true", 8}, {1, 1, 10, "false", 10},
    };
    for (const Case& c : cases) {
        // One run per case supplies the single choice and ends with the iteration, before the next
        // case sets up its own.
        const oracle::ScopedOracleRun run({c.option});
        std::uint8_t chosen = c.level;
        EXPECT_EQ(outcome(ring_item_choice(g.memory, chosen, item, c.grade)), c.expected) << int{c.grade};
        EXPECT_EQ(chosen, c.level_after) << int{c.grade};
    }
    // The item's kind at +0x19 is read once the item has been chosen, so an unreadable item gives
    // that label here.
    const oracle::ScopedOracleRun run({1});
    EXPECT_EQ(outcome(ring_item_choice(g.memory, level, UNREADABLE, 5)), "ring item +0x19");
}

// ---- The grade of the contract's team and person ----

struct GradeSpec {
    // The defaults describe an older person whose +0x150 of 20 lies above the limit of 17, so
    // neither youth nor that byte changes the grade unless a case asks for it.
    synthetic::PersonClass layout = synthetic::PersonClass::A;
    std::uint64_t slot_648 = 0; // 0: the layout's own class
    bool null_person = false;
    std::uint8_t age = 36;
    std::uint8_t byte_150 = 20;
    std::uint64_t slot_348 = 0x1669020;
    std::int8_t byte_5b = 0;
    std::int8_t byte_5c = -1;
    std::uint8_t kind_54 = 0;
};

struct GradeCase {
    const char* name;
    GradeSpec spec;
    std::string expected;
};

std::string grade_of(TermGame& g, const GradeSpec& spec) {
    const bool b = spec.layout == synthetic::PersonClass::B;
    synthetic::G1PersonLayout layout = person_layout(spec.age);
    layout.layout = spec.layout;
    layout.vtordisp = b ? 0x10 : 0;
    // An explicit target wins; 0 stands for the class that belongs to the chosen layout, so a
    // layout B case need not name its own.
    layout.slots[0x648] = spec.slot_648 != 0 ? spec.slot_648 : b ? CLASS_B_648 : CLASS_A_648;
    layout.full_object_slots[0x348] = spec.slot_348;
    const synthetic::G1Person person =
        synthetic::lay_out_clause_person(g.writer, MODULE, g.rvas, layout, {.byte_150 = spec.byte_150});
    // Only the contract's person becomes null here; the context below keeps a valid one, so the
    // case shows that the grade looks at the contract.
    const std::uint64_t contract = g.contract(
        {.kind_54 = spec.kind_54}, spec.null_person ? 0 : person.sub_object, spec.byte_5b, spec.byte_5c);
    const EvalContext context = context_of(person.person, g.club(EVALUATED_CLUB_ID, 1200));
    return outcome(eval_contract_team_person(g.memory, context, contract));
}

TEST_P(PersonContractTermTest, TheGradeOfTheContractsTeamAndPerson) {
    // The byte +0x5b sorts the contract into bands. From 85 the grade is 10 for kind 1 and 9 for
    // kind 2; from 60 to 84 it is 8. At 59, kinds 16 and 19 give 7 when +0x5c is 0. At 30 a +0x150
    // up to 17 gives 7, compared as signed, so 200 counts as -56. The value 29 no longer reaches
    // the class check of slot 0x348. At 9 the age limit is 22, and between -10 and -11 the grade
    // falls from 5 to 1.
    const GradeCase cases[] = {
        {"no person", {.null_person = true, .byte_5b = 90}, "0"},
        {"another class of slot 0x648", {.slot_648 = UNKNOWN_RVA}, "person vt+0x648: untranscribed class"},
        {"85 of kind 1", {.byte_5b = 85, .kind_54 = 1}, "10"},
        {"85 of kind 2", {.byte_5b = 85, .kind_54 = 2}, "9"},
        {"85 in layout B", {.layout = synthetic::PersonClass::B, .byte_5b = 85, .kind_54 = 1}, "10"},
        {"84", {.byte_5b = 84, .kind_54 = 1}, "8"},
        {"60", {.byte_5b = 60}, "8"},
        {"kind 16 with +0x5c 0", {.byte_5b = 59, .byte_5c = 0, .kind_54 = 16}, "7"},
        {"kind 19 with +0x5c 0", {.byte_5b = 59, .byte_5c = 0, .kind_54 = 19}, "7"},
        {"kind 19 with +0x5c -1", {.byte_5b = 59, .kind_54 = 19}, "6"},
        {"kind 20 with +0x5c 0", {.byte_5b = 59, .byte_5c = 0, .kind_54 = 20}, "6"},
        {"30 with +0x150 17", {.byte_150 = 17, .byte_5b = 30}, "7"},
        {"30 with +0x150 18", {.byte_150 = 18, .byte_5b = 30}, "6"},
        {"30 with +0x150 of 200 (signed)", {.byte_150 = 200, .byte_5b = 30}, "7"},
        {"30, young", {.age = 16, .byte_5b = 30}, "4"},
        {"29 reads no +0x150", {.slot_348 = UNKNOWN_RVA, .byte_5b = 29}, "6"},
        {"30 checks the class of slot 0x348", {.slot_348 = UNKNOWN_RVA, .byte_5b = 30}, "C vt+0x348"},
        {"9, young", {.age = 21, .byte_5b = 9}, "3"},
        {"9, 22", {.age = 22, .byte_5b = 9}, "5"},
        {"-10", {.byte_5b = -10}, "5"},
        {"-11", {.byte_5b = -11}, "1"},
    };
    for (const GradeCase& c : cases) {
        TermGame g(GetParam());
        EXPECT_EQ(grade_of(g, c.spec), c.expected) << c.name;
    }
}

// The term's level uses the ported grade when the thread has no answer: grade 8 (+0x5b 60) against d 9.
TEST_P(PersonContractTermTest, TheTermGradesTheContractWhenTheThreadHasNoAnswer) {
    TermGame g(GetParam());
    const Laid laid = lay_out(g, {.d = 9, .grade = std::nullopt});
    // lay_out leaves +0x5b at 0, so it is raised afterwards. The value 60 gives grade 8, and d 9
    // then makes n 1: P = 1000, Q = 1000 and the answer 3000.
    g.writer.write_u8(laid.contract + 0x5b, 60);
    EXPECT_EQ(outcome(eval_person_contract(g.memory, laid.context, 0, laid.contract, 1000)), "3000");
    // contract_level hands the grade the contract it was given.
    EXPECT_EQ(outcome(contract_level(g.memory, laid.context, laid.contract)), "8");
}

// ---- The youth test ----

struct YouthSpec {
    // The defaults lead to the refusal: the season switch is on, the first team's competition has
    // id 40 and its entry is not negative. Each case takes one condition away to show that the
    // routine then falls back to the age.
    bool club = true;
    bool first_team = true;
    std::uint8_t season_switch = 1; // G 0x581c353
    std::uint8_t season_phase = 0;  // G 0x581c351
    std::optional<std::uint32_t> comp_50 = 40;
    bool owner_30 = true;
    std::optional<std::uint32_t> comp_58;
    bool entries = true;
    std::int8_t entry = 0; // the current entry's +0x566
    std::uint8_t age = 30;
};

TEST_P(PersonContractTermTest, TheYouthTest) {
    constexpr std::string_view REFUSED = "0x1943bd0 @0x1943c7c (person vt+0x680, 0x11c36b0) not ported";
    struct YouthCase {
        const char* name;
        YouthSpec spec;
        std::string expected;
    };
    // The answers false and true come from the age, with the limit at 22: 21 is true, 30 is false.
    // Phases 1 and 2 skip the competition, 0 and 3 do not. With an owner, id 40 is found at either
    // field. Without one, +0x58 is taken when it is set, so its 41 hides the 40 at +0x50, and
    // +0x50 serves when +0x58 is null.
    const YouthCase cases[] = {
        {"an entry of a competition 40 at +0x50 refuses", {}, std::string(REFUSED)},
        {"a negative entry goes on to the age", {.entry = -1}, "false"},
        {"... under 22", {.entry = -1, .age = 21}, "true"},
        {"no club: the age", {.club = false}, "false"},
        {"no first team: the age", {.first_team = false, .age = 20}, "true"},
        {"the season switch off", {.season_switch = 0}, "false"},
        {"phase 1", {.season_phase = 1}, "false"},
        {"phase 2", {.season_phase = 2}, "false"},
        {"phase 3", {.season_phase = 3}, std::string(REFUSED)},
        {"no entries", {.entries = false}, "false"},
        {"another competition at +0x50", {.comp_50 = 41}, "false"},
        {"competition 40 at +0x58", {.comp_50 = 41, .comp_58 = 40}, std::string(REFUSED)},
        {"+0x58 before +0x50 without the owner", {.owner_30 = false, .comp_58 = 41}, "false"},
        {"+0x50 once more without the owner and +0x58", {.owner_30 = false}, std::string(REFUSED)},
    };
    for (const YouthCase& c : cases) {
        TermGame g(GetParam());
        const YouthSpec& s = c.spec;
        g.global_u8(0x581c353, s.season_switch);
        g.global_u8(0x581c351, s.season_phase);
        // An empty id becomes a null pointer in the team's field. Otherwise the competition gets
        // its entry here, unless the case asks for one without entries.
        const auto competition = [&](std::optional<std::uint32_t> id) -> std::uint64_t {
            if (!id) return 0;
            const std::uint64_t laid = g.competition(0, *id);
            if (s.entries) synthetic::lay_out_g1_competition_entry(g.writer, laid, 2, s.entry);
            return laid;
        };
        std::uint64_t club = 0;
        if (s.club) {
            std::vector<std::uint64_t> teams;
            // The owner is the bare value 0x10 and not a laid-out club, as the test depends just
            // on whether the field is null.
            if (s.first_team)
                teams.push_back(synthetic::lay_out_g1_team(
                    g.writer, {.club = s.owner_30 ? std::uint64_t{0x10} : std::uint64_t{0},
                               .competition_50 = competition(s.comp_50),
                               .competition_58 = competition(s.comp_58)}));
            club = synthetic::lay_out_g1_club(g.writer, {.id = 7, .teams = std::move(teams)});
        }
        const synthetic::G1Person person =
            synthetic::lay_out_g1_person(g.writer, MODULE, g.rvas, person_layout(s.age));
        // The context names neither person nor club; both are passed as arguments of their own.
        EXPECT_EQ(outcome(youth_test(g.memory, context_of(0, 0), person.person, club)), c.expected) << c.name;
    }
}

// ---- The small routines ----

TEST(ClauseListHasType, AnswersWhetherAClauseMatchesAndReadsTheRemembersValueForReplacementTypes) {
    struct Clause {
        std::uint8_t type;
        std::int16_t value = 0;
    };
    struct Case {
        std::vector<Clause> clauses;
        std::uint8_t type;
        std::string expected;
        std::vector<std::size_t> value_reads; // the clauses whose +4 is read, in order
    };
    // In the first replacement case, clause 0 is remembered. The match at 1 reads its value 0 and
    // takes its place, and the match at 2 then reads the -1 of clause 1: the reads are 0, 1. In
    // the second, the -1 of clause 0 keeps it remembered, so it is read twice. Type 63 is no
    // replacement type, and its second match reads no value.
    const Case cases[] = {
        {{}, 3, "false", {}},
        {{{1}, {2}}, 3, "false", {}},
        {{{1}, {63}}, 63, "true", {}},
        {{{63}, {63}}, 63, "true", {}},
        // A later match of a replacement type reads the remembered clause's value; a non-negative one is
        // replaced.
        {{{5, 0}, {5, -1}, {5}}, 5, "true", {0, 1}},
        {{{3, -1}, {1}, {3}, {3}}, 3, "true", {0, 0}},
    };
    for (const Case& c : cases) {
        ScoreMemory m(Build::Reference);
        // One clause more than needed is reserved, so an empty list still has a valid address. A
        // clause takes 8 bytes, with its value at +4 and its type at +6.
        const std::uint64_t begin = m.object(8 * (c.clauses.size() + 1));
        for (std::size_t i = 0; i < c.clauses.size(); ++i) {
            m.writer.write_u16(begin + 8 * i + 4, static_cast<std::uint16_t>(c.clauses[i].value));
            m.writer.write_u8(begin + 8 * i + 6, c.clauses[i].type);
        }
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(clause_list_has_type(m.memory, begin, c.clauses.size(), c.type)), c.expected);
        std::vector<std::size_t> value_reads;
        std::size_t type_reads = 0;
        // The remainder of the offset tells the two fields apart, and the quotient is the clause's
        // index.
        for (const ReadRecord& read : m.memory.read_log()) {
            if ((read.address - begin) % 8 == 4) value_reads.push_back((read.address - begin) / 8);
            if ((read.address - begin) % 8 == 6) ++type_reads;
        }
        EXPECT_EQ(value_reads, c.value_reads);
        // Every clause is read, a match or not.
        EXPECT_EQ(type_reads, c.clauses.size());
    }
    ScoreMemory m(Build::Reference);
    EXPECT_EQ(outcome(clause_list_has_type(m.memory, UNREADABLE, 1, 3)), "clause type");
}

TEST(CurrentClubCounts, ByItsIdOrItsFirstTeamAbove9499) {
    struct Case {
        std::uint32_t id;
        std::optional<std::int16_t> team_value;
        std::string expected;
    };
    // The listed ids count without a first team. Id 603 is not listed and needs a value above
    // 9499, so 9500 counts and 9499 does not; the value is signed, and -1 stays below the limit.
    const Case cases[] = {
        {602, {}, "true"},  {630, {}, "true"},   {676, {}, "true"},    {679, {}, "true"},
        {868, {}, "true"},  {915, {}, "true"},   {1708, {}, "true"},   {1736, {}, "true"},
        {603, {}, "false"}, {603, 9500, "true"}, {603, 9499, "false"}, {603, -1, "false"},
    };
    for (const Case& c : cases) {
        TermGame g(Build::Reference);
        EXPECT_EQ(outcome(current_club_counts(g.memory, g.club(c.id, c.team_value))), c.expected) << c.id;
    }
    TermGame g(Build::Reference);
    EXPECT_EQ(outcome(current_club_counts(g.memory, UNREADABLE)), "CUR id");
}

TEST(Contract57Bits03, ReadsTheByteTwiceBehindTheClassCheck) {
    for (Build build : BUILDS) {
        TermGame g(build);
        // 0xf6 sets every bit except 0 and 3, so false there shows that no other bit has a say.
        for (const auto& [flags, expected] : {std::pair{0x00, "false"}, std::pair{0x01, "true"},
                                              std::pair{0x08, "true"}, std::pair{0xf6, "false"}}) {
            const std::uint64_t contract = g.contract({.flags_57 = static_cast<std::uint8_t>(flags)}, 0);
            g.memory.clear_read_log();
            EXPECT_EQ(outcome(contract_57_bits_0_3(g.memory, MODULE, contract)), expected) << flags;
            std::size_t reads = 0;
            for (const ReadRecord& read : g.memory.read_log())
                reads += read.address == contract + 0x57 ? 1 : 0;
            // Two reads are expected even for 0x01, where bit 0 alone would settle the answer.
            EXPECT_EQ(reads, 2U);
        }
        // The bits are set, yet the unknown class in slot 0x120 refuses first. The byte +0x54 is
        // guarded in the same way by slot 0xf8.
        const std::uint64_t other = g.contract({.slot_120_rva = UNKNOWN_RVA, .flags_57 = 1}, 0);
        EXPECT_EQ(outcome(contract_57_bits_0_3(g.memory, MODULE, other)), "contract vt+0x120");
        const std::uint64_t kind = g.contract({.slot_f8_rva = UNKNOWN_RVA, .kind_54 = 1}, 0);
        EXPECT_EQ(outcome(contract_level_byte_54(g.memory, MODULE, kind)), "contract vt+0xf8");
    }
}

TEST(TeamCurrentCompetition, IsTheTeamsPlus0x58OrElsePlus0x50) {
    ScoreMemory m(Build::Reference);
    // The competitions are plain marker numbers, not addresses of laid-out objects: the routine
    // returns the pointer without following it, so the answer shows which field it came from.
    const std::uint64_t both =
        synthetic::lay_out_g1_team(m.writer, {.competition_50 = 0x50, .competition_58 = 0x58});
    const std::uint64_t only_50 = synthetic::lay_out_g1_team(m.writer, {.competition_50 = 0x50});
    EXPECT_EQ(outcome(team_current_competition(m.memory, both)), "0x58");
    EXPECT_EQ(outcome(team_current_competition(m.memory, only_50)), "0x50");
    EXPECT_EQ(outcome(team_current_competition(m.memory, UNREADABLE)), "team +0x58");
    // The unreadable address serves as the module base here, so the constant's own address cannot
    // be read either.
    EXPECT_EQ(outcome(global_f32(m.memory, UNREADABLE, 0x4c1f020)), "float constant");
}

TEST(SquadStatusEstimate, AsksTheScoreCacheWithTheProductionRaterOperations) {
    TermGame g(Build::Reference);
    const EvalContext context = context_of(g.object(0x200), 0);
    g.memory.clear_read_log();
    // A null team means an estimate of 0, and the empty log shows that it is given before the
    // context's person is looked at.
    EXPECT_EQ(outcome(squad_status_estimate(g.memory, context, 0)), "0");
    EXPECT_TRUE(g.memory.read_log().empty());
    EXPECT_EQ(outcome(squad_status_estimate(g.memory, context, UNREADABLE)), "TEAM +0x2f");
    // The club has no table, so the label of its slot 0xf0 proves that the estimate got past the
    // team and as far as picking a rater.
    const std::uint64_t club = synthetic::lay_out_g1_club(g.writer, {.id = 5});
    const std::uint64_t team = synthetic::lay_out_g1_team(g.writer, {.id = 11, .club = club});
    // The staff selection's rater pick reads the club's slot 0xf0 (this club has no table).
    EXPECT_EQ(outcome(squad_status_estimate(g.memory, context, team)), "club vt+0xf0");
}

} // namespace
} // namespace tessary::interest27::native::person_contract_term_test
