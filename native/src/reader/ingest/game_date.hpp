#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/managed_state.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/memory.hpp"

// The game's current date, read from the running game's memory, and the players' ages by that date.
// Dates are packed as (year << 17) | (day of year << 8).
namespace tessary::reader {

// Where the last signature scan found the date: an offset into game_plugin.dll of one game process.
struct GameDateLocation {
    bool valid = false;
    std::uint64_t module_base = 0;
    std::uint32_t pid = 0;
    std::uint64_t offset = 0;
    bool operator==(const GameDateLocation&) const = default;
};

// The one process-wide record of that location. Never cleared; a newer find overwrites it. A poisoned
// lock only skips the cache.
app::Managed<GameDateLocation>& game_date_cache();

// The game code that loads the date: movzx eax, word [rip+disp32] followed by xor ax, [r15+...]. The
// 32-bit displacement sits at bytes 3..6 and the target lies 7 bytes past the instruction's start plus it.
inline constexpr std::uint8_t GAME_DATE_SIGNATURE[] = {0x0F, 0xB7, 0x05, 0, 0, 0, 0, 0x66, 0x41, 0x33, 0x87};
inline constexpr std::size_t GAME_DATE_SIGNATURE_SIZE = sizeof(GAME_DATE_SIGNATURE);
// The signature scan reads regions in chunks of this size, each read a signature's length (less one) longer
// so that an instruction across a chunk edge is still seen whole.
inline constexpr std::uint64_t GAME_DATE_CHUNK = 0x400000;
inline constexpr std::uint64_t GAME_DATE_MIN_REGION = 4096;
// The first link of the world clock's pointer chain, from the module base, and the offsets after it.
inline constexpr std::uint64_t WORLD_CLOCK_ROOT = 0x4E35F40;
inline constexpr std::uint64_t WORLD_CLOCK_LINKS[] = {0x448, 0x90, 0x330, 0x7C0};
inline constexpr std::uint64_t WORLD_CLOCK_DATE = 8;

inline constexpr std::int64_t pack_game_date(std::int64_t year, std::int64_t day) {
    return (year << 17) | (day << 8);
}

// The 4 bytes the game stores at the scanned location: the day of the year in byte 0 and bit 0 of byte
// 1, the year as a little-endian 16-bit value in bytes 2..3. Nothing unless the year lies in
// [save_year - 1, save_year + 3] and the day in 1..366.
std::optional<std::int64_t> decode_scanned_date(const std::uint8_t* bytes, std::int32_t save_year);

struct FoundGameDate {
    std::uint64_t address = 0;
    std::int64_t packed = 0;
    bool operator==(const FoundGameDate&) const = default;
};

struct AddressWindow {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
};

// Finds the date through the loading instruction, in every region (clipped to the window when one is
// given) of at least 4096 bytes.
std::optional<FoundGameDate> scan_game_date(const MemorySource& memory, std::int32_t save_year,
                                            std::optional<AddressWindow> window);

// The date through the world clock's pointer chain from the module base; any year 2020..2200.
std::optional<std::int64_t> world_clock_date(const MemorySource& memory, std::uint64_t module_base);

// game_plugin.dll among the source's modules.
std::optional<ModuleEntry> plugin_module_of_source(const MemorySource& memory);

// The scan inside game_plugin.dll, then over everything; remembers a location inside the module in the
// cache (for this process and module base).
std::optional<std::int64_t> scan_game_date_cached(const MemorySource& memory, std::int32_t save_year,
                                                  std::optional<std::uint64_t> module_base);

// The game's current date. Without the cached location (a full read): the scan, then the world clock.
// With it (a quick refresh): the remembered location when it is for this process and module base, then
// the world clock, then the scan.
std::optional<std::int64_t> resolve_game_date(const MemorySource& memory,
                                              std::optional<std::uint64_t> module_base,
                                              std::int32_t save_year, bool use_cached_location);

// Sets every player's age from his birth year and day by the game date: the years since the birth year,
// less one before the birthday. Players without a birth year, or born after the game year, keep theirs.
// A date outside the years 2024..2200 changes nothing. Gives the rows changed.
Result<std::int64_t> recompute_ages(db::Connection& connection, std::int64_t game_date);

// The same for the listed players only (all of them without a list), one statement per player without
// a transaction; the first error ends it.
Result<std::int64_t> recompute_ages_scoped(db::Connection& connection, std::int64_t game_date,
                                           const std::optional<std::vector<std::int64_t>>& uids);

} // namespace tessary::reader
