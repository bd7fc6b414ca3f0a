/*
 * Runs club_nation_level and person_links_nation over game objects written into a synthetic memory
 * and compares their results as text. The text from outcome() is either the resulting number or
 * the label of the read or step that was refused, so one expected string covers both. The two
 * tables hold the arithmetic and the branches, and their tests build a fresh memory for each row
 * before laying out clubs, nations, teams and the person. The remaining tests pin what a result
 * alone cannot show: the order of reads, the early return and the refusal labels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/nation_change.hpp"
#include "nation_fixture.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::nation_change_test {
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

constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();
// Twenty times this value is -10 x 2^32, which is 0 in 32 bits. That is why a saturated loss at
// age 21 leaves a score of 7 at 7, while at age 30, taken once, it stays at this value.
constexpr std::int32_t LOWEST = std::numeric_limits<std::int32_t>::min();
// A saturated gain stops here. Added to a score of 0 it is the result; added to a score of 1 it
// wraps to LOWEST.
constexpr std::int32_t HIGHEST = std::numeric_limits<std::int32_t>::max();

// ---- The level of a club's nation ----

enum class Team { None, NullFirst, WithoutPointer, WithoutCompetition, Full };

// One row of the club level table. Rows are filled by position, so a new field belongs at the end
// or every row has to change.
struct LevelCase {
    const char* name;
    std::uint8_t level;
    std::optional<std::uint32_t> continent; // none: a null continent
    std::int16_t reputation = 0;
    std::string expected;
    // True when the call must read the competition's +0x188. The test compares it in both
    // directions, so a needless read fails a row just as a missing one does.
    bool reads_reputation = false;
    Team team = Team::Full;
    // An ordinary id. Competition 130931 gives level 1 at reputation 100, where this one leaves
    // level 2 as it is.
    std::uint32_t competition_id = 7;
};

// The reputation counts only when the nation's level is above a mark set by the continent: 2 on
// continent 1, 1 on continent 3. From 140 the result is 1, from 115 to 139 it is 2, and below 115
// the level stays. Level 5 stays 5 even at 200, although the reputation is read. The byte 0x83 is
// compared as -125, so it is below the mark and the reputation is not read, yet it is returned
// unsigned as 131.
const LevelCase LEVEL_CASES[] = {
    {"level 3 on continent 1 at reputation 120", 3, 1, 120, "2", true},
    {"level 3 on continent 1 at reputation 100", 3, 1, 100, "3", true},
    {"level 3 on continent 1 at reputation 140", 3, 1, 140, "1", true},
    {"level 3 at reputation 139", 3, 1, 139, "2", true},
    {"level 3 at reputation 115", 3, 1, 115, "2", true},
    {"level 3 at reputation 114", 3, 1, 114, "3", true},
    {"level 3 at a negative reputation", 3, 1, -200, "3", true},
    {"level 3 on continent 6 at reputation 140", 3, 6, 140, "1", true},
    {"level 2 is not above continent 1's mark", 2, 1, 140, "2"},
    {"level 2 on continent 3 at reputation 140", 2, 3, 140, "1", true},
    {"level 2 at reputation 100 in competition 130931", 2, 3, 100, "1", true, Team::Full, 130931},
    {"level 2 at reputation 100 in another competition", 2, 3, 100, "2", true},
    {"level 1 is not above continent 3's mark", 1, 3, 140, "1"},
    {"level 5 above the mark keeps its level", 5, 3, 200, "5", true},
    {"a level byte above 127 counts as negative", 0x83, 3, 200, "131"},
    {"no continent", 3, std::nullopt, 140, "3"},
    {"no first team", 3, 1, 140, "3", false, Team::None},
    {"a null first team", 3, 1, 140, "3", false, Team::NullFirst},
    {"a first team without its +0x30", 3, 1, 140, "3", false, Team::WithoutPointer},
    {"a first team without a competition", 3, 1, 140, "3", false, Team::WithoutCompetition},
};

TEST(ClubNationLevel, LowersTheLevelByTheFirstTeamsCompetition) {
    for (Build build : BUILDS) {
        for (const LevelCase& c : LEVEL_CASES) {
            NationMemory m(build);
            // Laid out for every row, even when no team leads to it, so that the check on its
            // +0x188 always has a real address to look for.
            const std::uint64_t competition =
                lay_out_g1_reputed_competition(m.writer, c.competition_id, c.reputation);
            // Stays empty for Team::None, which tests a club with no team, as opposed to a first
            // entry that is null.
            std::vector<std::uint64_t> teams;
            if (c.team == Team::NullFirst) teams.push_back(0);
            // The two incomplete variants still get a real team object and differ from the full
            // one by a single zero pointer, so each row stops at its own null check.
            if (c.team == Team::WithoutPointer || c.team == Team::WithoutCompetition || c.team == Team::Full)
                teams.push_back(lay_out_g1_team(
                    m.writer, {.id = 3,
                               .club = c.team == Team::WithoutPointer ? 0 : m.with_id(5),
                               .competition_50 = c.team == Team::WithoutCompetition ? 0 : competition}));
            const std::uint64_t club = lay_out_g1_club(m.writer, {.id = 1, .teams = teams});
            const std::uint64_t nation = lay_out_g1_level_nation(
                m.writer,
                {.id = 10, .continent = c.continent ? m.with_id(*c.continent) : 0, .level = c.level});
            // Empties the log so that the check below sees the reads of this call alone.
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(club_nation_level(m.memory, club, nation)), c.expected)
                << c.name << " (" << build_name(build) << ")";
            EXPECT_EQ(nation_fixture::was_read(m.memory.read_log(), competition + 0x188), c.reads_reputation)
                << c.name;
        }
    }
}

// Nothing is laid out at 0x10, so reading through it fails. With both addresses bad the nation's
// label comes back, which shows that the nation's level is read before the club's teams.
TEST(ClubNationLevel, RefusesWithTheLabelOfTheFailedRead) {
    NationMemory m(Build::Reference);
    EXPECT_EQ(outcome(club_nation_level(m.memory, 0x10, 0x10)), "nation +0x1ec");
    const std::uint64_t nation = lay_out_g1_level_nation(m.writer, {.level = 3});
    EXPECT_EQ(outcome(club_nation_level(m.memory, 0x10, nation)), "club teams");
}

// ---- The modifier ----

// What a link of the person leads to.
enum class Target { Club, OtherClub, NationEntry };

// A link as the rows describe it. The defaults make a resolved type-3 link, which is the type the
// first walk compares with the club.
struct Link {
    Target target;
    std::uint8_t type = 3;
    // Matters to the second walk: a link to an entry of the club's nation leaves the score
    // unchanged at value 1 but not at value 0.
    std::uint8_t value = 0;
    // State 2 lets the target be used. With state 1 a type-3 link makes the call refuse, because
    // the registry lookup is not ported.
    std::uint8_t state = 2;
};

// The inputs of one modifier case. The defaults describe a loss that goes all the way through: the
// difference of -100 counts twenty times at age 21, so 1000 becomes -1000. A row names just what
// departs from that, and an expected 1000 therefore means that something stopped the change.
struct ChangeSpec {
    std::uint8_t club_level = 3;
    std::uint8_t prev_level = 1;
    float k = 10.0F;
    std::int16_t weight = 5;
    int age = 21;
    bool same_continent = true;
    bool club_nation = true;
    bool prev_nation = true;
    bool person_of_club_nation = false;
    // Takes precedence over prev_nation, since no previous club is laid out at all.
    bool prev_unreadable = false;
    // The club's first team plays in a competition of this reputation (none: the club has no team).
    std::optional<std::int16_t> club_reputation;
    std::vector<Link> links;
    std::int32_t score = 1000;
};

// Addresses of what lay_out wrote, kept so that tests can name expected reads or overwrite a field
// afterwards.
struct Laid {
    std::uint64_t club = 0, prev = 0, club_nation = 0, prev_nation = 0, entry = 0;
    G1Person person;
    EvalContext context;
};

// Turns a ChangeSpec into objects in memory and returns their addresses. Objects are written
// before whatever points to them, so the order of the steps matters.
Laid lay_out(NationMemory& m, PersonClass layout, const ChangeSpec& spec) {
    Laid laid;
    const std::uint64_t continent = m.with_id(1);
    const std::uint64_t other_continent = m.with_id(3);
    // Listed among the entries of the club's nation and not given to the other two, so a link to
    // it ties the person to the club's nation.
    laid.entry = lay_out_g1_nation_entry(m.writer, 99);
    laid.club_nation = lay_out_g1_level_nation(
        m.writer, {.id = 10, .continent = continent, .entries = {laid.entry}, .level = spec.club_level});
    laid.prev_nation = lay_out_g1_level_nation(
        m.writer,
        {.id = 20, .continent = spec.same_continent ? continent : other_continent, .level = spec.prev_level});
    // A third nation, distinct from the club's, so that the check for a person of the club's own
    // nation does not end the default case.
    const std::uint64_t own_nation = lay_out_g1_level_nation(m.writer, {.id = 30, .level = 2});

    std::vector<std::uint64_t> teams;
    laid.club = lay_out_g1_club(m.writer, {.id = 1, .nation_d8 = spec.club_nation ? laid.club_nation : 0});
    // Both the team and the club take the other's address. The club is therefore laid out first
    // without teams, then again with the team, and the second address replaces the first; the team
    // keeps pointing to the first one.
    if (spec.club_reputation) {
        const std::uint64_t competition = lay_out_g1_reputed_competition(m.writer, 7, *spec.club_reputation);
        const std::uint64_t team =
            lay_out_g1_team(m.writer, {.id = 3, .club = laid.club, .competition_50 = competition});
        laid.club = lay_out_g1_club(
            m.writer, {.id = 1, .teams = {team}, .nation_d8 = spec.club_nation ? laid.club_nation : 0});
    }
    // Nothing is laid out at 0x10, so the first read through PREV is refused. A club without a
    // nation returns before that read and still gives 1000.
    laid.prev =
        spec.prev_unreadable
            ? 0x10
            : lay_out_g1_club(m.writer, {.id = 2, .nation_d8 = spec.prev_nation ? laid.prev_nation : 0});
    const std::uint64_t other_club = lay_out_g1_club(m.writer, {.id = 4});

    // Built after the club has its final address, as a link to the club must match the club in the
    // context. With no links the person gets a null pointer, which the call accepts as having
    // none.
    std::vector<G1LinkLayout> links;
    for (const Link& link : spec.links) {
        const std::uint64_t target = link.target == Target::Club        ? laid.club
                                     : link.target == Target::OtherClub ? other_club
                                                                        : laid.entry;
        links.push_back({.target = target, .value = link.value, .type = link.type, .state = link.state});
    }
    laid.person =
        lay_out_g1_person(m.writer, MODULE, m.rvas,
                          {.layout = layout,
                           .vtordisp = -8,
                           .birth_day = 1,
                           .birth_year = born_for_age(spec.age),
                           .slot_1c8_object = spec.person_of_club_nation ? laid.club_nation : own_nation,
                           .links = links.empty() ? 0 : lay_out_g1_links(m.writer, links),
                           .nationality = G1NationalityFields{.value_260 = spec.weight}});
    m.constant(WEIGHT_CONSTANT, spec.k);
    laid.context = nation_fixture::context_of(laid.person.person, laid.club);
    return laid;
}

struct ChangeCase {
    const char* name;
    ChangeSpec spec;
    std::string expected;
};

// The change is D itself for a gain, and for a loss from age 24 on the same continent; for a loss
// up to age 23 it is twenty times D. Levels are signed: 0x81 is -127, so D = (1 + 127) x 50 = 6400
// and 1000 becomes 7400. At reputation 120 the club's level 3 drops to 2, D is -50, and 1000 -
// 1000 gives 0.
const ChangeCase CHANGE_CASES[] = {
    // D = (1 - 3) x (10 x 5) = -100.
    {"a player of 21 loses twenty times the difference", {}, "-1000"},
    {"a player of 23 too", {.age = 23}, "-1000"},
    {"a player of 24 on the same continent loses it once", {.age = 24}, "900"},
    {"a player of 30 on the same continent", {.age = 30}, "900"},
    {"a player of 30 changing continent", {.age = 30, .same_continent = false}, "0x27b5df0 not ported"},
    {"a player of 21 changing continent", {.same_continent = false}, "-1000"},
    {"a gain asks for no age",
     {.club_level = 1, .prev_level = 3, .age = 30, .same_continent = false},
     "1100"},
    {"a negative weight turns the loss into a gain", {.weight = -5}, "1100"},
    {"equal levels", {.club_level = 2, .prev_level = 2}, "1000"},
    {"levels compared as signed bytes", {.club_level = 0x81, .prev_level = 1}, "7400"},
    {"the club's nation is the person's", {.person_of_club_nation = true}, "1000"},
    {"a club without a nation", {.club_nation = false}, "1000"},
    {"a club without a nation never reads PREV", {.club_nation = false, .prev_unreadable = true}, "1000"},
    {"PREV without a nation", {.prev_nation = false}, "1000"},
    {"an unreadable PREV", {.prev_unreadable = true}, "PREV nation"},
    {"the club's level by its competition of reputation 140", {.club_reputation = 140}, "1000"},
    {"the club's level by its competition of reputation 120", {.club_reputation = 120}, "0"},
    {"the club's level by its competition of reputation 100", {.club_reputation = 100}, "-1000"},
    {"a type-3 link to the club", {.links = {{Target::Club}}}, "1000"},
    {"a type-3 link to another club", {.links = {{Target::OtherClub}}}, "-1000"},
    {"a type-9 link to the club is not a type-3 link", {.links = {{Target::Club, 9}}}, "-1000"},
    {"an unresolved type-3 link",
     {.links = {{Target::OtherClub, 3, 0, 1}}},
     "unresolved link (registry lookup not ported)"},
    {"an unresolved link of another type is passed over by the first walk",
     {.links = {{Target::OtherClub, 5, 0, 1}}},
     "-1000"},
    {"a registered link of value 1 to the club nation's entry",
     {.links = {{Target::NationEntry, 9, 1}}},
     "1000"},
    {"a registered link of value 0 to the entry", {.links = {{Target::NationEntry, 9, 0}}}, "-1000"},
    {"a score of -100,000 passes unchanged", {.score = -100000}, "-100000"},
    {"a score of -99,999 does not", {.score = -99999}, "-101999"},
    {"a NaN constant gives no change", {.k = NOT_A_NUMBER}, "1000"},
    {"a gain beyond the range saturates",
     {.club_level = 1, .prev_level = 3, .k = 1e30F, .score = 0},
     std::to_string(HIGHEST)},
    {"a saturated gain wraps the score",
     {.club_level = 1, .prev_level = 3, .k = 1e30F, .score = 1},
     std::to_string(LOWEST)},
    {"a loss beyond the range saturates", {.k = 1e30F, .age = 30, .score = 0}, std::to_string(LOWEST)},
    {"twenty times the lowest value wraps to 0", {.k = 1e30F, .score = 7}, "7"},
};

TEST(PersonLinksNation, WeighsTheChangeOfNationLevel) {
    for (Build build : BUILDS) {
        // Both person layouts must give the same result, as the expected text does not depend on
        // the layout.
        for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
            for (const ChangeCase& c : CHANGE_CASES) {
                NationMemory m(build);
                const Laid laid = lay_out(m, layout, c.spec);
                EXPECT_EQ(outcome(person_links_nation(m.memory, laid.prev, laid.context, c.spec.score)),
                          c.expected)
                    << c.name << " (" << build_name(build) << ", layout "
                    << (layout == PersonClass::A ? "A" : "B") << ")";
            }
        }
    }
}

// A score of -100000 is handed back at once, so the empty log proves that the check comes before
// the first memory access.
TEST(PersonLinksNation, APassingScoreIsReturnedBeforeAnyRead) {
    NationMemory m(Build::Reference);
    const Laid laid = lay_out(m, PersonClass::A, {});
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(person_links_nation(m.memory, laid.prev, laid.context, -100000)), "-100000");
    EXPECT_TRUE(m.memory.read_log().empty());
}

TEST(PersonLinksNation, ReadsInTheGamesOrder) {
    for (Build build : BUILDS) {
        NationMemory m(build);
        // A loss at age 30 needs both the birth date and the continents, and the link to another
        // club keeps the first walk from ending the call.
        const Laid laid = lay_out(m, PersonClass::A, {.age = 30, .links = {{Target::OtherClub}}});
        m.memory.clear_read_log();
        // Asserted rather than expected, because the list of reads below describes only the path
        // that ends in 900.
        ASSERT_EQ(outcome(person_links_nation(m.memory, laid.prev, laid.context, 1000)), "900");
        // The links and the field at +0x48 are addressed from 8 bytes below vbase2, whereas the
        // birth date is addressed from vbase2 itself.
        const std::uint64_t base = laid.person.vbase2 - 8;
        const std::uint64_t links = base + 0xa8;
        // The link vector appears twice because it is walked twice: first for type-3 links to the
        // club, then against the entries of the club's nation. The birth date follows the constant
        // and the weight, since the sign of D decides whether age matters, and the continents come
        // last because only a loss from age 24 needs them.
        const std::vector<std::uint64_t> order = {
            links,
            laid.club + 0xd8,
            laid.prev + 0xd8,
            base + 0x48,
            laid.club + 0xb9,
            laid.club_nation + 0x108,
            links,
            laid.club_nation + 0x1ec,
            laid.prev_nation + 0x1ec,
            m.global(WEIGHT_CONSTANT),
            laid.person.person + 0x260,
            laid.person.vbase2 + 0x60, // the birth date
            laid.club_nation + 0xf0,
            laid.prev_nation + 0xf0,
        };
        EXPECT_TRUE(nation_fixture::read_in_order(m.memory.read_log(), order)) << build_name(build);
    }
}

TEST(PersonLinksNation, RefusesWhenTheLinkVectorHasTheWrongShape) {
    NationMemory m(Build::Reference);
    const Laid laid = lay_out(m, PersonClass::A, {});
    const std::uint64_t record = m.writer.allocate(0x10);
    // A span of four bytes is refused for its size; the second pair of bounds below is refused
    // because the end lies before the beginning.
    write_vector_bounds(m.writer, record, 0x1000, 0x1004);
    // Replaces the person's null link pointer with the record. The later rewrite changes that
    // record in place, so the pointer need not be set again.
    m.writer.write_u64(laid.person.vbase2 - 8 + 0xa8, record);
    EXPECT_EQ(outcome(person_links_nation(m.memory, laid.prev, laid.context, 0)), "person links bounds");
    write_vector_bounds(m.writer, record, 0x1008, 0x1000);
    EXPECT_EQ(outcome(person_links_nation(m.memory, laid.prev, laid.context, 0)), "person links bounds");
}

// The default case reaches the weight constant, so the missing translation shows up as that
// constant's label instead of a number.
TEST(PersonLinksNation, AConstantTheBuildCannotTranslateRefusesWithItsLabel) {
    NationMemory m(Build::Translated);
    std::vector<RvaPair> pairs = gate1_translation_pairs();
    std::erase_if(pairs, [](const RvaPair& pair) { return pair.key == WEIGHT_CONSTANT; });
    const testkit::TranslatingProfile profile(pairs);
    // Declared after the profile it installs, so it is destroyed first and the profile outlives
    // its installation.
    const ScopedBuildProfile installed(profile.profile());
    const Laid laid = lay_out(m, PersonClass::A, {});
    EXPECT_EQ(outcome(person_links_nation(m.memory, laid.prev, laid.context, 0)), "K 0x4c074f4");
}

} // namespace
} // namespace tessary::interest27::native::nation_change_test
