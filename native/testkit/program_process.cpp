/*
 * Runs the program as a child process in an environment rooted at a given home, and lets a test
 * watch its output and its end. The constructor forks and starts a thread that appends whatever
 * arrives on the pipe to output_ under mutex_, waking the waiting methods through grew_. The exit
 * is tracked separately: wait_for_exit reaps the child and keeps its status, and exited_ then
 * stops the destructor and signal_to from using the pid.
 */
#include "program_process.hpp"

#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace tessary::testkit {

// The pointers lead into the given strings, which must outlive them and stay unchanged. The
// closing null is how execve finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::filesystem::path ProgramProcess::program_path() {
    if (const char* named = std::getenv("TESSARY_PROGRAM")) return named;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tessary";
}

ProgramProcess::ProgramProcess(const std::filesystem::path& home, Options options) {
    std::string path = options.program ? options.program->string() : program_path().string();
    std::filesystem::create_directories(home / "runtime");
    // The XDG convention wants the runtime directory open to its owner alone, whatever the umask
    // left on it.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    std::vector<std::string> environment{"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                         "XDG_CACHE_HOME=" + (home / "cache").string(),
                                         "XDG_CONFIG_HOME=" + (home / "config").string(),
                                         "XDG_RUNTIME_DIR=" + (home / "runtime").string()};
    if (options.display) environment.push_back("DISPLAY=" + *options.display);
    environment.insert(environment.end(), options.environment.begin(), options.environment.end());
    // The page checks for updates at start: unless the test names its own update service, the program asks
    // a closed port on this machine, so no test reaches off it. The first of two same-named variables wins.
    environment.emplace_back(
        "TESSARY_UPDATE_ENDPOINT=http://127.0.0.1:9/updates/{{target}}/{{arch}}/{{current_version}}");
    // The inherited variables come last, so one that the test also sets loses to the test's value.
    // Those naming the real home, display or session bus are left out altogether, so that without
    // options.display the child gets no DISPLAY from here.
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_") &&
            !variable.starts_with("DISPLAY=") && !variable.starts_with("WAYLAND_DISPLAY=") &&
            !variable.starts_with("DBUS_SESSION_BUS_ADDRESS="))
            environment.emplace_back(variable);
    }
    std::vector<std::string> args{path};
    args.insert(args.end(), options.args.begin(), options.args.end());
    // Everything the child needs is made before fork: between fork and exec only async-signal-safe
    // calls are allowed in a process with threads.
    auto envp = c_strings(environment);
    auto argv = c_strings(args);
    const bool with_errors = options.with_errors;
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (with_errors) dup2(out[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        // A test run in the background inherits SIGINT ignored; the program must see it.
        signal(SIGINT, SIG_DFL);
        execve(path.c_str(), argv.data(), envp.data());
        // Reached only when execve fails, which a test then sees as exit status 127. _exit skips
        // the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // The reader sees the end of the output only when no write end is open, so the parent must
    // give up its own copy.
    close(out[1]);
    reader_ = std::thread([this, fd = out[0]] {
        char buffer[4096];
        ssize_t n;
        // The read blocks without holding the lock, so output() and the waiting methods can get in
        // while the program is silent.
        while ((n = read(fd, buffer, sizeof buffer)) > 0) {
            std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(n));
            grew_.notify_all();
        }
        close(fd);
        std::lock_guard lock(mutex_);
        output_closed_ = true;
        grew_.notify_all();
    });
}

ProgramProcess::~ProgramProcess() {
    // The child is ended before the join, since the reader thread runs until the pipe closes.
    // waitpid clears the zombie the killed child would leave.
    if (!exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    reader_.join();
}

std::string ProgramProcess::output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

std::vector<std::string> ProgramProcess::wait_for_lines(std::size_t count, std::chrono::seconds patience) {
    // Must run with mutex_ held. Lines keep their newline and an unfinished last one is left out:
    // "a\nb\nc" gives "a\n" and "b\n".
    auto complete_lines = [this] {
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (auto end = output_.find('\n'); end != std::string::npos; end = output_.find('\n', start)) {
            lines.push_back(output_.substr(start, end + 1 - start));
            start = end + 1;
        }
        return lines;
    };
    std::unique_lock lock(mutex_);
    // Closed output ends the wait early because no more lines can come; the caller then gets fewer
    // than count, as it does when patience runs out.
    grew_.wait_for(lock, patience, [&] { return output_closed_ || complete_lines().size() >= count; });
    auto lines = complete_lines();
    if (lines.size() > count) lines.resize(count);
    return lines;
}

bool ProgramProcess::printed_within(std::string_view text, std::chrono::seconds patience) {
    std::unique_lock lock(mutex_);
    // The wait also succeeds when the output closes, so the text is looked for once more to tell
    // the two apart.
    return grew_.wait_for(lock, patience, [&] {
        return output_.find(text) != std::string::npos || output_closed_;
    }) && output_.find(text) != std::string::npos;
}

std::optional<int> ProgramProcess::wait_for_exit(std::chrono::seconds patience) {
    // Reaped already: its status is kept, and the pid may belong to another process by now.
    if (exited_) return exit_status_;
    auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, hence the polling. Running out of
    // patience leaves the child alone, and the call can be repeated.
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    exited_ = true;
    // A normal exit gives its code, 0 or above, and death by a signal the negated number: SIGKILL
    // gives -9.
    exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return exit_status_;
}

void ProgramProcess::signal_to(int number) {
    if (!exited_) kill(pid_, number);
}

} // namespace tessary::testkit
