/*
 * Runs the reader_status and detect_fm commands through AppHarness and compares their JSON
 * replies, mostly as exact text. The status test starts and ends a real child process named fm.exe
 * between calls, so each reply has to come from a fresh look at the running processes. The
 * detection tests build Steam folders under the harness root, which HomeAt is given as the home,
 * and put the game files in them before the call.
 */
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app_harness.hpp"
#include "compat/commands.hpp"
#include "home_at.hpp"
#include "pe_image.hpp"
#include "reader/commands.hpp"
#include "reader/process.hpp"

namespace commands_test {

namespace fs = std::filesystem;
namespace platform = tessary::platform;
namespace reader = tessary::reader;
namespace testkit = tessary::testkit;

namespace {

// A copy of the sleep program run as "fm.exe"; killed and reaped when the object goes.
class FakeGame {
public:
    // The exec has to be finished when the constructor returns, or a status call could still see
    // the forked test program instead of fm.exe. The close-on-exec pipe gives that signal.
    explicit FakeGame(const fs::path& folder) {
        auto program = folder / "fm.exe";
        fs::copy_file("/bin/sleep", program);
        fs::permissions(program, fs::perms::owner_all);
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            const char* argv[] = {"fm.exe", "600", nullptr};
            execv(program.c_str(), const_cast<char* const*>(argv));
            // _exit skips the test program's own cleanup in the child. It also closes the child's
            // pipe end, so the parent stops waiting even when exec failed.
            _exit(127);
        }
        // As long as the parent holds a write end itself, the read below would never reach the end
        // of the pipe.
        close(ready[1]);
        // The pipe closes on a successful exec, so once it reads empty /proc shows the new program.
        char byte;
        while (read(ready[0], &byte, 1) > 0) {
        }
        close(ready[0]);
    }
    ~FakeGame() {
        // The pid is still -1 when the pipe or the fork failed, and kill with -1 would signal
        // every process this user may signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }

private:
    pid_t pid_ = -1;
};

using testkit::HomeAt;

// Creates the missing parent folders too, so callers can rely on the folder afterwards.
void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Compared as text, so the key order and the written-out nulls are part of what is checked.
constexpr const char* NOT_FOUND = R"({"exePath":null,"found":false,"identity":null,"installDir":null})";

} // namespace

TEST(ReaderStatus, AnswersThePidAndWhetherTheGameRuns) {
    // The status would report that other process, and the idle answer expected below could not
    // hold.
    if (!reader::list_game_processes().empty()) GTEST_SKIP() << "another fm.exe runs on this machine";
    testkit::AppHarness harness(reader::reader_commands());

    auto idle = harness.call("reader_status");
    ASSERT_TRUE(idle && idle->ok);
    EXPECT_EQ(idle->json, R"({"pid":null,"running":false})");

    // Each poll looks again: a game started or ended between two polls shows in the second.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Each round needs its own folder, because copy_file fails when fm.exe already exists at
        // the target.
        auto folder = harness.root() / std::to_string(round);
        fs::create_directories(folder);
        {
            // The inner block ends the game before the next call; its destructor also reaps the
            // child, so no zombie is left in the process list.
            FakeGame game(folder);
            auto running = harness.call("reader_status");
            ASSERT_TRUE(running && running->ok);
            EXPECT_EQ(running->json, R"({"pid":)" + std::to_string(game.pid()) + R"(,"running":true})");
        }
        auto ended = harness.call("reader_status");
        ASSERT_TRUE(ended && ended->ok);
        EXPECT_EQ(ended->json, R"({"pid":null,"running":false})");
    }
}

TEST(DetectFm, AnswersNotFoundWithoutASteamClient) {
    testkit::AppHarness harness(tessary::compat::compat_commands());
    HomeAt home(harness.root());
    auto reply = harness.call("detect_fm");
    ASSERT_TRUE(reply && reply->ok);
    EXPECT_EQ(reply->json, NOT_FOUND);
}

TEST(DetectFm, LooksIntoTheLibrariesOfTheRegistrysClient) {
    testkit::AppHarness harness(tessary::compat::compat_commands());
    HomeAt home(harness.root());
    auto steam = harness.root() / "Steam";
    auto library = harness.root() / "Library";
    touch(library / "steamapps" / "common" / "Football Manager 26" / "fm.exe");
    // This makes the steamapps folder; the next line opens the file again, which drops the
    // placeholder text.
    touch(steam / "steamapps" / "libraryfolders.vdf");
    std::ofstream(steam / "steamapps" / "libraryfolders.vdf") << "\"path\" \"" << library.string() << "\"\n";
    harness.registry().set(platform::RegistryHive::CurrentUser, "Software\\Valve\\Steam", "SteamPath",
                           {platform::RegistryValueKind::String, steam.string()});

    // The install is seen, but without a readable game module it is known by its folder only, which
    // is not enough to answer it.
    auto reply = harness.call("detect_fm");
    ASSERT_TRUE(reply && reply->ok);
    EXPECT_EQ(reply->json, NOT_FOUND);
}

TEST(DetectFm, AnswersTheFm26WhoseModuleGivesItsVersion) {
    testkit::AppHarness harness(tessary::compat::compat_commands());
    HomeAt home(harness.root());
    auto steam = harness.root() / ".steam" / "steam";
    auto common = steam / "steamapps" / "common";
    auto plugin = fs::path("fm_Data") / "Plugins" / "x86_64" / "game_plugin.dll";
    // The touch calls create the folders and placeholder files, then the plugin is overwritten
    // with a PE image carrying the version block.
    auto write_game = [&](const std::string& folder, std::uint16_t major, const std::string& product) {
        touch(common / folder / "fm.exe");
        touch(common / folder / plugin);
        auto image =
            testkit::make_pe_image({.version_block = testkit::make_version_block(major, 1, 0, product)});
        std::ofstream(common / folder / plugin, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    };
    // The 2027 install is written first and has the higher version, yet the 26 install must be the
    // answer.
    write_game("Football Manager 2027", 27, "27.1.0");
    write_game("Football Manager 26", 26, "26.1.0");

    auto reply = harness.call("detect_fm");
    ASSERT_TRUE(reply && reply->ok);
    // ordered_json keeps the keys in the order of the reply, so the dump of the identity further
    // down shows the order the command wrote.
    auto answer = nlohmann::ordered_json::parse(reply->json);
    const auto install = (common / "Football Manager 26").string();
    EXPECT_EQ(answer["found"], true);
    EXPECT_EQ(answer["installDir"], install);
    EXPECT_EQ(answer["exePath"], install + "/fm.exe");
    EXPECT_EQ(answer["identity"]["edition"], "fm26");
    EXPECT_EQ(answer["identity"]["build"], "26.1.0");
    EXPECT_EQ(answer["identity"]["source"], "version_resource");
    EXPECT_TRUE(reply->json.starts_with(R"({"exePath":)")) << reply->json;
    EXPECT_TRUE(answer["identity"].dump().starts_with(R"({"build":)")) << reply->json;
}

} // namespace commands_test
