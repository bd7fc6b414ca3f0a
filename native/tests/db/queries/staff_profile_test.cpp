/*
 * One staff member's profile is read from a small world and checked as a struct and as JSON. The
 * fixture sets up five people who differ in employment: club and nation, nation only, none, a
 * sub-team, and a club with a placeholder name. The profile helper turns a failed query into a
 * test failure plus an empty result, so an empty optional without a failure means the uid was not
 * found.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/queries/staff_profile.hpp"
#include "staff_world.hpp"

namespace tessary::db::queries {
namespace {

using testing::exec;
using testing::StaffWorld;
using Json = nlohmann::ordered_json;

class StaffProfileQuery : public ::testing::Test {
protected:
    void SetUp() override {
        world.nation(2, "Spain");
        world.nation(3, "Brazil");
        world.club(10, "Alpha FC", std::nullopt);
        // The last argument makes club 10 the parent. Club 12 below has the same kind of
        // placeholder name but no parent to take a name from.
        world.club(11, "Club #11", std::nullopt, std::nullopt, 10);
        world.club(12, "Club #12", std::nullopt);
        world.person({.uid = 1, .name = "Both", .nation = 2});
        world.club_job(1, 10, 2, 2500, 7000);
        world.nation_job(1, 3);
        world.person({.uid = 2, .name = "Nation Only"});
        world.nation_job(2, 2);
        world.person({.uid = 3, .name = "Nothing"});
        world.person({.uid = 4, .name = "Sub-team Coach"});
        world.club_job(4, 11, 2, 900, 6000);
        world.person({.uid = 5, .name = "Unnamed Club"});
        world.club_job(5, 12, 2);
    }
    std::optional<StaffProfile> profile(std::int64_t uid) {
        auto found = query_staff_profile(world.db(), uid);
        // The message is evaluated only if the expectation fails, so error() is not called on a
        // successful result.
        EXPECT_TRUE(found) << found.error();
        return found ? *found : std::nullopt;
    }
    StaffWorld world;
};

TEST_F(StaffProfileQuery, ListsTheClubAppointmentFirstAndTakesTheContractFromIt) {
    auto both = profile(1);
    ASSERT_TRUE(both);
    ASSERT_EQ(both->appointments.size(), 2u);
    EXPECT_EQ(both->appointments[0], (StaffAppointmentRow{"full", 2, 10, "club", "Alpha FC", 2500, 7000}));
    EXPECT_EQ(both->appointments[1],
              (StaffAppointmentRow{"nation", 16, 3, "nation", "Brazil", 700, std::nullopt}));
    // The contract repeats the club appointment's wage of 2500 and expiry of 7000, not the
    // nation's 700.
    EXPECT_EQ(both->contract, (StaffContract{10, "Alpha FC", 2500, 7000}));
    // The row names a nation employer only when there is no club job, although the nation
    // appointment is still listed.
    EXPECT_EQ(both->row.nation_employer, std::nullopt);

    Json value = Json::parse(staff_profile_value(*both).dump());
    ASSERT_EQ(value.size(), STAFF_ROW_JSON_MEMBERS + 2);
    // ordered_json keeps the members in written order, so stepping back from the end checks that
    // the row's own members come first and the contract and appointments follow.
    auto last = value.end();
    EXPECT_EQ((--last).key(), "appointments");
    EXPECT_EQ((--last).key(), "contract");
    EXPECT_EQ((--last).key(), "employer_league_nation_id");
    EXPECT_EQ(value["contract"].dump(),
              R"({"club_id":10,"club_name":"Alpha FC","wage":2500,"expiry_packed":7000})");
    EXPECT_EQ(
        value["appointments"][1].dump(),
        R"({"chain":"nation","job_byte":16,"employer_id":3,"employer_kind":"nation","employer_name":"Brazil",)"
        R"("wage":700,"expiry_packed":null})");
    // The profile query takes no role, so there is nothing to score and the fit is written as
    // null.
    EXPECT_TRUE(value["fit"].is_null());
    EXPECT_TRUE(value["job_label"].is_null());
}

TEST_F(StaffProfileQuery, LeavesTheContractEmptyWithoutAClubJob) {
    auto nation_only = profile(2);
    ASSERT_TRUE(nation_only);
    // A nation job fills the appointments and the row's nation employer but leaves every contract
    // field at its default.
    EXPECT_EQ(nation_only->contract, StaffContract{});
    ASSERT_EQ(nation_only->appointments.size(), 1u);
    EXPECT_EQ(nation_only->appointments[0].employer_name, "Spain");
    EXPECT_EQ(nation_only->row.nation_employer, "Spain");

    auto nothing = profile(3);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->contract, StaffContract{});
    EXPECT_TRUE(nothing->appointments.empty());
    // No appointments are written as an empty array, so a reader can loop without checking for
    // null.
    EXPECT_EQ(Json::parse(staff_profile_value(*nothing).dump())["appointments"], Json::array());
}

TEST_F(StaffProfileQuery, ShowsTheNamedParentOfASubTeam) {
    auto coach = profile(4);
    ASSERT_TRUE(coach);
    // The contract shows the parent's id and name, 10 and Alpha FC. The appointment below keeps
    // the stored employer id 11 and takes only the name from the parent.
    EXPECT_EQ(coach->contract, (StaffContract{10, "Alpha FC", 900, 6000}));
    ASSERT_EQ(coach->appointments.size(), 1u);
    EXPECT_EQ(coach->appointments[0].employer_id, 11);
    EXPECT_EQ(coach->appointments[0].employer_name, "Alpha FC");

    auto unnamed = profile(5);
    ASSERT_TRUE(unnamed);
    // Club #12 counts as a placeholder, so the name is left empty while the contract keeps the
    // club's own id.
    EXPECT_EQ(unnamed->appointments[0].employer_name, std::nullopt);
    EXPECT_EQ(unnamed->contract.club_id, 12);
    EXPECT_EQ(unnamed->contract.club_name, std::nullopt);
}

TEST_F(StaffProfileQuery, AnswersNothingForAnUnknownUidAndFailsOnAnUnreadableRow) {
    EXPECT_EQ(profile(99), std::nullopt);
    EXPECT_GE(world.db().cached_statement_count(), 2u);
    // SQLite keeps text that is no number even in an integer column, so the bad value is stored
    // and fails only when read. The index in the message counts columns from zero.
    exec(world.db(), "UPDATE staff SET age = 'old' WHERE uid = 3");
    EXPECT_EQ(query_staff_profile(world.db(), 3).error(), "Invalid column type Text at index: 2, name: age");
}

} // namespace
} // namespace tessary::db::queries
