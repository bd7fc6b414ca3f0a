/*
 * Finds the running game's date in its memory and works out player ages from it. There are three
 * routes to the date: a scan for the instruction that loads it, the location an earlier scan left
 * in the process-wide cache, and a pointer chain from the module base. The resolver picks their
 * order, and a successful scan refreshes the cache that later quick refreshes read. All routes
 * give the same packed form, which the age functions split back into year and day.
 */
#include "reader/ingest/game_date.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "loadgame/plugin_module.hpp"

namespace tessary::reader {

namespace {

// Packed dates compare as plain integers because the year sits above the day: 2024 << 17 is
// 0x0FD00000. The age limit is the stricter one, so a clock date in 2021 is accepted as a date but
// changes no ages.
constexpr std::int64_t MIN_AGE_DATE = 0x0FD00000;   // day 0 of 2024
constexpr std::int64_t MIN_CLOCK_DATE = 0x0FC80000; // day 0 of 2020
constexpr std::int64_t MAX_DATE = 0x1131FFFF;       // the end of 2200

// Born on day 200 of 2000, a player is 23 on day 150 of 2024 and 24 from day 200 on. Without a
// birth day nothing is taken off.
constexpr std::string_view SQL_RECOMPUTE_AGES =
    "UPDATE player SET age = (?1 - dob_year) - (CASE WHEN dob_doy IS NOT NULL AND ?2 < dob_doy THEN 1 ELSE 0 "
    "END) "
    "WHERE dob_year IS NOT NULL AND dob_year > 0 AND ?1 >= dob_year";
// The same formula for one player; the two must change together, or full and scoped runs would
// give different ages.
constexpr std::string_view SQL_RECOMPUTE_AGE_OF =
    "UPDATE player SET age = (?1 - dob_year) - (CASE WHEN dob_doy IS NOT NULL AND ?2 < dob_doy THEN 1 ELSE 0 "
    "END) "
    "WHERE uid = ?3 AND dob_year IS NOT NULL AND dob_year > 0 AND ?1 >= dob_year";

// Nothing when the sum would wrap; the test subtracts, so it cannot overflow itself.
std::optional<std::uint64_t> offset_address(std::uint64_t base, std::uint64_t offset) {
    if (base > std::numeric_limits<std::uint64_t>::max() - offset) return std::nullopt;
    return base + offset;
}

// Exactly `size` bytes, or nothing.
bool read_exact(const MemorySource& memory, std::uint64_t address, std::uint8_t* out, std::size_t size) {
    auto bytes = memory.read(address, size);
    if (!bytes || bytes->size() < size) return false;
    std::memcpy(out, bytes->data(), size);
    return true;
}

std::optional<std::uint64_t> read_u64(const MemorySource& memory, std::uint64_t address) {
    std::uint8_t b[8];
    if (!read_exact(memory, address, b, 8)) return std::nullopt;
    std::uint64_t value = 0;
    // Little-endian, built from the highest byte down: 10 20 followed by six zero bytes gives
    // 0x2010.
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | b[i];
    return value;
}

std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    // Added in 64 bits, since overflow of a signed 32-bit sum is undefined.
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Compares the fixed bytes and skips 3 to 6, the displacement. The caller must have all 11 bytes
// in reach.
bool signature_at(const std::uint8_t* p) {
    return p[0] == 0x0F && p[1] == 0xB7 && p[2] == 0x05 && p[7] == 0x66 && p[8] == 0x41 && p[9] == 0x33 &&
           p[10] == 0x87;
}

std::optional<FoundGameDate> scan_chunk(const MemorySource& memory, std::uint64_t chunk_address,
                                        const Bytes& chunk, std::int32_t save_year) {
    // Without this the unsigned subtraction below would wrap.
    if (chunk.size() < GAME_DATE_SIGNATURE_SIZE) return std::nullopt;
    const std::uint8_t* data = chunk.data();
    const std::size_t last = chunk.size() - GAME_DATE_SIGNATURE_SIZE;
    for (std::size_t j = 0; j <= last;) {
        // Jumps to the next possible first byte; the search stops at the last start that still
        // leaves room for a whole signature.
        const void* hit = std::memchr(data + j, 0x0F, last - j + 1);
        if (hit == nullptr) break;
        j = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
        if (signature_at(data + j)) {
            std::int32_t displacement;
            // Copied rather than cast, as the four bytes may be unaligned. The value is signed, so
            // the target can lie before the instruction.
            std::memcpy(&displacement, data + j + 3, 4);
            // chunk + j + 7 + displacement, without wrapping either way.
            auto next = offset_address(chunk_address, j + 7);
            std::optional<std::uint64_t> target;
            if (next) {
                // With next at 0x1017, a displacement of 0x20 gives 0x1037 and one of -0x20 gives
                // 0xFF7. The negation is done in 64 bits because the lowest 32-bit value has no
                // positive counterpart there.
                if (displacement >= 0)
                    target = offset_address(*next, static_cast<std::uint64_t>(displacement));
                else if (*next >= static_cast<std::uint64_t>(-static_cast<std::int64_t>(displacement)))
                    target = *next - static_cast<std::uint64_t>(-static_cast<std::int64_t>(displacement));
            }
            std::uint8_t date[4];
            // The byte pattern alone proves little, so a match counts only if its target decodes
            // to a plausible date; otherwise the search goes on one byte further.
            if (target && read_exact(memory, *target, date, 4))
                if (auto packed = decode_scanned_date(date, save_year))
                    return FoundGameDate{*target, *packed};
        }
        ++j;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> pid_of(const MemorySource& memory) {
    std::uint32_t pid = memory.pid();
    if (pid == 0) return std::nullopt;
    return pid;
}

} // namespace

app::Managed<GameDateLocation>& game_date_cache() {
    static app::Managed<GameDateLocation> GAME_DATE_CACHE;
    return GAME_DATE_CACHE;
}

std::optional<std::int64_t> decode_scanned_date(const std::uint8_t* bytes, std::int32_t save_year) {
    // For 2C 01 E8 07 the day is 0x12C, or 300, and the year 0x07E8, or 2024, which packs to
    // 0x0FD12C00. The other bits of byte 1 are ignored.
    const std::int64_t day = bytes[0] | ((bytes[1] & 1) << 8);
    const std::int64_t year = bytes[2] | (bytes[3] << 8);
    const std::int64_t lowest = saturating_add(save_year, -1);
    const std::int64_t highest = saturating_add(save_year, 3);
    if (year < lowest || year > highest || day < 1 || day > 366) return std::nullopt;
    return pack_game_date(year, day);
}

std::optional<FoundGameDate> scan_game_date(const MemorySource& memory, std::int32_t save_year,
                                            std::optional<AddressWindow> window) {
    for (auto region : memory.all_regions()) {
        std::uint64_t start = region.base;
        // An end that would wrap is held at the highest address, so the length below stays valid.
        std::uint64_t end =
            offset_address(region.base, region.size).value_or(std::numeric_limits<std::uint64_t>::max());
        if (window) {
            std::uint64_t window_end = offset_address(window->base, window->size)
                                           .value_or(std::numeric_limits<std::uint64_t>::max());
            start = std::max(start, window->base);
            end = std::min(end, window_end);
            if (start >= end) continue;
        }
        const std::uint64_t length = end - start;
        // Measured after clipping, so a large region that only grazes the window is passed over.
        if (length < GAME_DATE_MIN_REGION) continue;
        for (std::uint64_t offset = 0; offset < length; offset += GAME_DATE_CHUNK) {
            std::uint64_t want =
                std::min<std::uint64_t>(GAME_DATE_CHUNK + GAME_DATE_SIGNATURE_SIZE, length - offset);
            auto chunk = memory.read(start + offset, want);
            // An unreadable or short chunk is skipped whole, and the scan carries on with the
            // next.
            if (!chunk || chunk->size() < want) continue;
            if (auto found = scan_chunk(memory, start + offset, *chunk, save_year)) return found;
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> world_clock_date(const MemorySource& memory, std::uint64_t module_base) {
    auto at = offset_address(module_base, WORLD_CLOCK_ROOT);
    if (!at) return std::nullopt;
    auto link = read_u64(memory, *at);
    // Each value read is the address the next offset is added to; a failed read or a wrapping sum
    // ends the walk with nothing.
    for (auto offset : WORLD_CLOCK_LINKS) {
        if (!link) return std::nullopt;
        auto next = offset_address(*link, offset);
        if (!next) return std::nullopt;
        link = read_u64(memory, *next);
    }
    if (!link) return std::nullopt;
    auto date_at = offset_address(*link, WORLD_CLOCK_DATE);
    std::uint8_t b[4];
    if (!date_at || !read_exact(memory, *date_at, b, 4)) return std::nullopt;
    // The top byte is widened before the shift, so a value of 0x80 or more cannot turn the result
    // negative.
    const std::int64_t w = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::int64_t>(b[3]) << 24);
    const std::int64_t day = (w >> 8) & 0x1FF;
    if (w < MIN_CLOCK_DATE || w > MAX_DATE || day < 1 || day > 366) return std::nullopt;
    // Clears the low byte, which is no part of a packed date: 0x0FD12C37 becomes 0x0FD12C00.
    return w & 0x1FFFFF00;
}

std::optional<ModuleEntry> plugin_module_of_source(const MemorySource& memory) {
    return loadgame::find_plugin_module(memory.modules());
}

std::optional<std::int64_t> scan_game_date_cached(const MemorySource& memory, std::int32_t save_year,
                                                  std::optional<std::uint64_t> module_base) {
    std::optional<AddressWindow> window;
    if (auto module = plugin_module_of_source(memory)) window = AddressWindow{module->base, module->size};
    auto found = scan_game_date(memory, save_year, window);
    // Repeated over all regions only if the first scan was confined to the module; without a
    // module it already covered them.
    if (!found && window) found = scan_game_date(memory, save_year, std::nullopt);
    if (!found) return std::nullopt;
    auto pid = pid_of(memory);
    // The location is kept as an unsigned offset, so an address below the base cannot be stored.
    // Failing to store it does not affect the date returned.
    if (pid && module_base && found->address >= *module_base) {
        if (auto cache = game_date_cache().lock())
            **cache = GameDateLocation{true, *module_base, *pid, found->address - *module_base};
    }
    return found->packed;
}

std::optional<std::int64_t> resolve_game_date(const MemorySource& memory,
                                              std::optional<std::uint64_t> module_base,
                                              std::int32_t save_year, bool use_cached_location) {
    if (!module_base)
        if (auto module = plugin_module_of_source(memory)) module_base = module->base;
    // A full read does not consult the cache but still refreshes it through the scan.
    if (!use_cached_location) {
        if (auto date = scan_game_date_cached(memory, save_year, module_base)) return date;
        if (module_base) return world_clock_date(memory, *module_base);
        return std::nullopt;
    }
    auto pid = pid_of(memory);
    if (pid && module_base) {
        std::optional<GameDateLocation> remembered;
        if (auto cache = game_date_cache().lock()) remembered = **cache;
        // Another process or load address makes the remembered offset meaningless. Even on a match
        // the bytes are read and decoded anew, and a date out of range falls through to the clock.
        if (remembered && remembered->valid && remembered->pid == *pid &&
            remembered->module_base == *module_base) {
            std::uint8_t b[4];
            auto at = offset_address(*module_base, remembered->offset);
            if (at && read_exact(memory, *at, b, 4))
                if (auto date = decode_scanned_date(b, save_year)) return date;
        }
    }
    if (module_base)
        if (auto date = world_clock_date(memory, *module_base)) return date;
    return scan_game_date_cached(memory, save_year, module_base);
}

Result<std::int64_t> recompute_ages(db::Connection& connection, std::int64_t game_date) {
    if (game_date < MIN_AGE_DATE || game_date > MAX_DATE) return 0;
    // Undoes the packing: 0x0FD12C00 gives year 2024 and day 300.
    const std::int64_t year = game_date >> 17, day = (game_date >> 8) & 0x1FF;
    auto statement = TRY(connection.prepare_cached(SQL_RECOMPUTE_AGES));
    TRY_VOID(statement.bind_all(year, day));
    return statement.execute();
}

Result<std::int64_t> recompute_ages_scoped(db::Connection& connection, std::int64_t game_date,
                                           const std::optional<std::vector<std::int64_t>>& uids) {
    if (game_date < MIN_AGE_DATE || game_date > MAX_DATE) return 0;
    // No list means every player, while an empty list means none.
    if (!uids) return recompute_ages(connection, game_date);
    if (uids->empty()) return 0;
    const std::int64_t year = game_date >> 17, day = (game_date >> 8) & 0x1FF;
    auto statement = TRY(connection.prepare_cached(SQL_RECOMPUTE_AGE_OF));
    std::int64_t changed = 0;
    for (auto uid : *uids) {
        TRY_VOID(statement.bind_all(year, day, uid));
        changed += TRY(statement.execute());
    }
    return changed;
}

} // namespace tessary::reader
