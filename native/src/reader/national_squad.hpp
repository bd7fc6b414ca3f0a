#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "reader/memory.hpp"
#include "reader/record.hpp"

// The national sides' current squads: the game keeps each as a short vector of person pointers in a squad
// object, which is matched against the players of a full read.
namespace tessary::reader {

inline constexpr std::string_view NATIONAL_SQUAD_CLASS = ".?AVNATION_MANAGER_DETAILS@@";
// Offsets of the member vector's bounds in a squad object.
inline constexpr std::uint64_t SQUAD_BEGIN_AT = 0x170;
inline constexpr std::uint64_t SQUAD_END_AT = 0x178;
// A squad vector longer than this many bytes is not a squad.
inline constexpr std::uint64_t MAX_SQUAD_VECTOR_BYTES = 487;
// Squads with fewer recognised members are taken for stale or foreign objects.
inline constexpr std::size_t MIN_SQUAD_MEMBERS = 5;

// One member of one squad; shirt is the member's 1-based place in the squad's list.
struct NationalSquadEntry {
    std::string level; // "Senior", "U23", "U21", "U19" or "U17"
    std::uint32_t nation_id = 0;
    std::uint32_t uid = 0;
    std::uint32_t shirt = 0;
    bool operator==(const NationalSquadEntry&) const = default;
};

// The level a squad plays at, from its oldest member's age.
std::string_view squad_level(int highest_age);

// The entries of every squad found, squad by squad in the order found, members in squad order. With
// prefer_class_index the squad class comes from the game module's class index when it lists it.
std::vector<NationalSquadEntry> read_national_squads(const MemorySource& memory,
                                                     const std::vector<NativePlayer>& players,
                                                     bool prefer_class_index);

// Walks memory for values that point into a module and name a squad class; gives those class pointers.
std::set<std::uint64_t> find_squad_classes(const MemorySource& memory);

} // namespace tessary::reader
