/*
 * Checks start-up from outside, by running the whole program on a temporary home and reading its
 * output, exit status, log and database, and from inside, by calling setup_app and StateRegistry
 * directly. The outside tests prepare the data folder before the program starts and read the files
 * after it has ended. The inside tests pass in the folders themselves, so they can leave one
 * unknown and see whether the step panics or returns an error.
 */
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/managed_states.hpp"
#include "app/setup.hpp"
#include "app/state_registry.hpp"
#include "app_harness.hpp"
#include "core/panic.hpp"
#include "db/backup.hpp"
#include "db/connection.hpp"
#include "program_process.hpp"

namespace tessary::app {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using testkit::ProgramProcess;

// Port 0 has the system choose a free port, so a start cannot fail because another program holds a
// fixed one.
ProgramProcess::Options serve_options() {
    return {.args = {"--serve", "127.0.0.1:0"}, .display = std::nullopt};
}

TEST(Startup, FirstStartCreatesFoldersAndLogsTheStartLineAfterTheServingLine) {
    testkit::TempDir home;
    ProgramProcess program(home.path(), serve_options());
    auto lines = program.wait_for_lines(2);
    ASSERT_EQ(lines.size(), 2u) << program.output();
    const auto& serving = lines[0];
    EXPECT_TRUE(serving.starts_with("serving http://127.0.0.1:")) << serving;
    // The marker is 8 characters long, which is the 8 added below to reach the first digit of the
    // token.
    auto token_at = serving.find("/#token=");
    ASSERT_NE(token_at, std::string::npos);
    EXPECT_EQ(serving.size() - (token_at + 8), 33u); // 32 hex digits and the line break
    const auto& start_line = lines[1];
    EXPECT_TRUE(start_line.ends_with("][INFO][app_lib] FM Tessary v1.16.0 started\n")) << start_line;

    program.signal_to(SIGTERM);
    EXPECT_EQ(program.wait_for_exit(), std::optional<int>(0));

    auto data = home.path() / "data" / "es.quorvel.rizedarer";
    EXPECT_TRUE(std::filesystem::is_directory(data / "saves"));
    auto global = db::open_ro_connection(data / "global.sqlite");
    ASSERT_TRUE(global.has_value()) << global.error();
    // value_or turns a failed query into an empty optional, so an error and a missing version both
    // fail the comparison with 2.
    EXPECT_EQ(db::schema_version_of(*global, "global").value_or(std::nullopt),
              std::optional<std::uint32_t>(2));
    auto log = read_file(data / "logs" / "diredirid.oze");
    EXPECT_TRUE(log.ends_with("][INFO][app_lib] FM Tessary v1.16.0 started\n")) << log;
    // Exactly one line after the program has ended shows that the orderly stop logs nothing of its
    // own.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

    // The second start uses the same home, so it meets existing folders and a finished database.
    // It must append to the log and not begin it anew, which makes two lines, and SIGINT must end
    // it as cleanly as SIGTERM did.
    ProgramProcess second(home.path(), serve_options());
    EXPECT_EQ(second.wait_for_lines(2).size(), 2u);
    second.signal_to(SIGINT);
    EXPECT_EQ(second.wait_for_exit(), std::optional<int>(0));
    auto appended = read_file(data / "logs" / "diredirid.oze");
    EXPECT_EQ(std::count(appended.begin(), appended.end(), '\n'), 2);
}

TEST(Startup, FailedDataStepEndsStartWithOnePanicRecordNamingTheStep) {
    struct Case {
        std::string name;
        // Called with a data folder that already exists, before the program runs, to put one
        // obstacle in the way of the named step.
        std::function<void(const std::filesystem::path& data)> prepare;
        std::string step;
    };
    for (const auto& c : std::vector<Case>{
             {"saves_is_a_file", [](const auto& data) { std::ofstream(data / "saves") << "not a folder"; },
              "create saves dir: "},
             {"global_is_a_folder",
              [](const auto& data) { std::filesystem::create_directories(data / "global.sqlite"); },
              "open global.sqlite: "},
             {"global_schema_table_unusable",
              [](const auto& data) {
                  auto db = db::open_rw_connection(data / "global.sqlite");
                  ASSERT_TRUE(db.has_value());
                  // The database opens normally, but its schema_version table has only the
                  // component column, so start-up gets past the open step and breaks at the schema
                  // step.
                  ASSERT_TRUE(db->execute_batch("CREATE TABLE schema_version (component TEXT)").has_value());
              },
              "global schema: "},
         }) {
        SCOPED_TRACE(c.name);
        testkit::TempDir home;
        auto data = home.path() / "data" / "es.quorvel.rizedarer";
        std::filesystem::create_directories(data);
        c.prepare(data);
        ProgramProcess program(home.path(), serve_options());
        EXPECT_EQ(program.wait_for_exit(), std::optional<int>(101));
        auto log = read_file(data / "logs" / "diredirid.oze");
        // Without any line break find gives npos, and adding 1 wraps round to 0, so the whole text
        // is kept and the checks below show it.
        auto last = log.substr(log.find("\n") + 1); // after the start line
        EXPECT_TRUE(last.starts_with("[")) << log;
        EXPECT_NE(last.find("][ERROR][app_lib::panic_log] [panic] panicked at native/src/app/setup.cpp:"),
                  std::string::npos)
            << log;
        // The message is the step's name, a colon and a blank, then the error's description.
        auto message = last.substr(last.rfind(":\n") + 2);
        EXPECT_TRUE(message.starts_with(c.step)) << log;
        // The message ends with a line break, so it must be longer than the step's text plus one
        // character to hold any description at all.
        EXPECT_GT(message.size(), c.step.size() + 1) << log;
        EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 2) << "one record, on two lines";
    }
}

TEST(States, StartValuesAndTheMissingStatePanic) {
    StateRegistry registry;
    EXPECT_THROW(registry.get<SaveDb>(), Panic);
    // EXPECT_THROW checks only the type of the exception, so the call is made again to read its
    // message.
    try {
        registry.get<SaveDb>();
    } catch (const Panic& panic) {
        EXPECT_EQ(panic.message(), "state() called before manage() for app_lib::commands::SaveDb");
    }
    manage_initial_states(registry, testkit::memory_connection());
    // The first star takes the guard out of the lock's result and the second reaches the value
    // behind it.
    EXPECT_EQ(**registry.get<ActiveEdition>().lock(), Edition::Fm26);
    EXPECT_FALSE((*registry.get<SaveDb>().lock())->has_value());
    EXPECT_FALSE((*registry.get<TervaneState>().lock())->has_value());
    auto logos = registry.get<LogoDirs>().lock();
    EXPECT_FALSE((*logos)->club || (*logos)->competition);
    EXPECT_FALSE((*registry.get<FacesDir>().lock())->has_value());
    EXPECT_TRUE((*registry.get<MasterFaceMap>().lock())->empty());
    EXPECT_FALSE((*registry.get<AssetProtocolScope>().lock())->admits("/any/file.png"));
}

// Fm27 differs from the starting value Fm26, so it tells the first object from the second. manage
// reports with false that the type was already there and leaves the registered object in place.
TEST(States, RegisteringATypeAgainKeepsTheFirstValue) {
    StateRegistry registry;
    auto first = std::make_shared<ActiveEdition>();
    **first->lock() = Edition::Fm27;
    EXPECT_TRUE(registry.manage(first));
    EXPECT_FALSE(registry.manage(std::make_shared<ActiveEdition>()));
    EXPECT_EQ(**registry.get<ActiveEdition>().lock(), Edition::Fm27);
}

TEST(Setup, UnknownDataFolderPanicsWithTheStepName) {
    testkit::TempDir dir;
    StateRegistry states;
    EventBus events;
    AsyncRuntime runtime(1, 1);
    AppFolders folders;
    // Only the log folder is known, so logging can be set up and the missing data folder is the
    // step that stops start-up.
    folders.log_dir = dir.path() / "logs";
    AppHandle app(states, events, runtime, folders, {});
    try {
        (void)setup_app(app, {.log_to_stdout = false});
        FAIL() << "start-up went on without a data folder";
    } catch (const Panic& panic) {
        EXPECT_EQ(panic.message(), "app_data_dir: unknown path");
    }
    // The panic left setup_app after the log folder had been accepted, so the test takes the log
    // down itself before the temporary folder goes.
    log::uninstall();
    EXPECT_EQ(states.try_get<GlobalDb>(), nullptr);
}

// With neither folder known the log folder fails first, and this failure comes back as a result
// where the missing data folder panics.
TEST(Setup, UnknownLogFolderIsReturnedAsAnError) {
    StateRegistry states;
    EventBus events;
    AsyncRuntime runtime(1, 1);
    AppHandle app(states, events, runtime, AppFolders{}, {});
    auto result = setup_app(app, {.log_to_stdout = false});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "unknown path");
}

} // namespace
} // namespace tessary::app
