/*
 * Finds the person a club's role list names for a job and decides whether that person may be given
 * as the holder. The inputs are turned into the team type an item must name, the first matching
 * item gives an id, the id gives a person, and the person then passes the date-object, contract
 * and slot 0x1a8 checks in that order. An answer of 0 means nobody holds the job, while a refusal
 * means the routine met a case it does not follow, so callers must keep the two apart. Nothing is
 * written and no state is kept between calls; the jump tables are read from the game's module and
 * each target is compared with the known ones.
 */
#include "interest27/staff_select/staff_creation_tail.hpp"

#include <optional>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/score_person_club.hpp"

namespace tessary::interest27::staff_select {

namespace {
namespace staff_tail {

using native::jump_table_case;
using native::read_u32;
using native::read_u64;
using native::read_u8;
using native::refuse;

// Given by holder_or_missing alone, when the caller insists on a holder and the search ended
// without one.
constexpr native::Refusal NOT_CREATED =
    "0x1172d20 staff-creation tail (0x1173dc0 / 0x3377a00 / 0x3378640) not transcribed";
constexpr native::Refusal MANAGER_BRANCH = "0x1172d20 staff-creation tail (L_11734ba) not transcribed";
constexpr native::Refusal BEYOND_SENIOR_TEST = "0x11738f0 beyond the senior-contract test not transcribed";

// Jobs 113 to 190: whether the job's role item names a team type.
constexpr std::uint8_t TEAM_SPECIFIC_FIRST_JOB = 113;
// 113 + 78 - 1 = 190, so the table's last entry is that of LAST_CLASSED_JOB.
constexpr std::uint8_t TEAM_SPECIFIC_JOBS = 78;
constexpr std::uint64_t TEAM_SPECIFIC_TABLE = 0x4ffe4c4;
constexpr std::uint64_t TEAM_SPECIFIC_YES = 0x337892d;
constexpr std::uint64_t TEAM_SPECIFIC_NO = 0x337892f;

// Jobs 0 to 190: whether the job can have a holder at all.
constexpr std::uint8_t LAST_CLASSED_JOB = 190;
constexpr std::uint64_t JOB_CLASS_TABLE = 0x4ffe084;
constexpr std::uint64_t JOB_CLASS_NO_HOLDER = 0x33788eb;
constexpr std::uint64_t JOB_CLASS_HOLDER = 0x33788e8;

// Jobs 110 to 190: whether a national club is excluded before the role list is read.
constexpr std::uint8_t NATIONAL_FIRST_JOB = 110;
// 110 + 81 - 1 = 190; the exclusion table and the national team table are both indexed by job -
// 110.
constexpr std::uint8_t NATIONAL_JOBS = 81;
constexpr std::uint64_t NATIONAL_EXCLUSION_TABLE = 0x50013f8;
constexpr std::uint64_t NATIONAL_EXCLUDED = 0x338267e;
constexpr std::uint64_t NATIONAL_NOT_EXCLUDED = 0x3382642;
constexpr std::uint64_t NATIONAL_TEAM_TABLE = 0x500153c;
constexpr std::uint64_t NATIONAL_TEAM_PLAIN = 0x3382a65;
constexpr std::uint64_t NATIONAL_TEAM_SPECIFIC = 0x33829d0;
// Team types 9 to 12, 18, 21, 29, 33, 36, 37 and 43.
constexpr std::uint64_t NATIONAL_TEAM_TYPES = 0x83220241e00;
// The highest bit set in the mask above; testing against it first keeps the shift below 64.
constexpr std::uint8_t LAST_NATIONAL_TEAM_TYPE = 43;

constexpr std::uint64_t PARENT_LINK_TABLE = 0x4ffe5fc;
constexpr std::uint64_t PARENT_LINK_NO = 0x337956a;
constexpr std::uint64_t PARENT_LINK_YES = 0x337956c;
// This case leaves the answer to the team type: job_parent_link_case then says yes for type 0
// alone.
constexpr std::uint64_t PARENT_LINK_FIRST_TEAM_ONLY = 0x337956d;

constexpr std::uint8_t CLUB_KIND_NATIONAL = 1;
constexpr std::uint8_t MANAGED_TEAM_JOB = 170;

constexpr std::uint64_t PERSON_TABLE_RVA = 0x5820778;
constexpr std::uint64_t PERSON_TABLE_SWITCH_RVA = 0x5820e20;
// Read as a signed number this is -1, so table_person would also answer 0 for it.
constexpr std::uint32_t NO_PERSON = 0xffffffff;
constexpr std::uint8_t ID_IS_PERSON_INDEX = 1;

constexpr std::uint64_t DATE_OBJECT_RVA = 0x58262c0;
constexpr std::uint64_t DATE_OBJECT_SLOT_28_CLASS = 0xe5a3b0;

constexpr std::uint64_t STAFF_SLOT_3B8_FULL = 0xf6f2b0;
constexpr std::uint64_t STAFF_SLOT_3B8_STAFF = 0x182fb80;

// The lower bound is tested first so that the difference is not negative. With first 113 and count
// 78, job 190 gives 77 and is inside, job 191 gives 78 and is outside.
constexpr bool in_range(std::uint8_t job, std::uint8_t first, std::uint8_t count) {
    return job >= first && job - first < count;
}

// The person whose id the role item gives in the game's person table: the main table while the id lies
// inside it and the game has not switched to the alternative table, the alternative table otherwise;
// 0 for an id outside the table or an empty entry.
native::Ported<std::uint64_t> table_person(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint32_t id) {
    const std::uint64_t table =
        TRY(read_u64(source, module_base + native::to_build_rva(PERSON_TABLE_RVA), "G 0x5820778"));
    // The sign test rejects ids from 0x80000000 up before they can be used as an index.
    if (table == 0 || static_cast<std::int32_t>(id) < 0) return std::uint64_t{0};
    const std::uint8_t switched =
        TRY(read_u8(source, module_base + native::to_build_rva(PERSON_TABLE_SWITCH_RVA), "G 0x5820e20"));
    // Stays empty until the main table is found to hold the id, which is what sends the search on
    // to the alternative table.
    std::optional<std::uint64_t> begin;
    if (switched == 0) {
        const std::uint64_t main_begin = TRY(read_u64(source, table + 0x60, "table +0x60"));
        const std::uint64_t main_end = TRY(read_u64(source, table + 0x68, "table +0x68"));
        // Entries are 8-byte pointers, so a table of 0x50 bytes has 10 of them and holds ids 0 to
        // 9. An id past the end is not an answer yet: the alternative table is tried next.
        if ((main_end - main_begin) / 8 > id) begin = main_begin;
    }
    if (!begin) {
        // Table +0x80 points to a (begin, end) pair, unlike the main table, whose two bounds lie
        // in the table object itself. The id is used unchanged as the index here, not reduced by
        // the main table's size.
        const std::uint64_t alternative = TRY(read_u64(source, table + 0x80, "table +0x80"));
        const std::uint64_t alt_begin = TRY(read_u64(source, alternative, "table alt begin"));
        const std::uint64_t alt_end = TRY(read_u64(source, alternative + 8, "table alt end"));
        if (alt_begin == alt_end || (alt_end - alt_begin) / 8 <= id) return std::uint64_t{0};
        begin = alt_begin;
    }
    const std::uint64_t person = TRY(read_u64(source, *begin + 8 * std::uint64_t{id}, "table entry"));
    if (person == 0) return std::uint64_t{0};
    // A person for whom person_vcall_508 answers true counts as no person, just like an empty
    // entry.
    if (TRY(native::person_vcall_508(source, module_base, person))) return std::uint64_t{0};
    return person;
}

// The person the first item of the role list for the job and team type names, 0 for none.
native::Ported<std::uint64_t> role_list_person(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t role_list, std::uint8_t job,
                                               std::uint8_t team_type) {
    // The list holds 8-byte pointers to items, hence the second read per step to reach the item
    // itself.
    const native::GameVector items = TRY(native::read_vector(source, role_list, 8, "role list"));
    for (std::uint64_t i = 0; i < items.count; ++i) {
        const std::uint64_t item = TRY(read_u64(source, items.begin + 8 * i, "role item"));
        // Job and team type must both match, and the first item that matches settles the search.
        // If its id leads to nobody the answer is 0, even if a later item names the same job and
        // type.
        if (TRY(read_u8(source, item + 4, "role item +4")) != job) continue;
        if (TRY(read_u8(source, item + 5, "role item +5")) != team_type) continue;
        const std::uint32_t id = TRY(read_u32(source, item, "role item id"));
        // The id is an index into the person table only when item +9 is 1. With another value
        // there, an id of NO_PERSON still safely means nobody, but a real id cannot be resolved
        // and refuses.
        if (TRY(read_u8(source, item + 9, "role item +9")) != ID_IS_PERSON_INDEX) {
            if (id == NO_PERSON) return std::uint64_t{0};
            return refuse("0xd1acc0 (role item +9 != 1) not transcribed");
        }
        return table_person(source, module_base, id);
    }
    return std::uint64_t{0};
}

// What decides before the role list is read: none when the job can have no holder at this club,
// otherwise the team type its item must name (NO_TEAM_TYPE for an item of no team).
native::Ported<std::optional<std::uint8_t>>
item_team_type(const reader::MemorySource& source, std::uint64_t module_base, const StaffTailInputs& in) {
    using Answer = std::optional<std::uint8_t>;
    // NO_TEAM_TYPE is itself a value to search for: a job that is not team-specific matches only
    // items whose +5 byte is 0xff. The empty optional, by contrast, means the list need not be
    // read.
    std::uint8_t team_type = NO_TEAM_TYPE;
    if (TRY(job_is_team_specific(source, module_base, in.job))) {
        team_type = in.team_type;
        // A team-specific job asked for without a team type has no holder. Going on would search
        // for items of no team instead.
        if (team_type == NO_TEAM_TYPE) return Answer{};
    }

    // Jobs below 110 and above 190 have no entry in the exclusion table and keep this default, so
    // a national club has no holder for them.
    bool national_excluded = true;
    if (in.job <= LAST_CLASSED_JOB) {
        // The class table has entries for jobs 0 to 190 only, which the enclosing test guarantees;
        // higher jobs skip it and are searched without a class.
        const std::uint64_t job_class = TRY(jump_table_case(source, module_base, JOB_CLASS_TABLE, in.job));
        if (job_class == JOB_CLASS_NO_HOLDER) return Answer{};
        if (job_class != JOB_CLASS_HOLDER) return refuse("0x33788d0 jump table: unknown target");
        if (in.job >= NATIONAL_FIRST_JOB) {
            const std::uint64_t exclusion = TRY(
                jump_table_case(source, module_base, NATIONAL_EXCLUSION_TABLE, in.job - NATIONAL_FIRST_JOB));
            if (exclusion == NATIONAL_NOT_EXCLUDED)
                national_excluded = false;
            else if (exclusion != NATIONAL_EXCLUDED)
                return refuse("0x33825e0 jump table: unknown target");
        }
    }
    // The exclusion flag matters for national clubs alone; at other clubs the search goes on
    // whatever the table said.
    if (national_excluded && TRY(read_u8(source, in.club + 0xba, "club +0xba")) == CLUB_KIND_NATIONAL)
        return Answer{};

    const std::uint8_t kind = TRY(read_u8(source, in.club + 0xba, "club +0xba"));
    // A job that is not team-specific arrives with team type 0xff and fails the bound before the
    // shift, which would be undefined for 255. A national club asking for job 113 with type 9
    // passes: bit 9 is set and 113 - 110 reads entry 3. The block can refuse but does not change
    // the team type.
    if (team_type <= LAST_NATIONAL_TEAM_TYPE && kind == CLUB_KIND_NATIONAL &&
        ((NATIONAL_TEAM_TYPES >> team_type) & 1) != 0 &&
        in_range(in.job, NATIONAL_FIRST_JOB, NATIONAL_JOBS)) {
        const std::uint64_t national =
            TRY(jump_table_case(source, module_base, NATIONAL_TEAM_TABLE, in.job - NATIONAL_FIRST_JOB));
        if (national == NATIONAL_TEAM_SPECIFIC) {
            if (!TRY(job_is_team_specific(source, module_base, in.job)))
                return refuse("0x3382930 national path (0x11752f0 / 0x3377800 / 0x120d120) not transcribed");
        } else if (national != NATIONAL_TEAM_PLAIN) {
            return refuse("0x3382930 jump table: unknown target");
        }
    }
    return Answer{team_type};
}

// The holder found, or the answer for none: 0, or the refusal when the caller must find one.
native::Ported<std::uint64_t> holder_or_missing(std::uint64_t person, bool must_find) {
    // A person passes through unchanged whatever must_find says; the flag only turns an answer of
    // 0 into a refusal.
    if (person != 0 || !must_find) return person;
    return refuse(NOT_CREATED);
}

} // namespace staff_tail
} // namespace

// Works in two halves: the role list proposes a candidate, then the checks keep or drop it.
// Dropped and missing candidates end alike in holder_or_missing, so must_find covers both.
Ported<std::uint64_t> staff_creation_tail(const reader::MemorySource& source, std::uint64_t module_base,
                                          const StaffTailInputs& in) {
    using namespace staff_tail;
    std::uint64_t candidate = 0;
    if (in.club != 0) {
        const std::optional<std::uint8_t> team_type = TRY(item_team_type(source, module_base, in));
        if (team_type)
            candidate = TRY(role_list_person(source, module_base, in.role_list, in.job, *team_type));
    }

    // Checked even when there is no candidate, so an unknown date class refuses before any answer,
    // 0 included, is given.
    const std::uint64_t date_object =
        TRY(read_u64(source, module_base + native::to_build_rva(DATE_OBJECT_RVA), "G 0x58262c0"));
    if (TRY(native::virtual_slot_rva(source, date_object, 0x28, module_base, "G 0x58262c0 vt+0x28")) !=
        DATE_OBJECT_SLOT_28_CLASS)
        return refuse("G 0x58262c0 vt+0x28: untranscribed class");

    if (candidate == 0) return holder_or_missing(0, in.must_find);
    // With the club's own list the contract must be with the club itself, otherwise with
    // linked_club. A linked_club of 0 skips the contract test altogether.
    const std::uint64_t contract_club = in.own_club ? in.club : in.linked_club;
    // A refusal inside the test ends the search at once, even for a caller that would accept 0.
    if (contract_club != 0 && !TRY(senior_contract_test(source, module_base, contract_club, candidate)))
        return holder_or_missing(0, in.must_find);

    const bool managed_team_job = in.job == MANAGED_TEAM_JOB && in.team != 0;
    // With accept set the candidate is taken without looking at slot 0x1a8, except for job 170
    // with a team, where the team's manager has a say further down.
    if (in.accept && !managed_team_job) return candidate;
    // A candidate who answers false at the slot is the holder whether or not accept is set.
    if (!TRY(native::person_vcall_1a8(source, module_base, candidate))) return candidate;
    if (!managed_team_job) return holder_or_missing(0, in.must_find);

    // Reached only for job 170 with a team and a candidate who answered true. The team's manager
    // must answer true as well; a team without one, or one who answers false, refuses regardless
    // of must_find. After that accept decides: set gives the candidate, clear gives nobody.
    const std::uint64_t manager = TRY(read_u64(source, in.team + 0x80, "team +0x80"));
    if (manager == 0) return refuse(MANAGER_BRANCH);
    const std::uint64_t manager_base = TRY(native::virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    if (!TRY(native::person_vcall_1a8(source, module_base, manager_base))) return refuse(MANAGER_BRANCH);
    return holder_or_missing(in.accept ? candidate : 0, in.must_find);
}

// The person's class fixes where the contract links start, club_link_walk looks for the club's
// contract from there, and two values of that contract are compared with 1.
Ported<bool> senior_contract_test(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t club, std::uint64_t person) {
    using namespace staff_tail;
    const std::uint64_t slot =
        TRY(native::virtual_slot_rva(source, person, 0x3b8, module_base, "person vt+0x3b8"));
    std::uint64_t table_offset = 0;
    std::uint64_t anchor_offset = 0;
    if (slot == STAFF_SLOT_3B8_FULL) {
        // The offsets are unsigned and wrap on purpose, so adding one steps backwards: an object
        // at 0x10000 gives a table address of 0xfbc0. Each class needs its own pair, as the two
        // offsets differ between the layouts.
        table_offset = 0 - std::uint64_t{0x440};
        anchor_offset = 0 - std::uint64_t{0x320};
    } else if (slot == STAFF_SLOT_3B8_STAFF) {
        table_offset = 0 - std::uint64_t{0x100};
        anchor_offset = 0x20;
    } else {
        return refuse("person vt+0x3b8: untranscribed class");
    }
    const std::uint64_t object = TRY(native::vtordisp_back(source, person));
    const std::uint64_t table = TRY(read_u64(source, object + table_offset, "person vbtable"));
    const std::uint32_t displacement = TRY(read_u32(source, table + 8, "person vbtable[8]"));
    // The displacement is a signed 32-bit value and must be sign-extended before the 64-bit
    // addition. For the staff class, 0xfffffff0 is -16 and the anchor becomes object + 0x20 -
    // 0x10; without the extension it would land almost 4 GiB further on.
    const std::uint64_t anchor =
        object + anchor_offset +
        static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(displacement)));
    const std::optional<std::uint64_t> contract =
        TRY(native::club_link_walk(source, module_base, anchor, club));
    if (!contract || *contract == 0) return refuse(BEYOND_SENIOR_TEST);
    // One value above 1 is enough, and the second is asked for only when this one is 0 or 1.
    // staff_pick.cpp reads the same two as the primary and the secondary job.
    if (TRY(read_u8(source, *contract + 0x26, "contract +0x26")) > 1) return true;
    if (TRY(native::contract_vcall_68(source, module_base, *contract)) > 1) return true;
    return refuse(BEYOND_SENIOR_TEST);
}

Ported<bool> job_is_team_specific(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint8_t job) {
    using namespace staff_tail;
    // Outside jobs 113 to 190 the answer is false without a table read; inside, job 113 uses entry
    // 0 and job 190 entry 77.
    if (!in_range(job, TEAM_SPECIFIC_FIRST_JOB, TEAM_SPECIFIC_JOBS)) return false;
    const std::uint64_t target =
        TRY(jump_table_case(source, module_base, TEAM_SPECIFIC_TABLE, job - TEAM_SPECIFIC_FIRST_JOB));
    if (target == TEAM_SPECIFIC_YES) return true;
    if (target == TEAM_SPECIFIC_NO) return false;
    return refuse("0x3378910 jump table: unknown target");
}

Ported<bool> job_parent_link_case(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint8_t job, std::uint8_t team_type) {
    using namespace staff_tail;
    // The table is indexed by the job itself and ends at 190, so this test also keeps the read
    // inside it.
    if (job > LAST_CLASSED_JOB) return false;
    const std::uint64_t target = TRY(jump_table_case(source, module_base, PARENT_LINK_TABLE, job));
    if (target == PARENT_LINK_NO) return false;
    if (target == PARENT_LINK_YES) return true;
    // NO_TEAM_TYPE is not 0, so a job asked for without a team type gets false here.
    if (target == PARENT_LINK_FIRST_TEAM_ONLY) return team_type == 0;
    return refuse("0x3379550 jump table: unknown target");
}

} // namespace tessary::interest27::staff_select
