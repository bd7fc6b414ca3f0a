/*
 * Checks how club_nation_state changes a score, and the helpers it is tested alongside:
 * continent_seeding_competition, competition_reputation_points and scale_by_k. A Spec gives the
 * competitions by their reputations, Game lays them out with both clubs, the person and the
 * constants, and run evaluates with a state cell that is already known and eligible. The constants
 * are chosen by the tests so that each branch leaves a different number. Expected values can be
 * worked out by hand: reputation times 50, then the multipliers, then the seeding factor, and
 * finally the difference between the two clubs added to the score.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/club_nation_state.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_nation_state_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;

constexpr std::uint64_t RECORD_HOLDER = 0x5820710;
// The two tables lie 0x30 apart, which is exactly room for six doubles in the first. Continent c
// is at index c - 1.
constexpr std::uint64_t CLUB_WEIGHTS = 0x5046128;
constexpr std::uint64_t OTHER_WEIGHTS = 0x5046158;
constexpr std::uint64_t DEFAULT_WEIGHT = 0x4c00790;
// Named after the multiplier they lead to, not after their content: they hold the ratio of main to
// secondary reputation from which the points count five or three times.
constexpr std::uint64_t FIVEFOLD = 0x4c43c60;
constexpr std::uint64_t THREEFOLD = 0x4d90660;
constexpr std::uint64_t OTHER_THREEFOLD = 0x4d90410;
constexpr std::uint64_t SEEDED = 0x4c4c130;
constexpr std::uint64_t UNSEEDED = 0x4c05894;
constexpr std::uint64_t SEEDING_108 = 0x2a78e80;
constexpr std::uint64_t SEEDING_110 = 0x2a78e50;
constexpr std::uint16_t TODAY_DAY = 100;
constexpr std::uint16_t TODAY_YEAR = 2026;
constexpr std::uint32_t SEASON_OWNER_ID = 77;

// The continental weights: the club's by continent 1 to 6, and the other club's (continent 5's is never
// read).
constexpr std::array<double, 6> CLUB_TABLE{10, 20, 30, 40, 50, 60};
// 35 lies between the club's 30 and 40, so continents 3 and 4 fall on different sides of the
// comparison. The 99 for continent 5 would outweigh each weight in the club's table, so using it
// by mistake would change a result.
constexpr std::array<double, 6> OTHER_TABLE{35, 35, 35, 35, 99, 35};
// Just below 35, so a club that falls back on it loses the comparison with the other club's
// continent 1.
constexpr double DEFAULT = 34;

// Which competition the club's nation seeds the club into.
enum class Seed { None, Sec, FirstCup, SecondCup, X, Other };

// The evaluated club, its first team and its competitions, the other club and the person. Reputations
// are the competitions' +0x188; a secondary competition lies at the first team's +0xa0 object's +0xe0.
struct Spec {
    // Designated initializers in the tests rely on this declaration order. An unset competition
    // becomes a null pointer, which is not the same as a competition of reputation 0.
    std::uint8_t mode = 0;
    // 7 is the lowest value the tests see taking the whole path; 6 leaves early.
    std::uint8_t fifth = 7;
    bool first_team = true;
    bool team_club = true; // team0 +0x30
    std::optional<std::int16_t> comp;
    std::int8_t comp_1aa = 0;
    bool in_season = false; // the main competition's season runs today
    std::optional<std::int16_t> sec;
    std::optional<std::int16_t> sec_98;
    std::vector<std::int16_t> cups; // the first team's cups
    Seed seed = Seed::None;
    std::uint32_t club_continent = 2;
    bool other = false;
    // Left unset, both nations point to one continent object. A value lays out a second object,
    // even if its id equals the club's.
    std::optional<std::uint32_t> other_continent; // none: the club's continent
    std::optional<std::int16_t> x;                // the other club's competition the move is weighed against
    std::optional<std::int16_t> other_comp;       // the other club's first team +0x50
    std::int8_t other_comp_1aa = 0;
};

struct Game : ScoreMemory {
    explicit Game(Build build, const Spec& spec) : ScoreMemory(build), spec(spec) {
        write_game_today(writer, MODULE, rvas, {TODAY_DAY, TODAY_YEAR});
        // The same id is given to the owner object of the season laid out below; the match is what
        // makes that season the current one.
        write_global_u32(writer, MODULE, rvas, 0x5820e58, SEASON_OWNER_ID);
        write_global_u8(writer, MODULE, rvas, 0x581c353, 0);
        // The doubles are stored by their bit pattern, eight bytes apart, because the writer is
        // given 64-bit integers.
        for (std::size_t i = 0; i < 6; ++i) {
            writer.write_u64(MODULE + rvas(CLUB_WEIGHTS) + 8 * i,
                             std::bit_cast<std::uint64_t>(CLUB_TABLE[i]));
            writer.write_u64(MODULE + rvas(OTHER_WEIGHTS) + 8 * i,
                             std::bit_cast<std::uint64_t>(OTHER_TABLE[i]));
        }
        write_global_f64(writer, MODULE, rvas, DEFAULT_WEIGHT, DEFAULT);
        // With these ratios a secondary reputation of 100 is multiplied by five from a main
        // reputation of 300 and by three from 150, both exact in binary, so the cases can sit
        // right on the limits.
        write_global_f64(writer, MODULE, rvas, FIVEFOLD, 3.0);
        write_global_f64(writer, MODULE, rvas, THREEFOLD, 1.5);
        write_global_f64(writer, MODULE, rvas, OTHER_THREEFOLD, 1.25);
        // 2 and 0.5 keep the results whole for the points used and cannot be mistaken for each
        // other or for no scaling: 600 becomes 1200, 300 or stays 600.
        write_global_f32(writer, MODULE, rvas, SEEDED, 2.0F);
        write_global_f32(writer, MODULE, rvas, UNSEEDED, 0.5F);
        // No person records.
        writer.write_u64(MODULE + rvas(RECORD_HOLDER) + 0x850, lay_out_pointer_vector(writer, {}));
        write_grade_table(writer, MODULE, rvas, std::array<std::uint8_t, 22>{});

        person = lay_out_g1_person(writer, MODULE, rvas,
                                   {.slots = {{0x648, 0x166cac0}},
                                    .birth_day = 100,
                                    .birth_year = 1990,
                                    .full_object_slots = {{0x348, 0x1669020}}});
        writer.write_u8(person.person + 0x150, 20);
        writer.write_u16(person.person + 0x262, 7000);

        // The competitions are laid out before the team, the seed and the other club, which store
        // their addresses.
        if (spec.comp) {
            comp = lay_out_grade_competition(writer, {.id = 10, .reputation = *spec.comp});
            writer.write_u8(comp + 0x1aa, static_cast<std::uint8_t>(spec.comp_1aa));
            if (spec.in_season) writer.write_u64(comp + 0xb0, season());
        }
        if (spec.sec) sec = lay_out_grade_competition(writer, {.id = 11, .reputation = *spec.sec});
        if (spec.sec_98) sec_98 = lay_out_grade_competition(writer, {.id = 12, .reputation = *spec.sec_98});
        for (std::int16_t reputation : spec.cups)
            cups.push_back(
                lay_out_grade_competition(writer, {.id = 20, .type = 2, .reputation = reputation}));
        if (spec.x) x = lay_out_grade_competition(writer, {.id = 13, .reputation = *spec.x});

        club = lay_out_object(writer, 0x180, 0, 900);
        // The holder is always present; its +0xe0 is null when the Spec has no secondary
        // competition.
        holder = lay_out_object(writer, 0x100);
        writer.write_u64(holder + 0xe0, sec);
        // Each cup takes 24 bytes with its pointer at the start. The 8 extra bytes keep the
        // allocation from being empty when there are no cups, and the bounds below do not include
        // them.
        const std::uint64_t items = lay_out_object(writer, 24 * cups.size() + 8);
        for (std::size_t i = 0; i < cups.size(); ++i)
            writer.write_u64(items + 24 * i, cups[i]);
        write_vector_bounds(writer, holder + 0x50, items, items + 24 * cups.size());
        team0 = lay_out_grade_team(writer, {.club = spec.team_club ? club : 0,
                                            .competition_50 = comp,
                                            .competition_98 = sec_98,
                                            .holder_a0 = holder});
        // Without a first team the list is empty, not a list with a null element.
        write_teams(club, spec.first_team ? team0 : 0);

        continent = lay_out_object(writer, 0x70, 0, spec.club_continent);
        const std::uint64_t nation = lay_out_object(writer, 0x100, 0, 40);
        writer.write_u64(nation + 0xf0, continent);
        writer.write_u64(club + 0xd8, nation);
        // Has to come after the competitions are laid out. Earlier, the seed would be null and
        // count as none, and cups.at would throw.
        seed = seed_of(spec.seed);
        if (seed != 0) {
            // The continent's entry 0 is live (a span of 8) without a seeding object: its first entry's
            // +0x120 is the seed.
            const std::uint64_t entries = lay_out_object(writer, 0x40);
            const std::uint64_t entry = lay_out_object(writer, 0x1e8);
            // Start and end of the span are at +0x0 and +0x8. The start is left 0, so an end of 8
            // is a span of 8. The entry is used because the club's +0xb9, its index, is left 0 as
            // well.
            writer.write_u32(entry + 0x8, 8);
            writer.write_u64(entries + 0x38, entry);
            const std::uint64_t first = lay_out_object(writer, 0x128);
            writer.write_u64(first + 0x120, seed);
            writer.write_u64(entries, first);
            writer.write_u64(continent + 0x60, entries);
        }

        if (spec.other) {
            other_club = lay_out_object(writer, 0x180, 0, 901);
            const std::uint64_t other_nation = lay_out_object(writer, 0x100, 0, 41);
            writer.write_u64(other_nation + 0xf0, spec.other_continent
                                                      ? lay_out_object(writer, 0x70, 0, *spec.other_continent)
                                                      : continent);
            writer.write_u64(other_club + 0xd8, other_nation);
            if (spec.other_comp) {
                other_comp = lay_out_grade_competition(writer, {.id = 14, .reputation = *spec.other_comp});
                writer.write_u8(other_comp + 0x1aa, static_cast<std::uint8_t>(spec.other_comp_1aa));
            }
            // The other club mirrors the first: x takes the place of its secondary competition, at
            // the holder's +0xe0. Its cup list starts and ends at the same address, so no cup can
            // stand in for x.
            const std::uint64_t other_holder = lay_out_object(writer, 0x100);
            writer.write_u64(other_holder + 0xe0, x);
            write_vector_bounds(writer, other_holder + 0x50, items, items);
            const std::uint64_t other_team = lay_out_grade_team(
                writer, {.club = other_club, .competition_50 = other_comp, .holder_a0 = other_holder});
            // Runs after the other team exists, for the same reason as above: the list stores the
            // team's address.
            write_teams(other_club, other_team);
            // A contract of grade 9: the other club's competition counts.
            if (spec.x)
                writer.write_u64(person.vbase2 + 0x80,
                                 lay_out_grade_contract(writer, MODULE, rvas,
                                                        {.person = person.sub_object, .byte_5b = 85}));
        }
    }

    void write_teams(std::uint64_t owner, std::uint64_t team) {
        const std::uint64_t items = lay_out_object(writer, 8);
        // A slot is allocated even for a null team. The list is then empty because its end equals
        // its start.
        writer.write_u64(items, team);
        write_vector_bounds(writer, owner + 0x18, items, team != 0 ? items + 8 : items);
    }
    // A season that runs from day 10 to day 310 of today's year, the current one.
    std::uint64_t season() {
        const std::uint64_t season = lay_out_object(writer, 0x800);
        writer.write_u64(season + 0x120, lay_out_object(writer, 0x20, 0, SEASON_OWNER_ID));
        // Year in the upper half and day in the lower half of one 32-bit word. Today, day 100,
        // lies between the two ends.
        writer.write_u32(season + 0x4d4, std::uint32_t{TODAY_YEAR} << 16 | 10);
        writer.write_u32(season + 0x4d8, std::uint32_t{TODAY_YEAR} << 16 | 310);
        return season;
    }
    std::uint64_t seed_of(Seed which) {
        switch (which) {
        case Seed::None:
            return 0;
        case Seed::Sec:
            return sec;
        case Seed::FirstCup:
            return cups.at(0);
        case Seed::SecondCup:
            return cups.at(1);
        case Seed::X:
            return x;
        case Seed::Other:
            // A new competition that neither club plays in, so a seed exists but matches nothing.
            return lay_out_grade_competition(writer, {.id = 15});
        }
        return 0;
    }

    EvalContext context() const {
        EvalContext context{.person = person.person,
                            .club = club,
                            .module_base = MODULE,
                            .day = TODAY_DAY,
                            .year = TODAY_YEAR,
                            .mode = spec.mode};
        // The fifth argument is reached through a member function that returns a reference, so it
        // is set after the braces and not inside them.
        context.fifth_argument() = spec.fifth;
        return context;
    }
    // The default cell is known and eligible, so the finance test is not asked. The cell is taken
    // by value: changes made to it are lost on return, and a test that wants to see them has to
    // call club_nation_state itself. Without an other club in the Spec the third argument is 0.
    std::string run(std::int32_t score, StateCell cell = {1, 1}) {
        return outcome(club_nation_state(memory, context(), other_club, cell, score));
    }
    bool was_read(std::uint64_t address) const {
        for (const auto& read : memory.read_log())
            if (read.address == address) return true;
        return false;
    }

    Spec spec;
    G1Person person;
    std::uint64_t club = 0, team0 = 0, holder = 0, continent = 0, other_club = 0;
    std::uint64_t comp = 0, sec = 0, sec_98 = 0, x = 0, other_comp = 0, seed = 0;
    std::vector<std::uint64_t> cups;
};

struct Case {
    const char* name;
    Spec spec;
    std::int32_t score;
    std::string expected;
};

void run_cases(const std::vector<Case>& cases) {
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // A new image per case and build, so neither the log nor a constant changed by one
            // case can reach the next.
            Game game(build, c.spec);
            EXPECT_EQ(game.run(c.score), c.expected) << c.name << " " << build_name(build);
        }
}

// ---- The gate and the nation state cell ----

TEST(ClubNationState, AScoreBelowMinus99999ComesBackBeforeAnyRead) {
    for (Build build : BUILDS) {
        Game game(build, {.comp = 140, .sec = 100});
        // Building the image may leave entries in the log, and the claim is about reads of the
        // evaluation alone.
        game.memory.clear_read_log();
        StateCell unknown{};
        // The cell is unknown, yet no refusal comes back: the limit on the score is checked before
        // the cell. One point higher, at -99999, the same cell is refused.
        EXPECT_EQ(outcome(club_nation_state(game.memory, game.context(), 0, unknown, -100'000)), "-100000");
        EXPECT_TRUE(game.memory.read_log().empty());
        EXPECT_EQ(outcome(club_nation_state(game.memory, game.context(), 0, unknown, -99'999)),
                  "STATE unknown (0x375fee0)");
        // With a known cell the 100 × 50 = 5000 points are added: -99999 + 5000 = -94999.
        EXPECT_EQ(game.run(-99'999), "-94999") << build_name(build);
    }
}

TEST(ClubNationState, TheCellIsFilledFromTheFinanceTestAndLeftUnknownByItsRefusal) {
    struct CellCase {
        const char* name;
        StateCell cell;
        std::optional<std::uint8_t> answer; // none: the finance test refuses
        std::string expected;
        StateCell after;
        int asked;
    };
    // The first word of the cell says whether it is known, the second is the value. A first word
    // of 0 is refused without asking, and a value of 0 asks the finance test, whose answer is
    // stored. A refusal from it resets the cell to {0, 0} and is passed on. Values other than 1
    // count as not eligible, while a first word of 2 is as good as 1.
    const std::vector<CellCase> cases = {
        {"unknown", {0, 1}, 1, "STATE unknown (0x375fee0)", {0, 1}, 0},
        {"to be computed, eligible", {1, 0}, 1, "5000", {1, 1}, 1},
        {"to be computed, not eligible", {1, 0}, 0, "0", {1, 0}, 1},
        {"to be computed, refused", {1, 0}, std::nullopt, "finance refused", {0, 0}, 1},
        {"eligible", {1, 1}, 0, "5000", {1, 1}, 0},
        {"another value", {1, 2}, 1, "0", {1, 2}, 0},
        {"a known word of 2", {2, 1}, 0, "5000", {2, 1}, 0},
    };
    for (Build build : BUILDS)
        for (const CellCase& c : cases) {
            Game game(build, {.comp = 140, .sec = 100});
            int asked = 0;
            ScopedClubNationFinance finance(
                [&](const reader::MemorySource&, const EvalContext&) -> Ported<std::uint8_t> {
                    ++asked;
                    // Where the test is not expected to run, the answer given here contradicts the
                    // cell, so an unwanted call would show in the score in several rows as well as
                    // in the counter.
                    if (!c.answer) return refuse("finance refused");
                    return *c.answer;
                });
            // A copy, because the call writes to it and the table is used again for the next
            // build.
            StateCell cell = c.cell;
            EXPECT_EQ(outcome(club_nation_state(game.memory, game.context(), 0, cell, 0)), c.expected)
                << c.name << " " << build_name(build);
            EXPECT_EQ(cell, c.after) << c.name;
            EXPECT_EQ(asked, c.asked) << c.name;
        }
}

// Both reads are checked to place the early return: the first team's main competition has been
// looked up by then, the club's nation has not.
TEST(ClubNationState, TheFifthArgumentBelow7ReturnsAfterTheFirstTeamIsRead) {
    for (Build build : BUILDS) {
        Game six(build, {.fifth = 6, .comp = 140, .sec = 100});
        EXPECT_EQ(six.run(0), "0") << build_name(build);
        EXPECT_TRUE(six.was_read(six.team0 + 0x50));
        EXPECT_FALSE(six.was_read(six.club + 0xd8));
        Game seven(build, {.fifth = 7, .comp = 140, .sec = 100});
        EXPECT_EQ(seven.run(0), "5000") << build_name(build);
    }
}

TEST(ClubNationState, TheRecordLookupsRefusalIsPassedOn) {
    for (Build build : BUILDS) {
        Game game(build, {.comp = 140, .sec = 100});
        const std::uint64_t list = game.writer.allocate(16);
        // Start and end are swapped, the end lying 8 bytes before the start. This replaces the
        // valid empty list from the constructor, and the refusal has to come back as the result
        // instead of being taken for an empty list.
        write_vector_bounds(game.writer, list, list + 8, list);
        game.writer.write_u64(MODULE + game.rvas(RECORD_HOLDER) + 0x850, list);
        EXPECT_EQ(game.run(0), "record list bounds") << build_name(build);
    }
}

// ---- The competitions' points ----

TEST(ClubNationState, TheMainAndSecondaryCompetitionsGiveTheClubsPoints) {
    // A main competition below 140 cancels the secondary one if it is above it: 139 over 100 gives
    // 0, but 139 level with 139 gives 139 × 50 = 6950. From 140 on the points count, times five at
    // 300 over 100 and times three at 150 over 100. A negative +0x1aa leaves the 5000 points but
    // not the multiplier. In the last case 2147483000 + 1638350 = 2149121350, which is -2145845946
    // after wrapping.
    run_cases({
        {"a minor main competition above its secondary one", {.comp = 139, .sec = 100}, 0, "0"},
        {"a minor main competition level with it", {.comp = 139, .sec = 139}, 0, "6950"},
        {"a main competition of 140", {.comp = 140, .sec = 100}, 0, "5000"},
        {"five times from three times the secondary reputation", {.comp = 300, .sec = 100}, 0, "25000"},
        {"three times from 1.5 times", {.comp = 150, .sec = 100}, 0, "15000"},
        {"a main competition +0x1aa above 0 drops the secondary one",
         {.comp = 300, .comp_1aa = 1, .sec = 100},
         0,
         "0"},
        {"+0x1aa below 0 counts", {.comp = 300, .comp_1aa = -1, .sec = 100}, 0, "5000"},
        {"a negative secondary reputation gives no points", {.comp = 140, .sec = -5}, 7, "7"},
        {"the first team's +0x98", {.comp = 140, .sec_98 = 100}, 0, "5000"},
        {"a secondary competition alone", {.sec = 12}, 0, "600"},
        {"no first team", {.first_team = false, .comp = 140, .sec = 100}, 0, "0"},
        {"the sum wraps at 32 bits", {.comp = 300, .sec = 32767}, 2'147'483'000, "-2145845946"},
    });
}

// Two things have to hold before the cups are read: the first team has a club, and the main
// competition's season runs today. The absence of a read at the holder's +0x50 shows that the
// search was skipped, which a score of 0 alone would not tell apart from a search that found
// nothing.
TEST(ClubNationState, TheSecondaryCompetitionIsSearchedOnlyForAMainCompetitionInSeason) {
    for (Build build : BUILDS) {
        // A first team without a club has no main competition: its cups are never looked at.
        Game clubless(build, {.team_club = false, .comp = 140, .in_season = true, .cups = {10, 10}});
        EXPECT_EQ(clubless.run(0), "0") << build_name(build);
        EXPECT_FALSE(clubless.was_read(clubless.holder + 0x50));
        // Out of season the cups are not looked at either.
        Game out(build, {.comp = 140, .cups = {10, 10}});
        EXPECT_EQ(out.run(0), "0") << build_name(build);
        EXPECT_FALSE(out.was_read(out.holder + 0x50));
    }
    // A main reputation of 140 is more than three times that of either cup, hence the factor five.
    // The better second cup gives 11 × 50 × 5 = 2750, doubled by the seed to 5500.
    run_cases({
        // In season the best cup is the secondary competition: 10 × 50, five times.
        {"the best cup", {.comp = 140, .in_season = true, .cups = {10, 10}}, 0, "2500"},
        // Of two equally reputed cups the first is kept: seeded into it, its points are doubled; seeded
        // into the second, the first is no secondary competition.
        {"seeded into the first of two",
         {.comp = 140, .in_season = true, .cups = {10, 10}, .seed = Seed::FirstCup},
         0,
         "5000"},
        {"seeded into the second of two",
         {.comp = 140, .in_season = true, .cups = {10, 10}, .seed = Seed::SecondCup},
         0,
         "0"},
        {"a better second cup",
         {.comp = 140, .in_season = true, .cups = {10, 11}, .seed = Seed::SecondCup},
         0,
         "5500"},
    });
}

// g stands for the club's points and h for the other club's. Reputation 12 gives 600 and 8 gives
// 400. The seed affects the result just where one side has nothing: the first case would come out
// differently if 600 were halved before subtracting.
TEST(ClubNationState, EqualPointsCancelAndOnlyUnequalOnesAreScaled) {
    run_cases({
        // g 600 against h 400: 200, the seed not used.
        {"600 against 400", {.sec = 12, .seed = Seed::Other, .other = true, .x = 8}, 0, "200"},
        // g 600 against nothing: scaled by K 0x4c05894 (0.5) or, for the seed itself, K 0x4c4c130 (2).
        {"600 against 0, another seed", {.sec = 12, .seed = Seed::Other}, 0, "300"},
        {"600 against 0, seeded", {.sec = 12, .seed = Seed::Sec}, 0, "1200"},
        {"600 against 0, no seed", {.sec = 12}, 0, "600"},
        // 0 against 400, the seed being the other club's competition: h doubled.
        {"0 against 400, seeded", {.seed = Seed::X, .other = true, .x = 8}, 0, "-800"},
        {"0 against 400, no seed", {.other = true, .x = 8}, 0, "-400"},
    });
}

// The club itself has no points here, so x, worth 20 × 50 = 1000, lowers the score. With 60 the
// ratio is 3, with 25 exactly 1.25, and 24 lies just below. Unlike the first club's points, these
// are still doubled under the lower limit. Without a usable main competition of the other club the
// loss stays at 1000.
TEST(ClubNationState, ALowerScoreIsMultipliedByTheOtherClubsCompetitions) {
    run_cases({
        {"five times from three times x", {.other = true, .x = 20, .other_comp = 60}, 0, "-5000"},
        {"three times from 1.25 times", {.other = true, .x = 20, .other_comp = 25}, 0, "-3000"},
        {"otherwise twice", {.other = true, .x = 20, .other_comp = 24}, 0, "-2000"},
        {"an other competition of +0x1aa 1",
         {.other = true, .x = 20, .other_comp = 60, .other_comp_1aa = 1},
         0,
         "-1000"},
        {"no other main competition", {.other = true, .x = 20}, 0, "-1000"},
    });
}

// Expected is 5000 when the move passes and the incoming score, 0, when it does not.
TEST(ClubNationState, TheContinentalWeightsOfDifferentContinents) {
    // The club's 5000 points (main 140, secondary 100) unless the score comes back unchanged.
    const auto with = [](std::uint32_t club_continent, std::optional<std::uint32_t> other,
                         std::uint8_t mode = 0) {
        return Spec{.mode = mode,
                    .comp = 140,
                    .sec = 100,
                    .club_continent = club_continent,
                    .other = true,
                    .other_continent = other};
    };
    // For continents 4 and 1 the weights are 40 and 35 and the points stand; for 3 and 1 they are
    // 30 and 35 and the score comes back. Ids 0 and 7 lie outside the table and use 34, below 35.
    // An other continent outside 1 to 6, or 5, skips the comparison. Modes 3 and 8 give the score
    // back for different continents whatever the weights, even for 4 against 5, but not within one
    // continent.
    run_cases({
        {"one continent", with(3, std::nullopt), 0, "5000"},
        {"weighing less", with(4, 1), 0, "5000"},
        {"weighing more", with(3, 1), 0, "0"},
        {"club continent 0 takes K 0x4c00790", with(0, 1), 0, "0"},
        {"club continent 7 takes K 0x4c00790", with(7, 1), 0, "0"},
        {"club continent 5", with(5, 1), 0, "5000"},
        {"other continent 5 is not compared", with(3, 5), 0, "5000"},
        {"other continent 0 is not compared", with(3, 0), 0, "5000"},
        {"other continent 7 is not compared", with(3, 7), 0, "5000"},
        {"mode 3 on different continents", with(4, 1, 3), 0, "0"},
        {"mode 8 on different continents", with(4, 5, 8), 0, "0"},
        {"mode 3 on one continent", with(4, std::nullopt, 3), 0, "5000"},
    });
    // The scores alone could come from another weight, so the read log confirms the source: the
    // default constant is read for continent 0, and the slot at index 4, continent 5, is left
    // alone in the other club's table.
    for (Build build : BUILDS) {
        Game game(build, with(0, 1));
        game.run(0);
        EXPECT_TRUE(game.was_read(MODULE + game.rvas(DEFAULT_WEIGHT))) << build_name(build);
        Game five(build, with(3, 5));
        five.run(0);
        EXPECT_FALSE(five.was_read(MODULE + five.rvas(OTHER_WEIGHTS) + 8 * 4)) << build_name(build);
    }
}

// ---- The seeding competition ----

// A club whose nation's continent holds entries; entry k (the club's +0xb9) spans `span` and either holds
// a seeding object (its two slots as given) or not, in which case the continent's first entry decides.
struct SeedSpec {
    // Each flag cuts the chain at one pointer by leaving it null. The flags are nested, so
    // clearing an outer one also removes what hangs below it.
    bool nation = true, continent = true, entries = true, entry = true;
    std::uint32_t span = 8;
    bool seeding = false;
    // The two slots hold functions that the lookup recognises by address. Any other address leads
    // to a refusal that names the slot, not to a guess.
    std::uint64_t slot_108 = SEEDING_108;
    std::uint64_t slot_110 = SEEDING_110;
    bool seeding_comp = true;
    bool first = true;
};

struct SeedCase {
    const char* name;
    SeedSpec spec;
    const char* expected; // "seeding", "first", "0" or a refusal
};

// Three outcomes are possible: the seeding object's competition, the continent's first entry, or
// null. A seeding object without a competition gives null and does not fall back on the first
// entry.
TEST(ContinentSeedingCompetition, FollowsTheClubsContinentEntry) {
    // The spans fit a count of eight-byte elements held in a signed byte that has to be positive.
    // 7 gives 0; 8 gives 1; 0x400 gives 128, which reads as -128; 0x808 gives 257, which wraps to
    // 1 and is accepted.
    const std::vector<SeedCase> cases = {
        {"no nation", {.nation = false}, "0"},
        {"no continent", {.continent = false}, "0"},
        {"no entries", {.entries = false}, "0"},
        {"no entry", {.entry = false}, "0"},
        {"a span of 7", {.span = 7}, "0"},
        {"a span of 8", {.span = 8}, "first"},
        {"a span whose shift turns negative", {.span = 0x400}, "0"},
        {"a span whose shift wraps to a small positive", {.span = 0x808}, "first"},
        {"no first entry", {.first = false}, "0"},
        {"a seeding object", {.seeding = true}, "seeding"},
        {"a seeding object without competition", {.seeding = true, .seeding_comp = false}, "0"},
        {"an unknown slot 0x108", {.seeding = true, .slot_108 = UNKNOWN_RVA}, "seeding vt+0x108"},
        {"an unknown slot 0x110", {.seeding = true, .slot_110 = UNKNOWN_RVA}, "seeding vt+0x110"},
    };
    for (Build build : BUILDS)
        for (const SeedCase& c : cases) {
            ScoreMemory m(build);
            const SeedSpec& s = c.spec;
            const std::uint64_t club = m.object(0x100);
            // The index is 2 and not 0, so that a lookup ignoring the club's +0xb9 would find no
            // entry and fail the cases.
            m.writer.write_u8(club + 0xb9, 2);
            // Two separate competitions, so the result tells which of the two routes was taken.
            const std::uint64_t seeded = m.object(0x130);
            const std::uint64_t first_comp = m.object(0x130);
            if (s.nation) {
                const std::uint64_t nation = m.object(0x100);
                m.writer.write_u64(club + 0xd8, nation);
                if (s.continent) {
                    const std::uint64_t continent = m.object(0x70);
                    m.writer.write_u64(nation + 0xf0, continent);
                    if (s.entries) {
                        const std::uint64_t entries = m.object(0x60);
                        m.writer.write_u64(continent + 0x60, entries);
                        if (s.first) {
                            const std::uint64_t first = m.object(0x128);
                            m.writer.write_u64(first + 0x120, first_comp);
                            m.writer.write_u64(entries, first);
                        }
                        if (s.entry) {
                            const std::uint64_t entry = m.object(0x1e8);
                            m.writer.write_u32(entry + 0x0, 0x100);
                            // The start is 0x100 here, not 0, so the span has to be computed as a
                            // difference; taking the end alone would give another count.
                            m.writer.write_u32(entry + 0x8, 0x100 + s.span);
                            m.writer.write_u64(entries + 0x38 + 8 * 2, entry);
                            if (s.seeding) {
                                // The route to the result is entry +0x1e0, then +0x80 to the
                                // seeding object, its +0x270 to a competition, and that one's
                                // +0x120. The object gets a table of its own because both slots
                                // are checked on the way.
                                const std::uint64_t table = lay_out_vtable(
                                    m.writer, MODULE, m.rvas, {{0x108, s.slot_108}, {0x110, s.slot_110}});
                                const std::uint64_t seeding = lay_out_object(m.writer, 0x288, table);
                                const std::uint64_t competition = m.object(0x130);
                                m.writer.write_u64(competition + 0x120, seeded);
                                if (s.seeding_comp) m.writer.write_u64(seeding + 0x270, competition);
                                const std::uint64_t e1 = m.object(0x88);
                                m.writer.write_u64(e1 + 0x80, seeding);
                                m.writer.write_u64(entry + 0x1e0, e1);
                            }
                        }
                    }
                }
            }
            // The addresses are known only after the image is built, so the cases hold words that
            // are turned into addresses here. The conversion to std::string is needed: comparing
            // the const char pointers would compare addresses, not text. Any other word is a
            // refusal and is expected as it stands.
            const std::string expected = std::string(c.expected) == "seeding" ? hex(seeded)
                                         : std::string(c.expected) == "first" ? hex(first_comp)
                                         : std::string(c.expected) == "0"     ? "0x0"
                                                                              : c.expected;
            EXPECT_EQ(outcome(continent_seeding_competition(m.memory, club, MODULE)), expected)
                << c.name << " " << build_name(build);
        }
}

// ---- Points and scaling ----

TEST(CompetitionReputationPoints, AreFiftyPerPositiveReputation) {
    ScoreMemory m(Build::Reference);
    const std::pair<std::int16_t, std::string> cases[] = {
        {12, "600"}, {1, "50"}, {0, "0"}, {-5, "0"}, {32767, "1638350"}};
    for (const auto& [reputation, expected] : cases)
        EXPECT_EQ(outcome(competition_reputation_points(
                      m.memory, lay_out_g1_reputed_competition(m.writer, 1, reputation))),
                  expected)
            << reputation;
    // Nothing is laid out at this address, so the read fails and the refusal names the field
    // instead of giving 0 points.
    EXPECT_EQ(outcome(competition_reputation_points(m.memory, 0x10)), "competition reputation");
}

TEST(ScaleByK, MultipliesInSinglePrecisionAndSaturates) {
    constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
    struct ScaleCase {
        std::int32_t value;
        bool alternative;
        float factor;
        std::string expected;
    };
    // Results are cut toward zero: -7 × 0.5 = -3.5 becomes -3, and 3.5 becomes 3. 2000000000 × 2
    // exceeds 32 bits and stops at the nearest limit, as does infinity, while not-a-number gives
    // 0. 16777217 is 2 to the 24th plus 1, the first whole number single precision cannot hold, so
    // even a factor of 1 changes it.
    const std::vector<ScaleCase> cases = {
        {600, false, 0.5F, "300"},
        {600, true, 2.0F, "1200"},
        {-7, false, 0.5F, "-3"},
        {7, true, 0.5F, "3"},
        {5, false, NOT_A_NUMBER, "0"},
        {2'000'000'000, true, 2.0F, "2147483647"},
        {-2'000'000'000, true, 2.0F, "-2147483648"},
        {16'777'217, false, 1.0F, "16777216"}, // converted to single precision first
        {1, false, std::numeric_limits<float>::infinity(), "2147483647"},
    };
    for (Build build : BUILDS)
        for (const ScaleCase& c : cases) {
            ScoreMemory m(build);
            write_global_f32(m.writer, MODULE, m.rvas, c.alternative ? SEEDED : UNSEEDED, c.factor);
            // The constant that is not meant to be used holds 100, so picking the wrong one would
            // turn 600 into 60000 instead of 300 or 1200.
            write_global_f32(m.writer, MODULE, m.rvas, c.alternative ? UNSEEDED : SEEDED, 100.0F);
            EXPECT_EQ(outcome(scale_by_k(m.memory, MODULE, c.value, c.alternative)), c.expected)
                << c.value << " " << build_name(build);
        }
    // No constants are written into this image, so the refusal's text shows which of the two the
    // flag selects.
    ScoreMemory empty(Build::Reference);
    EXPECT_EQ(outcome(scale_by_k(empty.memory, MODULE, 1, true)), "K 0x4c4c130");
    EXPECT_EQ(outcome(scale_by_k(empty.memory, MODULE, 1, false)), "K 0x4c05894");
}

} // namespace
} // namespace tessary::interest27::native::club_nation_state_test
