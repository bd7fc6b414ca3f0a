/*
 * Checks the score term for a move between two cities, along with a team's city, the nation entry
 * of a club or a person, and the two rejoin entries. Every test repeats its checks for each build
 * in BUILDS: it lays out clubs, teams, nations and persons in a ScoreMemory, then calls the
 * function on that memory. outcome() turns the answer into text, so that a number, an address and
 * a refusal are all compared as strings. The layout helpers mostly work from the inside out,
 * because an object needs an address before another can point to it.
 */
#include "interest27/native/club_city_nationality.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/team_club_nation.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::club_city_nationality_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

// The refusal a case expects when it passes every gate and all four coordinates are non-zero. The
// comparison is by exact text, so a change of wording in the term must be made here too.
constexpr const char* HAVERSINE = "0x3763740 haversine (UCRT sinf/cosf/asinf) not reproduced bit-exactly";
// The single refusal text for a person whose class is not the known one, whichever of his slots
// differs.
constexpr const char* PERSON_CLASS = "0xfa37c0: person class not transcribed";

// The person class the nation lookup knows: layout A with its slots 0x4d8 and 0x230.
constexpr std::uint64_t NATION_SLOT_RVA = 0x5ff4b0;
// Together with the slot 0x4d8 address this completes the known class. lay_out_person installs
// both by default, and a test replaces one of them to make the class unknown.
constexpr std::uint64_t CLUB_SLOT_RVA = 0x166ab80;

// The bit pattern is stored as it is, so a NaN and the sign of -0.0 reach the term unchanged. Both
// occur among the coordinates below.
void write_f32(ScoreMemory& m, std::uint64_t address, float value) {
    m.writer.write_u32(address, std::bit_cast<std::uint32_t>(value));
}

// A city at the given coordinates (+0x48, +0x4c), with or without a region object at +0x20.
std::uint64_t lay_out_city(ScoreMemory& m, float x, float y, bool region = false) {
    const std::uint64_t city = m.object(0x60);
    write_f32(m, city + 0x48, x);
    write_f32(m, city + 0x4c, y);
    // Only the presence of the region object is varied. With it the city term uses the limit 30,
    // without it 4000.
    if (region) m.writer.write_u64(city + 0x20, m.object(0x10));
    return city;
}

// A team of `club` (when given) whose +0x78 object holds `city` (0: the team has no city object).
std::uint64_t lay_out_team(ScoreMemory& m, std::uint64_t club, std::uint64_t city, std::uint8_t byte_2f = 0) {
    const std::uint64_t team = synthetic::lay_out_g1_team(m.writer, {.club = club, .byte_2f = byte_2f});
    // For a city of 0 the team's +0x78 is not written at all. That differs from a +0x78 object
    // whose +0x60 is null: the first lets team_city go on to the club's first team, the second
    // ends the search with 0.
    if (city != 0) {
        const std::uint64_t home = m.object(0x70);
        m.writer.write_u64(home + 0x60, city);
        m.writer.write_u64(team + 0x78, home);
    }
    return team;
}

// Gives the club its team vector, begin and end at +0x18; the first element counts as the first
// team. The 8 spare bytes keep the allocation non-empty for an empty list, where begin equals end.
// With two teams 24 bytes are allocated and end is begin + 16.
void write_teams(ScoreMemory& m, std::uint64_t club, const std::vector<std::uint64_t>& teams) {
    const std::uint64_t begin = m.writer.allocate(8 * teams.size() + 8);
    for (std::size_t i = 0; i < teams.size(); ++i)
        m.writer.write_u64(begin + 8 * i, teams[i]);
    synthetic::write_vector_bounds(m.writer, club + 0x18, begin, begin + 8 * teams.size());
}

// A nation (id at +0xc) whose entry table at +0x108 holds `entries`.
std::uint64_t lay_out_nation(ScoreMemory& m, std::uint32_t id, const std::vector<std::uint64_t>& entries) {
    const std::uint64_t nation = synthetic::lay_out_object(m.writer, 0x200, 0, id);
    // Entry i lies at +0x108 + 8 * i, the place a club's index byte selects. Index 2, for example,
    // is read from +0x118. A null entry is allowed and stands for a nation without an entry at
    // that index.
    for (std::size_t i = 0; i < entries.size(); ++i)
        m.writer.write_u64(nation + 0x108 + 8 * i, entries[i]);
    return nation;
}

// The person fields the term reads beyond the layout's: the person base's (VB2 - 8) signed +0x51 and +0x54.
// His present club, the base's +0xe8, is what his slot 0x230 reads (VB2 + 0xe0).
struct PersonSpec {
    std::uint64_t nation = 0; // slot 0x1c8's nation (VB2 + 0x40)
    std::uint64_t team = 0;
    std::uint64_t job = 0;
    std::uint8_t byte_19 = 0;
    // Both bytes are signed and are added to the base value of the city term, so they can lower it
    // as well as raise it.
    std::int8_t byte_51 = 0;
    std::int8_t byte_54 = 0;
    std::uint64_t present_club = 0;
    // Overrides for single vtable slots, as slot offset to function address. They win over the
    // defaults that lay_out_person sets.
    std::map<std::uint64_t, std::uint64_t> slots;
};

synthetic::G1Person lay_out_person(ScoreMemory& m, const PersonSpec& spec) {
    synthetic::G1PersonLayout layout{.vtordisp = -16, .byte_19 = spec.byte_19};
    // The known class goes in first and the overrides after it. In the other order an unknown
    // address given for 0x4d8 or 0x230 would be overwritten and the person would still be
    // recognised.
    layout.slots = {{0x4d8, NATION_SLOT_RVA}, {0x230, CLUB_SLOT_RVA}};
    for (const auto& [slot, rva] : spec.slots)
        layout.slots[slot] = rva;
    layout.slot_1c8_object = spec.nation;
    layout.team = spec.team;
    layout.contract = spec.job;
    // The layout calls this field prev_club, but the value at that place is the one slot 0x230
    // answers, which these tests treat as the present club.
    layout.prev_club = spec.present_club;
    const synthetic::G1Person person = synthetic::lay_out_g1_person(m.writer, MODULE, m.rvas, layout);
    // The cast keeps the two's complement bits: -3 is stored as 0xfd and must be read back as
    // signed. The fields are addressed from 8 bytes before vbase2, the start of the person base.
    m.writer.write_u8(person.vbase2 - 8 + 0x51, static_cast<std::uint8_t>(spec.byte_51));
    m.writer.write_u8(person.vbase2 - 8 + 0x54, static_cast<std::uint8_t>(spec.byte_54));
    return person;
}

// A job (a contract of the staff kind) at a team.
std::uint64_t lay_out_job(ScoreMemory& m, std::uint64_t team, std::uint8_t type) {
    // The type byte decides how the nation lookup treats the job: type 2 leads to the club of its
    // team, type 1 ends in a refusal.
    const std::uint64_t job = m.object(0xd0);
    m.writer.write_u8(job + 0x26, type);
    m.writer.write_u64(job + 0x10, team);
    return job;
}

// -------------------------------------------------------------------------------------------------------
// club_city_nationality

struct CitySpec {
    // The defaults pass every gate and reach the distance, so a case names just the fields in
    // which it differs. A case that changes nothing therefore expects the HAVERSINE refusal.
    std::int32_t score = -500;
    // The term goes on from 2 upwards. The value is signed, so -1 stops it just as 1 does.
    std::int8_t byte_16a = 2;
    bool same_nation = true;
    // Of the values tried, 1 leaves the score alone, while 0 and 2 let the term go on.
    std::uint8_t policy = 0;
    // Non-zero allows the cities of the first teams to stand in when the clubs have none of their
    // own.
    std::uint8_t switch_byte = 0; // G 0x5820e20
    bool club_city = true;        // the club's own +0xf8 city
    bool other_city = true;
    bool team_cities = false; // cities of the clubs' first teams
    // Both clubs then point to the same city object, which leaves the score unchanged.
    bool one_city = false;
    // The coordinates in the order they are read: other +0x48, club +0x4c, club +0x48, other +0x4c.
    std::array<float, 4> coordinates{1.5F, 2.5F, 3.5F, 4.5F};
    bool region = false;   // the club city's +0x20
    // Level 0 gives the base 150 whatever the nation is. At level 1, or without a competition, the
    // base comes from the nation's id.
    std::int8_t level = 0; // the first team's competition +0x1aa
    bool competition = true;
    std::uint32_t nation_id = 1;
    // With the base 150 the two defaults give s = 150 + 5 - 3 = 152, the value behind most of the
    // expected numbers.
    std::int8_t byte_51 = 5;
    std::int8_t byte_54 = -3;
};

struct CityWorld {
    // Holds the evaluated club, the person and the module base. The other club is passed to the
    // term separately, and the cities are kept so that a test can recognise reads of them.
    EvalContext context;
    std::uint64_t other = 0;
    std::uint64_t nation = 0;
    std::uint64_t city = 0;
    std::uint64_t other_city = 0;
};

CityWorld lay_out_city_world(ScoreMemory& m, const CitySpec& spec) {
    synthetic::write_global_u8(m.writer, MODULE, m.rvas, 0x5820e20, spec.switch_byte);
    // With this mode byte at 0 the person's nation answers with its first entry, the one written
    // at +0x108 below.
    synthetic::write_global_u8(m.writer, MODULE, m.rvas, 0x581c392, 0);
    // The nation is laid out with an empty table because its entry has to point back to it. The
    // entry is written once both addresses exist.
    const std::uint64_t nation = lay_out_nation(m, spec.nation_id, {});
    // For a person of another nation the entry points to a fresh object instead, so the comparison
    // with the club's nation fails while every read still succeeds.
    const std::uint64_t entry =
        synthetic::lay_out_g1_nation_entry(m.writer, 5, spec.same_nation ? nation : m.object(0x200));
    m.writer.write_u64(nation + 0x108, entry);

    const auto& c = spec.coordinates;
    // The coordinates are given in reading order, not city by city. The defaults put 3.5 and 2.5
    // into the club's city and 1.5 and 4.5 into the other one, at +0x48 and +0x4c in turn.
    const std::uint64_t city = lay_out_city(m, c[2], c[1], spec.region);
    const std::uint64_t other_city = spec.one_city ? city : lay_out_city(m, c[0], c[3]);

    const std::uint64_t competition =
        spec.competition ? synthetic::lay_out_g1_competition(m.writer, {.id = 77, .stage_1aa = spec.level})
                         : 0;
    const std::uint64_t club = synthetic::lay_out_g1_club(
        m.writer, {.nation_d8 = nation, .byte_16a = static_cast<std::uint8_t>(spec.byte_16a)});
    // The first team gets the same city the club itself would have, so the route through the teams
    // differs from the direct one in how the city is found and not in its values.
    const std::uint64_t team = lay_out_team(m, club, spec.team_cities ? city : 0);
    m.writer.write_u64(team + 0x50, competition);
    write_teams(m, club, {team});
    if (spec.club_city) m.writer.write_u64(club + 0xf8, city);
    // The policy byte sits in an object of its own behind the club's +0x100, at +0xe4.
    const std::uint64_t settings = m.object(0x100);
    m.writer.write_u8(settings + 0xe4, spec.policy);
    m.writer.write_u64(club + 0x100, settings);

    const std::uint64_t other = synthetic::lay_out_g1_club(m.writer, {.nation_d8 = nation});
    write_teams(m, other, {lay_out_team(m, other, spec.team_cities ? other_city : 0)});
    if (spec.other_city) m.writer.write_u64(other + 0xf8, other_city);

    // This person has no team, no job and no present club, so his nation entry comes from his own
    // nation.
    const synthetic::G1Person person =
        lay_out_person(m, {.nation = nation, .byte_51 = spec.byte_51, .byte_54 = spec.byte_54});
    CityWorld world;
    world.context.person = person.person;
    world.context.club = club;
    world.context.module_base = MODULE;
    world.other = other;
    world.nation = nation;
    world.city = city;
    world.other_city = other_city;
    return world;
}

struct CityCase {
    const char* what;
    CitySpec spec;
    const char* expected;
};

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

// Where the distance is skipped, the term works out s as base + (+0x51) + (+0x54) and compares it
// with a limit. If s is below the limit, the score drops by 1000 for each point missing; otherwise
// it stays. At the limit 4000, s = 152 costs 3,848,000, so -500 becomes -3848500.
TEST(ClubCityNationality, LowersTheScoreForAMoveBetweenTwoCitiesOfThePersonsNation) {
    // A zero coordinate (here the last one read) skips the distance.
    constexpr std::array<float, 4> NEAR{1.5F, 2.5F, 3.5F, 0.0F};
    // The cases follow the term's gates first, then the choice of city, then the coordinates and
    // the base. For nation 793 s is 300 + 2 = 302, which costs 3,698,000. With a region the limit
    // is 30: s = 100 - 71 = 29 misses it by one and costs 1000.
    const CityCase cases[] = {
        {"below -99999 returns at once", {.score = -100'000}, "-100000"},
        {"-99999 goes on", {.score = -99'999}, HAVERSINE},
        {"a club +0x16a below 2", {.byte_16a = 1}, "-500"},
        {"a negative +0x16a is below 2", {.byte_16a = -1}, "-500"},
        {"the person of another nation", {.same_nation = false}, "-500"},
        {"the club's policy byte 1", {.policy = 1}, "-500"},
        {"the club's policy byte 2 goes on", {.policy = 2}, HAVERSINE},
        {"two clubs in one city", {.one_city = true}, "-500"},
        {"no city of the other club", {.other_city = false}, "-500"},
        {"no city of the club", {.club_city = false}, "-500"},
        {"no own cities and no team cities with the switch",
         {.switch_byte = 1, .club_city = false, .other_city = false},
         "-500"},
        {"team cities are not looked at without the switch",
         {.club_city = false, .other_city = false, .team_cities = true},
         "-500"},
        {"the first teams' cities with the switch",
         {.switch_byte = 1, .club_city = false, .other_city = false, .team_cities = true},
         HAVERSINE},
        {"all four coordinates non-zero", {}, HAVERSINE},
        {"a NaN coordinate counts as non-zero", {.coordinates = {NAN_F, 2.5F, 3.5F, 4.5F}}, HAVERSINE},
        {"the other city's +0x48 is 0.0", {.coordinates = {0.0F, 2.5F, 3.5F, 4.5F}}, "-3848500"},
        {"the club city's +0x4c is 0.0", {.coordinates = {1.5F, 0.0F, 3.5F, 4.5F}}, "-3848500"},
        {"the club city's +0x48 is 0.0", {.coordinates = {1.5F, 2.5F, 0.0F, 4.5F}}, "-3848500"},
        {"the other city's +0x4c is -0.0", {.coordinates = {1.5F, 2.5F, 3.5F, -0.0F}}, "-3848500"},
        // Base 150 (league level 0), 5 and -3: s = 152, 1000 x (4000 - 152) off.
        {"base 150 against the limit 4000", {.coordinates = NEAR}, "-3848500"},
        {"a high score too", {.score = 10'000'000, .coordinates = NEAR}, "6152000"},
        {"the limit 30 with s of 152", {.coordinates = NEAR, .region = true}, "-500"},
        {"the limit 30 with s of 100 exactly",
         {.coordinates = NEAR, .region = true, .level = 1, .byte_51 = 0, .byte_54 = 0},
         "-500"},
        {"the limit 30 with s of 29",
         {.coordinates = NEAR, .region = true, .level = 1, .byte_51 = -71, .byte_54 = 0},
         "-1500"},
        {"nation 793 gives 300", {.coordinates = NEAR, .level = 1, .nation_id = 793}, "-3698500"},
        {"nation 796 gives 300", {.coordinates = NEAR, .level = 1, .nation_id = 796}, "-3698500"},
        {"nation 797 gives 400", {.coordinates = NEAR, .level = 1, .nation_id = 797}, "-3598500"},
        {"nation 1435 gives 400", {.coordinates = NEAR, .level = 1, .nation_id = 1435}, "-3598500"},
        {"any other nation 100", {.coordinates = NEAR, .level = 1, .nation_id = 794}, "-3898500"},
        {"no competition: by the nation",
         {.coordinates = NEAR, .competition = false, .nation_id = 797},
         "-3598500"},
        {"level 0 wins over the nation", {.coordinates = NEAR, .nation_id = 797}, "-3848500"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const CityCase& c : cases) {
            // A fresh memory for each case keeps one case's globals and objects out of the next.
            ScoreMemory m(build);
            const CityWorld world = lay_out_city_world(m, c.spec);
            EXPECT_EQ(outcome(club_city_nationality(m.memory, world.context, world.other, c.spec.score)),
                      c.expected)
                << c.what;
        }
    }
}

TEST(ClubCityNationality, ReadsTheCoordinatesInTheGamesOrderAndStopsAtTheFirstZero) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const CityWorld world = lay_out_city_world(m, {.coordinates = {1.5F, 0.0F, 3.5F, 4.5F}});
        // Dropping the log after the layout leaves just the reads of the call below to be
        // examined.
        m.memory.clear_read_log();
        ASSERT_EQ(outcome(club_city_nationality(m.memory, world.context, world.other, 0)), "-3848000");
        std::vector<std::uint64_t> coordinates;
        for (const auto& read : m.memory.read_log())
            for (std::uint64_t city : {world.city, world.other_city})
                if (read.address == city + 0x48 || read.address == city + 0x4c)
                    coordinates.push_back(read.address);
        // The other city's +0x48, then the club city's +0x4c, which is 0.0: nothing more.
        const std::vector<std::uint64_t> expected{world.other_city + 0x48, world.city + 0x4c};
        EXPECT_EQ(coordinates, expected);
    }
}

TEST(ClubCityNationality, RefusesWithTheLabelOfTheFirstFailedRead) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // The default world would reach the distance, so each refusal below comes from the one
        // thing that was broken.
        const CityWorld world = lay_out_city_world(m, {});
        // No other club: its city cannot be read, and the term says so rather than reading at 0.
        EXPECT_EQ(outcome(club_city_nationality(m.memory, world.context, 0, 7)), "OTHER city");
        EvalContext personless = world.context;
        // 0x10 is non-null but not readable, so the failure shows up at the first read through the
        // person. The context is copied to leave the world intact for the last check.
        personless.person = 0x10;
        EXPECT_EQ(outcome(club_city_nationality(m.memory, personless, world.other, 7)), "person vbtable[4]");
        // Masking the low 12 bits gives the start of the page that holds the switch byte. This
        // comes last because the page stays unreadable. The address is translated for the build,
        // while the label in the refusal names the same address for every build.
        m.memory.make_unreadable((MODULE + m.rvas(0x5820e20)) & ~std::uint64_t{0xfff});
        EXPECT_EQ(outcome(club_city_nationality(m.memory, world.context, world.other, 7)), "G 0x5820e20");
    }
}

// -------------------------------------------------------------------------------------------------------
// team_city

TEST(TeamCity, AReserveTeamTakesTheCityOfItsClubsFirstTeam) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::uint64_t city = lay_out_city(m, 1.0F, 2.0F);
        const std::uint64_t club = synthetic::lay_out_g1_club(m.writer, {});
        const std::uint64_t first = lay_out_team(m, club, city);
        // The reserve has no city object of its own, so its answer must come through the club and
        // the first element of its team vector.
        const std::uint64_t reserve = lay_out_team(m, club, 0);
        write_teams(m, club, {first, reserve});
        EXPECT_EQ(outcome(team_city(m.memory, first)), hex(city));
        EXPECT_EQ(outcome(team_city(m.memory, reserve)), hex(city));

        // A first team without a city answers 0, and so do its reserves.
        const std::uint64_t bare = synthetic::lay_out_g1_club(m.writer, {});
        const std::uint64_t bare_first = lay_out_team(m, bare, 0);
        const std::uint64_t bare_reserve = lay_out_team(m, bare, 0);
        write_teams(m, bare, {bare_first, bare_reserve});
        EXPECT_EQ(outcome(team_city(m.memory, bare_first)), "0x0");
        EXPECT_EQ(outcome(team_city(m.memory, bare_reserve)), "0x0");

        // No club, or a club without teams.
        EXPECT_EQ(outcome(team_city(m.memory, lay_out_team(m, 0, 0))), "0x0");
        // With begin equal to end there is no first team to go on to, and the answer is 0 rather
        // than a failed read past the vector.
        const std::uint64_t empty = synthetic::lay_out_g1_club(m.writer, {});
        write_teams(m, empty, {});
        EXPECT_EQ(outcome(team_city(m.memory, lay_out_team(m, empty, 0))), "0x0");
        // A city object whose +0x60 is null answers 0 as it is.
        const std::uint64_t homeless = lay_out_team(m, club, 0);
        // The club's first team does have a city here, so the answer 0 shows that a non-null +0x78
        // ends the search even when it holds no city.
        m.writer.write_u64(homeless + 0x78, m.object(0x70));
        EXPECT_EQ(outcome(team_city(m.memory, homeless)), "0x0");
    }
}

// A chain of `length` teams, each of a club whose first team is the next; the last has the city.
std::uint64_t lay_out_team_chain(ScoreMemory& m, int length, std::uint64_t city) {
    // The chain is built from its far end: the city's team comes first, and each round puts one
    // club and one team without a city in front of it. Length 1 is therefore the city's team
    // alone, and length 64 needs 63 rounds.
    std::uint64_t next = lay_out_team(m, 0, city);
    for (int i = 1; i < length; ++i) {
        const std::uint64_t club = synthetic::lay_out_g1_club(m.writer, {});
        write_teams(m, club, {next});
        next = lay_out_team(m, club, 0);
    }
    return next;
}

// A chain of 65 teams has no loop, yet it gets the same refusal as a real cycle. Raising or
// lowering the limit in team_city means changing both lengths here.
TEST(TeamCity, WalksAtMost64TeamsAndRefusesACycle) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::uint64_t city = lay_out_city(m, 1.0F, 2.0F);
        EXPECT_EQ(outcome(team_city(m.memory, lay_out_team_chain(m, 64, city))), hex(city));
        EXPECT_EQ(outcome(team_city(m.memory, lay_out_team_chain(m, 65, city))), "team/club cycle");

        // Two clubs whose first teams are each other's reserves.
        const std::uint64_t a = synthetic::lay_out_g1_club(m.writer, {});
        const std::uint64_t b = synthetic::lay_out_g1_club(m.writer, {});
        const std::uint64_t of_a = lay_out_team(m, a, 0);
        const std::uint64_t of_b = lay_out_team(m, b, 0);
        // The vectors are crossed: of_a belongs to a, whose first team is of_b, and of_b belongs
        // to b, whose first team is of_a. Neither has a city, so the walk would never end by
        // itself.
        write_teams(m, a, {of_b});
        write_teams(m, b, {of_a});
        EXPECT_EQ(outcome(team_city(m.memory, of_a)), "team/club cycle");
    }
}

// -------------------------------------------------------------------------------------------------------
// club_nation_slot and person_nation_entry

TEST(ClubNationSlot, AnswersTheEntryAtTheClubsIndex) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::uint64_t first = m.object(0x10);
        const std::uint64_t third = m.object(0x10);
        // The null in the middle separates the two indexes in use: index 0 must give the first
        // entry and index 2 the third.
        const std::uint64_t nation = lay_out_nation(m, 1, {first, 0, third});
        EXPECT_EQ(
            outcome(club_nation_slot(m.memory, synthetic::lay_out_g1_club(m.writer, {.nation_d8 = nation}))),
            hex(first));
        EXPECT_EQ(outcome(club_nation_slot(
                      m.memory, synthetic::lay_out_g1_club(m.writer, {.byte_b9 = 2, .nation_d8 = nation}))),
                  hex(third));
        // A club without a nation answers 0, which callers can treat as no entry. An unreadable
        // club, as below, is a refusal instead.
        EXPECT_EQ(outcome(club_nation_slot(m.memory, synthetic::lay_out_g1_club(m.writer, {.byte_b9 = 2}))),
                  "0x0");
        EXPECT_EQ(outcome(club_nation_slot(m.memory, 0x10)), "club nation");
    }
}

// One person described by what he holds. Two more words are used in the cases: "job other" is a
// type 2 job at a team with +0x2f 1, and "no nation" clears his own nation.
struct EntryCase {
    const char* what;
    // What the person holds: "team" (a club team), "other team" (+0x2f 1), "job N" (type N at a club
    // team), "job club" (at a team of a club without a nation), "club" (slot 0x230's club).
    std::vector<std::string> holds;
    std::uint8_t nation_mode = 0; // G 0x581c392
    // Byte +0x19 is the second byte of the little-endian field at +0x18, so its bit 4 is bit 8 + 4
    // = 12 of that field. 0x10 sets it, and 0x0f sets just the bits below.
    std::uint8_t byte_19 = 0;     // bit 4: bit 12 of the sub-object's +0x18
    const char* expected;         // "job", "club", "first", "second", "0x0" or a refusal
};

// The cases fix the order of the sources: a type 2 job wins over slot 0x230's club, and that club
// wins over the person's nation. A source that yields no entry passes the question on. A class or
// route that is not supported stops the lookup with a refusal instead of falling through.
TEST(PersonNationEntry, AnswersThroughTheJobTheClubOrTheNation) {
    const EntryCase cases[] = {
        {"the person's nation: its first entry", {}, 0, 0, "first"},
        {"the second entry by bit 12 with the mode byte 1", {}, 1, 0x10, "second"},
        {"bit 12 without the mode byte", {}, 0, 0x10, "first"},
        {"the mode byte without bit 12", {}, 1, 0x0f, "first"},
        {"a team of a club is not ported",
         {"team"},
         0,
         0,
         "0xfa37c0: person vt+0x3b8 (0x1960ab0) not ported"},
        {"a team outside clubs goes on", {"other team"}, 0, 0, "first"},
        {"a job of type 1 is not resolved", {"job 1"}, 0, 0, "0xfa37c0: vt+0x68 @0xfa3851 not resolved"},
        {"a job of type 2 answers its club's entry", {"job 2", "club"}, 0, 0, "job"},
        {"a job at a team outside clubs goes on to slot 0x230", {"job other", "club"}, 0, 0, "club"},
        {"a job's club without an entry goes on", {"job club", "club"}, 0, 0, "club"},
        {"slot 0x230's club", {"club"}, 0, 0, "club"},
        {"no nation", {"no nation"}, 0, 0, "0x0"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const EntryCase& c : cases) {
            ScoreMemory m(build);
            synthetic::write_global_u8(m.writer, MODULE, m.rvas, 0x581c392, c.nation_mode);
            const std::uint64_t first = m.object(0x10);
            const std::uint64_t second = m.object(0x10);
            const std::uint64_t own_nation = lay_out_nation(m, 1, {first, second});
            const std::uint64_t job_entry = m.object(0x10);
            const std::uint64_t job_club =
                synthetic::lay_out_g1_club(m.writer, {.nation_d8 = lay_out_nation(m, 2, {job_entry})});
            const std::uint64_t club_entry = m.object(0x10);
            // The club's entry lies at index 1 behind a null, so a lookup that ignored the club's
            // +0xb9 would not find it.
            const std::uint64_t club = synthetic::lay_out_g1_club(
                m.writer, {.byte_b9 = 1, .nation_d8 = lay_out_nation(m, 3, {0, club_entry})});
            PersonSpec spec{.nation = own_nation, .byte_19 = c.byte_19};
            // Each word sets its own field of the spec, so the order of the words does not matter.
            for (const std::string& held : c.holds) {
                if (held == "team") spec.team = lay_out_team(m, club, 0);
                if (held == "other team") spec.team = lay_out_team(m, club, 0, 1);
                if (held == "job 1") spec.job = lay_out_job(m, lay_out_team(m, job_club, 0), 1);
                if (held == "job 2") spec.job = lay_out_job(m, lay_out_team(m, job_club, 0), 2);
                if (held == "job other") spec.job = lay_out_job(m, lay_out_team(m, job_club, 0, 1), 2);
                // This club has no nation, so club_nation_slot has nothing to give for it and the
                // lookup must go on past the job.
                if (held == "job club")
                    spec.job =
                        lay_out_job(m, lay_out_team(m, synthetic::lay_out_g1_club(m.writer, {}), 0), 2);
                if (held == "club") spec.present_club = club;
                if (held == "no nation") spec.nation = 0;
            }
            const synthetic::G1Person person = lay_out_person(m, spec);
            // The short words stand for addresses that exist only after the layout. Any other
            // text, such as "0x0" or a refusal, is compared as it is.
            const std::string expected = std::string(c.expected) == "job"      ? hex(job_entry)
                                         : std::string(c.expected) == "club"   ? hex(club_entry)
                                         : std::string(c.expected) == "first"  ? hex(first)
                                         : std::string(c.expected) == "second" ? hex(second)
                                                                               : c.expected;
            // The last argument false selects the route tested here. With true the lookup asks the
            // team club nation function instead, as a later test shows.
            EXPECT_EQ(outcome(person_nation_entry(m.memory, MODULE, person.sub_object, false)), expected)
                << c.what;
        }
    }
}

TEST(PersonNationEntry, RecognisesOnlyTheKnownPersonClass) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        // One slot at a time gets an unknown address while the others stay known, so each of them
        // is shown to take part in recognising the class.
        for (std::uint64_t slot : {0x228U, 0x3c0U, 0x4d8U, 0x230U, 0x1c8U, 0x4d0U}) {
            ScoreMemory m(build);
            const synthetic::G1Person person = lay_out_person(m, {.slots = {{slot, UNKNOWN_RVA}}});
            EXPECT_EQ(outcome(person_nation_entry(m.memory, MODULE, person.sub_object, false)), PERSON_CLASS)
                << hex(slot);
        }
    }
}

TEST(PersonNationEntry, WithTheTeamClubAsksTeamClubNation) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // An unknown slot 0x228 would be refused on the other route, so the answer below also
        // shows that the class is not checked when the flag is true.
        const synthetic::G1Person person = lay_out_person(m, {.slots = {{0x228, UNKNOWN_RVA}}});
        std::uint64_t asked = 0;
        // The installed function records the sub-object it is asked about, which shows that
        // person_nation_entry hands on its own argument, and returns a value that the layout does
        // not supply.
        const ScopedTeamClubNation answer([&](const reader::MemorySource&, std::uint64_t sub_object,
                                              std::uint64_t) -> Ported<std::uint64_t> {
            asked = sub_object;
            return 0x1234;
        });
        EXPECT_EQ(outcome(person_nation_entry(m.memory, MODULE, person.sub_object, true)), "0x1234");
        EXPECT_EQ(asked, person.sub_object);
    }
}

// -------------------------------------------------------------------------------------------------------
// The person evaluator's rejoin entries

TEST(RejoinEntries, RefuseForThePresentClubAndOtherwiseAskTheirTermWithIt) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // The last coordinate read is 0.0, which skips the distance and gives a number instead of
        // the HAVERSINE refusal.
        const CityWorld world = lay_out_city_world(m, {.coordinates = {1.5F, 2.5F, 3.5F, 0.0F}});
        EvalContext context = world.context;

        // The person's present club is the evaluated club itself, so there is no move to judge and
        // both entries refuse.
        context.person = lay_out_person(m, {.present_club = world.context.club}).person;
        EXPECT_EQ(outcome(city_rejoin_entry(m.memory, context, 0)), "rejoin path");
        EXPECT_EQ(outcome(competition_rejoin_entry(m.memory, context, 0)), "rejoin path");

        // A person of the club's nation who is with the other club now: the move between the two cities.
        context.person =
            lay_out_person(m,
                           {.nation = world.nation, .byte_51 = 5, .byte_54 = -3, .present_club = world.other})
                .person;
        // The present club takes the place of the other club: s is 152 again, and 0 - 1000 * (4000
        // - 152) is -3848000.
        EXPECT_EQ(outcome(city_rejoin_entry(m.memory, context, 0)), "-3848000");
        // The club's competition has no season: the gate keeps the score.
        EXPECT_EQ(outcome(competition_rejoin_entry(m.memory, context, 7)), "7");
        EXPECT_EQ(outcome(competition_rejoin_entry(m.memory, context, -100'001)), "-100001");
    }
}

} // namespace
} // namespace tessary::interest27::native::club_city_nationality_test
