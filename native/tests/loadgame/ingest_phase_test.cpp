/*
 * Checks the step that writes the players read into a save, followed by statistics, national
 * squads and scouting knowledge. The fixture collects load-progress events from its constructor
 * on, and run() builds a LoadRun of 1,000 players over a new save. One test follows a full pass
 * for a club manager, one takes a national manager and a player missing from the read, and one
 * makes the player write fail. They judge the outcome by the run's steps, the progress payloads,
 * the log and the tables.
 */
#include "loadgame/ingest_phase.hpp"

#include <memory>
// Under -O1 with the address sanitizer g++ 12 reports the regex compiler's own moves of its states as maybe
// uninitialised (GCC bug 105616); the report falls inside the header, so it is silenced for the header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "../db/db_test_support.hpp"
#include "app_harness.hpp"
#include "db/migrations.hpp"
#include "db/read_mark.hpp"
#include "empty_memory.hpp"

namespace tessary::loadgame {
namespace {

using db::testing::exec;
using db::testing::LogCapture;
using db::testing::query_rows;
using db::testing::query_value;
using db::testing::Rows;

// 1,000 players, two of them with an ethnicity out of range, in a freshly migrated save.
struct IngestPhase : ::testing::Test {
    // Subscribing here, before a test can build a run, means the payloads of the whole phase are
    // kept in the order they were sent.
    IngestPhase() {
        harness.events().subscribe([this](const app::Event& event) {
            if (event.name == "load-progress") progress.push_back(event.payload);
        });
    }
    LoadRun run(std::optional<ScopeBinding> binding = std::nullopt) {
        LoadRunInputs inputs;
        inputs.players.resize(1000);
        // The uids run from 1000 to 1999, so a row with uid 5 added by a test cannot belong to
        // this read. Birth year 2000 and age 26 agree with the save year 2026 that the first test
        // expects.
        for (std::uint32_t i = 0; i < 1000; ++i) {
            inputs.players[i].uid = 1000 + i;
            inputs.players[i].birth_year = 2000;
            inputs.players[i].age = 26;
        }
        // Two players out of 1,000 make the 2/1000 (0.20%) that the record canary is expected to
        // log.
        inputs.players[3].ethnicity = 11;
        inputs.players[7].ethnicity = 11;
        inputs.memory = &memory;
        inputs.read_time = 1'767'268'800'000;
        inputs.progress = std::make_unique<LoadProgressContext>(harness.app());
        LoadRun run(std::move(inputs));
        run.binding = binding;
        run.connection = db::testing::fresh_save();
        return run;
    }
    std::vector<std::string> step_labels(const LoadRun& run) {
        std::vector<std::string> labels;
        for (const auto& step : run.steps)
            labels.push_back(step.label);
        return labels;
    }

    testkit::AppHarness harness;
    // The memory carries the test's own pid, which names a process that is sure to be running.
    testkit::EmptyMemory memory{static_cast<std::uint32_t>(getpid())};
    std::vector<std::string> progress;
};

TEST_F(IngestPhase, WritesThePlayersAndStampsScoutModeEvenWithoutKnowledge) {
    LogCapture log;
    LoadRun r = run(ScopeBinding{7, 7, std::nullopt});
    auto done = run_ingest_phase(r);
    ASSERT_TRUE(done) << done.error().text();

    EXPECT_EQ(r.players_touched, 1000u);
    EXPECT_EQ(r.save_year, 2026u);
    EXPECT_EQ(r.ingest_steps.size(), 6u);
    // Timing steps and progress phases are separate lists: three steps here against four phases
    // below, where the combined second step reports as "stats" and "finalize" has no step of its
    // own.
    EXPECT_EQ(step_labels(r), (std::vector<std::string>{"ingest", "stats+nats+squads", "knowledge"}));
    EXPECT_EQ(progress, (std::vector<std::string>{
                            R"({"phase":"ingest","done":0,"total":1000})",
                            R"({"phase":"ingest","done":1000,"total":1000})",
                            R"({"phase":"finalize","done":0,"total":0})",
                            R"({"phase":"stats","done":0,"total":0})",
                            R"({"phase":"stats","done":1,"total":1})",
                            R"({"phase":"knowledge","done":0,"total":0})",
                            R"({"phase":"knowledge","done":1,"total":1})",
                        }));

    EXPECT_EQ(log.lines_with("record canary: ethnicity out-of-range 2/1000 (0.20%), skin_tone 0/1000 (0.00%)")
                  .size(),
              1u);
    // Nothing changed presence and no name was turned: no line for either.
    EXPECT_TRUE(log.lines_with("in_save:").empty());
    EXPECT_TRUE(log.lines_with("name order:").empty());
    // A club manager's load leaves the national squads alone.
    EXPECT_TRUE(log.lines_with("national_squad:").empty());
    auto knowledge = log.lines_with("load_game: knowledge");
    ASSERT_EQ(knowledge.size(), 1u);
    EXPECT_TRUE(
        knowledge[0].ends_with("[WARN][app_lib::loadgame] load_game: knowledge — 0 players carry scouting "
                               "knowledge (Scout mode will show every non-own player fully fogged)"))
        << knowledge[0];

    // populated is 1 although no player has knowledge, so a read that found none differs from one
    // that did not get this far, which leaves 0.
    Rows meta = query_rows(r.db(), "SELECT populated, player_count, populated_at FROM scout_meta");
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_EQ(meta[0][0], "1");
    EXPECT_EQ(meta[0][1], "0");
    // The stamp comes from the clock, so only its shape is checked: a UTC time to the second, such
    // as 2026-01-01T12:00:00Z.
    EXPECT_TRUE(std::regex_match(meta[0][2], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)"))) << meta[0][2];
    EXPECT_EQ(query_value(r.db(), "SELECT COUNT(*) FROM player"), "1000");
    // The read is under way: marked begun with its rows, its read log row still to come.
    EXPECT_EQ(query_value(r.db(), "SELECT COUNT(*) FROM read_log"), "0");
    // This phase begins the mark with the run's read time and leaves it open; the binding phase is
    // what logs the read and finishes it.
    EXPECT_EQ(db::unfinished_read(r.db()), r.in.read_time);
}

TEST_F(IngestPhase, MarksPlayersAbsentFromThisReadAndReadsSquadsForANationalManager) {
    // No club and nation 40, which makes this a national manager's load and brings the squad line
    // the club manager's load lacks.
    LoadRun r = run(ScopeBinding{-40, std::nullopt, 40});
    // This row stands for a player from an earlier read who is not among the 1,000 of this one.
    exec(r.db(), "INSERT INTO player (uid, idx, age, dob_year) VALUES (5, 5, 30, 1996)");
    LogCapture log;
    ASSERT_TRUE(run_ingest_phase(r));
    EXPECT_EQ(
        log.lines_with("[INFO][app_lib::loadgame] in_save: 1 player rows changed presence state").size(), 1u);
    // The absent player keeps his row and only loses in_save. The count of 1 above shows that the
    // 1,000 new rows are not reported as changed.
    EXPECT_EQ(query_value(r.db(), "SELECT in_save FROM player WHERE uid = 5"), "0");
    EXPECT_EQ(log.lines_with("national_squad: read 0 entries across 0 nations (largest )").size(), 1u);
}

TEST_F(IngestPhase, AFailingPlayerIngestEndsTheLoadBeforeAnyLaterStep) {
    LoadRun r = run();
    // The trigger fires on an update of contract_type, so the failure comes from inside the player
    // write.
    exec(r.db(), "CREATE TEMP TRIGGER refuse_contract BEFORE UPDATE OF contract_type ON player "
                 "BEGIN SELECT RAISE(ABORT, 'contract refused'); END");
    auto done = run_ingest_phase(r);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind(), LoadError::Kind::Db);
    EXPECT_NE(done.error().text().find("contract refused"), std::string::npos) << done.error().text();
    // A step is recorded once it has succeeded, so the failed ingest leaves no timing behind.
    EXPECT_TRUE(r.steps.empty());
    EXPECT_EQ(query_value(r.db(), "SELECT populated FROM scout_meta"), "0");
    // Progress from the ingest itself may have been sent, but nothing from the statistics step
    // after it.
    for (const auto& payload : progress)
        EXPECT_EQ(payload.find("stats"), std::string::npos) << payload;
}

} // namespace
} // namespace tessary::loadgame
