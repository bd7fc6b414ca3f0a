/*
 * Checks the list of clubs picked out by a nation and an optional league: who is in it, in what
 * order, with which figures. SetUp builds one world for the tests, with clubs on either side of
 * each rule, such as affiliates, leagues without a row and clubs without players. A test hands its
 * query to rows or ids, which keep the answer's order, so an expected list of ids checks the
 * ranking too. With a league given, the nation plays no part; without one, the answer is the
 * nation's clubs whose league belongs to no nation.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/clubs_in_group.hpp"

namespace tessary::db::queries::clubs_in_group_test {
namespace {

using testing::ClubWorld;
using Ids = std::vector<std::int64_t>;

constexpr std::int64_t ENGLAND = 1, FRANCE = 2, WALES = 3;
// MISSING_LEAGUE gets no league row, so Exeter has a league id that leads nowhere.
constexpr std::int64_t PREMIER = 10, LIGUE = 20, FRIENDLIES = 40, MISSING_LEAGUE = 99;

class ClubsInGroup : public ::testing::Test {
protected:
    void SetUp() override {
        world.nation(ENGLAND, "England");
        world.nation(FRANCE, "France");
        world.nation(WALES, "Wales");
        world.league(PREMIER, "Premier League", ENGLAND);
        world.league(LIGUE, "Ligue 1", FRANCE);
        world.league(FRIENDLIES, "Friendlies", std::nullopt);
        world.club(200, "Arsenal", PREMIER, ENGLAND);
        world.club(201, "Bury", PREMIER, ENGLAND);
        world.club(202, "Cardiff", PREMIER, WALES);
        world.club(203, "Dover", std::nullopt, ENGLAND);
        world.club(204, "Exeter", MISSING_LEAGUE, ENGLAND);
        world.club(205, "Fleet", FRIENDLIES, ENGLAND);
        world.club(206, "Gwent", LIGUE, ENGLAND);
        world.club(207, "Arsenal B", PREMIER, ENGLAND, 200);
        // Hayes has no league either but gets no players, which keeps it out of England's list.
        world.club(208, "Hayes", std::nullopt, ENGLAND);
        world.player({.club = 200, .competition = PREMIER, .ca = 150, .club_reputation = 3000});
        world.players(2, {.club = 201, .competition = PREMIER, .sex = 0, .ca = 130, .club_reputation = 5000});
        // Cardiff's players are stored in another competition than the club's own.
        world.players(3, {.club = 202, .competition = LIGUE, .ca = 140, .club_reputation = 4000});
        world.players(2, {.club = 203, .ca = 120});
        world.players(2, {.club = 204, .ca = 110, .club_reputation = 2000});
        world.players(2, {.club = 205, .competition = FRIENDLIES, .ca = 100, .club_reputation = 2000});
        world.players(2, {.club = 206, .competition = LIGUE, .ca = 90});
        // The affiliate's ca of 160 is the highest here, so it would lead the Premier list if
        // affiliates were let in.
        world.players(9, {.club = 207, .competition = PREMIER, .ca = 160});
        world.write_players();
    }

    std::vector<ClubDirRow> rows(const ClubsInGroupQuery& query) {
        auto found = query_clubs_in_group(world.db(), query);
        // A failed query marks the test as failed and goes on with an empty list, so the callers
        // need no check of their own.
        EXPECT_TRUE(found) << found.error();
        return found ? *found : std::vector<ClubDirRow>{};
    }
    Ids ids(const ClubsInGroupQuery& query) {
        Ids out;
        for (const auto& row : rows(query))
            out.push_back(row.id);
        return out;
    }

    ClubWorld world;
};

TEST_F(ClubsInGroup, ACompetitionListsItsSeniorClubsWhateverTheNation) {
    // No nation has the id 999. It is spelled out as std::int64_t because a braced list in a
    // range-for must hold one type.
    for (std::int64_t nation : {ENGLAND, WALES, std::int64_t{999}}) {
        SCOPED_TRACE(nation);
        EXPECT_EQ(ids({.nation_id = nation, .league_id = PREMIER}), (Ids{200, 202, 201}));
    }
    // Bury's players are all of sex 0, so the filter leaves it without any and the club drops out.
    EXPECT_EQ(ids({.nation_id = ENGLAND, .league_id = PREMIER, .sex = 1}), (Ids{200, 202}));
}

TEST_F(ClubsInGroup, NamesEachClubsOwnCompetition) {
    auto found = rows({.nation_id = ENGLAND, .league_id = PREMIER});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[1].name, "Cardiff");
    EXPECT_EQ(found[1].league_name, "Premier League");
    EXPECT_EQ(found[0].players, 1);
    EXPECT_EQ(found[0].avg_ca, 150.0);
}

TEST_F(ClubsInGroup, TheNationsOtherClubsHaveNoCompetitionOfANation) {
    auto found = rows({.nation_id = ENGLAND});
    std::vector<std::optional<std::string>> leagues;
    Ids order;
    for (const auto& row : found) {
        order.push_back(row.id);
        leagues.push_back(row.league_name);
    }
    // No league, a league without a row, a league of no nation; not Gwent, whose league is French.
    EXPECT_EQ(order, (Ids{203, 204, 205}));
    EXPECT_EQ(leagues, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "Friendlies"}));
    EXPECT_EQ(ids({.nation_id = WALES}), (Ids{}));
}

TEST_F(ClubsInGroup, UnderScoutFogHasNoAveragesAndRanksByReputationThenName) {
    auto found = rows({.nation_id = ENGLAND, .scout_fog = true});
    Ids order;
    for (const auto& row : found) {
        order.push_back(row.id);
        EXPECT_EQ(row.avg_ca, std::nullopt);
    }
    // Exeter and Fleet share a reputation of 2000 and go by name; Dover's players were given none,
    // so it comes last.
    EXPECT_EQ(order, (Ids{204, 205, 203}));
    // Reputations of 5000, 4000 and 3000 reverse the order that a ca of 130, 140 and 150 gives
    // without the fog.
    EXPECT_EQ(ids({.nation_id = ENGLAND, .league_id = PREMIER, .scout_fog = true}), (Ids{201, 202, 200}));
}

TEST_F(ClubsInGroup, StopsAtTheLimit) {
    EXPECT_EQ(ids({.nation_id = ENGLAND, .league_id = PREMIER, .limit = 2}), (Ids{200, 202}));
}

} // namespace
} // namespace tessary::db::queries::clubs_in_group_test
