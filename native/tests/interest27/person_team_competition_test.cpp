/*
 * These tests check person_team_competition_penalty, which changes a score by a weighted amount
 * while a person's date lies fewer days back than a horizon. A Spec describes the person,
 * contract, team and club; Game writes them into simulated memory as linked objects, and run calls
 * the port and returns its result as text. Expected values are therefore decimal scores, often the
 * unchanged 500, or the exact message of a refusal. The case tables run on each entry of BUILDS,
 * while the tests that inspect the read log use the reference build. Oracle questions are answered
 * from the spec's prefix.
 */
#include "interest27/native/person_team_competition.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/oracle/oracle.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_team_competition_test {
namespace {

namespace kit = testkit::synthetic;
using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::PLAIN_CONTRACT;
using score_fixture::ScoreMemory;

// Day counts in the cases start from this date, with 365 days to a year: day 316 of 2025 lies 200
// + 365 - 316 = 249 days back. Moving it changes D, the days left on contracts and the season
// thirds, so the expected amounts would have to be worked out again.
constexpr GameDate TODAY{200, 2026};
// The result when the port reaches an oracle question and the prefix holds no choice for it. A
// case expecting this text proves that the question was reached, since a skipped test would end in
// a number.
constexpr const char* MARKER = "oracle: unknown point (enumerated by the driver)";
// Refusals are compared as whole strings, so rewording one in the port fails these cases even when
// the behaviour stays the same.
constexpr const char* NO_FULL_CONTRACT =
    "0x37620b0 @0x3762122: person team through vt+0x228/0x3f0 (no FULL contract) not ported";
constexpr const char* MODE_3_8 =
    "0x37620b0 MODE 3/8 path (G 0x581f370 vt+0x220, 0x27b3e60, 0x1986480) not ported";
// A target for contract slot 0x88 that the port refuses. It is independent of the kind byte at
// +0xc3, whose value 2 is accepted and only changes the multiplier and the horizon.
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
constexpr std::uint64_t YOUTH_MODE_RVA = 0x581c350;

// The first team of the contract's club and its competition's season.
struct SeasonSpec {
    // The cases use designated initializers, which must follow declaration order, so moving a
    // field here or in Spec breaks the cases that name it.
    bool team0_30 = true;
    bool team0_60 = true;
    bool competition = true;
    // The season can spare the person only when this level is greater than other_level; equal or
    // lower levels leave the amount in place. Both are signed bytes.
    std::int8_t level = 2;       // competition +0x1aa
    std::int8_t other_level = 1; // team0 +0x60 +0x1aa
    bool season = true;
    // A packed date with the year in the high 16 bits and the day in the low bits: 0x07ea is 2026.
    // In little-endian memory this matches the separate day and year words written for the person
    // and the contract.
    std::uint32_t start = 0x07ea'0001; // day 1 of 2026
    std::uint32_t end = 0x07ea'016d;   // day 365 of 2026
    std::uint8_t after = 0;
    bool manager = false; // a human manager at team0 +0x80
};

// The person under contract and everything the term reads of him. The defaults: a person of 20 whose
// date lies 50 days back, a plain contract of kind 1 with a club whose first team is not laid out, no
// ring and an end date three years on.
struct Spec {
    // Enters the product as 11 - fifth, with 0 read as 5. So 5 gives 6, 7 gives 4, 11 gives 0, and
    // 12 gives -1, which turns the deduction into a gain.
    std::uint8_t fifth = 5;
    // Modes 3 and 8 are refused, but only after a team has been found. Mode 9 reaches the
    // contract-date test from age 26 on.
    std::uint8_t mode = 9;
    std::int32_t score = 500;
    std::uint8_t age = 20;
    // D is the number of days from this date to TODAY, 50 by default. The long horizon then
    // contributes 250 + 1 - 50 = 201 to the product.
    GameDate stored{150, 2026}; // P +0xfc
    std::int8_t weight = 10;    // P +0x52
    bool contract = true;
    std::uint64_t contract_class = PLAIN_CONTRACT;
    // Kind 2 multiplies by 1000 where kinds 1, 4 and 16 multiply by 100. Kinds 2, 4 and 16 also
    // keep the horizon at 250 when a recent signing would shorten it for kind 1.
    std::uint8_t kind = 1; // +0xc3
    std::uint8_t byte_56 = 0;
    std::uint8_t byte_57 = 0;
    std::uint64_t flags_28 = 0;
    GameDate signed_on{150, 2026}; // +0x44
    GameDate end{100, 2029};       // +0x48
    bool team = true;
    std::uint8_t team_2f = 0;
    bool club = true;
    // When this is empty the club gets no list of teams, so the season test finds nothing and the
    // amount stands even when D is past 119.
    std::optional<SeasonSpec> first_team;
    std::uint8_t youth_mode = 0;
    // Choices handed to the oracle: 0 answers its question with false and 1 with true.
    std::vector<std::uint32_t> prefix;
};

// Builds the whole object graph in its constructor, so a Game must be made from the spec whose
// memory is wanted. The season address is kept for the tests that search the read log; it stays 0
// if no season is laid out.
struct Game : ScoreMemory {
    EvalContext context;
    std::uint64_t season = 0;

    Game(Build build, const Spec& spec) : ScoreMemory(build) {
        kit::write_game_today(writer, MODULE, rvas, {TODAY.day, TODAY.year});
        global_u8(YOUTH_MODE_RVA, spec.youth_mode);
        // The birthday is day 1, already past on day 200, so the year difference is the exact age:
        // 2026 - 20 = 2006 gives a person of 20.
        const kit::G1Person person = kit::lay_out_g1_person(
            writer, MODULE, rvas,
            {.birth_day = 1, .birth_year = static_cast<std::uint16_t>(TODAY.year - spec.age)});
        // The person base P the term reads lies 8 below VB2.
        const std::uint64_t p = person.vbase2 - 8;
        writer.write_u16(p + 0xfc, spec.stored.day);
        writer.write_u16(p + 0xfe, spec.stored.year);
        writer.write_u8(p + 0x52, static_cast<std::uint8_t>(spec.weight));
        if (spec.contract) writer.write_u64(p + 0x88, contract(spec));
        // The context holds the address of the person object, not of the base p written above, so
        // the port has to find that base itself through the tables laid out for the person.
        context = EvalContext{.person = person.person,
                              .club = 0,
                              .module_base = MODULE,
                              .day = TODAY.day,
                              .year = TODAY.year,
                              .mode = spec.mode,
                              .club_level = spec.fifth};
    }

    std::uint64_t contract(const Spec& spec) {
        const std::uint64_t laid = object(0xd0);
        // Slot 0x88 is the one that varies between cases. The others keep fixed targets, so a
        // refusal about the contract's class can be traced to that slot.
        writer.write_u64(laid, vtable({{0x88, spec.contract_class},
                                       {0xd0, 0x319ab0},
                                       {0xe8, 0x23ca7e0},
                                       {0x100, 0x319ae0},
                                       {0x120, 0x319b20}}));
        // The nested builder runs first and returns the address to store. A missing team is
        // written as an explicit null, and club, team0 and the season hang from this same chain.
        writer.write_u64(laid + 0x18, spec.team ? team(spec) : 0);
        writer.write_u64(laid + 0x28, spec.flags_28);
        writer.write_u16(laid + 0x44, spec.signed_on.day);
        writer.write_u16(laid + 0x46, spec.signed_on.year);
        writer.write_u16(laid + 0x48, spec.end.day);
        writer.write_u16(laid + 0x4a, spec.end.year);
        writer.write_u8(laid + 0x56, spec.byte_56);
        writer.write_u8(laid + 0x57, spec.byte_57);
        writer.write_u8(laid + 0xc3, spec.kind);
        return laid;
    }

    std::uint64_t team(const Spec& spec) {
        const std::uint64_t laid = object(0x100);
        writer.write_u8(laid + 0x2f, spec.team_2f);
        writer.write_u64(laid + 0x30, spec.club ? club(spec) : 0);
        return laid;
    }

    std::uint64_t club(const Spec& spec) {
        const std::uint64_t laid = object(0x100);
        if (spec.first_team) {
            const std::uint64_t team0 = first_team(*spec.first_team);
            // The list of teams is an array of one pointer. Its bounds are the array's start and
            // the address 8 bytes on, which makes team0 both the first and the last entry.
            const std::uint64_t teams = writer.allocate(8);
            writer.write_u64(teams, team0);
            kit::write_vector_bounds(writer, laid + 0x18, teams, teams + 8);
        }
        return laid;
    }

    std::uint64_t first_team(const SeasonSpec& s) {
        const std::uint64_t laid = object(0x100);
        if (s.manager)
            writer.write_u64(laid + 0x80, kit::lay_out_g1_manager(writer, MODULE, rvas, {}).manager);
        if (s.team0_30) writer.write_u64(laid + 0x30, object(0x10));
        if (s.team0_60) {
            const std::uint64_t other = object(0x200);
            writer.write_u8(other + 0x1aa, static_cast<std::uint8_t>(s.other_level));
            writer.write_u64(laid + 0x60, other);
        }
        if (s.competition) {
            const std::uint64_t competition = object(0x200);
            writer.write_u8(competition + 0x1aa, static_cast<std::uint8_t>(s.level));
            if (s.season) {
                season = object(0x800);
                writer.write_u32(season + 0x4d4, s.start);
                writer.write_u32(season + 0x4d8, s.end);
                writer.write_u8(season + 0x3a7, s.after);
                writer.write_u64(competition + 0xb0, season);
            }
            writer.write_u64(laid + 0x50, competition);
        }
        return laid;
    }

    // Only prefix, fifth, mode and score are taken from this spec. The remaining fields have no
    // effect here because the memory was written in the constructor. The oracle run must stay
    // alive until outcome has been computed.
    std::string run(const Spec& spec) {
        const oracle::ScopedOracleRun oracle_run(spec.prefix);
        return outcome(person_team_competition_penalty(memory, context, spec.fifth, spec.mode, spec.score));
    }
};

struct Case {
    const char* name;
    Spec spec;
    const char* expected;
};

void run_cases(std::span<const Case> cases) {
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // A fresh Game for each case keeps one case's memory and read log out of the next.
            Game game(build, c.spec);
            EXPECT_EQ(game.run(c.spec), c.expected)
                << c.name << " (" << gate1_fixture::build_name(build) << ")";
        }
}

// Scores of -100000 and below are returned at once, which the unchanged read log proves. One point
// higher, -99999 goes through the full calculation and loses 1206000.
TEST(PersonTeamCompetitionPenalty, ALowScoreComesBackWithoutAnyRead) {
    for (std::int32_t score : {-100'000, -2'000'000'000}) {
        Game game(Build::Reference, {});
        const std::size_t before = game.memory.read_log().size();
        EXPECT_EQ(outcome(person_team_competition_penalty(game.memory, game.context, 5, 9, score)),
                  std::to_string(score));
        EXPECT_EQ(game.memory.read_log().size(), before);
    }
    Game game(Build::Reference, {});
    const std::size_t before = game.memory.read_log().size();
    EXPECT_EQ(outcome(person_team_competition_penalty(game.memory, game.context, 5, 9, -99'999)), "-1305999");
    EXPECT_GT(game.memory.read_log().size(), before);
}

// With the defaults the amount is (11 - 5) x 10 x 201 x 100 = 1206000, and 500 - 1206000 =
// -1205500. Both the product and the final subtraction are 32-bit and wrap instead of saturating.
TEST(PersonTeamCompetitionPenalty, TheAmountIsWeightedByTheArgumentThePersonTheDaysAndTheKind) {
    const Case cases[] = {
        // (11 - 5) x 10 x (250 + 1 - 50) x 1000.
        {"fifth argument 0 counts as 5, kind 2", {.fifth = 0, .kind = 2}, "-12059500"},
        {"fifth argument 5, kind 1", {.fifth = 5}, "-1205500"},
        {"fifth argument 7", {.fifth = 7}, "-803500"},
        {"fifth argument 11 gives nothing", {.fifth = 11}, "500"},
        {"fifth argument 12 raises the score", {.fifth = 12}, "201500"},
        {"a negative weight raises the score", {.weight = -10}, "1206500"},
        {"a weight of 0", {.weight = 0}, "500"},
        // (11 - 255) x -128 x (251 + 27010) x 100 wraps to -757790720.
        {"the product wraps at 32 bits", {.fifth = 255, .stored = {200, 2100}, .weight = -128}, "757791220"},
        {"the difference wraps at 32 bits", {.score = 2'147'483'000, .weight = -10}, "-2146278296"},
    };
    run_cases(cases);
}

// The cases also fix the order of the checks: a missing team returns the score before mode 8 can
// be refused. Bits 31 and 42 of contract +0x28 spare the person only when both are set.
TEST(PersonTeamCompetitionPenalty, RefusesThePathsItDoesNotFollowAndPassesTheScoreWhereTheGameDoes) {
    const Case cases[] = {
        {"no contract", {.contract = false}, NO_FULL_CONTRACT},
        {"a contract of kind 2", {.contract_class = KIND_2_CONTRACT}, NO_FULL_CONTRACT},
        {"an unknown contract class",
         {.contract_class = score_fixture::UNKNOWN_RVA},
         "contract vt+0x88: untranscribed class"},
        {"no team", {.team = false}, "500"},
        {"a team not tied to a club", {.team_2f = 1}, "500"},
        {"a team without a club", {.club = false}, "500"},
        {"mode 3", {.mode = 3}, MODE_3_8},
        {"mode 8", {.mode = 8}, MODE_3_8},
        {"no team before mode 8", {.mode = 8, .team = false}, "500"},
        {"the ring's clause check false (kind 3)", {.kind = 3}, "500"},
        {"contract +0x28 bits 31 and 42", {.flags_28 = (1ULL << 31) | (1ULL << 42)}, "500"},
        {"contract +0x28 bit 31 alone", {.flags_28 = 1ULL << 31}, "-1205500"},
        {"contract +0x28 bit 42 alone", {.flags_28 = 1ULL << 42}, "-1205500"},
    };
    run_cases(cases);
}

// The horizon excludes its last day. At 249 days the factor is 251 - 249 = 2, the amount 6 x 10 x
// 2 x 100 = 12000 and the result -11500; at 250 days nothing is taken.
TEST(PersonTeamCompetitionPenalty, TheHorizonAndTheContractsFlagsDecideWhetherItApplies) {
    const Case cases[] = {
        {"+0x57 bit 0", {.byte_57 = 0x01}, "500"},
        {"+0x57 bit 3", {.byte_57 = 0x08}, "500"},
        {"+0x57 bit 1", {.byte_57 = 0x02}, "-1205500"},
        // D 249 and 250 against the horizon of 250 (the season test finds no first team).
        {"249 days", {.stored = {316, 2025}}, "-11500"},
        {"250 days", {.stored = {315, 2025}}, "500"},
        // +0x56 in 1..6 or 15..20 skips the +0x57 test, not the horizon.
        {"+0x56 3 with +0x57 bit 0", {.byte_56 = 3, .byte_57 = 0x01}, "-1205500"},
        {"+0x56 20 with +0x57 bit 3", {.byte_56 = 20, .byte_57 = 0x08}, "-1205500"},
        {"+0x56 7 with +0x57 bit 0", {.byte_56 = 7, .byte_57 = 0x01}, "500"},
        {"+0x56 14 with +0x57 bit 0", {.byte_56 = 14, .byte_57 = 0x01}, "500"},
        {"+0x56 3 at 250 days", {.stored = {315, 2025}, .byte_56 = 3}, "500"},
    };
    run_cases(cases);
}

TEST(PersonTeamCompetitionPenalty, TheContractDateTestShortensTheHorizonForASettledPerson) {
    // Age 30, mode 9: the contract-date test runs; its first step is the ring's best item (the oracle).
    const Spec settled{.age = 30, .prefix = {0}};
    auto with = [&](auto change) {
        Spec spec = settled;
        change(spec);
        return spec;
    };
    // The horizon drops to 100 only if the best item is false, the signing is more recent than D,
    // the kind allows it, and the contract has no end date or at least 300 days left. The cases
    // vary these conditions from the settled person.
    const Case cases[] = {
        {"the best item's choice left open", with([](Spec& s) { s.prefix = {}; }), MARKER},
        {"the best item true keeps 250", with([](Spec& s) { s.prefix = {1}; }), "-1205500"},
        {"signed 50 days ago, as long as D", settled, "-1205500"},
        // Signed 20 days ago: the horizon 100 over 20 days, (11 - 5) x 10 x 81 x 100.
        {"signed 20 days ago", with([](Spec& s) {
             s.signed_on = {180, 2026};
         }),
         "-485500"},
        {"signed 20 days ago, kind 2", with([](Spec& s) {
             s.signed_on = {180, 2026};
             s.kind = 2;
         }),
         "-12059500"},
        {"signed 20 days ago, kind 4", with([](Spec& s) {
             s.signed_on = {180, 2026};
             s.kind = 4;
         }),
         "-1205500"},
        {"signed 20 days ago, kind 16", with([](Spec& s) {
             s.signed_on = {180, 2026};
             s.kind = 16;
         }),
         "-1205500"},
        {"signed 20 days ago, ends on day 2 of 1900", with([](Spec& s) {
             s.signed_on = {180, 2026};
             // Day 2 of 1900 is an ordinary date long past, so fewer than 300 days remain and the
             // horizon stays at 250. One day earlier is the null date, which counts as no end.
             s.end = {2, 1900};
         }),
         "-1205500"},
        {"signed 20 days ago, no end date", with([](Spec& s) {
             s.signed_on = {180, 2026};
             s.end = {1, 1900};
         }),
         "-485500"},
        {"signed 20 days ago, ends in 299 days", with([](Spec& s) {
             s.signed_on = {180, 2026};
             // From day 200 of 2026 this is 165 + 134 = 299 days ahead, one short of the limit;
             // day 135 reaches 300.
             s.end = {134, 2027};
         }),
         "-1205500"},
        {"signed 20 days ago, ends in 300 days", with([](Spec& s) {
             s.signed_on = {180, 2026};
             s.end = {135, 2027};
         }),
         "-485500"},
        {"signed 20 days ago, age 26", with([](Spec& s) {
             s.signed_on = {180, 2026};
             s.age = 26;
         }),
         "-485500"},
        {"signed 20 days ago, age 25 skips the test", with([](Spec& s) {
             s.signed_on = {180, 2026};
             s.age = 25;
         }),
         "-1205500"},
        {"signed 20 days ago, +0x57 bit 3 skips the test", with([](Spec& s) {
             s.signed_on = {180, 2026};
             s.byte_57 = 0x08;
             // Without this value, +0x57 bit 3 would return the score unchanged and the skipped
             // date test could not be seen in the result.
             s.byte_56 = 1;
         }),
         "-1205500"},
    };
    run_cases(cases);
}

TEST(PersonTeamCompetitionPenalty, AHumanManagerOfTheFirstTeamKeepsTheContractsFlagsFromSparingThePerson) {
    // D is 50 in these cases, too few days for the season to be looked at, so the two specs differ
    // in effect only by the manager at team0 +0x80.
    const SeasonSpec managed{.manager = true};
    const SeasonSpec unmanaged{};
    const Case cases[] = {
        // +0x57 bit 0 no longer sets F: the settled person's contract-date test asks the oracle.
        {"+0x57 bit 0, managed", {.age = 30, .byte_57 = 0x01, .first_team = managed}, MARKER},
        {"+0x57 bit 0, unmanaged", {.age = 30, .byte_57 = 0x01, .first_team = unmanaged}, "500"},
        // +0x56 3 no longer skips the +0x57 test.
        {"+0x56 3 and +0x57 bit 0, managed", {.byte_56 = 3, .byte_57 = 0x01, .first_team = managed}, "500"},
        {"+0x56 3 and +0x57 bit 0, unmanaged",
         {.byte_56 = 3, .byte_57 = 0x01, .first_team = unmanaged},
         "-1205500"},
        {"managed, no flags", {.first_team = managed}, "-1205500"},
    };
    run_cases(cases);
}

TEST(PersonTeamCompetitionPenalty, AYoungPersonsShortHorizonAmountIsShifted) {
    // Modes 4, 5 and 7 run the contract-date test at any age; signed 20 days ago: 486,000 before the shift.
    const Spec young{.mode = 4, .age = 23, .signed_on = {180, 2026}, .prefix = {0}};
    auto with = [&](auto change) {
        Spec spec = young;
        change(spec);
        return spec;
    };
    const Case cases[] = {
        {"G 0x581c350 0: shifted by 1", young, "-242500"},
        {"G 0x581c350 1: shifted by 2", with([](Spec& s) { s.youth_mode = 1; }), "-121000"},
        {"G 0x581c350 2: shifted by 2", with([](Spec& s) { s.youth_mode = 2; }), "-121000"},
        {"G 0x581c350 3: shifted by 2", with([](Spec& s) { s.youth_mode = 3; }), "-121000"},
        {"G 0x581c350 4: shifted by 1", with([](Spec& s) { s.youth_mode = 4; }), "-242500"},
        {"a negative weight, shifted by 2", with([](Spec& s) {
             s.youth_mode = 2;
             // The shift keeps the sign: -486000 shifted by 2 is -121500, and subtracting that
             // from 500 gives 122000.
             s.weight = -10;
         }),
         "122000"},
        // -7 x 6 x 81 x 100 = -340200; arithmetically shifted by 1.
        {"a negative weight, shifted by 1", with([](Spec& s) { s.weight = -7; }), "170600"},
        {"age 24: not shifted", with([](Spec& s) { s.age = 24; }), "-485500"},
        {"mode 5", with([](Spec& s) { s.mode = 5; }), "-242500"},
        {"mode 7", with([](Spec& s) { s.mode = 7; }), "-242500"},
        {"mode 6 at 23 skips the test", with([](Spec& s) { s.mode = 6; }), "-1205500"},
        {"the long horizon is never shifted", with([](Spec& s) { s.prefix = {1}; }), "-1205500"},
    };
    run_cases(cases);
}

TEST(PersonTeamCompetitionPenalty, TheFirstTeamsSeasonIsLookedAtAfter119Days) {
    // Today is day 200 of 2026; the season of days 150 to 365 is in its first third, one of days 1 to 365
    // in its second.
    const SeasonSpec sparing{.start = 0x07ea'0096};
    const SeasonSpec running{};
    auto at = [](GameDate stored, SeasonSpec season) { return Spec{.stored = stored, .first_team = season}; };
    auto changed = [](auto change) {
        // Each change starts from the season that spares the person. A result of -785500 therefore
        // shows that the changed piece alone is enough to switch the season test off.
        SeasonSpec season{.start = 0x07ea'0096};
        change(season);
        return season;
    };
    // (11 - 5) x 10 x (251 - D) x 100.
    const Case cases[] = {
        {"D 119 skips the test", at({81, 2026}, sparing), "-791500"},
        {"D 120 in the first third", at({80, 2026}, sparing), "500"},
        {"D 120 in the second third", at({80, 2026}, running), "-785500"},
        {"D 120 before the season", at({80, 2026}, changed([](SeasonSpec& s) {
                                           // The season now runs from day 250 of 2026 to day 100
                                           // of 2027, so today lies 50 days before its start.
                                           s.start = 0x07ea'00fa;
                                           s.end = 0x07eb'0064;
                                       })),
         "500"},
        {"no team0 +0x30", at({80, 2026}, changed([](SeasonSpec& s) { s.team0_30 = false; })), "-785500"},
        {"no team0 +0x60", at({80, 2026}, changed([](SeasonSpec& s) { s.team0_60 = false; })), "-785500"},
        {"no competition", at({80, 2026}, changed([](SeasonSpec& s) { s.competition = false; })), "-785500"},
        {"levels equal", at({80, 2026}, changed([](SeasonSpec& s) { s.level = 1; })), "-785500"},
        {"level below", at({80, 2026}, changed([](SeasonSpec& s) {
                               // Signed bytes matter here: read as unsigned, -1 would be 255,
                               // above 0, and the person would be spared.
                               s.level = -1;
                               s.other_level = 0;
                           })),
         "-785500"},
        {"no season", at({80, 2026}, changed([](SeasonSpec& s) { s.season = false; })), "-785500"},
    };
    run_cases(cases);
}

TEST(PersonTeamCompetitionPenalty, AnUnsetSeasonStartWithHighDayBitsIsStillTheNullDate) {
    // Both start words are day 1 of 1900 by the low 9 bits: each is looked up in the season's stages.
    for (std::uint32_t start : {0x076c'0001U, 0x076c'fe01U}) {
        // D is 120, the first value at which the season is examined; with the default of 50 the
        // start word would not matter.
        Game game(Build::Reference, {.stored = {80, 2026}, .first_team = SeasonSpec{.start = start}});
        const Spec spec{.stored = {80, 2026}};
        game.run(spec);
        bool walked = false;
        for (const auto& read : game.memory.read_log())
            walked = walked || read.address == game.season + 0xc0;
        EXPECT_TRUE(walked) << std::hex << start;
    }
    // Day 2 of 1900 is not the null date, so the stored start is used and the field at season
    // +0xc0 must not be read.
    Game game(Build::Reference, {.stored = {80, 2026}, .first_team = SeasonSpec{.start = 0x076c'0002}});
    game.run({});
    for (const auto& read : game.memory.read_log())
        EXPECT_NE(read.address, game.season + 0xc0);
}

TEST(PersonTeamCompetitionPenalty, RunsWhereTheEvaluatorsWalkHasNoAnswer) {
    Game game(Build::Reference, {});
    EXPECT_EQ(outcome(eval_person_team_competition(game.memory, game.context, 5, 9, 500)), "-1205500");
    // While this object lives, the evaluator takes its result from the lambda, and 500 becomes
    // 501. Before it is installed, the same call runs the port and gives -1205500.
    const ScopedPersonTeamCompetition answer(
        [](const reader::MemorySource&, const EvalContext&, std::uint8_t, std::uint8_t,
           std::int32_t score) -> Ported<std::int32_t> { return score + 1; });
    EXPECT_EQ(outcome(eval_person_team_competition(game.memory, game.context, 5, 9, 500)), "501");
}

} // namespace
} // namespace tessary::interest27::native::person_team_competition_test
