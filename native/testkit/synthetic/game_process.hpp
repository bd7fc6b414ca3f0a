#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

#include "app_harness.hpp"
#include "core/result.hpp"
#include "synthetic/corrupt.hpp"
#include "synthetic/world.hpp"

namespace tessary::testkit::synthetic {

// The synthetic game running as a child process named fm.exe from a folder the program lays out like an
// install: DIR/fm.exe (a copy of the synthetic game program, which runs from it, so it is the executable's
// file and argv[0] alike), DIR/fm_Data/Plugins/x86_64/game_plugin.dll (the file its module is mapped
// from, written afresh on every start) and the folder DIR/FM26Tessary. Killed and reaped when the object
// goes.
class SyntheticGame {
public:
    struct Options {
        // The home the default install lies under; a temporary folder of the object's own when absent.
        std::optional<std::filesystem::path> home;
        // The install folder; <home>/.steam/steam/steamapps/common/Football Manager 26 when absent.
        std::optional<std::filesystem::path> install_dir;
        std::uint64_t seed = 1;
        std::size_t players = 200;
        // The module's file version ("26.1.2.0", "27.0.0"), whose text is also its ProductVersion unless
        // one of the two below says otherwise; the edition's default build when absent.
        std::optional<std::string> version;
        Edition edition = Edition::Fm26;
        std::chrono::seconds patience{30};
        // The ProductVersion text of the module's version resource instead.
        std::optional<std::string> product_version;
        // A version resource without any ProductVersion.
        bool no_product_version = false;
        // Whether the seed player is among the world's players (see WorldOptions).
        bool seed_player = true;
        // The heap's damage once the world is laid out (synthetic_game --corrupt).
        std::optional<Corruption> corruption;
    };

    // Starts the program, which lays out the install and runs from it, and waits for its ready line; the
    // error says what failed, with whatever the program printed.
    static Result<std::unique_ptr<SyntheticGame>> start(Options options);
    static Result<std::unique_ptr<SyntheticGame>> start() { return start(Options{}); }
    ~SyntheticGame();
    SyntheticGame(const SyntheticGame&) = delete;
    SyntheticGame& operator=(const SyntheticGame&) = delete;

    // TESSARY_SYNTHETIC_GAME when set, else the program built beside the running test.
    static std::filesystem::path program_path();

    std::uint32_t pid() const noexcept { return static_cast<std::uint32_t>(pid_); }
    const std::filesystem::path& home() const noexcept { return home_; }
    const std::filesystem::path& install_dir() const noexcept { return install_dir_; }
    std::filesystem::path exe_path() const { return install_dir_ / "fm.exe"; }
    std::filesystem::path plugin_path() const;

    // Asks the running game to play a match day for its first `count` eligible players (see
    // age_players in world.hpp) and waits until it has rewritten their values in place; the error says
    // what failed, with whatever the program printed.
    Result<void> age_players(std::size_t count);
    // Asks the running game to move its calendar on by `days` (see advance_game_date in world.hpp) and
    // waits until its date is rewritten.
    Result<void> advance_days(std::uint16_t days);

private:
    // Sends one line and waits for the program's answer line; gives the answer without its newline.
    Result<std::string> ask(const std::string& line);

    SyntheticGame() = default;

    std::unique_ptr<TempDir> own_home_;
    std::filesystem::path home_;
    std::filesystem::path install_dir_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    std::chrono::seconds patience_{30};
};

} // namespace tessary::testkit::synthetic
