#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/moneyball_breakpoints/cohort.hpp"
#include "repository_file.hpp"
#include "json/parse.hpp"

// The cohort of a position on the table of cases that the page's own cohort test runs too, so that the two
// mappings stay one.
namespace tessary::db {
namespace {

TEST(CohortForPosition, AgreesWithThePagesCaseTable) {
    const auto path =
        testkit::repository_file(std::filesystem::path("web") / "src" / "roles" / "positionCohortCases.json");
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed.has_value());
    const auto& cases = (*parsed)["cases"];
    ASSERT_FALSE(cases.empty());
    for (const auto& entry : cases) {
        const std::string position = entry[0].get<std::string>();
        SCOPED_TRACE(position);
        EXPECT_EQ(cohort_for_position(position), entry[1].get<int>());
    }
}

} // namespace
} // namespace tessary::db
