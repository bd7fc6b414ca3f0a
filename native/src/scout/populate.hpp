#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/managed_states.hpp"
#include "compat/preflight.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"

// Reading the manager's scouting knowledge out of the running game into the open save on request.
namespace tessary::scout {

inline constexpr std::string_view POPULATE_LABEL = "scout_populate";

// What storing the knowledge needs of the running game; the live one reads the real process, tests
// stand in a fake.
class GameAccess {
public:
    virtual ~GameAccess() = default;
    virtual std::optional<std::uint32_t> find_game() = 0;
    virtual compat::PreflightOutcome preflight(std::uint32_t pid, std::string_view label) = 0;
    virtual Result<std::unique_ptr<reader::MemorySource>> open_process(std::uint32_t pid) = 0;
    virtual std::vector<reader::NativePlayer> read_players(const reader::MemorySource& memory) = 0;
    virtual VoidResult contract_gate(std::uint32_t pid, std::string_view version_text,
                                     const compat::PreflightAccepted& preflight,
                                     const std::vector<reader::NativePlayer>& players,
                                     const reader::MemorySource& memory, std::string_view label) = 0;
};

// The running game through the process layer.
GameAccess& live_game_access();

// Seconds since 1970-01-01 00:00:00 UTC, by the system clock unless a test gives its own.
using UnixClock = std::function<std::int64_t()>;
std::int64_t system_unix_seconds();

// The writing half of scout_populate: checks the career's edition again, stores the knowledge and
// stamps scout_meta; gives the number of the save's players updated.
Result<std::uint32_t> populate_scout_knowledge(db::Connection& connection, app::Edition running,
                                               const reader::MemorySource& memory,
                                               const UnixClock& clock = system_unix_seconds);

// Reads the knowledge out of the running game into the open save. The save lock is released while the
// game is read; the open save and its edition are checked again before anything is written.
Result<std::uint32_t> scout_populate(app::SaveDb& save_db, GameAccess& game = live_game_access(),
                                     const UnixClock& clock = system_unix_seconds);

} // namespace tessary::scout
