/*
 * Tests the saves folder of an edition: listing, summarising, opening, labelling, retiring and
 * deleting the save databases in it. The first part calls the registry functions directly on a
 * temporary folder with its own two connection slots, one for the main connection and one for the
 * read-only sidecar. The second part sends the same work through the command dispatcher, where the
 * active edition and the open save are shared state that one call leaves for the next. Saves are
 * laid out by store_save, and many checks look at the disk afterwards, since a refused or failed
 * call must not create or change files.
 */
#include <fstream>
#include <latch>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "db/backup.hpp"
#include "db/commands.hpp"
#include "db/editions.hpp"
#include "db/read_mark.hpp"
#include "db/save_registry.hpp"
#include "db_test_support.hpp"
#include "poisoned_lock.hpp"
#include "save_fixture.hpp"
#include "json/encode.hpp"

namespace tessary::db {
namespace {

using testing::store_save;
using testing::StoredRead;

// Append mode creates a missing file and keeps the content of an existing one, so this can both
// plant a stray file and grow a real one.
void touch(const std::filesystem::path& path) {
    std::ofstream(path, std::ios::app).put('x');
}

// Tests set file times explicitly because files written in quick succession could otherwise carry
// equal or badly ordered times. The file must exist already, or last_write_time throws.
void set_write_time(const std::filesystem::path& path, int seconds_ago) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::seconds(seconds_ago));
}

class SaveRegistry : public ::testing::Test {
protected:
    // folder is initialised from temp, so temp has to be declared first. Members are destroyed in
    // reverse order, which closes the connections in both slots before the temporary folder goes.
    testing::TempDir temp;
    std::filesystem::path folder = temp.path();
    app::SaveDb save;
    app::SaveDbRo save_ro;
};

TEST(SaveIds, RefusesIdsThatLeaveTheFolderOrAreCutShort) {
    using namespace std::string_literals;
    struct Case {
        std::string id;
        bool valid;
    };
    // The ids with a zero character need the s suffix: it keeps their full length, while a plain
    // literal would end at the zero. Two dots are refused anywhere in the id, but a single dot is
    // fine, as in a.b and .hidden.
    for (const auto& c : std::vector<Case>{
             {"", false},
             {"a/b", false},
             {"a\\b", false},
             {"..", false},
             {"a..b", false},
             {"C:save", false},
             {"x\0"s, false},
             {"\0x"s, false},
             {"fm27_career", true},
             {"Été ⚽ 東京", true},
             {".hidden", true},
             {"a.b", true},
         }) {
        SCOPED_TRACE(c.id);
        auto checked = validate_save_id(c.id);
        EXPECT_EQ(checked.has_value(), c.valid);
        if (!checked) {
            EXPECT_EQ(checked.error(), "invalid save id");
        }
    }
}

// Ten names with a save's look end up in the folder, and five are listed: new, the two ties, old
// and stale. An older epoch does not hide a save, it only sets needs_reload.
TEST_F(SaveRegistry, ListsUsableSavesNewestFirstInFolderOrderOnTies) {
    EXPECT_TRUE(list_saves(folder).empty()); // no saves folder at all
    store_save(folder, "old", {.save_id = "old", .last_read_at = 100});
    store_save(folder, "new", {.save_id = "new", .last_read_at = 300});
    store_save(folder, "tie_a", {.save_id = "tie_a", .last_read_at = 200});
    store_save(folder, "tie_b", {.save_id = "tie_b", .last_read_at = 200});
    store_save(folder, "stale", {.save_id = "stale", .last_read_at = 50, .epoch = 11});
    // With read time 400 this save would come first if it were listed. A native count of 0 keeps
    // it out.
    store_save(folder, "empty_read", {.save_id = "e", .last_read_at = 400, .native_count = 0});
    ASSERT_TRUE(open_save_db(folder, "never_read")); // no save_meta row
    testing::store_save_with_failing_update(folder, "broken");
    // These three names must not count as saves: the suffix is matched in lower case, at the end
    // of the name, and with a stem before it.
    touch(saves_folder(folder) / "x.sqlite.retired");
    touch(saves_folder(folder) / "x.SQLITE");
    touch(saves_folder(folder) / ".sqlite");

    auto listed = list_saves(folder);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].file_stem, "new");
    EXPECT_EQ(listed.back().file_stem, "stale");
    EXPECT_TRUE(listed.back().needs_reload);
    EXPECT_FALSE(listed[0].needs_reload);
    // The ties keep the order in which the folder lists them.
    std::vector<std::string> folder_order;
    // The order of a directory listing is unspecified, so the test reads the folder itself instead
    // of assuming that tie_a comes before tie_b.
    for (const auto& entry : std::filesystem::directory_iterator(saves_folder(folder))) {
        auto name = entry.path().filename().string();
        if (name == "tie_a.sqlite" || name == "tie_b.sqlite")
            folder_order.push_back(entry.path().stem().string());
    }
    EXPECT_EQ((std::vector<std::string>{listed[1].file_stem, listed[2].file_stem}), folder_order);
    // Listing must not create a database for the stem x that the stray files suggest.
    EXPECT_FALSE(std::filesystem::exists(saves_folder(folder) / "x.sqlite"));
}

// A reload is needed when the epoch is old or when a read was begun and not finished. A save with
// no mark at all counts as finished, so saves from before the mark are not reported. Summary and
// opening must agree on the answer.
TEST_F(SaveRegistry, ASaveWhoseLastReadNeverFinishedNeedsReloading) {
    struct Case {
        const char* label;
        std::int64_t epoch;
        bool begun;
        bool finished;
        bool needs_reload;
    };
    const std::vector<Case> cases = {
        {"read by this build, finished", CURRENT_DATA_EPOCH, true, true, false},
        {"never marked (read before the mark existed)", CURRENT_DATA_EPOCH, false, false, false},
        {"begun and never finished", CURRENT_DATA_EPOCH, true, false, true},
        {"an older epoch, finished", 11, true, true, true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        const std::string stem = "career" + std::to_string(i);
        {
            // The inner block closes this connection before the save is read back through the
            // registry functions.
            Connection db = store_save(folder, stem, {.save_id = stem, .epoch = c.epoch});
            if (c.begun) {
                ASSERT_TRUE(mark_read_begun(db, 1000));
            }
            if (c.finished) {
                ASSERT_TRUE(mark_read_finished(db));
            }
        }
        auto entry = read_save_summary(folder, stem);
        // Two levels are checked: the outer value tells whether reading worked, the inner one
        // whether there is a usable save.
        ASSERT_TRUE(entry && *entry);
        EXPECT_EQ((*entry)->needs_reload, c.needs_reload);
        auto opened = open_saved(folder, save, save_ro, stem);
        ASSERT_TRUE(opened) << opened.error();
        EXPECT_EQ(opened->needs_reload, c.needs_reload);
    }
}

TEST_F(SaveRegistry, SummaryCarriesScopeNamesAndLabel) {
    {
        // The file stem s1 and the save id career differ on purpose: the summary takes one from
        // the file name and the other from the row.
        Connection db =
            store_save(folder, "s1", {.save_id = "career", .last_read_at = 10, .game_date_packed = 99});
        testing::exec(db, "INSERT INTO club (id, name) VALUES (10, 'Town'); "
                          "UPDATE save_meta SET managed_club_id = 10, user_label = 'Mine'");
    }
    auto entry = read_save_summary(folder, "s1");
    ASSERT_TRUE(entry && *entry);
    EXPECT_EQ(
        json::encode(**entry).dump(),
        R"({"file_stem":"s1","save_id":"career","last_read_at":10,"native_count":10,"game_date_packed":99,)"
        R"("managed_club_name":"Town","managed_nation_name":null,"needs_reload":false,"user_label":"Mine"})");
    // A missing save is a successful answer with no value, not an error, and asking for it must
    // not leave an empty database behind.
    EXPECT_EQ(read_save_summary(folder, "missing").value(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(save_db_path(folder, "missing")));
}

TEST_F(SaveRegistry, OpensANamedSaveIntoBothSlots) {
    store_save(folder, "career", {.save_id = "career"});
    auto opened = open_saved(folder, save, save_ro, std::string("career"));
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(opened->file_stem, "career");
    // The expected path is made canonical because the temporary folder may itself be reached
    // through a link, while the connection reports the resolved path.
    EXPECT_EQ(db_file_path(**save.lock().value()),
              std::filesystem::canonical(save_db_path(folder, "career")));
    EXPECT_TRUE(save_ro.lock().value()->has_value());

    struct Case {
        std::string stem;
        std::string error;
    };
    for (const auto& c : std::vector<Case>{
             {"", "invalid save id"},
             {"../career", "invalid save id"},
             {"missing", "no saved data on disk yet — read a save from FM first"},
         }) {
        SCOPED_TRACE(c.stem);
        EXPECT_EQ(open_saved(folder, save, save_ro, c.stem).error(), c.error);
    }
    // This save has the schema but no save_meta row. Opening it gives the same message as a file
    // that does not exist.
    ASSERT_TRUE(open_save_db(folder, "unread"));
    EXPECT_EQ(open_saved(folder, save, save_ro, std::string("unread")).error(),
              "no saved data on disk yet — read a save from FM first");
}

// The list leaves out a save whose migration fails, without reporting it. Opening the same save by
// name is where the error shows, with a fixed prefix before the details, and the main slot stays
// empty.
TEST_F(SaveRegistry, FailedSchemaUpdateIsMissingFromTheListButNamedByOpening) {
    testing::store_save_with_failing_update(folder, "broken");
    EXPECT_TRUE(list_saves(folder).empty());
    auto opened = open_saved(folder, save, save_ro, std::string("broken"));
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with("compat:db_update:update_failed:")) << opened.error();
    EXPECT_FALSE(save.lock().value()->has_value());
}

TEST_F(SaveRegistry, ParallelListsAndOpensOfASaveOneVersionBehindAllSeeItAndBackItUpOnce) {
    std::filesystem::create_directories(saves_folder(folder));
    {
        auto connection = open_rw_connection(save_db_path(folder, "career"));
        ASSERT_TRUE(connection) << connection.error();
        // store_save would create the file at the current schema, so the save is built by hand at
        // version 75. The first caller to open it then has a migration to run. The recorded read
        // makes the save usable, or the lists would leave it out.
        testing::migrate_save_to(*connection, 75);
        ASSERT_TRUE(record_save_meta(*connection, testing::meta_record("career", 5'000)));
    }

    constexpr int CALLERS = 8;
    // Each caller has its own slots, so the callers compete for the save file and its migration
    // and not for a shared slot lock.
    app::SaveDb saves[CALLERS];
    app::SaveDbRo saves_ro[CALLERS];
    std::mutex mutex;
    std::vector<std::string> failures;
    // The latch counts as many arrivals as there are threads, so no caller starts before all of
    // them are running. Without it the first could finish the migration before the others begin.
    std::latch start(CALLERS);
    std::vector<std::thread> callers;
    for (int i = 0; i < CALLERS; ++i) {
        // i is captured by value because the loop variable changes while the threads run. Even
        // callers list and odd ones open, four of each.
        callers.emplace_back([&, i] {
            start.arrive_and_wait();
            std::string failure;
            if (i % 2 == 0) {
                auto listed = list_saves(folder);
                if (listed.size() != 1 || listed[0].file_stem != "career")
                    failure = fmt::format("list {} gave {} saves", i, listed.size());
            } else if (auto opened = open_saved(folder, saves[i], saves_ro[i], std::string("career"));
                       !opened) {
                failure = fmt::format("open {}: {}", i, opened.error());
            }
            // Failures are collected under the mutex and checked after the join, so one comparison
            // on the main thread shows them all.
            std::lock_guard lock(mutex);
            if (!failure.empty()) failures.push_back(failure);
        });
    }
    for (auto& caller : callers)
        caller.join();

    EXPECT_EQ(failures, std::vector<std::string>{});
    // Each database copy in the backups folder adds one. A second copy would mean that two callers
    // both took the save for unmigrated.
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(saves_folder(folder) / "backups"))
        copies += entry.path().extension() == ".sqlite";
    EXPECT_EQ(copies, 1);
}

// Without a stem the file times choose the save, and the time of the -wal file counts for its
// save. Here by_wal has the older main file, 120 seconds against 60, and the older read, but its
// log is 10 seconds old, so it wins.
TEST_F(SaveRegistry, WithoutAStemOpensTheSaveWrittenLast) {
    EXPECT_EQ(open_saved(folder, save, save_ro, std::nullopt).error(),
              "no saved data on disk yet — read a save from FM first");
    store_save(folder, "by_wal", {.save_id = "by_wal", .last_read_at = 100});
    store_save(folder, "by_main", {.save_id = "by_main", .last_read_at = 200});
    auto saves = saves_folder(folder);
    // The log is created here because a write time can only be set on a file that exists.
    touch(saves / "by_wal.sqlite-wal");
    set_write_time(saves / "by_main.sqlite", 60);
    set_write_time(saves / "by_wal.sqlite", 120);
    set_write_time(saves / "by_wal.sqlite-wal", 10);
    EXPECT_EQ(open_saved(folder, save, save_ro, std::nullopt).value().file_stem, "by_wal");

    // A newest "-wal" whose main file is gone falls back to the save read most recently.
    touch(saves / "ghost.sqlite-wal");
    // The ghost log is the newest file but has no database beside it. The choice then goes by read
    // time, 200 against 100, and no longer by file time.
    EXPECT_EQ(open_saved(folder, save, save_ro, std::nullopt).value().file_stem, "by_main");
}

TEST_F(SaveRegistry, DeletesMainWalAndShmFiles) {
    store_save(folder, "gone", {.save_id = "gone"});
    store_save(folder, "kept", {.save_id = "kept"});
    auto saves = saves_folder(folder);
    touch(saves / "gone.sqlite-wal");
    touch(saves / "gone.sqlite-shm");
    // The retired copy shares the start of its name with the deleted save but must survive: only
    // the database and its two side files belong to the delete.
    touch(saves / "gone.sqlite.retired");
    ASSERT_TRUE(delete_save_files(folder, "gone"));
    EXPECT_FALSE(std::filesystem::exists(saves / "gone.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(saves / "gone.sqlite-wal"));
    EXPECT_FALSE(std::filesystem::exists(saves / "gone.sqlite-shm"));
    EXPECT_TRUE(std::filesystem::exists(saves / "gone.sqlite.retired"));
    EXPECT_TRUE(std::filesystem::exists(saves / "kept.sqlite"));
    // Deleting a save that is no longer there counts as success, so a repeated delete does no
    // harm. A bad stem is still an error.
    EXPECT_TRUE(delete_save_files(folder, "gone")); // already gone
    EXPECT_EQ(delete_save_files(folder, "..").error(), "invalid save id");
}

// The removal goes main file, log, then shared memory file. Since the log cannot be removed, the
// main file is already gone and the last one is left.
TEST_F(SaveRegistry, DeleteStopsAtTheFirstFailedRemoval) {
    auto saves = saves_folder(folder);
    // The folder has to hold something, because an empty one would be removed like a file.
    std::filesystem::create_directories(saves / "odd.sqlite-wal" / "inside"); // a folder cannot be removed
    touch(saves / "odd.sqlite");
    touch(saves / "odd.sqlite-shm");
    auto deleted = delete_save_files(folder, "odd");
    ASSERT_FALSE(deleted);
    // The number and the wording are those of Linux for a folder that is not empty, so this check
    // is bound to that platform.
    EXPECT_EQ(deleted.error(), "Directory not empty (os error 39)");
    EXPECT_FALSE(std::filesystem::exists(saves / "odd.sqlite"));
    EXPECT_TRUE(std::filesystem::exists(saves / "odd.sqlite-shm"));
}

TEST_F(SaveRegistry, LabelsAStoredSave) {
    store_save(folder, "s", {.save_id = "s"});
    ASSERT_TRUE(set_save_label(folder, "s", std::string("Derby")));
    EXPECT_EQ(read_save_summary(folder, "s").value()->user_label, "Derby");
    // An absent label clears the stored one.
    ASSERT_TRUE(set_save_label(folder, "s", std::nullopt));
    EXPECT_EQ(read_save_summary(folder, "s").value()->user_label, std::nullopt);
    EXPECT_EQ(set_save_label(folder, "missing", std::string("x")).error(), "no such save on disk");
    // Labelling opens the database for writing, which could create the file, so a missing save has
    // to be noticed first.
    EXPECT_FALSE(std::filesystem::exists(save_db_path(folder, "missing")));
    EXPECT_EQ(set_save_label(folder, "a:b", std::string("x")).error(), "invalid save id");
}

// The plain name is tried first, then .1, .2 and so on. With the plain name and .1 taken, the
// result is .2.
TEST_F(SaveRegistry, RetiredNameTakesTheFirstFreeNumber) {
    auto saves = saves_folder(folder);
    std::filesystem::create_directories(saves);
    EXPECT_EQ(retire_save_file(saves, "s"), saves / "s.sqlite.retired");
    touch(saves / "s.sqlite.retired");
    touch(saves / "s.sqlite.retired.1");
    EXPECT_EQ(retire_save_file(saves, "s"), saves / "s.sqlite.retired.2");
}

// A poisoned slot is left alone: the new connection to b is not stored and no error is raised, so
// both slots still hold a.
TEST_F(SaveRegistry, InstallReplacesAndPoisonedSlotsKeepTheOldConnection) {
    store_save(folder, "a", {.save_id = "a"});
    store_save(folder, "b", {.save_id = "b"});
    install_save_db(save, open_save_db(folder, "a").value());
    open_sidecar(folder, save_ro, "a");
    testkit::poison_lock(save);
    testkit::poison_lock(save_ro);
    install_save_db(save, open_save_db(folder, "b").value());
    open_sidecar(folder, save_ro, "b");
    // The plain lock reports the poison, so the content has to be read through the variant that
    // ignores it.
    EXPECT_EQ(db_file_path(**save.lock_ignoring_poison())->filename(), "a.sqlite");
    EXPECT_EQ(db_file_path(**save_ro.lock_ignoring_poison())->filename(), "a.sqlite");
}

// The sidecar slot holds a before the failed call and is empty after it. A connection left there
// would go on answering from a while another save was asked for.
TEST_F(SaveRegistry, FailedSidecarIsLoggedAndLeavesTheSlotEmpty) {
    store_save(folder, "a", {.save_id = "a"});
    open_sidecar(folder, save_ro, "a");
    testkit::LogCapture log;
    open_sidecar(folder, save_ro, "missing");
    EXPECT_FALSE(save_ro.lock().value()->has_value());
    auto lines = log.lines_containing("[perf] sidecar open failed for missing — heavy reads stay on the main "
                                      "connection: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[WARN][app_lib::db::save_registry]"), std::string::npos);
}

// The commands, through the dispatcher, on the harness's data folder.
class SaveCommands : public ::testing::Test {
protected:
    // The states have to be registered before the first call, since the commands look up the open
    // save there.
    SaveCommands() : harness(save_commands()) { harness.manage_states(); }

    std::filesystem::path data() { return harness.app().app_data_dir().value(); }
    std::filesystem::path fm27() { return edition_data_dir(true, data()); }

    // Runs a command that should succeed and gives its parsed reply. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value; without a reply the result is JSON null, so
    // the test goes on and fails in its own checks.
    nlohmann::ordered_json ok(std::string_view name, std::string_view args = "{}") {
        auto reply = harness.call(name, args);
        EXPECT_TRUE(reply && reply->ok) << name << " " << args << ": " << (reply ? reply->json : "not found");
        return reply ? nlohmann::ordered_json::parse(reply->json) : nullptr;
    }
    // The counterpart of ok: an error reply is itself JSON, a quoted string, so it is parsed to
    // get the plain message.
    std::string error(std::string_view name, std::string_view args) {
        auto reply = harness.call(name, args);
        EXPECT_TRUE(reply && !reply->ok) << name << " " << args;
        return reply ? nlohmann::ordered_json::parse(reply->json).get<std::string>() : "";
    }
    bool fm27_active() { return current_edition_is_fm27(harness.app()); }

    testkit::AppHarness harness;
};

// Both editions run in one harness, so the second round starts with the first edition's save still
// open. The stem's fm27_ prefix alone has to bring the switch to the other folder.
TEST_F(SaveCommands, ListOpenLabelAndDeleteInBothEditions) {
    struct Layout {
        std::string name;
        bool fm27;
        std::string stem;
    };
    for (const auto& layout : std::vector<Layout>{{"fm26", false, "career"}, {"fm27", true, "fm27_career"}}) {
        SCOPED_TRACE(layout.name);
        auto folder = edition_data_dir(layout.fm27, data());
        store_save(folder, layout.stem, {.save_id = layout.stem, .last_read_at = 100});
        store_save(folder, layout.stem + "_2", {.save_id = layout.stem + "_2", .last_read_at = 50});

        // dump adds the quotes and escapes, so the stem can be put straight into the argument
        // text.
        auto stem_json = nlohmann::ordered_json(layout.stem).dump();
        auto opened = ok("db_open_saved", R"({"fileStem":)" + stem_json + "}");
        EXPECT_EQ(opened["file_stem"], layout.stem);
        EXPECT_EQ(fm27_active(), layout.fm27);

        auto listed = ok("db_list_saves");
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0]["file_stem"], layout.stem);

        ok("db_set_save_label", R"({"fileStem":)" + stem_json + R"(,"label":"  Title run \u3000"})");
        EXPECT_EQ(ok("db_list_saves")[0]["user_label"], "Title run");
        // A label of blanks only is empty after trimming and is stored as no label.
        ok("db_set_save_label", R"({"fileStem":)" + stem_json + R"(,"label":"   "})");
        EXPECT_EQ(ok("db_list_saves")[0]["user_label"], nullptr);

        auto status = ok("db_query_read_status");
        EXPECT_EQ(status["save_id"], layout.stem);

        auto other = nlohmann::ordered_json(layout.stem + "_2").dump();
        // The second save is deleted because the first is open, and the open one may not be
        // deleted. Success is answered with null.
        EXPECT_EQ(ok("db_delete_save", R"({"fileStem":)" + other + "}"), nullptr);
        EXPECT_EQ(ok("db_list_saves").size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(save_db_path(folder, layout.stem + "_2")));
    }
}

TEST_F(SaveCommands, OpeningAnFm27StemSwitchesTheEditionOnlyOnSuccess) {
    // The stem points to the other edition, but the open fails, so the active edition must stay as
    // it was and no file may appear in that folder.
    EXPECT_EQ(error("db_open_saved", R"({"fileStem":"fm27_missing"})"),
              "no saved data on disk yet — read a save from FM first");
    EXPECT_FALSE(fm27_active());
    EXPECT_FALSE(std::filesystem::exists(fm27() / "saves" / "fm27_missing.sqlite"));

    store_save(fm27(), "fm27_c", {.save_id = "fm27_c"});
    // This save has the later read time, 5000 against the default 1000, and is written last. A
    // choice made across both editions would therefore pick it.
    store_save(data(), "c26", {.save_id = "c26", .last_read_at = 5'000});
    ok("db_open_saved", R"({"fileStem":"fm27_c"})");
    EXPECT_TRUE(fm27_active());
    // Without a stem the edition already active is kept: FM27's newest save, not FM26's.
    EXPECT_EQ(ok("db_open_saved", R"({"fileStem":null})")["file_stem"], "fm27_c");
    // A missing key is treated like an explicit null: both mean that no stem was given.
    EXPECT_EQ(ok("db_open_saved", "{}")["file_stem"], "fm27_c");
    EXPECT_EQ(ok("db_open_saved", R"({"fileStem":"c26"})")["file_stem"], "c26");
    EXPECT_FALSE(fm27_active());
    // An empty string is a stem, and an invalid one. It is not taken as a request for the newest
    // save.
    EXPECT_EQ(error("db_open_saved", R"({"fileStem":""})"), "invalid save id");
}

TEST_F(SaveCommands, RefusesToDeleteTheOpenSave) {
    store_save(data(), "open", {.save_id = "open"});
    ok("db_open_saved", R"({"fileStem":"open"})");
    EXPECT_EQ(error("db_delete_save", R"({"fileStem":"open"})"), "cannot delete the save that is open");
    EXPECT_TRUE(std::filesystem::exists(save_db_path(data(), "open")));

    // Also when the open connection reached the file through another path.
    std::filesystem::create_directory_symlink(data() / "saves", data() / "linked");
    // The link stands for the folder, not for the database file, since a linked database file
    // would not open at all. The two paths differ as text, so the check must compare the files
    // they lead to.
    install_save_db(harness.states().get<app::SaveDb>(),
                    open_rw_connection(data() / "linked" / "open.sqlite").value());
    EXPECT_EQ(error("db_delete_save", R"({"fileStem":"open"})"), "cannot delete the save that is open");
    EXPECT_TRUE(std::filesystem::exists(save_db_path(data(), "open")));
}

// Four names look like saves but are not: a link to a database elsewhere, a save whose log is a
// link, a folder and a pipe. None may be listed, opened or written through, and the one real save
// must still be found.
TEST_F(SaveCommands, FilesInTheSavesFolderThatAreNotItsOwnAreLeftAloneAndNotListed) {
    // A usable save outside the data folder, as a link planted in the saves folder would reach it.
    testing::TempDir outside;
    // Read time 9000 would put this save at the head of the list if the link were followed.
    store_save(outside.path(), "x", {.save_id = "theirs", .last_read_at = 9'000});
    const auto theirs = save_db_path(outside.path(), "x");
    // The side files are removed so that a -wal beside the outside database later on can only come
    // from a connection opened during the test.
    for (std::string_view suffix : {"-wal", "-shm"})
        std::filesystem::remove(theirs.string() + std::string(suffix));
    // The whole content is compared, because a migration or any other write through the link would
    // change the file without changing the listing.
    auto bytes = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes(theirs);

    store_save(data(), "mine", {.save_id = "mine"});
    const auto saves = saves_folder(data());
    std::filesystem::create_symlink(theirs, saves / "planted.sqlite");
    // An own database whose log is a link, and names of saves that are no regular files.
    store_save(data(), "logged", {.save_id = "logged"});
    // The name has to be free before the link can be created; remove does nothing if the log is
    // already gone.
    std::filesystem::remove(saves / "logged.sqlite-wal");
    // The target does not exist yet. Writing through this link would create it, which the check on
    // the log file below would show.
    std::filesystem::create_symlink(outside.path() / "log", saves / "logged.sqlite-wal");
    std::filesystem::create_directory(saves / "folder.sqlite");
    // Opening a pipe for reading normally waits until someone writes to it, so code that opened
    // this name without checking its kind could hang here.
    ASSERT_EQ(mkfifo((saves / "pipe.sqlite").c_str(), 0600), 0);

    auto listed = ok("db_list_saves");
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["file_stem"], "mine");
    for (std::string stem : {"planted", "logged", "folder", "pipe"}) {
        SCOPED_TRACE(stem);
        // All four give the same answer as a save that does not exist.
        EXPECT_EQ(error("db_open_saved", R"({"fileStem":")" + stem + R"("})"), std::string(NO_SAVED_DATA));
    }
    EXPECT_EQ(bytes(theirs), before);
    EXPECT_FALSE(std::filesystem::exists(theirs.string() + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "log"));
    EXPECT_TRUE(std::filesystem::is_symlink(saves / "planted.sqlite"));

    // No connection of the program follows a link to a database, whichever way it opens one.
    EXPECT_FALSE(open_rw_connection(saves / "planted.sqlite"));
    EXPECT_FALSE(open_ro_connection(saves / "planted.sqlite"));
    EXPECT_EQ(bytes(theirs), before);
}

TEST_F(SaveCommands, DeleteAndLabelRefuseUnsafeStems) {
    using namespace std::string_literals;
    store_save(data(), "x", {.save_id = "x"});
    // Several of these stems would lead to the existing save x or its folder if they were used as
    // a path, so the file is checked after the loop.
    for (std::string stem : {"../x"s, "x/.."s, "a\\b"s, "c:x"s, "x\0"s, ""s}) {
        SCOPED_TRACE(stem);
        // dump writes the zero character as an escape, so that stem reaches the command in full.
        std::string args = R"({"fileStem":)" + nlohmann::ordered_json(stem).dump() + "}";
        EXPECT_EQ(error("db_delete_save", args), "invalid save id");
        EXPECT_EQ(error("db_set_save_label", args), "invalid save id");
    }
    EXPECT_TRUE(std::filesystem::exists(save_db_path(data(), "x")));
    // For a valid stem without a file the two commands differ: labelling needs a save and fails,
    // while deleting has nothing left to do and succeeds.
    EXPECT_EQ(error("db_set_save_label", R"({"fileStem":"nope","label":"a"})"), "no such save on disk");
    EXPECT_EQ(ok("db_delete_save", R"({"fileStem":"nope"})"), nullptr);
    EXPECT_EQ(
        error("db_delete_save", "{}"),
        "invalid args `fileStem` for command `db_delete_save`: command db_delete_save missing required key "
        "fileStem");
}

// The stem passes through a file name, a folder listing and JSON in both directions, and must come
// back as the same bytes each time.
TEST_F(SaveCommands, UnicodeStemsRoundTrip) {
    std::string stem = "Été ⚽ 東京";
    store_save(data(), stem, {.save_id = stem});
    auto stem_json = nlohmann::ordered_json(stem).dump();
    EXPECT_EQ(ok("db_list_saves")[0]["file_stem"], stem);
    EXPECT_EQ(ok("db_open_saved", R"({"fileStem":)" + stem_json + "}")["save_id"], stem);
}

TEST_F(SaveCommands, QueriesWithoutAnOpenSave) {
    // With no save open the status still has all its keys. They are null except
    // fast_reload_available, which is false, while the scope query below answers with a bare null.
    EXPECT_EQ(ok("db_query_read_status").dump(),
              R"({"save_id":null,"last_read_at":null,"native_count":null,"plugin_count":null,)"
              R"("reader_version":null,"plugin_version":null,"last_log_at":null,"last_log_source":null,)"
              R"("game_date_packed":null,"last_fast_read_at":null,"fast_reload_available":false,)"
              R"("prev_read_at":null,"prev_game_date_packed":null})");
    EXPECT_EQ(ok("db_query_human_managed"), nullptr);
}

TEST_F(SaveCommands, ScopeOfTheOpenSave) {
    {
        Connection db = store_save(data(), "s", {.save_id = "s"});
        testing::exec(db, "INSERT INTO nation (id, name) VALUES (4, 'Wales'); "
                          "UPDATE save_meta SET managed_nation_id = 4");
    }
    ok("db_open_saved", R"({"fileStem":"s"})");
    auto scope = ok("db_query_human_managed");
    // 77 is the manager uid that meta_record writes into each stored save.
    EXPECT_EQ(scope["human_uid"], 77);
    EXPECT_EQ(scope["managed_nation_name"], "Wales");
    // The roster column was not written, and it comes out as an empty array and not as null.
    EXPECT_EQ(scope["roster"], nlohmann::ordered_json::array());
}

} // namespace
} // namespace tessary::db
