/*
 * Checks the SQL fragments that turn implausible club figures into NULL, by running each one in a
 * SELECT over a small save. Rule tests hand expect_cases a fragment and a list of column
 * assignments, and it compares the text of the single value read back after each step. The
 * fragments refer to the club table by the alias c, and the squad value sum also needs players
 * joined as p, so the queries here must keep those aliases. The last two tests build their own
 * worlds, because they read several columns or several clubs.
 */
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "club_world.hpp"
#include "db/queries/club_sanity.hpp"

namespace tessary::db::queries {
namespace {

using testing::ClubWorld;
using testing::PlayerSpec;
using testing::query_rows;
using testing::query_value;
using testing::Rows;

struct Case {
    std::string_view figures; // the club's columns, as assignments
    std::string_view expected;
};

// Each case sets the club's figures and reads the fragment over that one club.
void expect_cases(std::string_view fragment, const std::vector<Case>& cases) {
    ClubWorld world;
    world.club(1, "Plymouth", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figures);
        world.set("club", 1, c.figures);
        EXPECT_EQ(query_value(world.db(), fmt::format("SELECT {} FROM club c WHERE c.id = 1", fragment)),
                  c.expected);
    }
}

TEST(ClubSanityRules, TransferBudgetNeedsAPercentageARealWageBillAndNoEmptyPattern) {
    expect_cases(
        TRANSFER_BUDGET_CASE,
        {
            {"transfer_revenue_pct = NULL, wage_budget = 90000, wage_bill = 60000, "
             "transfer_budget = 2000000",
             "NULL"},
            {"transfer_revenue_pct = 50, wage_budget = 90000, wage_bill = NULL, transfer_budget = 2000000",
             "2000000"},
            {"transfer_revenue_pct = 0, wage_budget = 0, wage_bill = 0, transfer_budget = 5000000", "NULL"},
            {"transfer_revenue_pct = 0, wage_budget = 0, wage_bill = NULL, transfer_budget = 5000000",
             "5000000"},
            {"transfer_revenue_pct = 0, wage_budget = NULL, wage_bill = 0, transfer_budget = 5000000",
             "5000000"},
            {"transfer_revenue_pct = 0, wage_budget = 0, wage_bill = 0, transfer_budget = 0", "0"},
            {"transfer_revenue_pct = 50, wage_budget = 90000, wage_bill = 5, transfer_budget = 2000000",
             "NULL"},
            {"wage_bill = 9", "NULL"},
            {"wage_bill = 10", "2000000"},
            {"wage_bill = 0", "2000000"},
            {"wage_bill = 805306367", "2000000"},
            {"wage_bill = 805306368", "NULL"},
            {"wage_bill = -1", "NULL"},
            {"wage_bill = 60000, transfer_revenue_pct = 100", "2000000"},
            {"transfer_revenue_pct = 101", "NULL"},
            {"transfer_revenue_pct = -1", "NULL"},
            {"transfer_revenue_pct = 50, transfer_budget = NULL", "NULL"},
            {"transfer_budget = -300", "-300"},
        });
}

// Both sides of each bound are tried: 9 fails and 10 passes, 805306367 passes and 805306368 fails.
// Zero is accepted separately although it lies below 10. The transfer budget test above uses the
// same bounds for the wage bill.
TEST(ClubSanityRules, WagesAreZeroOrBetweenTenAndTheFirstImplausibleAmount) {
    std::vector<Case> max_wage{{"max_wage = 0", "0"},
                               {"max_wage = 9", "NULL"},
                               {"max_wage = 10", "10"},
                               {"max_wage = 805306367", "805306367"},
                               {"max_wage = 805306368", "NULL"},
                               {"max_wage = -1", "NULL"},
                               {"max_wage = NULL", "NULL"}};
    expect_cases(MAX_WAGE_CASE, max_wage);
    std::vector<Case> wage_bill{{"wage_bill = 0", "0"},
                                {"wage_bill = 9", "NULL"},
                                {"wage_bill = 10", "10"},
                                {"wage_bill = 805306367", "805306367"},
                                {"wage_bill = 805306368", "NULL"},
                                {"wage_bill = -1", "NULL"},
                                {"wage_bill = NULL", "NULL"}};
    expect_cases(WAGE_BILL_CASE, wage_bill);
}

TEST(ClubSanityRules, FacilitiesLieOnTheScaleOfNoughtToTwenty) {
    for (std::string_view column : {"training_facilities", "youth_facilities", "corporate_facilities"}) {
        SCOPED_TRACE(column);
        std::string_view fragment = column == "training_facilities" ? TRAINING_FACILITIES_CASE
                                    : column == "youth_facilities"  ? YOUTH_FACILITIES_CASE
                                                                    : CORPORATE_FACILITIES_CASE;
        // A Case holds string views, so the formatted texts need an owner that outlives them. The
        // vector is filled completely before a view is taken, since growing it could move the
        // strings.
        std::vector<std::string> figures;
        for (std::string_view level : {"20", "21", "0", "-1", "NULL"})
            figures.push_back(fmt::format("{} = {}", column, level));
        expect_cases(fragment, {{figures[0], "20"},
                                {figures[1], "NULL"},
                                {figures[2], "0"},
                                {figures[3], "NULL"},
                                {figures[4], "NULL"}});
    }
}

// Pins the column order that a reader by position depends on: balance, transfer budget, wage
// budget, maximum wage, then training, youth and corporate facilities. The wage budget of -7 comes
// through unchanged, while youth facilities of 21 turn NULL. The percentage and wage bill are set
// just so that the transfer budget passes its rule.
TEST(ClubSanityRules, FinanceColumnsComeInRowOrderWithBalanceAndWageBudgetAsStored) {
    ClubWorld world;
    world.club(1, "Plymouth", std::nullopt);
    world.set("club", 1,
              "balance = -4000000, transfer_budget = 1500000, transfer_revenue_pct = 40, wage_budget = -7, "
              "wage_bill = 80000, max_wage = 12000, training_facilities = 14, youth_facilities = 21, "
              "corporate_facilities = 3");
    EXPECT_EQ(query_rows(world.db(), fmt::format("SELECT {} FROM club c", CLUB_FINANCE_COLUMNS)),
              (Rows{{"-4000000", "1500000", "-7", "12000", "14", "NULL", "3"}}));
}

// A player at 300000000 counts as not for sale and is valued at the mean of the other known
// values. In the first case that mean is 1500000, giving 3000000 + 1500000 = 4500000, and the
// player without a value adds nothing. In the second, 3 + 1.5 comes out as the whole number 4.
// With no ordinary value to average, the sum is 0 rather than NULL.
TEST(ClubSanityRules, SquadValueCountsPlayersNotForSaleAtTheMeanKnownValue) {
    struct SquadCase {
        std::vector<std::optional<std::int64_t>> values;
        std::string_view expected;
    };
    const std::vector<SquadCase> cases{
        {{1000000, 2000000, 300000000, std::nullopt}, "4500000"},
        {{1, 2, 300000000}, "4"},
        {{300000000, 300000000}, "0"},
        {{std::nullopt}, "0"},
    };
    ClubWorld world;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Club ids are the case index plus one, matching the i + 1 in the query below. All squads
        // sit in the same database, so a sum that strayed beyond its club would show.
        world.club(static_cast<std::int64_t>(i) + 1, fmt::format("Club {}", i), std::nullopt);
        for (auto value : cases[i].values)
            world.player(PlayerSpec{.club = static_cast<std::int64_t>(i) + 1, .value = value});
    }
    world.write_players();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(
            query_value(world.db(),
                        fmt::format("SELECT {} FROM club c JOIN player p ON p.native_club_id = c.id WHERE "
                                    "c.id = {}",
                                    SQUAD_VALUE_SUM, i + 1)),
            cases[i].expected);
    }
}

} // namespace
} // namespace tessary::db::queries
