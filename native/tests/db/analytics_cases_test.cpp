/*
 * Runs the database's analytics functions on a shared JSON table and compares their results with
 * the figures stored there. The file is parsed once, each test walks one or two of its sections,
 * and every entry supplies both the inputs and the expected output. Doubles are compared for exact
 * equality, so even a change in the order of arithmetic or in rounding can fail a test.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "db/efficiency/precompute.hpp"
#include "db/moneyball_breakpoints/breakpoints.hpp"
#include "db/moneyball_breakpoints/metrics.hpp"
#include "db/top_role/fit.hpp"
#include "repository_file.hpp"
#include "json/decode.hpp"
#include "json/parse.hpp"

// The analytics rules on the table of cases that the page's tests run too, so that a list sorted in the
// database agrees with the figures the page shows and the page's metrics meet the breakpoints exactly.
namespace tessary::db {
namespace {

// The static value is built on first use and lives until the program ends, so the references
// handed out stay valid. If reading or parsing throws, nothing is stored: the calling test fails
// and the next call tries again.
const json::Value& cases() {
    static const json::Value parsed = [] {
        const auto path =
            testkit::repository_file(std::filesystem::path("web") / "src" / "roles" / "analyticsCases.json");
        std::ifstream in(path);
        if (!in) throw std::runtime_error("cannot read " + path.string());
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto value = json::parse(text);
        if (!value) throw std::runtime_error(value.error());
        return std::move(*value);
    }();
    return parsed;
}

// A loop over an empty section would pass without checking anything, so emptiness is reported as a
// failure here.
const json::Value& section(const char* name) {
    const auto& entries = cases().at(name);
    EXPECT_FALSE(entries.empty()) << name;
    return entries;
}

// A field that is absent and one that is null both mean "no value"; a value of the wrong type is
// not turned into nullopt.
template <class T> std::optional<T> optional_field(const json::Value& entry, const char* name) {
    auto found = entry.find(name);
    if (found == entry.end() || found->is_null()) return std::nullopt;
    return found->get<T>();
}

TEST(AnalyticsCases, RoleFitsAgreeWithThePage) {
    for (const auto& entry : section("roleFit")) {
        SCOPED_TRACE(entry.at("name").get<std::string>());
        // A catalog with one role, reached through the MC slot by its index 0. With nothing else
        // to choose from, the top role must be this one, and the top figures are its own.
        TopRoleCatalog catalog;
        RolePayload role{"Role", "IP", false, {}};
        for (const auto& weight : entry.at("weights"))
            role.weights.push_back(
                RoleWeight{weight.at(0).get<std::string>(), weight.at(1).get<std::int32_t>()});
        catalog.roles = {role};
        catalog.roles_by_slot = {{"MC", {0}}};
        // The index takes its attributes from the role weights, so the catalog must be complete
        // before it is built.
        const auto index = RoleWeightIndex::build(catalog);
        // Values stand at the positions the index assigns. A weighted attribute missing from the
        // entry stays 0, and one that the index does not know is skipped.
        std::vector<std::int64_t> attributes(index.attribute_count(), 0);
        for (const auto& [key, value] : entry.at("attributes").items())
            if (auto found = index.find(key)) attributes[*found] = value.get<std::int64_t>();
        const std::vector<PlayerPosition> positions = {{"MC", entry.at("familiarity").get<std::int64_t>()}};
        TopRoleScorer scorer(catalog, index);
        auto values = scorer.score_top_roles(positions, attributes);
        EXPECT_EQ(values.top_ip_attr_pct, entry.at("attrPct").get<double>());
        EXPECT_EQ(values.top_ip_pct, entry.at("pct").get<double>());
    }
}

TEST(AnalyticsCases, FamiliarityFactorsAndProjectionsAgreeWithThePage) {
    for (const auto& entry : section("familiarityFactor")) {
        SCOPED_TRACE(entry.dump());
        EXPECT_EQ(familiarity_factor(entry.at(0).get<std::int64_t>()), entry.at(1).get<double>());
    }
    for (const auto& entry : section("projection")) {
        SCOPED_TRACE(entry.dump());
        EXPECT_EQ(project_role_fit(entry.at("current").get<double>(), entry.at("age").get<std::int64_t>(),
                                   entry.at("ca").get<std::int64_t>(), entry.at("pa").get<std::int64_t>()),
                  entry.at("projected").get<double>());
    }
}

TEST(AnalyticsCases, EfficiencyAgreesWithThePageUpToItsClampedIndex) {
    for (const auto& entry : section("efficiency")) {
        SCOPED_TRACE(entry.at("name").get<std::string>());
        const EfficiencyInputs inputs{
            .avg_rating = optional_field<double>(entry, "avg_rating"),
            .minutes = optional_field<std::int64_t>(entry, "minutes"),
            .value = optional_field<std::int64_t>(entry, "value"),
            .wage = optional_field<std::int64_t>(entry, "wage"),
            .age = optional_field<std::int64_t>(entry, "age"),
        };
        const auto output = efficiency_output_index(inputs);
        EXPECT_EQ(output, optional_field<std::int64_t>(entry, "output"));
        // The table keeps a separate index figure for this side under backEnd, so only that one is
        // compared.
        const auto expected_index = optional_field<std::int64_t>(entry.at("index"), "backEnd");
        // The index needs an output to work from, so entries without one skip this step. The final
        // score is still compared below, where "no score" must match "no score".
        if (output && expected_index) {
            EXPECT_EQ(efficiency_index(*output, efficiency_value_factor(inputs), inputs.age),
                      *expected_index);
        }
        EXPECT_EQ(compute_eff_score(inputs), optional_field<std::int64_t>(entry, "effScore"));
    }
}

TEST(AnalyticsCases, SeasonMetricsAgreeWithThePage) {
    for (const auto& entry : section("metrics")) {
        SCOPED_TRACE(entry.at("name").get<std::string>());
        json::Value stats = entry.at("stats");
        // The stats are copied because the table is shared and constant, and the copy gets a uid
        // before it is decoded as a row.
        stats["uid"] = 1;
        auto row = json::decode<queries::PlayerStatsRow>(stats);
        ASSERT_TRUE(row) << row.error();
        // Where the two sides are meant to differ, the entry holds a whole backEnd block, which
        // replaces the common figures and is not merged with them.
        const json::Value& expected =
            entry.at("metrics").contains("backEnd") ? entry.at("metrics").at("backEnd") : entry.at("metrics");
        const auto metrics = derive_moneyball_metrics(*row);
        for (std::size_t i = 0; i < MONEYBALL_METRIC_NAMES.size(); ++i) {
            const std::string name(MONEYBALL_METRIC_NAMES[i]);
            SCOPED_TRACE(name);
            // A metric the table does not name must come out as nullopt; a zero would fail.
            if (expected.contains(name))
                EXPECT_EQ(metrics.values[i], expected.at(name).get<double>());
            else
                EXPECT_EQ(metrics.values[i], std::nullopt);
        }
        // The loop above goes through known metrics only, so a misspelt name in the table would be
        // passed over. This looks from the other side.
        for (const auto& [name, value] : expected.items())
            EXPECT_TRUE(moneyball_metric_index(name).has_value()) << name;
    }
}

TEST(AnalyticsCases, PercentileIndexesAgreeWithThePage) {
    for (const auto& entry : section("percentileIndex")) {
        SCOPED_TRACE(entry.dump());
        const auto n = entry.at("n").get<std::size_t>();
        std::vector<double> ascending;
        // Each value equals its own position, so a breakpoint shows directly which position was
        // picked: for n of 5 the values are 0 to 4, and a result of 3 means the fourth.
        for (std::size_t i = 0; i < n; ++i)
            ascending.push_back(static_cast<double>(i));
        const auto breakpoints = percentile_breakpoints(ascending);
        // One breakpoint for each percentile from 0 to 100, both ends included. The test stops
        // here on a wrong size, before k is used as an index.
        ASSERT_EQ(breakpoints.size(), 101u);
        EXPECT_EQ(breakpoints[entry.at("k").get<std::size_t>()], entry.at("index").get<double>());
    }
}

} // namespace
} // namespace tessary::db
