/*
 * Supports tests that run the program beside a synthetic game: it finds the program's stored
 * files, reads single database values, starts the game and has the program load it. The game lives
 * in the fixture's own home, and the test is skipped if another game process is found first.
 */
#include "game_beside_program.hpp"

#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "reader/process.hpp"

namespace tessary::testkit {

std::filesystem::path program_data_dir(const std::filesystem::path& home) {
    return home / "data" / "es.quorvel.rizedarer";
}

std::filesystem::path save_file(const std::filesystem::path& home, std::string_view stem) {
    return program_data_dir(home) / "saves" / (std::string(stem) + ".sqlite");
}

// Failures come back as text instead of being thrown, so a comparison in a test shows the reason.
std::string value_of(db::Connection& connection, std::string_view sql) {
    auto statement = connection.prepare(sql);
    if (!statement) return "prepare failed: " + statement.error();
    auto row = statement->step();
    if (!row) return "step failed: " + row.error();
    if (!*row) return "no row";
    return statement->column_is_null(0) ? "NULL" : statement->column_text(0);
}

void GameBesideProgram::SetUp() {
    if (!reader::list_game_processes().empty())
        GTEST_SKIP() << "another fm.exe runs on this machine (run the test in its own pid namespace)";
}

std::unique_ptr<synthetic::SyntheticGame>
GameBesideProgram::start_game(synthetic::SyntheticGame::Options options) {
    // Replaces any home the caller set.
    options.home = home_.path() / "game";
    if (!options.version && options.edition == synthetic::Edition::Fm26) options.version = "26.3.0";
    auto game = synthetic::SyntheticGame::start(std::move(options));
    // EXPECT_TRUE does not stop the test, so a failed start also returns null, which callers must
    // check.
    EXPECT_TRUE(game) << (game ? "" : game.error());
    return game ? std::move(*game) : nullptr;
}

Result<std::string> read_game(ServedProgram& served) {
    auto loaded = served.call("load_game", R"({"activeHint":null})");
    if (!loaded) return fail("load_game got no answer");
    if (loaded->status != 200) return fail(loaded->body + served.program().output());
    // The save's stem comes from the answer itself, before the wait for the load-done event.
    std::string stem = nlohmann::json::parse(loaded->body)["save_id"];
    served.events_until("load-done", std::chrono::seconds(120));
    return stem;
}

} // namespace tessary::testkit
