/*
 * Tests how installed and running copies of the game are found and which identity is reported for
 * them. The file system tests build small trees in a temporary folder with touch, so that names,
 * depth and order decide the result. Scanning takes two callbacks, one that reads a plugin's
 * version and one that turns a version into an identity; versions_of and identity_of fill in for
 * them, so no real plugin is parsed. The later tests pass ready-made values and check how one game
 * or install is chosen from several.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "fmgame/install_detection.hpp"

namespace fs = std::filesystem;
namespace fmgame = tessary::fmgame;
namespace reader = tessary::reader;

namespace {

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Gives the plugin version only to the plugin files it knows.
fmgame::VersionReader versions_of(std::vector<std::pair<fs::path, reader::GameVersion>> known) {
    // The table is captured by value because the reader outlives the argument. The match is on the
    // exact path text, so a plugin handed over in another spelling reads as having no version.
    return [known](const std::string& plugin) -> std::optional<reader::GameVersion> {
        for (const auto& [path, version] : known)
            if (path.string() == plugin) return version;
        return std::nullopt;
    };
}

reader::GameIdentity resource_identity(std::uint16_t major, std::string build) {
    reader::GameIdentity identity;
    identity.edition = major == 26 ? reader::EditionId::Fm26 : reader::EditionId::Fm27;
    identity.major = major;
    identity.build = std::move(build);
    identity.source = reader::IdentitySource::VersionResource;
    identity.status = reader::SupportStatus::Supported;
    identity.recognised_build = true;
    return identity;
}

// The registry's verdict is not what these tests look at: a version becomes a plain resource identity.
reader::GameIdentity identity_of(const reader::GameVersion& version) {
    return resource_identity(version.major, version.text);
}

const fs::path DIRECT_PLUGIN = fs::path("fm_Data") / "Plugins" / "x86_64" / "game_plugin.dll";

} // namespace

TEST(ProbeGamePlugin, FindsTheModuleAtItsUsualPlace) {
    tessary::testkit::TempDir dir;
    touch(dir.path() / DIRECT_PLUGIN);
    EXPECT_EQ(fmgame::probe_game_plugin(dir.path()), dir.path() / DIRECT_PLUGIN);
}

TEST(ProbeGamePlugin, SearchesSixFolderLevelsInAnyLetterCase) {
    tessary::testkit::TempDir dir;
    // The start folder counts as level one and a to e as levels two to six, so this file lies on
    // the last level searched.
    auto five_below = dir.path() / "a" / "b" / "c" / "d" / "e" / "GAME_PLUGIN.DLL";
    touch(five_below);
    EXPECT_EQ(fmgame::probe_game_plugin(dir.path()), five_below);

    fs::remove(five_below);
    touch(dir.path() / "a" / "b" / "c" / "d" / "e" / "f" / "game_plugin.dll");
    EXPECT_EQ(fmgame::probe_game_plugin(dir.path()), std::nullopt);
}

TEST(FindGamePluginRecursive, SearchesSubfoldersInByteOrderAfterTheFolderItself) {
    tessary::testkit::TempDir dir;
    touch(dir.path() / "a" / "game_plugin.dll");
    touch(dir.path() / "B" / "game_plugin.dll");
    std::uint32_t budget = 100;
    // B (0x42) sorts before a (0x61) by byte value; an order that ignores letter case would give
    // the folder a.
    EXPECT_EQ(fmgame::find_game_plugin_recursive(dir.path(), 6, budget),
              dir.path() / "B" / "game_plugin.dll");

    touch(dir.path() / "Game_Plugin.dll");
    // The search counts the budget down in the caller's variable, so it is refilled to keep the
    // earlier search from limiting this one.
    budget = 100;
    // The file in the folder itself wins although the subfolder B comes before Game_Plugin.dll in
    // byte order.
    EXPECT_EQ(fmgame::find_game_plugin_recursive(dir.path(), 6, budget), dir.path() / "Game_Plugin.dll");

    // Depth 0 does not even look into the start folder, which holds a match; a missing folder
    // gives no result instead of an error.
    EXPECT_EQ(fmgame::find_game_plugin_recursive(dir.path(), 0, budget), std::nullopt);
    EXPECT_EQ(fmgame::find_game_plugin_recursive(dir.path() / "missing", 6, budget), std::nullopt);
}

TEST(FindGamePluginRecursive, ASpentBudgetStopsDescentButNotTheListing) {
    tessary::testkit::TempDir dir;
    // With sub this makes 21 entries against a budget of 5, so the budget runs out while the start
    // folder is still being listed.
    for (int i = 0; i < 20; ++i)
        touch(dir.path() / ("file" + std::to_string(i)));
    touch(dir.path() / "sub" / "game_plugin.dll");

    std::uint32_t budget = 5;
    EXPECT_EQ(fmgame::find_game_plugin_recursive(dir.path(), 6, budget), std::nullopt);
    // The unsigned counter stops at 0; wrapping below it would give a nearly endless budget.
    EXPECT_EQ(budget, 0u);

    touch(dir.path() / "game_plugin.dll");
    // A budget of 1 is far below the 22 entries, yet a match among them is found wherever the file
    // system lists it.
    budget = 1;
    EXPECT_EQ(fmgame::find_game_plugin_recursive(dir.path(), 6, budget), dir.path() / "game_plugin.dll");
}

TEST(OrderInstallCandidates, ComparesComponentByComponentAndKeepsEqualsInPlace) {
    // As plain text /x/a-b would come before /x/a/z, because - (0x2d) is below / (0x2f). By
    // component, a is a prefix of a-b and sorts first. Both copies of /x/b remain, since ordering
    // removes no duplicates.
    std::vector<fs::path> paths{"/x/b", "/x/B", "/x/a/z", "/x/a", "/x/a-b", "/x/b"};
    fmgame::order_install_candidates(paths);
    EXPECT_EQ(paths, (std::vector<fs::path>{"/x/B", "/x/a", "/x/a/z", "/x/a-b", "/x/b", "/x/b"}));
}

TEST(IsGameExecutable, NeedsAFootballManagerFolderHoldingTheGame) {
    tessary::testkit::TempDir dir;
    struct Case {
        const char* name;
        bool with_exe;
        bool expected;
    };
    // The name must begin with Football Manager in exactly this letter case, and what follows is
    // free; the last case is one letter short. The Empty folder has a fitting name but no fm.exe.
    for (const auto& c : {
             Case{"Football Manager 26", true, true},
             Case{"Football Manager", true, true},
             Case{"Football Manager 2026 Beta", true, true},
             Case{"Football Manager 26 Empty", false, false},
             Case{"football manager 26", true, false},
             Case{"Football Manage", true, false},
         }) {
        SCOPED_TRACE(c.name);
        auto folder = dir.path() / c.name;
        fs::create_directories(folder);
        if (c.with_exe) touch(folder / "fm.exe");
        EXPECT_EQ(fmgame::is_game_executable(folder), c.expected);
    }
    auto exe_folder = dir.path() / "Football Manager 27";
    fs::create_directories(exe_folder / "fm.exe");
    EXPECT_FALSE(fmgame::is_game_executable(exe_folder)) << "fm.exe must be a file";
    touch(dir.path() / "Football Manager file");
    EXPECT_FALSE(fmgame::is_game_executable(dir.path() / "Football Manager file"));
}

TEST(ScanSteamLibraries, IdentifiesEveryInstallOnceInLibraryOrder) {
    tessary::testkit::TempDir dir;
    auto lib = dir.path() / "lib";
    auto common = lib / "steamapps" / "common";
    touch(common / "Football Manager 26" / "fm.exe");
    touch(common / "Football Manager 26" / DIRECT_PLUGIN);
    touch(common / "Football Manager 2027" / "fm.exe");
    touch(common / "Football Manager Other" / "fm.exe");
    touch(common / "Not A Game" / "fm.exe");
    // The same library reached under another letter case, as a Windows drive would allow.
    fs::create_directory_symlink(lib, dir.path() / "LIB");

    // The first library does not exist and is skipped. The other two are one folder, spelled with
    // different letter case and trailing separators, and must yield one set of installs under the
    // first spelling.
    auto installs = fmgame::scan_steam_libraries(
        {(dir.path() / "missing").string(), lib.string() + "/", (dir.path() / "LIB").string() + "\\"},
        versions_of({{common / "Football Manager 26" / DIRECT_PLUGIN, {"26.1.0", 26, 1, 0}}}), identity_of);

    ASSERT_EQ(installs.size(), 3u);
    // Names are in byte order, so 2027 precedes 26 (0 before 6) and digits precede O. The folder
    // year 2027 gives major 27.
    EXPECT_EQ(installs[0], (fmgame::InstallEntry{(common / "Football Manager 2027").string(),
                                                 "Football Manager 2027", fmgame::fallback_identity(27)}));
    EXPECT_EQ(installs[1], (fmgame::InstallEntry{(common / "Football Manager 26").string(),
                                                 "Football Manager 26", resource_identity(26, "26.1.0")}));
    EXPECT_EQ(installs[2],
              (fmgame::InstallEntry{(common / "Football Manager Other").string(), "Football Manager Other",
                                    fmgame::fallback_identity(std::nullopt)}));
}

TEST(FallbackIdentity, NamesItsSourceByWhetherThePathGaveAMajor) {
    auto with_major = fmgame::fallback_identity(26);
    EXPECT_EQ(
        tessary::json::encode(with_major).dump(),
        R"({"edition":"unknown","major":26,"build":null,"source":"install_folder","status":"unknown_build","recognised_build":false})");
    auto without = fmgame::fallback_identity(std::nullopt);
    EXPECT_EQ(without.source, reader::IdentitySource::None);
    EXPECT_EQ(without.major, std::nullopt);
}

TEST(RunningGames, GivesEachProcessTheIdentityOfWhatWasRead) {
    auto readings = [](std::uint32_t pid) -> reader::VersionReading {
        if (pid == 1) return reader::GameVersion{"27.0.0+2486695", 27, 0, 0};
        if (pid == 2) return reader::VersionFromInstallFolder{26};
        return reader::VersionUnknown{};
    };
    // Results follow the order of the process ids given, 3, 1, 2, which is not sorted.
    EXPECT_EQ(fmgame::running_games({3, 1, 2}, readings, identity_of),
              (std::vector<fmgame::RunningGame>{{fmgame::fallback_identity(std::nullopt), 3},
                                                {resource_identity(27, "27.0.0+2486695"), 1},
                                                {fmgame::fallback_identity(26), 2}}));
}

TEST(ChooseGameProcess, PrefersAReadFm26ThenAnUnreadableVersion) {
    const fmgame::RunningGame fm27{resource_identity(27, "27.0.0"), 10};
    const fmgame::RunningGame fm26{resource_identity(26, "26.0.0"), 20};
    const fmgame::RunningGame unreadable{fmgame::fallback_identity(std::nullopt), 30};
    const fmgame::RunningGame folder26{fmgame::fallback_identity(26), 40};
    struct Case {
        const char* label;
        std::vector<fmgame::RunningGame> games;
        std::optional<std::uint32_t> expected;
    };
    // The choice falls in three steps: the first FM26 whose version was read, else the first game
    // whose version was not read, else the first game. With fm27, folder26 and unreadable the
    // first step finds none, since that 26 came from a folder name, and the second gives 40.
    for (const auto& c : {
             Case{"none", {}, std::nullopt},
             Case{"a read FM26 after an FM27", {fm27, fm26}, 20},
             Case{"an unreadable one after an FM27", {fm27, unreadable}, 30},
             Case{"a folder-derived major counts as unreadable", {fm27, folder26, unreadable}, 40},
             Case{"only read FM27s give the first", {fm27, {resource_identity(27, "27.1"), 11}}, 10},
         }) {
        SCOPED_TRACE(c.label);
        auto chosen = fmgame::choose_game_process(c.games);
        EXPECT_EQ(chosen ? std::optional(chosen->pid) : std::nullopt, c.expected);
    }
}

TEST(ReadInstallIdentity, AnswersTheFirstFm26KnownByItsResourceWithSortedKeys) {
    const fmgame::InstallEntry fm27{"/s/Football Manager 27", "Football Manager 27",
                                    resource_identity(27, "27.0")};
    const fmgame::InstallEntry folder26{"/s/Football Manager 26", "Football Manager 26",
                                        fmgame::fallback_identity(26)};
    const fmgame::InstallEntry fm26{"/t/Football Manager 26", "Football Manager 26",
                                    resource_identity(26, "26.1.0")};

    // A major of 26 taken from the folder name is not enough. The answer keeps its four keys when
    // nothing is found, with found as false and the rest null.
    EXPECT_EQ(fmgame::read_install_identity({fm27, folder26}).dump(),
              R"({"exePath":null,"found":false,"identity":null,"installDir":null})");
    EXPECT_EQ(fmgame::read_install_identity({}).dump(),
              R"({"exePath":null,"found":false,"identity":null,"installDir":null})");
    // folder26 comes first but is passed over for the later install known by its resource. The
    // executable's path is the install folder plus /fm.exe.
    EXPECT_EQ(fmgame::read_install_identity({fm27, folder26, fm26}).dump(),
              R"({"exePath":"/t/Football Manager 26/fm.exe","found":true,"identity":{"build":"26.1.0",)"
              R"("edition":"fm26","major":26,"recognised_build":true,"source":"version_resource",)"
              R"("status":"supported"},"installDir":"/t/Football Manager 26"})");
}
