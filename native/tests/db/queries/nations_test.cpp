/*
 * Checks the nation queries: the directory with its ranking and filters, the grouping of clubs by
 * nation, and the plain list of nations. The Nations fixture fills one world whose numbers are
 * chosen so that the rules of strength can be told apart; directory and names run the query on it.
 * The club grouping builds a world of its own. Several expectations hang on the same players, so a
 * change in SetUp can move counts, averages and strengths together.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/nations.hpp"

namespace tessary::db::queries {
namespace {

using testing::ClubWorld;
using testing::PlayerSpec;

constexpr std::int64_t ENGLAND = 1, FRANCE = 2, GERMANY = 3, SPAIN = 4, ITALY = 5, NORWAY = 6, CHILE = 7,
                       SWEDEN = 8;

// Strengths: England by its reputation (9000); Germany, whose reputation is off the scale, by its players'
// competitions (5000); France by its 25 best players' competition (4000, or 4160 under fog, where a weaker
// player in a stronger competition takes a place); spain by reputation (4000, fewer players than France);
// Norway (women only) 3000; Italy, without abilities or reputation, none.
class Nations : public ::testing::Test {
protected:
    void SetUp() override {
        world.nation(ENGLAND, "England", 9000);
        world.nation(FRANCE, "France");
        world.nation(GERMANY, "Germany", 20000);
        world.nation(SPAIN, "spain", 4000);
        world.nation(ITALY, "Italy");
        world.nation(NORWAY, "Norway", 3000);
        // Chile has a reputation but gets no player, so neither the directory nor the list names
        // it.
        world.nation(CHILE, "Chile", 8000);
        world.nation(SWEDEN, "Sweden");
        world.league(50, "Ligue A", FRANCE, 4000);
        world.league(51, "Super League", FRANCE, 8000);
        world.league(52, "Elite", FRANCE, 10000);
        world.league(53, "Bundesliga", GERMANY, 5000);
        world.league(54, "Off Scale", GERMANY, 12000);
        world.league(55, "Friendlies", std::nullopt);

        world.player({.nation = ENGLAND, .ca = 150});
        world.player({.nation = ENGLAND, .ca = 160});
        // These 25 abilities, 101 to 125, are France's best, so without fog the places go to
        // competition 50 alone and the strength is 4000.
        for (int ca = 101; ca <= 125; ++ca)
            world.player({.nation = FRANCE, .competition = 50, .ca = ca});
        world.player({.nation = FRANCE, .competition = 51, .ca = 50});
        // No ability, so no place among the 25, fogged or not; a place would bring the 10000 of
        // its competition in.
        world.player({.nation = FRANCE, .competition = 52, .ca = std::nullopt});
        world.player({.nation = GERMANY, .competition = 53, .ca = 90});
        world.player({.nation = GERMANY, .competition = 53, .ca = 80});
        // Competition 999 has no row and 54 is off the scale, so only the two players at 5000
        // count for Germany's strength; all four count in its mean ability.
        world.player({.nation = GERMANY, .competition = 999, .ca = 85});
        world.player({.nation = GERMANY, .competition = 54, .ca = 70});
        world.players(3, {.nation = SPAIN, .ca = 60});
        world.players(2, {.nation = ITALY, .ca = std::nullopt});
        world.players(2, {.nation = NORWAY, .sex = 0, .ca = 60});
        world.player({.nation = SWEDEN, .sex = std::nullopt});
        world.write_players();
    }

    std::vector<NationDirRow> directory(const NationDirQuery& query) {
        auto rows = query_nation_directory(world.db(), query);
        EXPECT_TRUE(rows) << rows.error();
        return rows ? *rows : std::vector<NationDirRow>{};
    }
    std::vector<std::string> names(const NationDirQuery& query) {
        std::vector<std::string> out;
        for (const auto& row : directory(query))
            out.push_back(row.name);
        return out;
    }

    ClubWorld world;
};

using Names = std::vector<std::string>;

TEST_F(Nations, TheDirectoryRanksByReputationElseThePlayersCompetitionsThenByPlayers) {
    // France's mean is 2825 for 101 to 125 plus 50, over the 26 players with an ability; the 27th
    // counts in players only. Nations without a strength come last, Italy with two players before
    // Sweden with one.
    EXPECT_EQ(
        directory({}),
        (std::vector<NationDirRow>{
            {.id = ENGLAND, .name = "England", .players = 2, .avg_ca = 155.0, .strength = 9000.0},
            {.id = GERMANY, .name = "Germany", .players = 4, .avg_ca = 81.25, .strength = 5000.0},
            {.id = FRANCE, .name = "France", .players = 27, .avg_ca = 2875.0 / 26, .strength = 4000.0},
            {.id = SPAIN, .name = "spain", .players = 3, .avg_ca = 60.0, .strength = 4000.0},
            {.id = NORWAY, .name = "Norway", .players = 2, .avg_ca = 60.0, .strength = 3000.0},
            {.id = ITALY, .name = "Italy", .players = 2, .avg_ca = std::nullopt, .strength = std::nullopt},
            {.id = SWEDEN, .name = "Sweden", .players = 1, .avg_ca = 100.0, .strength = std::nullopt},
        }));
}

TEST_F(Nations, UnderScoutFogTheTwentyFiveComeFromTheMostReputedCompetitions) {
    auto rows = directory({.scout_fog = true});
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].name, "France");
    // One place goes to the player at 8000 and 24 to those at 4000: (8000 + 96000) / 25 = 4160.
    EXPECT_EQ(rows[2].strength, 4160.0);
    EXPECT_EQ(rows[3].name, "spain");
    for (const auto& row : rows)
        EXPECT_EQ(row.avg_ca, std::nullopt) << row.name;
}

TEST_F(Nations, TheDirectoryCountsOnlyTheSexGiven) {
    EXPECT_EQ(names({.sex = 0}), (Names{"Norway"}));
    // Sweden's one player has no known sex and is left out of both counts, unlike in the national
    // squad's filter.
    EXPECT_EQ(names({.sex = 1}), (Names{"England", "Germany", "France", "spain", "Italy"}));
}

TEST_F(Nations, TheDirectoryMatchesTheTrimmedTextWithLikesCaseRule) {
    EXPECT_EQ(names({.q = "  AN "}), (Names{"England", "Germany", "France"}));
    EXPECT_EQ(names({.q = "   "}).size(), 7u);
    // The underscore acts as LIKE's wildcard for one character, so S_ai finds the spai of spain.
    EXPECT_EQ(names({.q = "S_ai"}), (Names{"spain"}));
}

// A club counts once for the nation of its competition, else for its own: London goes to England
// by competition 60, Madrid to spain as Friendlies have no nation, Leeds to England as 999 has no
// row. London B, tied to club 10, Nowhere, without a nation, and Empty, without players, aren't
// counted.
TEST(NationGroups, PlaceEachSeniorClubInItsCompetitionsNationElseItsOwn) {
    ClubWorld world;
    for (auto [id, name] : {std::pair{ENGLAND, "England"},
                            {FRANCE, "France"},
                            {SPAIN, "spain"},
                            {NORWAY, "Norway"},
                            {SWEDEN, "Sweden"}})
        world.nation(id, name);
    world.league(60, "Premier League", ENGLAND);
    world.league(61, "Friendlies", std::nullopt);
    world.club(10, "London", 60, FRANCE);
    world.club(11, "Lyon", std::nullopt, FRANCE);
    world.club(12, "London B", 60, ENGLAND, 10);
    world.club(13, "Madrid", 61, SPAIN);
    world.club(14, "Nowhere", std::nullopt, std::nullopt);
    world.club(15, "Oslo", std::nullopt, NORWAY);
    world.club(16, "Leeds", 999, ENGLAND);
    world.club(17, "Malmo", std::nullopt, SWEDEN);
    world.club(18, "Empty", std::nullopt, SWEDEN);
    for (std::int64_t club : {10, 11, 12, 13, 14, 16, 17})
        world.players(2, {.club = club});
    world.player({.club = 15, .sex = 0});
    world.write_players();

    auto groups = [&](std::optional<std::int64_t> sex) {
        auto rows = query_nation_groups(world.db(), sex);
        EXPECT_TRUE(rows) << rows.error();
        return rows ? *rows : std::vector<NationGroup>{};
    };
    EXPECT_EQ(groups(std::nullopt), (std::vector<NationGroup>{{ENGLAND, "England", 2},
                                                              {FRANCE, "France", 1},
                                                              {NORWAY, "Norway", 1},
                                                              {SPAIN, "spain", 1},
                                                              {SWEDEN, "Sweden", 1}}));
    EXPECT_EQ(groups(0), (std::vector<NationGroup>{{NORWAY, "Norway", 1}}));
}

TEST_F(Nations, TheListNamesEveryNationWithPlayersInByteOrder) {
    auto list = list_nations(world.db());
    ASSERT_TRUE(list) << list.error();
    std::vector<std::string> listed;
    for (const auto& nation : *list)
        listed.push_back(nation.name);
    // Bytes put capitals before small letters, so spain follows Sweden here, while the groups
    // above ignore case.
    EXPECT_EQ(listed, (Names{"England", "France", "Germany", "Italy", "Norway", "Sweden", "spain"}));
}

} // namespace
} // namespace tessary::db::queries
