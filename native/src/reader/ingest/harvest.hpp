#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "db/connection.hpp"

// The reference harvest files the user may keep beside the game ("FM26Tessary" folder): tab-separated
// club and competition names that a read of the game's memory does not name by itself. Only read.
namespace tessary::reader {

inline constexpr std::string_view HARVEST_FOLDER = "FM26Tessary";
inline constexpr std::string_view CLUB_HARVEST_FILE = "ref_club_harvest.tsv";
inline constexpr std::string_view COMPETITION_HARVEST_FILE = "ref_competition_harvest.tsv";

struct HarvestCounts {
    std::int64_t clubs = 0;
    std::int64_t competitions = 0;
    bool operator==(const HarvestCounts&) const = default;
};

// One accepted line of a harvest file: its id and its name, both trimmed.
struct HarvestLine {
    std::int64_t id = 0;
    std::string name;
    bool operator==(const HarvestLine&) const = default;
};

// Parses one line after the header: id TAB name [TAB ...]; nothing for a line that must be skipped.
std::optional<HarvestLine> parse_harvest_line(std::string_view line);

// Writes every accepted line of the club file into club (id 0 skipped) and of the competition file into
// league, each file in line order, inside the caller's transaction. A missing, unreadable or non-UTF-8
// file counts as empty. The first failing write ends the harvest with its error; rows written before it
// stay in the caller's transaction.
Result<HarvestCounts> apply_reference_harvest(db::Connection& connection, const std::string& club_file,
                                              const std::string& competition_file);

} // namespace tessary::reader
