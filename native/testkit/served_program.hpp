#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The HTTP library includes <regex>: under -O1 with the address sanitizer g++ 12 reports the regex compiler's
// own moves of its states as maybe uninitialised (GCC bug 105616). The report falls inside the regex headers,
// so it is silenced for them, here where a test including this header takes them in first.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <httplib.h>
#pragma GCC diagnostic pop

#include "program_process.hpp"

namespace tessary::testkit {

// One server-sent event of the program: its name and its data line.
struct ServedEvent {
    std::string name;
    std::string data;
};

// The program in browser mode on a free port of the loopback address, with its event stream read from
// the start; stopped with SIGTERM when the object goes.
class ServedProgram {
public:
    explicit ServedProgram(const std::filesystem::path& home, ProgramProcess::Options options = {});
    ~ServedProgram();
    ServedProgram(const ServedProgram&) = delete;
    ServedProgram& operator=(const ServedProgram&) = delete;

    // What kept the program from serving, when it did not.
    const std::optional<std::string>& error() const { return error_; }
    ProgramProcess& program() { return program_; }

    // Calls a command with a JSON body and waits for the answer (at most five minutes).
    httplib::Result call(const std::string& command, const std::string& body);

    // The events received so far (the log's own records left out), after the given name has arrived last
    // or the patience has run out.
    std::vector<ServedEvent> events_until(std::string_view last, std::chrono::seconds patience);
    std::vector<ServedEvent> parsed();
    // How often the raw event stream so far holds the text (such as "event: load-progress\ndata:
    // {\"phase\":\"stats\""): a cheap look for a test that acts the moment an event arrives.
    std::size_t received(std::string_view text);

private:
    ProgramProcess program_;
    std::optional<std::string> error_;
    int port_ = 0;
    std::string token_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string stream_;
};

} // namespace tessary::testkit
