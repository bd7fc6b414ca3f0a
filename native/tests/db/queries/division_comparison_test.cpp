/*
 * Checks how a club is set against the senior clubs of its league: for each measure its value, its
 * rank from the lowest, the number of clubs ranked and their median. The first test feeds
 * division_metric a plain list of values; the others go through query_division_comparison on a
 * small league that SetUp builds so that each median can be worked out by hand. A club without a
 * value for a measure is left out of that measure alone, so the number ranked can differ from one
 * to the next.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/division_comparison.hpp"

namespace tessary::db::queries {
namespace {

using testing::ClubWorld;
using testing::PlayerSpec;

// UNLISTED_LEAGUE gets no league row; a club refers to it all the same.
constexpr std::int64_t PREMIER = 10, UNLISTED_LEAGUE = 77;
constexpr std::int64_t MILLION = 1000000;

TEST(DivisionMetric, RanksFromTheLowestValueWithTiesInListOrder) {
    // In order the values are 10, 12, 14 and 20, so club 3 is third, and the median of an even
    // count is the mean of the middle two, (12 + 14) / 2 = 13.
    std::vector<ClubValue> values{{1, 20.0}, {2, 10.0}, {3, 14.0}, {4, 12.0}};
    EXPECT_EQ(division_metric(values, 3),
              (DivisionMetric{.value = 14.0, .rank = 3, .of = 4, .median = 13.0}));
    EXPECT_EQ(division_metric(values, 2),
              (DivisionMetric{.value = 10.0, .rank = 1, .of = 4, .median = 13.0}));
    // Sorted, these are 3, 7, 7. Clubs 5 and 7 tie but do not share a rank: 5 stands first in the
    // list and gets rank 2, 7 gets rank 3.
    std::vector<ClubValue> ties{{5, 7.0}, {6, 3.0}, {7, 7.0}};
    EXPECT_EQ(division_metric(ties, 5), (DivisionMetric{.value = 7.0, .rank = 2, .of = 3, .median = 7.0}));
    EXPECT_EQ(division_metric(ties, 7), (DivisionMetric{.value = 7.0, .rank = 3, .of = 3, .median = 7.0}));
    // A club that is not in the list has no metric, and so neither has any club in an empty list.
    EXPECT_EQ(division_metric(ties, 8), std::nullopt);
    EXPECT_EQ(division_metric({}, 5), std::nullopt);
}

// Four senior clubs with squad values of 10, 12, 14 and 20 million, a fifth whose players all lack an age,
// an affiliate, a club without a league and one whose league has no row.
class DivisionComparisonQuery : public ::testing::Test {
protected:
    void SetUp() override {
        world.nation(1, "England");
        world.league(PREMIER, "Premier League", 1);
        for (std::int64_t id : {1, 2, 3, 4, 8})
            world.club(id, fmt::format("Club {}", id), PREMIER, 1);
        world.club(5, "Club 1 B", PREMIER, 1, 1);
        world.club(6, "Free Agents XI", std::nullopt, 1);
        world.club(7, "Lonely", UNLISTED_LEAGUE, 1);
        // Club 1's two players add up to a value of 10 million and a wage of 3000, with an average
        // age of 25.
        world.player({.club = 1, .value = 4 * MILLION, .wage = 1000, .age = 24});
        world.player({.club = 1, .value = 6 * MILLION, .wage = 2000, .age = 26});
        world.player({.club = 2, .value = 12 * MILLION, .wage = 5000, .age = 25});
        // Neither an age of 0 nor its value or wage counts.
        world.player({.club = 2, .value = 99 * MILLION, .wage = 9000, .age = 0});
        world.player({.club = 3, .value = 14 * MILLION, .wage = 3000, .age = 22});
        // The second player of club 3 has neither value nor wage: he leaves the sums at 14 million
        // and 3000, but his age counts.
        world.player({.club = 3, .value = std::nullopt, .wage = std::nullopt, .age = 22});
        world.player({.club = 4, .value = 20 * MILLION, .wage = 4000, .age = 30});
        world.player({.club = 8, .value = 50 * MILLION, .age = 0});
        // The affiliate's players, and its four staff below, would shift the medians if affiliates
        // were ranked.
        world.players(3, {.club = 5, .value = MILLION, .age = 19});
        world.player({.club = 7, .value = std::nullopt, .age = 31});
        world.write_players();
        // Ratings are set for some clubs only: club 2 gets none at all, and club 3 alone has the
        // three youth ratings.
        world.set("club", 1, "training_facilities = 10, corporate_facilities = 3");
        world.set("club", 3,
                  "training_facilities = 14, youth_facilities = 16, youth_coaching = 12, "
                  "youth_recruitment = 11, corporate_facilities = 9");
        world.set("club", 4, "training_facilities = 14");
        world.set("club", 8, "training_facilities = 5");
        world.staff_at(1, {101, 102});
        world.staff_at(3, {103});
        world.staff_at(4, {104, 105, 106});
        world.staff_at(5, {107, 108, 109, 110});
    }

    DivisionComparison compare(std::int64_t club) {
        auto comparison = query_division_comparison(world.db(), club);
        EXPECT_TRUE(comparison) << comparison.error();
        return comparison ? *comparison : DivisionComparison{};
    }

    ClubWorld world;
};

TEST_F(DivisionComparisonQuery, SetsAClubAgainstTheSeniorClubsOfItsLeague) {
    DivisionComparison third = compare(3);
    EXPECT_EQ(third.league_id, PREMIER);
    EXPECT_EQ(third.league_name, "Premier League");
    // Clubs 1, 2, 3, 4 and 8 count, the last one too, though its player without an age keeps it
    // out of the squad measures, which rank 4.
    EXPECT_EQ(third.clubs, 5);
    EXPECT_EQ(third.squad_value,
              (DivisionMetric{.value = 14.0 * MILLION, .rank = 3, .of = 4, .median = 13.0 * MILLION}));
    // The average ages are 22, 25, 25 and 30, so the median is 25.
    EXPECT_EQ(third.age, (DivisionMetric{.value = 22.0, .rank = 1, .of = 4, .median = 25.0}));
    // Wages are 3000 for clubs 1 and 3, then 4000 and 5000. Club 3 ranks second as the later of
    // the two equals, and the median is (3000 + 4000) / 2.
    EXPECT_EQ(third.wage_total, (DivisionMetric{.value = 3000.0, .rank = 2, .of = 4, .median = 3500.0}));
    // Training: 5, 10, 14 (club 3), 14 (club 4).
    EXPECT_EQ(third.training, (DivisionMetric{.value = 14.0, .rank = 3, .of = 4, .median = 12.0}));
    EXPECT_EQ(third.youth_facilities, (DivisionMetric{.value = 16.0, .rank = 1, .of = 1, .median = 16.0}));
    EXPECT_EQ(third.youth_coaching, (DivisionMetric{.value = 12.0, .rank = 1, .of = 1, .median = 12.0}));
    EXPECT_EQ(third.youth_recruitment, (DivisionMetric{.value = 11.0, .rank = 1, .of = 1, .median = 11.0}));
    // Only clubs 1 and 3 have this rating, 3 and 9, which gives a median of 6.
    EXPECT_EQ(third.corporate, (DivisionMetric{.value = 9.0, .rank = 2, .of = 2, .median = 6.0}));
    // Appointments 2, 1 and 3: the affiliate's four are not the league's.
    EXPECT_EQ(third.staff_count, (DivisionMetric{.value = 1.0, .rank = 1, .of = 3, .median = 2.0}));
    EXPECT_EQ(compare(4).training, (DivisionMetric{.value = 14.0, .rank = 4, .of = 4, .median = 12.0}));
}

TEST_F(DivisionComparisonQuery, EqualValuesRankByClubId) {
    world.set("club", 2, "training_facilities = 10");
    // Training is now 5, 10, 10, 14, 14 for clubs 8, 1, 2, 3, 4, so the lower id takes rank 2 of
    // the two tens.
    EXPECT_EQ(compare(1).training->rank, 2u);
    EXPECT_EQ(compare(2).training->rank, 3u);
}

TEST_F(DivisionComparisonQuery, LeavesOutWhatAClubHasNoValueFor) {
    DivisionComparison second = compare(2);
    // The 99 million of the player aged 0 are not in the sum.
    EXPECT_EQ(second.squad_value->value, 12.0 * MILLION);
    EXPECT_EQ(second.training, std::nullopt);
    // A club with no appointments has no staff count, rather than a count of 0 that would rank
    // lowest.
    EXPECT_EQ(second.staff_count, std::nullopt);

    DivisionComparison ageless = compare(8);
    // The one player of club 8 has an age of 0, so even his 50 million give the club no squad
    // value; its rating is ranked all the same.
    EXPECT_EQ(ageless.age, std::nullopt);
    EXPECT_EQ(ageless.squad_value, std::nullopt);
    EXPECT_EQ(ageless.wage_total, std::nullopt);
    EXPECT_EQ(ageless.training, (DivisionMetric{.value = 5.0, .rank = 1, .of = 4, .median = 12.0}));
}

TEST_F(DivisionComparisonQuery, AnAffiliateGetsItsLeagueWithoutMetrics) {
    DivisionComparison affiliate = compare(5);
    EXPECT_EQ(affiliate.league_id, PREMIER);
    EXPECT_EQ(affiliate.league_name, "Premier League");
    // The count is of the league's senior clubs, so the affiliate that asks is not among the 5.
    EXPECT_EQ(affiliate.clubs, 5);
    for (const auto& metric : {affiliate.age, affiliate.squad_value, affiliate.wage_total, affiliate.training,
                               affiliate.youth_facilities, affiliate.youth_coaching,
                               affiliate.youth_recruitment, affiliate.corporate, affiliate.staff_count})
        EXPECT_EQ(metric, std::nullopt);
}

TEST_F(DivisionComparisonQuery, NoLeagueOrNoClubIsTheEmptyComparison) {
    // Club 6 exists but has no league, and 999 does not exist. Both are answers and not errors,
    // since compare would fail on an error.
    for (std::int64_t club : {6, 999}) {
        SCOPED_TRACE(club);
        DivisionComparison empty = compare(club);
        EXPECT_EQ(empty.league_id, std::nullopt);
        EXPECT_EQ(empty.league_name, std::nullopt);
        EXPECT_EQ(empty.clubs, 0);
        EXPECT_EQ(empty.squad_value, std::nullopt);
    }
}

TEST_F(DivisionComparisonQuery, ALeagueWithoutARowHasNoNameAndItsMetrics) {
    DivisionComparison lonely = compare(7);
    EXPECT_EQ(lonely.league_id, UNLISTED_LEAGUE);
    EXPECT_EQ(lonely.league_name, std::nullopt);
    EXPECT_EQ(lonely.clubs, 1);
    EXPECT_EQ(lonely.age, (DivisionMetric{.value = 31.0, .rank = 1, .of = 1, .median = 31.0}));
    // Values all unknown: a squad value of 0, still ranked.
    EXPECT_EQ(lonely.squad_value, (DivisionMetric{.value = 0.0, .rank = 1, .of = 1, .median = 0.0}));
}

TEST_F(DivisionComparisonQuery, SumsAValueOfThreeHundredMillionAsStored) {
    // Club 7 already has a player of unknown value, who adds nothing: 300 million and 1 million
    // make 301 million.
    world.player({.club = 7, .value = 300000000, .age = 20});
    world.player({.club = 7, .value = MILLION, .age = 20});
    world.write_players();
    EXPECT_EQ(compare(7).squad_value->value, 301.0 * MILLION);
}

TEST_F(DivisionComparisonQuery, FailsOnARatingStoredAsText) {
    // SQLite keeps text that is no number as text even in a numeric column, so the wrong type
    // reaches the reader.
    world.set("club", 4, "youth_coaching = 'good'");
    // Club 3 is asked about but the bad rating is club 4's: one unreadable row in the league fails
    // the whole comparison. The query is called directly because compare would count the error as
    // a test failure.
    auto comparison = query_division_comparison(world.db(), 3);
    ASSERT_FALSE(comparison);
    EXPECT_EQ(comparison.error(), "Invalid column type Text at index: 7, name: youth_coaching");
}

} // namespace
} // namespace tessary::db::queries
