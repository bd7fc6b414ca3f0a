/*
 * Checks three views of competitions: the directory, the groups of one nation and the plain list
 * of names. They count differently, and SetUp is built to tell them apart: the directory goes by
 * the competition stored with the players and counts affiliates, while the groups go by the league
 * of a nation's senior clubs and gather the rest under "Other clubs". Each test calls one view
 * through a helper that reports a failed query and returns an empty answer, and compares whole
 * rows, so order and counts are checked together.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/competitions.hpp"

namespace tessary::db::queries {
namespace {

using testing::ClubWorld;
using testing::PlayerSpec;
using Rows = std::vector<CompetitionRow>;

constexpr std::int64_t ENGLAND = 1, SPAIN = 2, WALES = 3, ANDORRA = 4;

class Competitions : public ::testing::Test {
protected:
    void SetUp() override {
        world.nation(ENGLAND, "England");
        world.nation(SPAIN, "Spain");
        world.nation(WALES, "Wales");
        world.nation(ANDORRA, "Andorra");
        world.league(10, "Premier League", ENGLAND, 9000);
        world.league(11, "Championship", ENGLAND, 6000);
        world.league(16, "Women's League", ENGLAND, 4000);
        world.league(12, "Alpha League", SPAIN, 5000);
        // "Cup League" sits between cases: compared byte by byte, "beta league" would come after
        // it, since small letters follow capitals.
        world.league(13, "beta league", SPAIN, 5000);
        world.league(14, "Cup League", SPAIN, 5000);
        world.league(15, "Unrated", SPAIN);
        // Two leagues share one name but differ in id and reputation. The directory keeps them
        // apart, the list joins them.
        world.league(30, "Regional League", WALES, 1000);
        world.league(31, "Regional League", WALES, 900);
        world.league(40, "Friendlies", std::nullopt);

        world.club(100, "Arsenal", 10, ENGLAND);
        world.club(101, "Arsenal U21", 10, ENGLAND, 100);
        world.club(102, "Brentford", 10, ENGLAND);
        world.club(110, "Coventry", 11, ENGLAND);
        world.club(160, "Durham", 16, ENGLAND);
        // The next three clubs are England's other clubs, each for its own reason: no league, a
        // league id without a row, and a league that belongs to no nation.
        world.club(170, "Eastleigh", std::nullopt, ENGLAND);
        world.club(171, "Fylde", 99, ENGLAND);
        world.club(172, "Gateshead", 40, ENGLAND);
        world.club(173, "Eastleigh B", std::nullopt, ENGLAND, 170);
        world.club(120, "Almeria", 12, SPAIN);
        world.club(130, "Betis", 13, SPAIN);
        world.club(140, "Cadiz", 14, SPAIN);
        for (std::int64_t id : {300, 301})
            world.club(id, fmt::format("Welsh {}", id), 30, WALES);
        for (std::int64_t id : {310, 311})
            world.club(id, fmt::format("Welsh {}", id), 31, WALES);
        world.club(400, "Santa Coloma", std::nullopt, ANDORRA);

        world.players(8, {.club = 100, .competition = 10});
        world.players(2, {.club = 101, .competition = 10});
        world.players(2, {.club = 102, .competition = 10});
        // Coventry has one player of each sex, so its league stays in the answer for either
        // filter.
        world.player({.club = 110, .competition = 11, .sex = 0});
        world.player({.club = 110, .competition = 11, .sex = 1});
        world.players(2, {.club = 160, .competition = 16, .sex = 0});
        world.player({.club = 170});
        world.player({.club = 171, .sex = 0});
        world.player({.club = 172, .competition = 40});
        world.player({.club = 173});
        world.player({.club = 120, .competition = 12});
        world.player({.club = 130, .competition = 13});
        world.player({.club = 140, .competition = 14});
        // Players of a competition without a club.
        world.players(2, {.competition = 15});
        // Clubs below 310 play in league 30 and the others in 31, which gives each of the two
        // leagues of one name two clubs.
        for (std::int64_t id : {300, 301, 310, 311})
            world.player({.club = id, .competition = id < 310 ? 30 : 31});
        world.player({.club = 400});
        world.write_players();
    }

    Rows directory(std::optional<std::int64_t> sex) {
        auto rows = query_competition_directory(world.db(), sex);
        EXPECT_TRUE(rows) << rows.error();
        return rows ? *rows : Rows{};
    }
    Rows groups(std::int64_t nation, std::optional<std::int64_t> sex) {
        auto rows = query_competition_groups(world.db(), nation, sex);
        EXPECT_TRUE(rows) << rows.error();
        return rows ? *rows : Rows{};
    }
    std::vector<std::string> list(std::optional<std::int64_t> sex) {
        auto names = list_competitions(world.db(), sex);
        EXPECT_TRUE(names) << names.error();
        return names ? *names : std::vector<std::string>{};
    }

    ClubWorld world;
};

CompetitionRow row(std::int64_t id, std::string name, std::optional<std::int64_t> reputation,
                   std::int64_t clubs) {
    return {.id = id, .name = std::move(name), .reputation = reputation, .clubs = clubs};
}
// The row for the clubs outside a nation's leagues has no id and no reputation; the tests expect
// it last, and not at all when it would count nothing.
CompetitionRow other_clubs(std::int64_t clubs) {
    return {.id = std::nullopt, .name = "Other clubs", .reputation = std::nullopt, .clubs = clubs};
}

TEST_F(Competitions, TheDirectoryRanksCompetitionsWithPlayersAndCountsTheirPlayersClubs) {
    // The Premier League counts 3 clubs because the affiliate's players carry its competition too.
    // Unrated is listed with 0 clubs, as its two players have none. Competitions without a
    // reputation come last, by name.
    EXPECT_EQ(directory(std::nullopt), (Rows{
                                           row(10, "Premier League", 9000, 3),
                                           row(11, "Championship", 6000, 1),
                                           row(12, "Alpha League", 5000, 1),
                                           row(13, "beta league", 5000, 1),
                                           row(14, "Cup League", 5000, 1),
                                           row(16, "Women's League", 4000, 1),
                                           row(30, "Regional League", 1000, 2),
                                           row(31, "Regional League", 900, 2),
                                           row(40, "Friendlies", std::nullopt, 1),
                                           row(15, "Unrated", std::nullopt, 0),
                                       }));
    // Fylde's player is of sex 0 as well but has no competition, so she adds no row here.
    EXPECT_EQ(directory(0), (Rows{row(11, "Championship", 6000, 1), row(16, "Women's League", 4000, 1)}));
}

TEST_F(Competitions, ANationsGroupsCountItsSeniorClubsThenTheOtherClubs) {
    // Here the Premier League has 2 clubs, without Arsenal U21, and the other clubs are 170, 171
    // and 172, without the affiliate 173.
    EXPECT_EQ(groups(ENGLAND, std::nullopt),
              (Rows{row(10, "Premier League", 9000, 2), row(11, "Championship", 6000, 1),
                    row(16, "Women's League", 4000, 1), other_clubs(3)}));
    // The Women's League has no player of sex 1 and drops out, and Fylde, with its one player of
    // sex 0, leaves the other clubs at 2.
    EXPECT_EQ(groups(ENGLAND, 1),
              (Rows{row(10, "Premier League", 9000, 2), row(11, "Championship", 6000, 1), other_clubs(2)}));
    EXPECT_EQ(groups(ENGLAND, 0),
              (Rows{row(11, "Championship", 6000, 1), row(16, "Women's League", 4000, 1), other_clubs(1)}));
}

TEST_F(Competitions, GroupsOfEqualReputationGoByNameWithoutCaseAndEmptyOnesDrop) {
    // Unrated is a Spanish league too, but no club plays in it, so it gives no group; nor is there
    // a row for other clubs, as Spain has none.
    EXPECT_EQ(groups(SPAIN, std::nullopt),
              (Rows{row(12, "Alpha League", 5000, 1), row(13, "beta league", 5000, 1),
                    row(14, "Cup League", 5000, 1)}));
    EXPECT_EQ(groups(ANDORRA, std::nullopt), (Rows{other_clubs(1)}));
    // A nation that does not exist gives an empty answer, not an error.
    EXPECT_EQ(groups(999, std::nullopt), (Rows{}));
}

TEST_F(Competitions, TheListTakesCompetitionsOfOneNameAsOne) {
    // Taken together, the two leagues named "Regional League" have four clubs with players, and
    // the name appears once.
    EXPECT_EQ(list(std::nullopt), (std::vector<std::string>{"Premier League", "Regional League"}));
    EXPECT_EQ(list(0), (std::vector<std::string>{}));
    // Five players of sex 0 from three clubs now carry competition 40, although clubs 171 and 170
    // do not belong to that league.
    world.players(3, {.club = 172, .competition = 40, .sex = 0});
    world.player({.club = 171, .competition = 40, .sex = 0});
    world.player({.club = 170, .competition = 40, .sex = 0});
    // This brings the Women's League to three players of sex 0, all from one club, and it still
    // stays off the list.
    world.player({.club = 160, .competition = 16, .sex = 0});
    // SetUp has already written its players, so those added here need a write of their own before
    // the query.
    world.write_players();
    EXPECT_EQ(list(0), (std::vector<std::string>{"Friendlies"}));
}

} // namespace
} // namespace tessary::db::queries
