/*
 * Runs the save commands end to end: a test posts JSON to a local HTTP server, the command works
 * on save files in the harness's data folder, and the test checks the reply and often the file
 * itself. The usual order is store_career to write a save, db_open_saved to make it the open one,
 * then the commands under test. Before a save is open, some commands answer null and others refuse
 * with "No save is open". The server runs on its own thread, so test and commands meet in the same
 * files and in the shared global database.
 */
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "db/commands.hpp"
#include "db/editions.hpp"
#include "db/migrations.hpp"
#include "db/save_meta.hpp"
#include "db/save_registry.hpp"
#include "db_test_support.hpp"
#include "frontend/embedded_files.hpp"
#include "save_fixture.hpp"
#include "server/browser_mode.hpp"

// The managed-club, manual-job, reach and adoption commands, called over HTTP as the page calls them in
// the browser mode, on save databases built with the per-save migrations.
namespace tessary::db {
namespace {

using Json = nlohmann::ordered_json;
using testing::exec;
using testing::query_value;
using testing::store_save;

// Each test gets its own harness, server thread and client. Helpers report failures without ending
// the test, so a test may go on with an unexpected reply.
class JobCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The managed states must exist before the global database can be fetched from them below.
        harness.manage_states();
        {
            // The lock lasts for this inner block only. Held any longer, it would block a command
            // that needs the global database.
            auto global = harness.states().get<app::GlobalDb>().lock();
            ASSERT_TRUE(global);
            ASSERT_TRUE(run_migrations(**global, GLOBAL_COMPONENT, GLOBAL_MIGRATIONS));
        }
        server = std::make_unique<server::BrowserModeServer>(harness.dispatcher(), harness.events(), page,
                                                             std::string(TOKEN));
        // Port 0 lets the system pick a free port. Binding happens here and not on the serving
        // thread, so the number is known before the client is built.
        port = *server->bind({"127.0.0.1", 0});
        serving = std::thread([this] { server->serve(); });
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        // Waits until the server answers, with up to 100 tries and 10 ms between them. If it never
        // does, the first post reports "no answer".
        for (int i = 0; i < 100 && !client->Get("/"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    void TearDown() override {
        // Stopping has to come first, since join waits for serve() to return. A std::thread
        // destroyed while still joinable would end the whole test program.
        server->stop();
        serving.join();
    }

    struct Reply {
        int status = 0;
        Json body;
    };
    // Sends one command with the token the server was given. Without an answer it records a
    // failure and returns status 0 with a null body, which ok and error then report as a wrong
    // status too. ADD_FAILURE is used because the fatal assertions need a function that returns
    // void.
    Reply post(std::string_view command, std::string_view body = "{}") {
        auto result = client->Post(fmt::format("/ipc/{}", command),
                                   {{"Authorization", fmt::format("Bearer {}", TOKEN)}}, std::string(body),
                                   "application/json");
        if (!result) {
            ADD_FAILURE() << command << ": no answer";
            return {};
        }
        // Parsing throws if the body is not JSON, so commands must answer in JSON for errors as
        // well.
        return {result->status, Json::parse(result->body)};
    }
    // Expects status 200, but returns the body even when the status is another one. A command
    // without a result gives JSON null, which tests compare with nullptr.
    Json ok(std::string_view command, std::string_view body = "{}") {
        Reply reply = post(command, body);
        EXPECT_EQ(reply.status, 200) << command << " " << body << ": " << reply.body.dump();
        return reply.body;
    }
    // Expects status 400 with the message as a JSON string. A body of another kind comes back as
    // its JSON text, so the caller's comparison fails with that text in view.
    std::string error(std::string_view command, std::string_view body = "{}") {
        Reply reply = post(command, body);
        EXPECT_EQ(reply.status, 400) << command << " " << body << ": " << reply.body.dump();
        return reply.body.is_string() ? reply.body.get<std::string>() : reply.body.dump();
    }

    std::filesystem::path data() { return harness.app().app_data_dir().value(); }
    std::filesystem::path saves() { return saves_folder(data()); }
    // A connection of the test's own to the open save's file.
    Connection open_copy(std::string_view stem) {
        // Opens the very file the commands use, not a duplicate, so writes made here are seen by
        // them. value() throws if the file cannot be opened.
        return open_rw_connection(save_db_path(data(), stem)).value();
    }

    // A stored save of club 10 "Town" (league 1) and nation 4 "Wales", with players of both clubs.
    void store_career(std::string_view stem, std::string_view roster = "[]") {
        // The stem alone decides the edition: an fm27_ prefix selects that edition's data folder,
        // and the stem also becomes the save id.
        bool fm27 = stem.starts_with("fm27_");
        Connection db = store_save(edition_data_dir(fm27, data()), stem,
                                   {.save_id = std::string(stem), .last_read_at = 1'000});
        // Town's best figures are player 2's wage of 12000 and value of 2000000. Player 3 of City
        // has higher ones, which would show up if the club filter failed. The roster goes into a
        // quoted SQL string as it is, so it must not contain an apostrophe.
        exec(db, fmt::format(R"SQL(
            INSERT INTO club (id, name) VALUES (10, 'Town'), (11, 'City'), (12, 'Rovers');
            INSERT INTO nation (id, name) VALUES (4, 'Wales'), (5, 'Chile');
            INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_nation_id, wage_native,
                                value_native, club_reputation) VALUES
                (1, 1, 20, 2006, 10, 4, 8000, 400000, 5000),
                (2, 2, 20, 2006, 10, 5, 12000, 2000000, 5000),
                (3, 3, 20, 2006, 11, 4, 90000, 9000000, 7000);
            UPDATE save_meta SET managed_club_id = 10, managed_club_source = 'binding', manager_roster = '{}';
        )SQL",
                             roster));
    }

    static constexpr std::string_view TOKEN = "0123456789abcdef0123456789abcdef";
    // Declared before server, as is page, so both are destroyed after the server that was built
    // from them.
    testkit::AppHarness harness{save_commands()};
    frontend::FrontendFiles page{{}};
    std::unique_ptr<server::BrowserModeServer> server;
    int port = 0;
    std::thread serving;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(JobCommands, ReachFiguresOfTheManagedClub) {
    // Without an open save these figures are null with status 200, not an error.
    for (auto name : {"db_managed_wage_cap", "db_managed_value_cap", "db_managed_club_reputation"})
        EXPECT_EQ(ok(name), nullptr) << name << " without a save";

    store_career("career");
    ok("db_open_saved", R"({"fileStem":"career"})");
    // Five times Town's top wage of 12000 is 60000, above the floor of 50000. Twenty-five times
    // 2000000 is 50000000, above the floor of 15000000.
    EXPECT_EQ(ok("db_managed_wage_cap"), 60'000);
    EXPECT_EQ(ok("db_managed_value_cap"), 50'000'000);
    EXPECT_EQ(ok("db_managed_club_reputation"), 5000);

    // An FM27 career gets no reputation from here, though its caps still answer.
    store_career("fm27_career");
    ok("db_open_saved", R"({"fileStem":"fm27_career"})");
    EXPECT_EQ(ok("db_managed_club_reputation"), nullptr);
    EXPECT_EQ(ok("db_managed_wage_cap"), 60'000);
}

TEST_F(JobCommands, ManualJobsAddAndRemoveWithTheirExactRefusals) {
    // Both commands check for an open save before they look at the roster.
    EXPECT_EQ(error("db_add_manual_manager", R"({"entityId":4,"isNation":true})"), "No save is open");
    EXPECT_EQ(error("db_remove_manual_manager", R"({"entityId":4,"isNation":true})"), "No save is open");

    store_career("career", R"([{"entity_id":10,"club_id":10,"primary":true}])");
    ok("db_open_saved", R"({"fileStem":"career"})");
    struct Case {
        std::string command, args, error;
    };
    // Id 11 exists, so only the club slot already taken by Town refuses it. The nation slot is
    // still free, so 99 fails on the lookup. Job 10 is in the roster but was not added by hand, so
    // it cannot be removed.
    for (const auto& c : std::vector<Case>{
             {"db_add_manual_manager", R"({"entityId":11,"isNation":false})",
              "this save already has a club; a manager cannot hold two"},
             {"db_add_manual_manager", R"({"entityId":99,"isNation":true})",
              "no nation with id 99 in this save"},
             {"db_remove_manual_manager", R"({"entityId":10,"isNation":false})",
              "no manually added job with that id in this save"},
             {"db_add_manual_manager", R"({"entityId":4})",
              "invalid args `isNation` for command `db_add_manual_manager`: command db_add_manual_manager "
              "missing required key isNation"},
         }) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(error(c.command, c.args), c.error);
    }

    auto added = ok("db_add_manual_manager", R"({"entityId":4,"isNation":true})");
    // Json is ordered_json, so comparing the dumped text fixes the order of the keys as well as
    // the values. Town's name was not in the stored roster; the reply fills it in.
    EXPECT_EQ(
        added.dump(),
        R"([{"entity_id":10,"club_id":10,"club_name":"Town","nation_id":null,"nation_name":null,"primary":true,"manual":false},)"
        R"({"entity_id":4,"club_id":null,"club_name":null,"nation_id":4,"nation_name":"Wales","primary":false,"manual":true}])");
    // Nation 5 exists in the save, so the refusal comes only from the national team added just
    // before.
    EXPECT_EQ(error("db_add_manual_manager", R"({"entityId":5,"isNation":true})"),
              "this save already has a national team; a manager cannot hold two");
    EXPECT_EQ(ok("db_query_human_managed")["roster"], added);
    // A job is identified by its id and its kind together: 4 is in the roster as a nation, not as
    // a club.
    EXPECT_EQ(error("db_remove_manual_manager", R"({"entityId":4,"isNation":false})"),
              "no manually added job with that id in this save");

    auto removed = ok("db_remove_manual_manager", R"({"entityId":4,"isNation":true})");
    // The name filled in for the detected job is stored now.
    EXPECT_EQ(
        removed.dump(),
        R"([{"entity_id":10,"club_id":10,"club_name":"Town","nation_id":null,"nation_name":null,"primary":true,"manual":false}])");
    Connection db = open_copy("career");
    // The file holds exactly the text of the reply.
    EXPECT_EQ(query_value(db, "SELECT manager_roster FROM save_meta"), removed.dump());
}

TEST_F(JobCommands, AddingAClubToANationOnlyRosterFindsItByIdOrNames) {
    // With only a nation in the roster the club slot is free, so an unknown id reaches the lookup
    // instead of the "already has a club" refusal.
    store_career("career", R"([{"entity_id":4,"nation_id":4,"primary":true}])");
    ok("db_open_saved", R"({"fileStem":"career"})");
    EXPECT_EQ(error("db_add_manual_manager", R"({"entityId":77,"isNation":false})"),
              "no club with id 77 in this save");
    auto added = ok("db_add_manual_manager", R"({"entityId":12,"isNation":false})");
    EXPECT_EQ(added[1]["club_name"], "Rovers");
    // The manual mark is what lets db_remove_manual_manager take the job out again.
    EXPECT_EQ(added[1]["manual"], true);
}

TEST_F(JobCommands, ManagedNationIsPinnedAsTheUsersChoice) {
    EXPECT_EQ(ok("db_set_managed_nation", R"({"nationId":5})"), nullptr) << "no save: nothing done";
    store_career("career");
    ok("db_open_saved", R"({"fileStem":"career"})");
    EXPECT_EQ(ok("db_set_managed_nation", R"({"nationId":5})"), nullptr);
    Connection db = open_copy("career");
    // Joins the id and its source into one value, so "5user" checks both.
    EXPECT_EQ(query_value(db, "SELECT managed_nation_id || managed_nation_source FROM save_meta"), "5user");
    // Plays the part of a later detection that finds nation 4. The call succeeds, but the user's
    // choice of 5 stays.
    ASSERT_TRUE(set_managed_nation_binding(db, 4, SOURCE_BINDING));
    EXPECT_EQ(query_value(db, "SELECT managed_nation_id FROM save_meta"), "5");
    // A missing nationId counts as null here, unlike a missing isNation, which is refused. Null is
    // a choice too and is stored with the source "user".
    EXPECT_EQ(ok("db_set_managed_nation", "{}"), nullptr);
    EXPECT_EQ(
        query_value(db, "SELECT COALESCE(managed_nation_id, 'none') || managed_nation_source FROM save_meta"),
        "noneuser");
}

TEST_F(JobCommands, AClubPinnedByTheUserSurvivesALaterDetection) {
    EXPECT_EQ(ok("db_set_managed_club", R"({"clubId":11})"), nullptr) << "no save: nothing done";
    store_career("career");
    ok("db_open_saved", R"({"fileStem":"career"})");
    EXPECT_EQ(ok("db_set_managed_club", R"({"clubId":11})"), nullptr);
    Connection db = open_copy("career");
    EXPECT_EQ(query_value(db, "SELECT managed_club_id || managed_club_source FROM save_meta"), "11user");
    // Setting the club also updates is_ours. Player 3 is the only one at club 11, and no nation is
    // managed yet.
    EXPECT_EQ(query_value(db, "SELECT group_concat(uid) FROM player WHERE is_ours = 1"), "3");
    ASSERT_TRUE(set_managed_club_binding(db, 10, SOURCE_BINDING)); // the next read detects club 10
    EXPECT_EQ(query_value(db, "SELECT managed_club_id || managed_club_source FROM save_meta"), "11user");

    // No club: NULL stays pinned, and only the managed nation's players are ours.
    ok("db_set_managed_nation", R"({"nationId":4})");
    EXPECT_EQ(ok("db_set_managed_club", R"({"clubId":null})"), nullptr);
    ASSERT_TRUE(set_managed_club_binding(db, 10, SOURCE_BINDING));
    EXPECT_EQ(
        query_value(db, "SELECT COALESCE(managed_club_id, 'none') || managed_club_source FROM save_meta"),
        "noneuser");
    EXPECT_EQ(
        query_value(db,
                    "SELECT group_concat(uid) FROM (SELECT uid FROM player WHERE is_ours = 1 ORDER BY uid)"),
        "1,3");
}

TEST_F(JobCommands, SwitchManagerForksToTheNationAndComesBack) {
    EXPECT_EQ(error("db_switch_manager", R"({"targetEntityId":4,"targetIsNation":true})"), "No save is open");
    // The stem is the entity id of the managed club, and a fork is likewise named after its
    // target: "4" for nation 4.
    store_career("10", R"([{"entity_id":10,"club_id":10,"primary":true},{"entity_id":4,"nation_id":4}])");
    ok("db_open_saved", R"({"fileStem":"10"})");
    // Id 4 is in the roster only as a nation, so asking for it as a club finds nothing.
    EXPECT_EQ(error("db_switch_manager", R"({"targetEntityId":4,"targetIsNation":false})"),
              "target manager not found in this save's roster");

    auto switched = ok("db_switch_manager", R"({"targetEntityId":4,"targetIsNation":true})");
    EXPECT_EQ(switched["file_stem"], "4");
    EXPECT_EQ(switched["save_id"], "10") << "a fork keeps the save id it was copied from";
    auto scope = ok("db_query_human_managed");
    // The fork is now the open save. Its club is cleared and its nation set, while the roster
    // keeps both jobs so that switching back stays possible.
    EXPECT_EQ(scope["managed_club_id"], nullptr);
    EXPECT_EQ(scope["managed_nation_name"], "Wales");
    EXPECT_EQ(scope["roster"].size(), 2u);
    EXPECT_EQ(ok("db_query_read_status")["save_id"], "10");

    // Going back opens the file "10" again, with its club still managed, and leaves the fork on
    // disk.
    EXPECT_EQ(ok("db_switch_manager", R"({"targetEntityId":10,"targetIsNation":false})")["file_stem"], "10");
    EXPECT_EQ(ok("db_query_human_managed")["managed_club_name"], "Town");
    EXPECT_TRUE(std::filesystem::exists(save_db_path(data(), "4")));
}

TEST_F(JobCommands, SwitchManagerLogsACheckpointAReaderHeldUpAndStillForks) {
    store_career("10", R"([{"entity_id":10,"club_id":10,"primary":true},{"entity_id":4,"nation_id":4}])");
    ok("db_open_saved", R"({"fileStem":"10"})");
    Connection writer = open_copy("10");
    Connection reader = open_ro_connection(save_db_path(data(), "10")).value();
    // BEGIN alone takes no snapshot; the SELECT does. It must run before the writer's INSERT, so
    // that the log holds a change newer than the reader's view and a full checkpoint cannot
    // finish.
    exec(reader, "BEGIN; SELECT COUNT(*) FROM player;");
    exec(writer, "INSERT INTO tracked_player (uid, shortlist) VALUES (3, 1)");

    testkit::LogCapture log;
    // Each of the two checkpoints waits out its busy timeout for the reader.
    client->set_read_timeout(std::chrono::seconds(60));
    EXPECT_EQ(ok("db_switch_manager", R"({"targetEntityId":4,"targetIsNation":true})")["file_stem"], "4");
    // The reader lets go only after the switch has answered. Ending it earlier would let the
    // checkpoints finish, and there would be no warnings.
    exec(reader, "COMMIT");
    constexpr std::string_view rest =
        "busy=1 — a concurrent reader delayed the checkpoint; the fork copy may miss the most recent writes";
    auto lines = log.lines_containing("wal_checkpoint(");
    // One line comes from the command itself and one from fork_save, in that order. The count is
    // asserted first because the lines are indexed below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].ends_with(
        fmt::format("[WARN][app_lib::db::commands] db_switch_manager: wal_checkpoint(10) {}", rest)))
        << lines[0];
    EXPECT_TRUE(lines[1].ends_with(
        fmt::format("[WARN][app_lib::db::save_registry] fork_save: wal_checkpoint(10) {}", rest)))
        << lines[1];
    Connection fork = open_copy("4");
    // Only the players are counted, as they were stored before the reader began. The later
    // tracked_player row is not checked, since the warning says the copy may miss recent writes.
    EXPECT_EQ(query_value(fork, "SELECT COUNT(*) FROM player"), "3") << "the fork holds the whole save";
}

TEST_F(JobCommands, SharedSwitchRetiresTheOpenSavesOwnFileAfterInstallingTheSharedSave) {
    // Unlike in the fork tests, the nation job is marked manual here, and the switch leads to the
    // shared file "10" instead of a file of its own.
    constexpr std::string_view roster =
        R"([{"entity_id":10,"club_id":10,"primary":true},{"entity_id":4,"nation_id":4,"manual":true}])";
    store_career("10", roster);
    {
        // A separate file for nation 4 with the same save id. Its tracked player 2 exists nowhere
        // else, which shows later whether the data was carried over. The block closes the
        // connection before the commands use the file.
        Connection separate = store_save(data(), "4", {.save_id = "10"});
        exec(separate, fmt::format("UPDATE save_meta SET manager_roster = '{}';"
                                   "INSERT INTO tracked_player (uid, shortlist) VALUES (2, 1)",
                                   roster));
    }
    ok("db_open_saved", R"({"fileStem":"4"})");
    auto switched = ok("db_switch_manager", R"({"targetEntityId":4,"targetIsNation":true})");
    EXPECT_EQ(switched["file_stem"], "10");
    EXPECT_FALSE(std::filesystem::exists(save_db_path(data(), "4")));
    // The old file is renamed, not deleted, and under its new ending it no longer appears in
    // db_list_saves.
    EXPECT_TRUE(std::filesystem::exists(saves() / "4.sqlite.retired"));
    auto scope = ok("db_query_human_managed");
    EXPECT_EQ(scope["managed_club_id"], nullptr);
    EXPECT_EQ(scope["managed_nation_id"], 4);
    Connection db = open_copy("10");
    // The row written only to file "4" is now in file "10".
    EXPECT_EQ(query_value(db, "SELECT shortlist FROM tracked_player WHERE uid = 2"), "1");
    EXPECT_EQ(ok("db_list_saves").size(), 1u);
}

TEST_F(JobCommands, AdoptionCommandsOnTheOpenSave) {
    EXPECT_EQ(error("db_adopt_save", R"({"sourceStem":"old"})"), "No save is open");
    EXPECT_EQ(error("db_adoption_decline", R"({"sourceStem":"old"})"), "No save is open");
    EXPECT_EQ(ok("db_list_adoption_backups"), Json::array());

    store_career("career");
    {
        // Closed at the end of this block, so that the test holds no connection to the file when
        // adoption moves it away.
        Connection old = store_save(data(), "old", {.save_id = "old"});
        exec(old, "INSERT INTO tracked_player (uid, club, shortlist) VALUES (3, 0, 1)");
    }
    ok("db_open_saved", R"({"fileStem":"career"})");
    // Both refusals come before a successful adoption, and neither may disturb the source, which
    // the next call still needs.
    EXPECT_EQ(error("db_adopt_save", R"({"sourceStem":"career"})"), "cannot adopt a save into itself");
    EXPECT_EQ(error("db_adopt_save", R"({"sourceStem":"gone"})"), "no such save on disk: gone");
    EXPECT_EQ(ok("db_adopt_save", R"({"sourceStem":"old"})"), nullptr);
    // The source leaves the list of saves once its user data is merged into the open save; it
    // lives on as the backup listed below.
    EXPECT_FALSE(std::filesystem::exists(save_db_path(data(), "old")));
    EXPECT_EQ(ok("db_list_saves").size(), 1u);
    Connection db = open_copy("career");
    EXPECT_EQ(query_value(db, "SELECT shortlist FROM tracked_player WHERE uid = 3"), "1");

    auto backups = ok("db_list_adoption_backups");
    ASSERT_EQ(backups.size(), 1u);
    std::string name = backups[0]["file_name"];
    EXPECT_TRUE(name.starts_with("old.adopted-into-career.")) << name;
    EXPECT_GT(backups[0]["size_bytes"].get<std::uint64_t>(), 0u);
    EXPECT_GT(backups[0]["modified_ms"].get<std::int64_t>(), 0);
    std::vector<std::string> keys;
    // The keys are collected in reply order, so the comparison checks their order as well as their
    // names.
    for (const auto& [key, value] : backups[0].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"file_name", "size_bytes", "modified_ms"}));

    EXPECT_EQ(error("db_delete_adoption_backup", R"({"fileName":"..\\old.adopted-into-career.1.bak"})"),
              "invalid backup name");
    EXPECT_EQ(ok("db_delete_adoption_backup", Json{{"fileName", name}}.dump()), nullptr);
    EXPECT_EQ(ok("db_list_adoption_backups"), Json::array());

    // Declining twice keeps one row per pair, with the later time.
    EXPECT_EQ(ok("db_adoption_decline", R"({"sourceStem":"other"})"), nullptr);
    {
        // Locked in a block of its own: the next decline writes to the same database and could not
        // go on while the test held the lock.
        auto global = harness.states().get<app::GlobalDb>().lock();
        // Setting the time back to 1 makes the second decline visible even if both fall within the
        // same clock tick.
        exec(**global, "UPDATE adoption_declined SET declined_at = 1");
    }
    EXPECT_EQ(ok("db_adoption_decline", R"({"sourceStem":"other"})"), nullptr);
    // This lock may last to the end of the test because no further command is posted.
    auto global = harness.states().get<app::GlobalDb>().lock();
    EXPECT_EQ(testing::query_rows(**global,
                                  "SELECT target_stem, source_stem, declined_at > 1 FROM adoption_declined"),
              (testing::Rows{{"career", "other", "1"}}));
}

} // namespace
} // namespace tessary::db
