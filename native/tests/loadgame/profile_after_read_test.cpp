#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game_beside_program.hpp"

// The player profile as the page reaches it after a read: the program in browser mode reads the synthetic
// game, then answers profiles, statistics and the user's notes on the save it wrote.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using Json = nlohmann::ordered_json;

class ProfileAfterRead : public testkit::GameBesideProgram {
protected:
    Json ok(ServedProgram& served, std::string_view command, std::string_view body) {
        auto answer = served.call(std::string(command), std::string(body));
        EXPECT_TRUE(answer) << command;
        if (!answer) return Json();
        EXPECT_EQ(answer->status, 200) << command << " " << body << ": " << answer->body;
        return Json::parse(answer->body);
    }
};

TEST_F(ProfileAfterRead, AnswersProfilesStatisticsAndNotesOfTheSaveTheReadWrote) {
    auto game = start_game({.players = 2000});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();

    // Before any read: no profile, no statistics, no notes, and a note cannot be added.
    EXPECT_EQ(ok(served, "db_query_player_tessary", R"({"uid":1})"), Json(nullptr));
    EXPECT_EQ(ok(served, "db_query_player_stats_for", R"({"uids":[1,2]})"), Json::array());
    EXPECT_EQ(ok(served, "db_list_scout_notes", R"({"uid":1})"), Json::array());
    auto refused = served.call("db_add_scout_note", R"({"note":{"uid":1,"player_name":"P","kind":"note",
        "text":"x","source":"user","created_at":"2026-12-17T19:00:00.000Z"}})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->body, R"("No save is open")");

    auto read = testkit::read_game(served);
    ASSERT_TRUE(read) << read.error();

    // The best players of the save as the search lists them, their profiles one by one.
    Json rows = ok(served, "db_query_players", R"({"filter":{"limit":40}})");
    ASSERT_EQ(rows.size(), 40u);
    std::vector<std::int64_t> uids;
    bool any_attributes = false, any_positions = false, any_nations = false, any_verdict = false;
    for (const auto& row : rows) {
        std::int64_t uid = row["uid"];
        uids.push_back(uid);
        Json profile = ok(served, "db_query_player_tessary", fmt::format(R"({{"uid":{}}})", uid));
        ASSERT_TRUE(profile.is_object()) << uid;
        EXPECT_EQ(profile.size(), 106u);
        EXPECT_EQ(profile["uid"], uid);
        EXPECT_EQ(profile["ca"], row["ca"]);
        EXPECT_EQ(profile["common_name"], row["common_name"]);
        EXPECT_EQ(profile["club_display"], row["club_display"]);
        EXPECT_EQ(profile["transfer_realism"], row["transfer_realism"]) << uid;
        EXPECT_EQ(profile["loan_realism"], row["loan_realism"]) << uid;
        EXPECT_TRUE(profile["fitness_status"].is_string());
        any_attributes = any_attributes || !profile["attributes"].empty();
        any_positions = any_positions || !profile["positions"].empty();
        any_nations = any_nations || !profile["eligible_nations"].empty();
        any_verdict = any_verdict || profile["transfer_realism"].is_string();
    }
    EXPECT_TRUE(any_attributes);
    EXPECT_TRUE(any_positions);
    EXPECT_TRUE(any_nations);
    EXPECT_TRUE(any_verdict);
    EXPECT_EQ(ok(served, "db_query_player_tessary", R"({"uid":-5})"), Json(nullptr));

    // Their statistics in one call: one chunk, ascending by uid, each row of 69 members.
    Json body = {{"uids", uids}};
    Json stats = ok(served, "db_query_player_stats_for", body.dump());
    ASSERT_TRUE(stats.is_array());
    EXPECT_FALSE(stats.empty()) << "the read writes season statistics";
    std::int64_t previous = INT64_MIN;
    for (const auto& row : stats) {
        EXPECT_EQ(row.size(), 69u);
        EXPECT_GT(row["uid"].get<std::int64_t>(), previous);
        previous = row["uid"];
    }

    // A note on the first of them: added, listed with its opponent's name, deleted.
    const std::int64_t uid = uids.front();
    const std::int64_t opponent = rows[1]["club_id"].is_number() ? rows[1]["club_id"].get<std::int64_t>() : 0;
    Json added = ok(served, "db_add_scout_note",
                    fmt::format(R"({{"note":{{"uid":{},"player_name":"First","kind":"pro","text":"Strong",
                                "source":"user","opponent_club_id":{},"created_at":"2026-12-17T19:00:00.000Z",
                                "game_date_packed":null}}}})",
                                uid, opponent));
    EXPECT_TRUE(added["opponent_club_name"].is_null());
    Json listed = ok(served, "db_list_scout_notes", fmt::format(R"({{"uid":{}}})", uid));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], added["id"]);
    if (opponent != 0) {
        EXPECT_TRUE(listed[0]["opponent_club_name"].is_string());
    }
    EXPECT_EQ(
        ok(served, "db_delete_scout_note", fmt::format(R"({{"id":{}}})", added["id"].get<std::int64_t>())),
        Json(nullptr));
    EXPECT_EQ(ok(served, "db_list_scout_notes", fmt::format(R"({{"uid":{}}})", uid)), Json::array());
}

} // namespace
