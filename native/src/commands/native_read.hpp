#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/app_handle.hpp"
#include "app/command.hpp"
#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/ingest/player_ingest.hpp"
#include "reader/memory.hpp"
#include "reader/read_players.hpp"
#include "json/record.hpp"

// The read of the running game into a database of its own, native-provisional.sqlite, which then becomes
// the open save: every player and staff member the simple way, without the gates and phases of a full load.
namespace tessary::commands {

inline constexpr std::string_view NATIVE_PROVISIONAL_STEM = "native-provisional";

// The answer of read_native_into_db: three figures of the ingest's summary.
struct NativeIntoDbResult {
    std::uint64_t native_count = 0;
    std::int32_t save_year = 0;
    std::uint64_t duration_ms = 0;
};

// Reads the whole game (with "read-progress" events) and ingests the read.
Result<ingest::PlayerIngestSummary>
read_and_ingest(db::Connection& connection, const reader::MemorySource& memory, const app::AppHandle& app);

// The game's current date, packed, when the save year lies in 1900..2200: the loading instruction's date,
// else the date value most often seen across the game's memory within the save year and the two after it.
std::optional<std::int64_t> infer_native_game_date(const reader::MemorySource& memory,
                                                   std::int32_t save_year);

// The read_players command: the batched player read behind the native-read preflight.
Result<reader::ReadPlayersResult> read_players(const app::AppHandle& app);

// The registry rows of read_native_into_db and read_players.
std::vector<app::Command> native_read_commands();

} // namespace tessary::commands

template <> struct tessary::json::Record<tessary::commands::NativeIntoDbResult> {
    using T = tessary::commands::NativeIntoDbResult;
    static constexpr std::string_view name = "NativeIntoDbResult";
    static constexpr auto fields = std::tuple{
        field("native_count", &T::native_count),
        field("save_year", &T::save_year),
        field("duration_ms", &T::duration_ms),
    };
};
