/*
 * Rates a candidate from -3 to 3 by how his attributes measure up to the style of a manager.
 * staff_job_level walks from the staff member to his job, team, club, the club's first team and
 * its manager, and a null link on that way gives 0 and not a refusal. manager_style_code picks the
 * style, whose attributes are summed and set against 50 and a correction from the first team's
 * value. staff_specialism works on the staff member's own job and attributes and can end the walk
 * early.
 */
#include "interest27/native/staff_job_level.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_estimate.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace job_level {

// Passed to expect_virtual_target as the target expected in the slot that each name gives, and
// checked before the code goes on with the object.
constexpr std::uint64_t STAFF_SLOT_3C0_CLASS = 0x182fbb0;
constexpr std::uint64_t JOB_SLOT_68_CLASS = 0x319a10;
constexpr std::uint64_t JOB_SLOT_50_CLASS = 0x3199e0;
constexpr std::uint64_t MANAGER_SLOT_6A0_CLASS = 0xf706b0;
constexpr std::uint64_t DATE_SINGLETON_SLOT_28_CLASS = 0xe5a3b0;
constexpr std::uint64_t GAME_SINGLETON_SLOT_98_CLASS = 0x38a04d0;
constexpr std::uint64_t GAME_SINGLETON_SLOT_50_CLASS = 0x389da80;
constexpr std::uint64_t INT_VARIANT_SLOT_40_CLASS = 0xa161e0;

constexpr std::uint64_t DATE_SINGLETON_RVA = 0x58262c0;
constexpr std::uint64_t GAME_SINGLETON_RVA = 0x581f308;
constexpr std::uint64_t VARIANT_TYPES_RVA = 0x581bf78;
constexpr std::uint64_t STYLE_TABLE_RVA = 0x506c5bc;
constexpr std::uint64_t AVERAGE_DIVISOR_RVA = 0x4c05840;
constexpr std::uint64_t DOMINANCE_FACTOR_RVA = 0x4d8b628;

// Serves both as the byte at +0x129 that means no index and as the code manager_style_code returns
// for an index past the table.
constexpr std::uint8_t NO_STYLE = 0xff;
constexpr std::uint8_t LAST_STYLE_INDEX = 9;
constexpr std::uint8_t LAST_SUMMED_STYLE = 3;
constexpr std::uint8_t SPECIALISM_NONE = 1;
constexpr std::uint8_t SPECIALISM_LEVEL_NEUTRAL = 2;

// Where a staff attribute lies and the specialism it stands for when it dominates, in the order the game
// compares them.
struct SpecialismAttribute {
    std::uint64_t offset;
    std::uint8_t code;
    bool summed; // counts for the average, not only for the maximum
};
// The order settles ties, since only a strictly higher value replaces the one held. Six of the
// seven values go into the sum; the one at 0x35 can only win the maximum.
constexpr std::array<SpecialismAttribute, 7> SPECIALISM_ATTRIBUTES = {{
    {0x32, 4, true},
    {0x33, 5, true},
    {0x37, 6, true},
    {0x36, 7, true},
    {0x35, 8, false},
    {0x34, 3, true},
    {0x43, 9, true},
}};

// The candidate's attributes that belong to each style, summed in this order.
constexpr std::array<std::uint8_t, 4> STYLE_0_ATTRIBUTES = {22, 67, 37, 38};
// Style 1 sums five attributes where the others sum four, and staff_job_level subtracts the same
// 50 from each sum.
constexpr std::array<std::uint8_t, 5> STYLE_1_ATTRIBUTES = {44, 53, 51, 52, 60};
constexpr std::array<std::uint8_t, 4> STYLE_2_ATTRIBUTES = {43, 33, 64, 68};
constexpr std::array<std::uint8_t, 4> STYLE_3_ATTRIBUTES = {51, 54, 18, 58};

std::span<const std::uint8_t> style_attributes(std::uint8_t code) {
    switch (code) {
    case 0:
        return STYLE_0_ATTRIBUTES;
    case 1:
        return STYLE_1_ATTRIBUTES;
    case 2:
        return STYLE_2_ATTRIBUTES;
    default:
        return STYLE_3_ATTRIBUTES;
    }
}

// The displacement is sign-extended, so 0xfffffff8 moves the address back by 8 and not forward by
// almost 4 GiB.
std::uint64_t plus_signed(std::uint64_t address, std::uint32_t displacement) {
    return address +
           static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(displacement)));
}

// The job pointer at +0x80 of the base that byte 8 of the object's virtual-base table locates.
Ported<std::uint64_t> based_job(const reader::MemorySource& source, std::uint64_t object, Refusal table_label,
                                Refusal entry_label, Refusal job_label) {
    const std::uint64_t vbptr = TRY(read_u64(source, object, table_label));
    const std::uint32_t displacement = TRY(read_u32(source, vbptr + 8, entry_label));
    return read_u64(source, plus_signed(object, displacement) + 0x80, job_label);
}

// Whether a job is a club job: its kind at +0x26, or its second kind at +0xc2 when the first is 0 or 1.
Ported<bool> holds_club_job(const reader::MemorySource& source, std::uint64_t module_base,
                            std::uint64_t job) {
    if (TRY(read_u8(source, job + 0x26, "job +0x26")) > 1) return true;
    TRY_VOID(expect_virtual_target(source, job, 0x68, module_base, JOB_SLOT_68_CLASS, "job vt+0x68"));
    return TRY(read_u8(source, job + 0xc2, "job +0xc2")) > 1;
}

// The first-team value correction: −10..10, −10 without a first team.
Ported<std::int32_t> value_correction(const reader::MemorySource& source, std::uint64_t club) {
    // Values from 4,500 to 5,599 give 0. Outside that band each hundred counts one: 6,000 gives 60
    // - 55 = 5 and 4,000 gives 40 - 45 = -5. The limits are reached from 6,500 up and from 3,599
    // down.
    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!team0 || *team0 == 0) return -10;
    const auto value = static_cast<std::int16_t>(TRY(read_u16(source, *team0 + 0xa8, "team0 +0xa8")));
    const std::int32_t hundreds = value / 100;
    if (value >= 5100) return std::min(std::max(hundreds, 55) - 55, 10);
    if (value >= 5000) return hundreds - 50;
    return std::min(std::max(hundreds, 35), 45) - 45;
}

// The style index the manager's own team gives, or none when any link of the way is missing.
Ported<std::optional<std::uint8_t>> team_style_index(const reader::MemorySource& source,
                                                     std::uint64_t module_base, std::uint64_t manager) {
    const std::uint64_t job =
        TRY(based_job(source, manager, "manager vbtable", "manager vbtable[8]", "manager job"));
    if (job == 0) return std::nullopt;
    TRY_VOID(expect_virtual_target(source, job, 0x50, module_base, JOB_SLOT_50_CLASS, "job vt+0x50"));
    if (TRY(read_u8(source, job + 0x26, "job +0x26")) < 2) return std::nullopt;
    const std::uint64_t team = TRY(read_u64(source, job + 0x10, "job +0x10"));
    if (team == 0) return std::nullopt;
    const std::uint64_t holder = TRY(read_u64(source, team + 0xa0, "team +0xa0"));
    const std::uint64_t list = TRY(read_u64(source, holder + 0xa8, "+0xa8"));
    if (list == 0) return std::nullopt;
    const std::uint64_t begin = TRY(read_u64(source, list, "list begin"));
    const std::uint64_t end = TRY(read_u64(source, list + 8, "list end"));
    // An empty list has to stop here, because the next read takes the 8 bytes just before end.
    if (begin == end) return std::nullopt;
    const std::uint64_t last = TRY(read_u64(source, end - 8, "list last"));
    if (last == 0) return std::nullopt;
    const std::uint8_t index = TRY(read_u8(source, last + 0x129, "+0x129"));
    // A byte of 0xff in the last item counts as no index, and manager_style_code then falls back
    // on manager +0xe8.
    if (index == NO_STYLE) return std::nullopt;
    return index;
}

} // namespace job_level
} // namespace

Ported<std::int32_t> staff_job_level(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t staff, std::uint64_t candidate) {
    using namespace job_level;
    const std::uint64_t sub_object = TRY(virtual_base(source, staff, 0, 4, "staff vbtable[4]"));
    TRY_VOID(expect_virtual_target(source, sub_object, 0x3c0, module_base, STAFF_SLOT_3C0_CLASS,
                                   "staff vt+0x3c0"));
    // The job is looked up from this adjusted object, while staff_specialism and its attribute
    // reads start from staff itself.
    const std::uint64_t object = TRY(vtordisp_back(source, sub_object)) - 0x100;
    const std::uint64_t job =
        TRY(based_job(source, object, "staff vbtable", "staff vbtable[8]", "staff job"));
    if (job == 0) return 0;
    if (!TRY(holds_club_job(source, module_base, job))) return 0;

    const std::uint64_t team = TRY(read_u64(source, job + 0x10, "job +0x10"));
    if (team == 0) return 0;
    if (TRY(read_u8(source, team + 0x2f, "team +0x2f")) != 0) return 0;
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    if (club == 0) return 0;

    // staff_specialism can refuse, so moving this above the tests for job, team and club could
    // turn their 0 into a refusal.
    if (TRY(staff_specialism(source, module_base, staff)) == SPECIALISM_LEVEL_NEUTRAL) return 0;

    const std::optional<std::uint64_t> team0 = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!team0 || *team0 == 0) return 0;
    const std::uint64_t manager = TRY(read_u64(source, *team0 + 0x80, "team0 +0x80"));
    if (manager == 0) return 0;
    if (static_cast<std::int8_t>(TRY(read_u8(source, manager + 0xeb, "manager +0xeb"))) < 0) return 0;

    // No data of these two singletons enters the result; they are read for the check of their
    // slots, and a failed check refuses the level.
    const std::uint64_t dates =
        TRY(read_u64(source, module_base + to_build_rva(DATE_SINGLETON_RVA), "G 0x58262c0"));
    TRY_VOID(expect_virtual_target(source, dates, 0x28, module_base, DATE_SINGLETON_SLOT_28_CLASS,
                                   "G 0x58262c0 vt+0x28"));
    const std::uint64_t game =
        TRY(read_u64(source, module_base + to_build_rva(GAME_SINGLETON_RVA), "G 0x581f308"));
    TRY_VOID(expect_virtual_target(source, game, 0x98, module_base, GAME_SINGLETON_SLOT_98_CLASS,
                                   "G 0x581f308 vt+0x98"));

    const std::uint8_t code = TRY(manager_style_code(source, module_base, manager));
    if (code == NO_STYLE) return 0;
    // Computed before codes above 3 are turned away, so an unreadable first-team value refuses
    // even for them. The -10 for a missing first team doesn't arise here, since that case has
    // already returned 0.
    const std::int32_t correction = TRY(value_correction(source, club));
    if (code > LAST_SUMMED_STYLE) return 0;

    const AttributeReader attribute = attribute_reader(source, candidate, module_base);
    std::int32_t sum = 0;
    for (std::uint8_t number : style_attributes(code))
        sum += TRY(attribute(number));
    // Attributes of 15, 14, 13 and 16 sum to 58; with a correction of 5 that leaves 3, and 3 / 2
    // is 1. The division drops the fraction toward zero, so -5 gives -2, and the limits are
    // reached from a difference of 6 or -6 on.
    const auto difference = static_cast<std::int16_t>(sum - correction - 50);
    return std::clamp(difference / 2, -3, 3);
}

Ported<std::uint8_t> staff_specialism(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t staff) {
    using namespace job_level;
    const std::uint64_t job = TRY(based_job(source, staff, "staff vbtable", "staff vbtable[8]", "staff job"));
    // A missing job refuses here, unlike in staff_job_level, where it gives 0.
    if (job == 0) return refuse("0x1961800 without a job object (block 0x1961824)");
    TRY_VOID(expect_virtual_target(source, job, 0x50, module_base, JOB_SLOT_50_CLASS, "job vt+0x50"));
    // Clearing the lowest bit pairs the kinds, so 34 and 35 both lead to 2, and 2 and 3 both go on
    // to the attributes.
    const auto kind = static_cast<std::uint8_t>(TRY(read_u8(source, job + 0x26, "job +0x26")) & ~1U);
    switch (kind) {
    case 22:
        return 9;
    case 26:
        return 3;
    case 34:
        return 2;
    case 2:
    case 16:
    case 20:
    case 64:
        break;
    default:
        return SPECIALISM_NONE;
    }

    // Code 0 means that no attribute has been taken yet, so the first one is held even when its
    // value is 0.
    std::uint8_t code = 0;
    std::uint8_t highest = 0;
    std::uint8_t sum = 0;
    for (const SpecialismAttribute& attribute : SPECIALISM_ATTRIBUTES) {
        const std::uint8_t value = TRY(staff_attribute(source, module_base, staff, attribute.offset));
        if (code == 0 || value > highest) {
            code = attribute.code;
            highest = value;
        }
        if (attribute.summed) sum = static_cast<std::uint8_t>(sum + value);
    }

    const float divisor =
        TRY(read_f32(source, module_base + to_build_rva(AVERAGE_DIVISOR_RVA), "K 0x4c05840"));
    const float factor =
        TRY(read_f32(source, module_base + to_build_rva(DOMINANCE_FACTOR_RVA), "K 0x4d8b628"));
    const float quotient = static_cast<float>(sum) / divisor;
    // The average becomes a whole number here, while the threshold below keeps its fraction.
    const auto average = static_cast<std::int8_t>(saturating_to_i32(quotient));
    const float threshold = static_cast<float>(highest) * factor;
    // The highest attribute counts as a specialism only while the average doesn't exceed the
    // threshold, so evenly spread values can give none. An average equal to the threshold keeps
    // the code.
    return static_cast<float>(average) > threshold ? SPECIALISM_NONE : code;
}

Ported<std::uint8_t> staff_attribute(const reader::MemorySource& source, std::uint64_t, std::uint64_t staff,
                                     std::uint64_t offset) {
    const std::uint8_t stored = TRY(read_u8(source, staff + offset, "staff attribute"));
    return attribute_on_twenty_scale(static_cast<std::int8_t>(stored));
}

// Prefers the index that the manager's own team gives, falls back on his byte at +0xe8, and looks
// the index up in a table of style codes.
Ported<std::uint8_t> manager_style_code(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t manager) {
    using namespace job_level;
    const std::uint64_t sub_object = TRY(virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    TRY_VOID(expect_virtual_target(source, sub_object, 0x6a0, module_base, MANAGER_SLOT_6A0_CLASS,
                                   "manager vt+0x6a0"));
    const std::uint64_t adjusted = TRY(vtordisp_back(source, sub_object));
    const std::uint64_t complete = adjusted - 0x440;

    std::optional<std::uint8_t> index;
    if (complete != 0) {
        const std::uint64_t variants =
            TRY(read_u64(source, module_base + to_build_rva(VARIANT_TYPES_RVA), "G 0x581bf78"));
        if (variants == 0) return refuse("0x4b60 initialisation");
        // Only a manager with a pointer at +0x348 has to pass the count: a sum of 4 or less
        // refuses, and from 5 on his team is asked for the index.
        if (TRY(read_u64(source, complete + 0x348, "HP +0x348")) != 0) {
            const std::uint64_t game =
                TRY(read_u64(source, module_base + to_build_rva(GAME_SINGLETON_RVA), "G 0x581f308"));
            TRY_VOID(expect_virtual_target(source, game, 0x50, module_base, GAME_SINGLETON_SLOT_50_CLASS,
                                           "G 0x581f308 vt+0x50"));
            const std::uint64_t list = TRY(read_u64(source, complete + 0x50, "HP +0x50"));
            if (list == 0) return refuse("0x22dcae0 'tppn' list (block 0x22dcb70)");
            const std::int64_t count = TRY(stats_pair_sum(source, module_base, list));
            if (static_cast<std::int16_t>(count) <= 4)
                return refuse("0x22dcae0 'tppn' list (block 0x22dcb70)");
        }
        index = TRY(team_style_index(source, module_base, manager));
    }
    if (!index) index = TRY(read_u8(source, manager + 0xe8, "manager +0xe8"));
    // Keeps the lookup within ten bytes: index 9 is still read, and 10 gives NO_STYLE.
    if (*index > LAST_STYLE_INDEX) return NO_STYLE;
    return read_u8(source, module_base + to_build_rva(STYLE_TABLE_RVA) + *index, "G 0x506c5bc");
}

Ported<std::int64_t> stats_pair_sum(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t stats) {
    using namespace job_level;
    const std::uint64_t variants =
        TRY(read_u64(source, module_base + to_build_rva(VARIANT_TYPES_RVA), "G 0x581bf78"));
    if (variants == 0) return refuse("0x4b60 variant-type initialisation (G 0x581bf78 null)");
    TRY_VOID(expect_virtual_target(source, variants + 0x48, 0x40, module_base, INT_VARIANT_SLOT_40_CLASS,
                                   "int variant vt+0x40"));
    // A null record adds nothing, so two null pointers give 0. stat_sum has already cut each part
    // to signed 16 bits, so the 64-bit sum can't overflow but may be negative.
    std::int64_t sum = 0;
    if (const std::uint64_t first = TRY(read_u64(source, stats + 8, "stats +8")); first != 0)
        sum += TRY(stat_sum(source, module_base, first));
    if (const std::uint64_t second = TRY(read_u64(source, stats + 0x10, "stats +0x10")); second != 0)
        sum += TRY(stat_sum(source, module_base, second));
    return sum;
}

// Adds in unsigned 16 bits and then takes the result as signed: 40,000 and 30,000 give 4,464,
// while 32,767 and 1 give -32,768.
Ported<std::int16_t> stat_sum(const reader::MemorySource& source, std::uint64_t, std::uint64_t record) {
    const std::uint16_t first = TRY(read_u16(source, record + 0xe0, "stat +0xe0"));
    const std::uint16_t second = TRY(read_u16(source, record + 0xc8, "stat +0xc8"));
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(first + second));
}

// The byte is taken as signed, so 0xff adds -1 to the sum in staff_job_level.
Ported<std::int32_t> AttributeReader::operator()(std::uint8_t number) const {
    const std::uint8_t value = TRY(contract_attribute_byte(*source_, candidate_, module_base_, number));
    return std::int32_t{static_cast<std::int8_t>(value)};
}

// The reader goes back to the memory source on each call and holds no attribute values, so the
// source has to stay usable for as long as the reader is.
AttributeReader attribute_reader(const reader::MemorySource& source, std::uint64_t candidate,
                                 std::uint64_t module_base) {
    return AttributeReader(source, candidate, module_base);
}

} // namespace tessary::interest27::native
