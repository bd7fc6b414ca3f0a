/*
 * Checks that the companion process is told to stop, waited for and reaped when the app exits.
 * start_mod forks a shell script with a pipe as its input, and each test that needs one puts it in
 * a TervaneState, then calls stop_tervane_on_exit or sends a run event. The outcome is read from
 * the emptied state, the process table and a marker file the script writes. The exit flag and the
 * renderer watch are reached outside the harness, so the first run-event test relies on both being
 * unset when it begins.
 */
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/managed_states.hpp"
#include "app_harness.hpp"
#include "lib/run_events.hpp"
#include "lib/tervane_exit.hpp"
#include "panic_log/panic_log.hpp"
#include "webview_watch/renderer_watch.hpp"

namespace tessary::lib {
namespace {

// A stand-in for the companion mod: a shell script with its standard input piped from here.
app::TervaneProcess start_mod(const std::string& script) {
    // in[0] is the end the script reads and in[1] the end the test writes, returned as stdin_fd.
    // Whoever takes the result must close that descriptor and wait for the pid.
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], STDIN_FILENO);
        // The test's output stays the test's: a mod left running must not hold it open.
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        // The read end lives on as standard input after dup2. A write end left open in the child
        // would keep the script from seeing end of input when the parent closes its own.
        close(in[0]);
        close(in[1]);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stdio buffers copied
        // from the test process, which exit would run and flush a second time.
        _exit(127);
    }
    close(in[0]);
    return app::TervaneProcess{pid, in[1]};
}

// Signal 0 delivers nothing and only asks whether the pid exists. A zombie still exists, so ESRCH
// shows the process was reaped too.
bool gone(int pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TervaneStop, AModThatObeysReceivesStopAndEndsOnItsOwn) {
    testkit::TempDir dir;
    auto marker = dir.path() / "received";
    app::TervaneState state;
    **state.lock() =
        start_mod(fmt::format("read line; printf '%s' \"$line\" > '{}'; exit 0", marker.string()));
    // The pid is copied first because stopping empties the state.
    int pid = (**state.lock())->pid;

    stop_tervane_on_exit(state);

    EXPECT_EQ(read_file(marker), "stop");
    EXPECT_FALSE(**state.lock());
    EXPECT_TRUE(gone(pid)); // ended and reaped: no zombie left behind
}

TEST(TervaneStop, AModThatIgnoresStopIsKilledAfterTheLastPause) {
    app::TervaneState state;
    **state.lock() = start_mod("trap '' TERM INT HUP; exec sleep 30");
    // Ignored signals stay ignored across exec, so sleep shrugs off TERM, INT and HUP, and it does
    // not read its input either. SIGKILL still ends it, well before its 30 seconds are over.
    int pid = (**state.lock())->pid;

    stop_tervane_on_exit(state);

    EXPECT_FALSE(**state.lock());
    EXPECT_TRUE(gone(pid)); // killed and reaped
}

TEST(TervaneStop, EmptyOrPoisonedStateIsLeftAlone) {
    app::TervaneState empty;
    stop_tervane_on_exit(empty);
    EXPECT_FALSE(**empty.lock());

    app::TervaneState poisoned;
    *poisoned.lock_ignoring_poison() = start_mod("read line; exit 0");
    // The guard is destroyed while the exception unwinds, and that poisons the state, as
    // is_poisoned confirms below.
    try {
        auto guard = poisoned.lock_ignoring_poison();
        throw std::runtime_error("a task failed while holding the state");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(poisoned.is_poisoned());
    stop_tervane_on_exit(poisoned);
    auto process = *poisoned.lock_ignoring_poison();
    ASSERT_TRUE(process);
    // Not stopped: end it here.
    close(process->stdin_fd);
    // Closing the pipe gives the script's read an end of input, so it exits. waitpid returning the
    // pid shows that nobody had reaped the process before.
    int status = 0;
    EXPECT_EQ(waitpid(process->pid, &status, 0), process->pid);
}

TEST(RunEvents, OnlyExitEventsMarkTheExitAndStopTheMod) {
    testkit::AppHarness harness;
    harness.manage_states();
    auto& tervane = harness.states().get<app::TervaneState>();
    testkit::TempDir dir;
    auto marker = dir.path() / "received";
    **tervane.lock() = start_mod(fmt::format("read line; printf '%s' \"$line\" > '{}'", marker.string()));

    for (auto event : {RunEvent::Ready, RunEvent::WindowEvent}) {
        on_run_event(harness.app(), event);
        EXPECT_FALSE(panic_log::EXIT_REQUESTED.load());
        EXPECT_FALSE(webview_watch::renderer_watch().lock_ignoring_poison()->teardown);
        EXPECT_TRUE(**tervane.lock());
    }

    on_run_event(harness.app(), RunEvent::ExitRequested);
    EXPECT_TRUE(panic_log::EXIT_REQUESTED.load());
    EXPECT_TRUE(webview_watch::renderer_watch().lock_ignoring_poison()->teardown);
    EXPECT_FALSE(**tervane.lock());
    // The marker is complete as soon as on_run_event returns, so the handler waited for the script
    // to finish.
    EXPECT_EQ(read_file(marker), "stop");

    // The exit event runs the same steps again and finds nothing left to do.
    on_run_event(harness.app(), RunEvent::Exit);
    EXPECT_TRUE(panic_log::EXIT_REQUESTED.load());
}

TEST(RunEvents, ExitWithoutTheModStateRegisteredStillMarksTheExit) {
    testkit::AppHarness harness; // no states registered
    // The exit mark must not depend on finding the TervaneState, which is absent here.
    on_run_event(harness.app(), RunEvent::Exit);
    EXPECT_TRUE(panic_log::EXIT_REQUESTED.load());
}

} // namespace
} // namespace tessary::lib
