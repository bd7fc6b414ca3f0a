/*
 * Checks how a cohort's player samples become lists of 101 values, one for each percentile from 0
 * to 100. The samples are built by hand and go through build_moneyball_breakpoints, which returns
 * a base map and an adjusted map keyed by metric name. A sample counts towards a metric only when
 * its minutes and attempts reach that metric's floors, and a metric nobody qualifies for keeps its
 * key with an empty list. With a reference league, certain metrics are scaled by league strength
 * before the adjusted list is sorted. The last test follows the maps into their JSON form.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "db/moneyball_breakpoints/breakpoints.hpp"

// The breakpoints of one cohort: percentile picks, the floors of minutes and attempts, and the league
// adjustment against the reference league.
namespace tessary::db {
namespace {

// An argument left out stays absent instead of becoming zero, so the tests can tell an unknown
// league or shot count from a real 0.
BreakpointSample sample(std::optional<std::int64_t> minutes, std::optional<std::int64_t> shots = std::nullopt,
                        std::optional<std::int64_t> league = std::nullopt) {
    BreakpointSample s;
    s.stats.minutes = minutes;
    s.stats.shots = shots;
    s.league_reputation = league;
    return s;
}

// The index lookup is dereferenced unchecked, so the name must be one the metric table knows.
void set(BreakpointSample& s, std::string_view metric, double value) {
    s.metrics.values[*moneyball_metric_index(metric)] = value;
}

// The list expected when one sample, or several equal ones, fill a metric: percentiles 0 to 100
// make 101 entries.
std::vector<double> all(double value) {
    return std::vector<double>(101, value);
}

TEST(PercentileBreakpoints, PickTheValueAtEachPercentile) {
    EXPECT_TRUE(percentile_breakpoints({}).empty());
    EXPECT_EQ(percentile_breakpoints({4.5}), all(4.5));
    const auto three = percentile_breakpoints({1, 2, 3});
    ASSERT_EQ(three.size(), 101u);
    for (int k = 0; k <= 100; ++k) {
        SCOPED_TRACE(k);
        // The picks fit an index of k/100 times the count, rounded down and capped at the last
        // entry: k = 33 gives 0.99 and index 0, k = 34 gives 1.02 and index 1, k = 67 gives 2.01
        // and index 2, and k = 100 gives 3, capped to 2.
        EXPECT_EQ(three[k], k <= 33 ? 1 : k <= 66 ? 2 : 3);
    }
    std::vector<double> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.push_back(i);
    EXPECT_EQ(percentile_breakpoints(hundred)[29], 28); // 0.29 x 100 is just below 29
    // Percentile 100 would land on index 100, one past the end, so the last value is taken.
    EXPECT_EQ(percentile_breakpoints(hundred)[100], 99);
}

TEST(MoneyballBreakpoints, CountAMetricOnlyPastItsFloors) {
    struct Case {
        std::optional<std::int64_t> minutes;
        std::optional<std::int64_t> shots;
        bool shots_per90; // 900 minutes
        bool sot_pct;     // 900 minutes and 20 shots
        bool pass_pct;    // no floor
    };
    // Floors are inclusive: 900 minutes and 20 shots count, 899 and 19 do not. Unknown minutes or
    // shots fail a floor, however good the other number is, while a metric with no floor takes the
    // sample regardless.
    const Case cases[] = {
        {900, 19, true, false, true},
        {900, 20, true, true, true},
        {899, 20, false, false, true},
        {std::nullopt, 40, false, false, true},
        {1350, std::nullopt, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} minutes, {} shots", c.minutes.value_or(-1), c.shots.value_or(-1)));
        auto s = sample(c.minutes, c.shots);
        for (auto metric : {"shots_per90", "sot_pct", "pass_pct"})
            set(s, metric, 0.5);
        // With a single sample a list is either 101 copies of its value or empty, so the size
        // alone tells whether the sample was counted.
        auto [base, adjusted] = build_moneyball_breakpoints({s}, false, std::nullopt);
        // Reading with at() also proves that the key is present when no sample qualified, because
        // a missing key would throw.
        EXPECT_EQ(base.at("shots_per90").size(), c.shots_per90 ? 101u : 0u);
        EXPECT_EQ(base.at("sot_pct").size(), c.sot_pct ? 101u : 0u);
        EXPECT_EQ(base.at("pass_pct").size(), c.pass_pct ? 101u : 0u);
        EXPECT_EQ(adjusted, base);
    }
}

TEST(MoneyballBreakpoints, LeaveEveryFlooredMetricEmptyForACohortBelowTheFloors) {
    std::vector<BreakpointSample> samples;
    for (std::int64_t minutes : {300, 600, 899}) {
        auto s = sample(minutes, 50);
        // Every metric holds the sample's own minutes, so the lowest value in a list names the
        // shortest playing time that passed its floor.
        for (auto name : MONEYBALL_METRIC_NAMES)
            set(s, name, static_cast<double>(minutes));
        samples.push_back(s);
    }
    // The samples have no league reputation, and the test looks only at the base map, so the
    // reference of 5000 has no bearing on the checks below.
    auto [base, adjusted] = build_moneyball_breakpoints(samples, true, 5000);
    ASSERT_EQ(base.size(), BREAKPOINT_METRICS.size());
    for (const auto& metric : BREAKPOINT_METRICS) {
        SCOPED_TRACE(metric.name);
        const auto& values = base.at(std::string(metric.name));
        if (!metric.minutes_floor) {
            EXPECT_EQ(values.size(), 101u);
        } else if (*metric.minutes_floor >= 900) {
            // The longest playing time here is 899 minutes, one short of 900, so a floor of 900 or
            // more leaves nobody.
            EXPECT_TRUE(values.empty());
        } else if (metric.attempts == nullptr) {
            EXPECT_EQ(values.front(), 600); // 600 and 899 minutes count, 300 does not
        }
    }
    for (auto name : {"pass_pct", "fouls_per90", "dribbles_per90", "offsides_per90"})
        EXPECT_EQ(base.at(name).size(), 101u) << name;
    EXPECT_EQ(base.count("tackles_won_per90"), 0u); // feeds the adjusted metrics only
}

TEST(MoneyballBreakpoints, ScaleLeagueAdjustedMetricsByTheLeaguesStrength) {
    struct Case {
        std::optional<std::int64_t> league;
        double factor;
    };
    // The factors follow the square root of league over reference, held between 0.5 and 1.4. With
    // 10000 as reference, 6400 gives sqrt(0.64) = 0.8, 40000 gives 2 and is cut to 1.4, and 100
    // gives 0.1 and is raised to 0.5. An absent, zero or negative reputation leaves the value
    // unscaled.
    const Case cases[] = {{2500, 0.5}, {6400, 0.8},       {10000, 1}, {40000, 1.4},
                          {100, 0.5},  {std::nullopt, 1}, {0, 1},     {-5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.league.value_or(-1));
        auto s = sample(900, 30, c.league);
        set(s, "goals_per90", 2.0);
        set(s, "conversion", 0.25);
        auto [base, adjusted] = build_moneyball_breakpoints({s}, true, 10000);
        EXPECT_EQ(base.at("goals_per90"), all(2.0));
        const auto& scaled = adjusted.at("goals_per90");
        ASSERT_EQ(scaled.size(), 101u);
        EXPECT_DOUBLE_EQ(scaled.front(), 2.0 * c.factor);
        // The list is sorted, so equal ends mean that all 101 entries are the same scaled value.
        EXPECT_EQ(scaled.front(), scaled.back());
        EXPECT_EQ(adjusted.at("conversion"), all(0.25)); // not a league-adjusted metric
        // Without a reference league every adjusted list is the base list.
        auto [plain, same] = build_moneyball_breakpoints({s}, false, std::nullopt);
        EXPECT_EQ(same, plain);
    }
}

// Scaling swaps the two players: 1.0 and 2.0 become 1.4 and 1.0. If the base order were kept, the
// adjusted list would start at 1.4 and its percentiles would run backwards.
TEST(MoneyballBreakpoints, SortTheAdjustedValuesAfterScaling) {
    auto strong = sample(900, std::nullopt, 40000);
    set(strong, "goals_per90", 1.0); // 1.4 adjusted
    auto weak = sample(900, std::nullopt, 2500);
    set(weak, "goals_per90", 2.0); // 1.0 adjusted
    auto [base, adjusted] = build_moneyball_breakpoints({strong, weak}, true, 10000);
    EXPECT_EQ(base.at("goals_per90").front(), 1.0);
    EXPECT_EQ(base.at("goals_per90").back(), 2.0);
    EXPECT_EQ(adjusted.at("goals_per90").front(), 1.0);
    EXPECT_DOUBLE_EQ(adjusted.at("goals_per90").back(), 1.4);
}

TEST(MoneyballBreakpoints, WriteTheMapsWithTheirKeysInByteOrder) {
    MoneyballBreakpoints breakpoints;
    auto s = sample(900);
    set(s, "goals_per90", 1.5);
    auto [base, adjusted] = build_moneyball_breakpoints({s}, false, std::nullopt);
    breakpoints.groups.push_back(BreakpointGroup{7, base, adjusted});
    const auto value = breakpoints_value(breakpoints);
    EXPECT_EQ(value.at("ref_known"), false);
    const auto& written = value.at("groups").at(0);
    EXPECT_EQ(written.at("cohort"), 7);
    std::vector<std::string> keys;
    for (const auto& [key, list] : written.at("base").items())
        keys.push_back(key);
    ASSERT_EQ(keys.size(), 36u);
    // Comparing std::string goes byte by byte, so this is the byte order of the written keys and
    // not a locale's order.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.front(), "aerial_win_pct");
    EXPECT_EQ(written.at("base").at("goals_per90"), json::Value(all(1.5)));
    EXPECT_EQ(written.at("adjusted"), written.at("base"));
}

} // namespace
} // namespace tessary::db
