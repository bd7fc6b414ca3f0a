/*
 * Both tests start a synthetic game, run the program beside it and call its database commands by
 * name, with JSON text in and out. The order is fixed: start_game, then ServedProgram on the same
 * home folder, then read_game, whose save id later steps need. The first test counts players
 * straight from the save file and holds the paged answers, totals and refusals against that
 * number. The second stores scores for three players and follows them through sorting, filtering
 * and clearing.
 */
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "game_beside_program.hpp"

// The player search as the page runs it after a read: the program in browser mode reads the synthetic
// game, then answers pages and counts of the save it wrote.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using Json = nlohmann::ordered_json;

class SearchAfterRead : public testkit::GameBesideProgram {};

TEST_F(SearchAfterRead, PagesAndCountsThePlayersTheReadWrote) {
    auto game = start_game({.players = 2000});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();

    // Before any read no save is open: empty answers, no failure.
    auto before = served.call("db_query_players_counted", R"({"filter":{}})");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->body, R"({"rows":[],"total":0})");

    auto read = testkit::read_game(served);
    ASSERT_TRUE(read) << read.error();
    const std::string save_id = *read;

    // The expected number comes from the save file itself, so the commands are not checked against
    // their own answers. The inner block closes the statement and the read-only connection before
    // the program is called again.
    std::int64_t stored = 0;
    {
        auto save = db::open_ro_connection(testkit::save_file(home_.path(), save_id));
        ASSERT_TRUE(save) << save.error();
        auto count = save->prepare("SELECT COUNT(*) FROM player WHERE in_save = 1");
        ASSERT_TRUE(count && count->step().value_or(false));
        stored = count->column_int64(0);
    }
    // A lower bound, because the test relies on the stored count and not on an exact 2000.
    ASSERT_GE(stored, 2000);

    // The limit cuts the rows to 50, while total must still be the count of the whole match.
    auto answer = served.call("db_query_players_counted", R"({"filter":{"limit":50}})");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    Json counted = Json::parse(answer->body);
    EXPECT_EQ(counted["total"], stored);
    ASSERT_EQ(counted["rows"].size(), 50u);
    // Starting at the largest value lets the first row pass. After that each ca may equal the one
    // before but not exceed it, which is the order given when the filter names no sort_by.
    std::int64_t previous_ca = INT64_MAX;
    bool any_position = false;
    bool any_verdict = false;
    for (const auto& row : counted["rows"]) {
        // The number of fields in a row is pinned, so adding or dropping a column of the search
        // means changing it here too.
        EXPECT_EQ(row.size(), 106u);
        ASSERT_TRUE(row["ca"].is_number());
        EXPECT_LE(row["ca"].get<std::int64_t>(), previous_ca);
        previous_ca = row["ca"];
        // These two fields may be null in single rows, so one string among the 50 rows is enough.
        any_position = any_position || row["positions_short"].is_string();
        any_verdict = any_verdict || row["transfer_realism"].is_string();
    }
    EXPECT_TRUE(any_position);
    EXPECT_TRUE(any_verdict) << "the read's managed club gives reach verdicts";

    // Counting ignores the offset: 100000 lies past the last player, yet the full number comes
    // back. The page query below does honour it and gives an empty array with no error.
    auto count = served.call("db_count_players", R"({"filter":{"offset":100000}})");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->body, std::to_string(stored));
    auto past = served.call("db_query_players", R"({"filter":{"offset":100000}})");
    ASSERT_TRUE(past);
    EXPECT_EQ(past->body, "[]");
    // A number where the filter object belongs must fail while the arguments are parsed, with the
    // expected type named in the reply.
    auto refused = served.call("db_query_players", R"({"filter":7})");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->status, 200);
    EXPECT_NE(refused->body.find("struct PlayerFilter"), std::string::npos) << refused->body;
}

} // namespace

namespace {

TEST_F(SearchAfterRead, StoredRecommendationScoresSortAndFilterTheSearch) {
    auto game = start_game({.players = 2000});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto read = testkit::read_game(served);
    ASSERT_TRUE(read) << read.error();
    const std::string save_id = *read;

    // The page's pass: read the inputs page by page, score, store with the open save's id.
    std::vector<std::int64_t> uids;
    // The step must equal the limit, or players would be skipped or read twice. With 2000 players
    // the offsets 0 and 1500 bring 1500 and 500 rows, and the empty page at 3000 ends the loop.
    for (std::int64_t offset = 0;; offset += 1500) {
        auto page =
            served.call("db_query_rec_inputs_page", fmt::format(R"({{"limit":1500,"offset":{}}})", offset));
        ASSERT_TRUE(page);
        ASSERT_EQ(page->status, 200) << page->body;
        Json rows = Json::parse(page->body);
        if (rows.empty()) break;
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 6u);
            uids.push_back(row["uid"]);
        }
    }
    ASSERT_GE(uids.size(), 2000u);
    // Checked over the joined pages, so the order must also hold across the page boundary.
    EXPECT_TRUE(std::is_sorted(uids.begin(), uids.end()));

    // Three players get scores, the highest to the one with the smallest uid.
    Json scores = Json::array();
    // This gives 90, 89 and 88 to the first three uids, with only the third marked as low
    // confidence.
    for (int i = 0; i < 3; ++i)
        scores.push_back(
            {{"uid", uids[static_cast<std::size_t>(i)]}, {"rec_score", 90 - i}, {"rec_low_conf", i == 2}});
    auto stored = served.call("db_store_rec_scores", Json{{"rows", scores}, {"saveId", save_id}}.dump());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->body, "3");
    // The same rows under an id that is not the open save's must store nothing, so scores computed
    // for one save cannot land in another.
    auto elsewhere = served.call("db_store_rec_scores", Json{{"rows", scores}, {"saveId", "another"}}.dump());
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->body, "0");

    // Four rows are asked for but three have scores, so the fourth shows that players without a
    // score sort behind the scored ones.
    auto sorted = served.call("db_query_players", R"({"filter":{"limit":4,"sort_by":"rec_score"}})");
    ASSERT_TRUE(sorted);
    ASSERT_EQ(sorted->status, 200) << sorted->body;
    Json rows = Json::parse(sorted->body);
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]["uid"], uids[static_cast<std::size_t>(i)]);
        EXPECT_EQ(rows[i]["rec_score"], 90 - i);
        EXPECT_EQ(rows[i]["rec_low_conf"], i == 2);
    }
    EXPECT_TRUE(rows[3]["rec_score"].is_null());

    // The minimum is inclusive: 90 and 89 match, while 88 and the players without a score drop out
    // of both rows and total.
    auto filtered =
        served.call("db_query_players_counted", R"({"filter":{"rec_score_min":89,"sort_by":"rec_score"}})");
    ASSERT_TRUE(filtered);
    ASSERT_EQ(filtered->status, 200) << filtered->body;
    Json matches = Json::parse(filtered->body);
    EXPECT_EQ(matches["total"], 2);
    ASSERT_EQ(matches["rows"].size(), 2u);
    EXPECT_EQ(matches["rows"][0]["uid"], uids[0]);
    EXPECT_EQ(matches["rows"][1]["uid"], uids[1]);

    // The answer counts the rows that had a score to clear, not the whole player table.
    auto cleared = served.call("db_clear_rec_scores", Json{{"saveId", save_id}}.dump());
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->body, "3");
}

} // namespace
