/*
 * Checks how a staff row is scored against the weights of a role, first with worked cases read
 * from a JSON file in the repository, then with small weight objects written inline. Role ids come
 * from the loaded catalogue itself, so an entry added there is picked up by the wildcard cases and
 * by the check on attribute keys. The last test compares addresses across threads to show that one
 * catalogue object is shared.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/queries/staff_role_fit.hpp"
#include "repository_file.hpp"
#include "json/parse.hpp"

namespace tessary::db::queries {
namespace {

// The worked cases the page's copy of the formula is tested on too.
json::Value worked_cases() {
    auto path = testkit::repository_file(std::filesystem::path("web") / "src" / "staff" /
                                         "staff_role_fit_cases.json");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = json::parse(text.str());
    // The stream is not checked after opening, so an unreadable file arrives here as empty text,
    // which is not valid JSON, and the path in the message tells which file it was.
    if (!parsed) throw std::runtime_error(path.string() + ": " + parsed.error());
    return *parsed;
}

std::vector<std::string> every_entry() {
    std::vector<std::string> ids;
    for (const char* section : {"coaching_assignments", "roles"})
        for (const auto& [id, weights] : load_staff_role_weights()[section].items())
            ids.push_back(id);
    return ids;
}

TEST(StaffRoleFit, ScoresTheWorkedCasesThePageIsTestedOn) {
    auto cases = worked_cases();
    // A floor, not an exact count: cases can be added freely, but an emptied file cannot pass by
    // looping zero times.
    ASSERT_GE(cases.size(), 7u);
    for (const auto& c : cases) {
        StaffRow row;
        if (c.contains("every")) {
            for (auto& value : row.attrs)
                value = c["every"].get<std::int32_t>();
        } else {
            // Attributes not named keep the defaults of StaffRow. Each key must be a known
            // attribute, because the index is dereferenced unchecked.
            for (const auto& [key, value] : c["attrs"].items())
                row.attrs[*staff_attr_index(key)] = value.get<std::int32_t>();
        }
        std::string role = c["role"];
        std::vector<std::string> roles = role == "*" ? every_entry() : std::vector<std::string>{role};
        for (const auto& id : roles) {
            SCOPED_TRACE(c["name"].get<std::string>() + ": " + id);
            const json::Value* weights = staff_role_weights(id);
            // A null fit means the role has no weights at all, which is distinct from a fit of 0.
            if (c["fit"].is_null()) {
                EXPECT_EQ(weights, nullptr);
            } else {
                ASSERT_NE(weights, nullptr);
                EXPECT_EQ(staff_role_fit(*weights, row), c["fit"].get<std::int32_t>());
            }
        }
    }
}

TEST(StaffRoleFit, HoldsNineAssignmentsAndTenRolesOverTheStaffAttributes) {
    const json::Value& catalogue = load_staff_role_weights();
    EXPECT_EQ(catalogue["coaching_assignments"].size(), 9u);
    EXPECT_EQ(catalogue["roles"].size(), 10u);
    for (const auto& id : every_entry())
        for (const auto& [key, weight] : staff_role_weights(id)->items())
            EXPECT_TRUE(staff_attr_key(key)) << id << ": " << key;
    EXPECT_EQ(staff_role_weights("meta"), nullptr);
}

TEST(StaffRoleFit, CountsOnlyNumberWeightsAndUnknownKeysBelowTheLine) {
    StaffRow row;
    row.attrs[*staff_attr_index("med_physiotherapy")] = 20;
    auto fit = [&](std::string_view weights) { return staff_role_fit(*json::parse(weights), row); };
    EXPECT_EQ(fit(R"({"med_physiotherapy":0})"), 0);
    EXPECT_EQ(fit(R"({})"), 0);
    // The unknown key adds nothing to the score but its weight still divides: (20*1 + 0) / (1 + 1)
    // = 10 out of 20, so 50.
    EXPECT_EQ(fit(R"({"med_physiotherapy":1,"not_an_attribute":1})"), 50);
    EXPECT_EQ(fit(R"({"med_physiotherapy":"x"})"), 0);
    EXPECT_EQ(fit(R"({"med_physiotherapy":0.5})"), 100);
    // A plain ratio would cancel the signs, -20 / -1 = 20, and give 100.
    EXPECT_EQ(fit(R"({"med_physiotherapy":-1})"), 0);
}

TEST(StaffRoleFit, RecognisesAttributeKeysExactly) {
    EXPECT_EQ(staff_attr_key("coach_tactical"), "coach_tactical");
    EXPECT_EQ(staff_attr_key("Coach_tactical"), std::nullopt);
    EXPECT_EQ(staff_attr_key("ambition"), std::nullopt); // personality is not scored
    EXPECT_EQ(staff_attr_index("adaptability"), 21u);
}

TEST(StaffRoleFit, ParsesTheCatalogueOnceForEveryThread) {
    // Sized before the threads start, so each one writes its own slot without a lock or a
    // reallocation.
    std::vector<const json::Value*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &load_staff_role_weights(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto* value : seen)
        EXPECT_EQ(value, &load_staff_role_weights());
}

} // namespace
} // namespace tessary::db::queries
