#include "own_pid_namespace.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

namespace tessary::testkit {

namespace {

// Three processes: the caller; its child, the keeper, which leaves the caller's namespaces and waits; and
// the keeper's child, the new pid namespace's first process (its init), which mounts the namespace's /proc,
// forks the body's process and reaps every process of the namespace until that one ends. Only the keeper
// and the init run between fork and the body, and they make system calls alone: the caller may have
// threads, whose locks a forked copy must never wait for.

// What the keeper or the init could not do, sent to the caller before the body runs.
struct Refusal {
    char step[56];
    int error;
};

// The process SIGTERM and SIGINT go on to, one per process (each of the three forwards to its child).
volatile sig_atomic_t forward_to = 0;

void forward_signal(int signal) {
    if (forward_to > 0) kill(forward_to, signal);
}

void forward_signals_to(pid_t child) {
    forward_to = child;
    struct sigaction action {};
    action.sa_handler = forward_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int exit_code(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 1;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return 1;
    return exit_code(status);
}

[[noreturn]] void refuse(int report, const char* step) {
    Refusal refusal{};
    refusal.error = errno;
    std::strncpy(refusal.step, step, sizeof refusal.step - 1);
    [[maybe_unused]] auto written = write(report, &refusal, sizeof refusal);
    _exit(127);
}

bool write_file(const char* path, const std::string& text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return whole;
}

// Ends the process when its parent has died already, before the death signal was asked for: the caller
// holds the lifeline's only writing end, so the reading end hangs up once the caller is gone.
void die_with_parent(int lifeline) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    pollfd gone{lifeline, POLLIN, 0};
    if (poll(&gone, 1, 0) > 0 && (gone.revents & POLLHUP)) _exit(1);
}

struct IdMaps {
    std::string uid_map;
    std::string gid_map;
};

// In the keeper: leaves the caller's pid namespace for the children to come, and its mount namespace.
void leave_namespaces(int report, const IdMaps& maps) {
    constexpr int NAMESPACES = CLONE_NEWPID | CLONE_NEWNS;
    if (unshare(NAMESPACES) == 0) return;
    if (errno != EPERM || geteuid() == 0) refuse(report, "unshare");
    // Without the privilege: a user namespace of its own, mapping the caller's ids to themselves, holds
    // the privilege over the namespaces made with it.
    if (unshare(CLONE_NEWUSER | NAMESPACES) != 0) refuse(report, "unshare with a user namespace");
    if (!write_file("/proc/self/setgroups", "deny") || !write_file("/proc/self/uid_map", maps.uid_map) ||
        !write_file("/proc/self/gid_map", maps.gid_map))
        refuse(report, "mapping the user and group ids");
}

// In the namespace's first process.
[[noreturn]] void run_init(int report, int lifeline, const std::function<int()>& body) {
    die_with_parent(lifeline);
    // Private first, so that the new /proc is not propagated back to the caller's mounts.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        refuse(report, "making the mounts private");
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        refuse(report, "mounting /proc");
    pid_t runner = fork();
    if (runner < 0) refuse(report, "fork in the namespace");
    if (runner == 0) {
        close(report);
        close(lifeline);
        _exit(body());
    }
    close(report);
    forward_signals_to(runner);
    // Orphans of the namespace become this process's children: reaped here, they never stay zombies that
    // a process list would still show.
    int code = 1;
    while (true) {
        int status = 0;
        pid_t ended = waitpid(-1, &status, 0);
        if (ended == runner) {
            code = exit_code(status);
            break;
        }
        if (ended < 0 && errno != EINTR) break;
    }
    // The namespace ends with its first process: the kernel kills whatever still runs in it.
    _exit(code);
}

// Restores the caller's handling of SIGTERM and SIGINT when the run ends.
class SavedSignals {
public:
    SavedSignals() {
        sigaction(SIGTERM, nullptr, &term_);
        sigaction(SIGINT, nullptr, &interrupt_);
        target_ = forward_to;
    }
    ~SavedSignals() {
        sigaction(SIGTERM, &term_, nullptr);
        sigaction(SIGINT, &interrupt_, nullptr);
        forward_to = target_;
    }
    SavedSignals(const SavedSignals&) = delete;
    SavedSignals& operator=(const SavedSignals&) = delete;

private:
    struct sigaction term_ {};
    struct sigaction interrupt_ {};
    sig_atomic_t target_ = 0;
};

} // namespace

Result<int> run_in_own_pid_namespace(const std::function<int()>& body) {
    const IdMaps maps{fmt::format("{0} {0} 1\n", geteuid()), fmt::format("{0} {0} 1\n", getegid())};
    int report[2], lifeline[2];
    if (pipe2(report, O_CLOEXEC) != 0) return fail("pipe failed");
    if (pipe2(lifeline, O_CLOEXEC) != 0) {
        close(report[0]);
        close(report[1]);
        return fail("pipe failed");
    }
    // What the caller buffered would otherwise be written once more by each forked copy.
    std::fflush(nullptr);
    SavedSignals saved;
    pid_t keeper = fork();
    if (keeper == 0) {
        close(report[0]);
        close(lifeline[1]);
        die_with_parent(lifeline[0]);
        leave_namespaces(report[1], maps);
        pid_t init = fork();
        if (init < 0) refuse(report[1], "fork into the namespace");
        if (init == 0) run_init(report[1], lifeline[0], body);
        close(report[1]);
        forward_signals_to(init);
        _exit(wait_for(init));
    }
    close(report[1]);
    close(lifeline[0]);
    if (keeper < 0) {
        close(report[0]);
        close(lifeline[1]);
        return fail("fork failed");
    }
    forward_signals_to(keeper);

    // The report's writing ends close once the body runs: nothing read means the namespace was made.
    Refusal refusal{};
    ssize_t got;
    while ((got = read(report[0], &refusal, sizeof refusal)) < 0 && errno == EINTR) {
    }
    close(report[0]);
    int code = wait_for(keeper);
    close(lifeline[1]);
    if (got == static_cast<ssize_t>(sizeof refusal))
        return fail(fmt::format("{}: {}", refusal.step, std::strerror(refusal.error)));
    return code;
}

} // namespace tessary::testkit
