#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace tessary::testkit {

// The built program, run with its data under a temporary home and its standard output collected.
class ProgramProcess {
public:
    struct Options {
        std::vector<std::string> args;
        // The X display to show windows on; none hides any display of the test's own environment.
        std::optional<std::string> display;
        // Another file to run than program_path().
        std::optional<std::filesystem::path> program;
        // Variables ("NAME=value") added to the environment.
        std::vector<std::string> environment;
        // Whether the standard error stream joins the collected output (else it stays the caller's).
        bool collect_stderr = false;
    };

    ProgramProcess(const std::filesystem::path& home, Options options);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    // TESSARY_PROGRAM when set, else the program built beside the running test.
    static std::filesystem::path program_path();

    std::string output() const;
    bool printed(std::string_view text) const { return output().find(text) != std::string::npos; }
    // Whether the output holds the text, waiting for it: the program's lines reach us a moment after it
    // wrote them, so a line logged around an answer may not be here yet when the answer is.
    bool printed_within(std::string_view text, std::chrono::seconds patience = std::chrono::seconds(10));
    // The first count lines of the output (each with its line break), waiting for them; fewer when the
    // program ends or the patience runs out first.
    std::vector<std::string> wait_for_lines(std::size_t count,
                                            std::chrono::seconds patience = std::chrono::seconds(30));
    // The exit status, or minus the signal that ended it; nothing when it still runs after the patience.
    std::optional<int> wait_for_exit(std::chrono::seconds patience = std::chrono::seconds(30));
    void signal_to(int number);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::condition_variable grew_;
    std::string output_;
    bool output_closed_ = false;
};

// The argument list of an exec call: pointers into the strings, ended by a null pointer. The strings must
// outlive the list.
std::vector<char*> c_strings(std::vector<std::string>& strings);

} // namespace tessary::testkit
