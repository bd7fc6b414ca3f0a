/*
 * Works out the position record of a team at an index of a stage, reading the game's memory only,
 * and then carries out the adjustments that depend on the team's club. stage_team_position fills
 * the record, corrects some kinds, and for a qualifying club runs a parent-stage scan, the club
 * vision check and a manager check, in that order. The vision check picks the earliest fitting
 * objective and, if it asks for a higher position number, calls stage_team_position again with a
 * mode that skips the scan and the vision check. Code paths that are not carried out refuse, and a
 * refusal from any step ends the whole computation.
 */
#include "interest27/native/team_stage_position.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/competition_lookup.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rtti_cast.hpp"
#include "interest27/native/stage_positions.hpp"

namespace tessary::interest27::native {
namespace {
namespace team_stage_position {

constexpr std::int8_t NO_INDEX = -1;
constexpr std::uint8_t A5_EXPECTED = 0xff;
// 20 is 0x14: it has bit 0x4 set and lies above 15, so a recomputation skips both the parent scan
// and the vision check. That is what stops the two routines from calling each other without end.
constexpr std::uint16_t RECOMPUTE_MODE = 20;
constexpr std::uint16_t MODE_NO_PARENT_SCAN = 0x4;
constexpr std::uint16_t LAST_VISION_MODE = 15;

constexpr std::uint64_t POSITION_SLOT = 0x110;
constexpr std::uint64_t POSITION_TARGET = 0x12a93a0;
constexpr std::uint64_t LEAGUE_FLAG_TARGET = 0x6f8ab0;
constexpr std::uint32_t NO_ID = 0xffffffff;
constexpr std::uint32_t KIND_15_FIRST_ID = 111;

// The first three are globals holding pointers, read through read_global; the switch is a single
// byte and is read in place.
constexpr std::uint64_t OBJECTIVE_STATE_RVA = 0x58262c0;
constexpr std::uint64_t VISION_STATE_RVA = 0x581f5c8;
constexpr std::uint64_t TABLE_RVA = 0x5820728;
constexpr std::uint64_t SWITCH_RVA = 0x5820e20;

// Known targets of the manager's slot 0x698: the first means there are no item lists to check, the
// second that the object holding them lies before the virtual base.
constexpr std::uint64_t MANAGER_PLAIN = 0x5ff810;
constexpr std::uint64_t MANAGER_WITH_ITEMS = 0xf706a0;
constexpr std::uint8_t EDIT_SESSION_KIND = 14;

// Pairs the target of an item's virtual slot at +8 with the kind number that stands for that
// class; kind 0 marks a row that matches nothing.
struct ItemClass {
    std::uint64_t target = 0;
    std::uint8_t kind = 0;
};
// Thirty known classes and a closing {0, 0} row. The size is part of the type, so it must grow
// with each class added.
constexpr std::array<ItemClass, 31> ITEM_CLASSES{{
    {0x1e79660, 1},  {0x3c11f30, 2},  {0x285df10, 3},  {0x2efae10, 5},  {0x2bae930, 6},  {0x3c11e00, 7},
    {0x319a620, 8},  {0x2f29b80, 9},  {0x2b95170, 10}, {0x32b5920, 11}, {0x2f35f80, 12}, {0x2b91b40, 13},
    {0x1d5c890, 14}, {0x1492fb0, 15}, {0x186d160, 17}, {0x31ff0f0, 18}, {0x2eb2310, 19}, {0x3184250, 20},
    {0x3c11f70, 21}, {0x2eb2970, 22}, {0x28b9340, 23}, {0x2f363a0, 27}, {0x3c127b0, 30}, {0x143a130, 34},
    {0x2eb1c30, 36}, {0x2a1d7d0, 37}, {0x15b1a20, 38}, {0x24b5d80, 40}, {0x3c120c0, 41}, {0x2f3b770, 43},
    {0, 0},
}};

bool one_of(std::uint8_t value, std::initializer_list<std::uint8_t> listed) {
    return std::ranges::find(listed, value) != listed.end();
}

// Both ends belong to the range.
bool in_range(std::uint8_t value, std::uint8_t low, std::uint8_t high) {
    return value >= low && value <= high;
}

std::optional<std::uint8_t> item_kind(std::uint64_t target) {
    // The kind test keeps the {0, 0} row from matching a target of 0.
    for (const ItemClass& known : ITEM_CLASSES)
        if (known.kind != 0 && known.target == target) return known.kind;
    return std::nullopt;
}

// The address constants belong to the reference build, so they pass through to_build_rva before
// the module base is added.
Ported<std::uint64_t> read_global(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t rva, Refusal label) {
    return read_u64(source, module_base + to_build_rva(rva), label);
}

// The manager's item lists: an open club vision edit session refuses, and so does an item of a class the
// table does not know (its target noted first).
Ported<void> check_manager_items(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t object) {
    for (const std::uint64_t list : {object + 0x200, object + 0x218}) {
        const std::vector<std::uint64_t> items = TRY(read_pointer_list(source, list, "manager items"));
        for (const std::uint64_t item : items) {
            if (item == 0) continue;
            const std::uint64_t target =
                TRY(virtual_target(source, item, 8, module_base, "manager item vt+8"));
            const std::optional<std::uint8_t> kind = item_kind(target);
            // An empty optional compares unequal to the number, so an unknown class goes past this
            // test to the refusal below.
            if (kind == EDIT_SESSION_KIND)
                return refuse("manager item: club vision edit session open (vt+0x20 not transcribed)");
            if (kind) continue;
            // The slot is read again to note its raw offset in the running module, without mapping
            // it to the reference build. An earlier note is kept, so the diagnostics show the
            // first unknown target met.
            const std::uint64_t table = TRY(read_u64(source, item, "manager item"));
            const std::uint64_t slot = TRY(read_u64(source, table + 8, "manager item vt+8"));
            FirstNoted* diagnostics = target_diagnostics_slot();
            if (!diagnostics->set) {
                diagnostics->value = slot - module_base;
                diagnostics->set = true;
            }
            return refuse("manager item vt+8: untranscribed class");
        }
    }
    return {};
}

// Step 1 of the vision check: the object whose item lists are to be checked, or 0 when none is.
Ported<std::uint64_t> manager_item_object(const reader::MemorySource& source, std::uint64_t module_base,
                                          std::uint64_t team) {
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "TEAM +0x80"));
    if (manager == 0) return std::uint64_t{0};
    const std::uint64_t base = TRY(virtual_base(source, manager, 0, 4, "TEAM +0x80 vbtable"));
    const std::uint64_t target = TRY(virtual_target(source, base, 0x698, module_base, "TEAM +0x80 vt+0x698"));
    if (target == MANAGER_PLAIN) return std::uint64_t{0};
    if (target != MANAGER_WITH_ITEMS) return refuse("TEAM +0x80 vt+0x698: untranscribed class");
    const auto vtordisp = static_cast<std::int32_t>(TRY(read_u32(source, base - 4, "vtordisp")));
    // The vtordisp is signed and is taken off before the fixed 0x440; with a vtordisp of 0 the
    // object starts at base - 0x440.
    return base - static_cast<std::uint64_t>(static_cast<std::int64_t>(vtordisp)) - 0x440;
}

// A competition table entry as the objective tests find it: where it lies and the value read there.
struct TableEntry {
    std::uint64_t address = 0;
    // 0 when the main array was taken on the second look, so a caller that asks for main_again
    // must read `address` instead.
    std::uint64_t value = 0;
};

// The competition table's entry of `id` for the objective tests: nothing when the id names no usable entry.
// `main_again` reads the main array once more before an entry of the alternative array is taken (the entry
// then lies in the main array when its index is in it; its value is read by the caller).
Ported<std::optional<TableEntry>> objective_table_entry(const reader::MemorySource& source,
                                                        std::uint64_t module_base, std::uint32_t id,
                                                        bool main_again) {
    // An id carries 0x19 in its top byte and the index in its low 23 bits: 0x19000005 names entry
    // 5. Bit 23 is neither tested nor used, and an index of all ones means no entry.
    constexpr std::uint32_t INDEX_MASK = 0x7fffff;
    if ((id >> 24) != 0x19) return std::optional<TableEntry>{};
    const std::uint64_t table = TRY(read_global(source, module_base, TABLE_RVA, "G 0x5820728"));
    if ((id & INDEX_MASK) == INDEX_MASK || table == 0) return std::optional<TableEntry>{};
    const std::uint8_t switch_byte =
        TRY(read_u8(source, module_base + to_build_rva(SWITCH_RVA), "G 0x5820e20"));
    const std::uint64_t index = id & INDEX_MASK;
    // With the switch at 0 the main array comes first. An index inside it settles the matter, even
    // when the entry is null; only an index past its end goes on to the alternative array.
    if (switch_byte == 0) {
        const std::uint64_t begin = TRY(read_u64(source, table + 0x60, "table +0x60"));
        const std::uint64_t end = TRY(read_u64(source, table + 0x68, "table +0x68"));
        if (index < (end - begin) / 8) {
            const std::uint64_t value = TRY(read_u64(source, begin + 8 * index, "table entry"));
            if (value == 0) return std::optional<TableEntry>{};
            return std::optional<TableEntry>{TableEntry{begin + 8 * index, value}};
        }
    }
    const std::uint64_t alternative = TRY(read_u64(source, table + 0x80, "table +0x80"));
    const std::uint64_t begin = TRY(read_u64(source, alternative, "table alt begin"));
    const std::uint64_t end = TRY(read_u64(source, alternative + 8, "table alt end"));
    // An index equal to the element count is already outside: a range of 0x18 bytes holds entries
    // 0 to 2.
    if (begin == end || index >= (end - begin) / 8) return std::optional<TableEntry>{};
    const std::uint64_t value = TRY(read_u64(source, begin + 8 * index, "table alt entry"));
    if (value == 0) return std::optional<TableEntry>{};
    // Getting here with the switch at 0 means the index lay outside the main array on the first
    // reading, so this can only succeed if the array has changed since then.
    if (switch_byte == 0 && main_again) {
        const std::uint64_t main_begin = TRY(read_u64(source, table + 0x60, "table +0x60"));
        const std::uint64_t main_end = TRY(read_u64(source, table + 0x68, "table +0x68"));
        if (index < (main_end - main_begin) / 8)
            return std::optional<TableEntry>{TableEntry{main_begin + 8 * index, 0}};
    }
    return std::optional<TableEntry>{TableEntry{begin + 8 * index, value}};
}

// Whether an objective of `type` whose competition is `competition` counts at all.
Ported<bool> objective_type_counts(const reader::MemorySource& source, std::uint8_t type,
                                   std::uint64_t competition) {
    // These types count whatever the competition is, even a null one. Types 1 and 34 need a
    // competition with a non-null +0x60 and a +0xf8 byte of 0 or 1; the rest, such as 9 or 33, do
    // not count.
    if (in_range(type, 2, 8) || one_of(type, {15, 16}) || in_range(type, 27, 32) || in_range(type, 35, 38))
        return true;
    if (!one_of(type, {1, 34}) || competition == 0) return false;
    if (TRY(read_u64(source, competition + 0x60, "comp +0x60")) == 0) return false;
    return TRY(read_u8(source, competition + 0xf8, "comp +0xf8")) <= 1;
}

// Whether J comes before the present best.
Ported<bool> earlier_than_best(const reader::MemorySource& source, std::uint64_t objective,
                               std::uint64_t best) {
    const std::uint8_t best_order = TRY(read_u8(source, best + 0x3b, "best +0x3b"));
    // Unless the best has order 7, the smaller order byte wins. A tie gives false, so the
    // objective listed first stays the best.
    if (best_order != 7) return TRY(read_u8(source, objective + 0x3b, "objective +0x3b")) < best_order;
    const std::uint16_t best_day = TRY(read_u16(source, best + 0x24, "best +0x24"));
    const std::uint16_t best_year = TRY(read_u16(source, best + 0x26, "best +0x26"));
    const std::uint16_t year = TRY(read_u16(source, objective + 0x26, "objective +0x26"));
    // With a best of order 7 the dates alone decide, year first. Only the low 9 bits of the day
    // field are compared, so its upper bits must not be let into the comparison.
    if (year != best_year) return year < best_year;
    const std::uint16_t day = TRY(read_u16(source, objective + 0x24, "objective +0x24"));
    return (day & 0x1ff) < (best_day & 0x1ff);
}

} // namespace team_stage_position
} // namespace

// Fills `record` for the team at `index`, then lets the later steps change it. An early return of
// success means the record stands as it is and the remaining steps do not apply, the manager check
// at the end among them. After a refusal the record may be partly filled and must not be used.
Ported<void> stage_team_position(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t stage, std::int8_t index, StagePosition& record,
                                 std::uint8_t a5, std::uint64_t team, std::uint16_t mode) {
    if (a5 != team_stage_position::A5_EXPECTED) return refuse("0x12a69b0: A5 byte != 0xff (0x12a69e3)");
    TRY_VOID(expect_virtual_target(source, stage, team_stage_position::POSITION_SLOT, module_base,
                                   team_stage_position::POSITION_TARGET,
                                   "stage vt+0x110: untranscribed class"));
    // Both calls get this count by pointer; further down, count - 1 caps the index handed to the
    // vision check.
    std::int8_t count = 0;
    TRY_VOID(stage_cache_slot(source, module_base, stage, team_stage_position::NO_INDEX, nullptr, &count));
    TRY_VOID(stage_position_record(source, module_base, stage, index, &record, &count,
                                   team_stage_position::A5_EXPECTED, team));
    // A record of kind 0 becomes kind 14 when the rule of the first non-null sub-stage is above 0.
    // The class of that sub-stage is checked beforehand, and a list with no usable sub-stage
    // leaves kind 0.
    if (record.kind == 0) {
        const std::vector<std::uint64_t> sub_stages =
            TRY(read_pointer_list(source, stage + 0x1c0, "stage sub-stages"));
        const auto first = std::ranges::find_if(sub_stages, [](std::uint64_t s) { return s != 0; });
        if (first != sub_stages.end()) {
            if (TRY(virtual_target(source, *first, SUB_STAGE_SLOT_2C0, module_base, "sub-stage virtual")) !=
                team_stage_position::LEAGUE_FLAG_TARGET)
                return refuse("sub-stage vt+0x2c0/0x2b8/0x2d0: untranscribed class");
            if (TRY(sub_stage_rule_4a0(source, module_base, *first)) > 0) record.kind = 14;
        }
    } else if (record.kind == 15) {
        // Kind 15 is given the fixed first id only while both ids are unset; with either one set
        // the record belongs to a path that refuses.
        if (record.first_id != team_stage_position::NO_ID || record.second_id != team_stage_position::NO_ID)
            return refuse("0x21bb670: kind 0xf with ids (0x21bb70a)");
        record.first_id = team_stage_position::KIND_15_FIRST_ID;
    }
    const std::uint64_t club = TRY(read_u64(source, team + 0x30, "TEAM +0x30"));
    const std::uint8_t reserve = TRY(read_u8(source, team + 0x2f, "TEAM +0x2f"));
    // Everything below concerns a team that has a club and whose +0x2f byte is clear; for others
    // the record is final here.
    if (club == 0 || reserve != 0) return {};
    // Unless bit 0x10 is set, the club's list can end the work: one entry that points back to this
    // club, has a listed type and a non-null first field is enough.
    if ((TRY(read_u8(source, club + 0x163, "CLUB +0x163")) & 0x10) == 0) {
        const std::vector<std::uint64_t> items = TRY(read_pointer_list(source, club + 0x118, "CLUB +0x118"));
        for (const std::uint64_t item : items) {
            if (TRY(read_u64(source, item + 8, "+0x118 item +8")) != club) continue;
            if (!team_stage_position::one_of(TRY(read_u8(source, item + 0x30, "+0x118 item +0x30")),
                                             {4, 5, 6, 7, 8, 20}))
                continue;
            if (TRY(read_u64(source, item, "+0x118 item")) != 0) return {};
        }
    }
    const std::uint8_t stage_kind = TRY(read_u8(source, stage + 0x3a6, "stage +0x3a6"));
    // These kinds would also fail the {0, 1, 14} test below, but leaving here spares them the
    // reads in between, any of which could refuse.
    if (stage_kind == 8 || team_stage_position::in_range(stage_kind, 105, 110)) return {};
    if (TRY(stage_kind_excluded(source, stage))) return {};
    const std::uint64_t competition = TRY(read_u64(source, stage + 0x120, "stage +0x120"));
    if (competition == 0) return {};
    if (TRY(read_u64(source, competition + 0x60, "+0x60")) == 0) return {};
    if (!team_stage_position::one_of(TRY(read_u8(source, stage + 0x3a6, "stage +0x3a6")), {0, 1, 14}))
        return {};
    const std::uint64_t stats = TRY(team_stage_stats(source, stage, team));
    if (stats == 0) return {};
    const std::uint64_t stats_competition = TRY(read_u64(source, stats + 0x7b8, "stats +0x7b8"));
    const std::uint8_t stats_byte = TRY(read_u8(source, stats + 0x80a, "stats +0x80a"));
    // The stats supply the competition and the byte by which the team's own record is looked up;
    // its signed bytes at +8 to +0x10 bound the steps that follow.
    const std::uint64_t own = TRY(team_competition_record(source, team, stats_competition, stats_byte));
    if (own == 0) return {};
    if ((mode & team_stage_position::MODE_NO_PARENT_SCAN) == 0) {
        const auto b8 = static_cast<std::int8_t>(TRY(read_u8(source, own + 8, "record +8")));
        const auto b10 = static_cast<std::int8_t>(TRY(read_u8(source, own + 0x10, "record +0x10")));
        // The bytes are signed, so 0xff is -1, and -1 at +0x10 means that only +8 counts. A
        // negative result skips the scan; otherwise the +9 byte is a lower bound. With 6 at +8, 4
        // at +0x10 and 5 at +9, m is 4 and the scan gets 5.
        const std::int8_t m = b10 != -1 ? std::min(b10, b8) : b8;
        if (m >= 0) {
            const auto b9 = static_cast<std::int8_t>(TRY(read_u8(source, own + 9, "record +9")));
            TRY_VOID(parent_stage_slot_scan(source, module_base, stage, std::max(m, b9), record));
        }
    }
    if (mode <= team_stage_position::LAST_VISION_MODE) {
        const auto ba = static_cast<std::int8_t>(TRY(read_u8(source, own + 0xa, "record +0xa")));
        // With a count of 20 and a +0xa byte of 17 the limit is 17. A byte of 0xff gives -1, which
        // the vision check takes as no limit.
        const auto limit = std::min(static_cast<std::int8_t>(count - 1), ba);
        const std::uint64_t state = TRY(team_stage_position::read_global(
            source, module_base, team_stage_position::OBJECTIVE_STATE_RVA, "G 0x58262c0"));
        // The port stands in for one implementation of this slot, so the object's class must be
        // confirmed before the check is run in its place.
        TRY_VOID(expect_virtual_target(source, state, 0x318, module_base, 0xe507c0,
                                       "G 0x58262c0 vt+0x318: untranscribed class"));
        TRY_VOID(club_vision_objective_check(source, module_base, team, club, stage, record, limit));
    }
    const std::uint64_t state = TRY(team_stage_position::read_global(
        source, module_base, team_stage_position::OBJECTIVE_STATE_RVA, "G 0x58262c0"));
    TRY_VOID(expect_virtual_target(source, state, 0x320, module_base, 0xe50810,
                                   "G 0x58262c0 vt+0x320: untranscribed class"));
    // Runs in every mode, also in a recomputation, and its refusal becomes the result of the whole
    // routine.
    return team_manager_slot_check(source, module_base, team);
}

// Raises the record to the place that the club's best vision objective asks for. The manager's
// items and the vision state come first, so either can refuse before an objective is looked at.
// Success with the record unchanged is the outcome when the club has no first team, no fitting
// objective or no higher place to reach.
Ported<void> club_vision_objective_check(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t team, std::uint64_t club, std::uint64_t stage,
                                         StagePosition& record, std::int8_t limit) {
    const std::uint64_t item_object =
        TRY(team_stage_position::manager_item_object(source, module_base, team));
    if (item_object != 0)
        TRY_VOID(team_stage_position::check_manager_items(source, module_base, item_object));
    const std::uint64_t vision_state = TRY(team_stage_position::read_global(
        source, module_base, team_stage_position::VISION_STATE_RVA, "G 0x581f5c8"));
    TRY_VOID(expect_virtual_target(source, vision_state, 0x78, module_base, 0x1bcc510,
                                   "G 0x581f5c8 vt+0x78: untranscribed class"));
    // The objective hangs on the club's first team, which need not be the `team` passed in.
    const std::optional<std::uint64_t> first_team = TRY(read_pair(source, club + 0x18, "club teams"));
    if (!first_team || *first_team == 0) return {};
    const std::uint64_t holder = TRY(read_u64(source, *first_team + 0xa0, "team0 +0xa0"));
    const std::uint64_t objective = TRY(read_u64(source, holder + 0xc8, "team0+0xa0 +0xc8"));
    if (objective == 0) return {};
    if (!team_stage_position::one_of(TRY(read_u8(source, objective + 0x74, "objective +0x74")), {1, 3, 4}))
        return {};
    const std::uint64_t vision = TRY(read_u64(source, objective + 0x78, "objective +0x78"));
    if (vision == 0) return {};
    const std::uint64_t competition = TRY(read_u64(source, stage + 0x120, "stage +0x120"));
    const std::uint8_t stage_kind = TRY(read_u8(source, stage + 0x3a6, "stage +0x3a6"));
    // stage_team_position has tested the same three conditions before it calls, so these refusals
    // matter for a direct caller.
    if (competition == 0) return refuse("0x3adc6a0: 0x1268120 path (0x3adc8cf)");
    if (TRY(read_u64(source, competition + 0x60, "+0x60")) == 0 ||
        !team_stage_position::one_of(stage_kind, {0, 1, 14}))
        return refuse("0x3adc6a0: 0x1268120 path (0x3adc8cf)");
    const std::uint64_t best = TRY(vision_best_objective(source, module_base, vision, team, competition));
    if (best == 0) return {};
    const auto place = static_cast<std::int32_t>(TRY(read_u32(source, best + 0x28, "objective +0x28")));
    if (place < 0) return {};
    if (TRY(read_u8(source, best + 0x2c, "objective +0x2c")) == 5) return refuse("0x3adc6a0: 0x3adc90f");
    // The stored place counts from 0 here and the wanted position is one more: place 3 wants 4,
    // and a limit of 2 cuts that to 2. A negative limit leaves it alone.
    auto want = static_cast<std::int8_t>(static_cast<std::uint32_t>(place) + 1);
    if (limit >= 0) want = std::min(limit, want);
    // Only a wanted position with a higher number than the present one goes on, so the check does
    // not lower the position number.
    if (want <= record.position) return {};
    // The second computation goes into a record of its own, so a refusal in it leaves the caller's
    // record as it was.
    StagePosition fresh;
    TRY_VOID(stage_team_position(source, module_base, stage, want, fresh, team_stage_position::A5_EXPECTED,
                                 team, team_stage_position::RECOMPUTE_MODE));
    const bool ids_differ = fresh.first_id != record.first_id || fresh.second_id != record.second_id;
    // The record is replaced as a whole, position included, but only if the new one differs in
    // kind, in its ids for kind 1, or in its entry for kind 10. Two records of kind 14 with
    // different ids, for example, keep the old one.
    if (fresh.kind != record.kind || (fresh.kind == 1 && ids_differ) ||
        (fresh.kind == 10 && fresh.entry != record.entry))
        record = fresh;
    return {};
}

// Goes through the list once, dropping entries by their own bytes before the costlier lookups, and
// keeps the earliest that remains. The result is the address given by the dynamic cast, or 0 when
// no objective fits.
Ported<std::uint64_t> vision_best_objective(const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint64_t objectives, std::uint64_t team,
                                            std::uint64_t competition) {
    const std::vector<std::uint64_t> listed = TRY(read_pointer_list(source, objectives, "vision objectives"));
    std::uint64_t best = 0;
    for (const std::uint64_t objective : listed) {
        if (objective == 0) continue;
        const std::uint8_t type = TRY(read_u8(source, objective + 0x2c, "objective +0x2c"));
        // A coarse filter: types 9 to 14 and 33 pass here and are dropped by
        // objective_type_counts.
        if (!team_stage_position::in_range(type, 1, 16) && !team_stage_position::in_range(type, 27, 38))
            continue;
        if (TRY(read_u8(source, objective + 0x39, "objective +0x39")) != 0) continue;
        if (TRY(read_u8(source, objective + 0x38, "objective +0x38")) != 1) continue;
        const std::uint32_t id = TRY(read_u32(source, objective + 8, "objective +8"));
        const std::uint64_t named = TRY(competition_by_id(source, module_base, id));
        if (!TRY(team_stage_position::objective_type_counts(source, type, named))) continue;
        // Orders 0 and 1 are left out, so the comparison with the best sees orders from 2 up.
        if (TRY(read_u8(source, objective + 0x3b, "objective +0x3b")) < 2) continue;
        // An objective normally has to name this very competition. Types 2, 3 and 16 may name
        // another one and still fit, each by its own relation; for other types a different
        // competition ends the matter.
        if (TRY(competition_by_id(source, module_base, id)) != competition) {
            bool related = false;
            if (type == 2)
                related = TRY(objective_team_competition(source, module_base, id, team, competition));
            else if (type == 3 || type == 16)
                related = TRY(objective_stage_competition(source, module_base, id, competition));
            if (!related) continue;
        }
        if (best != 0 && !TRY(team_stage_position::earlier_than_best(source, objective, best))) continue;
        // The cast comes last, so only a would-be winner pays for it. If it gives 0 the earlier
        // best stays. Later comparisons read the best through its cast address, not through the
        // pointer in the list.
        const std::uint64_t cast = TRY(rtti_dynamic_cast(source, module_base, objective));
        if (cast != 0) best = cast;
    }
    return best;
}

// Holds when the id names a competition without a +0x60 object and of a listed kind, and the
// team's +0x50 competition is the one asked about.
Ported<bool> objective_team_competition(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint32_t id, std::uint64_t team, std::uint64_t competition) {
    const std::optional<team_stage_position::TableEntry> entry =
        TRY(team_stage_position::objective_table_entry(source, module_base, id, true));
    if (!entry) return false;
    // The entry is read through its address because its value is 0 when the main array was chosen
    // on the second look.
    const std::uint64_t named = TRY(read_u64(source, entry->address, "table entry"));
    if (named == 0) return refuse("0x187ef0d: null table entry");
    if (TRY(read_u64(source, named + 0x60, "comp +0x60")) != 0) return false;
    const std::uint8_t kind = TRY(read_u8(source, named + 0xf8, "comp +0xf8"));
    if (kind > 22 || !team_stage_position::one_of(kind, {2, 4, 5, 12, 21, 22})) return false;
    if (TRY(read_u64(source, team + 0x30, "TEAM +0x30")) == 0) return false;
    const std::uint64_t own = TRY(read_u64(source, team + 0x50, "TEAM +0x50"));
    // The null test keeps a team without a +0x50 competition from matching a null `competition`.
    return own != 0 && own == competition;
}

Ported<bool> objective_stage_competition(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint32_t id, std::uint64_t competition) {
    const std::optional<team_stage_position::TableEntry> entry =
        TRY(team_stage_position::objective_table_entry(source, module_base, id, false));
    if (!entry) return false;
    // Without main_again an entry is returned only with a non-null value, so it can be followed
    // directly here.
    const std::uint64_t named_stage = TRY(read_u64(source, entry->value + 0xb0, "comp +0xb0"));
    if (named_stage == 0) return false;
    return TRY(stage_rule_competition(source, module_base, named_stage)) == competition;
}

// Gives the competition by the rule of the stage's first non-null sub-stage. A stage with a +0x4f8
// object, with no usable sub-stage, or with children but no flagged sub-stage refuses instead of
// giving 0.
Ported<std::uint64_t> stage_rule_competition(const reader::MemorySource& source, std::uint64_t module_base,
                                             std::uint64_t stage) {
    if (TRY(read_u64(source, stage + 0x4f8, "stage +0x4f8")) != 0) return refuse("0x12b25f0: 0x12b2612");
    const std::vector<std::uint64_t> sub_stages =
        TRY(read_pointer_list(source, stage + 0x1c0, "stage sub-stages"));
    bool flagged = false;
    for (const std::uint64_t sub_stage : sub_stages) {
        if (sub_stage == 0) continue;
        const std::uint64_t settings = TRY(sub_stage_settings(source, module_base, sub_stage));
        if (settings == 0) continue;
        // Bit 0 in the settings of any one sub-stage is enough. It only waives the test for
        // children below; it does not choose the sub-stage whose rule is used.
        if ((TRY(read_u8(source, settings + 0x39, "settings +0x39")) & 1) != 0) {
            flagged = true;
            break;
        }
    }
    if (!flagged) {
        const std::uint64_t children_begin = TRY(read_u64(source, stage + 0xc0, "stage +0xc0"));
        const std::uint64_t children_end = TRY(read_u64(source, stage + 0xc8, "stage +0xc8"));
        // Equal begin and end pointers mean an empty child list, the only case carried on without
        // a flag.
        if (children_begin != children_end) return refuse("0x12b25f0: 0x12b269e");
    }
    const auto first = std::ranges::find_if(sub_stages, [](std::uint64_t s) { return s != 0; });
    if (first == sub_stages.end()) return refuse("0x12b25f0: 0x12b2841");
    // The slot's flag has to be true before the rule is read; a false one belongs to a path that
    // refuses.
    if (!TRY(sub_stage_slot_flag(source, module_base, *first, SUB_STAGE_SLOT_2C0)))
        return refuse("0x12b25f0: 0x12b27a0");
    return sub_stage_rule_460(source, module_base, *first);
}

} // namespace tessary::interest27::native
