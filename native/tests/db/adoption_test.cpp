/*
 * Exercises the adoption of one save database into another, on real SQLite files in a temporary
 * folder. The tests follow the path of an adoption: list the saves that could be the same career,
 * merge the user's own data from the source into the open target, then leave the source behind as
 * a backup that can be listed and deleted. File names carry state here, since the stem gives the
 * edition and a backup's name records its source, target and stamp. Source connections are closed
 * before a merge or adoption uses their file.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "db/adoption.hpp"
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

constexpr std::int64_t DAY_MS = 86'400'000;
constexpr std::int64_t NOW = 1'800'000'000'000;

// Creates the file or replaces its content. The stream is a temporary, so the file is flushed and
// closed before the call returns.
void touch(const std::filesystem::path& path, std::string_view content = "x") {
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> stems_of(const std::vector<AdoptionCandidate>& candidates) {
    std::vector<std::string> stems;
    for (const auto& c : candidates)
        stems.push_back(c.file_stem);
    return stems;
}

// Gives each test its own empty folder and a way to store saves in it. The returned connection
// stays open for as long as the caller holds it; a call whose result is dropped closes it at the
// end of that statement.
class Adoption : public ::testing::Test {
protected:
    // A stored save read at a time, with its metadata row adjusted by the given SET clause.
    Connection save(std::string_view stem, std::int64_t last_read_at, std::string_view set = "") {
        Connection db =
            store_save(folder, stem, {.save_id = std::string(stem), .last_read_at = last_read_at});
        // The clause is pasted into the statement as it stands, so text values need their own SQL
        // quotes. There is no WHERE, so it applies to every row of save_meta.
        if (!set.empty()) exec(db, fmt::format("UPDATE save_meta SET {}", set));
        return db;
    }

    // Members are initialised in the order they are declared: folder needs temp, and saves needs
    // folder. Keep this order.
    testing::TempDir temp;
    std::filesystem::path folder = temp.path();
    std::filesystem::path saves = saves_folder(folder);
};

// A backup name is source, marker, target, a stamp of digits and the .bak ending, and no part may
// be empty. The split is at the first marker: a.adopted-into-b.adopted-into-c.5.bak gives source a
// and target b.adopted-into-c.
TEST(AdoptionBackupName, RecognisesOnlyTheFullForm) {
    using Pair = std::optional<std::pair<std::string, std::string>>;
    struct Case {
        std::string name;
        Pair pair;
    };
    for (const auto& c : std::vector<Case>{
             {"a.adopted-into-b.0.bak", Pair{{"a", "b"}}},
             {"fm27_1.adopted-into-fm27_2.1700000000.bak", Pair{{"fm27_1", "fm27_2"}}},
             {"a.adopted-into-b.adopted-into-c.5.bak", Pair{{"a", "b.adopted-into-c"}}},
             {"a.adopted-into-b.12x.bak", std::nullopt},
             {"a.adopted-into-.5.bak", std::nullopt},
             {".adopted-into-b.5.bak", std::nullopt},
             {"a.adopted-into-b..bak", std::nullopt},
             {"a.adopted-into-b.5.bakx", std::nullopt},
             {"a.adopted-into-b.5", std::nullopt},
             {"a.b.5.bak", std::nullopt},
             {".bak", std::nullopt},
             {"", std::nullopt},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adoption_backup_name(c.name), c.pair);
    }
}

// Builds one save for each rule and then lists once for club 10, nation 4 and year 2026. A
// matching club or nation makes a candidate certain at any age. Other saves must have been read
// within the window around now and hold something the user entered. Year and edition can rule out
// even a matching club.
TEST_F(Adoption, CandidatesFollowClubNationWindowYearAndEdition) {
    save("target", NOW, "managed_club_id = 10");
    {
        Connection db = save("same_club_old", NOW - 90 * DAY_MS, "managed_club_id = 10");
        exec(db, "INSERT INTO club (id, name) VALUES (10, 'Town')");
    }
    save("same_nation_old", NOW - 90 * DAY_MS, "managed_club_id = 11, managed_nation_id = 4");
    // Has a label of the user's, but 90 days is outside the window and neither club nor nation
    // matches, so it is not listed.
    save("other_old_with_notes", NOW - 90 * DAY_MS, "managed_club_id = 12, user_label = 'Mine'");
    // The window includes its edge, and an empty label still counts as user data because it is not
    // NULL.
    save("edge_of_window", NOW - ADOPTION_WINDOW_MS, "user_label = ''");
    // One millisecond beyond the edge is enough to drop out.
    save("past_window", NOW - ADOPTION_WINDOW_MS - 1, "user_label = 'x'");
    // The window reaches both ways: a save read later than now by the full window is still listed.
    save("future_edge", NOW + ADOPTION_WINDOW_MS, "user_label = 'x'");
    // Inside the window, but with nothing the user entered, so it is left out. The next two differ
    // from it only in where the club came from: a club chosen by the user counts as user data, one
    // from a binding does not.
    save("recent_nothing", NOW - 29 * DAY_MS, "managed_club_id = 13");
    save("recent_user_club", NOW - 29 * DAY_MS, "managed_club_id = 13, managed_club_source = 'user'");
    save("recent_binding_club", NOW - 29 * DAY_MS, "managed_club_id = 13, managed_club_source = 'binding'");
    {
        Connection db = save("recent_tracked", NOW - DAY_MS);
        exec(db, "INSERT INTO tracked_player (uid, club) VALUES (1, 1)");
    }
    {
        Connection db = save("recent_note", NOW - DAY_MS);
        exec(db, "INSERT INTO scout_note (uid, player_name, kind, text, created_at) VALUES (1, 'A', 'k', "
                 "'t', 'x')");
    }
    // A year's difference of one is accepted, 2025 against 2026. With 2028 the difference is two,
    // and the same club does not help.
    save("year_apart", NOW, "managed_club_id = 10, save_year = 2025");
    save("two_years_apart", NOW, "managed_club_id = 10, save_year = 2028");
    // A database with its tables but no metadata row has nothing to compare, and must be skipped
    // without failing the listing.
    ASSERT_TRUE(open_save_db(folder, "no_meta_row"));
    save("fm27_same_club", NOW, "managed_club_id = 10");
    // Neither an unreadable database nor a backup file may appear in the list or stop the others
    // from being listed.
    touch(saves / "broken.sqlite", "not a database at all, just text");
    touch(saves / "same_club_old.adopted-into-target.5.bak");

    AdoptionScope scope{.managed_club_id = 10, .managed_nation_id = 4, .save_year = 2026};
    auto candidates = list_adoption_candidates(folder, "target", scope, NOW);
    auto stems = stems_of(candidates);
    // The test is about which saves are listed, not their order, so the stems are sorted before
    // the comparison.
    std::sort(stems.begin(), stems.end());
    EXPECT_EQ(stems, (std::vector<std::string>{"edge_of_window", "future_edge", "recent_note",
                                               "recent_tracked", "recent_user_club", "same_club_old",
                                               "same_nation_old", "year_apart"}));
    for (const auto& c : candidates) {
        SCOPED_TRACE(c.file_stem);
        // Certain means a club or nation match. The other five are listed only for being recent
        // and holding user data.
        bool certain =
            c.file_stem == "same_club_old" || c.file_stem == "same_nation_old" || c.file_stem == "year_apart";
        EXPECT_EQ(c.certain, certain);
        if (c.file_stem == "same_club_old") {
            EXPECT_EQ(c.club_name, "Town");
            EXPECT_EQ(c.last_read_at, NOW - 90 * DAY_MS);
        }
        if (c.file_stem == "recent_tracked") {
            EXPECT_EQ(c.tracked_count, 1);
        }
        if (c.file_stem == "recent_note") {
            EXPECT_EQ(c.note_count, 1);
        }
        if (c.file_stem == "edge_of_window") {
            EXPECT_EQ(c.user_label, "");
        }
        if (c.file_stem == "recent_user_club") {
            EXPECT_EQ(c.club_name, std::nullopt); // no club row
        }
    }
    // The candidates are not migrated: the broken file is left as it was.
    EXPECT_TRUE(std::filesystem::exists(saves / "broken.sqlite"));
}

// The fm27_ prefix of the stem sets the edition, and all three saves share club 10, so only the
// prefix can keep them apart. A folder that does not exist gives an empty list, not an error.
TEST_F(Adoption, Fm27StemsAreNeverCandidatesForFm26AndBack) {
    save("1", NOW, "managed_club_id = 10");
    save("fm27_1", NOW, "managed_club_id = 10");
    save("fm27_2", NOW, "managed_club_id = 10");
    AdoptionScope scope{.managed_club_id = 10, .save_year = 2026};
    EXPECT_EQ(stems_of(list_adoption_candidates(folder, "1", scope, NOW)), std::vector<std::string>{});
    EXPECT_EQ(stems_of(list_adoption_candidates(folder, "fm27_2", scope, NOW)),
              std::vector<std::string>{"fm27_1"});
    EXPECT_TRUE(list_adoption_candidates(temp.path() / "nowhere", "1", scope, NOW).empty());

    // The source exists on disk, so the refusal comes from the edition alone. Adoption checks this
    // itself and does not rely on the caller having picked from the candidate list.
    Connection target = store_save(folder, "1", {.save_id = "1"});
    EXPECT_EQ(adopt_save(folder, target, "fm27_1", "1", 100).error(),
              "cannot adopt a save from a different Football Manager edition");
}

// Both sides hold rows with the same keys but different values, so the results show which side
// wins. In general the target keeps what it has and the source fills the gaps; tracked players are
// the exception, where both rows are combined.
TEST_F(Adoption, MergeRulesForTrackedPlayersNotesHistoryTacticsAndMetadata) {
    Connection target = save("target", NOW, "user_label = '', reference_league_id = 7");
    // The notes leave out their source column, which the schema fills with 'user'; the expected
    // rows below rely on that.
    exec(target, R"SQL(
        INSERT INTO tracked_player (uid, club, shortlist, since_date_packed) VALUES
            (1, 1, 0, NULL), (2, 0, 1, 9), (3, 0, 0, NULL);
        INSERT INTO scout_note (uid, player_name, kind, text, created_at, game_date_packed) VALUES
            (1, 'A', 'scout', 'fast', 't0', NULL), (1, 'A', 'scout', 'dated', 't0', 100);
        INSERT INTO player_history (uid, date_packed, ca) VALUES (1, 100, 50);
        INSERT INTO attr_history (uid, date_packed, attr_key, old_value, new_value) VALUES (1, 100, 'Pace', 1, 2);
        INSERT INTO imported_tactic (name, slots_json, imported_at) VALUES ('4-4-2', 'mine', 1);
    )SQL");
    {
        Connection source =
            save("source", NOW - DAY_MS,
                 "managed_club_id = 10, managed_club_source = 'user', user_label = 'Old career', "
                 "reference_league_id = 8");
        exec(source, R"SQL(
            INSERT INTO tracked_player (uid, club, shortlist, since_date_packed) VALUES
                (1, 0, 1, 5), (2, 1, 0, 3), (4, 1, 1, 2);
            INSERT INTO scout_note (uid, player_name, kind, text, source, created_at, game_date_packed) VALUES
                (1, 'A', 'scout', 'fast', 'user', 't1', NULL),
                (1, 'A', 'scout', 'dated', 'user', 't1', 200),
                (2, 'B', 'scout', 'new', 'assistant', 't2', NULL);
            INSERT INTO player_history (uid, date_packed, ca) VALUES (1, 100, 99), (1, 200, 60);
            INSERT INTO attr_history (uid, date_packed, attr_key, old_value, new_value) VALUES
                (1, 100, 'Pace', 5, 6), (1, 200, 'Pace', 2, 3);
            INSERT INTO imported_tactic (name, slots_json, imported_at) VALUES ('4-4-2', 'theirs', 2),
                ('5-3-2', 'theirs', 2);
        )SQL");
    }
    ASSERT_TRUE(merge_user_artifacts(target, save_db_path(folder, "source")));

    // Flags are joined with OR and the earlier known date is kept. Player 2 has flags 0, 1 and
    // date 9 here, 1, 0 and date 3 in the source, and ends as 1, 1 and 3. For player 1 a NULL date
    // gives way to 5.
    EXPECT_EQ(
        query_rows(target, "SELECT uid, club, shortlist, since_date_packed FROM tracked_player ORDER BY uid"),
        (Rows{{"1", "1", "1", "5"}, {"2", "1", "1", "3"}, {"3", "0", "0", "NULL"}, {"4", "1", "1", "2"}}));
    // A note is a duplicate when its text and game date agree, even if its creation time differs.
    // Two NULL dates must count as equal, which a plain SQL = would not do, or "fast" would appear
    // twice. The "dated" notes differ in game date, 100 against 200, so both stay.
    EXPECT_EQ(
        query_rows(target, "SELECT text, source, created_at, game_date_packed FROM scout_note ORDER BY id"),
        (Rows{{"fast", "user", "t0", "NULL"},
              {"dated", "user", "t0", "100"},
              {"dated", "user", "t1", "200"},
              {"new", "assistant", "t2", "NULL"}}));
    // For a player and date present on both sides the target's figure stays: 50, not 99. Only the
    // date it lacks is added.
    EXPECT_EQ(query_rows(target, "SELECT date_packed, ca FROM player_history ORDER BY date_packed"),
              (Rows{{"100", "50"}, {"200", "60"}}));
    EXPECT_EQ(query_rows(target, "SELECT date_packed, old_value FROM attr_history ORDER BY date_packed"),
              (Rows{{"100", "1"}, {"200", "2"}}));
    EXPECT_EQ(query_rows(target, "SELECT name, slots_json FROM imported_tactic ORDER BY name"),
              (Rows{{"4-4-2", "mine"}, {"5-3-2", "theirs"}}));
    // The club arrives together with its source, so a club the user chose is still marked as such.
    // League 7 is kept over 8, while the empty label counts as unset and is replaced.
    EXPECT_EQ(query_rows(target,
                         "SELECT managed_club_id, managed_club_source, reference_league_id, user_label "
                         "FROM save_meta"),
              (Rows{{"10", "user", "7", "Old career"}}));

    // A second merge of the same source changes nothing.
    auto notes = query_value(target, "SELECT COUNT(*) FROM scout_note");
    ASSERT_TRUE(merge_user_artifacts(target, save_db_path(folder, "source")));
    EXPECT_EQ(query_value(target, "SELECT COUNT(*) FROM scout_note"), notes);
    // The source is attached under the name src during the merge. If it stayed attached, the next
    // merge on this connection could not attach under that name again.
    EXPECT_EQ(query_value(target, "SELECT COUNT(*) FROM pragma_database_list WHERE name = 'src'"), "0");
}

TEST_F(Adoption, LabelsFillOnlyAnEmptyTargetFromANonEmptySource) {
    struct Case {
        std::string target_label, source_label, expected;
    };
    // The labels are SQL literals, quotes included, so that NULL and '' can be told apart. When
    // neither side has text the target stays exactly as it was: NULL is not turned into '', nor ''
    // into NULL.
    for (const auto& c : std::vector<Case>{
             {"NULL", "'Old'", "Old"},
             {"''", "'Old'", "Old"},
             {"'Mine'", "'Old'", "Mine"},
             {"NULL", "''", "NULL"},
             {"''", "NULL", ""},
         }) {
        SCOPED_TRACE(c.target_label + " <- " + c.source_label);
        // Each case uses the stems t and s again, so it needs a folder of its own.
        testing::TempDir dir;
        Connection target = store_save(dir.path(), "t", {.save_id = "t"});
        exec(target, "UPDATE save_meta SET managed_club_id = 3, user_label = " + c.target_label);
        {
            Connection source = store_save(dir.path(), "s", {.save_id = "s"});
            exec(source, "UPDATE save_meta SET managed_club_id = 9, user_label = " + c.source_label);
        }
        ASSERT_TRUE(merge_user_artifacts(target, save_db_path(dir.path(), "s")));
        EXPECT_EQ(query_value(target, "SELECT user_label FROM save_meta"), c.expected);
        EXPECT_EQ(query_value(target, "SELECT managed_club_id FROM save_meta"), "3");
    }
}

TEST_F(Adoption, AFailedMergeRollsBackAndDetaches) {
    Connection target = save("target", NOW);
    exec(target, "INSERT INTO tracked_player (uid, club) VALUES (1, 1)");
    {
        Connection source = save("source", NOW);
        // The missing scout_note table makes the merge fail, while player 2 is a row that would
        // show up in the target if part of the work were kept.
        exec(source, "INSERT INTO tracked_player (uid, club) VALUES (2, 1); DROP TABLE scout_note");
    }
    auto merged = merge_user_artifacts(target, save_db_path(folder, "source"));
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error(), "no such table: src.scout_note");
    EXPECT_EQ(query_value(target, "SELECT COUNT(*) FROM tracked_player"), "1");
    // Back in autocommit means no transaction was left open; otherwise later writes on this
    // connection would wait for a commit that never comes.
    EXPECT_TRUE(target.is_autocommit());
    EXPECT_EQ(query_value(target, "SELECT COUNT(*) FROM pragma_database_list WHERE name = 'src'"), "0");
}

// After the merge the source file lives on only under its backup name, stamped with the last
// argument, 200. Older backups between the same two saves are removed in both directions, a into b
// and b into a, so one remains for the pair.
TEST_F(Adoption, AdoptMergesAndKeepsOneBackupPerPair) {
    Connection target = save("b", NOW);
    {
        Connection source = save("a", NOW);
        exec(source, "INSERT INTO tracked_player (uid, club) VALUES (7, 1)");
    }
    touch(saves / "a.sqlite-shm");
    touch(saves / "a.adopted-into-b.100.bak");
    touch(saves / "b.adopted-into-a.50.bak");
    // Must survive, as its target is another save. The next file must survive too, since its name
    // does not have the full form of a backup.
    touch(saves / "a.adopted-into-c.50.bak");
    touch(saves / "a.adopted-into-b.x.bak.keep");

    ASSERT_TRUE(adopt_save(folder, target, "a", "b", 200));
    EXPECT_EQ(query_value(target, "SELECT COUNT(*) FROM tracked_player WHERE uid = 7"), "1");
    // The source's database and its shm file are gone. The files beside b.sqlite belong to the
    // target, which is still open.
    EXPECT_EQ(
        testing::folder_names(saves),
        (std::vector<std::string>{"a.adopted-into-b.200.bak", "a.adopted-into-b.x.bak.keep",
                                  "a.adopted-into-c.50.bak", "b.sqlite", "b.sqlite-shm", "b.sqlite-wal"}));
    // The backup is a whole database: the merged source as it was.
    auto backup = open_ro_connection(saves / "a.adopted-into-b.200.bak");
    ASSERT_TRUE(backup);
    EXPECT_EQ(query_value(*backup, "SELECT COUNT(*) FROM tracked_player"), "1");
}

TEST_F(Adoption, AdoptRefusesBeforeChangingAnything) {
    Connection target = save("b", NOW);
    save("a", NOW);
    struct Case {
        std::string source, target, error;
    };
    // In each case one rule refuses the call. A stem holding the marker is refused because the
    // backup name could no longer be split correctly: a.adopted-into-x into b would read back as a
    // into x.adopted-into-b. The source fm27_a does not exist, yet the edition is reported, so
    // that check comes before the search on disk.
    for (const auto& c : std::vector<Case>{
             {"b", "b", "cannot adopt a save into itself"},
             {"../a", "b", "invalid save id"},
             {"a", "", "invalid save id"},
             {"a.adopted-into-x", "b", "invalid save id"},
             {"a", "b.adopted-into-x", "invalid save id"},
             {"fm27_a", "b", "cannot adopt a save from a different Football Manager edition"},
             {"gone", "b", "no such save on disk: gone"},
         }) {
        SCOPED_TRACE(c.source + " -> " + c.target);
        EXPECT_EQ(adopt_save(folder, target, c.source, c.target, 1).error(), c.error);
    }
    EXPECT_TRUE(std::filesystem::exists(saves / "a.sqlite"));
}

TEST_F(Adoption, BackupsListNewestFirstAndDeleteSafely) {
    EXPECT_TRUE(list_adoption_backups(folder).empty());
    std::filesystem::create_directories(saves);
    touch(saves / "a.adopted-into-b.1.bak", "12345");
    touch(saves / "c.adopted-into-d.2.bak", "1");
    touch(saves / "e.adopted-into-f.3.bak", "1");
    touch(saves / "not-a-backup.bak");
    // A directory and a symbolic link with well-formed backup names: neither is listed. The link
    // points to a regular file, so the listing has to look at the link itself and not at what it
    // leads to.
    std::filesystem::create_directories(saves / "g.adopted-into-h.4.bak");
    std::filesystem::create_symlink(saves / "a.adopted-into-b.1.bak", saves / "i.adopted-into-j.5.bak");
    auto now = std::filesystem::file_time_type::clock::now();
    // Times are set by hand, because files written this quickly could otherwise get any order. The
    // first is two hours older, and the other two are equal to test a tie.
    std::filesystem::last_write_time(saves / "a.adopted-into-b.1.bak", now - std::chrono::hours(2));
    std::filesystem::last_write_time(saves / "c.adopted-into-d.2.bak", now);
    std::filesystem::last_write_time(saves / "e.adopted-into-f.3.bak", now);

    auto listed = list_adoption_backups(folder);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2].file_name, "a.adopted-into-b.1.bak");
    EXPECT_EQ(listed[2].size_bytes, 5u);
    EXPECT_LT(listed[2].modified_ms, listed[0].modified_ms);
    EXPECT_GT(listed[2].modified_ms, 0);
    // Equal times keep the listing order.
    std::vector<std::string> listing;
    // The order of a directory iterator is unspecified, so the expected order of the tied files is
    // read from the folder, not written down.
    for (const auto& entry : std::filesystem::directory_iterator(saves)) {
        auto name = entry.path().filename().string();
        if (name.starts_with("c.") || name.starts_with("e.")) listing.push_back(name);
    }
    EXPECT_EQ((std::vector<std::string>{listed[0].file_name, listed[1].file_name}), listing);

    // A name must be a bare backup file name. Both kinds of slash and a drive prefix are refused
    // on every platform, and so is a plain file whose name lacks the backup form.
    for (std::string name :
         {"..\\a.adopted-into-b.1.bak", "../a.adopted-into-b.1.bak", "x/a.adopted-into-b.1.bak",
          "c:a.adopted-into-b.1.bak", "not-a-backup.bak", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(delete_adoption_backup(folder, name).error(), "invalid backup name");
    }
    EXPECT_TRUE(std::filesystem::exists(saves / "not-a-backup.bak"));
    ASSERT_TRUE(delete_adoption_backup(folder, "a.adopted-into-b.1.bak"));
    EXPECT_FALSE(std::filesystem::exists(saves / "a.adopted-into-b.1.bak"));
    // Deleting is repeatable: a well-formed name with no file behind it counts as success.
    EXPECT_TRUE(delete_adoption_backup(folder, "a.adopted-into-b.1.bak")) << "already gone";
}

// Each pair is made of the first two columns; the third is left out. A database without the table
// gives an error, not an empty set, so the caller can tell "nothing declined" from "could not
// read".
TEST(DeclinedAdoptions, ReadsEveryPair) {
    Connection global = testing::open_memory();
    ASSERT_TRUE(run_migrations(global, GLOBAL_COMPONENT, GLOBAL_MIGRATIONS));
    exec(global, "INSERT INTO adoption_declined VALUES ('t', 's', 1), ('t', 'u', 2)");
    auto pairs = declined_adoptions(global);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(*pairs, (std::set<std::pair<std::string, std::string>>{{"t", "s"}, {"t", "u"}}));
    Connection empty = testing::open_memory();
    EXPECT_EQ(declined_adoptions(empty).error(), "no such table: adoption_declined");
}

} // namespace
} // namespace tessary::db
