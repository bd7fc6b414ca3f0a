/*
 * Starts the program as a local server, takes port and token from its first output line, and keeps
 * one thread appending the raw event stream to a string. Commands go over connections of their
 * own, while the polling methods parse or search that string under the mutex the thread also
 * takes. Without a serving line the constructor stops early, with the error set and no thread
 * started, so error() has to be looked at before a call.
 */
#include "served_program.hpp"

#include <csignal>
#include <regex>

namespace tessary::testkit {

ServedProgram::ServedProgram(const std::filesystem::path& home, ProgramProcess::Options options)
    : program_(home, [&] {
          // Port 0 lets the system choose a free port, so the real one is known only from the
          // printed line.
          options.args = {"--serve", "127.0.0.1:0"};
          options.display = std::nullopt;
          return std::move(options);
      }()) {
    auto lines = program_.wait_for_lines(1);
    std::smatch match;
    static const std::regex serving(R"(serving http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{32}))");
    if (lines.empty() || !std::regex_search(lines[0], match, serving)) {
        error_ = "no serving line: " + program_.output();
        return;
    }
    port_ = std::stoi(match[1]);
    token_ = match[2];
    // Started here in the body, when the members exist and port and token are set, since the
    // thread reads those two without the lock.
    reader_ = std::thread([this] {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(std::chrono::seconds(300));
        client.Get(("/events?token=" + token_).c_str(), [this](const char* data, size_t size) {
            std::lock_guard lock(mutex_);
            stream_.append(data, size);
            return !stop_;
        });
    });
    // The stream subscribes when it opens and then sends a keep-alive comment at once: a call made before
    // that would lose its first events.
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(mutex_);
            if (!stream_.empty()) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ServedProgram::~ServedProgram() {
    stop_ = true;
    program_.signal_to(SIGTERM);
    program_.wait_for_exit(std::chrono::seconds(10));
    // The stream closes when the program ends, so the join comes after the signal; after a failed
    // start there is no thread to join.
    if (reader_.joinable()) reader_.join();
}

httplib::Result ServedProgram::call(const std::string& command, const std::string& body) {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(std::chrono::seconds(300));
    return client.Post(("/ipc/" + command).c_str(), {{"Authorization", "Bearer " + token_}}, body,
                       "application/json");
}

std::vector<ServedEvent> ServedProgram::events_until(std::string_view last, std::chrono::seconds patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto events = parsed();
        // Only the newest event counts: if another one follows the awaited name between two looks,
        // the wait goes on.
        bool arrived = !events.empty() && events.back().name == last;
        if (arrived || std::chrono::steady_clock::now() > deadline) return events;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::size_t ServedProgram::received(std::string_view text) {
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (auto at = stream_.find(text); at != std::string::npos; at = stream_.find(text, at + text.size()))
        ++count;
    return count;
}

std::vector<ServedEvent> ServedProgram::parsed() {
    std::lock_guard lock(mutex_);
    std::vector<ServedEvent> events;
    // A block still lacking its blank line does not match, so a half-received event is left for a
    // later call.
    static const std::regex block(R"(event: ([^\n]*)\ndata: ([^\n]*)\n\n)");
    for (std::sregex_iterator it(stream_.begin(), stream_.end(), block), end; it != end; ++it) {
        if ((*it)[1].str().starts_with("log://")) continue;
        events.push_back({(*it)[1], (*it)[2]});
    }
    return events;
}

} // namespace tessary::testkit
