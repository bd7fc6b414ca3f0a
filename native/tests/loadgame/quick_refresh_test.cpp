/*
 * Drives the quick refresh and the read without a save through a served program while a synthetic
 * game runs beside it, then checks both the reply and the rows left in the save database. A
 * typical run starts a game, serves the program on the fixture's home folder, makes a full read
 * with `load_game`, and takes the database's file stem from the `save_id` in the answer. The
 * refresh depends on that full read, because it works from the tracked players, addresses and
 * process stored by it. Refusals are mostly compared as whole JSON strings, so the exact error
 * text is part of what is tested.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "compat/contract.hpp"
#include "db/connection.hpp"
#include "game_beside_program.hpp"
#include "synthetic/game_process.hpp"

// The quick refresh and the read without a save as the page (or a tool) calls them: the program in
// browser mode, the synthetic game running beside it.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using testkit::value_of;
namespace synthetic = testkit::synthetic;
using Json = nlohmann::ordered_json;

// Both keys are present but empty, so this passes the argument check without giving any role to
// score.
constexpr std::string_view CATALOG = R"({"catalog":{"roles":[],"roles_by_slot":{}}})";

class QuickRefresh : public testkit::GameBesideProgram {
protected:
    // The open save's database file, read-only beside the program.
    db::Connection open_save(const std::string& stem) {
        auto save = db::open_ro_connection(testkit::save_file(home_.path(), stem));
        // ASSERT_TRUE would not compile here, because it returns void from a function that must
        // return a connection.
        EXPECT_TRUE(save) << (save ? "" : save.error());
        return std::move(*save);
    }
};

// An ordered_json object keeps its keys in the order they were parsed, so comparing this list with
// an expected one checks the order of the fields as well as their names.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Each call removes the cause of the refusal before it, so the replies also show the order of the
// checks: a missing catalogue is reported before a missing game, and a malformed catalogue before
// a missing save.
TEST_F(QuickRefresh, RefusesWithoutTheCatalogueOrTheGameOrASave) {
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    // The argument is checked before the game is looked for.
    auto no_catalog = served.call("fast_reload", "{}");
    ASSERT_TRUE(no_catalog);
    EXPECT_EQ(no_catalog->status, 400);
    EXPECT_EQ(
        no_catalog->body,
        R"("invalid args `catalog` for command `fast_reload`: command fast_reload missing required key catalog")");
    auto no_game = served.call("fast_reload", std::string(CATALOG));
    ASSERT_TRUE(no_game);
    EXPECT_EQ(no_game->body, R"("Football Manager is not running")");

    auto game = start_game();
    ASSERT_TRUE(game);
    auto malformed = served.call("fast_reload", R"({"catalog":{"roles":[]}})");
    ASSERT_TRUE(malformed);
    EXPECT_EQ(malformed->body,
              R"("invalid args `catalog` for command `fast_reload`: missing field `roles_by_slot`")");
    // The catalogue is complete and the game runs, but no `load_game` call has been made, so there
    // is no open save to refresh.
    auto no_save = served.call("fast_reload", std::string(CATALOG));
    ASSERT_TRUE(no_save);
    EXPECT_EQ(no_save->status, 400);
    EXPECT_EQ(no_save->body, R"("No save is loaded")");
}

TEST_F(QuickRefresh, RefreshesTheTrackedPlayersAfterAFullReadUntilTheGameRestarts) {
    auto game = start_game({.players = 300});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto loaded = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->status, 200) << loaded->body;
    // The save id in the answer is also the stem of the database file that `open_save` looks for.
    std::string stem = Json::parse(loaded->body)["save_id"];
    auto before = open_save(stem);
    const std::string last_read_at = value_of(before, "SELECT last_read_at FROM save_meta");
    // Folds the covered players into one text such as `11:120,12:95`, so one string comparison
    // shows whether any `ca` changed. The inner ORDER BY keeps the text comparable between the two
    // reads, and rows without a stored address are left out.
    const std::string tracked_sql = "SELECT group_concat(p.uid || ':' || p.ca, ',') FROM (SELECT p.uid, p.ca "
                                    "FROM player p JOIN tracked_player t ON t.uid = p.uid "
                                    "WHERE p.anchor_addr IS NOT NULL ORDER BY p.uid) p";
    const std::string tracked_before = value_of(before, tracked_sql);
    // group_concat over no rows gives NULL, which `value_of` returns as the text `NULL`. Without
    // tracked players the later comparison would have nothing to compare.
    ASSERT_NE(tracked_before, "NULL") << "the read tracks the managed squad";

    // A match day in the game: the tracked players' stored values follow it.
    ASSERT_TRUE(game->age_players(300));
    auto answer = served.call("fast_reload", std::string(CATALOG));
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    auto result = Json::parse(answer->body);
    EXPECT_EQ(keys_of(result),
              (std::vector<std::string>{"refreshed", "skipped", "lastFastReadAt", "refreshedUids"}));
    std::vector<std::uint64_t> uids = result["refreshedUids"];
    EXPECT_TRUE(std::is_sorted(uids.begin(), uids.end()));
    EXPECT_EQ(result["refreshed"], uids.size());
    EXPECT_EQ(result["skipped"], 0);

    auto after = open_save(stem);
    EXPECT_EQ(value_of(after, "SELECT last_fast_read_at FROM save_meta"),
              std::to_string(result["lastFastReadAt"].get<std::int64_t>()));
    // The time of the full read must stay as it was, because the quick refresh records its own
    // time in a separate column.
    EXPECT_EQ(value_of(after, "SELECT last_read_at FROM save_meta"), last_read_at);
    EXPECT_EQ(value_of(after, "SELECT count(*) FROM read_log WHERE source = 'fast' AND duration_ms = 0"),
              "1");
    const std::string tracked_after = value_of(after, tracked_sql);
    EXPECT_NE(tracked_after, tracked_before);
    // Tracked players with a stored address are the ones the refresh has to reach. Their number
    // must equal the number of reported uids, so a player left out without being counted as
    // skipped would show up here.
    EXPECT_EQ(value_of(after, "SELECT count(*) FROM player p JOIN tracked_player t ON t.uid = p.uid WHERE "
                              "p.anchor_addr IS NOT NULL"),
              std::to_string(uids.size()));

    // The game starts again: the stored addresses belong to the process that is gone.
    const auto old_pid = game->pid();
    game.reset();
    game = start_game({.players = 300});
    ASSERT_TRUE(game);
    // The refusal below is about a changed process, so a pid reused by the system would spoil the
    // setup.
    ASSERT_NE(game->pid(), old_pid);
    auto restarted = served.call("fast_reload", std::string(CATALOG));
    ASSERT_TRUE(restarted);
    // The caller gets a short message key, while the pid of the new process goes to the program's
    // printed output.
    EXPECT_EQ(restarted->body, R"("fastReload.processChanged")");
    EXPECT_TRUE(served.program().printed_within(
        fmt::format("fast_reload: refused — FM restarted (pid {}); a full read is required", game->pid())));
}

// A catalogue of one outfield and one goalkeeper role in possession and one role out of it, weighing two
// attribute keys of the save, each listed under every slot the save's players play.
std::string catalog_for(db::Connection& save) {
    // The keys come from the save itself, so the weights name attributes that its players really
    // have. Sorting before the LIMIT makes the choice the same on each run over the same data.
    const std::string keys = value_of(save, "SELECT group_concat(k) FROM (SELECT DISTINCT attr_key AS k FROM "
                                            "player_attribute ORDER BY k LIMIT 2)");
    const std::string slots = value_of(save, "SELECT group_concat(s) FROM (SELECT DISTINCT slot AS s FROM "
                                             "player_position ORDER BY s)");
    // Cuts the text at its commas: `a,b` gives `a` and `b`, and a text without a comma comes back
    // as one part.
    auto split = [](const std::string& text) {
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
            parts.push_back(text.substr(start, comma - start));
        parts.push_back(text.substr(start));
        return parts;
    };
    const auto key = split(keys);
    // `at` throws if the save holds fewer than two attribute keys, which fails the test instead of
    // reading past the end of the list.
    Json weights = Json::array({Json::array({key.at(0), 3}), Json::array({key.at(1), 1})});
    Json catalog = {
        {"roles", Json::array({{{"id", "Field"}, {"phase", "IP"}, {"gk", false}, {"weights", weights}},
                               {{"id", "Keeper"}, {"phase", "IP"}, {"gk", true}, {"weights", weights}},
                               {{"id", "OPAny"}, {"phase", "OOP"}, {"gk", false}, {"weights", weights}}})},
        {"roles_by_slot", Json::object()}};
    // The numbers 0, 1 and 2 are positions in the `roles` array above, so each slot offers all
    // three roles. Reordering or adding roles means changing these numbers too.
    for (const auto& slot : split(slots))
        catalog["roles_by_slot"][slot] = Json::array({0, 1, 2});
    // The outer `catalog` key makes the text usable as it stands as the arguments of both
    // `fast_reload` and `db_precompute_top_role`.
    return Json{{"catalog", catalog}}.dump();
}

// Follows the scores through four states: empty after a full read, filled for the covered players
// by the refresh, filled across the save by the separate commands, and finally refused by a
// trigger.
TEST_F(QuickRefresh, RunsBothPrecomputesOverTheTrackedPlayersAndFailsWithTheirError) {
    auto game = start_game({.players = 300});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto loaded = served.call("load_game", R"({"activeHint":null})");
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->status, 200) << loaded->body;
    std::string stem = Json::parse(loaded->body)["save_id"];
    auto before = open_save(stem);
    // The full read must leave these columns empty, so that figures found after the refresh are
    // known to come from it.
    ASSERT_EQ(
        value_of(before, "SELECT count(*) FROM player WHERE top_ip_pct IS NOT NULL OR eff_score IS NOT NULL"),
        "0");
    const std::string catalog = catalog_for(before);

    auto answer = served.call("fast_reload", catalog);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    auto after = open_save(stem);
    // The SQL conditions here and below refer to the player row as `p`, so a query that uses them
    // must give the player table that alias.
    const std::string covered = "p.uid IN (SELECT t.uid FROM tracked_player t) AND p.anchor_addr IS NOT NULL";
    // Every covered player with attributes and a playable position has his fits, and nobody else.
    const std::string scorable =
        "EXISTS (SELECT 1 FROM player_attribute a WHERE a.uid = p.uid) AND EXISTS "
        "(SELECT 1 FROM player_position o WHERE o.uid = p.uid AND o.familiarity >= 2)";
    // Guards the next check, which would pass without proving anything if no player were both
    // covered and scorable.
    EXPECT_NE(value_of(after, "SELECT count(*) FROM player p WHERE " + covered + " AND " + scorable), "0");
    // Comparing two conditions with `<>` selects the players for whom just one of them holds. A
    // count of 0 therefore rules out both a covered player left without fits and an uncovered
    // player who got some.
    EXPECT_EQ(
        value_of(after, "SELECT count(*) FROM player p WHERE (top_ip_pct IS NOT NULL OR top_oop_pct IS NOT "
                        "NULL) <> (" +
                            covered + " AND " + scorable + ")"),
        "0");
    // The efficiency figure likewise: covered players with a rating and a price.
    const std::string rated =
        "EXISTS (SELECT 1 FROM player_stats s WHERE s.uid = p.uid AND s.avg_rating IS NOT "
        "NULL) AND COALESCE(p.value_native, 0) <> 300000000";
    EXPECT_EQ(value_of(after, "SELECT count(*) FROM player p WHERE (eff_score IS NOT NULL) <> (" + covered +
                                  " AND " + rated + ")"),
              "0");

    // The page's own calls over the whole save.
    auto top_role = served.call("db_precompute_top_role", catalog);
    ASSERT_TRUE(top_role);
    // The reply is a bare number: the players who have attributes, tracked or not.
    EXPECT_EQ(top_role->body, value_of(after, "SELECT count(DISTINCT uid) FROM player_attribute"));
    auto efficiency = served.call("db_precompute_efficiency", R"({"force":false})");
    ASSERT_TRUE(efficiency);
    EXPECT_EQ(efficiency->body, value_of(after, "SELECT count(*) FROM player"));
    // The same mismatch check without the `covered` condition, since the command has now scored
    // the whole save.
    EXPECT_EQ(
        value_of(after, "SELECT count(*) FROM player p WHERE (top_ip_pct IS NOT NULL OR top_oop_pct IS NOT "
                        "NULL) <> (" +
                            scorable + ")"),
        "0");

    auto breakpoints = served.call("db_query_moneyball_breakpoints", R"({"ctxSex":null,"refRep":5000})");
    ASSERT_TRUE(breakpoints);
    ASSERT_EQ(breakpoints->status, 200) << breakpoints->body;
    auto groups = Json::parse(breakpoints->body);
    EXPECT_EQ(keys_of(groups), (std::vector<std::string>{"groups", "ref_known"}));
    EXPECT_EQ(groups["ref_known"], true);
    // Stored stats and at least one group are required first, because the loop below would pass
    // over an empty list without checking anything.
    ASSERT_NE(value_of(after, "SELECT count(*) FROM player_stats"), "0");
    ASSERT_FALSE(groups["groups"].empty());
    for (const auto& group : groups["groups"]) {
        EXPECT_EQ(keys_of(group), (std::vector<std::string>{"cohort", "base", "adjusted"}));
        const auto names = keys_of(group["base"]);
        // Both halves of a group must carry the same 36 names in the same sorted order, so a name
        // found in one can be looked up in the other.
        EXPECT_EQ(names.size(), 36u);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        EXPECT_EQ(keys_of(group["adjusted"]), names);
    }

    // A precompute that fails fails the quick refresh with its own text.
    {
        // The trigger is stored in the database file, so it still applies to the program's own
        // writes after this connection closes at the end of the block.
        auto rw = db::open_rw_connection(testkit::save_file(home_.path(), stem));
        ASSERT_TRUE(rw) << rw.error();
        // The trigger fires on an UPDATE that names `eff_score`, so player updates that leave that
        // column alone still go through.
        ASSERT_TRUE(rw->execute_batch("CREATE TRIGGER refuse_scores BEFORE UPDATE OF eff_score ON player "
                                      "BEGIN SELECT RAISE(ABORT, 'score refused'); END"));
    }
    auto refused = served.call("fast_reload", catalog);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->body, R"("score refused")");
}

TEST_F(QuickRefresh, ReadsIntoTheProvisionalSaveWhichHasNoProcessToRefreshFrom) {
    auto game = start_game({.players = 200});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("read_native_into_db", "{}");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    auto result = Json::parse(answer->body);
    EXPECT_EQ(keys_of(result), (std::vector<std::string>{"native_count", "save_year", "duration_ms"}));
    EXPECT_EQ(result["native_count"], 200);
    const auto year = result["save_year"].get<std::int32_t>();
    // A loose lower bound, since the year comes from the game's data. The value itself is reused
    // below to build the expected save ids.
    EXPECT_GT(year, 2000);

    auto events = served.events_until("read-done", std::chrono::seconds(30));
    // At least one progress event must come before `read-done`; the index `size() - 2` further
    // down relies on it.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back().name, "read-done");
    EXPECT_EQ(events.back().data, "null");
    // Stops before the last event, which is `read-done`. Writing the bound as `i + 1 < size()`
    // avoids the unsigned wrap that `size() - 1` would have on an empty list.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].name, "read-progress");
        EXPECT_EQ(Json::parse(events[i].data)["phase"], "reading");
    }
    auto last = Json::parse(events[events.size() - 2].data);
    EXPECT_EQ(last["done"], last["total"]);

    auto save = open_save("native-provisional");
    // The file name is fixed, but the id inside follows the save year: 2026 would give
    // `native-2026-unknown`.
    EXPECT_EQ(value_of(save, "SELECT save_id FROM save_meta"), fmt::format("native-{}-unknown", year));
    EXPECT_EQ(
        value_of(save, "SELECT fm_version || ':' || reader_version || ':' || manager_uid FROM save_meta"),
        "unknown:1.16.0:0");
    EXPECT_EQ(value_of(save, "SELECT count(*) FROM player"), "200");
    // No pid is stored with this save, which is why the refresh at the end is refused although the
    // same game is still running.
    EXPECT_EQ(value_of(save, "SELECT fm_pid FROM save_meta"), "NULL");

    // The provisional database is now the open save, and it holds no game process.
    auto status = served.call("db_query_read_status", "{}");
    ASSERT_TRUE(status);
    EXPECT_EQ(Json::parse(status->body)["save_id"], fmt::format("native-{}-unknown", year));
    auto refresh = served.call("fast_reload", std::string(CATALOG));
    ASSERT_TRUE(refresh);
    EXPECT_EQ(refresh->body, R"("fastReload.processChanged")");
}

TEST_F(QuickRefresh, ReadWithoutASaveRefusesFm27BeforeAnyChange) {
    // The player count meets the contract's minimum, so the refusal must come from the edition and
    // not from too few players.
    auto game = start_game({.players = tessary::compat::CONTRACT_MIN_PLAYERS,
                            .version = "27.0.0",
                            .edition = synthetic::Edition::Fm27});
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto answer = served.call("read_native_into_db", "{}");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_TRUE(answer->body.starts_with(R"("compat:read_refused:fm27:)")) << answer->body;
    EXPECT_TRUE(served.program().printed_within("native read: preflight REFUSED before any read — "));
    // The refusal has to come before the provisional database is created, so no file may be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(testkit::save_file(home_.path(), "native-provisional")));
}

} // namespace
