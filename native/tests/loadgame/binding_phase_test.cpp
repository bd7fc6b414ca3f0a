/*
 * Checks the step that binds a loaded save to a club, adopts or offers earlier saves, and logs the
 * read and marks it finished. The fixture builds a LoadRun by hand as the earlier phases would
 * leave it, with its save in a temporary folder and the global database in memory. A test then
 * changes rows by SQL, calls run_binding_phase and compares the run's fields, the tables and the
 * captured log. Three plain tests call the helpers for adoption, finance counts and step text
 * without a load.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../db/save_fixture.hpp"
#include "app_harness.hpp"
#include "db/migrations.hpp"
#include "db/read_mark.hpp"
#include "empty_memory.hpp"
#include "loadgame/binding_phase.hpp"
#include "reader/memory.hpp"

namespace tessary::loadgame {
namespace {

using db::testing::exec;
using db::testing::query_rows;
using db::testing::Rows;

// A fixed read time, so stored times can be compared exactly. Earlier saves get NOW - 1000 and are
// therefore older than this read.
constexpr std::int64_t NOW = 1'800'000'000'000;

// The initialisers go by position: a club's id sits in the second field, a nation's in the fourth.
// The position matters, since roster_save_ids turns id 7 into "7" from a club job but "n7" from a
// nation job beside it.
db::ManagerEntry club_job(std::int64_t id) {
    return {id, id, std::nullopt, std::nullopt, std::nullopt, true, false};
}
db::ManagerEntry nation_job(std::int64_t id) {
    return {id, std::nullopt, std::nullopt, id, std::nullopt, false, false};
}

// The run of save "7" for a manager of club 7 who also coaches nation 44, up to its binding step.
class BindingPhase : public ::testing::Test {
protected:
    testkit::AppHarness harness;
    db::testing::TempDir temp;
    std::filesystem::path folder = temp.path();
    testkit::EmptyMemory memory;
    app::GlobalDb global{db::testing::open_memory()};
    // Declared last because make_run uses the harness, folder, memory and global database above,
    // which must already be built.
    LoadRun run = make_run();

    LoadRun make_run() {
        LoadRunInputs inputs;
        // The run keeps pointers to the fixture's memory and global database, so both have to
        // outlive it.
        inputs.memory = &memory;
        inputs.version = {"26.3.0", 26, 3, 0};
        inputs.edition_dir = folder;
        inputs.read_time = NOW;
        inputs.global_db = &global;
        inputs.progress = std::make_unique<LoadProgressContext>(harness.app());
        LoadRun made(std::move(inputs));
        made.save_id = "7";
        made.save_year = 2026;
        made.binding = ScopeBinding{7, 7, std::nullopt};
        made.roster = {club_job(7), nation_job(44)};
        made.connection = db::testing::store_save(folder, "7", {.save_id = "7", .last_read_at = NOW});
        return made;
    }
    void SetUp() override {
        // The global tables must exist before the phase runs, among them adoption_declined, which
        // one test fills.
        ASSERT_TRUE(db::run_migrations(**global.lock(), db::GLOBAL_COMPONENT, db::GLOBAL_MIGRATIONS));
        // One player for each club, so the uid marked is_ours tells which club was bound: 1 for
        // club 7, 2 for club 9.
        exec(run.db(), "INSERT INTO club (id, name) VALUES (7, 'Seven'), (9, 'Nine');"
                       "INSERT INTO player (uid, idx, age, dob_year, native_club_id) VALUES "
                       "(1, 1, 20, 2006, 7), (2, 2, 20, 2006, 9)");
    }
    // A stored earlier save whose metadata row is adjusted by the SET clause.
    void earlier_save(std::string_view stem, std::string_view set) {
        auto db =
            db::testing::store_save(folder, stem, {.save_id = std::string(stem), .last_read_at = NOW - 1000});
        // The clause is pasted into the statement as SQL, so it may set several columns at once.
        // There is no WHERE, as save_meta holds one row.
        exec(db, fmt::format("UPDATE save_meta SET {}", set));
    }
};

TEST_F(BindingPhase, KeepsTheClubTheUserChoseAndMarksItsPlayers) {
    // The run's binding still says club 7. A source of 'user' outranks it, so club 9 stays and
    // player 2 is marked instead of player 1.
    exec(run.db(), "UPDATE save_meta SET managed_club_id = 9, managed_club_source = 'user'");
    ASSERT_TRUE(run_binding_phase(run));
    EXPECT_EQ(
        query_rows(run.db(), "SELECT managed_club_id, managed_club_source, managed_nation_id FROM save_meta"),
        (Rows{{"9", "user", "NULL"}}));
    EXPECT_EQ(query_rows(run.db(), "SELECT uid FROM player WHERE is_ours = 1"), (Rows{{"2"}}));
}

TEST_F(BindingPhase, BindsTheDetectedClubWhereNobodyChoseOne) {
    ASSERT_TRUE(run_binding_phase(run));
    EXPECT_EQ(query_rows(run.db(), "SELECT managed_club_id, managed_club_source FROM save_meta"),
              (Rows{{"7", "binding"}}));
    EXPECT_EQ(query_rows(run.db(), "SELECT uid FROM player WHERE is_ours = 1"), (Rows{{"1"}}));
}

TEST_F(BindingPhase, AdoptsCertainSavesOffersTheOthersAndSkipsDeclinedAndSiblingJobs) {
    earlier_save("old_club", "managed_club_id = 7");                    // certain: adopted
    earlier_save("declined", "managed_club_id = 7");                    // certain, but the user said no
    earlier_save("n44", "managed_nation_id = 44");                      // the manager's other job: never
    earlier_save("unsure", "managed_club_id = 3, user_label = 'Mine'"); // offered
    // The pair is stored with the earlier save first and the current save "7" second.
    exec(**global.lock(), "INSERT INTO adoption_declined VALUES ('declined', '7', 1)");
    // A certain candidate whose update fails is logged and listed nowhere.
    db::testing::store_save_with_failing_update(folder, "broken");
    {
        // Club 7 makes this save a certain match, like old_club. The inner scope closes the
        // connection before the phase opens the same file.
        auto broken = db::open_rw_connection(db::save_db_path(folder, "broken"));
        ASSERT_TRUE(broken);
        exec(*broken, fmt::format("UPDATE save_meta SET managed_club_id = 7, last_read_at = {}", NOW - 1000));
    }
    testkit::LogCapture capture;
    ASSERT_TRUE(run_binding_phase(run));
    // The failed save "broken" is missing here and from the candidates below, so a failure is
    // neither counted as adopted nor turned into an offer.
    EXPECT_EQ(run.adopted_from, std::vector<std::string>{"old_club"});
    ASSERT_EQ(run.adoption_candidates.size(), 1u);
    EXPECT_EQ(run.adoption_candidates[0].file_stem, "unsure");
    EXPECT_EQ(
        capture.lines_containing("load_game: adopted user artifacts from sibling save 'old_club'").size(),
        1u);
    // Only the fixed start of the line is matched, because the text after the colon is the
    // database's own error.
    auto failed =
        capture.lines_containing("load_game: adoption from 'broken' failed (merge may have applied; source "
                                 "left in place, retried next load): ");
    EXPECT_EQ(failed.size(), 1u);
    // Neither a failed adoption nor a declined one may remove the earlier save's file.
    EXPECT_TRUE(std::filesystem::exists(db::save_db_path(folder, "broken")));
    EXPECT_TRUE(std::filesystem::exists(db::save_db_path(folder, "declined")));
}

TEST(AdoptionChoice, DropsRosterSiblingsAndDeclinedPairsEitherWayRound) {
    // Nation 7 becomes "n7", which keeps it apart from club 7, while nation 44 stays "44". With
    // the second argument true, the ids take the prefix "fm27_".
    auto ids = roster_save_ids({club_job(7), nation_job(7), nation_job(44)}, false);
    EXPECT_EQ(ids, (std::set<std::string>{"7", "n7", "44"}));
    EXPECT_EQ(roster_save_ids({club_job(7)}, true), (std::set<std::string>{"fm27_7"}));
    std::vector<db::AdoptionCandidate> candidates{
        {.file_stem = "44"}, {.file_stem = "old"}, {.file_stem = "n7"}};
    // "44" and "n7" are ids of the manager's own jobs and drop out, which leaves "old".
    auto kept = drop_roster_candidates(candidates, ids);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].file_stem, "old");
    // One pair has the current save first, the other has it second, and both count as declined.
    // Both names must match: "8" with "a" shares only one and is not declined.
    DeclinedPairs declined{{"7", "a"}, {"b", "7"}};
    EXPECT_TRUE(is_adoption_declined(declined, "7", "a"));
    EXPECT_TRUE(is_adoption_declined(declined, "7", "b"));
    EXPECT_FALSE(is_adoption_declined(declined, "7", "c"));
    EXPECT_FALSE(is_adoption_declined(declined, "8", "a"));
}

TEST(FinanceCounts, CountClubsWhoseFinancesWereReadOrUnavailable) {
    auto profile = [](std::uint8_t state) {
        auto p = std::make_shared<reader::NativeClubProfile>();
        p->finance_state = state;
        return p;
    };
    auto player = [](std::optional<std::uint32_t> club, std::shared_ptr<const reader::NativeClubProfile> p) {
        reader::NativePlayer n;
        n.club_id = club;
        n.club_profile = std::move(p);
        return n;
    };
    // Players without a profile add nothing to either count.
    EXPECT_EQ(club_finance_counts({player(1, nullptr), player(2, nullptr)}), (FinanceCounts{0, 0}));
    // The counts are of clubs, not players. Clubs 1 and 2 each have a player with state 1, so they
    // count as read whichever order the states come in; club 3 has 2 and then 0 and counts as
    // unavailable; club 4 and the player with no club add nothing. That gives 2 and 1.
    EXPECT_EQ(club_finance_counts({
                  player(1, profile(1)), player(1, profile(2)), // read is never taken back
                  player(2, profile(2)), player(2, profile(1)), // unavailable, then read
                  player(3, profile(2)), player(3, profile(0)), // unavailable stays
                  player(4, profile(0)),                        // never looked for
                  player(std::nullopt, profile(1)),             // no club
              }),
              (FinanceCounts{2, 1}));
}

TEST(StepText, ListsEachStepThenTheTotal) {
    std::vector<StepTiming> steps{{"scope", 5}, {"ingest", 120}};
    // A given total is printed as it stands, though the steps add up to less. Without one the
    // total is their sum, 5 + 120 = 125, and 0 for no steps.
    EXPECT_EQ(step_text(steps, 400), "scope=5ms ingest=120ms total=400ms");
    EXPECT_EQ(step_text(steps, std::nullopt), "scope=5ms ingest=120ms total=125ms");
    EXPECT_EQ(step_text({}, std::nullopt), "total=0ms");
}

TEST_F(BindingPhase, SummarisesTheRunThenLogsTheReadWithItsDurationAndMarksItFinished) {
    exec(run.db(), "INSERT INTO read_log (read_at, source, players_touched, duration_ms) VALUES "
                   "(100, 'native', 5, 40), (300, 'fast', 2, 7)");
    // The mark must be begun first, as the phase only finishes one; the end of the test looks for
    // its finished_at.
    ASSERT_TRUE(db::mark_read_begun(run.db(), NOW));
    run.players_touched = 2;
    // Steps that sum to more than the run's total leave nothing for "other".
    run.steps = {{"scope", 1}, {"names", 99'999'999}};
    run.ingest_steps = {{"bulk", 10}, {"nations", 2}};
    testkit::LogCapture capture;
    ASSERT_TRUE(run_binding_phase(run));
    auto lines = capture.lines_containing("[perf] full read (run_load");
    ASSERT_EQ(lines.size(), 1u);
    // "other" is the run's time not covered by a step. The steps exceed the total here, so it has
    // to stop at 0 instead of wrapping round. The 0 players are those in the run's input, which
    // the fixture leaves empty.
    EXPECT_NE(lines[0].find("[INFO][app_lib::loadgame] [perf] full read (run_load, 0 players): scope=1ms "
                            "names=99999999ms other=0ms total="),
              std::string::npos)
        << lines[0];
    // The total before this part is measured time and differs between runs, so only the two ends
    // of the line are compared. The ingest total is 10 + 2 = 12.
    EXPECT_TRUE(lines[0].ends_with(
        "ms \u00b7 ingest[bulk=10ms nations=2ms total=12ms] \u00b7 finance[read=0 unavailable=0]"))
        << lines[0];
    // The earlier rows as they were, and this read's row last with the run's total.
    auto rows = query_rows(run.db(), "SELECT read_at, source, players_touched, duration_ms FROM read_log "
                                     "ORDER BY read_at");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"100", "native", "5", "40"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"300", "fast", "2", "7"}));
    EXPECT_EQ(rows[2][1], "native");
    // The 2 set as players_touched above, not the empty player list.
    EXPECT_EQ(rows[2][2], "2");
    EXPECT_GE(std::stoll(rows[2][3]), 0);
    EXPECT_EQ(run.steps.back().label, "other");
    EXPECT_EQ(run.steps.back().ms, 0u);
    EXPECT_EQ(db::unfinished_read(run.db()), std::nullopt);
    // finished_at takes the run's read time, NOW, rather than the clock's time at the end.
    EXPECT_EQ(query_rows(run.db(), "SELECT finished_at FROM read_mark"), (Rows{{std::to_string(NOW)}}));
}

TEST_F(BindingPhase, AReadLogThatCannotBeWrittenEndsTheLoadWithTheReadUnfinished) {
    ASSERT_TRUE(db::mark_read_begun(run.db(), NOW));
    // A temporary trigger belongs to this connection alone, so the phase's insert into read_log
    // fails without any change to the save's own schema.
    exec(run.db(), "CREATE TEMP TRIGGER refuse_log BEFORE INSERT ON read_log "
                   "BEGIN SELECT RAISE(ABORT, 'read log refused'); END");
    auto done = run_binding_phase(run);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind(), LoadError::Kind::Db);
    EXPECT_NE(done.error().text().find("read log refused"), std::string::npos) << done.error().text();
    // The read still counts as begun at NOW. Had the mark been finished despite the failure, a
    // read without its log row would look complete.
    EXPECT_EQ(db::unfinished_read(run.db()), NOW);
    EXPECT_EQ(query_rows(run.db(), "SELECT COUNT(*) FROM read_log"), (Rows{{"0"}}));
}

} // namespace
} // namespace tessary::loadgame
