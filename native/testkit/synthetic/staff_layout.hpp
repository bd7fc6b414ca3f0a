#pragma once

#include <cstdint>
#include <optional>

#include "reader/record.hpp"
#include "reader/staff.hpp"
#include "synthetic/person_layout.hpp"

// Lays out a staff member (a person of a staff class) and his contracts byte by byte, so that the staff
// reader reads back the record it was given.
namespace tessary::testkit::synthetic {

// A staff person object: the class pointer 312 bytes in, the anchor 8 bytes after it, and room for every
// field up to the coaching licence at anchor + 0x134.
inline constexpr std::uint64_t STAFF_OBJECT_BYTES = 0x280;
inline constexpr std::uint64_t STAFF_CLASS_POINTER_IN_OBJECT = 312;

// The raw attribute byte that reads back as a value of 1..20.
std::uint8_t encode_staff_attribute(std::uint8_t value, reader::StaffAttributeScale scale);

// A contract object of 208 bytes: class pointer, the person it belongs to (his anchor - 8), the employer,
// the wage, the job code and the end date (its date word at +44; none when expiry_packed is 0).
struct StaffContractLayout {
    std::uint64_t class_pointer = 0;
    std::uint64_t person = 0;
    std::uint64_t employer = 0;
    std::uint32_t wage = 0;
    std::uint8_t job_byte = 0;
    std::uint32_t expiry_packed = 0;
};
std::uint64_t lay_out_staff_contract(GameWriter& writer, const StaffContractLayout& contract);

// An object whose id sits at +0x0C, such as a nation or an employer without a class of its own.
std::uint64_t lay_out_id_object(GameWriter& writer, std::uint32_t id);

struct StaffPersonLayout {
    // What the reader should give back; uid, name, age, nation, abilities, attributes, personality,
    // preferred jobs, ethnicity, skin tone and jobs are laid out (anchor_addr is where it lands).
    reader::StaffRecord staff;
    // Nonzero: the anchor test wants an index.
    std::uint32_t index = 1;
    // The game year the age counts back from.
    std::uint16_t year = 2026;
    std::uint64_t class_pointer = 0;
    // The first word of each contract object, and of the object that holds the national-team contract.
    std::uint64_t contract_class_pointer = 0;
    std::uint64_t nation_job_class_pointer = 0;
    // Shared objects; when absent, objects with the ids the record gives are laid out.
    std::optional<std::uint64_t> nation_object;
    std::optional<std::uint64_t> club_employer;
    std::optional<std::uint64_t> nation_employer;
};

// Lays out the person with his name (common-name slot and full-name string), nation and contracts;
// returns the anchor's address.
std::uint64_t lay_out_staff(GameWriter& writer, const StaffPersonLayout& person);

} // namespace tessary::testkit::synthetic
