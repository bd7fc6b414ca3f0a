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

namespace tessary::app {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The built program, started with its data under a temporary home.
class Program {
public:
    explicit Program(const std::filesystem::path& home) {
        // The program is built beside the tests unless TESSARY_PROGRAM names another.
        std::string path =
            std::getenv("TESSARY_PROGRAM")
                ? std::getenv("TESSARY_PROGRAM")
                : (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tessary").string();
        // Everything the child needs is made before fork: between fork and exec only async-signal-safe
        // calls are allowed in a process with threads.
        std::vector<std::string> environment{"HOME=" + home.string(),
                                             "XDG_DATA_HOME=" + (home / "data").string(),
                                             "XDG_CACHE_HOME=" + (home / "cache").string()};
        for (char** entry = environ; *entry; ++entry) {
            std::string_view variable(*entry);
            if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_") &&
                !variable.starts_with("DISPLAY="))
                environment.emplace_back(variable);
        }
        std::vector<char*> envp;
        for (auto& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string serve = "--serve", address = "127.0.0.1:0";
        char* argv[] = {path.data(), serve.data(), address.data(), nullptr};
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // A test run in the background inherits SIGINT ignored; the program must see it.
            signal(SIGINT, SIG_DFL);
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
        close(out[1]);
        stdout_ = fdopen(out[0], "r");
    }
    ~Program() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (stdout_) std::fclose(stdout_);
    }
    std::string read_line() {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, stdout_)) return {};
        return buffer;
    }
    int stop_and_wait(int signal) {
        kill(pid_, signal);
        return wait();
    }
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::FILE* stdout_ = nullptr;
};

TEST(Startup, FirstStartCreatesFoldersAndLogsTheStartLineAfterTheServingLine) {
    testkit::TempDir home;
    Program program(home.path());
    auto serving = program.read_line();
    EXPECT_TRUE(serving.starts_with("serving http://127.0.0.1:")) << serving;
    auto token_at = serving.find("/#token=");
    ASSERT_NE(token_at, std::string::npos);
    EXPECT_EQ(serving.size() - (token_at + 8), 33u); // 32 hex digits and the line break
    auto start_line = program.read_line();
    EXPECT_TRUE(start_line.ends_with("][INFO][app_lib] FM Tessary v1.16.0 started\n")) << start_line;

    EXPECT_EQ(program.stop_and_wait(SIGTERM), 0);

    auto data = home.path() / "data" / "es.quorvel.rizedarer";
    EXPECT_TRUE(std::filesystem::is_directory(data / "saves"));
    auto global = db::open_ro_connection(data / "global.sqlite");
    ASSERT_TRUE(global.has_value()) << global.error();
    EXPECT_EQ(db::schema_version_of(*global, "global").value_or(std::nullopt),
              std::optional<std::uint32_t>(2));
    auto log = read_file(data / "logs" / "diredirid.oze");
    EXPECT_TRUE(log.ends_with("][INFO][app_lib] FM Tessary v1.16.0 started\n")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);

    Program second(home.path());
    second.read_line();
    second.read_line();
    EXPECT_EQ(second.stop_and_wait(SIGINT), 0);
    auto appended = read_file(data / "logs" / "diredirid.oze");
    EXPECT_EQ(std::count(appended.begin(), appended.end(), '\n'), 2);
}

TEST(Startup, FailedDataStepEndsStartWithOnePanicRecordNamingTheStep) {
    struct Case {
        std::string name;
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
                  ASSERT_TRUE(db->execute_batch("CREATE TABLE schema_version (component TEXT)").has_value());
              },
              "global schema: "},
         }) {
        SCOPED_TRACE(c.name);
        testkit::TempDir home;
        auto data = home.path() / "data" / "es.quorvel.rizedarer";
        std::filesystem::create_directories(data);
        c.prepare(data);
        Program program(home.path());
        EXPECT_EQ(program.wait(), 101);
        auto log = read_file(data / "logs" / "diredirid.oze");
        auto last = log.substr(log.find("\n") + 1); // after the start line
        EXPECT_TRUE(last.starts_with("[")) << log;
        EXPECT_NE(last.find("][ERROR][app_lib::panic_log] [panic] panicked at native/src/app/setup.cpp:"),
                  std::string::npos)
            << log;
        // The message is the step's name, a colon and a blank, then the error's description.
        auto message = last.substr(last.rfind(":\n") + 2);
        EXPECT_TRUE(message.starts_with(c.step)) << log;
        EXPECT_GT(message.size(), c.step.size() + 1) << log;
        EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 2) << "one record, on two lines";
    }
}

TEST(States, StartValuesAndTheMissingStatePanic) {
    StateRegistry registry;
    EXPECT_THROW(registry.get<SaveDb>(), Panic);
    try {
        registry.get<SaveDb>();
    } catch (const Panic& panic) {
        EXPECT_EQ(panic.message(), "state() called before manage() for app_lib::commands::SaveDb");
    }
    manage_initial_states(registry, testkit::memory_connection());
    EXPECT_EQ(**registry.get<ActiveEdition>().lock(), Edition::Fm26);
    EXPECT_FALSE((*registry.get<SaveDb>().lock())->has_value());
    EXPECT_FALSE((*registry.get<TervaneState>().lock())->has_value());
    auto logos = registry.get<LogoDirs>().lock();
    EXPECT_FALSE((*logos)->clubs || (*logos)->competitions);
}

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
    folders.log_dir = dir.path() / "logs";
    AppHandle app(states, events, runtime, folders, {});
    try {
        (void)setup_app(app, {.log_to_stdout = false});
        FAIL() << "start-up went on without a data folder";
    } catch (const Panic& panic) {
        EXPECT_EQ(panic.message(), "app_data_dir: unknown path");
    }
    log::uninstall();
    EXPECT_EQ(states.try_get<GlobalDb>(), nullptr);
}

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
