#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "reader/full_read.hpp"
#include "reader/memory.hpp"
#include "reader/record.hpp"

// The staff of the running game (persons of the class ACTUAL_NON_PLAYER) as StaffRecords: identity,
// abilities, the 21 staff attributes, personality, preferred jobs and their club and national-team jobs.
// Player-coaches are read as players, not here. Unreadable memory never fails a read: a field keeps its
// default, and a person whose attribute block cannot be read is left out.
namespace tessary::reader {

// Offsets from a staff member's anchor.
namespace staff_offsets {
inline constexpr std::uint64_t ATTRIBUTES_BELOW = 0xF8; // the 52-byte attribute block at anchor - 0xF8
inline constexpr std::size_t ATTRIBUTE_BYTES = 52;
inline constexpr std::uint64_t REPUTATION_BELOW = 0x30;
inline constexpr std::uint64_t CA_BELOW = 0x2E;
inline constexpr std::uint64_t PA_BELOW = 0x2C;
inline constexpr std::uint64_t GENDER_FLAGS = 0x11;
inline constexpr std::uint64_t FULL_NAME = 0x38;
inline constexpr std::uint64_t FIRST_NAME = 0x48;
inline constexpr std::uint64_t SECOND_NAME = 0x50;
inline constexpr std::uint64_t COMMON_NAME = 0x58;
inline constexpr std::uint64_t NATION = 0x60;
inline constexpr std::uint64_t HIDDEN_BLOCK = 0x68;
inline constexpr std::uint64_t BIRTH_YEAR = 0x82;
inline constexpr std::uint64_t ETHNICITY = 0x85;
inline constexpr std::uint64_t SKIN_TONE = 0x88;
inline constexpr std::uint64_t CLUB_CONTRACT = 0xA0;
inline constexpr std::uint64_t NATION_JOB = 0xA8; // an object whose +0x10 is the national-team contract
inline constexpr std::uint64_t NATION_JOB_CONTRACT = 0x10;
inline constexpr std::uint64_t PREFERRED_JOBS = 0xC8;
inline constexpr std::size_t PREFERRED_JOB_COUNT = 15;
inline constexpr std::uint64_t COACHING_LICENSE = 0x134;
inline constexpr std::uint64_t ENTITY_ID = 0x0C; // of the nation and of a contract's employer
// A contract: the person it belongs to (his anchor - 8), the employer, the wage and the job code.
inline constexpr std::uint64_t CONTRACT_PERSON = 0x08;
inline constexpr std::uint64_t CONTRACT_EMPLOYER = 0x10;
inline constexpr std::uint64_t CONTRACT_WAGE = 0x20;
inline constexpr std::uint64_t CONTRACT_JOB = 0x26;
} // namespace staff_offsets

// How each staff attribute is stored: most on the game's 1..100 scale, a few directly on 1..20.
enum class StaffAttributeScale { Scaled, Plain };
struct StaffAttributeSlot {
    std::size_t byte = 0; // index into the attribute block
    StaffAttributeScale scale = StaffAttributeScale::Scaled;
};
// In the order of staff_attributes().
inline constexpr std::array<StaffAttributeSlot, STAFF_ATTRIBUTE_COUNT> STAFF_ATTRIBUTE_SLOTS = {{
    {34, StaffAttributeScale::Scaled}, {35, StaffAttributeScale::Scaled}, {36, StaffAttributeScale::Scaled},
    {27, StaffAttributeScale::Scaled}, {37, StaffAttributeScale::Scaled}, {51, StaffAttributeScale::Scaled},
    {39, StaffAttributeScale::Scaled}, {38, StaffAttributeScale::Scaled}, {12, StaffAttributeScale::Plain},
    {4, StaffAttributeScale::Plain},   {13, StaffAttributeScale::Scaled}, {31, StaffAttributeScale::Scaled},
    {30, StaffAttributeScale::Scaled}, {28, StaffAttributeScale::Scaled}, {29, StaffAttributeScale::Scaled},
    {50, StaffAttributeScale::Scaled}, {49, StaffAttributeScale::Scaled}, {33, StaffAttributeScale::Scaled},
    {32, StaffAttributeScale::Scaled}, {47, StaffAttributeScale::Scaled}, {44, StaffAttributeScale::Scaled},
}};

// A raw attribute byte on the 1..20 display scale.
std::uint8_t decode_staff_attribute(std::uint8_t raw, StaffAttributeScale scale);

// The 21 attributes of a record in the order of staff_attributes(), for writing them.
std::array<std::uint8_t*, STAFF_ATTRIBUTE_COUNT> staff_attribute_fields(StaffRecord& staff);

// uid -> where the staff member lies, as the full read collects it.
using StaffAnchors = std::map<std::uint32_t, StaffAnchor>;

// Finds every staff member's anchor by scanning the scan regions: one per uid, the first found unless only
// a later one has a full-name pointer.
StaffAnchors scan_staff_anchors(const MemorySource& memory);

// One staff member; nothing when his attribute block cannot be read. `year` is the game's current year.
std::optional<StaffRecord> read_staff_member(const MemorySource& memory, std::uint32_t uid,
                                             std::uint64_t anchor, std::uint64_t full_name_ptr,
                                             std::uint16_t year);

// The staff members of an anchor map, in the map's order; those whose attribute block cannot be read are
// left out.
std::vector<StaffRecord> read_staff_record(const MemorySource& memory, const StaffAnchors& anchors,
                                           std::uint16_t year);

// Every staff member, found by a scan of its own.
std::vector<StaffRecord> read_staff(const MemorySource& memory, std::uint16_t year);

// The club job, then the national-team job, each only when the contract is there and belongs to the person.
std::vector<StaffJob> read_staff_jobs(const MemorySource& memory, std::uint64_t anchor, std::uint16_t year);

} // namespace tessary::reader
