/*
 * Runs the names phase of a load against a temporary save database and a memory source with
 * nothing in it, then checks the database rows, the run's fields and the log. The fixture builds a
 * run by hand with the values the phase expects from earlier work: an open save connection, the
 * save id, the club names and one stored player. Each test then sets what differs, such as the
 * process id, the binding or the detected jobs, before it calls the phase.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "../db/save_fixture.hpp"
#include "app_harness.hpp"
#include "empty_memory.hpp"
#include "loadgame/names_phase.hpp"
#include "reader/memory.hpp"

namespace tessary::loadgame::names_phase_test {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;

db::ManagerEntry club_job(std::int64_t id) {
    return {id, id, std::nullopt, std::nullopt, std::nullopt, true, false};
}
db::ManagerEntry nation_job(std::int64_t id, bool manual) {
    return {id, std::nullopt, std::nullopt, id, std::nullopt, false, manual};
}

class NamesPhase : public ::testing::Test {
protected:
    testkit::AppHarness harness;
    db::testing::TempDir temp;

    // The run keeps only a pointer to the memory source, so the caller's source must outlive the
    // returned run.
    LoadRun make_run(const reader::MemorySource& memory, std::string save_id) {
        LoadRunInputs inputs;
        inputs.memory = &memory;
        inputs.version = {"26.3.0", 26, 3, 0};
        inputs.edition_dir = temp.path();
        inputs.reader_version = "1.16.0";
        inputs.read_time = 1'800'000'000'000;
        inputs.progress = std::make_unique<LoadProgressContext>(harness.app());
        LoadRun run(std::move(inputs));
        run.fm27 = false;
        run.version_text = "26.3.0";
        run.save_id = std::move(save_id);
        run.save_year = 2026;
        run.players_touched = 3;
        run.club_names = reader::ClubNameMap{};
        auto connection = db::open_save_db(temp.path(), run.save_id);
        EXPECT_TRUE(connection) << connection.error();
        run.connection = std::move(*connection);
        // The phase needs a stored player to act on: uid 5 matches the binding in the second test,
        // and age 30 shows whether the phase rewrites ages.
        exec(run.db(), "INSERT INTO player (uid, idx, age, dob_year, dob_doy) VALUES (5, 1, 30, 1996, 10)");
        return run;
    }
    std::vector<std::string> labels(const LoadRun& run) {
        std::vector<std::string> out;
        for (const auto& step : run.steps)
            out.push_back(step.label);
        return out;
    }
};

TEST_F(NamesPhase, WithoutABindingADateOrAProcessStillRecordsTheRead) {
    testkit::EmptyMemory memory(0);
    LoadRun run = make_run(memory, "native_2026");
    testkit::LogCapture capture;
    ASSERT_TRUE(run_names_phase(run));
    EXPECT_EQ(labels(run), (std::vector<std::string>{"names", "game_date", "staff"}));
    EXPECT_EQ(run.game_date, std::nullopt);
    // Process id 0 is stored as NULL rather than as 0, and so is the missing game date, while the
    // manager falls back to 0.
    EXPECT_EQ(query_rows(run.db(), "SELECT save_id, manager_uid, save_year, fm_version, native_count, "
                                   "reader_version, game_date_packed, fm_pid, data_epoch FROM save_meta"),
              (Rows{{"native_2026", "0", "2026", "26.3.0", "3", "1.16.0", "NULL", "NULL", "12"}}));
    // With no game date there is nothing to work an age out from, so the stored 30 stays, and with
    // no binding nobody is marked human.
    EXPECT_EQ(query_rows(run.db(), "SELECT age, is_human FROM player"), (Rows{{"30", "0"}}));
    // No process id: nothing about the fingerprint is said; an empty staff read is refused by its gate.
    EXPECT_TRUE(capture.lines_containing("FM process creation time").empty());
    EXPECT_EQ(capture.lines_containing("load_game: staff NOT written").size(), 1u);
    EXPECT_EQ(capture.lines_containing("load_game: resolved 0 additional nationality rows").size(), 1u);
}

TEST_F(NamesPhase, MarksTheManagerStoresTheRosterOnceAndTheGameProcess) {
    // The test's own process id stands for a live process, so a start time can be found for it.
    testkit::EmptyMemory memory(static_cast<std::uint32_t>(getpid()));
    LoadRun run = make_run(memory, "5");
    run.binding = ScopeBinding{5, 5, std::nullopt};
    run.detected_scopes = {club_job(5), nation_job(44, false)};
    // An earlier read stored the national team as a job the user added by hand.
    ASSERT_TRUE(db::record_save_meta(run.db(), db::testing::meta_record("5", 1'000)));
    ASSERT_TRUE(db::set_manager_roster(run.db(), {nation_job(44, true)}));
    ASSERT_TRUE(run_names_phase(run));
    // Nation 44 is both stored by hand and detected. The detected entry wins and its manual flag
    // turns false, so the roster holds two jobs, not three.
    EXPECT_EQ(run.roster, (std::vector<db::ManagerEntry>{club_job(5), nation_job(44, false)}));
    EXPECT_EQ(db::manager_roster(run.db()).size(), 2u);
    EXPECT_EQ(query_rows(run.db(), "SELECT manager_uid, fm_pid, fm_started_at IS NOT NULL FROM save_meta"),
              (Rows{{"5", std::to_string(getpid()), "1"}}));
    EXPECT_EQ(query_rows(run.db(), "SELECT is_human FROM player WHERE uid = 5"), (Rows{{"1"}}));
}

} // namespace
} // namespace tessary::loadgame::names_phase_test
