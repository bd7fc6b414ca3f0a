#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/full_read.hpp"
#include "reader/ingest/names.hpp"
#include "reader/ingest/player_ingest.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"
#include "reader/staff.hpp"

namespace tessary::ingest {

// One finished full read into a save database: the players, the names of clubs, competitions and nations,
// the statistics, the staff and which staff the read holds, with the database's durability relaxed while
// it runs. `merged_staff_scan` holds the staff objects the player scan already found (nothing: the staff
// are scanned for separately). The names ask `harvest_folder` for the folder of the harvest files. Gives
// the player ingest's summary; an error of the player ingest or of the names ends it, with what they
// committed kept.
Result<PlayerIngestSummary> ingest_all(db::Connection& connection, const reader::MemorySource& memory,
                                       const std::vector<reader::NativePlayer>& players,
                                       std::optional<reader::StaffAnchors> merged_staff_scan,
                                       std::uint64_t read_duration_ms,
                                       const reader::HarvestFolderLookup& harvest_folder);

} // namespace tessary::ingest
