#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

// One read of the game at a time. A full read, a quick refresh and a read into the provisional database
// each write a save database for seconds to minutes; a second one started meanwhile would only wait on
// the first one's database locks and fail with SQLite's "database is locked". So each read holds the gate
// while it runs, and another asked for in that time is refused at once, naming the read that runs.
// Searches and other commands never pass the gate.
namespace tessary::loadgame {

// The right to run a read, held until the ticket goes.
class ReadTicket {
public:
    ReadTicket(ReadTicket&& other) noexcept : held_(other.held_) { other.held_ = false; }
    ReadTicket& operator=(ReadTicket&&) = delete;
    ReadTicket(const ReadTicket&) = delete;
    ReadTicket& operator=(const ReadTicket&) = delete;
    ~ReadTicket();

private:
    friend Result<ReadTicket> enter_read(std::string_view read);
    ReadTicket() : held_(true) {}
    bool held_;
};

// Takes the gate for the read (its command's name), or answers read_in_progress_text of the read that
// holds it.
Result<ReadTicket> enter_read(std::string_view read);

// "A read of the game is already in progress (load_game); try again when it has finished."
std::string read_in_progress_text(std::string_view running);

} // namespace tessary::loadgame
