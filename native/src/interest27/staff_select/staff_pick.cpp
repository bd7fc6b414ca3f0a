/*
 * Chooses one staff member for a team by filtering and scoring the staff list of the team's club.
 * The list is copied into a local vector without its null entries, narrowed by job if a settings
 * bit asks for it, and then walked once for the best score among those who work for the team. Only
 * if that gives nobody is the first entry of the same, possibly narrowed, list considered. The
 * list's order therefore has to survive every step, since it settles ties and the fallback.
 */
#include "interest27/staff_select/staff_pick.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/rater_estimate.hpp"
#include "interest27/native/score_person_club.hpp"

namespace tessary::interest27::staff_select {

namespace {
namespace staff_pick {

using native::read_u16;
using native::read_u32;
using native::read_u64;
using native::read_u8;
using native::refuse;

constexpr std::uint64_t SETTINGS_RVA = 0x5820770;
constexpr std::uint8_t SETTINGS_FILTER_BY_JOB = 0x04;
constexpr std::uint64_t STAFF_SLOT_3C0_CLASS = 0x182fbb0;

// The game's switch on its scoring mode: the case that scores by the staff member's own figure (A) and
// the one that grades three of his attributes (B).
constexpr std::uint64_t SCORE_MODE_TABLE = 0x4de5a58;
// The entry is fixed, so the scoring method depends on what the table holds there and not on the
// staff member.
constexpr std::uint32_t SCORE_MODE_ENTRY = 4;
constexpr std::uint64_t SCORE_BY_FIGURE = 0x120cd81;
constexpr std::uint64_t SCORE_BY_GRADES = 0x120cd99;
constexpr std::array<std::uint64_t, 3> GRADED_ATTRIBUTES{0x2c, 0x2d, 0x42};
// Kept in the same order as GRADED_ATTRIBUTES, because staff_score uses one index for both.
constexpr std::array<native::Refusal, 3> GRADED_LABELS{"staff +0x2c", "staff +0x2d", "staff +0x42"};

// Clearing the low bit makes 21 equal to 20, so one comparison covers both jobs.
constexpr std::uint8_t PICKED_JOB = 0x14; // jobs 20 and 21, with the low bit cleared
constexpr std::uint8_t CLUB_KIND_ORDINARY = 0;
constexpr std::uint8_t CLUB_KIND_NATIONAL = 1;
constexpr std::uint8_t CLUB_MAY_TAKE_FIRST_STAFF = 0x01;

// Whether a job (either bit 0 value) suits a team of the given type: job 16 for any team but the first,
// or one of the jobs 2, 20, 22, 26, 34 and 64.
constexpr bool job_suits_team(std::uint8_t job, std::uint8_t team_type) {
    // Bit n stands for job n + 2: bits 0, 18, 20, 24, 32 and 62 are set. Job 21 becomes 20, tests
    // bit 18 and suits the team.
    constexpr std::uint64_t SUITED_JOBS_FROM_2 = 0x4000000101140001;
    const unsigned j = job & 0xfeu;
    if (j == 16 && team_type != 0) return true;
    // The upper limit keeps the shift inside 64 bits, with job 64 using the last bit needed, 62.
    // Job 16 for a first team also comes here, finds bit 14 clear and is turned down.
    return j >= 2 && j - 2 <= 62 && ((SUITED_JOBS_FROM_2 >> (j - 2)) & 1) != 0;
}

// Turns a 32-bit displacement into a 64-bit addend that can step backwards: 0xffffffc0 becomes
// -64.
constexpr std::uint64_t sign_extended(std::uint32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// Whether the staff member stays on the list: his current contract's team (primary job) or its second
// team (secondary job) must be of a type his job suits.
native::Ported<bool> keeps_place(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t staff) {
    const std::uint64_t base = TRY(native::virtual_base(source, staff, 0, 4, "staff vbtable[4]"));
    // The offsets used below hold for this one class, so any other class refuses before they are
    // applied.
    if (TRY(native::virtual_slot_rva(source, base, 0x3c0, module_base, "staff vt+0x3c0")) !=
        STAFF_SLOT_3C0_CLASS)
        return refuse("staff vt+0x3c0: untranscribed class");
    const std::uint64_t object = TRY(native::vtordisp_back(source, base));
    const std::uint64_t table = TRY(read_u64(source, object - 0x100, "staff vbtable"));
    const std::uint64_t displacement = sign_extended(TRY(read_u32(source, table + 8, "staff vbtable[8]")));
    // With the object at 0x20000 and a displacement of 0x40, the contract pointer is read at
    // 0x1ffc0.
    const std::uint64_t contract = TRY(read_u64(source, object + displacement - 0x80, "staff contract"));
    // Without a current contract the staff member is dropped from the list.
    if (contract == 0) return false;

    const std::uint64_t primary_team = TRY(read_u64(source, contract + 0x10, "contract +0x10"));
    // A missing primary team or an unsuitable primary job is not final: the second team and job
    // get their own test below.
    if (primary_team != 0) {
        const std::uint8_t type = TRY(read_u8(source, primary_team + 0x28, "team +0x28"));
        const std::uint8_t job = TRY(native::contract_vcall_50(source, module_base, contract));
        if (job_suits_team(job, type)) return true;
    }
    const std::uint64_t secondary_team = TRY(native::contract_vcall_58(source, module_base, contract));
    if (secondary_team == 0) return false;
    const std::uint8_t type = TRY(read_u8(source, secondary_team + 0x28, "team +0x28"));
    const std::uint8_t job = TRY(native::contract_vcall_68(source, module_base, contract));
    return job_suits_team(job, type);
}

// Narrows the list from its last entry to its first, one entry at a time.
native::Ported<void> filter_by_job(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t club, std::vector<std::uint64_t>& staff) {
    // Walking backwards keeps the indices valid, as an erase moves only entries that were already
    // tested. The order of those kept does not change, and an empty list runs no step at all.
    for (std::size_t i = staff.size(); i-- > 0;) {
        const std::uint8_t kind = TRY(read_u8(source, club + 0xba, "club +0xba"));
        if (kind == CLUB_KIND_NATIONAL)
            return refuse("0x11807e0 national path (club +0xba == 1) not transcribed");
        // For a club kind other than 0 and 1 every entry stays, so the list comes back as it was.
        if (kind != CLUB_KIND_ORDINARY) continue;
        if (!TRY(keeps_place(source, module_base, staff[i])))
            staff.erase(staff.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return {};
}

// Whether the staff member's contract with the club names `team` for job 20 or 21: the primary job
// decides alone when it is one of them, the secondary job otherwise.
native::Ported<bool> works_for_team(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t staff, std::uint64_t club, std::uint64_t team) {
    // This goes through vtable entry 8 and +0x120 to find the contract with the given club,
    // whereas keeps_place reads the current contract, whichever club it is with.
    const std::uint64_t holder = TRY(native::virtual_base(source, staff, 0, 8, "staff vbtable[8]"));
    const std::optional<std::uint64_t> contract =
        TRY(native::club_link_walk(source, module_base, holder + 0x120, club));
    if (!contract || *contract == 0) return false;
    const std::uint8_t primary_job = TRY(read_u8(source, *contract + 0x26, "contract +0x26"));
    // With job 21 for team A and secondary job 20 for team B, a question about team B is answered
    // false, since the secondary job is not looked at.
    if ((primary_job & 0xfe) == PICKED_JOB)
        return TRY(read_u64(source, *contract + 0x10, "contract +0x10")) == team;
    const std::uint8_t secondary_job = TRY(native::contract_vcall_68(source, module_base, *contract));
    if ((secondary_job & 0xfe) != PICKED_JOB) return false;
    return TRY(native::contract_vcall_58(source, module_base, *contract)) == team;
}

// Gives a plain figure or a sum of three grades. The two scales are not comparable, which does no
// harm because the mode does not depend on the staff member.
native::Ported<std::int32_t> staff_score(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t staff) {
    const std::uint64_t mode =
        TRY(native::jump_table_case(source, module_base, SCORE_MODE_TABLE, SCORE_MODE_ENTRY));
    // The figure is a signed 16-bit value: 0xffff scores -1, not 65535, and so cannot win against
    // the starting best of 0.
    if (mode == SCORE_BY_FIGURE)
        return static_cast<std::int32_t>(
            static_cast<std::int16_t>(TRY(read_u16(source, staff + 0xda, "staff +0xda"))));
    if (mode != SCORE_BY_GRADES) return refuse("0x120cca0: mode other than 0 and 4 not transcribed");
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < GRADED_ATTRIBUTES.size(); ++i) {
        // The stored byte is taken as signed before it is converted, so 0xff goes in as -1.
        const std::uint8_t stored = TRY(read_u8(source, staff + GRADED_ATTRIBUTES[i], GRADED_LABELS[i]));
        sum += native::attribute_on_twenty_scale(static_cast<std::int8_t>(stored));
    }
    return sum;
}

} // namespace staff_pick
} // namespace

Ported<std::uint64_t> staff_pick_by_score(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t team) {
    using namespace staff_pick;
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    // A team without a club has no staff list to choose from.
    if (club == 0) return std::uint64_t{0};

    const native::GameVector listed = TRY(native::read_vector(source, club + 0x78, 8, "club staff"));
    std::vector<std::uint64_t> staff;
    for (std::uint64_t i = 0; i < listed.count; ++i) {
        const std::uint64_t entry = TRY(read_u64(source, listed.begin + 8 * i, "club staff entry"));
        // Null entries are left out here because the later steps read through each entry and the
        // fallback may return the first one.
        if (entry != 0) staff.push_back(entry);
    }

    const std::uint64_t settings =
        TRY(read_u64(source, module_base + native::to_build_rva(SETTINGS_RVA), "G 0x5820770"));
    // Narrows the local copy only. Whoever is removed here is lost both to the scoring and to the
    // fallback.
    if ((TRY(read_u8(source, settings + 0x5a, "G 0x5820770 +0x5a")) & SETTINGS_FILTER_BY_JOB) != 0)
        TRY_VOID(filter_by_job(source, module_base, club, staff));
    if (staff.empty()) return std::uint64_t{0};

    const std::uint64_t team_club = TRY(read_u64(source, team + 0x30, "team +0x30"));
    // A score must be above 0 to count, and the strict comparison keeps the earlier of equals:
    // scores 12, 15 and 15 pick the second entry, while scores of 0 alone pick nobody.
    std::int32_t best = 0;
    std::optional<std::uint64_t> pick;
    for (const std::uint64_t entry : staff) {
        if (!TRY(works_for_team(source, module_base, entry, team_club, team))) continue;
        const std::int32_t score = TRY(staff_score(source, module_base, entry));
        if (score > best) {
            pick = entry;
            best = score;
        }
    }
    if (pick) return *pick;

    // A nonzero byte at team +0x2f rules the fallback out, and the answer is then 0 and not a
    // refusal.
    const std::uint8_t no_fallback = TRY(read_u8(source, team + 0x2f, "team +0x2f"));
    if (team_club == 0 || no_fallback != 0) return std::uint64_t{0};
    // The entry given here was not tested for working for this team, or its score was not above 0.
    // With the bit clear the routine refuses, so callers cannot read that case as nobody.
    if ((TRY(read_u8(source, team_club + 0x161, "club +0x161")) & CLUB_MAY_TAKE_FIRST_STAFF) != 0)
        return staff.front();
    return refuse("0x1f47590 (in 0x120cca0) not transcribed");
}

} // namespace tessary::interest27::staff_select
