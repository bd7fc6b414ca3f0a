/*
 * Exercises moving a career between its club and nation jobs, using real SQLite files in a
 * temporary folder. Each test stores a save, calls the switch, fork or merge function, then reads
 * the files back by stem. The roster flags decide the path: a nation job that is not manual gets a
 * file of its own by forking, while a manual one stays in the shared save and absorbs its earlier
 * separate file. Tests that merge the open save must first install it in the two slots and record
 * its path in open.file.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "app/managed_states.hpp"
#include "db/backup.hpp"
#include "db/roster.hpp"
#include "db/save_meta.hpp"
#include "db/save_registry.hpp"
#include "db_test_support.hpp"
#include "save_fixture.hpp"

namespace tessary::db {
namespace {

using testing::exec;
using testing::query_rows;
using testing::query_value;
using testing::Rows;
using testing::store_save;

// The one id fills both entity_id and club_id, so club_job(10) is entity 10 at club 10. nation_id
// is not named and keeps its default.
ManagerEntry club_job(std::int64_t id, bool manual = false, bool primary = true) {
    return {.entity_id = id, .club_id = id, .primary = primary, .manual = manual};
}
// Unlike club_job this is not primary by default, so a roster of one club job and one nation job
// has a single primary entry. Passing manual = true is what selects the shared-save path in the
// tests below.
ManagerEntry nation_job(std::int64_t id, bool manual = false, bool primary = false) {
    return {.entity_id = id, .nation_id = id, .primary = primary, .manual = manual};
}

class ManagerSwitch : public ::testing::Test {
protected:
    // The save a read of club 10 leaves: two players, a watchlist, history and a note.
    Connection store_career(std::string_view stem, const std::vector<ManagerEntry>& roster) {
        Connection db = store_save(folder, stem, {.save_id = std::string(stem), .last_read_at = 1'000});
        // Player 1 belongs to club 10 and nation 20, player 2 to club 11 and nation 21, so a
        // switch to either job of the roster makes exactly player 1 ours. Both are tracked, one
        // for the club and one for the shortlist, which gives the count of 2 that the fork test
        // expects to survive in the source.
        exec(db, R"SQL(
            INSERT INTO club (id, name) VALUES (10, 'Town');
            INSERT INTO nation (id, name) VALUES (20, 'Wales');
            INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_nation_id) VALUES
                (1, 1, 20, 2006, 10, 20), (2, 2, 20, 2006, 11, 21);
            INSERT INTO tracked_player (uid, club, shortlist) VALUES (1, 1, 0), (2, 0, 1);
            INSERT INTO player_history (uid, date_packed, ca) VALUES (1, 100, 50);
            INSERT INTO attr_history (uid, date_packed, attr_key, old_value, new_value) VALUES (1, 100, 'Pace', 1, 2);
            INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (2, 'B', 'k', 'keep', 't');
            UPDATE save_meta SET managed_club_id = 10, managed_club_source = 'binding';
        )SQL");
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions need a function that
        // returns void and this one returns the connection.
        EXPECT_TRUE(set_manager_roster(db, roster));
        return db;
    }

    // Supplies the fixture's folder and slots; the result is the stem of the save that now serves
    // the target job, or an error text.
    Result<std::string> switch_to(std::string_view open_id, const ManagerEntry& target,
                                  const std::vector<ManagerEntry>& roster) {
        return switch_save_manager(folder, open_id, target, roster, open);
    }

    // A separate connection sees only what was committed, so the assertions check the stored file
    // and not the state of the connection that wrote it.
    Connection reopen(std::string_view stem) {
        return open_rw_connection(save_db_path(folder, stem)).value();
    }
    std::string value_in(std::string_view stem, std::string_view sql) {
        Connection db = reopen(stem);
        return query_value(db, sql);
    }
    // Takes the full file name with its suffix, such as 20.sqlite.retired, where the other helpers
    // take a bare stem.
    bool exists(std::string_view name) { return std::filesystem::exists(saves_folder(folder) / name); }

    // Members are initialised in declaration order: folder reads its path from temp, and open is
    // built from the two slots, so each must stay below what it uses.
    testing::TempDir temp;
    std::filesystem::path folder = temp.path();
    app::SaveDb save;
    app::SaveDbRo save_ro;
    OpenSaveSlots open{save, save_ro, std::nullopt};
};

TEST_F(ManagerSwitch, ForksANationJobOnceAndReusesTheFork) {
    std::vector<ManagerEntry> roster{club_job(10), nation_job(20)};
    store_career("10", roster);

    auto stem = switch_to("10", roster[1], roster);
    ASSERT_TRUE(stem) << stem.error();
    // The fork's stem is the target's entity id.
    EXPECT_EQ(*stem, "20");
    {
        Connection fork = reopen("20");
        for (auto table : {"tracked_player", "player_history", "attr_history"})
            EXPECT_EQ(query_value(fork, fmt::format("SELECT COUNT(*) FROM {}", table)), "0") << table;
        // Notes are carried over, while the tracking and history tables above start empty in the
        // fork.
        EXPECT_EQ(query_value(fork, "SELECT COUNT(*) FROM scout_note"), "1");
        // The file is 20.sqlite but its save_id stays 10, which ties the fork to its career. The
        // club is cleared and the nation set, and both sources become 'user' in place of the
        // 'binding' stored by the fixture.
        EXPECT_EQ(query_rows(fork, "SELECT save_id, managed_club_id, managed_club_source, managed_nation_id, "
                                   "managed_nation_source FROM save_meta"),
                  (Rows{{"10", "NULL", "user", "20", "user"}}));
        EXPECT_EQ(query_value(fork, "SELECT manager_roster FROM save_meta"), roster_json_text(roster));
        // is_ours follows the new job: player 1 has nation 20 and player 2 has nation 21, so only
        // uid 1 is marked.
        EXPECT_EQ(query_value(fork, "SELECT group_concat(uid) FROM player WHERE is_ours = 1"), "1");
        exec(fork, "INSERT INTO tracked_player (uid, club) VALUES (9, 1)"); // the fork's own work
    }
    Connection source = reopen("10");
    EXPECT_EQ(query_value(source, "SELECT COUNT(*) FROM tracked_player"), "2") << "the source never changes";

    // The next switch to the job finds the fork by its roster and copies nothing.
    ASSERT_EQ(switch_to("10", roster[1], roster).value(), "20");
    EXPECT_EQ(value_in("20", "SELECT COUNT(*) FROM tracked_player WHERE uid = 9"), "1");
    // A switch to the job the open save belongs to forks nothing.
    ASSERT_EQ(switch_to("10", roster[0], roster).value(), "10");
    // Staying in the open save must not run a merge either, since a merge would leave a retired
    // file.
    EXPECT_FALSE(exists("10.sqlite.retired"));
}

TEST_F(ManagerSwitch, Fm27ForksCarryTheEditionPrefix) {
    std::vector<ManagerEntry> roster{club_job(10), nation_job(10)};
    // The prefix comes from the open save's stem, so the fork of fm27_10 starts with fm27_ as
    // well.
    store_career("fm27_10", roster);
    // A nation with the club's id gets the "n" stem so the two jobs never share a file.
    EXPECT_EQ(switch_to("fm27_10", roster[1], roster).value(), "fm27_n10");
    EXPECT_TRUE(exists("fm27_n10.sqlite"));
}

TEST_F(ManagerSwitch, LeftoversUnderTheForkStemAreReplacedAndOtherSavesRefused) {
    std::vector<ManagerEntry> roster{club_job(10), nation_job(20)};
    store_career("10", roster);
    auto saves = saves_folder(folder);

    // A zero-length leftover is replaced by the fork.
    std::ofstream(saves / "20.sqlite").close();
    ASSERT_EQ(switch_to("10", roster[1], roster).value(), "20");
    EXPECT_EQ(value_in("20", "SELECT manager_roster FROM save_meta"), roster_json_text(roster));
    // The finished fork has to go before the next case, or the switch would find it by its roster
    // and reuse it.
    ASSERT_TRUE(delete_save_files(folder, "20"));

    // A copy of this save that failed before its roster was stored is made again.
    {
        // The save_id matches this career but no roster is stored, which is how an unfinished copy
        // looks. Row 77 shows whether the old file was really replaced: the new fork has no
        // tracked players.
        Connection failed = store_save(folder, "20", {.save_id = "10"});
        exec(failed, "INSERT INTO tracked_player (uid) VALUES (77)");
    }
    ASSERT_EQ(switch_to("10", roster[1], roster).value(), "20");
    EXPECT_EQ(value_in("20", "SELECT COUNT(*) FROM tracked_player"), "0");
    ASSERT_TRUE(delete_save_files(folder, "20"));

    // Another career's save that happens to carry the stem is left untouched.
    {
        Connection other = store_save(folder, "20", {.save_id = "other_career"});
        exec(other, "INSERT INTO tracked_player (uid) VALUES (55)");
    }
    // The size is taken before the call so that a truncated or rewritten file would show even if
    // the refusal text is right.
    auto size = std::filesystem::file_size(saves / "20.sqlite");
    auto refused = switch_to("10", roster[1], roster);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "another save already uses 20.sqlite — refusing to delete it");
    EXPECT_EQ(std::filesystem::file_size(saves / "20.sqlite"), size);
    // The join multiplies one save_meta row by one tracked player, so a count of 1 means that row
    // 55 is still there and nothing was added.
    EXPECT_EQ(value_in("20", "SELECT save_id || ':' || COUNT(*) FROM save_meta, tracked_player"),
              "other_career:1");

    // Nor is a file that is no database at all.
    ASSERT_TRUE(delete_save_files(folder, "20"));
    // Text in the file sets this case apart from the zero-length leftover, which may be replaced.
    std::ofstream(saves / "20.sqlite") << "notes of another program";
    EXPECT_EQ(switch_to("10", roster[1], roster).error(),
              "another save already uses 20.sqlite — refusing to delete it");
    EXPECT_TRUE(exists("20.sqlite"));
}

TEST_F(ManagerSwitch, ForkRefusesAnExistingTargetAndAMissingSource) {
    store_career("10", {});
    std::ofstream(saves_folder(folder) / "30.sqlite") << "x";
    EXPECT_EQ(fork_save(folder, "10", "30", 30, std::nullopt).error(),
              "target save already exists — refusing to overwrite it");
    EXPECT_EQ(fork_save(folder, "missing", "31", 31, std::nullopt).error(), "no such save on disk");
    // A target with a path separator could land outside the saves folder, so it is rejected as an
    // id.
    EXPECT_EQ(fork_save(folder, "10", "../x", 31, std::nullopt).error(), "invalid save id");
    EXPECT_FALSE(exists("31.sqlite"));
}

// In WAL mode a commit can sit in the log while the main file is still old, so copying the main
// file alone would lose it. The test makes that happen and then looks for the newest row in the
// fork.
TEST_F(ManagerSwitch, AForkHoldsAWriteCommittedWhileAReaderKeptTheCheckpointBusy) {
    Connection writer = store_career("10", {});
    Connection reader = open_ro_connection(save_db_path(folder, "10")).value();
    exec(
        writer,
        "INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (1, 'A', 'k', 'old', 't')");
    // The reader's snapshot keeps the log from being folded into the main file.
    exec(reader, "BEGIN; SELECT COUNT(*) FROM scout_note;");
    // BEGIN alone takes no snapshot in SQLite; the SELECT after it does. This insert is therefore
    // committed after the point the reader still holds.
    exec(
        writer,
        "INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (1, 'A', 'k', 'new', 't')");
    {
        auto probe = open_rw_connection(save_db_path(folder, "10")).value();
        // With no timeout the probe reports busy at once instead of waiting for the reader.
        ASSERT_TRUE(probe.set_busy_timeout(0));
        EXPECT_NE(save_checkpoint(probe).value().busy, 0) << "the checkpoint is held up as in the field";
    }
    // Capturing begins after the probe's own checkpoint, so only what is logged from the fork on
    // can count towards the single warning.
    testing::LogCapture log;
    ASSERT_TRUE(fork_save(folder, "10", "40", 40, std::nullopt));
    exec(reader, "COMMIT");
    Connection fork = reopen("40");
    // 'keep' comes from store_career and has the lowest id. The inner ORDER BY fixes the order in
    // which the texts are joined.
    EXPECT_EQ(query_value(fork, "SELECT group_concat(text) FROM (SELECT text FROM scout_note ORDER BY id)"),
              "keep,old,new");
    // The held-up checkpoint is no failure, but it is logged with the source's id.
    auto warned = log.lines_with("wal_checkpoint(");
    // Must be fatal, because the next check indexes the first line.
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_TRUE(
        warned[0].ends_with("[WARN][app_lib::db::save_registry] fork_save: wal_checkpoint(10) busy=1 — a "
                            "concurrent reader delayed the checkpoint; the fork copy may miss the most "
                            "recent writes"))
        << warned[0];
}

TEST_F(ManagerSwitch, AForkWhoseCheckpointCompletesLogsNothing) {
    // The writer stays open but no transaction is running, so nothing holds the checkpoint up.
    Connection writer = store_career("10", {});
    exec(writer,
         "INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (1, 'A', 'k', 'x', 't')");
    testing::LogCapture log;
    ASSERT_TRUE(fork_save(folder, "10", "40", 40, std::nullopt));
    EXPECT_TRUE(log.lines_with("wal_checkpoint(").empty());
}

TEST_F(ManagerSwitch, SharedRosterStaysInOneSaveAndMergesTheJobsSeparateSave) {
    std::vector<ManagerEntry> roster{club_job(10), nation_job(20, true, false)};
    store_career("10", roster);
    {
        // An earlier separate save of the nation job, of this career (its save id is the shared save's).
        Connection separate = store_save(folder, "20", {.save_id = "10"});
        // Player 3 and its note exist only in the separate save, so finding them in the shared one
        // proves the merge.
        exec(separate, R"SQL(
            INSERT INTO tracked_player (uid, club, shortlist) VALUES (3, 0, 1);
            INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (3, 'C', 'k', 'merged', 't');
        )SQL");
    }
    auto stem = switch_to("10", roster[1], roster);
    ASSERT_TRUE(stem) << stem.error();
    EXPECT_EQ(*stem, "10");
    Connection shared = reopen("10");
    EXPECT_EQ(query_rows(shared, "SELECT managed_club_id, managed_club_source, managed_nation_id, "
                                 "managed_nation_source FROM save_meta"),
              (Rows{{"NULL", "user", "20", "user"}}));
    // The shared save's own players 1 and 2 stay, and the separate save adds 3.
    EXPECT_EQ(
        query_value(shared, "SELECT group_concat(uid) FROM (SELECT uid FROM tracked_player ORDER BY uid)"),
        "1,2,3");
    // The merged file is renamed and not deleted, so its contents can still be recovered.
    EXPECT_FALSE(exists("20.sqlite"));
    EXPECT_TRUE(exists("20.sqlite.retired"));

    // Back to the detected club job: the same save, its club set again.
    ASSERT_EQ(switch_to("10", roster[0], roster).value(), "10");
    // Joining with NULL gives NULL in SQL, so COALESCE is needed to show that the nation was
    // cleared.
    EXPECT_EQ(
        query_value(shared,
                    "SELECT managed_club_id || ':' || COALESCE(managed_nation_id, 'none') FROM save_meta"),
        "10:none");
}

TEST_F(ManagerSwitch, AnotherCareersSaveUnderTheSharedJobsStemIsNotMerged) {
    std::vector<ManagerEntry> roster{club_job(10), nation_job(20, true, false)};
    store_career("10", roster);
    {
        Connection other = store_save(folder, "20", {.save_id = "elsewhere"});
        exec(other, "UPDATE save_meta SET manager_uid = 999; INSERT INTO tracked_player (uid) VALUES (8)");
    }
    // The switch succeeds although the stem is taken: a shared job needs no file of its own, so a
    // foreign one is simply passed over. A fork would have been refused here.
    ASSERT_EQ(switch_to("10", roster[1], roster).value(), "10");
    EXPECT_TRUE(exists("20.sqlite"));
    EXPECT_FALSE(exists("20.sqlite.retired"));
    EXPECT_EQ(value_in("10", "SELECT COUNT(*) FROM tracked_player WHERE uid = 8"), "0");
}

TEST_F(ManagerSwitch, MergingTheOpenSaveInstallsTheSharedSaveFirst) {
    std::vector<ManagerEntry> roster{club_job(10), nation_job(20, true, false)};
    store_career("10", roster);
    {
        Connection separate = store_save(folder, "20", {.save_id = "10"});
        exec(separate, "INSERT INTO tracked_player (uid, shortlist) VALUES (3, 1)");
    }
    ASSERT_TRUE(open_saved(folder, save, save_ro, std::string("20")));
    // The slots hold the connections, while open.file tells the switch which file they have open.
    // Without it the switch could not know that the save to be merged is the open one.
    open.file = db_file_path(**save.lock().value());

    ASSERT_EQ(switch_to("10", roster[1], roster).value(), "10");
    // Both slots must have moved to the shared save before 20.sqlite is renamed, otherwise they
    // would go on using the retired file.
    EXPECT_EQ(db_file_path(**save.lock().value())->filename(), "10.sqlite");
    EXPECT_EQ(db_file_path(**save_ro.lock().value())->filename(), "10.sqlite");
    EXPECT_FALSE(exists("20.sqlite"));
    EXPECT_FALSE(exists("20.sqlite-wal"));
    EXPECT_TRUE(exists("20.sqlite.retired"));
    // Reads through the slot itself, so the merged row is visible to whoever uses the open save.
    EXPECT_EQ(query_value(**save.lock().value(), "SELECT COUNT(*) FROM tracked_player WHERE uid = 3"), "1");
}

TEST_F(ManagerSwitch, AFailingMergeOfTheOpenSaveReopensIt) {
    std::vector<ManagerEntry> roster{club_job(10), nation_job(20, true, false)};
    store_career("10", roster);
    {
        Connection separate = store_save(folder, "20", {.save_id = "10"});
        // The missing table makes the merge fail part way. The error below names it under src, the
        // schema name given to the separate save.
        exec(separate,
             "INSERT INTO tracked_player (uid, shortlist) VALUES (3, 1); DROP TABLE imported_tactic");
    }
    ASSERT_TRUE(open_saved(folder, save, save_ro, std::string("20")));
    open.file = db_file_path(**save.lock().value());

    auto switched = switch_to("10", roster[1], roster);
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error(), "no such table: src.imported_tactic");
    // After the failure the slot is usable again and back on the file it had before, not on the
    // shared save.
    EXPECT_EQ(db_file_path(**save.lock().value())->filename(), "20.sqlite");
    EXPECT_TRUE(exists("20.sqlite"));
    EXPECT_FALSE(exists("20.sqlite.retired"));
    // No part of the failed merge may remain in the shared save.
    EXPECT_EQ(value_in("10", "SELECT COUNT(*) FROM tracked_player WHERE uid = 3"), "0");
}

TEST_F(ManagerSwitch, MergeRetiresUnderTheFirstFreeName) {
    store_career("10", {});
    store_save(folder, "20", {.save_id = "10"});
    // Occupies the first retired name, so the merge has to go on to the suffix .1 instead of
    // overwriting this file.
    std::ofstream(saves_folder(folder) / "20.sqlite.retired") << "x";
    ASSERT_TRUE(merge_save_into(folder, "10", "20"));
    EXPECT_TRUE(exists("20.sqlite.retired.1"));
    EXPECT_TRUE(merge_save_into(folder, "10", "20")) << "a missing source is nothing to do";
    // Merging a save into itself counts as done and is no error.
    EXPECT_TRUE(merge_save_into(folder, "10", "10"));
    EXPECT_EQ(merge_save_into(folder, "10", "a/b").error(), "invalid save id");
}

} // namespace
} // namespace tessary::db
