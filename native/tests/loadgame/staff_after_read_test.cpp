/*
 * The test reads a synthetic game through the running program, then compares the staff commands
 * with what SQL finds in the save file. The direct queries supply the expected count, the uid of
 * one member employed by both a club and a nation, and the two employer names. The read must come
 * before them, since it creates the save and returns its id.
 */
#include <cstdint>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "game_beside_program.hpp"

// The staff search and profile as the page runs them after a read: the program in browser mode reads the
// synthetic game, then counts the staff it stored and opens one member with a club and a national job.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using Json = nlohmann::ordered_json;

class StaffAfterRead : public testkit::GameBesideProgram {};

TEST_F(StaffAfterRead, CountsTheStoredStaffAndOpensAProfileWithBothJobs) {
    auto game = start_game({.players = 2000});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();

    // With no save open the count is a plain 0, not an error.
    auto before = served.call("db_count_staff", R"({"filter":{}})");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->body, "0");

    auto read = testkit::read_game(served);
    ASSERT_TRUE(read) << read.error();
    const std::string save_id = *read;

    // Declared outside the block because they are compared after the connection to the save is
    // closed.
    std::int64_t stored = 0;
    std::int64_t both_jobs = 0;
    std::string club_name;
    std::string nation_name;
    {
        auto save = db::open_ro_connection(testkit::save_file(home_.path(), save_id));
        ASSERT_TRUE(save) << save.error();
        auto count = save->prepare("SELECT COUNT(*) FROM staff");
        ASSERT_TRUE(count && count->step().value_or(false));
        stored = count->column_int64(0);
        // The table is joined to itself: ap is the club job and an the national job of the same
        // person. Clubs named like "Club #..." are left out, and ordering by uid before LIMIT 1
        // makes the choice repeatable.
        auto pick = save->prepare(
            "SELECT ap.staff_uid, c.name, n.name FROM staff_appointment ap "
            "JOIN staff_appointment an ON an.staff_uid = ap.staff_uid AND an.employer_kind = 'nation' "
            "JOIN club c ON c.id = ap.employer_id JOIN nation n ON n.id = an.employer_id "
            "WHERE ap.employer_kind = 'club' AND c.name NOT LIKE 'Club #%' ORDER BY ap.staff_uid LIMIT 1");
        ASSERT_TRUE(pick && pick->step().value_or(false)) << "the synthetic world has staff with both jobs";
        both_jobs = pick->column_int64(0);
        club_name = pick->column_text(1);
        nation_name = pick->column_text(2);
    }
    ASSERT_GT(stored, 0);

    // The limit of 5 must not cap the count, which covers the whole match.
    auto count = served.call("db_count_staff", R"({"filter":{"limit":5}})");
    ASSERT_TRUE(count);
    ASSERT_EQ(count->status, 200) << count->body;
    EXPECT_EQ(count->body, std::to_string(stored));

    auto profile_reply = served.call("db_staff_tessary", fmt::format(R"({{"uid":{}}})", both_jobs));
    ASSERT_TRUE(profile_reply);
    ASSERT_EQ(profile_reply->status, 200) << profile_reply->body;
    Json profile = Json::parse(profile_reply->body);
    EXPECT_EQ(profile["uid"], both_jobs);
    EXPECT_EQ(profile["club_name"], club_name);
    // The national job does not fill this field for someone who also has a club; it shows up as
    // the second appointment below.
    EXPECT_TRUE(profile["nation_employer"].is_null());
    EXPECT_EQ(profile["contract"]["club_name"], club_name);
    EXPECT_TRUE(profile["contract"]["wage"].is_number());
    // The order is part of the answer: the club job with chain "full" first, then the national
    // one.
    ASSERT_EQ(profile["appointments"].size(), 2u);
    EXPECT_EQ(profile["appointments"][0]["chain"], "full");
    EXPECT_EQ(profile["appointments"][0]["employer_name"], club_name);
    EXPECT_EQ(profile["appointments"][1]["chain"], "nation");
    EXPECT_EQ(profile["appointments"][1]["employer_name"], nation_name);

    // A filter of the wrong type is a bad request, and the reply names the type that was expected.
    auto refused = served.call("db_query_staff", R"({"filter":7})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_NE(refused->body.find("struct StaffFilter"), std::string::npos) << refused->body;
}

} // namespace
