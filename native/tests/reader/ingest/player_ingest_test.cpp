/*
 * Runs the player ingest on synthetic reads and pins which passes a read goes through, what they
 * write and what stays behind when one fails. A full read goes through bulk, nations, caplock,
 * homegrown, contract and managed in that order, while a quick refresh leaves out homegrown and
 * contract. An ingest that succeeds ends with a read_log row, unless it is part of a full load,
 * where the bulk write leaves a mark of an unfinished read instead. Failures are provoked with
 * temporary triggers that abort one kind of statement, which shows where the ingest stops and
 * where it carries on.
 */
#include "reader/ingest/player_ingest.hpp"

#include <gtest/gtest.h>

#include "../../db/db_test_support.hpp"
#include "app_harness.hpp"
#include "db/migrations.hpp"
#include "db/read_mark.hpp"
#include "synthetic/world.hpp"

namespace tessary::ingest::player_ingest_test {
namespace {

using db::testing::exec;
using db::testing::LogCapture;
using db::testing::query_rows;
using db::testing::query_value;
using db::testing::Rows;

db::Connection fresh_save() {
    return db::testing::save_db_at(static_cast<std::uint32_t>(db::SAVE_MIGRATIONS.size()));
}

const std::vector<reader::NativePlayer>& world_players() {
    // The world is built on first use and shared by the tests in this process, with a fixed seed
    // so that each run sees the same players. The list is const: a test that needs other values
    // copies the players first.
    static const auto players = [] {
        testkit::synthetic::WorldOptions options;
        options.players = 400;
        options.seed = 19;
        return testkit::synthetic::build_world(options).players;
    }();
    return players;
}

// Keeps the order of the passes and drops their times, which differ from run to run.
std::vector<std::string> labels(const PlayerIngestSummary& summary) {
    std::vector<std::string> out;
    for (const auto& [label, ms] : summary.steps)
        out.push_back(label);
    return out;
}

// The value comes back as text, which is why the counts below are compared with strings.
std::string count(db::Connection& db, std::string_view sql) {
    return query_value(db, sql);
}

TEST(IngestPlayers, WritesAFullReadWithEveryPass) {
    db::Connection db = fresh_save();
    const auto& players = world_players();
    LogCapture log;
    auto summary = ingest_players(db, players, 1234, "native");
    ASSERT_TRUE(summary) << summary.error();

    EXPECT_EQ(labels(*summary),
              (std::vector<std::string>{"bulk", "nations", "caplock", "homegrown", "contract", "managed"}));
    EXPECT_EQ(summary->players_touched, players.size());
    EXPECT_EQ(summary->duration_ms, 1234u);
    EXPECT_EQ(summary->save_year, testkit::synthetic::WORLD_SEASON_YEAR);

    const std::string n = std::to_string(players.size());
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player"), n);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player_managed"), n);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player WHERE contract_type IS NULL"), "0");
    // More than one label must occur, otherwise a pass that gave every player the same contract
    // type would satisfy the check above.
    EXPECT_EQ(count(db, "SELECT COUNT(DISTINCT contract_type) > 1 FROM player"), "1");
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nation WHERE id BETWEEN 3036 AND 3530"), "157");
    EXPECT_NE(count(db, "SELECT COUNT(*) FROM player_homegrown"), "0");
    // Caps that were not read and caps of 0 both declare nothing, so only players above 0 are
    // expected as declared. The assertion below keeps the comparison from holding trivially at 0 =
    // 0.
    std::size_t capped = 0;
    for (const auto& p : players)
        capped += p.native_caps && *p.native_caps > 0 ? 1 : 0;
    ASSERT_GT(capped, 0u);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player_nationality WHERE status = 'DeclaredForNation'"),
              std::to_string(capped));
    EXPECT_EQ(query_rows(db, "SELECT source, players_touched, duration_ms FROM read_log"),
              (Rows{{"native", n, "1234"}}));

    EXPECT_EQ(log.lines_with("homegrown: wrote ").size(), 1u);
    // One line carries the time of each pass and the total, then, after the bar, the steps within
    // the bulk write.
    auto perf = log.lines_with("[perf] ingest (native, " + n + " players): bulk=");
    ASSERT_EQ(perf.size(), 1u);
    EXPECT_NE(perf[0].find("ms managed="), std::string::npos) << perf[0];
    EXPECT_NE(perf[0].find("ms total="), std::string::npos) << perf[0];
    EXPECT_NE(perf[0].find(" | bulk.drop="), std::string::npos) << perf[0];
    EXPECT_NE(perf[0].find("ms bulk.checkpoint="), std::string::npos) << perf[0];
}

TEST(IngestPlayers, AQuickRefreshLeavesHomegrownStatusesAndContractsAlone) {
    db::Connection db = fresh_save();
    const auto& players = world_players();
    ASSERT_TRUE(ingest_players(db, players, 0, "native"));
    // None of these values can come from an ingest: 'Stored' is no contract label and the flags
    // are written as 0 or 1. Any row that the quick refresh rewrites would therefore show.
    exec(db, "UPDATE player SET contract_type = 'Stored', is_retiring = 7, transfer_listed = 7");
    const Rows homegrown =
        query_rows(db, "SELECT * FROM player_homegrown ORDER BY uid, scope, entity_id, hgty");

    std::vector<reader::NativePlayer> tracked(players.begin(), players.begin() + 20);
    for (auto& p : tracked)
        p.age = 0, p.trained_statuses.clear(); // what a record window gives
    auto summary = ingest_players(db, tracked, 0, "fast");
    ASSERT_TRUE(summary) << summary.error();
    // Without the homegrown pass the cleared trained_statuses of these records cannot wipe the
    // stored statuses, and without the contract pass the three columns set above keep their
    // values.
    EXPECT_EQ(labels(*summary), (std::vector<std::string>{"bulk", "nations", "caplock", "managed"}));
    EXPECT_EQ(summary->players_touched, 20u);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player WHERE contract_type <> 'Stored' OR is_retiring <> 7 "
                        "OR transfer_listed <> 7"),
              "0");
    EXPECT_EQ(query_rows(db, "SELECT * FROM player_homegrown ORDER BY uid, scope, entity_id, hgty"),
              homegrown);
    // Both kinds of read are logged under their source, and "fast" sorts before "native".
    EXPECT_EQ(query_rows(db, "SELECT source, players_touched FROM read_log ORDER BY source"),
              (Rows{{"fast", "20"}, {"native", std::to_string(players.size())}}));
}

TEST(IngestPlayers, ReportsTheBulkWriteAsIngestAndFinalizeProgressWhenGivenTheLoadsContext) {
    testkit::AppHarness harness;
    std::vector<std::string> progress;
    harness.events().subscribe([&](const app::Event& event) {
        if (event.name == "load-progress") progress.push_back(event.payload);
    });
    loadgame::LoadProgressContext context(harness.app());
    db::Connection db = fresh_save();
    const auto& players = world_players();
    ASSERT_TRUE(ingest_players(db, players, 0, "native", &context));
    const std::string n = std::to_string(players.size());
    // The whole list is compared, so this also rules out further progress events from the passes
    // after the bulk write. The ingest phase is reported once, already at n of n, and finalize
    // carries no count.
    EXPECT_EQ(progress,
              (std::vector<std::string>{R"({"phase":"ingest","done":)" + n + R"(,"total":)" + n + "}",
                                        R"({"phase":"finalize","done":0,"total":0})"}));
}

TEST(IngestPlayers, AFullLoadsReadIsMarkedBegunWithItsRowsAndLeavesTheReadLogToTheLoad) {
    db::Connection db = fresh_save();
    const auto& players = world_players();
    // The last argument turns the ingest into part of a load: the value is stored as the mark,
    // comes back unchanged from unfinished_read, and no read_log row is written.
    auto summary = ingest_players(db, players, 0, "native", nullptr, 1'767'268'800'000);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->players_touched, players.size());
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM read_log"), "0");
    EXPECT_EQ(db::unfinished_read(db), 1'767'268'800'000);

    // A write that fails keeps neither its rows nor its mark.
    db::Connection failing = fresh_save();
    // The refusal hits the first player insert, inside the bulk write. That the mark is gone as
    // well shows that it shares a transaction with the rows.
    exec(failing, "CREATE TEMP TRIGGER refuse_player BEFORE INSERT ON player "
                  "BEGIN SELECT RAISE(ABORT, 'player refused'); END");
    ASSERT_FALSE(ingest_players(failing, players, 0, "native", nullptr, 1'767'268'800'000));
    EXPECT_EQ(db::unfinished_read(failing), std::nullopt);
    EXPECT_EQ(count(failing, "SELECT COUNT(*) FROM player"), "0");
}

// The arguments are the contract code, the club that owns the contract, the player's club and that
// club's parent. The uid is not set here, so a test that stores these players has to give them
// distinct ones.
reader::NativePlayer contracted(std::optional<std::uint8_t> code, std::optional<std::uint32_t> owner,
                                std::optional<std::uint32_t> club, std::optional<std::uint32_t> parent) {
    reader::NativePlayer p;
    p.native_contract_type_code = code;
    p.native_contract_owning_club = owner;
    p.club_id = club;
    p.parent_club_id = parent;
    return p;
}

// The code decides first: none gives Free Agent, and 2, 3 and 4 have their own labels whoever owns
// the contract. Only code 1 looks at the owner, and it gives Loan when the owner is known, not 0,
// and neither the player's club nor its parent. So owner 12 with club 7 and parent 3 is a loan,
// while owner 3 is not. Without a known club, and for codes such as 0, 5, 9 and 255, the label
// falls back to Permanent.
TEST(ContractTypeLabel, FollowsTheContractCodeAndWhoOwnsTheContract) {
    struct Case {
        const char* what;
        reader::NativePlayer player;
        std::string_view label;
    };
    const Case cases[] = {
        {"no contract", contracted(std::nullopt, 7, 7, std::nullopt), "Free Agent"},
        {"owned by his own club", contracted(1, 7, 7, 3), "Permanent"},
        {"owned by no known club", contracted(1, std::nullopt, 7, 3), "Permanent"},
        {"owned by club 0", contracted(1, 0, 7, 3), "Permanent"},
        {"owned by his club's parent", contracted(1, 3, 7, 3), "Permanent"},
        {"owned by another club", contracted(1, 12, 7, 3), "Loan"},
        {"owned by another club, no parent", contracted(1, 12, 7, std::nullopt), "Loan"},
        {"without a known club", contracted(1, 12, std::nullopt, std::nullopt), "Permanent"},
        {"amateur", contracted(2, 12, 7, 3), "Amateur"},
        {"youth", contracted(3, 12, 7, 3), "Youth"},
        {"non-contract", contracted(4, 12, 7, 3), "Non-Contract"},
        {"code 0", contracted(0, 12, 7, 3), "Permanent"},
        {"code 5", contracted(5, 12, 7, 3), "Permanent"},
        {"code 9", contracted(9, 12, 7, 3), "Permanent"},
        {"code 255", contracted(255, 12, 7, 3), "Permanent"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contract_type_label(c.player), c.label) << c.what;
}

TEST(IngestPlayers, WritesTheContractColumnsOfEachPlayer) {
    db::Connection db = fresh_save();
    // Code 1 with owner 12, club 7 and parent 3 comes out as Loan. The second player has no code
    // and no owner, so he is a Free Agent and his owner column is NULL.
    std::vector<reader::NativePlayer> players{contracted(1, 12, 7, 3),
                                              contracted(std::nullopt, std::nullopt, 7, 3)};
    // Each flag is set on exactly one of the two players, so a column that was filled with a
    // constant would show.
    players[0].uid = 1, players[0].is_retiring = true, players[0].loan_listed = true;
    players[1].uid = 2, players[1].not_for_sale = true, players[1].is_player_coach = true;
    players[1].transfer_listed = true;
    ASSERT_TRUE(ingest_players(db, players, 0, "native"));
    EXPECT_EQ(query_rows(db,
                         "SELECT uid, contract_type, is_retiring, contract_owning_club_id, transfer_listed, "
                         "loan_listed, not_for_sale, is_player_coach FROM player ORDER BY uid"),
              (Rows{{"1", "Loan", "1", "12", "0", "1", "0", "0"},
                    {"2", "Free Agent", "0", "NULL", "1", "0", "1", "1"}}));
}

TEST(IngestPlayers, TheSaveYearIsTheMostFrequentBirthYearPlusAge) {
    db::Connection db = fresh_save();
    std::vector<reader::NativePlayer> players(110);
    for (std::size_t i = 0; i < players.size(); ++i) {
        players[i].uid = static_cast<std::uint32_t>(i + 1);
        players[i].birth_year = 2000;
        // 2000 + 25 gives 2025 for the first 60 players and 2000 + 24 gives 2024 for the others,
        // before the lines below take the birth year or the age from the last ten.
        players[i].age = i < 60 ? 25 : 24;
    }
    players[100].birth_year = 0, players[101].birth_year = 0; // do not vote
    for (std::size_t i = 102; i < 110; ++i)
        players[i].age = 0, players[i].birth_year = 1990;
    // 60 say 2025, 38 say 2024.
    auto summary = ingest_players(db, players, 0, "native");
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_EQ(summary->save_year, 2025u);

    // These players have neither a birth year nor an age, so no year can be worked out and the
    // result is 0. The players stored by the first ingest do not help out: the year comes from the
    // read that is passed in.
    std::vector<reader::NativePlayer> unknown(3);
    for (std::uint32_t i = 0; i < 3; ++i)
        unknown[i].uid = 500 + i;
    auto none = ingest_players(db, unknown, 0, "native");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->save_year, 0u);
}

TEST(IngestPlayers, AFailingHomegrownPassIsLoggedAndTheIngestGoesOn) {
    db::Connection db = fresh_save();
    const auto& players = world_players();
    // A first, undisturbed ingest stores the statuses that the failing pass must leave as they
    // are.
    ASSERT_TRUE(ingest_players(db, players, 0, "native"));
    const Rows homegrown =
        query_rows(db, "SELECT * FROM player_homegrown ORDER BY uid, scope, entity_id, hgty");
    ASSERT_FALSE(homegrown.empty());
    exec(db, "CREATE TEMP TRIGGER refuse_homegrown BEFORE INSERT ON player_homegrown "
             "BEGIN SELECT RAISE(ABORT, 'homegrown refused'); END");
    // The contract pass runs after homegrown, so clearing its column shows whether the ingest
    // really went on past the failure.
    exec(db, "UPDATE player SET contract_type = NULL");

    LogCapture log;
    auto summary = ingest_players(db, players, 0, "native");
    ASSERT_TRUE(summary) << summary.error();
    // The failed pass still appears among the steps, so its label there does not mean that its
    // rows were written.
    EXPECT_EQ(labels(*summary),
              (std::vector<std::string>{"bulk", "nations", "caplock", "homegrown", "contract", "managed"}));
    auto warnings = log.lines_with("homegrown write failed (previous statuses kept): ");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("[WARN][app_lib::reader::ingest]"), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find("homegrown refused"), std::string::npos) << warnings[0];
    EXPECT_EQ(query_rows(db, "SELECT * FROM player_homegrown ORDER BY uid, scope, entity_id, hgty"),
              homegrown);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player WHERE contract_type IS NULL"), "0");
    // One row for the first ingest and one for this one: a lost homegrown pass does not keep a
    // read from being logged.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM read_log"), "2");
}

// Unlike homegrown, the contract pass is not optional: its error is returned to the caller, and
// neither the read_log row nor the perf line is written.
TEST(IngestPlayers, AFailingContractPassEndsTheIngestWithoutAReadLogRow) {
    db::Connection db = fresh_save();
    const auto& players = world_players();
    // The trigger fires only for updates that name contract_type, so inserting the players in the
    // bulk write is not affected.
    exec(db, "CREATE TEMP TRIGGER refuse_contract BEFORE UPDATE OF contract_type ON player "
             "BEGIN SELECT RAISE(ABORT, 'contract refused'); END");
    LogCapture log;
    auto summary = ingest_players(db, players, 0, "native");
    ASSERT_FALSE(summary);
    EXPECT_NE(summary.error().find("contract refused"), std::string::npos) << summary.error();
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM read_log"), "0");
    EXPECT_TRUE(log.lines_with("[perf] ingest (").empty());
    // What the earlier passes committed stays.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player"), std::to_string(players.size()));
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nation WHERE id BETWEEN 3036 AND 3530"), "157");
    EXPECT_NE(count(db, "SELECT COUNT(*) FROM player_nationality WHERE status = 'DeclaredForNation'"), "0");
    // The refused update leaves no player with a label, so the contract pass has no partial
    // result, although bulk, nations and caplock keep theirs.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM player WHERE contract_type IS NOT NULL"), "0");
}

} // namespace
} // namespace tessary::ingest::player_ingest_test
