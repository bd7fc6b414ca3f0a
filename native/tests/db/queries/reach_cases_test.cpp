/*
 * Runs each entry of a shared JSON table through within_reach_verdict and compares the verdict
 * with the one the entry states. The table lies in the web sources, so adding or changing a case
 * there changes this test without any edit here.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/queries/side_data.hpp"
#include "repository_file.hpp"
#include "json/parse.hpp"

// The reach verdict on the table of cases that the page's own row test runs too, so that the two rules stay
// one rule.
namespace tessary::db::queries {
namespace {

std::filesystem::path case_file() {
    return testkit::repository_file(std::filesystem::path("web") / "src" / "players" / "reachCases.json");
}

// A key that is absent and a key set to null both become an empty input, so the table may leave
// out what a case does not need.
std::optional<std::int64_t> field(const json::Value& entry, const char* name) {
    auto found = entry.find(name);
    if (found == entry.end() || found->is_null()) return std::nullopt;
    return found->get<std::int64_t>();
}

TEST(WithinReach, AgreesWithThePagesCaseTable) {
    std::ifstream in(case_file());
    ASSERT_TRUE(in) << case_file();
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed.has_value());
    const auto& cases = (*parsed)["cases"];
    ASSERT_TRUE(cases.is_array());
    // An empty list would let the loop pass without checking anything.
    ASSERT_FALSE(cases.empty());
    for (const auto& entry : cases) {
        ReachInputs inputs{
            .managed_rep = field(entry, "managed_rep"),
            .managed_league_rep = field(entry, "managed_league_rep"),
            .managed_tier = field(entry, "managed_tier"),
            .managed_nation = field(entry, "managed_nation"),
            .reputation_world = field(entry, "reputation_world"),
            .reputation_current = field(entry, "reputation_current"),
            .club_rep = field(entry, "club_rep"),
            .league_rep = field(entry, "league_rep"),
            .tier = field(entry, "tier"),
            .nation = field(entry, "nation"),
            .has_club = entry.value("has_club", false),
            .value = field(entry, "value"),
            .value_cap = field(entry, "value_cap"),
            .wage = field(entry, "wage"),
            .wage_cap = field(entry, "wage_cap"),
            .playing_time = field(entry, "playing_time"),
        };
        // Any kind other than "loan" counts as a transfer, so a misspelt kind in the table would
        // not be reported.
        const auto kind =
            entry.at("kind").get<std::string>() == "loan" ? ReachKind::Loan : ReachKind::Transfer;
        const auto expected = entry.at("within").get<bool>() ? REALISTIC : NOT_CONSIDERED;
        // The expected text is wrapped in an optional, so a missing verdict fails too instead of
        // passing as "not considered".
        EXPECT_EQ(within_reach_verdict(inputs, kind), std::optional<std::string_view>(expected))
            << entry.at("name").get<std::string>();
    }
}

} // namespace
} // namespace tessary::db::queries
