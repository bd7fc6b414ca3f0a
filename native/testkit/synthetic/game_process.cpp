/*
 * Runs the synthetic game as a child process and talks to it over two pipes, one line out and one
 * line back. Starting builds the arguments, forks, execs and hands out the object only once the
 * child's ready line has come; the requests then share one send-and-read step. Answers carry
 * nothing that ties them to a question, so requests must take turns. The destructor ends the
 * child, also when starting fails halfway.
 */
#include "synthetic/game_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include "program_process.hpp"

namespace tessary::testkit::synthetic {

namespace fs = std::filesystem;

namespace {

// One line of the program's output without its newline, read a byte at a time so nothing of the next
// line is taken; the error holds what came before the patience ran out or the output ended.
Result<std::string> read_line(int fd, std::chrono::seconds patience) {
    std::string output;
    // The deadline is fixed once, so neither interrupted calls nor a slow trickle of bytes can
    // stretch the wait beyond the patience.
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return fail(output);
        pollfd wait{fd, POLLIN, 0};
        int polled = poll(&wait, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return fail(output);
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // A count of 0 is the end of the output, which comes when the child has exited.
        if (n <= 0) return fail(output);
        if (c == '\n') return output;
        output.push_back(c);
    }
}

} // namespace

fs::path SyntheticGame::program_path() {
    // A variable set to an empty text counts as unset.
    if (const char* named = std::getenv("TESSARY_SYNTHETIC_GAME"); named && *named) return named;
    return fs::read_symlink("/proc/self/exe").parent_path() / "synthetic_game";
}

fs::path SyntheticGame::plugin_path() const {
    return install_dir_ / "fm_Data" / "Plugins" / "x86_64" / std::string(MODULE_NAME);
}

Result<std::unique_ptr<SyntheticGame>> SyntheticGame::start(Options options) {
    // The private constructor rules out make_unique. Owning the object from here on means each
    // early return below runs the destructor on whatever has been set so far.
    std::unique_ptr<SyntheticGame> game(new SyntheticGame());
    if (options.home) {
        game->home_ = *options.home;
    } else {
        game->own_home_ = std::make_unique<TempDir>();
        game->home_ = game->own_home_->path();
    }
    game->install_dir_ = options.install_dir.value_or(game->home_ / ".steam" / "steam" / "steamapps" /
                                                      "common" / "Football Manager 26");
    auto program = program_path();
    if (!fs::exists(program)) return fail(fmt::format("no synthetic game program at {}", program.string()));

    std::vector<std::string> args{program.string(),
                                  "--install-dir",
                                  game->install_dir_.string(),
                                  "--seed",
                                  std::to_string(options.seed),
                                  "--players",
                                  std::to_string(options.players),
                                  "--edition",
                                  options.edition == Edition::Fm27 ? "fm27" : "fm26"};
    if (options.version) args.insert(args.end(), {"--version", *options.version});
    if (options.product_version) args.insert(args.end(), {"--product-version", *options.product_version});
    if (options.no_product_version) args.push_back("--no-product-version");
    if (!options.seed_player) args.push_back("--no-seed-player");
    if (options.corruption)
        args.insert(args.end(), {"--corrupt", std::to_string(options.corruption->seed),
                                 fmt::format("{}", options.corruption->rate)});
    // Everything the child needs is made before fork: between fork and exec only async-signal-safe calls
    // are allowed in a process with threads.
    auto argv = c_strings(args);
    int in[2], out[2];
    // Without close-on-exec the child would keep its own copy of the write end of its input and
    // never see that input end. The copies dup2 makes lack the flag, so they survive the exec.
    if (pipe2(in, O_CLOEXEC) != 0) return fail("pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return fail("pipe failed");
    }
    game->pid_ = fork();
    if (game->pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        // An ignored signal stays ignored across exec, so both are put back to their defaults.
        signal(SIGINT, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    close(in[0]);
    // While the parent held this write end, a dead child would not show as the end of output, and
    // read_line would wait out its patience.
    close(out[1]);
    game->stdin_ = in[1];
    if (game->pid_ < 0) {
        close(out[0]);
        return fail("fork failed");
    }

    game->stdout_ = out[0];
    game->patience_ = options.patience;
    auto line = read_line(game->stdout_, options.patience);
    // Exec keeps the process id, so a child forked as 4242 must print "ready 4242".
    const auto expected = fmt::format("ready {}", game->pid_);
    if (!line || *line != expected)
        return fail(fmt::format("the synthetic game did not report ready; it printed \"{}\"",
                                line ? *line : line.error()));
    return game;
}

Result<std::string> SyntheticGame::ask(const std::string& line) {
    std::string text = line + "\n";
    std::size_t sent = 0;
    // A pipe may take only part of the text, so sending goes on from the first unsent byte.
    while (sent < text.size()) {
        ssize_t n = write(stdin_, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(fmt::format("cannot send \"{}\" to the synthetic game", line));
        sent += static_cast<std::size_t>(n);
    }
    return read_line(stdout_, patience_);
}

Result<void> SyntheticGame::age_players(std::size_t count) {
    auto answer = TRY(ask(fmt::format("age {}", count)));
    if (answer != "done") return fail(fmt::format("the synthetic game answered \"{}\" to age", answer));
    return {};
}

Result<void> SyntheticGame::advance_days(std::uint16_t days) {
    auto answer = TRY(ask(fmt::format("days {}", days)));
    if (answer != "done") return fail(fmt::format("the synthetic game answered \"{}\" to days", answer));
    return {};
}

SyntheticGame::~SyntheticGame() {
    if (stdin_ >= 0) close(stdin_);
    if (stdout_ >= 0) close(stdout_);
    // The id is still -1 when starting failed before or at the fork, and kill with -1 would signal
    // every process the user may signal.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Reaping leaves no zombie, and it comes before the members, the temporary home among
        // them, are destroyed.
        waitpid(pid_, nullptr, 0);
    }
}

} // namespace tessary::testkit::synthetic
