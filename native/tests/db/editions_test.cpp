/*
 * Covers how the two editions, fm26 and fm27, are told apart in save ids, folder names, game
 * paths, the app's active edition and the open career. Throughout, fm26 is the unmarked case: ids
 * without a prefix, the plain data folder, and the answer when the edition state is missing or
 * poisoned. The fm27 edition is marked by an "fm27_" prefix and an "editions/fm27" subfolder. The
 * boolean parameters of the tested functions stand for fm27 when true. The tests for ids, names
 * and paths need only strings, while the rest use an app harness, an in-memory save or temporary
 * folders.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "app_harness.hpp"
#include "db/editions.hpp"
#include "db_test_support.hpp"
#include "poisoned_lock.hpp"
#include "save_fixture.hpp"

namespace tessary::db {
namespace {

// The prefix is added once only, so qualifying an id twice is harmless. It has to match exactly:
// "FM27_career" differs in case and "fm27" lacks the underscore, so both get the prefix. For fm26
// an id passes through unchanged, even one that starts with "fm27_".
TEST(Editions, QualifiesFm27SaveIdsOnly) {
    EXPECT_EQ(edition_save_id(true, "career"), "fm27_career");
    EXPECT_EQ(edition_save_id(true, "fm27_career"), "fm27_career");
    EXPECT_EQ(edition_save_id(true, "FM27_career"), "fm27_FM27_career");
    EXPECT_EQ(edition_save_id(true, "fm27"), "fm27_fm27");
    EXPECT_EQ(edition_save_id(false, "fm27_career"), "fm27_career");
    EXPECT_EQ(edition_save_id(false, "career"), "career");
}

TEST(Editions, RecognisesFolderNames) {
    struct Case {
        std::string name;
        bool fm26;
        bool fm27;
    };
    // The name must begin with the fixed words in this exact case, and the first number after them
    // decides. It counts as a whole: 260 is not 26, and "2-26" fails because its first number is
    // 2. Other words may stand before the number, as in "Touch 2026", and a later number is
    // ignored, so "26 (beta) 27" is fm26.
    for (const auto& c : std::vector<Case>{
             {"Football Manager 26", true, false},
             {"Football Manager 2026", true, false},
             {"Football Manager 27", false, true},
             {"Football Manager 2027", false, true},
             {"Football Manager 2024", false, false},
             {"Football Manager 260", false, false},
             {"Football Manager", false, false},
             {"football manager 26", false, false},
             {"Football Manager26", true, false},
             {"Football Manager 26 (beta) 27", true, false},
             {"Football Manager Touch 2026", true, false},
             {"Football Manager 2-26", false, false},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_edition_name(false, c.name), c.fm26);
        EXPECT_EQ(is_edition_name(true, c.name), c.fm27);
    }
}

TEST(Editions, TakesTheEditionOfTheComponentNearestTheRoot) {
    struct Case {
        std::string path;
        std::optional<app::Edition> expected;
    };
    // Both slashes separate components on any platform, even mixed within one path. With two
    // edition folders the outer one wins, so the fourth path is fm26 although a 2027 folder
    // follows. The last path holds a byte that is not valid UTF-8, which must not stop the folder
    // from being recognised.
    for (const auto& c : std::vector<Case>{
             {R"(C:\Program Files\Steam\steamapps\common\Football Manager 26\fm.exe)", app::Edition::Fm26},
             {"/home/u/.steam/steam/steamapps/common/Football Manager 26/fm.exe", app::Edition::Fm26},
             {"/games/Football Manager 27/Football Manager 26/fm.exe", app::Edition::Fm27},
             {R"(D:\Football Manager 26\x/Football Manager 2027\fm.exe)", app::Edition::Fm26},
             {"/games/Football Manager 2024/fm.exe", std::nullopt},
             {"Football Manager 2027", app::Edition::Fm27},
             {"", std::nullopt},
             {"/games/Football Manager 27\xff/fm.exe", app::Edition::Fm27},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(edition_from_path(c.path), c.expected);
    }
}

TEST(Editions, SavesDirFollowsTheActiveEdition) {
    testkit::AppHarness harness;
    harness.manage_states();
    auto data = harness.app().app_data_dir();
    ASSERT_TRUE(data);
    // The fm26 saves stay directly in the app's data folder, and only fm27 gets a folder of its
    // own.
    EXPECT_EQ(edition_data_dir(false, *data), *data);
    EXPECT_EQ(edition_data_dir(true, *data), *data / "editions" / "fm27");

    EXPECT_FALSE(current_edition_is_fm27(harness.app()));
    EXPECT_EQ(saves_dir(harness.app()), *data);
    // Asking for the fm26 folder must not create the fm27 tree as a side effect.
    EXPECT_FALSE(std::filesystem::exists(*data / "editions"));

    testkit::LogCapture log;
    set_active_edition(harness.app(), app::Edition::Fm27);
    // Setting the edition that is already active logs nothing, which is why three calls leave only
    // two lines in the log.
    set_active_edition(harness.app(), app::Edition::Fm27);
    EXPECT_TRUE(current_edition_is_fm27(harness.app()));
    EXPECT_EQ(saves_dir(harness.app()), *data / "editions" / "fm27");
    EXPECT_TRUE(std::filesystem::is_directory(*data / "editions" / "fm27" / "saves"));
    set_active_edition(harness.app(), app::Edition::Fm26);
    auto lines = log.lines_containing("active game edition");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("[INFO][app_lib::fmgame] active game edition: Fm26 -> Fm27"), std::string::npos);
    EXPECT_NE(lines[1].find("active game edition: Fm27 -> Fm26"), std::string::npos);
}

TEST(Editions, UnregisteredOrPoisonedStateReadsAsFm26) {
    // The states are left unregistered here on purpose, so there is no active edition to read or
    // to store.
    testkit::AppHarness unregistered;
    EXPECT_FALSE(current_edition_is_fm27(unregistered.app()));
    set_active_edition(unregistered.app(), app::Edition::Fm27); // nothing to store into
    EXPECT_FALSE(current_edition_is_fm27(unregistered.app()));

    testkit::AppHarness harness;
    harness.manage_states();
    // Fm27 is stored before the lock is poisoned, so the fm26 answer below can only come from the
    // fallback and not from the stored value.
    set_active_edition(harness.app(), app::Edition::Fm27);
    auto& state = harness.states().get<app::ActiveEdition>();
    testkit::poison_lock(state);
    EXPECT_FALSE(current_edition_is_fm27(harness.app()));
    EXPECT_EQ(saves_dir(harness.app()), *harness.app().app_data_dir());
}

TEST(Editions, RefusesWritingIntoACareerOfTheOtherEdition) {
    Connection db = testing::fresh_save();
    // With no career recorded there is nothing to contradict, so neither edition is refused. An
    // empty result means that writing may go on; otherwise the result is the message for the user.
    EXPECT_EQ(check_open_career_edition(db, false), std::nullopt);
    EXPECT_EQ(check_open_career_edition(db, true), std::nullopt);
    ASSERT_TRUE(record_save_meta(db, testing::meta_record("fm27_career", 1)));
    EXPECT_EQ(check_open_career_edition(db, false),
              "The running game is fm26 but the open career is fm27. Nothing was written — read the running "
              "game first.");
    EXPECT_EQ(check_open_career_edition(db, true), std::nullopt);
    // The later record now decides. Its id "fm27" has no underscore and so counts as an fm26
    // career, which turns the two answers round.
    ASSERT_TRUE(record_save_meta(db, testing::meta_record("fm27", 2)));
    EXPECT_EQ(check_open_career_edition(db, false), std::nullopt);
    EXPECT_EQ(check_open_career_edition(db, true),
              "The running game is fm27 but the open career is fm26. Nothing was written — read the running "
              "game first.");
}

TEST(Editions, CollectsDirectThenCloudFoldersOfEachEditionFolder) {
    testing::TempDir root;
    auto make = [&](const std::filesystem::path& relative) {
        std::filesystem::create_directories(root.path() / relative);
    };
    make("Football Manager 26/shortlists");
    make("Football Manager 26/cloud/shortlists");
    make("Football Manager 27/shortlists");
    make("Football Manager 2026 Beta/cloud/shortlists");
    make("Other/shortlists");
    // A plain file with a matching name, which must not yield a candidate.
    std::ofstream(root.path() / "Football Manager 2026 file");

    std::vector<std::filesystem::path> found;
    auto candidates =
        collect_user_data_folders(std::filesystem::directory_iterator(root.path()), false, "shortlists");
    // Candidates are handed out one at a time until next() returns nothing. Only subfolders that
    // exist are given: the 2026 Beta folder has no direct shortlists folder and contributes just
    // its cloud one.
    while (auto next = candidates.next())
        found.push_back(std::move(*next));
    // A directory listing comes in no fixed order, so the results are sorted before comparing.
    // That hides the order within one folder, which the second half checks with a single edition
    // folder.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::filesystem::path>{
                         root.path() / "Football Manager 2026 Beta" / "cloud" / "shortlists",
                         root.path() / "Football Manager 26" / "cloud" / "shortlists",
                         root.path() / "Football Manager 26" / "shortlists",
                     }));

    // Within one edition folder the direct candidate comes first.
    testing::TempDir single;
    std::filesystem::create_directories(single.path() / "Football Manager 26" / "cloud" / "tactics");
    std::filesystem::create_directories(single.path() / "Football Manager 26" / "tactics");
    auto ordered =
        collect_user_data_folders(std::filesystem::directory_iterator(single.path()), false, "tactics");
    EXPECT_EQ(ordered.next(), single.path() / "Football Manager 26" / "tactics");
    EXPECT_EQ(ordered.next(), single.path() / "Football Manager 26" / "cloud" / "tactics");
    EXPECT_EQ(ordered.next(), std::nullopt);

    std::filesystem::directory_iterator listing(root.path());
    std::vector<std::filesystem::path> scanned;
    // The listing carries the position from one call to the next, so repeated calls walk the root
    // once. This function returns the edition folder itself and not a subfolder of it.
    while (auto next = scan_user_data_folder(listing, true))
        scanned.push_back(*next);
    EXPECT_EQ(scanned, (std::vector<std::filesystem::path>{root.path() / "Football Manager 27"}));
}

} // namespace
} // namespace tessary::db
