/*
 * Checks how the game's per-user folders are found on disk, from plain directory searches up to
 * lookups that depend on the whole environment. The first groups pass explicit roots or library
 * paths to the search functions and build small trees in temporary directories. The fixture group
 * instead redirects the home directory and environment, so that documents, local application data
 * and Steam prefixes are resolved through the app before the same search order applies. Trees
 * often hold a tempting wrong candidate beside the right one, so a change in precedence shows up
 * as a different path rather than as a missing result.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "db/editions.hpp"
#include "fmgame/game_user_folders.hpp"
#include "home_at.hpp"
#include "scoped_env.hpp"

namespace fs = std::filesystem;
namespace fmgame = tessary::fmgame;
namespace testkit = tessary::testkit;
using Paths = std::vector<fs::path>;

namespace game_user_folders_test {

// Creates each relative folder together with its parents. An empty list creates nothing, not even
// the base, so a root given no folders does not exist on disk.
void make_folders(const fs::path& base, const std::vector<std::string>& folders) {
    for (const auto& folder : folders)
        fs::create_directories(base / folder);
}

// Puts a regular file where the search expects a directory. The parents are created first because
// opening an output stream does not create them, and the temporary stream is closed at the end of
// its statement, so the file is on disk when the function returns.
void touch_file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Kept relative so that it can be appended to a prefix directory: joining an absolute path with
// "/" would discard everything on its left.
const fs::path PREFIX_USER = fs::path("pfx") / "drive_c" / "users" / "steamuser";

} // namespace game_user_folders_test

using game_user_folders_test::make_folders;
using game_user_folders_test::PREFIX_USER;
using game_user_folders_test::touch_file;

TEST(FindGameUserSubfolder, TakesTheFixedNamesFirstThenTheGreatestEditionFolder) {
    // Rows are filled by position, so the order of the fields matters. Both root lists have the
    // same type, and swapping them would compile without complaint.
    struct Case {
        const char* label;
        bool fm27;
        std::string sub;
        std::vector<std::string> first;  // folders under the first root
        std::vector<std::string> second; // folders under the second root
        // Relative to the temporary directory of the row and starting with "first" or "second", so
        // it also tells which root won. An empty value means that nothing may be found.
        std::optional<std::string> expected;
    };
    // The rows fix a nested order: roots in the order given, then within a root the two fixed
    // names, short before long, then the other matching folders from the greatest name down.
    // Within one folder the direct subfolder precedes the one under "cloud". For example,
    // "Football Manager 26 Touch/cloud/shortlists" beats "Football Manager 26 Beta/shortlists",
    // because the folder name is decided before the cloud question. The edition number must stand
    // as a whole run of digits, so 260 does not count as 26, and the letter case must match.
    for (const auto& c : {
             Case{"the fixed name without listing",
                  false,
                  "games",
                  {"Football Manager 26/games", "Football Manager 26 Touch/games"},
                  {},
                  "first/Football Manager 26/games"},
             Case{"the fixed name's cloud before the second name",
                  false,
                  "games",
                  {"Football Manager 26/cloud/games", "Football Manager 2026/games"},
                  {},
                  "first/Football Manager 26/cloud/games"},
             Case{"the second fixed name before listed folders",
                  false,
                  "games",
                  {"Football Manager 2026/games", "Football Manager 26 Touch/games"},
                  {},
                  "first/Football Manager 2026/games"},
             Case{"the second root after the first yields nothing",
                  false,
                  "tactics",
                  {"Football Manager 26/games"},
                  {"Football Manager 26/tactics"},
                  "second/Football Manager 26/tactics"},
             Case{"a listed folder of the first root before the second root's fixed name",
                  false,
                  "tactics",
                  {"Football Manager 26 Beta/tactics"},
                  {"Football Manager 26/tactics"},
                  "first/Football Manager 26 Beta/tactics"},
             Case{"Touch is greater than Beta",
                  false,
                  "shortlists",
                  {"Football Manager 26 Beta/shortlists", "Football Manager 26 Touch/shortlists"},
                  {},
                  "first/Football Manager 26 Touch/shortlists"},
             Case{"an entry's own subfolder before its cloud one",
                  false,
                  "shortlists",
                  {"Football Manager 26 Touch/cloud/shortlists", "Football Manager 26 Touch/shortlists"},
                  {},
                  "first/Football Manager 26 Touch/shortlists"},
             Case{"a cloud subfolder of a greater entry",
                  false,
                  "shortlists",
                  {"Football Manager 26 Beta/shortlists", "Football Manager 26 Touch/cloud/shortlists"},
                  {},
                  "first/Football Manager 26 Touch/cloud/shortlists"},
             Case{"digits elsewhere in the name",
                  false,
                  "games",
                  {"Football Manager Touch 26/games"},
                  {},
                  "first/Football Manager Touch 26/games"},
             Case{"names of no edition",
                  false,
                  "games",
                  {"Football Manager 260/games", "football manager 26/games", "Football Manager/games",
                   "FM 26/games", "Football Manager 27/games"},
                  {},
                  std::nullopt},
             Case{"an edition folder without the subfolder",
                  false,
                  "games",
                  {"Football Manager 26 Touch/tactics"},
                  {},
                  std::nullopt},
             Case{"FM27 takes its own fixed name",
                  true,
                  "games",
                  {"Football Manager 26/games", "Football Manager 2027/games"},
                  {},
                  "first/Football Manager 2027/games"},
             Case{"FM27 lists only its own folders",
                  true,
                  "games",
                  {"Football Manager 26 Touch/games", "Football Manager 2027 Touch/games",
                   "Football Manager 270/games"},
                  {},
                  "first/Football Manager 2027 Touch/games"},
             Case{"FM27 passes over FM26's folders",
                  true,
                  "games",
                  {"Football Manager 26/games", "Football Manager 2026 Touch/games"},
                  {"Football Manager 27/cloud/games"},
                  "second/Football Manager 27/cloud/games"},
             Case{"nothing anywhere", false, "games", {}, {}, std::nullopt},
         }) {
        // A new directory for each row keeps folders of an earlier row from satisfying a later
        // one.
        testkit::TempDir dir;
        make_folders(dir.path() / "first", c.first);
        // Most rows leave this list empty, so the second root is then a path that does not exist
        // and the search has to tolerate it.
        make_folders(dir.path() / "second", c.second);
        auto found =
            fmgame::find_game_user_subfolder({dir.path() / "first", dir.path() / "second"}, c.fm27, c.sub);
        std::optional<fs::path> expected;
        if (c.expected) expected = dir.path() / *c.expected;
        // The label names the failing row, and since EXPECT_EQ does not end the test, the
        // remaining rows still run.
        EXPECT_EQ(found, expected) << c.label;
    }
}

TEST(FindGameUserSubfolder, PassesOverFilesAndMissingRoots) {
    testkit::TempDir dir;
    // A file named like the wanted subfolder blocks the fixed name, and the next line does the
    // same for a listed folder.
    touch_file(dir.path() / "root" / "Football Manager 26" / "games");
    touch_file(dir.path() / "root" / "Football Manager 26 Touch" / "games");
    // Here the edition entry itself is a file. "Zeta" sorts above "Touch" and "Beta", so a search
    // from the greatest name down meets it first and has to go on to the lesser names.
    touch_file(dir.path() / "root" / "Football Manager 26 Zeta");
    make_folders(dir.path() / "root", {"Football Manager 26 Beta/cloud/games"});
    // The missing root comes first to show that it does not end the search. In the second root
    // only "Beta" holds a real directory, and that one lies under "cloud", so each earlier
    // candidate must be rejected for the right reason.
    EXPECT_EQ(fmgame::find_game_user_subfolder({dir.path() / "missing", dir.path() / "root"}, false, "games"),
              dir.path() / "root" / "Football Manager 26 Beta" / "cloud" / "games");
    EXPECT_EQ(fmgame::find_game_user_subfolder({dir.path() / "missing"}, false, "games"), std::nullopt);
    // An empty list of roots is valid input and gives no result.
    EXPECT_EQ(fmgame::find_game_user_subfolder({}, false, "games"), std::nullopt);
}

TEST(FindGameUserSubfolder, FollowsLinks) {
    testkit::TempDir dir;
    // "root" is created explicitly because making a symlink does not create the parent directory.
    make_folders(dir.path(), {"elsewhere/games", "root"});
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "root" / "Football Manager 26 Touch");
    // The expected path goes through the link's own name, not through "elsewhere": the link is
    // followed to test for the directory but is not resolved in the result.
    EXPECT_EQ(fmgame::find_game_user_subfolder({dir.path() / "root"}, false, "games"),
              dir.path() / "root" / "Football Manager 26 Touch" / "games");
}

TEST(FindGameEditionFolder, TakesTheFixedNamesThenTheGreatestEditionFolder) {
    struct Case {
        const char* label;
        bool fm27;
        std::vector<std::string> folders;
        std::optional<std::string> expected;
    };
    // The order of names is the same as in the subfolder search, but the result is the edition
    // folder itself, looked for directly under the base. "Greatest" compares text: "Football
    // Manager Touch 26" beats "Football Manager 26 Touch" because "T" sorts after "2" at the first
    // differing character.
    for (const auto& c : {
             Case{"the short name first",
                  false,
                  {"Football Manager 26", "Football Manager 2026", "Football Manager 26 Touch"},
                  "Football Manager 26"},
             Case{"the long name next",
                  false,
                  {"Football Manager 2026", "Football Manager 26 Touch"},
                  "Football Manager 2026"},
             Case{"the greatest listed folder",
                  false,
                  {"Football Manager 26 Beta", "Football Manager 26 Touch", "Football Manager Touch 26"},
                  "Football Manager Touch 26"},
             Case{"no cloud folder and no deeper folder",
                  false,
                  {"cloud/Football Manager 26", "Sports Interactive/Football Manager 26"},
                  std::nullopt},
             Case{
                 "names of no edition", false, {"Football Manager 260", "football manager 26"}, std::nullopt},
             Case{"FM27's names only",
                  true,
                  {"Football Manager 26", "Football Manager 2027 Beta", "Football Manager 2026 Touch"},
                  "Football Manager 2027 Beta"},
             Case{"FM27's fixed name",
                  true,
                  {"Football Manager 27 Touch", "Football Manager 27"},
                  "Football Manager 27"},
         }) {
        testkit::TempDir dir;
        make_folders(dir.path(), c.folders);
        std::optional<fs::path> expected;
        if (c.expected) expected = dir.path() / *c.expected;
        EXPECT_EQ(fmgame::find_game_edition_folder(dir.path(), c.fm27), expected) << c.label;
    }
}

TEST(FindGameEditionFolder, PassesOverFilesAndMissingBases) {
    testkit::TempDir dir;
    // One file carries a fixed name and the other a name that only listing would find, so both
    // ways of matching have to check for a directory.
    touch_file(dir.path() / "Football Manager 26");
    touch_file(dir.path() / "Football Manager 26 Touch");
    EXPECT_EQ(fmgame::find_game_edition_folder(dir.path(), false), std::nullopt);
    EXPECT_EQ(fmgame::find_game_edition_folder(dir.path() / "missing", false), std::nullopt);
}

TEST(ProtonUserFolders, ListsEachLibrarysPrefixesInPathOrder) {
    testkit::TempDir dir;
    const fs::path one = dir.path() / "one";
    const fs::path two = dir.path() / "two";
    // Created out of order, and chosen so that path order differs from numeric order: as text
    // "100" comes before "2252570", which comes before "3".
    for (const auto* prefix : {"2252570", "100", "3"})
        fs::create_directories(one / "steamapps" / "compatdata" / prefix / PREFIX_USER);
    // Prefix 200 stops short of the user folder and prefix 300 has a file in its place, so neither
    // may appear in the result.
    fs::create_directories(one / "steamapps" / "compatdata" / "200" / "pfx" / "drive_c" / "users");
    touch_file(one / "steamapps" / "compatdata" / "300" / PREFIX_USER);
    fs::create_directories(two / "steamapps" / "compatdata" / "1" / PREFIX_USER);
    auto user = [](const fs::path& library, const char* prefix) {
        return library / "steamapps" / "compatdata" / prefix / PREFIX_USER;
    };
    // Libraries keep the order of the argument, and only the prefixes within one library are
    // sorted, hence "two" comes before "one". The trailing slash on the first library must not
    // alter the resulting paths, and the missing library adds nothing.
    EXPECT_EQ(
        fmgame::proton_user_folders({two.string() + "/", (dir.path() / "missing").string(), one.string()}),
        (Paths{user(two, "1"), user(one, "100"), user(one, "2252570"), user(one, "3")}));
    EXPECT_EQ(fmgame::proton_user_folders({}), Paths{});
}

namespace game_user_folders_test {

// A temporary home with a Steam client at "$HOME/.steam/steam" holding two Proton prefixes, no
// XDG_CONFIG_HOME and the local application data at "$HOME/data".
class GameUserFoldersWorld : public ::testing::Test {
protected:
    // The directory must exist before write_user_dirs runs, since opening the output file would
    // otherwise fail without an error being reported.
    GameUserFoldersWorld() { fs::create_directories(home() / ".config"); }

    // Taken from the harness and not from HOME, so it stays valid in a test that unsets the
    // variable.
    const fs::path& home() const { return harness_.root(); }
    fs::path prefix_user(const char* prefix) const {
        return home() / ".steam" / "steam" / "steamapps" / "compatdata" / prefix / PREFIX_USER;
    }
    // Creates only the user folder of the prefix, without "Documents" or "AppData" below it.
    void add_prefix(const char* prefix) { fs::create_directories(prefix_user(prefix)); }
    void write_user_dirs(const std::string& text) {
        std::ofstream(home() / ".config" / "user-dirs.dirs", std::ios::binary) << text;
    }

    // Declared first because home_at_ is built from its root. Members are destroyed in reverse
    // order, so the environment guards go before the harness does.
    testkit::AppHarness harness_;
    testkit::HomeAt home_at_{harness_.root()};
    testkit::ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
};

} // namespace game_user_folders_test

using game_user_folders_test::GameUserFoldersWorld;

TEST_F(GameUserFoldersWorld, RootsAreEveryDocumentsFolderThenEveryLocalAppDataFolder) {
    // "$HOME" is written literally into the file, and the expected paths below show that it is
    // expanded when the file is read.
    write_user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    add_prefix("2252570");
    add_prefix("100");
    const auto si = fmgame::FAMILY_FOLDER;
    // The test creates neither "Dokumente" nor the "Documents" folders of the prefixes, so these
    // lists name where folders would be and do not promise that they exist. Prefix 100 comes first
    // although it was added second.
    EXPECT_EQ(fmgame::documents_folders(harness_.app()),
              (Paths{home() / "Dokumente", prefix_user("100") / "Documents",
                     prefix_user("2252570") / "Documents"}));
    EXPECT_EQ(fmgame::local_app_data_folders(harness_.app()),
              (Paths{home() / "data", prefix_user("100") / "AppData" / "Local",
                     prefix_user("2252570") / "AppData" / "Local"}));
    // The roots are the two lists above joined, documents first, with the family folder appended
    // to each entry.
    EXPECT_EQ(fmgame::game_user_roots(harness_.app()),
              (Paths{home() / "Dokumente" / si, prefix_user("100") / "Documents" / si,
                     prefix_user("2252570") / "Documents" / si, home() / "data" / si,
                     prefix_user("100") / "AppData" / "Local" / si,
                     prefix_user("2252570") / "AppData" / "Local" / si}));
}

TEST_F(GameUserFoldersWorld, TheUsersDocumentsComeBeforeThePrefixes) {
    add_prefix("2252570");
    const fs::path own = home() / "Documents" / "Sports Interactive" / "Football Manager 26" / "games";
    const fs::path prefix =
        prefix_user("2252570") / "Documents" / "Sports Interactive" / "Football Manager 26" / "games";
    fs::create_directories(prefix);
    // The prefix folder is found while it is the only one. Creating the user's own folder then
    // changes the answer of the same call, so a result remembered from the first call would fail
    // here.
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "games"), prefix);
    fs::create_directories(own);
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "games"), own);
}

TEST_F(GameUserFoldersWorld, EveryDocumentsRootComesBeforeEveryLocalAppDataRoot) {
    add_prefix("2252570");
    const fs::path local = home() / "data" / "Sports Interactive" / "Football Manager 26" / "tactics";
    // This candidate has only a listed name while the local one has the preferred fixed name. It
    // still wins once created, because the order of roots outranks the order of names.
    const fs::path prefix_documents =
        prefix_user("2252570") / "Documents" / "Sports Interactive" / "Football Manager 26 Touch" / "tactics";
    fs::create_directories(local);
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "tactics"), local);
    fs::create_directories(prefix_documents);
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "tactics"), prefix_documents);
}

TEST_F(GameUserFoldersWorld, FollowsTheActiveEdition) {
    // Registers the states before the edition is set below. The first lookup, made before any
    // edition is chosen, expects FM26.
    harness_.manage_states();
    const fs::path si = home() / "Documents" / "Sports Interactive";
    make_folders(si, {"Football Manager 26/shortlists", "Football Manager 2027/shortlists"});
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "shortlists"),
              si / "Football Manager 26" / "shortlists");
    tessary::db::set_active_edition(harness_.app(), tessary::app::Edition::Fm27);
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "shortlists"),
              si / "Football Manager 2027" / "shortlists");
}

TEST_F(GameUserFoldersWorld, WithoutAStateTheEditionIsFm26) {
    const fs::path si = home() / "Documents" / "Sports Interactive";
    // Folders of both editions exist, so a wrong default would return the other path instead of
    // passing unnoticed.
    make_folders(si, {"Football Manager 26/games", "Football Manager 27/games"});
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "games"), si / "Football Manager 26" / "games");
}

TEST_F(GameUserFoldersWorld, AKnownFolderThatCannotBeResolvedIsLeftOut) {
    const fs::path data = home() / "data";
    make_folders(data / "Sports Interactive", {"Football Manager 26/games"});
    // Without HOME the documents folder cannot be resolved, yet local application data still can,
    // through XDG_DATA_HOME. The unresolved folder is dropped from the roots, and the lookup
    // carries on with what is left.
    testkit::ScopedEnv no_home("HOME", std::nullopt);
    EXPECT_EQ(fmgame::game_user_roots(harness_.app()), Paths{data / "Sports Interactive"});
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "games"),
              data / "Sports Interactive" / "Football Manager 26" / "games");

    // With this variable gone as well, no root remains, and the lookup gives an empty result even
    // though the game folder is still on disk. Both guards last until the end of the test, so the
    // two removals add up.
    testkit::ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(fmgame::game_user_roots(harness_.app()), Paths{});
    EXPECT_EQ(fmgame::game_documents_dir(harness_.app(), "games"), std::nullopt);
}
