#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "served_program.hpp"
#include "synthetic/game_process.hpp"

namespace tessary::testkit {

// The program's data folder under a test home, and the database file of one stored save in it.
std::filesystem::path program_data_dir(const std::filesystem::path& home);
std::filesystem::path save_file(const std::filesystem::path& home, std::string_view stem);

// The first column of the statement's first row as text: "NULL", "no row", or what failed.
std::string value_of(db::Connection& connection, std::string_view sql);

// A test of the program in browser mode with the synthetic game running beside it, in a home of its own.
// Skipped while another fm.exe is in sight, which the program would find too: only where the test programs
// could not run their tests in a pid namespace of their own (testkit/test_main.cpp).
class GameBesideProgram : public ::testing::Test {
protected:
    void SetUp() override;
    // The synthetic game under the home's "game" folder; an FM26 game without a version runs 26.3.0.
    std::unique_ptr<synthetic::SyntheticGame> start_game(synthetic::SyntheticGame::Options options = {});
    TempDir home_;
};

// Reads the running game through the served program and waits (two minutes at most) for the read to end:
// the stem of the save it wrote, or the answer that refused the read with the program's output.
Result<std::string> read_game(ServedProgram& served);

} // namespace tessary::testkit
