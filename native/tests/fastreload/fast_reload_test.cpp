/*
 * Runs the quick refresh against a synthetic memory image and an in-memory save, then checks the
 * outcome, the rows and the log. A world is built first, track() lays a player into the image and
 * stores his address in the save, and run() turns the image into readable memory and starts the
 * refresh. The game's values differ from the stored ones on purpose, so a row shows whether it was
 * refreshed. The refusal tests change one condition at a time and check which refusal comes back,
 * several of them also that nothing was written.
 */
#include "fastreload/fast_reload.hpp"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../compat/gate_fixture.hpp"
#include "app_harness.hpp"
#include "db/save_meta.hpp"
#include "db/save_schema.hpp"
#include "logging/log.hpp"
#include "perf_switch.hpp"
#include "reader/fixed_width.hpp"
#include "synthetic/image.hpp"
#include "synthetic/person_layout.hpp"

// The quick refresh's body over a synthetic game's memory and a save built by the per-save migrations.
namespace tessary::fastreload {
namespace {

using reader::NativePlayer;
using testkit::synthetic::GameWriter;
using testkit::synthetic::ImageBuilder;
using testkit::synthetic::lay_out_person;
using testkit::synthetic::PersonLayout;

// The process id and start time are both stored in the save by the world's constructor and passed
// in by run(), so they agree unless a test changes the save.
constexpr std::uint32_t PID = 4242;
constexpr std::uint64_t STARTED_AT = 133'800'000'000'000'000ULL;
constexpr std::int64_t NOW_MS = 1'790'000'000'000;
// Lies before NOW_MS, so the stamp of the last full read can be told from that of the quick one.
constexpr std::int64_t LAST_READ_AT = 1'700'000'000'000;
// 10 August 2026.
constexpr std::int64_t GAME_DATE = (2026LL << 17) | (222LL << 8);
const reader::VersionReading FM26 = reader::GameVersion{"26.3.1", 26, 3, 1};

// The player as the game holds him. His ca of 131 differs from the 100 that track() stores, which
// is how a refreshed row is recognised. The uid must be at least 100, because the unsigned index
// would wrap round below that.
NativePlayer game_player(std::uint32_t uid) {
    NativePlayer p;
    p.index = uid - 100;
    p.uid = uid;
    // The attributes run upwards from a start that depends on the uid and stay within 1 to 20. For
    // uid 501 the remainder is 4, so the values are 5, 6, 7 and so on up to 20, then 1 again.
    std::uint8_t level = static_cast<std::uint8_t>(uid % 7);
    for (const auto& [index, name] : reader::load_attr_order())
        p.attrs[name] = static_cast<std::uint8_t>(level++ % 20 + 1);
    p.positions = {0, 0, 0, 18, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    p.ca = 131;
    p.pa = 150;
    p.value = 2'000'000;
    p.birth_year = 2000;
    p.birth_doy = 100;
    p.condition = 90;
    p.native_full = "Tomas Varga";
    return p;
}

// Reads the first column of the first row as text. No row, a failed step and an SQL NULL all give
// "NULL", so callers can compare without a check of their own; a statement that cannot be prepared
// gives an empty text.
std::string query(db::Connection& connection, std::string_view sql) {
    auto statement = connection.prepare(sql);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a text.
    EXPECT_TRUE(statement) << statement.error();
    if (!statement) return "";
    auto row = statement->step();
    EXPECT_TRUE(row) << row.error();
    if (!row || !*row || statement->column_is_null(0)) return "NULL";
    return statement->column_text(0);
}

// A failed ASSERT leaves this helper alone: the calling test is marked as failed but goes on.
void exec(db::Connection& connection, std::string_view sql) {
    auto done = connection.execute_batch(sql);
    ASSERT_TRUE(done) << done.error();
}

// Tracked players laid out in a game's heap, and a save whose last full read stored their addresses.
struct RefreshWorld {
    // Must be declared before the writer and the class pointer: members are initialised in this
    // order, and the class pointer is taken from the builder. The writer's lambdas capture this,
    // so a world has to stay where it was built.
    ImageBuilder builder;
    GameWriter writer{
        [this](std::uint64_t at, std::span<const std::uint8_t> bytes) { builder.write_bytes(at, bytes); },
        [this](std::uint64_t size) { return builder.allocate(size, 16); }};
    std::uint64_t player_class = builder.add_class(".?AVACTUAL_PLAYER@@");
    db::Connection save = *db::migrate_save_db(testkit::memory_connection());

    RefreshWorld() {
        db::SaveMetaRecord meta{"career", 77,           2026,     "26.3.1",     LAST_READ_AT,
                                10,       std::nullopt, "1.16.0", std::nullopt, GAME_DATE};
        EXPECT_TRUE(db::record_save_meta(save, meta));
        // The refresh compares this pair with the process it is given; if either differs, it
        // refuses with ProcessChanged.
        EXPECT_TRUE(db::set_fm_process(save, PID, static_cast<std::int64_t>(STARTED_AT)));
    }

    // A tracked player stored with his address; `in_game` false leaves the address holding nothing.
    void track(std::uint32_t uid, bool in_game = true) {
        std::uint64_t anchor = 0;
        if (in_game) {
            PersonLayout layout;
            layout.player = game_player(uid);
            layout.class_pointer = player_class;
            anchor = lay_out_person(writer, layout);
        } else {
            // The address is valid memory with no person laid out there, so the replay counts it
            // as failed instead of matched.
            anchor = builder.allocate(0x400, 16) + 0x100;
        }
        // The age of 20 and the ca of 100 are stale on purpose; the refresh has to replace them.
        // The idx follows the same rule as in game_player, uid minus 100.
        exec(save, fmt::format("INSERT INTO player (uid, idx, age, dob_year, anchor_addr, ca) "
                               "VALUES ({0}, {1}, 20, 2000, {2}, 100); "
                               "INSERT INTO tracked_player (uid) VALUES ({0});",
                               uid, uid - 100, anchor));
    }

    FastReloadOutcome run(const reader::VersionReading& version = FM26, bool date_found = true,
                          const compat::GateContext& gate = compat::live_gate_context()) {
        // The image is built from what has been tracked up to now, so track() has to come before
        // run().
        memory = testkit::synthetic::memory_of(builder.build());
        return run_fast_reload(*memory, save, PID, STARTED_AT, version, date_found, GAME_DATE, NOW_MS, gate);
    }

    std::unique_ptr<testkit::SegmentMemory> memory;
};

using testkit::PerfSwitch;

TEST(FastReload, RefreshesTheTrackedPlayersAndStampsOnlyTheQuickRead) {
    RefreshWorld world;
    // Tracked out of order, while the outcome is expected to list the uids in ascending order.
    world.track(503);
    world.track(501);
    world.track(502);
    // Has no row in tracked_player and no address: his ca of 77 and his age of 30 must come
    // through unchanged.
    exec(world.save, "INSERT INTO player (uid, idx, age, dob_year, ca) VALUES (900, 800, 30, 1996, 77)");
    auto outcome = world.run();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, (FastReloadResult{3, 0, NOW_MS, {501, 502, 503}}));
    EXPECT_EQ(json::encode(*outcome).dump(),
              R"({"refreshed":3,"skipped":0,"lastFastReadAt":1790000000000,"refreshedUids":[501,502,503]})");
    EXPECT_EQ(query(world.save, "SELECT group_concat(ca) FROM (SELECT ca FROM player ORDER BY uid)"),
              "131,131,131,77");
    // Born on day 100 of 2000: 26 by the game's date; the untracked player keeps his age.
    EXPECT_EQ(query(world.save, "SELECT group_concat(age) FROM (SELECT age FROM player ORDER BY uid)"),
              "26,26,26,30");
    EXPECT_EQ(query(world.save, "SELECT last_fast_read_at FROM save_meta"), std::to_string(NOW_MS));
    // The stamp of the full read must not move, or a quick refresh would pass for a full one.
    EXPECT_EQ(query(world.save, "SELECT last_read_at FROM save_meta"), std::to_string(LAST_READ_AT));
    EXPECT_EQ(query(world.save, "SELECT fm_pid || ':' || game_date_packed FROM save_meta"),
              fmt::format("{}:{}", PID, GAME_DATE));
    EXPECT_EQ(query(world.save, "SELECT source || ':' || duration_ms FROM read_log"), "fast:0");
}

// How many tracked players can be found at their address, how many cannot, and whether the refresh
// goes through with that.
struct StaleCase {
    std::string name;
    int matched;
    int failed;
    bool accepted;
};

class FastReloadStaleness : public testing::TestWithParam<StaleCase> {};

// One address gone out of four is still accepted, and that player is reported as skipped. One out
// of three is refused, and so are three out of three. The refusal carries both counts.
TEST_P(FastReloadStaleness, AcceptsUpToAQuarterOfTheAddressesGone) {
    const auto& c = GetParam();
    RefreshWorld world;
    std::uint32_t uid = 600;
    for (int i = 0; i < c.matched; ++i)
        world.track(++uid);
    for (int i = 0; i < c.failed; ++i)
        world.track(++uid, false);
    auto outcome = world.run();
    if (c.accepted) {
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->refreshed, static_cast<std::uint64_t>(c.matched));
        EXPECT_EQ(outcome->skipped, static_cast<std::uint64_t>(c.failed));
        EXPECT_EQ(outcome->refreshedUids.size(), static_cast<std::size_t>(c.matched));
        // The accepted cases end here; what follows checks the refusal.
        return;
    }
    ASSERT_FALSE(outcome);
    const auto* stale = std::get_if<refusal::Stale>(&outcome.error());
    ASSERT_NE(stale, nullptr);
    EXPECT_EQ(stale->matched, static_cast<std::uint64_t>(c.matched));
    EXPECT_EQ(stale->failed, static_cast<std::uint64_t>(c.failed));
    // A refusal leaves neither a row in the log nor a stamp of a quick read.
    EXPECT_EQ(query(world.save, "SELECT count(*) FROM read_log"), "0");
    EXPECT_EQ(query(world.save, "SELECT last_fast_read_at FROM save_meta"), "NULL");
}

INSTANTIATE_TEST_SUITE_P(FastReload, FastReloadStaleness,
                         testing::Values(StaleCase{"quarter_stale", 3, 1, true},
                                         StaleCase{"third_stale", 2, 1, false},
                                         StaleCase{"all_stale", 0, 3, false},
                                         StaleCase{"none_stale", 2, 0, true}),
                         [](const auto& info) { return info.param.name; });

TEST(FastReload, RefusesWithoutAGameDateAfterTheReReadWithNothingWritten) {
    testkit::LogCapture capture;
    RefreshWorld world;
    world.track(501);
    auto outcome = world.run(FM26, false);
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(std::holds_alternative<refusal::NoGameDate>(outcome.error()));
    EXPECT_EQ(
        capture.lines_containing("fast_reload: REFUSED — the in-game date could not be resolved").size(), 1u);
    // 100 is what track() stored and the game holds 131, so the row was not touched although the
    // player himself was there to be read.
    EXPECT_EQ(query(world.save, "SELECT ca FROM player WHERE uid = 501"), "100");
    EXPECT_EQ(query(world.save, "SELECT count(*) FROM read_log"), "0");
    EXPECT_EQ(query(world.save, "SELECT last_fast_read_at FROM save_meta"), "NULL");
}

TEST(FastReload, RefusesAnotherProcessOrASaveWithoutOne) {
    // Each statement breaks the match in one way: another process id, the same id with another
    // start time, no id, and no meta row at all. The start time matters because a system can give
    // a finished process's id to a new one.
    for (std::string update : {"UPDATE save_meta SET fm_pid = 4243", "UPDATE save_meta SET fm_started_at = 1",
                               "UPDATE save_meta SET fm_pid = NULL", "DELETE FROM save_meta"}) {
        SCOPED_TRACE(update);
        RefreshWorld world;
        world.track(501);
        exec(world.save, update);
        auto outcome = world.run();
        ASSERT_FALSE(outcome);
        EXPECT_TRUE(std::holds_alternative<refusal::ProcessChanged>(outcome.error()));
    }
}

TEST(FastReload, RefusesWithoutAnyStoredAddress) {
    RefreshWorld world;
    // Unlike track(), this insert gives no anchor_addr: the player is tracked, but there is no
    // address to replay.
    exec(world.save, "INSERT INTO player (uid, idx, age, dob_year) VALUES (501, 401, 20, 2000); "
                     "INSERT INTO tracked_player (uid) VALUES (501)");
    auto outcome = world.run();
    ASSERT_FALSE(outcome);
    EXPECT_TRUE(std::holds_alternative<refusal::NoAnchors>(outcome.error()));
}

// The unsupported flag picks which of the two refusals is expected; shown is the version text that
// the refusal has to carry.
struct VersionCase {
    std::string name;
    reader::VersionReading version;
    bool unsupported;
    std::string shown;
};

class FastReloadVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(FastReloadVersions, RefusesEveryBuildButFm26AndAdmittedFm27) {
    const auto& c = GetParam();
    RefreshWorld world;
    world.track(501);
    auto outcome = world.run(c.version);
    ASSERT_FALSE(outcome);
    if (c.unsupported) {
        const auto* refused = std::get_if<refusal::UnsupportedGame>(&outcome.error());
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->version, c.shown);
    } else {
        const auto* refused = std::get_if<refusal::UnknownBuild>(&outcome.error());
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ(refused->version, c.shown);
    }
    EXPECT_EQ(query(world.save, "SELECT count(*) FROM read_log"), "0");
}

// A version whose text is empty is shown from its numbers, so 28, 1 and 2 give "28.1.2". The
// install folder tells no more than the year: even for 26 that is not enough, and the build counts
// as unknown, shown as "FM26".
INSTANTIATE_TEST_SUITE_P(
    FastReload, FastReloadVersions,
    testing::Values(VersionCase{"fm25", reader::GameVersion{"25.4.0", 25, 4, 0}, true, "25.4.0"},
                    VersionCase{"fm28", reader::GameVersion{"", 28, 1, 2}, true, "28.1.2"},
                    VersionCase{"install_folder_only", reader::VersionFromInstallFolder{26}, false, "FM26"},
                    VersionCase{"unknown", reader::VersionUnknown{}, false, "unknown"}),
    [](const auto& info) { return info.param.name; });

TEST(FastReload, Fm27WithoutItsPluginIsRefusedAsUnsupported) {
    gate_fixture::FakeGame game(27, 0, "27.0.0");
    // With nothing loaded the gate has no basis to admit this game, so the answer is the same
    // refusal as for an unsupported year.
    game.loaded = std::nullopt;
    RefreshWorld world;
    world.track(501);
    auto outcome = world.run(game.reading, true, game.context());
    ASSERT_FALSE(outcome);
    const auto* refused = std::get_if<refusal::UnsupportedGame>(&outcome.error());
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->version, "27.0.0");
}

TEST(FastReload, AdmitsACertifiedFm27AndLogsItsBasis) {
    testkit::LogCapture capture;
    gate_fixture::FakeGame game(27, 0, "27.0.0");
    // The pin is made from the fake game itself, so the gate finds a match and admits the build as
    // certified.
    game.pins = std::vector<compat::ReleasePin>{game.matching_pin()};
    RefreshWorld world;
    world.track(501);
    world.track(502);
    auto outcome = world.run(game.reading, true, game.context());
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->refreshedUids, (std::vector<std::uint64_t>{501, 502}));
    EXPECT_EQ(capture.lines_containing("fast_reload: admission Certified").size(), 1u);
}

TEST(FastReload, ToleratesAFailingStatisticsWrite) {
    testkit::LogCapture capture;
    RefreshWorld world;
    world.track(501);
    // Makes the statistics step fail while the rest of the save is intact. That failure is logged
    // once, and the refresh still succeeds and stamps its time.
    exec(world.save, "DROP TABLE player_stats");
    auto outcome = world.run();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(
        capture.lines_containing("fast_reload: season stats not refreshed (last full read kept): ").size(),
        1u);
    EXPECT_EQ(query(world.save, "SELECT last_fast_read_at FROM save_meta"), std::to_string(NOW_MS));
}

TEST(FastReload, WritesItsTimingLinesOnlyWithTheSwitchSet) {
    // The names have to appear in this order, one line for each step.
    const std::vector<std::string> steps = {"anchor_replay", "capture_pre_ingest", "ingest",
                                            "season_stats",  "progression_write",  "ages_and_date"};
    // What counts is whether the switch is present, not its value: "0" and the empty text turn the
    // lines on, and an unset switch keeps them off.
    for (std::optional<std::string> value :
         {std::optional<std::string>(), std::optional<std::string>("0"), std::optional<std::string>("")}) {
        SCOPED_TRACE(value.value_or("(unset)"));
        PerfSwitch perf(value);
        RefreshWorld world;
        world.track(501);
        testing::internal::CaptureStderr();
        auto outcome = world.run();
        // Taken back before the assertion, so that a failing run does not leave the error stream
        // captured for later tests.
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(outcome);
        std::vector<std::string> lines;
        // The searched tag is 20 characters long, so the step's name starts at at + 20 and ends
        // before the next equals sign. Moving on by one keeps the next search from finding the
        // same tag again.
        for (std::size_t at = 0; (at = err.find("[perf] fast_reload: ", at)) != std::string::npos; ++at) {
            auto end = err.find('=', at);
            lines.push_back(err.substr(at + 20, end - at - 20));
        }
        EXPECT_EQ(lines, value ? steps : std::vector<std::string>{});
    }
}

} // namespace
} // namespace tessary::fastreload
