/*
 * Builds a small save by hand and pins which clubs query_club_directory returns, in what order and
 * with which figures. SetUp writes seven clubs before each fixture test, and several tests send a
 * query through ids(), which keeps just the row ids, so that one comparison checks both membership
 * and order. Others call the query directly to look at names, averages, totals or the limit. Since
 * the fixture tests share the same clubs, changing a player count, ability or reputation in SetUp
 * can move the expected lists of several tests at once. The last test fills a world of its own to
 * overflow a page.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/club_directory.hpp"

namespace tessary::db::queries {
namespace {

using testing::ClubWorld;
using testing::PlayerSpec;

constexpr std::int64_t PREMIER = 10, LIGUE = 20;

// Senior clubs of distinct average ability (150, 140, ... 100) and reputations, a club one player short,
// a mixed club of seven men and one woman, and an affiliate larger than any of them.
class ClubDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        world.nation(1, "England");
        world.nation(2, "France");
        world.league(PREMIER, "Premier League", 1, 9000);
        world.league(LIGUE, "Ligue 1", 2, 7000);
        world.club(100, "Alpha FC", PREMIER, 1);
        world.club(101, "Fc Bravo", PREMIER, 1);
        world.club(102, "fc charlie", PREMIER, 1);
        world.club(103, "Delta", PREMIER, 1);
        // The last argument makes Alpha FC (100) the parent. Ten players of ability 160 would top
        // the default order, so leaving 104 out of the results must come from its parent link, not
        // from its size.
        world.club(104, "Alpha Reserves", PREMIER, 1, 100);
        world.club(105, "Étoile", LIGUE, 2);
        world.club(106, "Etoile", LIGUE, 2);
        world.players(
            8, {.club = 100, .competition = PREMIER, .ca = 150, .value = 1000000, .club_reputation = 5000});
        world.players(8, {.club = 101, .competition = PREMIER, .ca = 140, .club_reputation = 7000});
        // Seven men here and one woman below make eight players without a sex filter but seven
        // with sex = 1, so the club drops out of the men's list. It has no reputation, which puts
        // it last under scout fog.
        world.players(7, {.club = 102, .competition = PREMIER, .ca = 130});
        world.player({.club = 102, .competition = PREMIER, .sex = 0, .ca = 130});
        // One player short of eight. With a reputation of 9000 the club would rank above Fc Bravo
        // (7000) under scout fog if the minimum were not applied there too.
        world.players(7, {.club = 103, .competition = PREMIER, .ca = 120, .club_reputation = 9000});
        world.players(10, {.club = 104, .competition = PREMIER, .ca = 160, .club_reputation = 9500});
        world.players(8, {.club = 105, .competition = LIGUE, .sex = 0, .ca = 110, .club_reputation = 6000});
        // The squad is split five to three between two competitions: it reaches eight players only
        // when both parts are counted, and the larger part decides the league name.
        world.players(5, {.club = 106, .competition = LIGUE, .ca = 100, .club_reputation = 6500});
        world.players(3, {.club = 106, .competition = PREMIER, .ca = 100, .club_reputation = 6500});
        // The calls above only queue players, so this has to follow the last of them.
        world.write_players();
        world.set("club", 100,
                  "balance = -1000, transfer_revenue_pct = 50, wage_bill = 60000, transfer_budget = 3000000, "
                  "wage_budget = 90000, max_wage = 20000, training_facilities = 15, youth_facilities = 14, "
                  "corporate_facilities = 13");
        // A transfer budget read before its percentage was: it fails its rule.
        world.set("club", 101, "transfer_budget = 8000000, training_facilities = 20");
        world.set("club", 105, "balance = 0");
        // 25 is above the facility scale and therefore reads as unknown in the filter and sort
        // tests.
        world.set("club", 106, "balance = 500, training_facilities = 25");
    }

    // Returns the row ids in page order. The function returns a value, so it can't use ASSERT
    // macros: a failed query is recorded by EXPECT and yields an empty list, which the guard below
    // keeps from touching a missing page.
    std::vector<std::int64_t> ids(const ClubDirQuery& query) {
        auto page = query_club_directory(world.db(), query);
        EXPECT_TRUE(page) << page.error();
        std::vector<std::int64_t> out;
        if (page)
            for (const auto& row : page->rows)
                out.push_back(row.id);
        return out;
    }

    ClubWorld world;
};

using Ids = std::vector<std::int64_t>;

TEST_F(ClubDirectory, ListsSeniorClubsOfEightCountedPlayersByAverageAbility) {
    EXPECT_EQ(ids({}), (Ids{100, 101, 102, 105, 106}));
    // Club 102 drops out because one of its eight players is a woman; counting is done after the
    // sex filter.
    EXPECT_EQ(ids({.sex = 1}), (Ids{100, 101, 106}));
    EXPECT_EQ(ids({.sex = 0}), (Ids{105}));
}

TEST_F(ClubDirectory, AnswersTheRowWithItsFiguresThroughTheSanityRules) {
    // "alpha" also matches Alpha Reserves, so the single row shows that a name search does not
    // bring affiliates back. The total value is 8 players at 1000000 each, and the transfer budget
    // passes because the percentage (50) and wage bill (60000) stored beside it are plausible.
    auto page = query_club_directory(world.db(), {.q = "alpha"});
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->rows.size(), 1u);
    EXPECT_EQ(page->rows[0], (ClubDirRow{.id = 100,
                                         .name = "Alpha FC",
                                         .league_name = "Premier League",
                                         .players = 8,
                                         .avg_ca = 150.0,
                                         .total_value = 8000000,
                                         .balance = -1000,
                                         .transfer_budget = 3000000,
                                         .wage_budget = 90000,
                                         .max_wage = 20000,
                                         .training_facilities = 15,
                                         .youth_facilities = 14,
                                         .corporate_facilities = 13}));
    EXPECT_EQ(page->total, 1);
    EXPECT_EQ(page->limit, 100u);
}

TEST_F(ClubDirectory, NamesTheCompetitionMostOfTheCountedPlayersPlayIn) {
    auto page = query_club_directory(world.db(), {.q = "Etoile"});
    ASSERT_TRUE(page) << page.error();
    ASSERT_EQ(page->rows.size(), 1u);
    EXPECT_EQ(page->rows[0].league_name, "Ligue 1");
}

// LIKE in SQLite folds case for ASCII letters alone: "fc" finds "Alpha FC", but "ét" does not find
// "Étoile". Blanks around the text are dropped, a blank query filters nothing, and "_" still works
// as a wildcard, so "a_p" matches the "Alp" of "Alpha FC".
TEST_F(ClubDirectory, MatchesTheTrimmedNameWithLikesCaseRule) {
    struct Case {
        std::string q;
        Ids expected;
    };
    for (const Case& c : std::vector<Case>{
             {"fc", {100, 101, 102}},
             {"  fc \t", {100, 101, 102}},
             {"   ", {100, 101, 102, 105, 106}},
             {"Ét", {105}},
             {"ét", {}},
             {"Et", {106}},
             {"a_p ", {100}},
         }) {
        SCOPED_TRACE(c.q);
        EXPECT_EQ(ids({.q = c.q}), c.expected);
    }
}

TEST_F(ClubDirectory, ACompetitionListsItsClubsByNameWhereOnePlayerOfTheSexPlaysInIt) {
    // Name order puts Etoile (106) before Étoile (105) although 105 has the higher average
    // ability. Unlike the name search, the competition name must match in case, as "ligue 1" below
    // finds nothing.
    EXPECT_EQ(ids({.competition = "Ligue 1"}), (Ids{106, 105}));
    EXPECT_EQ(ids({.competition = " Ligue 1 "}), (Ids{106, 105}));
    EXPECT_EQ(ids({.sex = 0, .competition = "Ligue 1"}), (Ids{105}));
    EXPECT_EQ(ids({.competition = "ligue 1"}), (Ids{}));
    // Three of Etoile's players play in the Premier League.
    EXPECT_EQ(ids({.competition = "Premier League"}), (Ids{100, 106, 101, 102}));
    // A blank competition counts as none, which also brings back the order by ability.
    EXPECT_EQ(ids({.competition = "  "}), (Ids{100, 101, 102, 105, 106}));
}

TEST_F(ClubDirectory, UnderScoutFogHasNoAveragesAndRanksByReputation) {
    auto page = query_club_directory(world.db(), {.scout_fog = true});
    ASSERT_TRUE(page) << page.error();
    Ids order;
    for (const auto& row : page->rows) {
        order.push_back(row.id);
        EXPECT_EQ(row.avg_ca, std::nullopt) << row.name;
    }
    // Reputations run 7000, 6500, 6000, 5000, and club 102 with none comes last.
    EXPECT_EQ(order, (Ids{101, 106, 105, 100, 102}));
}

// An unknown or rejected figure meets neither a lower nor an upper limit. Club 101 has a stored
// transfer budget of 8000000 but no percentage, so even a minimum of 0 leaves it out, and the 25
// of club 106 does not count as training from 21.
TEST_F(ClubDirectory, LimitsHoldOnlyForFiguresThatPassTheirRule) {
    struct Case {
        const char* name;
        ClubDirFilter filter;
        Ids expected;
    };
    for (const Case& c : std::vector<Case>{
             {"transfer budget from 0", {.transfer_budget_min = 0}, {100}},
             {"balance at most 0", {.balance_max = 0}, {100, 105}},
             {"balance from 0", {.balance_min = 0}, {105, 106}},
             {"training from 21", {.training_facilities_min = 21}, {}},
             {"training from 20", {.training_facilities_min = 20}, {101}},
             {"max wage up to 20000", {.max_wage_max = 20000}, {100}},
             {"wage budget from 90001", {.wage_budget_min = 90001}, {}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids({.filter = c.filter}), c.expected);
    }
}

TEST_F(ClubDirectory, SortsByAFigureWithUnknownsLastAndTiesByNameWithoutCase) {
    EXPECT_EQ(ids({.filter = {.sort = "balance"}}), (Ids{106, 105, 100, 101, 102}));
    // 101 has 20 and 100 has 15; the 25 of 106 is rejected, so it ties with 102 and 105 as
    // unknown. Those three go by name: Etoile, fc charlie, then Étoile, whose accented letter
    // sorts after the ASCII ones.
    EXPECT_EQ(ids({.filter = {.sort = "training_facilities"}}), (Ids{101, 100, 106, 102, 105}));
    // A figure the table does not sort by leaves the default order.
    for (const char* key : {"avg_ca", "players", "total_value", "name", "BALANCE"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ids({.filter = {.sort = key}}), (Ids{100, 101, 102, 105, 106}));
    }
}

TEST(ClubDirectoryLimits, ACompetitionListsFourHundredClubsAndTheTotalCountsBeyondThePage) {
    ClubWorld world;
    world.nation(1, "England");
    world.league(PREMIER, "Premier League", 1);
    // One club more than the 400 asked for below. Alternating "club" and "Club" exposes a
    // case-sensitive sort, which would list the capitalised names first instead of 000, 001, 002.
    for (int i = 0; i < 401; ++i) {
        world.club(1000 + i, fmt::format("{} {:03}", i % 2 ? "Club" : "club", i), PREMIER, 1);
        world.players(8, {.club = 1000 + i, .competition = PREMIER, .ca = 50 + i % 100});
    }
    world.write_players();

    auto by_competition = query_club_directory(world.db(), {.competition = "Premier League", .limit = 400});
    ASSERT_TRUE(by_competition) << by_competition.error();
    ASSERT_EQ(by_competition->rows.size(), 400u);
    EXPECT_EQ(by_competition->rows.front().name, "club 000");
    EXPECT_EQ(by_competition->rows[1].name, "Club 001");
    EXPECT_EQ(by_competition->rows.back().name, "Club 399");

    auto plain = query_club_directory(world.db(), {});
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->rows.size(), 100u);
    // Without counted the total is just the number of rows on the page, here the default limit of
    // 100; with counted = true below it covers all 401 matches.
    EXPECT_EQ(plain->total, 100);

    auto counted = query_club_directory(world.db(), {.limit = 200, .counted = true});
    ASSERT_TRUE(counted) << counted.error();
    EXPECT_EQ(counted->rows.size(), 200u);
    EXPECT_EQ(counted->total, 401);
    EXPECT_EQ(counted->limit, 200u);
}

} // namespace
} // namespace tessary::db::queries
