/*
 * Answers virtual calls on a person without running game code: it reads the function pointer in
 * the object's slot, matches it against known targets and then repeats that function's work as
 * plain field reads. person_main_contract takes the main contract's team when there is a contract
 * and otherwise asks team_or_job, which the other person entry points reach directly. team_or_job
 * gives the person's own team or hands over to staff_job on the same sub-object. An unlisted
 * target refuses, because field distances are known only per class. No state is kept between
 * calls.
 */
#include "interest27/native/person_team_job.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {

// File-local names in a namespace of their own: the library is compiled in batches of sources.
namespace {
namespace team_job {

// Labels for the two reads of a dispatch, passed in because callers name the same step
// differently.
struct SlotLabels {
    Refusal table;
    Refusal slot;
};

constexpr SlotLabels PLAIN_LABELS{"vtable", "vtable slot"};

// The reference-build RVA of the function in the object's slot, read with one label for the table
// pointer and one for the slot.
Ported<std::uint64_t> slot_target(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t object, std::uint64_t slot, SlotLabels labels) {
    auto table = TRY(read_u64(source, object, labels.table));
    auto target = TRY(read_u64(source, table + slot, labels.slot));
    // The known targets are RVAs of the reference build, so the live address is made relative to
    // the module and translated before it is compared.
    return to_reference_rva(target - module_base);
}

// A known implementation of a slot and the distance it stands for.
struct KnownTarget {
    std::uint64_t rva;
    // Subtracted from the sub-object's address after its vtordisp has been taken off.
    std::uint64_t distance;
};

// These distances lead back to the start of the object, where its vbtable pointer is read, while
// those in TEAM_TARGETS lead straight to the team field. In both tables the second class lies 0xf8
// further than the first (0x378 - 0x280 and 0x250 - 0x158).
constexpr std::array<KnownTarget, 2> MAIN_CONTRACT_TARGETS{{{0x166b9c0, 0x280}, {0x3b56cd0, 0x378}}};
constexpr std::array<KnownTarget, 2> TEAM_TARGETS{{{0x166ab70, 0x158}, {0x3b55d30, 0x250}}};

constexpr std::uint64_t NO_JOB_TARGET = 0x5ff2e0;
constexpr std::uint64_t STAFF_TARGET = 0x1811c30;

template <std::size_t N>
Ported<std::uint64_t> known_distance(const std::array<KnownTarget, N>& known, std::uint64_t rva,
                                     Refusal unknown) {
    for (const auto& target : known)
        if (target.rva == rva) return target.distance;
    // A wrong distance could still hit readable memory and yield a false address, so an unlisted
    // target must refuse.
    return refuse(unknown);
}

Ported<std::uint64_t> displaced(const reader::MemorySource& source, std::uint64_t object, Refusal table_label,
                                Refusal entry_label) {
    // The object's first field points to a table whose entry at byte 8 is a signed 32-bit offset.
    // It is sign-extended before the 64-bit addition: 0xfffffff0 must move the address back by 16,
    // not forward by almost 4 GiB.
    auto vbptr = TRY(read_u64(source, object, table_label));
    auto displacement = TRY(read_u32(source, vbptr + 8, entry_label));
    return object +
           static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(displacement)));
}

// Where the team-or-job question reads its fields and what it calls its labels.
struct TeamQuestion {
    SlotLabels dispatch;
    // This and `list_address` are full addresses, not offsets; each caller works them out from its
    // own base.
    std::uint64_t held_address;
    Refusal held_label;
    std::uint64_t list_address;
    Refusal list_label;
    std::array<Refusal, 4> entry_labels;
};

// The team stands only when it is non-zero, the held field is 0 and the list is null or has four
// zero entries. Everything else goes to staff_job.
Ported<std::uint64_t> team_or_job(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t q, const TeamQuestion& question) {
    auto rva = TRY(slot_target(source, module_base, q, 0x228, question.dispatch));
    auto distance = TRY(known_distance(TEAM_TARGETS, rva, "person vt+0x228: untranscribed class"));
    // With `q` at 0x5000, a vtordisp of 0 and a distance of 0x158, the team pointer is read at
    // 0x4ea8.
    auto team = TRY(read_u64(source, TRY(vtordisp_back(source, q)) - distance, "person team (vt+0x228)"));
    if (team == 0) return staff_job(source, module_base, q);
    // Both fields are read before either is tested, so a failed list read refuses even where
    // `held` alone would have settled the answer.
    auto held = TRY(read_u64(source, question.held_address, question.held_label));
    auto list = TRY(read_u64(source, question.list_address, question.list_label));
    if (list == 0) return held == 0 ? Ported<std::uint64_t>{team} : staff_job(source, module_base, q);
    if (held != 0) return staff_job(source, module_base, q);
    // The list is taken as exactly four pointers, with no length read. The scan stops at the first
    // non-zero one.
    for (std::uint64_t i = 0; i < 4; ++i)
        if (TRY(read_u64(source, list + 8 * i, question.entry_labels[i])) != 0)
            return staff_job(source, module_base, q);
    return team;
}

// The question asked on the sub-object at the person base's +0x10, with the base's contract fields.
Ported<std::uint64_t> base_team_or_job(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t base, SlotLabels dispatch) {
    // Offsets here are 8 higher than on the person_main_contract path: +0x10, +0x88 and +0x90 play
    // the part of +8, +0x80 and +0x88 there. A base of one kind must not be passed to the other.
    auto q = TRY(virtual_base(source, base + 0x10, 0, 4, "P+0x10 vbtable[4]"));
    return team_or_job(source, module_base, q,
                       {dispatch,
                        base + 0x88,
                        "P +0x88",
                        base + 0x90,
                        "P +0x90",
                        {"P+0x90 [0]", "P+0x90 [1]", "P+0x90 [2]", "P+0x90 [3]"}});
}

} // namespace team_job
} // namespace

Ported<std::uint64_t> vtordisp_back(const reader::MemorySource& source, std::uint64_t address) {
    // A stored 0xfffffff8 means -8, so address 0x1000 gives 0x1008; a stored 0 leaves the address
    // as it is.
    auto vtordisp = TRY(read_u32(source, address - 4, "vtordisp"));
    return address -
           static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(vtordisp)));
}

Ported<std::uint64_t> person_main_contract(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t sub_object) {
    auto rva = TRY(team_job::slot_target(source, module_base, sub_object, 0x3e0, team_job::PLAIN_LABELS));
    auto distance = TRY(team_job::known_distance(team_job::MAIN_CONTRACT_TARGETS, rva,
                                                 "person vt+0x3e0: untranscribed class"));
    auto object = TRY(vtordisp_back(source, sub_object)) - distance;
    auto base = TRY(team_job::displaced(source, object, "person vbtable", "person vbtable[8]"));
    auto contract = TRY(read_u64(source, base + 0x80, "person contract"));
    // A main contract settles the answer even when its +0x18 is 0; the team-or-job question is
    // asked only without one.
    if (contract != 0) {
        TRY_VOID(expect_virtual_target(source, contract, 0x88, module_base, 0x319a50, "contract vt+0x88"));
        return read_u64(source, contract + 0x18, "contract +0x18");
    }
    // On this path the held field is the same base + 0x80 just found to be 0, so a non-zero team
    // is overridden only by the list at base + 0x88.
    auto x = TRY(virtual_base(source, base + 8, 0, 4, "person vbtable[4]"));
    return person_team_or_job_at(source, module_base, x, base);
}

Ported<std::uint64_t> person_team_or_job(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t person) {
    auto base = TRY(virtual_base(source, person, 8, 8, "person vbtable"));
    return team_job::base_team_or_job(source, module_base, base, {"person vtable", "person vt+0x228"});
}

Ported<std::uint64_t> person_base_team_or_job(const reader::MemorySource& source, std::uint64_t module_base,
                                              std::uint64_t base) {
    return team_job::base_team_or_job(source, module_base, base, {"person vt+0x228", "person vt+0x228"});
}

Ported<std::uint64_t> person_team_or_job_at(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t x, std::uint64_t base) {
    return team_job::team_or_job(
        source, module_base, x,
        {team_job::PLAIN_LABELS,
         base + 0x80,
         "person +0x80",
         base + 0x88,
         "person +0x88",
         {"contract list [0]", "contract list [1]", "contract list [2]", "contract list [3]"}});
}

Ported<std::uint64_t> staff_job(const reader::MemorySource& source, std::uint64_t module_base,
                                std::uint64_t object) {
    auto rva = TRY(team_job::slot_target(source, module_base, object, 0x3f0, team_job::PLAIN_LABELS));
    // This implementation has no job to give, so 0 is a real answer; a target other than the two
    // known ones refuses.
    if (rva == team_job::NO_JOB_TARGET) return std::uint64_t{0};
    if (rva != team_job::STAFF_TARGET) return refuse("person vt+0x3f0: untranscribed class");
    auto staff = TRY(vtordisp_back(source, object)) - 0x100;
    auto base = TRY(team_job::displaced(source, staff, "staff vbtable", "staff vbtable[8]"));
    auto job = TRY(read_u64(source, base + 0x80, "staff job"));
    if (job == 0) return std::uint64_t{0};
    // Checked before the kind, so a job with another function in this slot refuses even where its
    // kind would have given 0.
    TRY_VOID(expect_virtual_target(source, job, 0x50, module_base, 0x3199e0, "job vt+0x50"));
    auto kind = TRY(read_u8(source, job + 0x26, "job +0x26"));
    // Kinds 0 and 1 give no team; from 2 up the +0x10 field is returned as it is, zero included.
    if (kind < 2) return std::uint64_t{0};
    return read_u64(source, job + 0x10, "job +0x10");
}

} // namespace tessary::interest27::native
