/*
 * Writes a staff member into the synthetic image as the object graph the staff reader walks. The
 * person's fields go in first, at offsets on both sides of an anchor inside the object; name,
 * nation, ratings and contracts are then linked from slots beside it. Attributes and expiry dates
 * are converted from the record's form to the game's. Optional values that are absent leave their
 * fields unwritten, while out-of-range attributes or a ratings list of the wrong length panic.
 */
#include "synthetic/staff_layout.hpp"

#include <array>

#include "core/panic.hpp"
#include "reader/contract_terms.hpp"

namespace tessary::testkit::synthetic {

namespace {

using namespace reader::staff_offsets;

constexpr std::uint64_t CONTRACT_EXPIRY_WORD = 44;
constexpr std::uint64_t NATION_JOB_HOLDER_BYTES = 0x18;

// A given address wins even if it is 0, since only its presence is tested. Without one, each call
// lays out a new object, so two jobs with the same employer id get separate employers.
std::uint64_t employer_of(GameWriter& writer, const std::optional<std::uint64_t>& given,
                          const reader::StaffJob& job) {
    return given ? *given : lay_out_id_object(writer, static_cast<std::uint32_t>(job.employer_id));
}

} // namespace

// The scaled form maps 1 to 3 and 20 to 98, so the result fits a byte; Plain stores the value
// unchanged.
std::uint8_t encode_staff_attribute(std::uint8_t value, reader::StaffAttributeScale scale) {
    if (value < 1 || value > 20) PANIC("staff attribute {} is not on the 1..20 scale", value);
    if (scale == reader::StaffAttributeScale::Plain) return value;
    return static_cast<std::uint8_t>(value * 5 - 2);
}

std::uint64_t lay_out_id_object(GameWriter& writer, std::uint32_t id) {
    std::uint64_t object = writer.allocate(16);
    writer.write_u32(object + ENTITY_ID, id);
    return object;
}

std::uint64_t lay_out_staff_contract(GameWriter& writer, const StaffContractLayout& contract) {
    std::uint64_t object = writer.allocate(reader::CONTRACT_OBJECT_SIZE);
    writer.write_u64(object, contract.class_pointer);
    writer.write_u64(object + CONTRACT_PERSON, contract.person);
    writer.write_u64(object + CONTRACT_EMPLOYER, contract.employer);
    writer.write_u32(object + CONTRACT_WAGE, contract.wage);
    writer.write_u8(object + CONTRACT_JOB, contract.job_byte);
    if (contract.expiry_packed != 0) {
        // The game's date word: day of the year in the low two bytes, the year in the high two.
        std::uint32_t year = contract.expiry_packed >> 17;
        // The packed form holds the year from bit 17 up and the day in bits 8 to 16; the low eight
        // bits are dropped. Day 181 of 2027 becomes 0x07EB00B5.
        std::uint32_t day = (contract.expiry_packed >> 8) & 0x1FF;
        writer.write_u32(object + CONTRACT_EXPIRY_WORD, (year << 16) | day);
    }
    return object;
}

std::uint64_t lay_out_staff(GameWriter& writer, const StaffPersonLayout& person) {
    const reader::StaffRecord& s = person.staff;
    std::uint64_t object = writer.allocate(STAFF_OBJECT_BYTES);
    // The anchor lies 320 bytes in, so the _BELOW offsets subtracted from it still land inside the
    // object.
    std::uint64_t anchor = object + STAFF_CLASS_POINTER_IN_OBJECT + 8;
    writer.write_u64(anchor - 8, person.class_pointer);
    writer.write_u32(anchor, person.index);
    writer.write_u32(anchor + 4, s.uid);
    writer.write_u32(anchor + 8, s.uid);

    std::array<std::uint8_t, ATTRIBUTE_BYTES> block{};
    auto values = reader::staff_attributes(s);
    // Values and slots are paired by index, so both must keep the same order. Bytes no slot names
    // stay 0.
    for (std::size_t i = 0; i < reader::STAFF_ATTRIBUTE_COUNT; ++i)
        block[reader::STAFF_ATTRIBUTE_SLOTS[i].byte] =
            encode_staff_attribute(values[i], reader::STAFF_ATTRIBUTE_SLOTS[i].scale);
    writer.write_bytes(anchor - ATTRIBUTES_BELOW, block);

    writer.write_u16(anchor - REPUTATION_BELOW, s.reputation);
    writer.write_u16(anchor - CA_BELOW, s.ca);
    writer.write_u16(anchor - PA_BELOW, static_cast<std::uint16_t>(s.pa));
    writer.write_u8(anchor + GENDER_FLAGS, s.gender == 0 ? 0x10 : 0);
    writer.write_u8(anchor + COACHING_LICENSE, s.coaching_license);
    writer.write_u8(anchor + ETHNICITY, s.ethnicity);
    writer.write_u8(anchor + SKIN_TONE, s.skin_tone);
    // The array order is the byte order in the object; these values are stored unscaled and
    // unchecked.
    const std::array<std::uint8_t, 8> hidden = {s.adaptability, s.ambition,        s.loyalty,
                                                s.pressure,     s.professionalism, s.sportsmanship,
                                                s.temperament,  s.controversy};
    writer.write_bytes(anchor + HIDDEN_BLOCK, hidden);
    // Only the year is stored: age 40 in 2026 gives 1986.
    if (s.age > 0) writer.write_u16(anchor + BIRTH_YEAR, static_cast<std::uint16_t>(person.year - s.age));

    if (!s.preferred_jobs.empty()) {
        if (s.preferred_jobs.size() != PREFERRED_JOB_COUNT)
            PANIC("preferred jobs hold {} ratings, not {}", s.preferred_jobs.size(), PREFERRED_JOB_COUNT);
        std::uint64_t ratings = writer.allocate(PREFERRED_JOB_COUNT);
        writer.write_bytes(ratings, s.preferred_jobs);
        writer.write_u64(anchor + PREFERRED_JOBS, ratings);
    }
    // A shared nation object takes precedence over the record's nation id.
    if (person.nation_object)
        writer.write_u64(anchor + NATION, *person.nation_object);
    else if (s.nation_id != 0)
        writer.write_u64(anchor + NATION, lay_out_id_object(writer, s.nation_id));

    if (s.name) {
        write_name_part(writer, anchor + COMMON_NAME, *s.name);
        writer.write_u64(anchor + FULL_NAME, write_game_string(writer, *s.name));
    }

    // There is one club slot and one national slot, so a later job of the same kind replaces the
    // earlier pointer.
    for (const auto& job : s.jobs) {
        bool national = job.chain == "nation";
        StaffContractLayout contract{
            person.contract_class_pointer,
            anchor - 8,
            employer_of(writer, national ? person.nation_employer : person.club_employer, job),
            job.wage,
            job.job_byte,
            job.expiry_packed};
        std::uint64_t address = lay_out_staff_contract(writer, contract);
        if (national) {
            // A national contract is reached through this extra object, a club contract directly
            // from the person.
            std::uint64_t holder = writer.allocate(NATION_JOB_HOLDER_BYTES);
            writer.write_u64(holder, person.nation_job_class_pointer);
            writer.write_u64(holder + NATION_JOB_CONTRACT, address);
            writer.write_u64(anchor + NATION_JOB, holder);
        } else {
            writer.write_u64(anchor + CLUB_CONTRACT, address);
        }
    }
    return anchor;
}

} // namespace tessary::testkit::synthetic
