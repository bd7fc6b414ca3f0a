/*
 * Builds a team's league-stage record by passing a chain of gates and then looking up a handful of
 * table positions. The stage and its statistics object are settled first, directly or through the
 * sub-stage search; the team's record under that object then supplies the position bytes for the
 * lookups. Those lookups share one count and one a5 byte, and the last of them fills most of the
 * answer. A default record means the team has nothing to report, while a refusal means the game
 * took a path that is not reproduced. TRY passes a refusal straight up, so even a lookup whose
 * result is dropped can end the call.
 */
#include "interest27/native/league_stage_entry.hpp"

#include <algorithm>
#include <initializer_list>

#include "core/result.hpp"
#include "interest27/native/competition_entry.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/stage_positions.hpp"
#include "interest27/native/stage_queries.hpp"
#include "interest27/native/team_stage_position.hpp"

namespace tessary::interest27::native {
namespace {
namespace league_stage_steps {

constexpr std::uint8_t NO_BYTE = 0xff;
// The same bits as NO_BYTE, seen as signed. A raw byte has to go through position_byte before it
// is compared with this, because an unsigned 0xff promotes to 255 and would not equal -1.
constexpr std::int8_t NO_INDEX = -1;
constexpr std::uint16_t ENTRY_MODE = 2;

constexpr std::uint64_t OBJECT_SLOT = 0x120;
constexpr std::uint64_t WRAPPER_OBJECT_TARGET = 0x1363620;
constexpr std::uint64_t LEAGUE_OBJECT_TARGET = 0x6f8950;
constexpr int MAX_OBJECT_LEVELS = 5;
constexpr std::uint64_t SKIPPED_INDEX_BIT = 0x80;

constexpr Refusal BYTE_NOT_FF = "0x128c050: byte != 0xff (0x128c067)";

// A position byte as the game compares it.
std::int8_t position_byte(std::uint8_t byte) {
    return static_cast<std::int8_t>(byte);
}

// `b` when `a` is absent (0xff), else the smaller of the two.
std::int8_t min_present(std::int8_t a, std::int8_t b) {
    // Only `a` is tested for absence. With a = -1 and b = 7 the answer is 7, but with a = 4 and b
    // = -1 the signed minimum is -1, so the result is itself absent.
    return a == NO_INDEX ? b : std::min(a, b);
}

// The sub-stage's object at the end of its chain of wrappers through slot 0x120.
Ported<std::uint64_t> chained_object(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t sub_stage) {
    std::uint64_t stage = sub_stage;
    for (int level = 1; level <= MAX_OBJECT_LEVELS; ++level) {
        const std::uint64_t target =
            TRY(virtual_target(source, stage, OBJECT_SLOT, module_base, "sub-stage vt+0x120"));
        if (target == LEAGUE_OBJECT_TARGET) return read_u64(source, stage + 0x38, "sub-stage +0x38");
        // The last level may only be the league class: a wrapper found there ends the walk too, so
        // a chain that loops back on itself ends in the refusal below.
        if (target != WRAPPER_OBJECT_TARGET || level == MAX_OBJECT_LEVELS) break;
        stage = TRY(read_u64(source, stage + 0x1d0, "sub-stage +0x1d0"));
    }
    return refuse("sub-stage vt+0x120: untranscribed class");
}

// The stage and statistics object the sub-stage search leads to: `stage` and `stats` as given unless the
// search's competition has a stage, whose statistics object then counts.
struct SearchedStage {
    std::uint64_t stage = 0;
    std::uint64_t stats = 0;
    std::uint8_t byte = NO_BYTE;
};
Ported<SearchedStage> searched_stage(const reader::MemorySource& source, std::uint64_t module_base,
                                     std::uint64_t stage, std::uint64_t stats) {
    const SubStageObject found = TRY(sub_stage_object_search(source, module_base, stage));
    SearchedStage searched{stage, stats, found.byte};
    // Without a competition, or with one that has no stage, the caller's own pair comes back
    // unchanged, so `stats` may still be 0 and callers must test it.
    if (found.competition == 0) return searched;
    const std::uint64_t upper = TRY(read_u64(source, found.competition + 0xb0, "out +0xb0"));
    if (upper == 0) return searched;
    if (found.byte != NO_BYTE) return refuse(BYTE_NOT_FF);
    // Stage and statistics object are replaced together, since positions looked up in one stage
    // must not be combined with a record counted under another. This read can also give 0.
    searched.stats = TRY(read_u64(source, upper + 0x378, "stage +0x378"));
    searched.stage = upper;
    return searched;
}

// The team's record in the competition the statistics object counts under, at its stage byte.
Ported<std::uint64_t> stats_record(const reader::MemorySource& source, std::uint64_t stats,
                                   std::uint64_t team) {
    // The competition comes from the statistics object, not from the caller, so the record found
    // may be counted under a different one from the competition first asked about. A result of 0
    // means the team has no record there.
    const std::uint64_t counted = TRY(read_u64(source, stats + 0x7b8, "stats +0x7b8"));
    const std::uint8_t stage_byte = TRY(read_u8(source, stats + 0x80a, "stats +0x80a"));
    return team_competition_record(source, team, counted, stage_byte);
}

} // namespace league_stage_steps
} // namespace

Ported<std::uint64_t> stage_stats_object(const reader::MemorySource& source, std::uint64_t stage,
                                         std::uint64_t competition) {
    if (TRY(read_u64(source, stage + 0x120, "stage +0x120")) != competition)
        return refuse("0x129f050: sub-stage search (0x129f06f)");
    return read_u64(source, stage + 0x378, "stage +0x378");
}

Ported<SubStageObject> sub_stage_object_search(const reader::MemorySource& source, std::uint64_t module_base,
                                               std::uint64_t stage) {
    namespace steps = league_stage_steps;
    const std::uint64_t owner = TRY(read_u64(source, stage + 0x120, "stage +0x120"));
    for (std::uint64_t i = 0;; ++i) {
        // The game takes the vector afresh on every round.
        const GameVector sub_stages = TRY(read_vector(source, stage + 0x1c0, 8, "stage sub-stages"));
        if (i >= sub_stages.count) return SubStageObject{steps::NO_BYTE, owner};
        // Indexes 128 to 255 are passed over, and from 256 the mask below starts again at the
        // first element: i = 256 reads slot 0, i = 257 slot 1.
        if ((i & steps::SKIPPED_INDEX_BIT) != 0) continue;
        const std::uint64_t sub_stage = TRY(read_u64(source, sub_stages.begin + 8 * (i & 0x7f), "sub-stage"));
        if (sub_stage == 0) continue;
        // The kind is not used; the call is kept because it can refuse, and it comes before the
        // chain is followed.
        TRY_VOID(sub_stage_kind_2f0(source, module_base, sub_stage));
        if (TRY(steps::chained_object(source, module_base, sub_stage)) != 0)
            return refuse("0x13507e0: sub-stage with a vt+0x120 object (0x13508ca)");
    }
}

Ported<void> record_position_sweep(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t stage, std::uint64_t record, std::uint32_t packed,
                                   std::int8_t mid, std::uint8_t a5, std::uint64_t team,
                                   std::int8_t* count_slot) {
    namespace steps = league_stage_steps;
    std::int8_t x13 = steps::position_byte(TRY(read_u8(source, record + 0x13, "record +0x13")));
    std::int8_t x14 = steps::position_byte(TRY(read_u8(source, record + 0x14, "record +0x14")));
    std::int8_t x15 = steps::position_byte(TRY(read_u8(source, record + 0x15, "record +0x15")));
    // The byte order in `packed` must match the caller's. For 0x050a03, b8 is 3, b10 is 10 and bc
    // is 5, which makes `first` min(10, 3) = 3 and `second` min(10, 5) = 5.
    const std::int8_t b8 = steps::position_byte(static_cast<std::uint8_t>(packed));
    const std::int8_t b10 = steps::position_byte(static_cast<std::uint8_t>(packed >> 8));
    const std::int8_t bc = steps::position_byte(static_cast<std::uint8_t>(packed >> 16));
    const std::int8_t first = steps::min_present(b10, b8);
    const std::int8_t second = steps::min_present(b10, bc);
    // Absent bytes take a computed place: +0x14 the first, +0x15 the second, +0x13 the middle.
    // With the numbers above and a mid of 4 they become 3, 5 and 4. The byte at +0xb has no such
    // fallback and is looked up even when it is -1.
    if (x14 == steps::NO_INDEX) x14 = first;
    if (x15 == steps::NO_INDEX) x15 = second;
    if (x13 == steps::NO_INDEX) x13 = mid;
    const std::int8_t xb = steps::position_byte(TRY(read_u8(source, record + 0xb, "record +0xb")));
    for (const std::int8_t index : {xb, x13}) {
        StagePosition dropped;
        TRY_VOID(stage_position_count(source, module_base, stage, index, dropped, a5, team));
    }
    for (const std::int8_t index : {first, second, x14, x15}) {
        StagePosition dropped;
        TRY_VOID(stage_position_record(source, module_base, stage, index, &dropped, count_slot, a5, team));
    }
    return {};
}

Ported<StageRecord> league_stage_entry(const reader::MemorySource& source, std::uint64_t module_base,
                                       std::uint64_t team, std::uint64_t competition) {
    namespace steps = league_stage_steps;
    const StageRecord none;
    if (team == 0 || competition == 0) return none;
    if (!TRY(competition_entry(source, module_base, competition, team))) return none;
    std::uint64_t stage = TRY(read_u64(source, competition + 0xb0, "COMP +0xb0"));
    if (stage == 0) return none;
    if (!TRY(stage_live(source, module_base, stage))) return none;

    std::uint64_t stats = TRY(stage_stats_object(source, stage, competition));
    std::uint8_t a5 = steps::NO_BYTE;
    if (stats != 0) {
        a5 = TRY(read_u8(source, stats + 0x80a, "stats +0x80a"));
    } else {
        // This reads again the field that has just given 0, so a usable statistics object can only
        // come from the search, and finding none refuses instead of answering the default record.
        const std::uint64_t own = TRY(read_u64(source, stage + 0x378, "stage +0x378"));
        const steps::SearchedStage searched = TRY(steps::searched_stage(source, module_base, stage, own));
        if (searched.stats == 0) return refuse("0x21b9d50: 0x21ba438");
        stage = searched.stage;
        stats = searched.stats;
        a5 = searched.byte;
    }
    // The record is tested before the byte: a team without a record gets the default answer even
    // where the byte would have refused.
    if (TRY(steps::stats_record(source, stats, team)) == 0) return none;
    if (a5 != steps::NO_BYTE) return refuse(steps::BYTE_NOT_FF);

    // The search runs again from the stage chosen so far, which may already have been replaced
    // above. From here on, stage, record and a5 must all come from this second result.
    const std::uint64_t own = TRY(read_u64(source, stage + 0x378, "stage +0x378"));
    const steps::SearchedStage searched = TRY(steps::searched_stage(source, module_base, stage, own));
    if (searched.stats == 0) return none;
    stage = searched.stage;
    const std::uint64_t record = TRY(steps::stats_record(source, searched.stats, team));
    if (record == 0) return none;
    // Read afresh from the final statistics object and, unlike the earlier value, not compared
    // with 0xff; the lookups below receive it as it is.
    a5 = TRY(read_u8(source, searched.stats + 0x80a, "stats +0x80a"));

    std::int8_t count = 0;
    // No output record is passed, as only the count is wanted. It is a signed byte, so a negative
    // value refuses just as zero does.
    TRY_VOID(stage_position_record(source, module_base, stage, steps::NO_INDEX, nullptr, &count, a5, team));
    if (count <= 0) return refuse("0x21b9d50: diagnostic path 0x21ba2d7 (protected stubs)");

    const std::uint8_t b8 = TRY(read_u8(source, record + 8, "record +8"));
    const std::uint8_t b10 = TRY(read_u8(source, record + 0x10, "record +0x10"));
    const std::uint8_t bc = TRY(read_u8(source, record + 0xc, "record +0xc"));
    // With b8 = 2, b10 absent and bc = 5, `first` is 2, `last` is 5 and the middle is 7 / 2 = 3.
    // When all three are absent, both are -1 and the middle is -2 / 2 = -1, absent again.
    const std::int8_t first = steps::min_present(steps::position_byte(b10), steps::position_byte(b8));
    const std::int8_t last = steps::min_present(steps::position_byte(b10), steps::position_byte(bc));
    const std::int8_t b9 = steps::position_byte(TRY(read_u8(source, record + 9, "record +9")));
    // Both are signed bytes: their sum fits, and the division rounds toward zero as the game's does.
    const auto mid = static_cast<std::int8_t>((int{first} + int{last}) / 2);
    const std::uint32_t packed = std::uint32_t{b8} | std::uint32_t{b10} << 8 | std::uint32_t{bc} << 16;

    // The sweep changes nothing in the answer directly, but it runs before the lookups that do, so
    // a refusal in it comes first.
    TRY_VOID(record_position_sweep(source, module_base, stage, record, packed, mid, a5, team, &count));
    StagePosition second;
    TRY_VOID(stage_position_record(source, module_base, stage, b9, &second, &count, a5, team));
    // Looked up only for a possible refusal; its position does not reach the answer.
    const std::int8_t ba = steps::position_byte(TRY(read_u8(source, record + 0xa, "record +0xa")));
    StagePosition dropped;
    TRY_VOID(stage_position_record(source, module_base, stage, ba, &dropped, &count, a5, team));
    StagePosition main;
    TRY_VOID(stage_team_position(source, module_base, stage, mid, main, a5, team, steps::ENTRY_MODE));
    // Two lookups are joined here: `position` is the place found for the record's byte +9, while
    // `target` is the place found for the middle index, which also gives the remaining fields.
    return StageRecord{.first_id = main.first_id,
                       .second_id = main.second_id,
                       .entry = main.entry,
                       .position = second.position,
                       .kind = main.kind,
                       .target = main.position};
}

StageCallback league_stage_callback(const reader::MemorySource& source, std::uint64_t module_base,
                                    std::uint16_t day, std::uint16_t year) {
    // The day and year are copied into the callable, so it keeps answering for the date it was
    // made with.
    return [&source, module_base, day, year](std::uint64_t team, std::uint64_t competition) {
        return league_stage_entry(source, module_base, day, year, team, competition);
    };
}

} // namespace tessary::interest27::native
