#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "db/connection.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"
#include "reader/reputation_scans.hpp"

// Names and places of the clubs, competitions and nations of a full read, written into the reference
// tables club, league and nation in one transaction: the harvest files first, then what the players
// carry, the club-name map of game memory, the clubs' profiles and links, league tiers and national-team
// reputations. Later sources override earlier ones within the run.
namespace tessary::reader {

// Gives the folder of the harvest files, when there is one to read; asked once, as the names are written.
using HarvestFolderLookup = std::function<std::optional<std::string>()>;

// Resolves and writes everything; the harvest folder is asked of the lookup. Gives the club-name map as
// applied (entries with id 0 or an empty name left out), or the error that rolled the whole run back.
// Without a given map the club names are scanned from game memory.
Result<ClubNameMap> resolve_and_write_names(db::Connection& connection, const MemorySource& memory,
                                            const std::vector<NativePlayer>& players,
                                            std::optional<ClubNameMap> club_names,
                                            const HarvestFolderLookup& harvest_folder);

// The same with the harvest folder given (nothing: no harvest).
Result<ClubNameMap> resolve_and_write_names_with_harvest(db::Connection& connection,
                                                         const MemorySource& memory,
                                                         const std::vector<NativePlayer>& players,
                                                         std::optional<ClubNameMap> club_names,
                                                         const std::optional<std::string>& harvest_folder);

} // namespace tessary::reader
