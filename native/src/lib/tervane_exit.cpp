/*
 * Ends a child process in stages: a written request, a bounded wait that polls for its exit, then
 * SIGKILL and a blocking wait that reaps it. The state's slot is emptied first, so a second call
 * finds nothing to stop.
 */
#include "lib/tervane_exit.hpp"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tessary::lib {

namespace {

enum class Ended { Yes, No, Unknown };

// Asking also reaps: after Yes the pid is spent and must not be signalled or waited for again. A
// failed waitpid gives Unknown.
Ended has_ended(int pid) {
    int status = 0;
    pid_t answer = waitpid(pid, &status, WNOHANG);
    if (answer == pid) return Ended::Yes;
    if (answer == 0) return Ended::No;
    return Ended::Unknown;
}

} // namespace

void stop_tervane_gracefully(const app::TervaneProcess& process, int pauses) {
    if (process.stdin_fd >= 0) {
        // A mod that has already closed its end must not end this program with SIGPIPE.
        struct sigaction ignore {
        }, previous{};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        constexpr char STOP[] = "stop\n";
        ssize_t written = 0;
        // A write may take fewer bytes than offered, so the loop goes on with the unsent rest; the
        // terminating NUL is left out.
        while (written < static_cast<ssize_t>(sizeof STOP - 1)) {
            ssize_t n = write(process.stdin_fd, STOP + written, sizeof STOP - 1 - written);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            written += n;
        }
        sigaction(SIGPIPE, &previous, nullptr);
        close(process.stdin_fd);
    }
    if (process.pid <= 0) return;
    for (int pause = 0;; ++pause) {
        auto ended = has_ended(process.pid);
        if (ended == Ended::Yes) return;
        // With 30 pauses this looks 31 times and sleeps 30 times.
        if (ended == Ended::Unknown || pause == pauses) break;
        std::this_thread::sleep_for(TERVANE_STOP_PAUSE);
    }
    kill(process.pid, SIGKILL);
    int status = 0;
    while (waitpid(process.pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void stop_tervane_on_exit(app::TervaneState& state) {
    auto guard = state.lock();
    if (!guard) return;
    auto process = std::exchange(**guard, std::nullopt);
    if (process) stop_tervane_gracefully(*process, TERVANE_STOP_PAUSES);
}

} // namespace tessary::lib
