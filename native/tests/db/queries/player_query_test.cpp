/*
 * Checks the player search against real SQLite saves, from the SQL text through filtering, sorting
 * and paging to the JSON answer. Most tests build a save with search_save, adjust its tables with
 * direct SQL, turn a JSON request into a PlayerFilter and compare the returned rows, uids or
 * totals. The Ordering tests share one database that is filled before the first of them runs, and
 * they only read from it. Two further groups cover the row writer on hand-built rows and the
 * wording of database errors.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "db/queries/player_list_row.hpp"
#include "db/queries/player_query.hpp"
#include "db/queries/side_data.hpp"
#include "db/sqlite_error.hpp"
#include "search_fixture.hpp"

// The player search over saves written by the load's bulk writer.
namespace tessary::db::queries {
namespace {

using db::testing::exec;
using db::testing::filter_from;
using db::testing::page_of;
using db::testing::search_save;
using Json = nlohmann::ordered_json;

// The expected keys of one written row, compared as a whole vector, so a member that is added,
// renamed or moved in the writer has to change here at the same place. The comparison depends on
// Json being ordered_json, because the default nlohmann object sorts its keys and would lose the
// written order.
const std::vector<std::string> JSON_ORDER = {"uid",
                                             "common_name",
                                             "native_surname",
                                             "age",
                                             "ca",
                                             "value_native",
                                             "club_id",
                                             "club_name",
                                             "club_display",
                                             "nation_id",
                                             "nation_name",
                                             "nation_display",
                                             "competition_id",
                                             "competition_name",
                                             "competition_display",
                                             "is_ours",
                                             "sex",
                                             "league_reputation",
                                             "league_tier",
                                             "league_nation_id",
                                             "agreed_playing_time",
                                             "release_clause_native",
                                             "club_reputation",
                                             "pa",
                                             "wage_native",
                                             "best_position_short",
                                             "positions_short",
                                             "positions_natural_short",
                                             "reputation_world",
                                             "reputation_current",
                                             "knowledge_level",
                                             "scout_percentile",
                                             "apps",
                                             "minutes",
                                             "goals",
                                             "assists",
                                             "avg_rating",
                                             "contract_type",
                                             "is_retiring",
                                             "is_player_coach",
                                             "contract_expiry_packed",
                                             "transfer_listed",
                                             "loan_listed",
                                             "not_for_sale",
                                             "transfer_realism",
                                             "loan_realism",
                                             "injury_type",
                                             "injury_severity",
                                             "top_ip_pct",
                                             "top_oop_pct",
                                             "top_ip_proj_pct",
                                             "top_oop_proj_pct",
                                             "career_goals",
                                             "career_apps",
                                             "gk_xg_prevented",
                                             "finishing_delta",
                                             "player_of_match",
                                             "red_cards",
                                             "eu_status",
                                             "rec_score",
                                             "rec_low_conf",
                                             "unavailable_for_loan",
                                             "owner_club_id",
                                             "owner_club_reputation",
                                             "owner_league_reputation",
                                             "owner_league_tier",
                                             "owner_league_nation_id",
                                             "listed_by_request",
                                             "happiness",
                                             "future_transfer_club_id",
                                             "sell_on_pct",
                                             "xg",
                                             "xa",
                                             "key_passes",
                                             "tackles_won",
                                             "interceptions",
                                             "save_pct",
                                             "contract_owning_club_id",
                                             "in_save",
                                             "morale",
                                             "interest27",
                                             "interest27_reason",
                                             "loan27",
                                             "loan27_reason",
                                             "wage_managed",
                                             "own_club_id",
                                             "homegrown_club_ids",
                                             "homegrown_nation_ids",
                                             "non_penalty_goals",
                                             "non_penalty_goals_per90",
                                             "non_penalty_finishing_delta",
                                             "penalty_conversion",
                                             "penalties_missed",
                                             "saves_parried_share",
                                             "saves_tipped_share",
                                             "clean_sheet_rate",
                                             "op_cross_pct",
                                             "progressive_pass_share",
                                             "possession_win_share",
                                             "assists_minus_xa",
                                             "fouls_drawn_minus_committed",
                                             "matches_win_rate",
                                             "player_of_match_rate",
                                             "career_goal_rate",
                                             "intl_goal_rate",
                                             "youth_goal_rate"};

// Walks the object in its stored order, which for ordered_json is the order in which the keys
// appeared in the parsed text.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// The writer takes a list of rows, so the single row is sent as a one-element list and taken back
// out of the parsed array.
Json row_json(const PlayerListRow& row) {
    return Json::parse(respond_player_rows({row}).value()).at(0);
}

// An unset member must still be written, as null or as an empty array, so both rows yield the same
// keys. The full row covers the values whose text form is easy to get wrong: a negative id, a
// whole-number double, infinity, a false flag, quotes and non-ASCII letters.
TEST(PlayerListRow, WritesItsMembersInOrderOnAnEmptyAndOnAFullRow) {
    ASSERT_EQ(JSON_ORDER.size(), PLAYER_LIST_JSON_MEMBERS);
    PlayerListRow empty;
    Json written = row_json(empty);
    EXPECT_EQ(keys_of(written), JSON_ORDER);
    EXPECT_EQ(written["ca"], nullptr);
    EXPECT_EQ(written["homegrown_club_ids"], Json::array());
    EXPECT_EQ(respond_player_rows({}).value(), "[]");

    PlayerListRow full;
    full.uid = -5;
    full.ca = 150;
    full.avg_rating = 7.0;
    full.xg = 0.1;
    // JSON has no number for infinity, so the writer is expected to put null here and keep the
    // key.
    full.save_pct = std::numeric_limits<double>::infinity();
    full.rec_low_conf = false;
    full.common_name = "Ñandú \"x\"";
    full.homegrown_nation_ids = {3, 4};
    full.derived.youth_goal_rate = 0.25;
    // The raw text is searched because parsing would hide differences in number form: 7.0 and 7
    // compare equal as JSON values. The comma in each pattern also ends the number, so -5 cannot
    // match the start of -50.
    std::string text = respond_player_rows({full}).value();
    EXPECT_NE(text.find(R"("uid":-5,)"), std::string::npos);
    EXPECT_NE(text.find(R"("avg_rating":7.0,)"), std::string::npos);
    EXPECT_NE(text.find(R"("xg":0.1,)"), std::string::npos);
    EXPECT_NE(text.find(R"("save_pct":null,)"), std::string::npos);
    EXPECT_NE(text.find(R"("rec_low_conf":false,)"), std::string::npos);
    EXPECT_NE(text.find(R"("homegrown_nation_ids":[3,4],)"), std::string::npos);
    // The closing brace in the pattern pins this member as the last one of the object.
    EXPECT_NE(text.find(R"("youth_goal_rate":0.25})"), std::string::npos);
    EXPECT_EQ(keys_of(Json::parse(text).at(0)), JSON_ORDER);
    EXPECT_EQ(Json::parse(text).at(0)["common_name"], "Ñandú \"x\"");
}

// Equal first and last positions mean that the text holds no second " FROM ", as a subquery
// written that way would add. Preparing the statement on a fresh save makes SQLite resolve the
// table and column names, and the column count is then read without running the query.
TEST(PlayerListRow, TheSelectReadsNinetyColumnsWithOneSourceBlock) {
    const std::string& sql = player_list_select_sql();
    EXPECT_EQ(sql.find(" FROM "), sql.rfind(" FROM "));
    Connection db = db::testing::fresh_save();
    auto statement = db.prepare(sql);
    ASSERT_TRUE(statement) << statement.error();
    EXPECT_EQ(statement->column_count(), PLAYER_LIST_COLUMNS);
}

// Players 0..3: no club; a club without a row; a named club in a named league and nation; the fourth
// keeps ids whose rows are missing.
TEST(PlayerSearch, RowsShowDisplayFallbacksAndEmptySideRows) {
    // Ability falls by one per player, so the default sort by ability descending returns player i
    // as rows[i]. The index checks below rely on this.
    Connection db = search_save(4, [](std::size_t i, reader::PlayerRow& row) {
        row.ca = 100 - static_cast<int>(i);
        if (i == 1) row.native_club_id = 999;
        if (i == 2) {
            row.native_club_id = 10;
            row.native_nation_id = 20;
            row.native_competition_id = 30;
        }
        if (i == 3) {
            row.native_nation_id = 77;
            row.native_competition_id = 88;
        }
    });
    // Only ids 20, 30 and 10 get rows. The ids 999, 77 and 88 stay without one, which is what
    // brings out the numbered fallbacks.
    db::testing::nation(db, {.id = 20, .name = "Spain"});
    db::testing::league(db,
                        {.id = 30, .name = "First League", .tier = 1, .nation_id = 20, .reputation = 6000});
    db::testing::club(db, {.id = 10, .name = "Alpha FC", .league_id = 30, .reputation = 5000});
    auto rows = page_of(db, PlayerFilter{}).rows;
    ASSERT_EQ(rows.size(), 4u);
    // A missing id and an id without a row are shown differently. No club id gives "Free Agent"
    // and no nation or competition id gives an empty text, while an unresolved id is shown with
    // its number, as in "Club #999".
    EXPECT_EQ(rows[0].club_display, "Free Agent");
    EXPECT_EQ(rows[0].club_id, std::nullopt);
    EXPECT_EQ(rows[0].nation_display, "");
    EXPECT_EQ(rows[0].competition_display, "");
    EXPECT_EQ(rows[1].club_display, "Club #999");
    // The plain name stays null when the club row is missing; the fallback text goes to the
    // display member alone.
    EXPECT_EQ(rows[1].club_name, std::nullopt);
    EXPECT_EQ(rows[2].club_display, "Alpha FC");
    EXPECT_EQ(rows[2].nation_display, "Spain");
    EXPECT_EQ(rows[2].competition_display, "First League");
    EXPECT_EQ(rows[2].league_tier, 1);
    EXPECT_EQ(rows[3].nation_display, "Nation #77");
    EXPECT_EQ(rows[3].competition_display, "Competition #88");
    for (const auto& row : rows) {
        // No player_stats and no player_managed rows were written.
        EXPECT_EQ(row.apps, std::nullopt);
        EXPECT_EQ(row.derived.non_penalty_goals, std::nullopt);
        EXPECT_EQ(row.save_pct, std::nullopt);
        EXPECT_EQ(row.best_position_short, std::nullopt);
        EXPECT_EQ(row.wage_managed, std::nullopt);
        // Without side rows these two flags read as false, while the figures above are null.
        // Callers can therefore use the flags directly but must tell an unknown figure from zero.
        EXPECT_FALSE(row.unavailable_for_loan);
        EXPECT_FALSE(row.listed_by_request);
        EXPECT_TRUE(row.in_save);
        EXPECT_TRUE(row.homegrown_club_ids.empty());
        EXPECT_EQ(row.positions_short, std::nullopt);
    }
}

TEST(PlayerSearch, StatisticsRowsFillTheSeasonColumnsAndGuardTheDerivedOnes) {
    // Equal abilities leave the uid as tie-breaker, so rows[0] and rows[1] match uids[0] and
    // uids[1].
    Connection db = search_save(2, [](std::size_t, reader::PlayerRow& row) { row.ca = 100; });
    auto uids = db::testing::query_rows(db, "SELECT uid FROM player ORDER BY uid");
    // The first player has goals but no minutes, the second has 900 minutes and no career figures.
    // That separates the members that depend on having played from those that do not.
    exec(db, "INSERT INTO player_stats (uid, apps, minutes, goals, pen_scored, career_goals, career_apps) "
             "VALUES (" +
                 uids[0][0] + ", 0, 0, 3, 1, 10, 20), (" + uids[1][0] + ", 10, 900, 5, 1, NULL, NULL)");
    auto rows = page_of(db, PlayerFilter{}).rows;
    ASSERT_EQ(rows.size(), 2u);
    // A stored zero must come back as 0, not as null, which stands for a missing statistics row.
    EXPECT_EQ(rows[0].apps, 0);
    EXPECT_EQ(rows[0].derived.non_penalty_goals, std::nullopt); // did not play
    // 10 career goals in 20 career matches give 0.5, although the season shows no minutes.
    EXPECT_EQ(rows[0].derived.career_goal_rate, 0.5);           // no played guard
    // 5 goals less 1 scored penalty leave 4, and over 900 minutes that makes 4 * 90 / 900 = 0.4
    // per 90 minutes.
    EXPECT_EQ(rows[1].derived.non_penalty_goals, 4.0);
    EXPECT_EQ(rows[1].derived.non_penalty_goals_per90, 4 * 90.0 / 900);
}

// Holds one save of twelve players for all tests of the suite, so a test that wrote to it would
// change what later ones see. The uids are kept in ascending order, and uids[i] is used as the
// player built with index i.
class Ordering : public ::testing::Test {
protected:
    // Abilities 90, 90, 80, 80, 70, ... by uid order; every third player fully known.
    static void SetUpTestSuite() {
        // Value runs against ability: index 0 has ability 90 and value 1,000,000, index 11 has
        // ability 40 and value 12,000,000. A sort by value therefore starts at the opposite end
        // from a sort by ability, which the fog tests use to tell the two apart.
        db = new Connection(search_save(12, [](std::size_t i, reader::PlayerRow& row) {
            row.ca = 90 - static_cast<int>(i / 2) * 10;
            row.value_native = 1'000'000 * static_cast<std::int64_t>(i + 1);
        }));
        auto all = db::testing::query_rows(*db, "SELECT uid FROM player ORDER BY uid");
        for (const auto& row : all)
            uids.push_back(std::stoll(row[0]));
        // The blanket update has to come first, or it would overwrite the level 5 given next to
        // the indexes 0, 3, 6 and 9. The other eight players stay at level 2.
        exec(*db, "UPDATE player SET knowledge_level = 2");
        for (std::size_t i = 0; i < uids.size(); i += 3)
            ASSERT_TRUE(db->execute("UPDATE player SET knowledge_level = 5 WHERE uid = ?1", uids[i]));
        // The remainder keeps scores between 50 and 89. A uid ending in 47, for example, can give
        // 57 or more, and odd uids are the ones flagged as low confidence.
        exec(*db, "UPDATE player SET rec_score = 50 + (uid % 40), rec_low_conf = uid % 2");
    }
    static void TearDownTestSuite() { delete db; }
    // A pointer, because the connection can only be made once the suite starts. SetUpTestSuite
    // allocates it and TearDownTestSuite deletes it.
    static Connection* db;
    static std::vector<std::int64_t> uids;
};
Connection* Ordering::db = nullptr;
std::vector<std::int64_t> Ordering::uids;

// Only the ability follows the direction; ties stay in ascending uid order. Ascending therefore
// starts with uids[10] and uids[11], both at ability 40, and not with the two swapped. The
// direction is matched by exact case, so "ASC" is treated as descending, and an unknown sort key
// falls back to ability.
TEST_F(Ordering, DefaultsToAbilityDescendingWithTiesByUidInBothDirections) {
    auto down = db::testing::uids_of(page_of(*db, PlayerFilter{}).rows);
    EXPECT_EQ(std::vector(down.begin(), down.begin() + 4), (std::vector{uids[0], uids[1], uids[2], uids[3]}));
    auto up = db::testing::uids_of(page_of(*db, filter_from(R"({"sort_dir":"asc"})")).rows);
    EXPECT_EQ(std::vector(up.begin(), up.begin() + 2), (std::vector{uids[10], uids[11]}));
    EXPECT_EQ(db::testing::uids_of(page_of(*db, filter_from(R"({"sort_dir":"ASC"})")).rows), down);
    EXPECT_EQ(db::testing::uids_of(page_of(*db, filter_from(R"({"sort_by":"nonsense"})")).rows), down);
}

// With twelve players, offset 10 leaves two rows of the five asked for. The total still says 12,
// even on an empty page past the end, so a caller can work out the number of pages from any page.
TEST_F(Ordering, PagesAndCountsIndependentlyOfLimitAndOffset) {
    auto page = page_of(*db, filter_from(R"({"limit":5,"offset":10})"));
    EXPECT_EQ(page.rows.size(), 2u);
    EXPECT_EQ(page.total, 12);
    auto past = page_of(*db, filter_from(R"({"limit":5,"offset":50})"));
    EXPECT_TRUE(past.rows.empty());
    EXPECT_EQ(past.total, 12);
    EXPECT_EQ(count_players(*db, filter_from(R"({"limit":1,"offset":3})")).value(), 12);
}

// A prefix with no attribute after it names nothing to sort by, so the uid tie-breaker decides
// alone. It stays ascending although the request says "desc".
TEST_F(Ordering, AnEmptyAttributeKeySortsByUidAlone) {
    auto rows = page_of(*db, filter_from(R"({"sort_by":"attr:","sort_dir":"desc"})")).rows;
    EXPECT_EQ(db::testing::uids_of(rows), uids);
}

// With no verdicts to compare, the uid tie-breaker is what remains, and the expected order is
// plain ascending uid.
TEST_F(Ordering, InterestSortsByNothingUntilVerdictsAreRead) {
    EXPECT_EQ(db::testing::uids_of(page_of(*db, filter_from(R"({"sort_by":"interest27"})")).rows), uids);
}

// Players below level 5 must not reveal their ability through their place in the list. Sorted by
// real ability ascending, the hidden ones would begin with indexes 10, 11, 8; under the fog they
// come as 1, 2, 4 in both directions.
TEST_F(Ordering, ScoutFogPutsPlayersNotFullyKnownLastInBothDirections) {
    for (std::string dir : {"asc", "desc"}) {
        auto rows =
            page_of(*db, filter_from(R"({"scout_fog":true,"sort_by":"ca","sort_dir":")" + dir + "\"}")).rows;
        ASSERT_EQ(rows.size(), 12u);
        // Counts the leading rows at level 5. Finding four of them, with level 2 in all rows
        // after, proves that the two groups do not mix.
        std::size_t known = 0;
        while (known < rows.size() && rows[known].knowledge_level == 5)
            ++known;
        EXPECT_EQ(known, 4u) << dir;
        for (std::size_t i = known; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].knowledge_level, 2) << dir;
        // The unknown ones fall back to uid order.
        for (std::size_t i = known + 1; i < rows.size(); ++i)
            EXPECT_LT(rows[i - 1].uid, rows[i].uid);
    }
    // A public key is never masked.
    auto by_value = page_of(*db, filter_from(R"({"scout_fog":true,"sort_by":"value"})")).rows;
    // The player at index 11 is only at level 2, yet still comes first with the highest value, so
    // the fog leaves this sort alone.
    EXPECT_EQ(by_value.front().uid, uids.back());
}

// Under the fog the order may show only the band of a hidden score. A hidden 72 sorts as 60, so it
// falls behind a fully known 61, while two hidden scores of 62 and 72 tie and go by uid.
TEST_F(Ordering, ScoutFogSortsUnknownScoresByTheFloorOfTheirBand) {
    auto rows = page_of(*db, filter_from(R"({"scout_fog":true,"sort_by":"rec_score"})")).rows;
    // Recomputes the sort key that the query is expected to use. The floors are tried from high to
    // low, so the first one reached is that of the score's own band, and a score under 15 gets 0.
    // These bounds have to change together with those in the query.
    auto key = [](const PlayerListRow& row) {
        double score = *row.rec_score;
        if (row.knowledge_level == 5) return score;
        for (double floor : {95.0, 85.0, 75.0, 60.0, 45.0, 30.0, 15.0})
            if (score >= floor) return floor;
        return 0.0;
    };
    // Checking neighbours is enough, because a descending order between each pair carries through
    // the whole list.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_GE(key(rows[i - 1]), key(rows[i]));
        if (key(rows[i - 1]) == key(rows[i])) {
            EXPECT_LT(rows[i - 1].uid, rows[i].uid);
        }
    }
}

// When abilities are hidden, a request to sort by them is answered in order of value. The first
// row is thus the player with the lowest ability, 40, and the highest value; a sort by real
// ability would put uids[0] first.
TEST_F(Ordering, AbilityFogHidesScoresAndSortsAbilityByValue) {
    auto rows = page_of(*db, filter_from(R"({"ability_fog":true,"sort_by":"ca"})")).rows;
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows.front().uid, uids.back()); // highest value first
    for (const auto& row : rows) {
        EXPECT_EQ(row.rec_score, std::nullopt);
        EXPECT_EQ(row.rec_low_conf, std::nullopt);
    }
    // The same save without the fog returns scores, which shows that the nulls above come from the
    // filter and not from the stored data.
    auto plain = page_of(*db, PlayerFilter{}).rows;
    EXPECT_TRUE(plain.front().rec_score.has_value());
    EXPECT_TRUE(plain.front().rec_low_conf.has_value());
}

// Limit and offset do not apply to the uid list, so all twelve players come back despite a limit
// of 2. The comparison query has no ORDER BY on purpose of matching the unsorted list, so both
// sides depend on SQLite reading the table the same way.
TEST_F(Ordering, UidModeListsEveryMatchInTheDatabasesOrder) {
    auto pairs = matching_player_uids(*db, filter_from(R"({"limit":2,"offset":5})")).value();
    auto stored = db::testing::query_rows(*db, "SELECT p.uid, p.common_name FROM player p");
    ASSERT_EQ(pairs.size(), stored.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].uid, std::stoll(stored[i][0]));
        // query_rows gives text, so a missing name is turned into the word NULL before the two
        // sides are compared.
        EXPECT_EQ(pairs[i].common_name.value_or("NULL"), stored[i][1]);
    }
}

// One player more than the cap makes the cut visible: 10000 are asked for, 5001 exist and 5000 are
// returned. With fewer players a short page could simply mean that the save had run out.
TEST(PlayerSearch, PagesByTwoHundredByDefaultAndAtMostFiveThousand) {
    Connection db = search_save(5'001);
    auto by_default = page_of(db, PlayerFilter{});
    EXPECT_EQ(by_default.rows.size(), 200u);
    EXPECT_EQ(by_default.total, 5'001);
    EXPECT_EQ(page_of(db, filter_from(R"({"limit":10000})")).rows.size(), 5'000u);
}

// Dropping a table that the page needs makes the query fail inside SQLite. The caller must get the
// engine's message in place of a page, so query_players is called directly to look at its error.
TEST(PlayerSearch, FailsWithTheDatabaseErrorAndNothingPartial) {
    Connection db = search_save(3);
    exec(db, "DROP TABLE player_homegrown");
    auto page = query_players(db, PlayerFilter{}, false, nullptr);
    ASSERT_FALSE(page);
    EXPECT_EQ(page.error(), "no such table: player_homegrown");
    EXPECT_EQ(count_players(db, PlayerFilter{}).value(), 3); // the count does not need it
}

// For an SQLite failure a stored message is used as it is, and only without one is the text built
// from the code, with a general phrase for unknown codes. The other kinds fill a fixed sentence
// from their fields.
TEST(DatabaseErrors, ErrorToStringFollowsTheTable) {
    struct Case {
        DbError error;
        std::string text;
    };
    // Designated initialisers must follow the order in which DbError declares its members, so
    // reordering those breaks this table. The out-of-range error appears with and without an
    // index, since the "at index" part is left out when none is set.
    const std::vector<Case> cases = {
        {{.kind = DbErrorKind::SqliteFailure, .extended_code = 773}, "Error code 773: SQLITE_BUSY_TIMEOUT"},
        {{.kind = DbErrorKind::SqliteFailure, .extended_code = 11},
         "Error code 11: The database disk image is malformed"},
        {{.kind = DbErrorKind::SqliteFailure, .extended_code = 4242}, "Error code 4242: Unknown error code"},
        {{.kind = DbErrorKind::SqliteFailure, .extended_code = 2067},
         "Error code 2067: A UNIQUE constraint failed"},
        {{.kind = DbErrorKind::SqliteFailure,
          .extended_code = 8,
          .message = "attempt to write a readonly database"},
         "attempt to write a readonly database"},
        {{.kind = DbErrorKind::InvalidParameterCount, .index = 3, .number = 4},
         "Wrong number of parameters passed to query. Got 3, needed 4"},
        {{.kind = DbErrorKind::MultipleStatement}, "Multiple statements provided"},
        {{.kind = DbErrorKind::SqlInputError,
          .message = "near \"x\": syntax error",
          .text = "SELECT x y z",
          .index = 9},
         "near \"x\": syntax error in SELECT x y z at offset 9"},
        {{.kind = DbErrorKind::IntegralValueOutOfRange, .index = 2, .number = 4294967296},
         "Integer 4294967296 out of range at index 2"},
        {{.kind = DbErrorKind::IntegralValueOutOfRange, .number = 5}, "Integer 5 out of range"},
        {{.kind = DbErrorKind::InvalidColumnType, .text = "Text", .detail = "uid", .index = 0},
         "Invalid column type Text at index: 0, name: uid"},
        {{.kind = DbErrorKind::QueryReturnedNoRows}, "Query returned no rows"},
        {{.kind = DbErrorKind::Utf8Error, .index = 4, .number = 0},
         "incomplete utf-8 byte sequence from index 4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error_to_string(c.error), c.text);
    // Two different codes may share one description, so a description cannot be turned back into
    // its code.
    EXPECT_EQ(result_code_description(1038), result_code_description(6666));
    // Without a connection there is no engine message to ask for, and the text must come from the
    // code alone, in the same form as in the table above.
    EXPECT_EQ(sqlite_error_text(nullptr, SQLITE_CORRUPT),
              "Error code 11: The database disk image is malformed");
}

// The refusal arises in the engine while the statement runs, not when the connection opens. Its
// message comes through without an "Error code" prefix, like the table entry that carries its own
// message.
TEST(DatabaseErrors, ARefusedWriteOnAReadOnlyConnectionKeepsTheEnginesMessage) {
    db::testing::SaveFile file;
    auto ro = open_ro_connection(file.path());
    ASSERT_TRUE(ro) << ro.error();
    auto written = ro->execute("CREATE TABLE x (a)");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "attempt to write a readonly database");
}

} // namespace
} // namespace tessary::db::queries

namespace tessary::db::queries {
namespace {

// The owner members are filled only while the contract type is a loan. The first two players name
// the same owning club, 10, but only the one on loan gets the owner's club and league figures; the
// other keeps the raw contract_owning_club_id and has null owner members.
TEST(PlayerSearch, OwnerMembersFollowALoanAndFlagsKeepTheirStoredForm) {
    Connection db =
        search_save(3, [](std::size_t i, reader::PlayerRow& row) { row.ca = 100 - static_cast<int>(i); });
    db::testing::nation(db, {.id = 1, .name = "Spain"});
    db::testing::league(db, {.id = 30, .name = "First", .tier = 1, .nation_id = 1, .reputation = 7000});
    db::testing::club(db, {.id = 10, .name = "Owners", .league_id = 30, .reputation = 6000});
    auto uids = db::testing::query_rows(db, "SELECT uid FROM player ORDER BY uid");
    ASSERT_TRUE(db.execute(
        "UPDATE player SET contract_type = 'Loan', contract_owning_club_id = 10, rec_low_conf = NULL "
        "WHERE uid = ?1",
        std::stoll(uids[0][0])));
    ASSERT_TRUE(db.execute("UPDATE player SET contract_type = 'Full-time', contract_owning_club_id = 10, "
                           "rec_low_conf = 0 WHERE uid = ?1",
                           std::stoll(uids[1][0])));
    // A stored value other than 0 and 1 shows how the flag is read: NULL stays null, 0 is false
    // and 7 counts as true.
    ASSERT_TRUE(db.execute("UPDATE player SET rec_low_conf = 7 WHERE uid = ?1", std::stoll(uids[2][0])));
    auto rows = page_of(db, PlayerFilter{}).rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].owner_club_id, 10);
    EXPECT_EQ(rows[0].owner_club_reputation, 6000);
    EXPECT_EQ(rows[0].owner_league_reputation, 7000);
    EXPECT_EQ(rows[0].owner_league_tier, 1);
    EXPECT_EQ(rows[0].owner_league_nation_id, 1);
    EXPECT_EQ(rows[1].owner_club_id, std::nullopt);
    EXPECT_EQ(rows[1].owner_league_tier, std::nullopt);
    EXPECT_EQ(rows[1].contract_owning_club_id, 10);
    EXPECT_EQ(rows[0].rec_low_conf, std::nullopt);
    EXPECT_EQ(rows[1].rec_low_conf, false);
    EXPECT_EQ(rows[2].rec_low_conf, true);
}

} // namespace
} // namespace tessary::db::queries

#include "db/queries/search_text.hpp"

namespace tessary::db::queries {
namespace {

// Long id lists must neither fail nor change the result. The same search is run with a short and a
// very long list, and count, uid list and page have to agree.
TEST(PlayerSearch, AnyNumberOfUidsGivesTheSameMatchesInTheSameOrder) {
    // Abilities repeat every 97 players, so indexes 0, 97, 194 and 291 all have 50 and the page
    // order also depends on the uid tie-breaker. Nations cycle through 1 to 5.
    Connection db = search_save(300, [](std::size_t i, reader::PlayerRow& row) {
        row.ca = 50 + static_cast<int>(i % 97);
        row.native_nation_id = 1 + static_cast<std::int64_t>(i % 5);
    });
    std::vector<std::int64_t> stored;
    // Read in descending order, so the uids in the filter do not already stand in ascending order.
    for (const auto& row : db::testing::query_rows(db, "SELECT uid FROM player ORDER BY uid DESC"))
        stored.push_back(std::stoll(row[0]));
    // The stored players among a quarter of a million uids, and their nations among thousands of ids.
    std::vector<std::int64_t> many = stored;
    // These cannot add a match, as each stored uid is already in the list. Their number is far
    // above SQLite's default limit of 32766 bound parameters for one statement.
    for (std::int64_t i = 0; i < 250'000; ++i)
        many.push_back(4'000'000'000 + i);
    std::vector<std::int64_t> nations = {1, 2, 3};
    std::vector<std::int64_t> many_nations = nations;
    for (std::int64_t i = 0; i < 5'000; ++i)
        many_nations.push_back(1'000'000 + i);
    auto filter = [](const std::vector<std::int64_t>& uids, const std::vector<std::int64_t>& nation_ids) {
        // 5000 is the largest page the search gives, so all matches fit on one page and the full
        // order can be compared.
        Json json = {{"uids", uids}, {"nation_ids", nation_ids}, {"limit", 5000}, {"sort_by", "ca"}};
        return filter_from(json.dump());
    };
    const PlayerFilter few = filter(stored, nations);
    const PlayerFilter large = filter(many, many_nations);

    auto expected_count = count_players(db, few);
    ASSERT_TRUE(expected_count) << expected_count.error();
    // Nations 1 to 3 cover three of every five players, 180 of 300. The two bounds make sure that
    // the filter really narrows the list, since an empty or unfiltered result would agree for both
    // lists without proving anything.
    EXPECT_GT(*expected_count, 0);
    EXPECT_LT(*expected_count, 300);
    auto counted = count_players(db, large);
    ASSERT_TRUE(counted) << counted.error();
    EXPECT_EQ(*counted, *expected_count);

    // The uid list comes in the database's own order, which follows its plan: the same players.
    auto exported_uids = [&](const PlayerFilter& filter) {
        auto pairs = matching_player_uids(db, filter);
        EXPECT_TRUE(pairs) << pairs.error();
        std::vector<std::int64_t> uids;
        for (const auto& pair : pairs.value_or(std::vector<UidPair>{}))
            uids.push_back(pair.uid);
        std::sort(uids.begin(), uids.end());
        return uids;
    };
    EXPECT_EQ(exported_uids(large), exported_uids(few));
    EXPECT_EQ(exported_uids(large).size(), static_cast<std::size_t>(*expected_count));

    const auto expected_page = page_of(db, few);
    auto page = query_players(db, large, false, nullptr);
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->total, expected_page.total);
    // Compared without sorting, because a page has a fixed order that must not depend on the
    // length of the lists.
    EXPECT_EQ(db::testing::uids_of(page->rows), db::testing::uids_of(expected_page.rows));
}

// The limit counts characters, not bytes: "é" takes two bytes in UTF-8, so the accented text is
// twice as long in bytes and still accepted. A text of exactly the limit passes and one character
// more is refused, by the count and the page alike.
TEST(PlayerSearch, ASearchTextOverTheLimitIsRefusedWithAPlainSentence) {
    Connection db = search_save(3, [](std::size_t, reader::PlayerRow&) {});
    struct Case {
        std::string q;
        bool refused;
    };
    std::string accented;
    for (std::size_t i = 0; i < SEARCH_TEXT_MAX_CHARACTERS; ++i)
        accented += "é";
    for (const Case& c : std::vector<Case>{{std::string(SEARCH_TEXT_MAX_CHARACTERS, 'a'), false},
                                           {accented, false},
                                           {std::string(SEARCH_TEXT_MAX_CHARACTERS + 1, 'a'), true},
                                           {std::string(50'000, 'a'), true},
                                           {std::string(50'000, '%'), true}}) {
        // Names the failing case by its length in bytes, as the text itself can be 50,000
        // characters long.
        SCOPED_TRACE(c.q.size());
        const PlayerFilter filter = filter_from(Json{{"q", c.q}}.dump());
        auto counted = count_players(db, filter);
        auto page = query_players(db, filter, false, nullptr);
        if (!c.refused) {
            // An accepted text runs as a normal search that finds nobody. The fallback of -1 turns
            // an error into a failed comparison instead of an exception, and the error is printed
            // with it.
            EXPECT_EQ(counted.value_or(-1), 0) << (counted ? "" : counted.error());
            EXPECT_TRUE(page) << page.error();
            continue;
        }
        ASSERT_FALSE(counted);
        EXPECT_EQ(counted.error(), SEARCH_TEXT_TOO_LONG);
        ASSERT_FALSE(page);
        EXPECT_EQ(page.error(), SEARCH_TEXT_TOO_LONG);
    }
}

} // namespace
} // namespace tessary::db::queries
