#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "synthetic/person_layout.hpp"

// Lays out the game's human managers with their contracts and teams, the club-name records that name
// clubs by id, and national-team objects with their reputation.
namespace tessary::testkit::synthetic {

// A TEAM or NATIONAL_TEAM object (176 bytes): class pointer, id at +0x0C, and for a national team its
// reputation at +0xA8 (0 leaves it unset).
std::uint64_t lay_out_team(GameWriter& writer, std::uint64_t class_pointer, std::uint32_t id,
                           std::uint16_t reputation = 0);

struct HumanManagerLayout {
    std::uint64_t human_class = 0;
    std::uint64_t contract_class = 0;
    // One contract per team object, laid out in this order (ascending addresses).
    std::vector<std::uint64_t> teams;
    // The team whose contract is the current appointment (kept at +0xA8); none for a manager whose only
    // job is a national team's.
    std::optional<std::size_t> current;
};

struct LaidOutManager {
    std::uint64_t human = 0;
    std::vector<std::uint64_t> contracts;
};

LaidOutManager lay_out_human_manager(GameWriter& writer, const HumanManagerLayout& manager);

// A club-name record (32 bytes) and its name block; returns the record's address.
std::uint64_t lay_out_club_name_record(GameWriter& writer, std::uint32_t id, std::string_view name);

} // namespace tessary::testkit::synthetic
