/*
 * Answers small questions about a person, a contract or a club by following pointers through the
 * game's memory. Where the layout depends on an object's class, a virtual slot's target is read
 * first, turned into a reference RVA and matched against the constants below; the match decides
 * which field is read, and without one the call refuses. Global tables and dates go the other way,
 * from a reference RVA to the running build. Nothing is kept between calls, so a result holds for
 * the memory as it was read.
 */
#include "interest27/native/person_accessors.hpp"

#include <algorithm>
#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/person_team_job.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace person_accessors {

// Targets of a contract's slot 0x88, told apart by contract_class. They are reference RVAs and
// must not be compared with raw slot values.
constexpr std::uint64_t PLAIN_CONTRACT = 0x319a50;
constexpr std::uint64_t KIND_1_CONTRACT = 0x1d4e270;
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
// Targets of the person's slot 0x228; the matching one sets how far below the role sub-object the
// team pointer lies.
constexpr std::uint64_t TEAM_CLASS_A = 0x166ab70;
constexpr std::uint64_t TEAM_CLASS_B = 0x3b55d30;
constexpr std::uint64_t FLAGS_CLASS = 0x319b20;
constexpr std::uint64_t TODAY_DAY = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR = 0x57ca3ba;
constexpr std::uint64_t FALLBACK_YEAR = 0x57e4130;
constexpr std::uint16_t LATEST_FALLBACK_YEAR = 2026;
constexpr std::uint64_t POLICY_TABLE = 0x5046188;
// The length of this array is also the number of job slots looked at, so adding a label adds a
// read.
constexpr std::array<Refusal, 4> SLOT_LABELS{"P+0x90 [0]", "P+0x90 [1]", "P+0x90 [2]", "P+0x90 [3]"};

// The reference RVA of a contract's slot 0x88, its table and slot read under their own labels.
Ported<std::uint64_t> contract_class(const reader::MemorySource& source, std::uint64_t contract,
                                     std::uint64_t module_base) {
    const std::uint64_t table = TRY(read_u64(source, contract, "contract vtable"));
    const std::uint64_t target = TRY(read_u64(source, table + 0x88, "contract vt+0x88"));
    return to_reference_rva(target - module_base);
}

} // namespace person_accessors
} // namespace

Ported<std::uint64_t> person_current_team(const reader::MemorySource& source, std::uint64_t person,
                                          std::uint64_t module_base) {
    using namespace person_accessors;
    const std::uint64_t base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    const std::uint64_t contract = TRY(read_u64(source, base + 0x88, "person contract"));
    if (contract != 0) {
        const std::uint64_t rva = TRY(contract_class(source, contract, module_base));
        // A plain contract settles the answer, even when its team is 0. The two other kinds go on
        // to the person's own team and job, as a missing contract does.
        if (rva == PLAIN_CONTRACT) return read_u64(source, contract + 0x18, "contract team");
        if (rva != KIND_2_CONTRACT && rva != KIND_1_CONTRACT)
            return refuse("contract vt+0x88: class not transcribed");
    }
    const std::uint64_t role = TRY(virtual_base(source, base + 0x10, 0, 4, "person P+0x10 vbtable"));
    const std::uint64_t table = TRY(read_u64(source, role, "person vtable"));
    // The displacement is a signed 32-bit number just before the sub-object, so it is widened with
    // its sign before being subtracted. With -8 and TEAM_CLASS_A the team pointer lies at role + 8
    // - 0x158, which is role - 0x150.
    const auto vtordisp = static_cast<std::int32_t>(TRY(read_u32(source, role - 4, "vtordisp")));
    const std::uint64_t target = TRY(read_u64(source, table + 0x228, "person vt+0x228"));
    const std::uint64_t rva = to_reference_rva(target - module_base);
    std::uint64_t below = 0;
    if (rva == TEAM_CLASS_A)
        below = 0x158;
    else if (rva == TEAM_CLASS_B)
        below = 0x250;
    else
        return refuse("person vt+0x228: class not transcribed");
    const std::uint64_t q = role - static_cast<std::uint64_t>(std::int64_t{vtordisp}) - below;
    const std::uint64_t team = TRY(read_u64(source, q, "person team (vt+0x228)"));
    if (team != 0) {
        const std::uint64_t held = TRY(read_u64(source, base + 0x88, "person contract"));
        const std::uint64_t slots = TRY(read_u64(source, base + 0x90, "person +0x90"));
        if (held == 0) {
            bool free = true;
            // A null slot array leaves the person free, and the first occupied slot ends the loop.
            for (std::size_t i = 0; slots != 0 && i < SLOT_LABELS.size() && free; ++i)
                free = TRY(read_u64(source, slots + 8 * i, SLOT_LABELS[i])) == 0;
            if (free) return team;
        }
    }
    // Reached when the own team is 0, a contract of kind 1 or 2 is held, or a job slot is taken.
    return staff_job(source, module_base, role);
}

namespace evaluator {

Ported<std::uint8_t> contract_kind(const reader::MemorySource& source, std::uint64_t contract,
                                   std::uint64_t module_base) {
    using namespace person_accessors;
    const std::uint64_t rva = TRY(contract_class(source, contract, module_base));
    if (rva == PLAIN_CONTRACT) return std::uint8_t{0};
    if (rva == KIND_1_CONTRACT) return std::uint8_t{1};
    if (rva == KIND_2_CONTRACT) return std::uint8_t{2};
    return refuse("contract vt+0x88: class not transcribed");
}

} // namespace evaluator

Ported<std::int32_t> days_since_date(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint16_t day_word, std::uint16_t year) {
    using namespace person_accessors;
    std::uint16_t today_day = TRY(read_u16(source, module_base + to_build_rva(TODAY_DAY), "today day"));
    std::uint16_t today_year = TRY(read_u16(source, module_base + to_build_rva(TODAY_YEAR), "today year"));
    if (is_unset_date(today_day, today_year)) {
        const std::uint16_t fallback =
            TRY(read_u16(source, module_base + to_build_rva(FALLBACK_YEAR), "G 0x57e4130"));
        // The cap comes before the leap-year test, so a fallback of 2030 is both tested and
        // counted as 2026.
        today_year = std::min(fallback, LATEST_FALLBACK_YEAR);
        today_day = is_game_leap_year(today_year) ? 183 : 182;
    }
    // The difference may be negative and the year term makes up for it: from day 360 of 2025 to
    // day 10 of 2026 gives -350 + 365 = 15.
    const auto days = static_cast<std::int16_t>(
        static_cast<std::uint16_t>((today_day & GAME_DAY_MASK) - (day_word & GAME_DAY_MASK)));
    return 365 * (std::int32_t{today_year} - std::int32_t{year}) + std::int32_t{days};
}

Ported<std::uint8_t> club_policy_byte(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club, std::uint8_t fifth_argument) {
    using namespace person_accessors;
    std::uint64_t offset = 0xe4;
    if (fifth_argument >= 3 && fifth_argument <= 10) {
        // Depth 3 is entry 0 of a table of 8-byte offsets, counted from +0xe0 of the settings.
        // Depth 5 reads the entry at +16; if that holds 2, the byte is at +0xe2.
        const std::uint64_t at =
            module_base + to_build_rva(POLICY_TABLE) + 8 * std::uint64_t{fifth_argument - 3U};
        offset = TRY(read_u64(source, at, "table 0x5046188")) + 0xe0;
    }
    const std::uint64_t settings = TRY(read_u64(source, club + 0x100, "club +0x100"));
    return read_u8(source, settings + offset, "club policy byte");
}

Ported<std::uint8_t> contract_flags_57(const reader::MemorySource& source, std::uint64_t contract,
                                       std::uint64_t module_base) {
    // The class is checked first because +0x57 is known to be the flag byte for this class alone.
    TRY_VOID(expect_virtual_target(source, contract, 0x120, module_base, person_accessors::FLAGS_CLASS,
                                   "contract vt+0x120"));
    return read_u8(source, contract + 0x57, "contract +0x57");
}

} // namespace tessary::interest27::native
