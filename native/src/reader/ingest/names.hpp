#pragma once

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

// Resolves and writes everything; the harvest folder is asked of the running game. Gives the club-name
// map as applied (entries with id 0 or an empty name left out), or the error that rolled the whole run
// back. Without a given map the club names are scanned from game memory.
Result<ClubNameMap> resolve_and_write_names(db::Connection& connection, const MemorySource& memory,
                                            const std::vector<NativePlayer>& players,
                                            std::optional<ClubNameMap> club_names);

// The same with the harvest folder given (nothing: no harvest).
Result<ClubNameMap> resolve_and_write_names_with_harvest(db::Connection& connection,
                                                         const MemorySource& memory,
                                                         const std::vector<NativePlayer>& players,
                                                         std::optional<ClubNameMap> club_names,
                                                         const std::optional<std::string>& harvest_folder);

// The harvest folder of the running game, when it is an FM26 build that may be read.
std::optional<std::string> running_game_harvest_folder();

} // namespace tessary::reader
