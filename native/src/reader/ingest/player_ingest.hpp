#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "db/writers/bulk_player_writer.hpp"
#include "loadgame/progress.hpp"
#include "reader/record.hpp"

// The players of one read written into a save with what the game does not keep in one place: the rows
// themselves, the demonym nations, the cap lock of capped internationals, the homegrown statuses, the
// contract labels, the managed-player details, the save's year and the read log.
namespace tessary::ingest {

struct PlayerIngestSummary {
    // (label, whole milliseconds) per pass run: "bulk", "nations", "caplock", "homegrown", "contract",
    // "managed"; a quick refresh runs neither "homegrown" nor "contract".
    std::vector<std::pair<std::string, std::uint64_t>> steps;
    db::BulkWriteStats bulk_stats;
    std::uint64_t players_touched = 0;
    std::uint64_t duration_ms = 0;
    // The most frequent birth year plus age; 0 when no player tells.
    std::uint32_t save_year = 0;
};

// The contract label of a player: "Free Agent" without a contract; a professional contract held by a
// club other than his own and its parent is a "Loan".
std::string_view contract_type_label(const reader::NativePlayer& player);

// Writes the read's players. `source` is "native" for a full read or "fast" for a quick refresh of tracked
// players, whose partial records skip the homegrown and contract passes and keep stored values the record
// window cannot see. With a progress context the bulk write reports "ingest" and "finalize" progress.
// Every pass but the homegrown one ends the ingest with its error (what earlier passes committed stays);
// a failing homegrown pass is logged and keeps the previous statuses.
//
// A full load names the read it begins (its read time): the read is marked begun in the transaction of its
// player rows, and its read log row is left to the load, which writes it once the whole read is stored.
Result<PlayerIngestSummary> ingest_players(db::Connection& connection,
                                           const std::vector<reader::NativePlayer>& players,
                                           std::uint64_t read_duration_ms, std::string_view source,
                                           loadgame::LoadProgressContext* progress = nullptr,
                                           std::optional<std::int64_t> begun_read = std::nullopt);

} // namespace tessary::ingest
