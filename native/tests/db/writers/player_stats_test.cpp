/*
 * Checks the writers of the player_stats table, which holds season and career figures in one row
 * per uid. The season writer replaces a row whole and uses the provenance flags to decide which
 * columns get a value and which get NULL. The career writer fills only its own columns, and the
 * fast writer merges new figures over stored ones. Because a season write clears the career
 * columns, a test that needs both must write the season first and the career second. Entries with
 * implausible totals are dropped before they reach the table.
 */
#include <algorithm>
#include <cstdint>
// Under -O1 with the address sanitizer g++ 12 reports the regex compiler's own moves of its states as maybe
// uninitialised (GCC bug 105616); the report falls inside the header, so it is silenced for the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../db_test_support.hpp"
#include "db/migrations.hpp"
#include "db/writers/player_stats.hpp"

namespace tessary::db {
namespace {

using reader::CareerTotals;
using reader::StatTotals;
using testing::exec;
using testing::query_rows;
using testing::query_value;
using testing::Rows;

// A season where every figure is set, small enough to pass the filter.
StatTotals full_season() {
    // The three provenance flags, from_rows, has_season_block and has_season_detail, are not set
    // here. Each test sets the ones it needs, and they decide how many of these figures reach the
    // table.
    StatTotals t;
    t.apps = 30, t.minutes = 2500, t.goals = 12, t.assists = 7;
    t.xg = 10.5, t.xa = 5.25, t.xa_open = 3.2, t.npxg = 9.5;
    t.shots = 60, t.shots_on_target = 30, t.shots_blocked = 8, t.key_passes = 40, t.chances_created = 20;
    t.passes_att = 900, t.passes_comp = 800, t.tackles_att = 50, t.tackles_won = 30, t.interceptions = 25;
    t.headers_att = 70, t.headers_won = 40, t.crosses_att = 33, t.crosses_comp = 11, t.dribbles = 45;
    t.fouls = 20, t.blocks = 9, t.clearances = 15, t.possession_won = 100, t.possession_lost = 120;
    // yellow_cards, like goals_conceded below, is 0 on purpose, so that a test can tell a known
    // zero from NULL.
    t.progressive_passes = 90, t.sprints = 300, t.offsides = 6, t.yellow_cards = 0, t.red_cards = 1;
    t.player_of_match = 3, t.clean_sheets = 4, t.matches_won = 18, t.saves_held = 2, t.saves_parried = 1;
    // Ratings are summed in tenths: 2100 over 30 rated matches is 70, which is stored as 7.0.
    t.saves_tipped = 1, t.goals_conceded = 0, t.rating_sum = 2100, t.rated_apps = 30;
    t.gk_xg_prevented = 0.5, t.finishing_delta = 1.5, t.distance_km = 310.5;
    t.errors_to_goals = 1, t.pressures_att = 400, t.pressures_comp = 150, t.fouls_drawn = 25;
    t.op_crosses_att = 20, t.op_crosses_comp = 8, t.op_key_passes = 30, t.shots_outside = 15;
    t.goals_outside = 2, t.fk_shots = 5, t.key_tackles = 4, t.pen_taken = 3, t.pen_scored = 2, t.starts = 28;
    t.sub_apps = 2;
    return t;
}

// Native stands for from_rows, Block for has_season_block and Detail for has_season_detail.
// NativeOrDetail needs one of the two, and a block without detail is not enough for it. Always is
// written whatever the flags say.
enum class Source { Always, NativeOrDetail, Native, Block, Detail };

// Every season column with the provenance that makes it a value rather than NULL.
const std::vector<std::pair<std::string, Source>> SEASON_COLUMNS = {
    {"apps", Source::Always},
    {"minutes", Source::Always},
    {"goals", Source::Always},
    {"assists", Source::Always},
    {"xg", Source::NativeOrDetail},
    {"xa", Source::NativeOrDetail},
    {"xa_open", Source::Native},
    {"npxg", Source::NativeOrDetail},
    {"shots", Source::NativeOrDetail},
    {"shots_on_target", Source::NativeOrDetail},
    {"shots_blocked", Source::NativeOrDetail},
    {"key_passes", Source::NativeOrDetail},
    {"chances_created", Source::NativeOrDetail},
    {"passes_att", Source::NativeOrDetail},
    {"passes_comp", Source::NativeOrDetail},
    {"tackles_att", Source::NativeOrDetail},
    {"tackles_won", Source::NativeOrDetail},
    {"interceptions", Source::NativeOrDetail},
    {"headers_att", Source::NativeOrDetail},
    {"headers_won", Source::NativeOrDetail},
    {"crosses_att", Source::NativeOrDetail},
    {"crosses_comp", Source::NativeOrDetail},
    {"dribbles", Source::NativeOrDetail},
    {"fouls", Source::NativeOrDetail},
    {"blocks", Source::NativeOrDetail},
    {"clearances", Source::NativeOrDetail},
    {"possession_won", Source::NativeOrDetail},
    {"possession_lost", Source::NativeOrDetail},
    {"progressive_passes", Source::NativeOrDetail},
    {"sprints", Source::NativeOrDetail},
    {"offsides", Source::NativeOrDetail},
    {"yellow_cards", Source::Always},
    {"matches_won", Source::Native},
    {"saves_held", Source::Native},
    {"saves_parried", Source::Native},
    {"saves_tipped", Source::Native},
    {"goals_conceded", Source::Always},
    {"clean_sheets", Source::Block},
    {"player_of_match", Source::Block},
    {"red_cards", Source::Block},
    {"gk_xg_prevented", Source::Detail},
    {"finishing_delta", Source::Detail},
    {"distance_km", Source::Detail},
    {"errors_to_goals", Source::Detail},
    {"pressures_att", Source::Detail},
    {"pressures_comp", Source::Detail},
    {"fouls_drawn", Source::Detail},
    {"op_crosses_att", Source::Detail},
    {"op_crosses_comp", Source::Detail},
    {"op_key_passes", Source::Detail},
    {"shots_outside", Source::Detail},
    {"goals_outside", Source::Detail},
    {"fk_shots", Source::Detail},
    {"key_tackles", Source::Detail},
    {"pen_taken", Source::Block},
    {"pen_scored", Source::Block},
    {"starts", Source::Block},
    {"sub_apps", Source::Block},
};

// The figures are the same in each case and only the flags change, so a NULL can come only from
// the provenance rule and not from a missing figure.
TEST(WriteSeasonStats, WritesEachColumnAsAValueOnlyWhereItsSourceIsKnown) {
    struct Case {
        const char* name;
        bool native, block, detail;
    };
    const Case cases[] = {
        {"native rows only", true, false, false},
        {"a season block only", false, true, false},
        {"a season block with detail", false, true, true},
        {"native rows and a block with detail", true, true, true},
        {"native rows and a block without detail", true, true, false},
    };
    // Guards the list itself: a column dropped from it would otherwise go unchecked without a
    // failure.
    ASSERT_EQ(SEASON_COLUMNS.size(), 58u); // with avg_rating, the 59 season columns
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection db = testing::fresh_save();
        StatTotals t = full_season();
        t.from_rows = c.native, t.has_season_block = c.block, t.has_season_detail = c.detail;
        auto written = write_season_stats(db, {{5, t}});
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(*written, 1);
        for (const auto& [column, source] : SEASON_COLUMNS) {
            // Restates the rule apart from the writer. With a block only, starts has a value while
            // xg and distance_km are NULL; adding detail gives both of those a value, but xa_open
            // still waits for native rows.
            bool value = source == Source::Always ||
                         (source == Source::NativeOrDetail && (c.native || c.detail)) ||
                         (source == Source::Native && c.native) || (source == Source::Block && c.block) ||
                         (source == Source::Detail && c.detail);
            // Asks SQLite whether the column is NULL, which answers "0" for a value and "1" for
            // NULL. The figure itself is not compared here.
            EXPECT_EQ(
                query_value(db, fmt::format("SELECT {} IS NULL FROM player_stats WHERE uid = 5", column)),
                value ? "0" : "1")
                << column;
        }
        // Zero counts that are always known are written as 0, not NULL.
        EXPECT_EQ(query_rows(db, "SELECT yellow_cards, goals_conceded, avg_rating FROM player_stats"),
                  (Rows{{"0", "0", "7.0"}}));
    }
}

// The average is the sum over the count, divided by ten: 75 over 1 gives 7.5. The upper limit is
// included, so 100 over 1 is stored as 10.0 and 101 over 1, which would be 10.1, becomes NULL.
// With no rated match the result is NULL whatever the sum, so nothing is divided by zero.
TEST(WriteSeasonStats, StoresTheAverageRatingOnlyWithinZeroToTen) {
    struct Case {
        std::int64_t sum, count;
        std::string stored;
    };
    const Case cases[] = {
        {75, 1, "7.5"}, {0, 0, "NULL"}, {75, 0, "NULL"}, {101, 1, "NULL"}, {100, 1, "10.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} over {}", c.sum, c.count));
        Connection db = testing::fresh_save();
        StatTotals t;
        t.rating_sum = c.sum, t.rated_apps = c.count, t.has_season_block = true;
        ASSERT_TRUE(write_season_stats(db, {{5, t}}));
        EXPECT_EQ(query_value(db, "SELECT avg_rating FROM player_stats"), c.stored);
    }
}

// Each limit is tested on both sides: the limit itself is written and one more is skipped.
TEST(WriteSeasonStats, SkipsImplausibleEntriesAndKeepsTheirStoredRows) {
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing. Each one changes the full season just enough to reach or pass a single limit.
        void (*spoil)(StatTotals&);
        bool written;
    };
    // The rated match cases raise the sum together with the count: 840 over 120 and 847 over 121
    // both average 7.0, so the count alone decides.
    const Case cases[] = {
        {"120 appearances", [](StatTotals& t) { t.apps = 120; }, true},
        {"121 appearances", [](StatTotals& t) { t.apps = 121; }, false},
        {"12,000 minutes", [](StatTotals& t) { t.minutes = 12'000; }, true},
        {"12,001 minutes", [](StatTotals& t) { t.minutes = 12'001; }, false},
        {"120 rated matches", [](StatTotals& t) { t.rated_apps = 120, t.rating_sum = 840; }, true},
        {"121 rated matches", [](StatTotals& t) { t.rated_apps = 121, t.rating_sum = 847; }, false},
        {"200 goals", [](StatTotals& t) { t.goals = 200; }, true},
        {"201 goals", [](StatTotals& t) { t.goals = 201; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection db = testing::fresh_save();
        // The stored row has 1 appearance and a career value, two marks that show afterwards
        // whether it was replaced or left alone.
        exec(db, "INSERT INTO player_stats (uid, apps, career_apps) VALUES (5, 1, 300)");
        StatTotals t = full_season();
        t.from_rows = true;
        c.spoil(t);
        // The second entry is plausible in every case and must be written, which shows that a
        // skipped entry does not stop the rest.
        auto written = write_season_stats(db, {{5, t}, {6, full_season()}});
        ASSERT_TRUE(written) << written.error();
        EXPECT_EQ(*written, 2); // entries of the map, skipped or not
        EXPECT_EQ(query_value(db, "SELECT COUNT(*) FROM player_stats WHERE uid = 6"), "1");
        // A written row is replaced whole (career columns included); a skipped one stays as it was.
        EXPECT_EQ(query_rows(db, "SELECT apps = 1, career_apps FROM player_stats WHERE uid = 5"),
                  (c.written ? Rows{{"0", "NULL"}} : Rows{{"1", "300"}}));
    }
}

// Three players cover the combinations: 5 has a season and a career, 7 only a season, 9 only a
// career. Player 9 gets a new row with an empty season, and player 7 is not touched.
TEST(WritePlayerCareerAll, FillsTheCareerColumnsAndLeavesTheSeasonAsItIs) {
    Connection db = testing::fresh_save();
    StatTotals season = full_season();
    season.from_rows = true;
    ASSERT_TRUE(write_season_stats(db, {{5, season}, {7, season}}));
    CareerTotals career;
    // The international goals and both youth figures stay unset, and they must arrive as NULL
    // rather than 0.
    career.career_goals = 80, career.career_apps = 200, career.career_league_goals = 60;
    career.career_league_apps = 200, career.intl_caps = 3;
    auto written = write_player_career_all(db, {{5, career}, {9, career}});
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, 2);
    EXPECT_EQ(query_rows(
                  db, "SELECT uid, apps, career_goals, career_apps, career_league_goals, career_league_apps, "
                      "intl_caps, intl_goals, youth_apps, youth_goals FROM player_stats ORDER BY uid"),
              (Rows{{"5", "30", "80", "200", "60", "200", "3", "NULL", "NULL", "NULL"},
                    {"7", "30", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
                    {"9", "NULL", "80", "200", "60", "200", "3", "NULL", "NULL", "NULL"}}));
}

// The writer is all or nothing. Player 5 would have gone from 1 to 30 appearances, yet the old row
// is the only one left after the failure.
TEST(WriteSeasonStats, AFailureLeavesTheTableAsItWas) {
    Connection db = testing::fresh_save();
    exec(db, "INSERT INTO player_stats (uid, apps) VALUES (5, 1)");
    // Refuses one entry out of four. RAISE(ABORT) by itself backs out only the statement that
    // raised it, so rows written by earlier statements have to be undone by the writer.
    exec(db, "CREATE TEMP TRIGGER refuse BEFORE INSERT ON player_stats WHEN NEW.uid = 7 "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    StatTotals t = full_season();
    auto written = write_season_stats(db, {{5, t}, {6, t}, {7, t}, {8, t}});
    ASSERT_FALSE(written);
    EXPECT_EQ(query_rows(db, "SELECT uid, apps FROM player_stats"), (Rows{{"5", "1"}}));
}

// Checks the text of the statement without running it; the test below runs the writer against
// stored rows.
TEST(BuildFastStatsSql, KeepsStoredValuesExceptTheAverageRating) {
    std::string sql = build_fast_stats_sql();
    EXPECT_TRUE(sql.starts_with("INSERT INTO player_stats (uid, apps,")) << sql;
    auto set = sql.find("  ON CONFLICT(uid) DO UPDATE SET ");
    ASSERT_NE(set, std::string::npos);
    // Relies on the check above: with the clause not found, the offset would be meaningless.
    std::string assignments = sql.substr(set + std::string_view("  ON CONFLICT(uid) DO UPDATE SET ").size());
    // Each assignment is "c = COALESCE(excluded.c, player_stats.c)" or "c = excluded.c", joined by ", ".
    const std::regex assignment(R"((\w+) = (COALESCE\(excluded\.\1, player_stats\.\1\)|excluded\.\1)(, |$))");
    std::vector<std::string> pieces;
    // The end of the last match, and so the place where the next one must begin.
    std::size_t matched = 0;
    for (std::sregex_iterator it(assignments.begin(), assignments.end(), assignment), end; it != end; ++it) {
        // A regex iterator silently skips text that does not match. Comparing positions turns such
        // a gap, for example an assignment that names two different columns, into a failure.
        EXPECT_EQ(static_cast<std::size_t>(it->position()), matched) << it->str();
        matched += it->length();
        // Keeps the column and its expression but drops the separator, so that pieces can be
        // compared whole.
        pieces.push_back((*it)[1].str() + " = " + (*it)[2].str());
    }
    // Catches leftover text after the last match, which the position check inside the loop cannot
    // see.
    EXPECT_EQ(matched, assignments.size());
    // The 58 columns listed above plus avg_rating; uid is the conflict key and is not assigned.
    ASSERT_EQ(pieces.size(), 59u);
    EXPECT_EQ(pieces.front(), "apps = COALESCE(excluded.apps, player_stats.apps)");
    EXPECT_EQ(pieces.back(), "sub_apps = COALESCE(excluded.sub_apps, player_stats.sub_apps)");
    // The average is taken from the new row even when that is NULL, so a stored rating is not kept
    // beside newer totals.
    EXPECT_EQ(std::count(pieces.begin(), pieces.end(), "avg_rating = excluded.avg_rating"), 1);
    // The uid and the 59 columns make 60 parameters. The closing bracket sits three characters
    // after the question mark, so ?60 must be the last placeholder in the value list.
    EXPECT_EQ(sql.find("?60)"), sql.find(")  ON CONFLICT") - 3);
}

TEST(WriteStatsFast, KeepsWhatTheRefreshDoesNotKnow) {
    Connection db = testing::fresh_save();
    StatTotals stored = full_season();
    // With all three flags set the stored row has a value in each season column, so a NULL found
    // later was put there by the refresh.
    stored.from_rows = stored.has_season_block = stored.has_season_detail = true;
    ASSERT_TRUE(write_season_stats(db, {{5, stored}}));
    CareerTotals career;
    career.career_apps = 200;
    // Must come after the season write, which would have reset career_apps to NULL.
    ASSERT_TRUE(write_player_career_all(db, {{5, career}}));

    StatTotals refreshed; // a block without detail and without a rated match
    refreshed.has_season_block = true;
    refreshed.apps = 31, refreshed.goals = 13;
    // 500 appearances is beyond the limit of 120, so player 7 gets no row.
    StatTotals implausible;
    implausible.apps = 500;
    auto written = write_stats_fast(db, {{5, refreshed}, {6, refreshed}, {7, implausible}});
    ASSERT_TRUE(written) << written.error();
    // Counts the entries written, unlike write_season_stats, whose result includes the skipped
    // ones.
    EXPECT_EQ(*written, 2);
    // Player 5 takes the new 31 and 13 and keeps the figures a block without detail cannot supply,
    // but the stored 7.0 average gives way to NULL. Player 6 had no row to fall back on, so the
    // same refresh leaves those columns NULL.
    EXPECT_EQ(query_rows(db, "SELECT uid, apps, goals, xa_open, xg, distance_km, avg_rating, career_apps "
                             "FROM player_stats ORDER BY uid"),
              (Rows{{"5", "31", "13", "3.2", "10.5", "310.5", "NULL", "200"},
                    {"6", "31", "13", "NULL", "NULL", "NULL", "NULL", "NULL"}}));
}

} // namespace
} // namespace tessary::db
