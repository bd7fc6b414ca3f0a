/*
 * The four staff commands run here through the dispatcher, and their JSON replies are compared as
 * text or parsed. The fixture registers them, and open_save fills a small world and hands its
 * database to the harness, so a test that skips open_save sees the answers of a closed save. The
 * last test breaks that open save step by step, first its table and then its lock, and expects
 * each failure back as a JSON string.
 */
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/managed_states.hpp"
#include "command_test.hpp"
#include "db/commands/staff.hpp"
#include "db/queries/staff_row.hpp"
#include "poisoned_lock.hpp"
#include "staff_world.hpp"

// The staff commands through the dispatcher, as the page calls them.
namespace tessary::db {
namespace {

using Json = nlohmann::ordered_json;

class StaffCommands : public testkit::CommandTest {
protected:
    StaffCommands() : CommandTest(staff_commands()) {}
    void open_save() {
        testing::StaffWorld world;
        world.club(10, "Alpha FC", std::nullopt);
        // The ratings run from 4 to 20 in steps of 4, which the physio role scores as fits of 20,
        // 40, 60, 80 and 100. A minimum of 50 therefore keeps uids 3, 4 and 5, the three rows and
        // the count expected below.
        for (std::int64_t uid = 1; uid <= 5; ++uid)
            world.person({.uid = uid,
                          .name = "Staff " + std::to_string(uid),
                          .extra = "med_physiotherapy = " + std::to_string(uid * 4)});
        world.club_job(1, 10, 12);
        open(std::move(world.db()));
    }
};

TEST_F(StaffCommands, AnswerEmptyResultsWithNoSaveOpen) {
    EXPECT_EQ(call("db_query_staff", R"({"filter":{}})"), "[]");
    EXPECT_EQ(call("db_query_staff_counted", R"({"filter":{}})"), R"({"rows":[],"total":0})");
    EXPECT_EQ(call("db_count_staff", R"({"filter":{}})"), "0");
    EXPECT_EQ(call("db_staff_tessary", R"({"uid":1})"), "null");
}

TEST_F(StaffCommands, AnswerPagesTotalsAndProfiles) {
    open_save();
    // Offset 4 leaves one of the five rows although the limit allows two, while the total still
    // counts all five.
    Json counted = Json::parse(call("db_query_staff_counted", R"({"filter":{"limit":2,"offset":4}})"));
    EXPECT_EQ(counted["total"], 5);
    ASSERT_EQ(counted["rows"].size(), 1u);
    EXPECT_EQ(counted["rows"][0].size(), queries::STAFF_ROW_JSON_MEMBERS);
    EXPECT_EQ(Json::parse(call("db_query_staff_counted", R"({"filter":{"offset":9}})")),
              Json::parse(R"({"rows":[],"total":5})"));

    Json page = Json::parse(call("db_query_staff", R"({"filter":{"role":"physio","fit_min":50}})"));
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[0]["uid"], 5);
    EXPECT_EQ(page[0]["fit"], 100);
    // The count ignores the page and the order; with a role it counts what reaches the minimum.
    EXPECT_EQ(call("db_count_staff", R"({"filter":{"role":"physio","fit_min":50,"limit":1,"offset":3,)"
                                     R"("sort_by":"name","sort_dir":"asc"}})"),
              "3");

    Json profile = Json::parse(call("db_staff_tessary", R"({"uid":1})"));
    EXPECT_EQ(profile["club_name"], "Alpha FC");
    EXPECT_EQ(profile["contract"]["wage"], 1000);
    EXPECT_EQ(call("db_staff_tessary", R"({"uid":99})"), "null");
    EXPECT_EQ(
        call("db_staff_tessary", R"({"uid":"1"})", false),
        R"("invalid args `uid` for command `db_staff_tessary`: invalid type: string \"1\", expected i64")");
}

TEST_F(StaffCommands, AnswerDatabaseErrorsAndAPoisonedLockAsText) {
    open_save();
    {
        // The inner block drops the guard before the commands run, because they take the same
        // lock.
        auto guard = harness.states().get<app::SaveDb>().lock();
        ASSERT_TRUE(guard);
        ASSERT_TRUE((**guard)->execute_batch("DROP TABLE staff_appointment"));
    }
    EXPECT_EQ(call("db_query_staff", R"({"filter":{}})", false), R"("no such table: staff_appointment")");
    EXPECT_EQ(call("db_staff_tessary", R"({"uid":1})", false), R"("no such table: staff_appointment")");
    // Poisoning comes last: from here on the commands answer the lock text, which would hide the
    // missing table.
    testkit::poison_lock(harness.states().get<app::SaveDb>());
    for (auto name : {"db_query_staff", "db_query_staff_counted", "db_count_staff"})
        EXPECT_EQ(call(name, R"({"filter":{}})", false), R"("poisoned lock: another task failed inside")");
    EXPECT_EQ(call("db_staff_tessary", R"({"uid":1})", false),
              R"("poisoned lock: another task failed inside")");
}

} // namespace
} // namespace tessary::db
