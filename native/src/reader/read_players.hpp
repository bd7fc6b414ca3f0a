#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/app_handle.hpp"
#include "core/result.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"
#include "reader/scan.hpp"
#include "json/record.hpp"

// Reads every player of the running game from its player array and streams the records to the page in
// batches while it reads. Only each record's window is decoded, plus the display name and the age: no
// pointer of the record is followed beyond its full-name string.
namespace tessary::reader {

inline constexpr std::string_view READ_BATCH_EVENT = "read-batch";
inline constexpr std::string_view READ_DONE_EVENT = "read-done";
inline constexpr std::string_view SCANNING_PHASE = "scanning";

// Records per "read-batch" event (the last batch of a run may hold fewer).
inline constexpr std::size_t READ_BATCH_SIZE = 1'000;
// "read-progress" goes out every this many positions of the span.
inline constexpr std::uint64_t READ_PROGRESS_EVERY = 512;
// The season year is the value this many bytes below the span's first anchor when it lies in
// SEASON_YEAR_MIN..SEASON_YEAR_MAX, else BATCHED_DEFAULT_SEASON.
inline constexpr std::uint64_t SEASON_YEAR_BELOW_ANCHOR = 452;
inline constexpr std::uint32_t SEASON_YEAR_MIN = 2024;
inline constexpr std::uint32_t SEASON_YEAR_MAX = 2060;
inline constexpr std::uint16_t BATCHED_DEFAULT_SEASON = 2025;

// The payload of "read-batch".
struct ReadBatch {
    std::vector<NativePlayer> players;
};

// The answer of read_players.
struct ReadPlayersResult {
    std::vector<NativePlayer> players;
    std::string provenance = "approx";
    std::string currency = "GBP";
    std::uint64_t count = 0;
};

// The season year the span's first record carries.
std::uint16_t span_season_year(const MemorySource& source, std::uint64_t first_anchor);

// season - birth_year for a birth year in 1..season, else 0.
std::uint16_t age_in_season(std::uint16_t birth_year, std::uint16_t season);

// Reads the span that find_player_list finds, record by record: copies of the accepted records go into
// the batch, and each full batch is sent as "read-batch" and replaced by an empty one; "read-progress"
// goes out every READ_PROGRESS_EVERY positions and once at the end. Answers the accepted records sorted
// by index (reading order among equal indexes); empty, with no event, when no span is found. Records left
// in the batch at the end are the caller's to send.
std::vector<NativePlayer> read_players_batched(const MemorySource& source, std::optional<PlayerSeed> seed,
                                               const app::AppHandle& progress,
                                               std::vector<NativePlayer>& batch);

// The full read without events, answering only its players (Scout mode's population).
std::vector<NativePlayer> read_all_for_scout(const MemorySource& source);

// Decides, before anything of the game is read, whether the game process of this id may be read.
using ReadPreflight = std::function<VoidResult(std::uint32_t pid)>;

// The body of the read_players command: finds the game, passes the given preflight, opens the process and
// reads its players in batches; "read-done" closes a successful run.
Result<ReadPlayersResult> read_players(const app::AppHandle& app, const ReadPreflight& preflight);

} // namespace tessary::reader

template <> struct tessary::json::Record<tessary::reader::ReadBatch> {
    using T = tessary::reader::ReadBatch;
    static constexpr std::string_view name = "ReadBatch";
    static constexpr auto fields = std::tuple{field("players", &T::players)};
};

template <> struct tessary::json::Record<tessary::reader::ReadPlayersResult> {
    using T = tessary::reader::ReadPlayersResult;
    static constexpr std::string_view name = "ReadPlayersResult";
    static constexpr auto fields =
        std::tuple{field("players", &T::players), field("provenance", &T::provenance),
                   field("currency", &T::currency), field("count", &T::count)};
};
