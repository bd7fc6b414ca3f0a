/*
 * Admits one read of the game at a time across the process. enter_read records the read's name
 * under a mutex and hands out a ticket, whose destructor clears the name again.
 */
#include "loadgame/read_gate.hpp"

#include <mutex>
#include <optional>

#include <fmt/format.h>

namespace tessary::loadgame {

namespace {

struct Gate {
    std::mutex mutex;
    // The name of the read in progress; empty while the gate is open.
    std::optional<std::string> running;
};

Gate& gate() {
    static Gate instance;
    return instance;
}

} // namespace

ReadTicket::~ReadTicket() {
    // A ticket that does not hold the gate must not clear a name that may belong to another read.
    if (!held_) return;
    std::lock_guard lock(gate().mutex);
    gate().running.reset();
}

Result<ReadTicket> enter_read(std::string_view read) {
    std::lock_guard lock(gate().mutex);
    // Refuses at once instead of waiting for the other read to end.
    if (gate().running) return fail(read_in_progress_text(*gate().running));
    gate().running = std::string(read);
    return ReadTicket();
}

std::string read_in_progress_text(std::string_view running) {
    return fmt::format("A read of the game is already in progress ({}); try again when it has finished.",
                       running);
}

} // namespace tessary::loadgame
