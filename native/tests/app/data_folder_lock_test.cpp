/*
 * Checks that a data folder has one holder at a time, first with DataFolderLock inside the test
 * process and then with whole programs started on one shared home folder. The program tests wait
 * until the first program is up, start a second on the same home, expect it to refuse, and then
 * look at what the first one still serves or leaves behind. Each test works in a temporary home of
 * its own, so nothing carries over between them.
 */
#include <csignal>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "../db/save_fixture.hpp"
#include "app/data_folder_lock.hpp"
#include "app_harness.hpp"
#include "program_process.hpp"
#include "served_program.hpp"

namespace tessary::app {
namespace {

using testkit::ProgramProcess;
using testkit::ServedProgram;

std::filesystem::path data_folder(const testkit::TempDir& home) {
    return home.path() / "data" / "es.quorvel.rizedarer";
}

// Binary mode keeps the bytes as they stand on disk. A file that cannot be opened reads as an
// empty string, not as an error.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A second program on the folder: it prints the one message, serves nothing and ends with a failure.
void expect_refused(const testkit::TempDir& home) {
    // Port 0 lets the system pick a free port, so the refusal cannot come from the first program's
    // port being taken.
    ProgramProcess second(home.path(), {.args = {"--serve", "127.0.0.1:0"}, .with_errors = true});
    EXPECT_EQ(second.wait_for_exit(), std::optional<int>(1)) << second.output();
    EXPECT_EQ(second.output(), fmt::format("tessary: {}\n", ALREADY_RUNNING_TEXT));
}

TEST(DataFolderLock, OneHolderAtATimeAndFreeAgainWhenLetGo) {
    testkit::TempDir home;
    // None of these nested folders exists yet, so acquire has to make them before it can lock.
    auto folder = home.path() / "not" / "yet" / "made";
    {
        auto first = DataFolderLock::acquire(folder);
        ASSERT_TRUE(first) << first.error();
        // This attempt comes from the same process, so a lock owned by the process as a whole
        // would wrongly let it through.
        auto second = DataFolderLock::acquire(folder);
        ASSERT_FALSE(second);
        EXPECT_EQ(second.error(), ALREADY_RUNNING_TEXT);
        // A moved lock is still held.
        DataFolderLock moved = std::move(*first);
        EXPECT_FALSE(DataFolderLock::acquire(folder));
    }
    // The moved-to lock went out of scope with the block, and that alone has to free the folder.
    EXPECT_TRUE(DataFolderLock::acquire(folder));
}

TEST(DataFolderLock, ALinkInPlaceOfTheLockFileIsNotFollowed) {
    testkit::TempDir home;
    auto folder = home.path() / "data";
    std::filesystem::create_directories(folder);
    std::ofstream(home.path() / "outside") << "theirs";
    std::filesystem::create_symlink(home.path() / "outside", folder / DATA_FOLDER_LOCK_FILE);
    auto lock = DataFolderLock::acquire(folder);
    ASSERT_FALSE(lock);
    EXPECT_TRUE(lock.error().starts_with("lock the data folder: ")) << lock.error();
    // Unchanged content shows that the refused attempt neither emptied the link's target nor wrote
    // to it.
    EXPECT_EQ(file_bytes(home.path() / "outside"), "theirs");
}

TEST(DataFolderLock, ASecondProgramOnTheFolderRefusesAndLeavesTheFirstsSavesAlone) {
    testkit::TempDir home;
    const auto data = data_folder(home);
    db::testing::store_save(data, "5000", {.save_id = "5000"});
    ServedProgram first(home.path());
    ASSERT_FALSE(first.error()) << *first.error();
    auto opened = first.call("db_open_saved", R"({"fileStem":"5000"})");
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->status, 200) << opened->body;
    // The bytes are read after the save is opened, so whatever opening it changes is already part
    // of the baseline.
    const std::string save_before = file_bytes(db::save_db_path(data, "5000"));
    const std::string global_before = file_bytes(data / "global.sqlite");

    expect_refused(home);

    EXPECT_EQ(file_bytes(db::save_db_path(data, "5000")), save_before);
    EXPECT_EQ(file_bytes(data / "global.sqlite"), global_before);
    auto listed = first.call("db_list_saves", "{}");
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->status, 200) << listed->body;
    auto saves = nlohmann::json::parse(listed->body);
    ASSERT_EQ(saves.size(), 1u) << listed->body;
    EXPECT_EQ(saves[0]["file_stem"], "5000");
}

TEST(DataFolderLock, TheLockEndsWithTheProgramWhetherItExitsOrIsKilled) {
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        testkit::TempDir home;
        {
            ProgramProcess first(home.path(), {.args = {"--serve", "127.0.0.1:0"}});
            // The first line of output shows the program is up; without this wait the second
            // program could win the race for the lock.
            ASSERT_EQ(first.wait_for_lines(1).size(), 1u) << first.output();
            expect_refused(home);
            first.signal_to(signal);
            // A program ended by a signal reports the negated signal number, so SIGKILL, which
            // cannot be caught, gives -9, while SIGTERM leads to an orderly exit with 0.
            EXPECT_EQ(first.wait_for_exit(), std::optional<int>(signal == SIGTERM ? 0 : -SIGKILL));
        }
        ProgramProcess next(home.path(), {.args = {"--serve", "127.0.0.1:0"}});
        auto lines = next.wait_for_lines(1);
        ASSERT_EQ(lines.size(), 1u) << next.output();
        EXPECT_TRUE(lines[0].starts_with("serving http://127.0.0.1:")) << lines[0];
        next.signal_to(SIGTERM);
        EXPECT_EQ(next.wait_for_exit(), std::optional<int>(0));
    }
}

} // namespace
} // namespace tessary::app
