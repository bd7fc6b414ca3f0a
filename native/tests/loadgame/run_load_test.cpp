/*
 * Tests the phases of a full load one at a time, without a running game: the connecting gate, the
 * choice of scope and save id, the scope phase, the opening of the save, the timing lines and the
 * later addition of front time. `RunFixture` builds a `LoadRun` over empty memory and collects its
 * progress events. A test sets the fields an earlier phase would have filled, runs one phase, and
 * checks the run's state, the log and the database. The contract record and the environment are
 * shared by the whole process, so the tests that change them put them back.
 */
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdexcept>
#include <stdlib.h>
#include <unistd.h>

#include "app_harness.hpp"
#include "compat/validated_on_read.hpp"
#include "db/read_mark.hpp"
#include "db/save_registry.hpp"
#include "empty_memory.hpp"
#include "loadgame/connecting_gate.hpp"
#include "loadgame/load_command.hpp"
#include "loadgame/open_phase.hpp"
#include "loadgame/perf.hpp"
#include "loadgame/run_state.hpp"
#include "loadgame/scope_phase.hpp"
#include "poisoned_lock.hpp"

namespace {

namespace loadgame = tessary::loadgame;
namespace reader = tessary::reader;
namespace db = tessary::db;
using tessary::testkit::AppHarness;
using tessary::testkit::LogCapture;
using tessary::testkit::TempDir;

// A run over the given memory, its "load-progress" payloads kept.
struct RunFixture {
    AppHarness harness;
    std::vector<std::string> progress;
    // The memory carries the test process's own pid, the same one under which the gate test
    // records a passing contract.
    tessary::testkit::EmptyMemory memory{static_cast<std::uint32_t>(getpid())};

    RunFixture() {
        // The subscriber keeps a pointer to this fixture, so the fixture must stay where it was
        // constructed while events can arrive.
        harness.events().subscribe([this](const tessary::app::Event& event) {
            if (event.name == "load-progress") progress.push_back(event.payload);
        });
    }
    loadgame::LoadRun run(reader::GameVersion version = {"26.3.0", 26, 3, 0},
                          std::vector<reader::NativePlayer> players = {}) {
        loadgame::LoadRunInputs inputs;
        inputs.players = std::move(players);
        // The run receives a plain pointer to the fixture's memory, so the fixture has to outlive
        // the runs it hands out.
        inputs.memory = &memory;
        inputs.version = std::move(version);
        inputs.progress = std::make_unique<loadgame::LoadProgressContext>(harness.app());
        return loadgame::LoadRun(std::move(inputs));
    }
};

// A club repeats its id in the second field and a nation in the fourth, with the other one left
// empty. That is what tells the two apart when their ids are equal.
db::ManagerEntry club(std::int64_t id, bool primary = false) {
    return {id, id, std::nullopt, std::nullopt, std::nullopt, primary, false};
}
db::ManagerEntry nation(std::int64_t id, bool primary = false) {
    return {id, std::nullopt, std::nullopt, id, std::nullopt, primary, false};
}

TEST(ConnectingGate, RefusesBuildsWithoutAPassingContractForThisProcess) {
    struct Case {
        const char* label;
        reader::GameVersion version;
        // The version text a passing contract was recorded under for this process.
        std::optional<std::string> recorded;
        // An empty value means that the gate must let the build through.
        std::optional<std::string> refusal;
        std::string log_part;
    };
    // A recorded contract counts only under exactly the same version text: `26.4.0+other` does not
    // admit `26.4.0`. A build with an empty label is named from its numbers, so 26, 4 and 1 become
    // `26.4.1` in the refusal.
    const std::vector<Case> cases = {
        {"26.3 needs no contract", {"26.3.0", 26, 3, 0}, std::nullopt, std::nullopt, ""},
        {"26.4 whose contract passed under its own text", {"26.4.0", 26, 4, 0}, "26.4.0", std::nullopt, ""},
        {"26.4 whose contract passed under another version text",
         {"26.4.0", 26, 4, 0},
         "26.4.0+other",
         "compat:read_refused:read_check:26.4.0",
         "load_game: REFUSING to write — build 26.4.0 has no passing data contract for this process"},
        {"26.4 without a label names its numbers",
         {"", 26, 4, 1},
         std::nullopt,
         "compat:read_refused:read_check:26.4.1",
         "build 26.4.1 has no passing data contract"},
        {"an FM27 build the registry has no stage for",
         {"27.9.9+1", 27, 9, 9},
         std::nullopt,
         "compat:read_refused:fm27_contract:unknown:27.9.9+1",
         "build 27.9.9+1 has no passing data contract"},
        {"another major",
         {"25.1.0", 25, 1, 0},
         std::nullopt,
         "compat:read_refused:unsupported:25.1.0",
         "load_game: REFUSING to read — "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The record belongs to the process and not to the run, so a pass recorded for one case
        // would otherwise carry over into the next. The clear after the loop does the same for
        // later tests.
        tessary::compat::clear_validated_on_read();
        if (c.recorded) tessary::compat::record_validated_on_read(getpid(), *c.recorded);
        LogCapture log;
        RunFixture fixture;
        auto run = fixture.run(c.version);
        auto passed = loadgame::run_connecting_gate(run);
        if (c.refusal) {
            ASSERT_FALSE(passed);
            EXPECT_EQ(passed.error().text(), *c.refusal);
            EXPECT_EQ(passed.error().kind(), loadgame::LoadError::Kind::Message);
            EXPECT_FALSE(log.lines_containing(c.log_part).empty()) << c.log_part;
        } else {
            EXPECT_TRUE(passed);
            EXPECT_EQ(run.fm27, c.version.major == 27);
        }
        // The progress event and the build line are expected in refused cases too, so both must be
        // issued before the gate can return an error.
        EXPECT_EQ(fixture.progress, std::vector<std::string>{R"({"phase":"connecting","done":0,"total":0})"});
        EXPECT_EQ(log.lines_containing("load_game: FM build ").size(), 1u);
    }
    tessary::compat::clear_validated_on_read();
}

TEST(ConnectingGate, NamesTheBuildAndItsSupportStatus) {
    LogCapture log;
    RunFixture fixture;
    auto run = fixture.run({"26.3.0", 26, 3, 0});
    ASSERT_TRUE(loadgame::run_connecting_gate(run));
    EXPECT_EQ(run.version_text, "26.3.0");
    EXPECT_FALSE(log.lines_containing("load_game: FM build 26.3.0 (support=Supported)").empty());
}

TEST(ScopeChoice, PrefersTheHintThenThePrimaryThenTheSmallestId) {
    struct Case {
        const char* label;
        std::vector<db::ManagerEntry> scopes;
        std::optional<std::int64_t> hint;
        // A position in `scopes`, not an id.
        std::optional<std::size_t> expected;
    };
    // The signed case guards the type of the comparison: -3 is smaller than 5, so position 1 wins,
    // whereas an unsigned comparison would see -3 as a huge number and pick position 0. Where ids
    // are equal, as with club 7 and nation 7, the earlier entry wins.
    const std::vector<Case> cases = {
        {"no scopes", {}, 7, std::nullopt},
        {"the hint names the second, the first is primary", {club(10, true), nation(20)}, 20, 1},
        {"a hint naming nothing falls back to the primary", {club(30), club(40, true)}, 99, 1},
        {"no hint: the first primary", {club(30), nation(40, true), club(50, true)}, std::nullopt, 1},
        {"none primary: the smallest id, the first of equals",
         {club(40), club(7), nation(7)},
         std::nullopt,
         1},
        {"ids compare signed", {club(5), club(-3)}, std::nullopt, 1},
        {"the hint takes the first of equal ids", {club(7), nation(7, true)}, 7, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(loadgame::choose_scope(c.scopes, c.hint), c.expected);
    }
}

TEST(ScopeChoice, NamesTheSaveAfterTheChosenScopeOrTheSaveYear) {
    struct Case {
        const char* label;
        bool fm27;
        std::vector<db::ManagerEntry> scopes;
        std::optional<std::size_t> chosen;
        std::string expected;
    };
    // The prefixes keep saves apart that would otherwise share a name. Club 55 becomes `55` and
    // nation 55 becomes `n55`, while FM27 puts `fm27_` in front of the whole id. Without a chosen
    // scope the save year 2026 takes the place of the id.
    const std::vector<Case> cases = {
        {"a club", false, {club(400, true), nation(7)}, 0, "400"},
        {"an FM27 club", true, {club(400, true)}, 0, "fm27_400"},
        {"a nation sharing its id with a club", false, {club(55, true), nation(55)}, 1, "n55"},
        {"no scope", false, {}, std::nullopt, "native_2026"},
        {"no scope on FM27", true, {}, std::nullopt, "fm27_native_2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(loadgame::load_save_id(c.fm27, c.scopes, c.chosen, 2026), c.expected);
    }
}

TEST(ScopePhase, WithoutAManagerFallsBackToTheSaveYearsIdAndWarns) {
    LogCapture log;
    RunFixture fixture;
    std::vector<reader::NativePlayer> players(3);
    // A birth year of 2000 and an age of 26 add up to 2026, the save year expected below. All
    // three players agree, so the result does not depend on how differing years would be settled.
    for (auto& player : players) {
        player.birth_year = 2000;
        player.age = 26;
    }
    auto run = fixture.run({"26.3.0", 26, 3, 0}, players);
    loadgame::run_scope_phase(run);
    EXPECT_EQ(run.save_year, 2026u);
    EXPECT_EQ(run.save_id, "native_2026");
    EXPECT_FALSE(run.binding);
    EXPECT_TRUE(run.detected_scopes.empty());
    ASSERT_EQ(run.steps.size(), 1u);
    EXPECT_EQ(run.steps[0].label, "scope");
    EXPECT_EQ(
        log.lines_containing("load_game: no managed scope detected — using fallback save id 'native_2026'")
            .size(),
        1u);
    ASSERT_FALSE(fixture.progress.empty());
    // Just the first event is compared, which leaves the phase free to report more progress
    // afterwards.
    EXPECT_EQ(fixture.progress.front(), R"({"phase":"scope","done":0,"total":0})");
}

// A save in a temporary edition folder holding two leagues with reputation and tier.
struct StoredSave {
    TempDir dir;
    StoredSave() {
        // This connection closes when the constructor ends, so the phase under test has to open
        // the file itself. The name `400` must match the `save_id` given to the run.
        auto db = db::open_save_db(dir.path(), "400");
        EXPECT_TRUE(db) << db.error();
        // League 2 has a reputation but no tier, and league 3 has neither, so a clear has
        // something to remove in two of the three rows.
        EXPECT_TRUE(
            db->execute_batch("INSERT INTO league (id, name, tier, reputation) VALUES (1, 'A', 1, 5000), "
                              "(2, 'B', NULL, 3000), (3, 'C', NULL, NULL)"));
    }
    std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>>
    leagues(db::Connection& db) {
        std::vector<std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>> rows;
        auto statement = db.prepare("SELECT reputation, tier FROM league ORDER BY id");
        // A failed step counts as false and ends the loop just like the end of the rows, so an
        // error shows up as missing rows in the comparison.
        while (statement && statement->step().value_or(false))
            rows.emplace_back(statement->column_optional_int64(0), statement->column_optional_int64(1));
        return rows;
    }
};

// Runs the same stored save through the open phase once for each edition; `run.fm27` is the one
// input that differs, and it is set by hand because the connecting gate is not run here.
TEST(OpenPhase, AnFm27ReadClearsStoredLeagueReputationsAndTiersAnFm26ReadKeepsThem) {
    for (bool fm27 : {true, false}) {
        SCOPED_TRACE(fm27 ? "FM27" : "FM26");
        StoredSave save;
        LogCapture log;
        RunFixture fixture;
        auto run = fixture.run();
        run.fm27 = fm27;
        run.save_id = "400";
        run.in.edition_dir = save.dir.path();
        run.in.read_time = 1'767'268'800'000;
        ASSERT_TRUE(loadgame::run_open_phase(run));
        ASSERT_TRUE(run.connection);
        auto leagues = save.leagues(run.db());
        // The FM27 clear is the read's first write and marks it begun; an FM26 read has written nothing yet.
        EXPECT_EQ(db::unfinished_read(run.db()),
                  fm27 ? std::optional<std::int64_t>(run.in.read_time) : std::nullopt);
        using Row = std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>>;
        if (fm27) {
            EXPECT_EQ(leagues, (std::vector<Row>(3, Row{std::nullopt, std::nullopt})));
            // The log counts leagues that lost a figure, so it says 2 although all three rows are
            // now empty.
            EXPECT_EQ(
                log.lines_containing(
                       "load_game: FM27 stored league reputation/tier cleared before the read (2 leagues)")
                    .size(),
                1u);
        } else {
            EXPECT_EQ(leagues,
                      (std::vector<Row>{{5000, 1}, {3000, std::nullopt}, {std::nullopt, std::nullopt}}));
            EXPECT_TRUE(log.lines_containing("league reputation").empty());
        }
        EXPECT_TRUE(run.capture);
    }
}

TEST(OpenPhase, AFailingCaptureOnlyWarnsAndAFailingOpenEndsTheLoad) {
    StoredSave save;
    {
        auto db = db::open_save_db(save.dir.path(), "400");
        // The capture needs this table, so dropping it makes that step fail while the database
        // itself still opens.
        ASSERT_TRUE(db->execute_batch("DROP TABLE tracked_player"));
    }
    LogCapture log;
    RunFixture fixture;
    auto run = fixture.run();
    run.save_id = "400";
    run.in.edition_dir = save.dir.path();
    // The phase still succeeds: history is lost for this read, but the load can go on with an open
    // connection and no capture.
    ASSERT_TRUE(loadgame::run_open_phase(run));
    EXPECT_TRUE(run.connection);
    EXPECT_FALSE(run.capture);
    EXPECT_EQ(
        log.lines_containing("load_game: progression capture failed (history skipped this read): no such "
                             "table: tracked_player")
            .size(),
        1u);

    // A file where the saves folder should be: the database cannot be created.
    TempDir blocked;
    // The temporary stream closes at the end of the statement, so the file is in place before the
    // phase runs.
    std::ofstream(blocked.path() / "saves") << "not a folder";
    auto failing = fixture.run();
    failing.save_id = "400";
    failing.in.edition_dir = blocked.path();
    auto opened = loadgame::run_open_phase(failing);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), loadgame::LoadError::Kind::Db);
    EXPECT_TRUE(opened.error().text().starts_with("db: ")) << opened.error().text();
    EXPECT_FALSE(failing.connection);
}

TEST(PerfLines, AreOnForAnyValidUnicodeValueAndNameEachTimedStep) {
    struct Case {
        const char* label;
        std::optional<std::string> value;
        bool on;
    };
    // The content is not read as yes or no: `0` and the empty text switch the lines on as well.
    // The byte `\xff` cannot occur in UTF-8, so that value counts as off.
    const std::vector<Case> cases = {
        {"unset", std::nullopt, false}, {"empty", "", true},          {"zero", "0", true},
        {"a word", "yes", true},        {"not UTF-8", "\xff", false},
    };
    const char* before = std::getenv("ROZIZURUZ_OVOV");
    // The value is copied into a string because the pointer from getenv may no longer be valid
    // once setenv or unsetenv has run.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.value)
            setenv("ROZIZURUZ_OVOV", c.value->c_str(), 1);
        else
            unsetenv("ROZIZURUZ_OVOV");
        // The answer must follow each change of the variable within one process, so a value
        // remembered from the first call would fail here.
        EXPECT_EQ(loadgame::perf_switch_on(), c.on);
        RunFixture fixture;
        auto run = fixture.run();
        testing::internal::CaptureStderr();
        run.finish_step("names", loadgame::RunClock::now());
        std::string written = testing::internal::GetCapturedStderr();
        if (c.on)
            EXPECT_TRUE(written.starts_with("[perf] run_load: names=") && written.ends_with("ms\n"))
                << written;
        else
            EXPECT_EQ(written, "");
        // The step is recorded in the run whether or not a line was printed.
        ASSERT_EQ(run.steps.size(), 1u);
        EXPECT_EQ(run.steps[0].label, "names");
    }
    // Restores the variable, or its absence, so later tests in this process start from the
    // original environment.
    if (saved)
        setenv("ROZIZURUZ_OVOV", saved->c_str(), 1);
    else
        unsetenv("ROZIZURUZ_OVOV");
}

TEST(FrontTime, LandsOnTheNewestFullReadAndNeverOnAQuickRefresh) {
    TempDir dir;
    tessary::app::SaveDb slot;
    loadgame::add_front_time(slot, 5); // no open save: nothing to do
    {
        auto db = db::open_save_db(dir.path(), "400");
        ASSERT_TRUE(db) << db.error();
        // The newest row is the quick refresh at 300, which must be passed over. The newest full
        // read is the one at 150, so adding 5 turns its 70 into 75 and leaves 50 and 10 alone.
        ASSERT_TRUE(
            db->execute_batch("INSERT INTO read_log (read_at, source, players_touched, duration_ms) VALUES "
                              "(100, 'native', 1, 50), (150, 'native', 1, 70), (300, 'fast', 1, 10)"));
        **slot.lock() = std::move(*db);
    }
    loadgame::add_front_time(slot, 5);
    auto durations = [&] {
        std::vector<std::int64_t> values;
        // The guard is held until the rows are read and released on return, so the slot is free
        // again for the next call.
        auto guard = slot.lock();
        auto statement = (**guard)->prepare("SELECT duration_ms FROM read_log ORDER BY read_at");
        while (statement && statement->step().value_or(false))
            values.push_back(statement->column_int64(0));
        return values;
    };
    EXPECT_EQ(durations(), (std::vector<std::int64_t>{50, 75, 10}));

    // A poisoned lock is passed over.
    tessary::testkit::poison_lock(slot);
    loadgame::add_front_time(slot, 5);
    EXPECT_TRUE(slot.is_poisoned());
    auto still = slot.lock_ignoring_poison();
    auto value = (*still)->prepare("SELECT duration_ms FROM read_log WHERE read_at = 150");
    ASSERT_TRUE(value && *value->step());
    // Still 75 and not 80, so the call on the poisoned slot added nothing.
    EXPECT_EQ(value->column_int64(0), 75);
}

} // namespace
