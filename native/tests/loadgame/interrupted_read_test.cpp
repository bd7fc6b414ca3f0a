#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/connection.hpp"
#include "game_beside_program.hpp"

// A full read killed part-way, the way a crash or a user ending the program would: the program is killed
// the moment its read reaches a phase, then started again on the same data folder.
namespace {

using namespace tessary;
using testkit::ServedProgram;
using testkit::value_of;

// The earlier read every case starts from: the data folder it left and what its save said.
struct EarlierRead {
    testkit::TempDir home;
    std::string stem;
    std::string last_read_at;
};

class InterruptedRead : public testkit::GameBesideProgram {};

TEST_F(InterruptedRead, EverySaveReopensWholeAndShowsTheEarlierReadOrAsksToBeReadAgain) {
    // Over the bulk writer's threshold, so the second read drops and rebuilds the player indexes.
    auto game = start_game({.players = 6000});
    ASSERT_TRUE(game);
    EarlierRead earlier;
    {
        ServedProgram served(earlier.home.path());
        ASSERT_FALSE(served.error()) << *served.error();
        auto read = testkit::read_game(served);
        ASSERT_TRUE(read) << read.error();
        earlier.stem = *read;
    }
    {
        auto save = db::open_ro_connection(testkit::save_file(earlier.home.path(), earlier.stem));
        ASSERT_TRUE(save) << save.error();
        earlier.last_read_at = value_of(*save, "SELECT last_read_at FROM save_meta");
        ASSERT_EQ(value_of(*save, "SELECT COUNT(*) FROM read_log WHERE source = 'native'"), "1");
        ASSERT_EQ(value_of(*save, "SELECT begun_at IS NULL AND finished_at = " + earlier.last_read_at +
                                      " FROM read_mark"),
                  "1");
    }

    // The moments of a read in their order: the first event of each phase, the bulk writer's finalize
    // event once more after its rows are committed, and the read's load-done.
    struct Moment {
        std::string label;
        std::string marker;
        std::size_t occurrence = 1;
    };
    auto phase = [](std::string_view name) {
        return fmt::format("event: load-progress\ndata: {{\"phase\":\"{}\"", name);
    };
    const std::vector<Moment> moments = {
        {"scan", phase("scan")},         {"connecting", phase("connecting")},
        {"scope", phase("scope")},       {"ingest", phase("ingest")},
        {"finalize", phase("finalize")}, {"finalize, the rows committed", phase("finalize"), 2},
        {"stats", phase("stats")},       {"knowledge", phase("knowledge")},
        {"resolve", phase("resolve")},   {"load-done", "event: load-done\n"},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.label);
        testkit::TempDir home;
        std::filesystem::create_directories(testkit::program_data_dir(home.path()).parent_path());
        std::filesystem::copy(testkit::program_data_dir(earlier.home.path()),
                              testkit::program_data_dir(home.path()),
                              std::filesystem::copy_options::recursive);
        {
            ServedProgram served(home.path());
            ASSERT_FALSE(served.error()) << *served.error();
            std::thread reading([&served] { (void)served.call("load_game", R"({"activeHint":null})"); });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (served.received(moment.marker) < moment.occurrence &&
                   served.received("event: load-done\n") == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            served.program().signal_to(SIGKILL);
            reading.join();
            EXPECT_EQ(served.program().wait_for_exit(), -SIGKILL);
        }

        ServedProgram reopened(home.path());
        ASSERT_FALSE(reopened.error()) << *reopened.error();
        auto opened = reopened.call("db_open_saved", fmt::format(R"({{"fileStem":"{}"}})", earlier.stem));
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->status, 200) << opened->body;
        const bool needs_reload = nlohmann::json::parse(opened->body)["needs_reload"];

        auto save = db::open_ro_connection(testkit::save_file(home.path(), earlier.stem));
        ASSERT_TRUE(save) << save.error();
        EXPECT_EQ(value_of(*save, "PRAGMA integrity_check"), "ok");
        const std::string last_read_at = value_of(*save, "SELECT last_read_at FROM save_meta");
        const std::string full_reads =
            value_of(*save, "SELECT COUNT(*) FROM read_log WHERE source = 'native'");
        if (needs_reload) {
            // The read that never finished left no read log row.
            EXPECT_EQ(full_reads, "1");
            EXPECT_NE(value_of(*save, "SELECT begun_at FROM read_mark"), "NULL");
        } else {
            // Whole: the earlier read untouched, or the new one finished with its row and its metadata.
            const bool second_finished = last_read_at != earlier.last_read_at;
            EXPECT_EQ(full_reads, second_finished ? "2" : "1") << "last read at " << last_read_at;
            EXPECT_EQ(value_of(*save, "SELECT finished_at FROM read_mark"), last_read_at);
            EXPECT_EQ(value_of(*save, "SELECT COUNT(*) FROM player WHERE in_save = 1"), "6000");
        }
        // A kill before the read wrote anything, and one after it answered, leave a save that is whole.
        if (moment.label == "scan" || moment.label == "load-done") {
            EXPECT_FALSE(needs_reload);
        }
    }
}

} // namespace
