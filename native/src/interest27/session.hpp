#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "compat/gate_context.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/save_meta.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/read_key.hpp"
#include "reader/memory.hpp"

// What a transfer verdict needs before its first read of the game, checked in a fixed order so that the
// first condition that fails names the refusal: an open save of an FM27 career with its managed club and
// game date, the game running in the process the last full read came from, a build profile for its module,
// and today in the game still the read's game date. Every refusal is "interest27." and a code.
namespace tessary::interest27 {

inline constexpr std::string_view ERROR_PREFIX = "interest27.";
inline constexpr std::string_view CODE_NO_SAVE = "noSave";
inline constexpr std::string_view CODE_NOT_FM27 = "notFm27";
inline constexpr std::string_view CODE_NO_CLUB = "noClub";
inline constexpr std::string_view CODE_NO_DATE = "noDate";
inline constexpr std::string_view CODE_NO_GAME = "noGame";
inline constexpr std::string_view CODE_PROCESS_CHANGED = "processChanged";
inline constexpr std::string_view CODE_DATE_CHANGED = "dateChanged";
inline constexpr std::string_view CODE_BUSY = "busy";

// "interest27." followed by the code.
std::string interest_error(std::string_view code);

// The newest read of the open save as the verdicts see it.
struct SaveFacts {
    ReadKey key;
    std::optional<db::FmProcess> process; // the game process of the last full read
};

// The save's part of the conditions, in order: "notFm27", "noClub", "noDate" (the caller answers "noSave"
// when no save is open).
Result<SaveFacts> read_save_facts(db::Connection& connection);

// The game's part: the running game, its memory and module, and the build profile chosen for the module.
struct GameSession {
    std::uint32_t pid = 0;
    std::unique_ptr<reader::MemorySource> memory;
    std::uint64_t module_base = 0;
    const native::BuildProfile* profile = nullptr;
};

// In order: "noGame" (no game process, or none with the game module), "processChanged" (another process
// than the last full read's), then the profile run's "buildUnsupported" or "experimentalOff".
Result<GameSession> open_game_session(const SaveFacts& facts, bool experimental,
                                      compat::EnvReader env = compat::process_env);

// Today as the game holds it, on a thread whose active profile is the session's: "dateChanged" when it is
// not the read's game date (or cannot be read).
Result<native::GameDate> check_game_today(const GameSession& session, const SaveFacts& facts);

// The packed form of a game date: (year << 17) | (day of the year << 8).
std::int64_t packed_game_date(const native::GameDate& date);

} // namespace tessary::interest27
