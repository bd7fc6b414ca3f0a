/*
 * Answers questions about a league stage's table places by reading the game's memory.
 * stage_cache_slot looks in the stage's cache and falls back on the settings of the first
 * sub-stage; stage_position_record and stage_position_count build on it once the stage's virtual
 * slot is checked, and parent_stage_slot_scan runs the same lookup on the stage above. The last
 * two routines stand apart: one picks a statistics object for a team, the other checks the class
 * of a manager. Virtual calls of the game are replaced by comparing their target address with a
 * known one, and an unknown target or an unhandled branch ends in a refusal that TRY passes up.
 */
#include "interest27/native/stage_positions.hpp"

#include <vector>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/position_kind.hpp"
#include "interest27/native/settings_position.hpp"

namespace tessary::interest27::native {
namespace {
namespace stage_positions {

// This key, the A5 byte and the any-stage byte share the value 0xff but are compared with
// different things, so a change to one must leave the others alone.
constexpr std::uint8_t WANTED_ENTRY_KEY = 0xff;
// Fails the lookup's `index >= 0` test, so no cached slot is read for it and only the count or the
// settings path can answer.
constexpr std::int8_t NO_INDEX = -1;
constexpr std::uint8_t A5_EXPECTED = 0xff;
constexpr std::uint8_t ANY_STAGE = 0xff;

// Slots are byte offsets into a vtable, so 0x110 is entry 34 at 8 bytes each.
constexpr std::uint64_t POSITION_SLOT = 0x110;
constexpr std::uint64_t POSITION_TARGET = 0x12a93a0;

constexpr std::uint64_t MANAGER_SLOT = 0x1a8;
constexpr std::uint64_t MANAGER_PLAIN = 0xfd0190;
constexpr std::uint64_t MANAGER_SESSION = 0xf6e340;
constexpr std::uint64_t SESSION_STATE_RVA = 0x5813410;

// Both position routines call this before they read anything, so a wrong byte refuses while the
// caller's record and count are still untouched.
Ported<void> expect_a5(std::uint8_t a5) {
    if (a5 != A5_EXPECTED) return refuse("0x12a69b0: A5 byte != 0xff (0x12a69e3)");
    return {};
}

// The code that follows this check reproduces one routine only. A stage whose slot leads elsewhere
// could answer by other rules, so it is refused.
Ported<void> expect_position_slot(const reader::MemorySource& source, std::uint64_t module_base,
                                  std::uint64_t stage) {
    return expect_virtual_target(source, stage, POSITION_SLOT, module_base, POSITION_TARGET,
                                 "stage vt+0x110: untranscribed class");
}

// The first cache entry keyed 0xff.
Ported<std::uint64_t> wanted_cache_entry(const reader::MemorySource& source, std::uint64_t stage) {
    const std::vector<std::uint64_t> entries = TRY(read_pointer_list(source, stage + 0x6d8, "stage cache"));
    // Entries after the match are not looked into; an unreadable key before it refuses the lookup.
    for (const std::uint64_t entry : entries)
        if (TRY(read_u8(source, entry + 0x19, "cache entry +0x19")) == WANTED_ENTRY_KEY) return entry;
    return refuse("0x12a94a0: no stage cache entry (the game builds one, 0x12a95d5)");
}

// The record of a cached slot, read whole before anything is stored.
Ported<StagePosition> read_cached_slot(const reader::MemorySource& source, std::uint64_t slot) {
    // One 8-byte read holds both ids, low half first: 0x0000000500000003 gives first_id 3 and
    // second_id 5.
    const std::uint64_t ids = TRY(read_u64(source, slot, "cached slot +0"));
    StagePosition read;
    read.first_id = static_cast<std::uint32_t>(ids);
    read.second_id = static_cast<std::uint32_t>(ids >> 32);
    read.entry = TRY(read_u64(source, slot + 8, "cached slot +8"));
    read.value = TRY(read_u16(source, slot + 0x10, "cached slot +0x10"));
    read.kind = TRY(read_u8(source, slot + 0x12, "cached slot +0x12"));
    // Taken as signed, so 0xff becomes -1; the users of the record compare it with signed indexes
    // and limits.
    read.position = static_cast<std::int8_t>(TRY(read_u8(source, slot + 0x13, "cached slot +0x13")));
    read.extra = TRY(read_u8(source, slot + 0x14, "cached slot +0x14"));
    return read;
}

bool one_of(std::uint8_t value, std::initializer_list<std::uint8_t> listed) {
    for (const std::uint8_t item : listed)
        if (item == value) return true;
    return false;
}

} // namespace stage_positions
} // namespace

// Tries three sources in order: the entry's count alone, the entry's cached slot, then the
// settings of the first sub-stage. The count is stored early, so a refusal further down can leave
// it already set.
Ported<std::uint8_t> stage_cache_slot(const reader::MemorySource& source, std::uint64_t module_base,
                                      std::uint64_t stage, std::int8_t index, StagePosition* record,
                                      std::int8_t* count_slot) {
    if (count_slot != nullptr) *count_slot = 0;
    const std::uint64_t entry = TRY(stage_positions::wanted_cache_entry(source, stage));
    if (count_slot != nullptr) {
        const auto count = static_cast<std::int8_t>(TRY(read_u8(source, entry + 0x18, "cache entry +0x18")));
        // A count byte of 0x80 or more is negative and is not stored: the caller keeps 0, and even
        // a lookup without a record then goes on towards the settings path.
        if (count >= 0) {
            *count_slot = count;
            if (record == nullptr) return std::uint8_t{1};
        }
    }
    const std::uint64_t begin = TRY(read_u64(source, entry, "cache entry begin"));
    const std::uint64_t end = TRY(read_u64(source, entry + 8, "cache entry end"));
    // The game counts the slots with an arithmetic shift and compares the count as unsigned.
    const auto slots = static_cast<std::uint64_t>(static_cast<std::int64_t>(end - begin) >> 3);
    // With end - begin = 0x90 there are 18 slots, so index 17 is read and index 18 is not. An end
    // 8 bytes below begin shifts to -1, which as unsigned exceeds every index, so the slot is
    // still read.
    if (record != nullptr && index >= 0 && begin != end && slots > static_cast<std::uint64_t>(index)) {
        const std::uint64_t slot =
            TRY(read_u64(source, begin + 8 * static_cast<std::uint64_t>(index), "cached slot"));
        // An empty slot is no error: like an index past the last slot, it leaves the position to
        // be worked out below.
        if (slot != 0) {
            *record = TRY(stage_positions::read_cached_slot(source, slot));
            return std::uint8_t{1};
        }
    }
    // A zero byte marks the case where the game builds the entry, which is not reproduced here;
    // only a nonzero byte lets the settings path run.
    if (TRY(read_u8(source, entry + 0x1a, "cache entry +0x1a")) == 0)
        return refuse("0x12a94a0: cache entry to be built (0x12a95d5)");
    // Only the first sub-stage is used. An empty list or a null first element answers 0, with the
    // record untouched and the count as stored above.
    const GameVector sub_stages = TRY(read_vector(source, stage + 0x1c0, 8, "stage sub-stages"));
    if (sub_stages.count == 0) return std::uint8_t{0};
    const std::uint64_t sub_stage = TRY(read_u64(source, sub_stages.begin, "sub-stage"));
    if (sub_stage == 0) return std::uint8_t{0};
    // The rest holds for one league class, so its slots are compared with their known targets
    // before the settings at +0xf0 are relied on.
    TRY_VOID(expect_virtual_target(source, sub_stage, 0x2d8, module_base, 0x6f8ae0,
                                   "LEAGUE_STAGE vt+0x2d8: untranscribed class"));
    TRY_VOID(expect_virtual_target(source, sub_stage, 0xa0, module_base, 0x207ebf0,
                                   "LEAGUE_STAGE vt+0xa0: untranscribed class"));
    TRY_VOID(expect_virtual_target(source, sub_stage, 0x1b8, module_base, 0x6f89d0,
                                   "LEAGUE_STAGE vt+0x1b8: untranscribed class"));
    const std::uint64_t settings = TRY(read_u64(source, sub_stage + 0xf0, "LEAGUE_STAGE +0xf0"));
    if (settings == 0) return refuse("0x12a94a0: no settings (0x12aa417)");
    TRY_VOID(expect_virtual_target(source, settings, 0x58, module_base, 0x1f00390,
                                   "LEAGUE_SETTINGS vt+0x58: untranscribed class"));
    // Bit 1 of this byte, or any value but 0xff at +0x3c, leads to a branch that is not
    // reproduced, so both refuse instead of giving an approximate answer.
    if ((TRY(read_u8(source, settings + 0x79, "settings +0x79")) & 0x2) != 0)
        return refuse("0x12a94a0: 0x12aa417");
    if (TRY(read_u8(source, settings + 0x3c, "settings +0x3c")) != 0xff)
        return refuse("0x12a94a0: 0x12a9f35");
    TRY_VOID(expect_virtual_target(source, sub_stage, 0x180, module_base, 0x1efe2f0,
                                   "LEAGUE_STAGE vt+0x180: untranscribed class"));
    // A null record gets this far only when the entry's count was negative or no count was asked
    // for.
    return league_stage_settings_position(source, module_base, sub_stage, index, record, count_slot);
}

// Runs the lookup and then two corrections that depend on the team. Both work on the record, so a
// call without one returns right after the lookup.
Ported<std::uint8_t> stage_position_record(const reader::MemorySource& source, std::uint64_t module_base,
                                           std::uint64_t stage, std::int8_t index, StagePosition* record,
                                           std::int8_t* count_slot, std::uint8_t a5, std::uint64_t team) {
    TRY_VOID(stage_positions::expect_a5(a5));
    TRY_VOID(stage_positions::expect_position_slot(source, module_base, stage));
    // A null record is accepted only with index -1, the form that asks for the count.
    if (index != stage_positions::NO_INDEX && record == nullptr)
        return refuse("0x12a93a0: diagnostic (0x12a93d1)");
    const std::uint8_t found = TRY(stage_cache_slot(source, module_base, stage, index, record, count_slot));
    if (record == nullptr) return found;
    if (found == 1) {
        // Checked before the refinement, so a record that names another position is not refined;
        // by then the lookup has already overwritten the caller's record.
        if (record->position != index) return refuse("0x12a69b0: position mismatch diagnostic (0x12a6b6a)");
        TRY_VOID(position_kind_refinement(source, module_base, *record, stage, team));
    }
    // Runs whatever the lookup found: after a hit the kind tested is the refined one, otherwise it
    // is whatever the record holds.
    if (record->kind == 1) {
        const std::uint64_t competition = TRY(read_u64(source, stage + 0x120, "stage +0x120"));
        // A null competition gives record 0 and leaves the kind alone. For index 0, kind 1 becomes
        // 12 when the team's record has 0 at +0x10 and stays 1 when it has 3.
        const std::uint64_t own =
            TRY(team_competition_record(source, team, competition, stage_positions::ANY_STAGE));
        if (own != 0 && static_cast<std::int8_t>(TRY(read_u8(source, own + 0x10, "record +0x10"))) == index)
            record->kind = 12;
    }
    return found;
}

// Makes two lookups, one for the count alone and one for the record. The second zeroes and refills
// the same count, so the answer is what it leaves there; a refusal in the first ends the call
// before the record is touched.
Ported<std::int8_t> stage_position_count(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t stage, std::int8_t index, StagePosition& record,
                                         std::uint8_t a5, std::uint64_t team) {
    TRY_VOID(stage_positions::expect_a5(a5));
    TRY_VOID(stage_positions::expect_position_slot(source, module_base, stage));
    std::int8_t count = 0;
    TRY_VOID(stage_cache_slot(source, module_base, stage, stage_positions::NO_INDEX, nullptr, &count));
    TRY_VOID(stage_position_record(source, module_base, stage, index, &record, &count,
                                   stage_positions::A5_EXPECTED, team));
    return count;
}

Ported<void> parent_stage_slot_scan(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint64_t stage, std::int8_t limit, StagePosition& record) {
    const std::uint64_t competition = TRY(read_u64(source, stage + 0x120, "stage +0x120"));
    if (competition == 0) return {};
    if (TRY(read_u64(source, competition + 0x60, "+0x60")) == 0) return {};
    const std::uint8_t stage_kind = TRY(read_u8(source, stage + 0x3a6, "stage +0x3a6"));
    // Must stand before the filters below, which would let these record kinds return unchanged
    // instead of refusing.
    if (stage_kind == 0 && stage_positions::one_of(record.kind, {1, 3, 8, 10, 11, 13}))
        return refuse("0x21bdc70: 0x21bdcf5");
    if (!stage_positions::one_of(stage_kind, {0, 1, 14})) return {};
    // Lets through record kinds 2, 5, 16 and everything from 22 up: kind 4 returns here, 22 goes
    // on, and 16 is refused next.
    if (record.kind < 22 && !stage_positions::one_of(record.kind, {2, 5, 16})) return {};
    if (record.kind == 16) return refuse("0x21bdc70: 0x21bde2b");
    const std::uint64_t above = TRY(read_u64(source, competition + 0xb0, "+0xb0"));
    if (above == 0) return {};
    TRY_VOID(stage_positions::expect_position_slot(source, module_base, above));
    std::int8_t count = 0;
    TRY_VOID(stage_cache_slot(source, module_base, above, stage_positions::NO_INDEX, nullptr, &count));
    if (count <= 0) return {};
    StagePosition place;
    // The count is a signed byte, at most 127, so `i` starts no higher than 126 and fits the cast.
    // The plain cache lookup is used, so the kind tested has not been refined for a team.
    for (int i = count - 1; i >= 0; --i) {
        const std::uint8_t found =
            TRY(stage_cache_slot(source, module_base, above, static_cast<std::int8_t>(i), &place, nullptr));
        // `place` is reused between rounds, so its kind counts only when this round's lookup found
        // something.
        if (found == 1 && place.kind == 6) {
            // With limit 15 and the place at 17 the record becomes kind 6 at position 17; with
            // limit 18 it stays as it was. Either way lower positions are not looked at. The ids,
            // entry and value remain those of the caller's record.
            if (limit <= place.position) {
                record.kind = 6;
                record.extra = 0xff;
                record.position = place.position;
            }
            return {};
        }
    }
    return {};
}

Ported<std::uint64_t> team_stage_stats(const reader::MemorySource& source, std::uint64_t stage,
                                       std::uint64_t team) {
    const std::uint64_t stats = TRY(read_u64(source, stage + 0x378, "stage +0x378"));
    const std::uint64_t children_begin = TRY(read_u64(source, stage + 0xc0, "stage +0xc0"));
    const std::uint64_t children_end = TRY(read_u64(source, stage + 0xc8, "stage +0xc8"));
    // Without children the stage's own object is the answer, even when it is 0, and the team is
    // not consulted.
    if (children_begin == children_end) return stats;
    if (stats != 0) {
        const std::uint64_t competition = TRY(read_u64(source, stats + 0x7b8, "stats +0x7b8"));
        const std::uint8_t stage_byte = TRY(read_u8(source, stats + 0x80a, "stats +0x80a"));
        // The team's table is searched with the competition and stage byte that the statistics
        // object carries, not with those of `stage`.
        if (TRY(team_competition_record(source, team, competition, stage_byte)) != 0) return stats;
    }
    if (TRY(read_u64(source, team + 0x30, "TEAM +0x30")) == 0) return std::uint64_t{0};
    const std::uint64_t competition = TRY(read_u64(source, team + 0x50, "TEAM +0x50"));
    if (competition == 0) return std::uint64_t{0};
    const std::uint64_t competition_stage = TRY(read_u64(source, competition + 0xb0, "comp +0xb0"));
    // The stage of the team's competition supplies the object when its +0x7a0 points to `stage`;
    // failing that, `stage` must belong to that same competition.
    if (competition_stage != 0 && TRY(read_u64(source, competition_stage + 0x7a0, "+0x7a0")) == stage)
        return read_u64(source, competition_stage + 0x378, "+0x378");
    if (TRY(read_u64(source, stage + 0x120, "stage +0x120")) != competition) return std::uint64_t{0};
    // Reached with a null pointer only when `stage` belongs to the team's competition; there is no
    // stage to read +0x378 from, so this refuses rather than answering 0.
    if (competition_stage == 0) return refuse("0x1291dfe: null stage");
    return read_u64(source, competition_stage + 0x378, "+0x378");
}

// Success means only that the slot leads to one of two known routines in a handled state; no
// result of the routine is computed.
Ported<void> team_manager_slot_check(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t team) {
    const std::uint64_t manager = TRY(read_u64(source, team + 0x80, "TEAM +0x80"));
    if (manager == 0) return {};
    // The slot belongs to a virtual base, so the base is located through the object's vbtable
    // before its vtable is read.
    const std::uint64_t base = TRY(virtual_base(source, manager, 0, 4, "TEAM +0x80 vbtable"));
    const std::uint64_t target =
        TRY(virtual_target(source, base, stage_positions::MANAGER_SLOT, module_base, "TEAM +0x80 vt+0x1a8"));
    if (target == stage_positions::MANAGER_PLAIN) return {};
    if (target != stage_positions::MANAGER_SESSION) return refuse("TEAM +0x80 vt+0x1a8: untranscribed class");
    const std::uint64_t state =
        TRY(read_u64(source, module_base + to_build_rva(stage_positions::SESSION_STATE_RVA), "G 0x5813410"));
    if (state == 0) return refuse("G 0x5813410 null");
    // Only the second class depends on this global; the first has already returned without reading
    // it.
    if (TRY(read_u64(source, state + 0x18, "G 0x5813410 +0x18")) != 0) return refuse("0xe50810: 0xe50864");
    return {};
}

} // namespace tessary::interest27::native
