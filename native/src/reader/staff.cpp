/*
 * Builds staff records from raw memory in two passes. scan_staff_anchors tests the larger regions
 * in 4-byte steps for the shape of a person record, confirms a candidate by the run-time class
 * name behind its class pointer and keeps one anchor per uid. read_staff_record then hands each
 * anchor to read_staff_member, which reads the attribute block first, since without it there is no
 * record, and fills the other fields one by one; names and jobs come through helpers that follow
 * pointers. All person offsets count from the anchor, some downward and some upward.
 */
#include "reader/staff.hpp"

#include <algorithm>
#include <unordered_map>

#include "reader/contract_terms.hpp"
#include "reader/fixed_width.hpp"
#include "reader/game_string.hpp"
#include "reader/rtti_index.hpp"

namespace tessary::reader {

namespace {

using namespace staff_offsets;

// The own scan: 4 MiB steps whose reads reach one record window further, so an anchor near a step's end
// is still tested with its whole window.
constexpr std::uint64_t MIN_REGION = 0x10000;
constexpr std::uint64_t STEP = 0x400000;
// The overlap should hold FIRST_ANCHOR + ANCHOR_TAIL bytes: the next step begins its tests only
// FIRST_ANCHOR bytes in, and a shorter overlap would leave anchors near the boundary untested.
constexpr std::uint64_t STEP_READ = STEP + RECORD_WINDOW_SIZE;
// The scan reads the ability 0x2C bytes below the anchor, so this must be at least 44 or the index
// would wrap below the block's start.
constexpr std::size_t FIRST_ANCHOR = ANCHOR_IN_WINDOW;
constexpr std::size_t ANCHOR_TAIL = 144;
constexpr std::uint16_t ANCHOR_ABILITY_MAX = 210;

// -1 becomes 0 here; a bare cast would make it 65535. A failed read also gives 0.
std::uint16_t non_negative(std::optional<std::int16_t> value) {
    return value && *value > 0 ? static_cast<std::uint16_t>(*value) : 0;
}

std::uint8_t personality(std::uint8_t raw) {
    return raw == 0 ? 1 : std::min<std::uint8_t>(raw, 20);
}

// Tries the sources in order and stops at the first that gives something: the common name alone,
// then first and second name together, then whichever of the two exists, and last a short form of
// the full name.
std::optional<std::string> staff_name(const MemorySource& memory, std::uint64_t anchor,
                                      std::uint64_t full_name_ptr) {
    if (auto common = read_person_name_part(memory, anchor + COMMON_NAME)) return common;
    auto first = read_person_name_part(memory, anchor + FIRST_NAME);
    auto second = read_person_name_part(memory, anchor + SECOND_NAME);
    if (first && second) return *first + " " + *second;
    if (first) return first;
    if (second) return second;
    if (auto full = read_game_string(memory, full_name_ptr)) return short_display_name(*full);
    return std::nullopt;
}

std::optional<StaffJob> read_job(const MemorySource& memory, std::uint64_t anchor, std::uint64_t contract,
                                 std::uint16_t year, bool national) {
    auto person = read_le<std::uint64_t>(memory, contract + CONTRACT_PERSON);
    // The contract points back to the start of its owner's object, 8 bytes below the anchor, where
    // the scan also finds the class pointer: for anchor 0x5008 it must hold 0x5000. On a mismatch
    // the contract is not this person's and gives no job.
    if (!person || *person != anchor - 8) return std::nullopt;
    auto bytes = memory.read(contract, CONTRACT_OBJECT_SIZE);
    if (!bytes || bytes->size() < CONTRACT_OBJECT_SIZE) return std::nullopt;
    StaffJob job;
    job.chain = national ? "nation" : "full";
    job.employer_kind = national ? "nation" : "club";
    job.job_byte = (*bytes)[CONTRACT_JOB];
    job.wage = load_le<std::uint32_t>(*bytes, CONTRACT_WAGE);
    if (auto dates = decode_contract_obj(*bytes, year))
        job.expiry_packed = static_cast<std::uint32_t>(dates->expiry);
    if (std::uint64_t employer = load_le<std::uint64_t>(*bytes, CONTRACT_EMPLOYER); is_plausible(employer))
        job.employer_id = read_le<std::int32_t>(memory, employer + ENTITY_ID).value_or(0);
    return job;
}

} // namespace

std::uint8_t decode_staff_attribute(std::uint8_t raw, StaffAttributeScale scale) {
    if (scale == StaffAttributeScale::Plain) return raw == 0 ? 1 : std::min<std::uint8_t>(raw, 20);
    if (raw < 3) return 1;
    // Adding 2 makes the division round to nearest: 72 gives 74 / 5 = 14 and 73 gives 75 / 5 = 15.
    // Without the line above, 0 to 2 would give 0; the cap holds raw bytes over 100 at 20.
    return static_cast<std::uint8_t>(std::min((raw + 2) / 5, 20));
}

// The order must match STAFF_ATTRIBUTE_SLOTS entry by entry: entry 0 carries byte 34 into
// coach_attacking. The pointers reach into s and are good only while that record stays where it
// is.
std::array<std::uint8_t*, STAFF_ATTRIBUTE_COUNT> staff_attribute_fields(StaffRecord& s) {
    return {&s.coach_attacking,
            &s.coach_defending,
            &s.coach_fitness,
            &s.coach_goalkeeping,
            &s.coach_possession,
            &s.coach_set_pieces,
            &s.coach_tactical,
            &s.coach_technical,
            &s.coach_working_with_youngsters,
            &s.mental_authority,
            &s.mental_determination,
            &s.mental_motivating,
            &s.mental_people_management,
            &s.know_judging_player_ability,
            &s.know_judging_player_potential,
            &s.know_judging_staff_ability,
            &s.know_negotiating,
            &s.know_tactical_knowledge,
            &s.med_physiotherapy,
            &s.med_sports_science,
            &s.scout_analysing_data};
}

StaffAnchors scan_staff_anchors(const MemorySource& memory) {
    StaffAnchors found;
    // A class name lookup costs further reads while many records share one class, so each
    // pointer's answer is kept, the negative ones too.
    std::unordered_map<std::uint64_t, bool> is_staff; // class pointer -> its class is a staff class
    for (const auto& region : memory.regions()) {
        if (region.size < MIN_REGION) continue;
        for (std::uint64_t offset = 0; offset < region.size; offset += STEP) {
            std::uint64_t block_address = region.base + offset;
            auto block = memory.read(block_address, std::min(STEP_READ, region.size - offset));
            if (!block) continue;
            std::span<const std::uint8_t> bytes(*block);
            for (std::size_t a = FIRST_ANCHOR; a + ANCHOR_TAIL <= bytes.size(); a += 4) {
                std::uint32_t uid = load_le<std::uint32_t>(bytes, a + 4);
                // From here to the ability the tests use only the bytes in hand; the class lookup,
                // which may have to read memory, comes after them.
                if (uid == 0 || uid != load_le<std::uint32_t>(bytes, a + 8)) continue;
                if (load_le<std::uint32_t>(bytes, a) == 0) continue;
                std::uint16_t ability = load_le<std::uint16_t>(bytes, a - PA_BELOW);
                if (ability < 1 || ability > ANCHOR_ABILITY_MAX) continue;
                std::uint64_t class_pointer = load_le<std::uint64_t>(bytes, a - 8);
                auto known = is_staff.find(class_pointer);
                if (known == is_staff.end()) {
                    auto name = rtti_class_name(memory, class_pointer);
                    // The test looks for a substring, so the decoration around the class name does
                    // not matter; a pointer without a readable class name counts as no staff.
                    known = is_staff
                                .emplace(class_pointer,
                                         name && name->find("ACTUAL_NON_PLAYER") != std::string::npos)
                                .first;
                }
                if (!known->second) continue;
                StaffAnchor location{block_address + a, load_le<std::uint64_t>(bytes, a + FULL_NAME)};
                auto [slot, inserted] = found.emplace(uid, location);
                // emplace leaves an existing entry alone. A later find replaces it only if it
                // brings a full-name pointer that the entry lacks, so finds with the pointers 0,
                // 0x7000 and 0x8000 end at 0x7000.
                if (!inserted && slot->second.full_name_ptr == 0 && location.full_name_ptr != 0)
                    slot->second = location;
            }
        }
    }
    return found;
}

std::optional<StaffRecord> read_staff_member(const MemorySource& memory, std::uint32_t uid,
                                             std::uint64_t anchor, std::uint64_t full_name_ptr,
                                             std::uint16_t year) {
    auto block = memory.read(anchor - ATTRIBUTES_BELOW, ATTRIBUTE_BYTES);
    if (!block || block->size() < ATTRIBUTE_BYTES) return std::nullopt;

    StaffRecord s;
    s.uid = uid;
    s.anchor_addr = anchor;
    auto fields = staff_attribute_fields(s);
    for (std::size_t i = 0; i < STAFF_ATTRIBUTE_COUNT; ++i)
        *fields[i] =
            decode_staff_attribute((*block)[STAFF_ATTRIBUTE_SLOTS[i].byte], STAFF_ATTRIBUTE_SLOTS[i].scale);

    if (auto hidden = memory.read(anchor + HIDDEN_BLOCK, 8); hidden && hidden->size() >= 8) {
        std::uint8_t* values[] = {&s.adaptability,    &s.ambition,      &s.loyalty,     &s.pressure,
                                  &s.professionalism, &s.sportsmanship, &s.temperament, &s.controversy};
        for (std::size_t i = 0; i < 8; ++i)
            *values[i] = personality((*hidden)[i]);
    }

    if (auto jobs = read_le<std::uint64_t>(memory, anchor + PREFERRED_JOBS); jobs && is_plausible(*jobs, 1)) {
        if (auto ratings = memory.read(*jobs, PREFERRED_JOB_COUNT);
            ratings && ratings->size() >= PREFERRED_JOB_COUNT)
            s.preferred_jobs.assign(ratings->begin(), ratings->begin() + PREFERRED_JOB_COUNT);
    }

    s.ca = non_negative(read_le<std::int16_t>(memory, anchor - CA_BELOW));
    // Read unsigned and then cast, so a negative value survives: 65528 becomes -8. ca and
    // reputation turn negative values into 0 instead.
    s.pa = static_cast<std::int16_t>(read_le<std::uint16_t>(memory, anchor - PA_BELOW).value_or(0));
    s.reputation = non_negative(read_le<std::int16_t>(memory, anchor - REPUTATION_BELOW));
    s.coaching_license = read_opt_u8(memory, anchor + COACHING_LICENSE).value_or(0);
    if (auto flags = read_opt_u8(memory, anchor + GENDER_FLAGS)) s.gender = (*flags & 0x10) ? 0 : 1;
    if (auto nation = read_pointer(memory, anchor + NATION)) {
        auto id = read_le<std::int32_t>(memory, *nation + ENTITY_ID);
        s.nation_id = id && *id > 0 ? static_cast<std::uint32_t>(*id) : 0;
    }
    std::uint16_t birth_year = non_negative(read_le<std::int16_t>(memory, anchor + BIRTH_YEAR));
    // Only the years are compared, so 1980 in 2025 gives 45 whatever the birthday. A birth year
    // that is missing or later than year gives 0.
    s.age = birth_year >= 1 && birth_year <= year ? static_cast<std::uint16_t>(year - birth_year) : 0;

    s.name = staff_name(memory, anchor, full_name_ptr);
    s.jobs = read_staff_jobs(memory, anchor, year);
    s.ethnicity = read_opt_u8(memory, anchor + ETHNICITY).value_or(0);
    s.skin_tone = read_opt_u8(memory, anchor + SKIN_TONE).value_or(0);
    return s;
}

std::vector<StaffRecord> read_staff_record(const MemorySource& memory, const StaffAnchors& anchors,
                                           std::uint16_t year) {
    std::vector<StaffRecord> staff;
    staff.reserve(anchors.size());
    for (const auto& [uid, at] : anchors)
        if (auto record = read_staff_member(memory, uid, at.anchor_addr, at.full_name_ptr, year))
            staff.push_back(std::move(*record));
    return staff;
}

std::vector<StaffRecord> read_staff(const MemorySource& memory, std::uint16_t year) {
    return read_staff_record(memory, scan_staff_anchors(memory), year);
}

std::vector<StaffJob> read_staff_jobs(const MemorySource& memory, std::uint64_t anchor, std::uint16_t year) {
    std::vector<StaffJob> jobs;
    if (auto contract = read_pointer(memory, anchor + CLUB_CONTRACT))
        if (auto job = read_job(memory, anchor, *contract, year, false)) jobs.push_back(std::move(*job));
    // The two branches are independent: a club contract that fails its owner test does not keep a
    // national-team job from being read.
    if (auto holder = read_pointer(memory, anchor + NATION_JOB))
        if (auto contract = read_pointer(memory, *holder + NATION_JOB_CONTRACT))
            if (auto job = read_job(memory, anchor, *contract, year, true)) jobs.push_back(std::move(*job));
    return jobs;
}

} // namespace tessary::reader
