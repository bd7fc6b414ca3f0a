/*
 * Drives the national squads refresh through the served program and compares its answers and the
 * save's rows with a synthetic world. The game and the expected world are built from the same seed
 * and player count, so the test can work out the squads without asking the program. A test first
 * loads the game to create a save, then edits that save through its own connection to set up the
 * state the refresh must meet.
 */
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "game_beside_program.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

// The refresh of the national squads as the page calls it: the program in browser mode, the synthetic
// game running beside it.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using testkit::value_of;
namespace synthetic = testkit::synthetic;
using Json = nlohmann::ordered_json;

constexpr std::size_t PLAYERS = 300;
constexpr std::uint64_t SEED = 5;
// Must be a nation the world does not lay out, since its row stands for a squad the refresh leaves
// alone.
constexpr std::int64_t ABSENT_NATION = 987654;

class NationalSquadsRefresh : public testkit::GameBesideProgram {
protected:
    // Hides the base method so that each game here uses the seed and player count that world()
    // uses. With other options the expected squads would not match the ones read.
    std::unique_ptr<synthetic::SyntheticGame> start_game() {
        return GameBesideProgram::start_game({.seed = SEED, .players = PLAYERS});
    }
    // The squads the running world lays out.
    static synthetic::World world() {
        synthetic::WorldOptions options;
        options.seed = SEED;
        options.players = PLAYERS;
        options.version = *synthetic::module_version_from_text("26.3.0");
        return synthetic::build_world(options);
    }
    // Reads the game into a save as its club manager (whose read stores no squads); gives the save's stem.
    std::string read_save(ServedProgram& served) {
        auto loaded = served.call("load_game", R"({"activeHint":null})");
        EXPECT_TRUE(loaded);
        EXPECT_EQ(loaded->status, 200) << loaded->body;
        return Json::parse(loaded->body)["save_id"].get<std::string>();
    }
    db::Connection open_save(const std::string& stem) {
        auto save = db::open_rw_connection(testkit::save_file(home_.path(), stem));
        EXPECT_TRUE(save) << (save ? "" : save.error());
        return std::move(*save);
    }
};

// The two refusals come in order: without a game the process check answers first, and once the
// game runs the missing save is what stops the refresh.
TEST_F(NationalSquadsRefresh, RefusesWithoutTheGameAndWithoutASaveAfterReadingIt) {
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    auto no_game = served.call("db_refresh_national_squads", "{}");
    ASSERT_TRUE(no_game);
    EXPECT_EQ(no_game->status, 400);
    // Error bodies are JSON strings, so the quotes belong to the expected text.
    EXPECT_EQ(no_game->body, R"("Football Manager is not running")");

    auto game = start_game();
    ASSERT_TRUE(game);
    auto no_save = served.call("db_refresh_national_squads", "{}");
    ASSERT_TRUE(no_save);
    EXPECT_EQ(no_save->status, 400);
    EXPECT_EQ(no_save->body, R"("No save is open")");
    EXPECT_TRUE(served.program().printed_within("national_squads")) << "the game was read before the refusal";
}

TEST_F(NationalSquadsRefresh, ReplacesTheStoredSquadsOfEveryNationReadAndKeepsTheOthers) {
    auto game = start_game();
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    const std::string stem = read_save(served);
    const auto laid_out = world().national_squads;
    ASSERT_FALSE(laid_out.empty());
    const auto read_nation = laid_out.front().nation_id;
    auto save = open_save(stem);
    // Two made-up rows for a nation the game has, which must vanish, and one for the absent
    // nation, which must survive. The shirtless U17 row shows that replacement covers a nation's
    // other levels too.
    ASSERT_TRUE(save.execute_batch(
        fmt::format("INSERT INTO national_squad (nation_id, uid, shirt, level) VALUES ({0}, 1, 9, 'Senior'), "
                    "({0}, 2, NULL, 'U17'), ({1}, 3, 4, 'Senior')",
                    read_nation, ABSENT_NATION)));

    auto answer = served.call("db_refresh_national_squads", "{}");
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200) << answer->body;
    // The answer counts the squad entries written from the game, so the surviving row of the
    // absent nation is not in it.
    EXPECT_EQ(answer->body, std::to_string(laid_out.size()));

    // Sets make the comparison independent of row order, and a leftover made-up row would show as
    // an extra element.
    std::set<std::tuple<std::int64_t, std::string, std::int64_t, std::int64_t>> expected;
    for (const auto& entry : laid_out)
        expected.emplace(entry.nation_id, entry.level, entry.uid, entry.shirt);
    expected.emplace(ABSENT_NATION, "Senior", 3, 4);
    std::set<std::tuple<std::int64_t, std::string, std::int64_t, std::int64_t>> stored;
    auto rows = save.prepare("SELECT nation_id, level, uid, shirt FROM national_squad");
    ASSERT_TRUE(rows) << rows.error();
    while (rows->step().value_or(false))
        stored.emplace(rows->column_int64(0), rows->column_text(1), rows->column_int64(2),
                       rows->column_int64(3));
    EXPECT_EQ(stored, expected);
}

TEST_F(NationalSquadsRefresh, RefusesAnOpenCareerOfTheOtherEditionBeforeReading) {
    auto game = start_game();
    ASSERT_TRUE(game);
    ServedProgram served(home_.path());
    ASSERT_FALSE(served.error()) << *served.error();
    const std::string stem = read_save(served);
    auto save = open_save(stem);
    // The edition of the open career is taken from its id, so the prefix alone turns this save
    // into one of the other edition. The file keeps its name.
    ASSERT_TRUE(save.execute_batch("UPDATE save_meta SET save_id = 'fm27_' || save_id"));
    auto answer = served.call("db_refresh_national_squads", "{}");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(answer->body,
              R"("The running game is fm26 but the open career is fm27. Nothing was written — read )"
              R"(the running game first.")");
    // The load stored no squads, so a single row here could only come from the refused refresh.
    EXPECT_EQ(value_of(save, "SELECT COUNT(*) FROM national_squad"), "0");
}

} // namespace
