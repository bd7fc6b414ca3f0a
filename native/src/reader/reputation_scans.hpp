#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "reader/memory.hpp"

// Two pattern scans for reference data the full read does not carry: club names by club id, and the
// reputation of national teams by nation id.
namespace tessary::reader {

// Club id -> name. The record shape is not unique to clubs, so other objects' names may be in it too;
// look it up by club id only.
using ClubNameMap = std::unordered_map<std::uint32_t, std::string>;
// Nation id -> the national team's reputation (1..10000).
using NationReputationMap = std::unordered_map<std::uint32_t, std::uint16_t>;

// Every club-name record in all regions, image-backed ones included (the names can lie there); the first
// name found for an id, in region and address order, wins.
ClubNameMap scan_club_names(const MemorySource& memory);

// The reputation of each wanted nation's national-team object; the first object found for a nation wins.
// An empty wanted set reads no memory.
NationReputationMap scan_national_team_reputations(const MemorySource& memory,
                                                   const std::unordered_set<std::uint32_t>& wanted);

} // namespace tessary::reader
