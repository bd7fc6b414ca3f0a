/*
 * Goes from a club to its first team and on to that team's manager object, and decides whether a
 * person passes the club's manager checks. The manager's class is told by the function its table
 * holds in one slot: known functions give an address or none, others refuse.
 * club_human_manager_check is the outer check; it answers through manager_record_check when the
 * first team has a human manager, and otherwise looks the person's id up in the history's lists.
 * manager_record_check resolves team and manager again, then uses list positions and the global
 * record table. Nothing is kept between calls.
 */
#include "interest27/native/human_manager.hpp"

#include <algorithm>
#include <iterator>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/club_first_team.hpp"
#include "interest27/native/club_record_lookup.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/person_team_job.hpp"
#include "interest27/native/team_entry.hpp"

namespace tessary::interest27::native {
namespace {
namespace human_manager {

// The human manager object lies this far before the manager's virtual base (less its vtordisp).
constexpr std::uint64_t HUMAN_MANAGER_BEFORE = 0x440;

// A half-open range of addresses: the pointer at `end` is not part of it.
struct Span {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// A vector of 8-byte pointers: an end below the begin, a span that is no whole number of pointers or one
// above the walk's limit refuses with `bounds`.
Ported<Span> pointer_span(const reader::MemorySource& source, std::uint64_t address, Refusal begin_label,
                          Refusal end_label, Refusal bounds) {
    const std::uint64_t begin = TRY(read_u64(source, address, begin_label));
    const std::uint64_t end = TRY(read_u64(source, address + 8, end_label));
    // The order matters: `end < begin` is tested first so that the unsigned difference cannot
    // wrap. The walks step by 8 until they equal `end`, so a remainder would carry them past it:
    // 0x1000 to 0x1018 is three pointers, while 0x1000 to 0x101c leaves 4 bytes over and refuses.
    if (end < begin || (end - begin) % 8 != 0 || end - begin > MAX_MANAGER_LIST_BYTES) return refuse(bounds);
    return Span{begin, end};
}

bool no_human_manager(std::uint64_t rva) {
    return std::ranges::find(MANAGER_CAST_NONE_RVAS, rva) != std::end(MANAGER_CAST_NONE_RVAS);
}

// V, the manager object's virtual base, and the reference RVA of its getter.
struct Getter {
    std::uint64_t base = 0;
    std::uint64_t rva = 0;
};

Ported<Getter> manager_getter(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t manager) {
    // The base comes first because the slot is looked up in the base's own table; callers need it
    // again to work out the object's address.
    const std::uint64_t base = TRY(virtual_base(source, manager, 0, 4, "manager vbtable[4]"));
    const std::uint64_t rva = TRY(virtual_slot_rva(source, base, 0x6a0, module_base, "manager vt+0x6a0"));
    return Getter{base, rva};
}

// Refuses with `refusal` when the history's last entry has its +0x18 byte clear.
Ported<void> last_entry_set(const reader::MemorySource& source, std::uint64_t history, Refusal refusal) {
    const std::uint64_t end = TRY(read_u64(source, history + 0x150, "X +0x108 +0x150"));
    const std::uint64_t begin = TRY(read_u64(source, history + 0x148, "X +0x108 +0x148"));
    // An empty history passes; without this exit the read at end - 8 would fall before the
    // vector's first entry.
    if (end == begin) return {};
    const std::uint64_t last = TRY(read_u64(source, end - 8, "X +0x108 last"));
    if (TRY(read_u8(source, last + 0x18, "last +0x18")) == 0) return refuse(refusal);
    return {};
}

// The club's first team as the manager checks read it: 0 when the teams vector is empty.
Ported<std::uint64_t> first_team(const reader::MemorySource& source, std::uint64_t club) {
    const std::uint64_t begin = TRY(read_u64(source, club + 0x18, "X teams"));
    const std::uint64_t end = TRY(read_u64(source, club + 0x20, "X teams end"));
    // An empty vector and a null first pointer both give 0, so callers test for one value only.
    if (begin == end) return 0;
    return TRY(read_u64(source, begin, "X team0"));
}

Ported<std::uint64_t> manager_records(const reader::MemorySource& source, std::uint64_t module_base) {
    // The constant is a reference RVA and has to be translated to the running build before the
    // module base is added.
    return read_u64(source, module_base + to_build_rva(MANAGER_RECORDS_GLOBAL), "G 0x580ff30");
}

// The person's base V2 behind the vbptr at P8 + 8.
Ported<std::uint64_t> person_base(const reader::MemorySource& source, std::uint64_t p8) {
    return virtual_base(source, p8, 8, 4, "rdx vbtable[4]");
}

} // namespace human_manager
} // namespace

// The result has three outcomes: 0 for no manager or a class known to have no human manager, an
// address for the one class known to have it, and a refusal for any other class. With a base of
// 0x10000 and a vtordisp of 0 the address is 0xfbc0.
Ported<std::uint64_t> team_human_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t team) {
    if (TRY(read_u8(source, team + 0x28, "team +0x28")) != 0)
        return refuse("0x120c4d0 (team +0x28 set) not ported");
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "team +0x80"));
    if (manager == 0) return 0;
    const auto getter = TRY(human_manager::manager_getter(source, module_base, manager));
    if (human_manager::no_human_manager(getter.rva)) return 0;
    if (getter.rva != MANAGER_CAST_OBJECT_RVA) return refuse("manager vt+0x6a0: untranscribed class");
    return TRY(vtordisp_back(source, getter.base)) - human_manager::HUMAN_MANAGER_BEFORE;
}

Ported<std::uint64_t> club_team0_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t club) {
    const auto team0 = TRY(club_first_team(source, club));
    if (!team0) return 0;
    return team_human_manager(source, module_base, *team0);
}

// Follows the steps of team_human_manager with its own refusal labels, and answers whether the
// address found is non-zero instead of returning it.
Ported<bool> club_team0_has_manager(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t club) {
    const auto team0 = TRY(club_first_team(source, club));
    if (!team0) return false;
    if (TRY(read_u8(source, *team0 + 0x28, "team0 +0x28")) != 0)
        return refuse("0x120c4d0 (team0 +0x28 set) not ported");
    const std::uint64_t manager = TRY(read_u64(source, *team0 + 0x80, "team0 manager"));
    if (manager == 0) return false;
    const auto getter = TRY(human_manager::manager_getter(source, module_base, manager));
    if (human_manager::no_human_manager(getter.rva)) return false;
    if (getter.rva != MANAGER_CAST_OBJECT_RVA) return refuse("manager vt+0x6a0: untranscribed class");
    const std::uint32_t raw = TRY(read_u32(source, getter.base - 4, "manager vtordisp"));
    // The vtordisp is a signed 32-bit value stored just before the virtual base; widening it with
    // its sign makes 0xfffffff0 count as -16, so the subtraction below moves the address up by 16.
    const auto vtordisp =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(raw)));
    // Equality would put the human manager object at address 0, so this is the null test on that
    // address without doing the subtraction.
    return getter.base - vtordisp != human_manager::HUMAN_MANAGER_BEFORE;
}

Ported<std::optional<ManagerListItem>> find_list_item(const reader::MemorySource& source,
                                                      std::uint64_t history, std::uint32_t id) {
    const auto lists =
        TRY(human_manager::pointer_span(source, history + 0xa0, "+0xa0 begin", "+0xa0 end", "+0xa0 bounds"));
    // Lists are searched in stored order and the walk ends at the first match, so a later item
    // with the same id is not seen.
    for (std::uint64_t at = lists.begin; at != lists.end; at += 8) {
        const std::uint64_t list = TRY(read_u64(source, at, "+0xa0 list"));
        // A list object starts with its own begin and end pointers, so its address serves directly
        // as the span's address.
        const auto items =
            TRY(human_manager::pointer_span(source, list, "list begin", "list end", "list bounds"));
        for (std::uint64_t slot = items.begin; slot != items.end; slot += 8) {
            const std::uint64_t item = TRY(read_u64(source, slot, "list item"));
            // The id is the item's first four bytes. The slot and the list's begin are returned
            // with the item because manager_record_check derives the item's position from them.
            if (TRY(read_u32(source, item, "list item id")) == id)
                return std::optional{ManagerListItem{list, items.begin, slot, item}};
        }
    }
    return std::optional<ManagerListItem>{};
}

// Yields false or a refusal, never true; manager_record_check calls it only for the refusal on an
// unknown class.
Ported<bool> manager_3b0_kind(const reader::MemorySource& source, std::uint64_t module_base,
                              std::uint64_t object) {
    const std::uint64_t rva =
        TRY(virtual_slot_rva(source, object, 0x30, module_base, "manager +0x3b0 vt+0x30"));
    if (rva != MANAGER_3B0_KIND_RVA) return refuse("manager +0x3b0 vt+0x30: untranscribed class");
    return false;
}

Ported<bool> club_human_manager_check(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t club, std::uint64_t p8) {
    // Shared by three exits below. A club without a history answers true; otherwise the answer is
    // the negation of manager_record_check, so a true there becomes a false here. The person is
    // passed as base + 8.
    const auto manager_path = [&]() -> Ported<bool> {
        const std::uint64_t history = TRY(read_u64(source, club + 0x108, "X +0x108"));
        if (history == 0) return true;
        const std::uint64_t base = TRY(human_manager::person_base(source, p8));
        return !TRY(manager_record_check(source, module_base, history, club, base + 8));
    };
    const std::uint64_t team0 = TRY(human_manager::first_team(source, club));
    if (team0 != 0 && TRY(team_human_manager(source, module_base, team0)) != 0) return manager_path();
    const std::uint64_t history = TRY(read_u64(source, club + 0x108, "X +0x108"));
    // Unlike in manager_path, a missing history refuses here, since the search that follows needs
    // its lists.
    if (history == 0) return refuse("0x1956a60 @0x1956d8e not executed");
    TRY_VOID(human_manager::last_entry_set(source, history, "0x1956a60 @0x1956d3e not executed"));
    const std::uint64_t base = TRY(human_manager::person_base(source, p8));
    // The sum wraps to 0 only for a base of 0xfffffffffffffff8; the test stands before the id
    // read, which uses the same base.
    if (base + 8 == 0) return manager_path();
    // This is the same field manager_record_check reads as person + 8, as person is base + 8.
    const std::uint32_t id = TRY(read_u32(source, base + 0x10, "rdx +vb4 +0x10"));
    const auto found = TRY(find_list_item(source, history, id));
    if (!found) return refuse("0x1956a60 @0x1956efa (+0xd0 lists) not executed");
    const std::uint8_t kind = TRY(read_u8(source, found->item + 0x18, "item +0x18"));
    // Kinds 2, 4, 5, 6 and 7 go on to the manager path; others, such as 3 or 8, end in false.
    if (kind == 2 || (kind >= 4 && kind <= 7)) return manager_path();
    return false;
}

Ported<bool> manager_record_check(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t history, std::uint64_t club, std::uint64_t person) {
    const std::uint64_t club_history = TRY(read_u64(source, club + 0x108, "X +0x108"));
    if (club_history != 0)
        TRY_VOID(human_manager::last_entry_set(source, club_history, "0x1e0fd30 @0x1e0fd80 not executed"));
    const std::uint64_t team0 = TRY(human_manager::first_team(source, club));
    if (team0 != 0) {
        const std::uint64_t manager = TRY(team_human_manager(source, module_base, team0));
        // A non-zero byte at +0x423 or a null object at +0x3b0 does not settle the answer; both
        // fall through to the list search below.
        if (manager != 0 && TRY(read_u8(source, manager + 0x423, "manager +0x423")) == 0) {
            const std::uint64_t object = TRY(read_u64(source, manager + 0x3b0, "manager +0x3b0"));
            if (object != 0) {
                // Only the refusal matters; the value is dropped.
                TRY(manager_3b0_kind(source, module_base, object));
                const std::uint64_t records = TRY(human_manager::manager_records(source, module_base));
                if (TRY(club_record_lookup(source, module_base, RecordLookupForm::Manager, records, person,
                                           team0)) != 0)
                    return refuse("0x1e0fd30 @0x1e100c3: record found (refcount path) not executed");
                return true;
            }
        }
    }
    const std::uint32_t id = TRY(read_u32(source, person + 8, "person subobject +8"));
    const auto found = TRY(find_list_item(source, history, id));
    if (!found) return refuse("0x1e0fd30 @0x1e0feaa (+0xd0 lists) not executed");
    // Turns the slot into a position counted from 1 and lets the first three through: with a begin
    // of 0x2000, slot 0x2010 is position 3 and is tested, slot 0x2018 is position 4 and skips to
    // the record lookup.
    if ((found->slot - found->list_begin) / 8 + 1 < 4) {
        const auto value = static_cast<std::int32_t>(TRY(read_u32(source, found->item + 4, "item +4")));
        const auto limit = static_cast<std::int32_t>(TRY(read_u32(source, found->list + 0x38, "list +0x38")));
        // Both numbers are compared as signed, so 0xffffffff counts as -1. A value of 5 against a
        // limit of 5 gives false when bit 1 of the list's flags is clear; with the bit set, or a
        // value of 4, the record lookup decides.
        if (value >= limit && (TRY(read_u8(source, found->list + 0x1c, "list +0x1c")) & 2) == 0) return false;
    }
    const std::uint64_t records = TRY(human_manager::manager_records(source, module_base));
    // team0 may be 0 here, as a club without a first team also reaches this lookup.
    if (TRY(club_record_lookup(source, module_base, RecordLookupForm::Manager, records, person, team0)) != 0)
        return refuse("0x1e0fd30 @0x1e10008: record found (vt+0x70) not executed");
    return true;
}

} // namespace tessary::interest27::native
