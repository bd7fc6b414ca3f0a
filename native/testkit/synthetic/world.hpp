#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reader/record.hpp"
#include "synthetic/image.hpp"

// The content of the synthetic game's memory, grown from a seed: the game's classes and its persons. One
// function builds the whole image from the options, so richer worlds replace it without touching the
// program that maps the image.
namespace tessary::testkit::synthetic {

enum class Edition { Fm26, Fm27 };

// The game's own classes the readers look for.
inline constexpr std::string_view PLAYER_CLASS = ".?AVACTUAL_PLAYER@db@@";
inline constexpr std::string_view STAFF_CLASS = ".?AVACTUAL_NON_PLAYER@db@@";
inline constexpr std::string_view PLAYER_AND_STAFF_CLASS = ".?AVACTUAL_PLAYER_AND_NON_PLAYER@db@@";
inline constexpr std::string_view HUMAN_CLASS = ".?AVHUMAN_NON_PLAYER@db@@";
inline constexpr std::string_view CONTRACT_CLASS = ".?AVFULL_CONTRACT@db@@";
inline constexpr std::string_view TEAM_CLASS = ".?AVTEAM@db@@";
inline constexpr std::string_view NATIONAL_TEAM_CLASS = ".?AVNATIONAL_TEAM@db@@";
inline constexpr std::string_view NATION_MANAGER_CLASS = ".?AVNATION_MANAGER_DETAILS@@";
std::vector<std::string> world_classes();

// Bytes of one staff object, and where its class pointer lies inside it: the anchor (8 bytes after the
// class pointer) sits 320 bytes in, so a record window of 464 bytes from anchor - 320 stays inside it.
inline constexpr std::uint64_t PERSON_BYTES = 0x200;
inline constexpr std::uint64_t PERSON_CLASS_POINTER = 312;

// The game keeps its players in one array, anchor to anchor this many bytes apart, with rising indexes.
inline constexpr std::uint64_t PLAYER_STRIDE = 968;
// A player every world holds, as the game's own database does.
inline constexpr std::uint32_t SEED_PLAYER_INDEX = 12350;
inline constexpr std::uint32_t SEED_PLAYER_UID = 29179241;
// The season the world's persons vote for.
inline constexpr std::uint16_t WORLD_SEASON_YEAR = 2026;
// The world's heap: above 4 GiB (where the game's strings live), and placed so that no heap address has
// bits 16..31 that read as a year near the season (a pointer inside a contract's date area must never
// pass for a date).
inline constexpr std::uint64_t WORLD_HEAP_BASE = 0x2'1000'0000;

struct WorldOptions {
    std::uint64_t seed = 1;
    std::size_t players = 200;
    std::size_t staff = 20;
    Edition edition = Edition::Fm26;
    ModuleVersion version;
    std::uint64_t module_base = DEFAULT_MODULE_BASE;
    std::uint64_t heap_base = WORLD_HEAP_BASE;
};

// The ProductVersion a build of the edition shows unless told otherwise.
ModuleVersion default_version(Edition edition);

struct World {
    GameImage image;
    // The players laid out, with the addresses of their anchors in the image, each exactly as a full read
    // of the world gives it back (club profiles shared per club).
    std::vector<reader::NativePlayer> players;
    std::vector<std::uint64_t> staff_anchors;
    // Where the player array lies: the first anchor; anchors follow PLAYER_STRIDE apart.
    std::uint64_t first_player_anchor = 0;
};

using WorldGenerator = std::function<World(const WorldOptions&)>;

// The standard world: every class of world_classes(); the seeded generator's players (correlated ability,
// attributes, reputation and value) with names, birth dates, contracts, clubs in leagues in nations,
// injuries, loans and trained statuses, laid out in the player array (a few of them player-coaches, the
// seed player among them); and staff. Deterministic for given options.
World build_world(const WorldOptions& options);

} // namespace tessary::testkit::synthetic
