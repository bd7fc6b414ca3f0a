/*
 * Exercises the save-file listing at three levels: the name rules alone, a given folder, and the
 * games folder found through the user's Documents setting. The folder tests write real save files
 * into a temporary directory and set their modification times afterwards, because the listing
 * sorts by them and a later write would move the time again. The last tests use a fixture that
 * redirects the home, so that the lookup works on a temporary one.
 */
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "home_at.hpp"
#include "save_file_builder.hpp"
#include "savefile/listing.hpp"
#include "scoped_env.hpp"
#include "json/encode.hpp"

namespace fs = std::filesystem;
namespace savefile = tessary::savefile;
namespace testkit = tessary::testkit;

namespace listing_test {

// Sets the file's modification time (links followed).
void set_modified(const fs::path& path, std::int64_t seconds, long nanoseconds = 0) {
    // The first element is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time. A failed assertion here returns from this helper only, and the calling
    // test goes on.
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

void write_save(const fs::path& path, const std::string& club) {
    testkit::write_save_file(path, testkit::save_file_spec(testkit::summary_block(
                                       testkit::career_summary_texts(club, "Alex Moor"))));
}

std::vector<std::string> names_of(const std::vector<savefile::SaveFileEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(fs::path(entry.path).filename().string());
    return names;
}

// The folder's direct entries in the order the file system lists them.
std::vector<std::string> listing_order(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace listing_test

using listing_test::names_of;
using listing_test::set_modified;
using listing_test::write_save;

TEST(SaveFileNames, TheExtensionIsFmInAnyCaseAfterTheLastDot) {
    struct Case {
        std::string name;
        bool save;
        std::string stem;
    };
    // The split is at the last dot, so two.words.Fm keeps two.words. In .fm that dot is also the
    // first character: the name has no extension and its stem is the whole name. In ..fm the last
    // dot is the second character, which leaves a stem of one dot.
    for (const auto& c : {
             Case{"career.fm", true, "career"},
             Case{"CAREER.FM", true, "CAREER"},
             Case{"two.words.Fm", true, "two.words"},
             Case{"..fm", true, "."},
             Case{".fm", false, ".fm"},
             Case{"career.fm.bak", false, "career.fm"},
             Case{"career.fmx", false, "career"},
             Case{"career.f", false, "career"},
             Case{"careerfm", false, "careerfm"},
             Case{"career.", false, "career"},
         }) {
        EXPECT_EQ(savefile::has_save_extension(c.name), c.save) << c.name;
        EXPECT_EQ(savefile::file_stem(c.name), c.stem) << c.name;
    }
}

TEST(SaveFileListing, KeepsTheFolderSRegularSaveFiles) {
    testkit::TempDir dir;
    const fs::path games = dir.path() / "games";
    fs::create_directories(games / "folder.fm");
    for (const auto* name : {"lower.fm", "UPPER.FM", "backup.fm.bak", ".fm", "notes.txt"})
        write_save(games / name, "Club");
    write_save(dir.path() / "elsewhere.fm", "Club");
    // A link counts by its target: the one to a regular file is listed, while the dangling one and
    // the one to a directory are left out.
    fs::create_symlink(dir.path() / "elsewhere.fm", games / "linked.fm");
    fs::create_symlink(dir.path() / "missing.fm", games / "dangling.fm");
    fs::create_directory_symlink(games / "folder.fm", games / "linked-folder.fm");
    // Links are skipped since set_modified follows them and would fail on the dangling one.
    for (const auto& entry : fs::directory_iterator(games))
        if (!fs::is_symlink(entry.path())) set_modified(entry.path(), 1'700'000'000);

    auto names = names_of(savefile::list_save_files_in(games));
    // The linked file goes by its target's own time, so the list is sorted by name here; capitals
    // come before small letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"UPPER.FM", "linked.fm", "lower.fm"}));
    EXPECT_TRUE(savefile::list_save_files_in(dir.path() / "missing").empty());
}

TEST(SaveFileListing, NewestFirstTiesInListingOrderTimelessLast) {
    testkit::TempDir dir;
    const fs::path games = dir.path() / "games";
    fs::create_directories(games);
    const struct {
        const char* name;
        std::int64_t seconds;
    } files[] = {{"old.fm", 1'600'000'000},   {"new.fm", 1'700'000'000},   {"tie-a.fm", 1'650'000'000},
                 {"tie-b.fm", 1'650'000'000}, {"tie-c.fm", 1'650'000'000}, {"before-1970.fm", -100},
                 {"also-before.fm", -5}};
    for (const auto& file : files) {
        write_save(games / file.name, file.name);
        set_modified(games / file.name, file.seconds);
    }
    // Directory order is up to the file system, so the expected order of equal times, and of the
    // files dated before 1970, is read from the folder itself. Were the negative times sorted as
    // numbers, -5 would have to come before -100.
    std::vector<std::string> ties;
    std::vector<std::string> timeless;
    for (const auto& name : listing_test::listing_order(games)) {
        if (name.starts_with("tie-")) ties.push_back(name);
        if (name.find("before") != std::string::npos) timeless.push_back(name);
    }
    std::vector<std::string> expected{"new.fm"};
    expected.insert(expected.end(), ties.begin(), ties.end());
    expected.push_back("old.fm");
    expected.insert(expected.end(), timeless.begin(), timeless.end());

    auto listed = savefile::list_save_files_in(games);
    EXPECT_EQ(names_of(listed), expected);
    for (const auto& entry : listed) {
        // A time before the epoch is reported as none, not as a negative number.
        if (entry.path.find("before") != std::string::npos) {
            EXPECT_EQ(entry.modified_ms, std::nullopt) << entry.path;
        }
    }
}

TEST(SaveFileListing, EachEntryCarriesItsFileInformationAndSummaryOrError) {
    testkit::TempDir dir;
    const fs::path games = dir.path() / "games";
    fs::create_directories(games);
    write_save(games / "Career One.fm", "Wrexham");
    // Milliseconds are cut, not rounded: 123'456'789 ns adds 123 ms here, and the 999'999 ns of
    // the broken file below add 0.
    set_modified(games / "Career One.fm", 1'700'000'000, 123'456'789);
    // Fifteen bytes are too few for a header, so this entry carries an error but still has its
    // size and time.
    std::ofstream(games / "broken.fm", std::ios::binary) << "not a container";
    set_modified(games / "broken.fm", 1'600'000'000, 999'999);

    auto listed = savefile::list_save_files_in(games);
    ASSERT_EQ(listed.size(), 2u);
    const auto& career = listed[0];
    EXPECT_EQ(career.path, (games / "Career One.fm").string());
    EXPECT_EQ(career.file_name, "Career One");
    EXPECT_EQ(career.size_bytes, fs::file_size(games / "Career One.fm"));
    EXPECT_EQ(career.modified_ms, 1'700'000'000'123);
    ASSERT_TRUE(career.summary);
    EXPECT_EQ(career.summary->club_name, "Wrexham");
    EXPECT_EQ(career.error, std::nullopt);

    const auto& broken = listed[1];
    EXPECT_EQ(broken.file_name, "broken");
    EXPECT_EQ(broken.size_bytes, 15u);
    EXPECT_EQ(broken.modified_ms, 1'600'000'000'000);
    EXPECT_EQ(broken.summary, std::nullopt);
    EXPECT_EQ(broken.error, "read header: unexpected end of file");

    auto json = tessary::json::encode(listed);
    // Comparing the dumped text also pins the field order and the nulls written for absent values;
    // the path is dumped separately to get the same escaping.
    EXPECT_EQ(json[1].dump(), "{\"path\":" + nlohmann::json((games / "broken.fm").string()).dump() +
                                  ",\"file_name\":\"broken\",\"size_bytes\":15,\"modified_ms\":1600000000000,"
                                  "\"summary\":null,\"error\":\"read header: unexpected end of file\"}");
    EXPECT_EQ(json[0]["summary"].dump(),
              "{\"manager_name\":\"Alex Moor\",\"club_name\":\"Wrexham\",\"game_build\":\"26.1.3+2486695\","
              "\"leagues\":[\"Premier Division\",\"First "
              "Division\"],\"league_scope\":\"2,MALE,ENG,1,3,MALE,ESP,1\","
              "\"edition\":\"fm26\"}");
}

namespace listing_test {

// A temporary home whose Documents folder user-dirs.dirs names.
class SaveFolderWorld : public ::testing::Test {
protected:
    SaveFolderWorld() {
        fs::create_directories(harness_.root() / ".config");
        std::ofstream(harness_.root() / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
    }
    fs::path games() const {
        return harness_.root() / "Docs" / "Sports Interactive" / "Football Manager 26" / "games";
    }

    // The harness is declared first because the home is built from its root, and members are
    // initialised in declaration order.
    testkit::AppHarness harness_;
    testkit::HomeAt home_at_{harness_.root()};
    // Without this variable the configuration folder is .config under the home, where the
    // constructor writes user-dirs.dirs.
    testkit::ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
};

} // namespace listing_test

using listing_test::SaveFolderWorld;

TEST_F(SaveFolderWorld, WithoutAGamesFolderThereIsNothing) {
    // The parent exists without its games folder, so the lookup gets this far and still finds
    // nothing.
    fs::create_directories(games().parent_path());
    EXPECT_EQ(savefile::save_games_folder(harness_.app()), std::nullopt);
    EXPECT_TRUE(savefile::list_save_files(harness_.app()).empty());
}

TEST_F(SaveFolderWorld, ListsTheGamesFolderOfTheDocuments) {
    fs::create_directories(games());
    write_save(games() / "career.fm", "Wrexham");
    EXPECT_EQ(savefile::save_games_folder(harness_.app()), games().string());
    auto listed = savefile::list_save_files(harness_.app());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].path, (games() / "career.fm").string());
}
