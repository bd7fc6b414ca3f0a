/*
 * Turns a table index into a record kind by a chain of tests on the settings, the rules and the
 * stage above. The first test that matches writes the record and returns, so the order of the
 * tests is part of the result. Some branches answer with a refusal instead of a record. The place
 * count is read again after some of the calls, and later tests use the newer value.
 */
#include "interest27/native/settings_position.hpp"

#include <bit>
#include <cmath>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/float_conversion.hpp"
#include "interest27/native/game_memory.hpp"

namespace tessary::interest27::native {
namespace {
namespace settings_position {

constexpr std::uint64_t PLACE_SHARE_RVA = 0x4d90660;
constexpr std::uint32_t NO_ID = 0xffffffff;
constexpr std::uint8_t NO_EXTRA = 0xff;
constexpr std::uint8_t BLOCK_ROWS = 3;
constexpr std::uint8_t BLOCK_COLUMNS = 5;
constexpr std::uint8_t COMPETITION_RULE_KIND = 3;
constexpr std::uint8_t COMPETITION_RULE_TAG = 2;

Ported<std::int8_t> read_i8(const reader::MemorySource& source, std::uint64_t address, Refusal label) {
    return static_cast<std::int8_t>(TRY(read_u8(source, address, label)));
}

// What every record of the routine holds besides its kind and position.
struct Written {
    // Borrowed from the caller; it must not be null when a put is made, which the main routine
    // ensures by returning early without a record.
    StagePosition* record = nullptr;
    std::int8_t position = 0;
    std::uint8_t extra = NO_EXTRA;

    std::uint8_t put(std::uint8_t kind, std::uint32_t first_id = NO_ID) const {
        return put_at(kind, position, first_id);
    }
    // Replaces the whole record, so no field keeps an earlier value, and returns the 1 that the
    // routine answers for a written record.
    std::uint8_t put_at(std::uint8_t kind, std::int8_t at_position, std::uint32_t first_id = NO_ID) const {
        *record = StagePosition{.first_id = first_id,
                                .second_id = NO_ID,
                                .entry = 0,
                                .value = 1,
                                .kind = kind,
                                .position = at_position,
                                .extra = extra};
        return 1;
    }
};

// Whether the 15 bytes of the settings' block are all 0xff, read column by column up to the first that
// is not.
Ported<bool> block_all_unset(const reader::MemorySource& source, std::uint64_t settings) {
    // With the column outermost, the offsets run 0x1d0, 0x1d5, 0x1da, then 0x1d1 and so on.
    // Stopping at the first set byte leaves the rest unread, so a bad address further on cannot
    // refuse.
    for (std::uint8_t column = 0; column < BLOCK_COLUMNS; ++column)
        for (std::uint8_t row = 0; row < BLOCK_ROWS; ++row)
            if (TRY(read_u8(source, settings + 0x1d0 + 5 * row + column, "settings +0x1d0..")) != 0xff)
                return false;
    return true;
}

// Whether the stage above the league stage has an entry (+0x4f0 entries) of the league stage's own key and
// extra byte.
Ported<bool> matching_upper_entry(const reader::MemorySource& source, std::uint64_t league_stage,
                                  std::uint64_t upper_entries, std::uint8_t extra) {
    const std::uint64_t q = TRY(read_u64(source, league_stage + 0x40, "LEAGUE_STAGE +0x40"));
    const std::int8_t own_byte = TRY(read_i8(source, league_stage + 0x4e, "LEAGUE_STAGE +0x4e"));
    const std::uint8_t wanted = TRY(read_u8(source, (q != 0 ? q : league_stage) + 0x4e, "+0x4e"));
    // Without an object at +0x40 the key is -1 and the wanted byte is the league stage's own; with
    // one, the wanted byte comes from that object and the league stage's byte becomes the key.
    const std::int8_t key = q == 0 ? std::int8_t{-1} : own_byte;
    const std::vector<std::uint64_t> entries =
        TRY(read_pointer_list(source, upper_entries + 0x18, "+0x4f0 entries"));
    for (const std::uint64_t entry : entries) {
        if (TRY(read_u8(source, entry + 0x32, "entry +0x32")) != wanted) continue;
        if (TRY(read_i8(source, entry + 0x33, "entry +0x33")) != key) continue;
        if (TRY(read_u8(source, entry + 0x34, "entry +0x34")) == extra) return true;
    }
    return false;
}

// The competition id of the first kind-3 rule tagged 2 at +0x34; none when there is no such rule or its
// id is negative.
Ported<std::optional<std::int32_t>> ruled_competition(const reader::MemorySource& source,
                                                      std::uint64_t module_base, std::uint64_t settings) {
    const std::vector<std::uint64_t> rules =
        TRY(read_pointer_list(source, settings + 0x2b0, "settings rules"));
    for (const std::uint64_t rule : rules) {
        if (TRY(settings_rule_kind(source, module_base, rule)) != COMPETITION_RULE_KIND) continue;
        if (TRY(read_u8(source, rule + 0x34, "rule +0x34")) != COMPETITION_RULE_TAG) continue;
        const auto id = static_cast<std::int32_t>(TRY(read_u32(source, rule + 0x20, "rule +0x20")));
        // A negative id ends the search: a later rule that also fits is not tried.
        if (id < 0) return std::optional<std::int32_t>{};
        return std::optional<std::int32_t>{id};
    }
    return std::optional<std::int32_t>{};
}

// The stage-kind switch on the stage above the league stage (a null stage refuses there).
Ported<bool> upper_stage_kind_jump(const reader::MemorySource& source, std::uint64_t module_base,
                                   std::uint64_t league_stage) {
    const std::uint64_t up = TRY(league_stage_competition_stage(source, module_base, league_stage));
    return stage_kind_jump(source, module_base, up);
}

} // namespace settings_position
} // namespace

Ported<std::uint8_t> league_stage_settings_position(const reader::MemorySource& source,
                                                    std::uint64_t module_base, std::uint64_t league_stage,
                                                    std::int8_t index, StagePosition* record,
                                                    std::int8_t* count_slot) {
    using namespace settings_position;
    const std::uint64_t s = TRY(read_u64(source, league_stage + 0xf0, "LEAGUE_STAGE +0xf0"));
    // Filled before the other checks, so a caller can ask for the count alone with a null record,
    // and the slot is set even when the index is then rejected. The count is signed here but
    // unsigned in the range test below: 200 is stored as -56.
    if (count_slot != nullptr) *count_slot = TRY(read_i8(source, s + 0x87, "settings +0x87"));
    if (record == nullptr) return std::uint8_t{1};
    if (TRY(read_u64(source, s + 0x1b8, "settings +0x1b8")) != 0)
        return refuse("0x1efe2f0: settings +0x1b8 (0x1efe337)");
    if (index < 0) return std::uint8_t{0};
    const std::int32_t i = index;
    if (i >= TRY(read_u8(source, s + 0x87, "settings +0x87"))) return std::uint8_t{0};

    // The steps that follow hold only for a class whose slot leads to this function, so any other
    // target refuses before they run.
    TRY_VOID(expect_virtual_target(source, league_stage, 0x120, module_base, 0x6f8950,
                                   "LEAGUE_STAGE vt+0x120: untranscribed class"));
    // Turns false only when the stage above has a +0x4f0 object, so `upper_entries` is non-zero
    // whenever `open` is false.
    bool open = true;
    std::uint64_t upper_entries = 0;
    bool low_unread = false;
    if (TRY(read_u64(source, league_stage + 0x38, "LEAGUE_STAGE +0x38")) == 0) {
        const std::uint64_t up = TRY(league_stage_competition_stage(source, module_base, league_stage));
        if (up == 0) return refuse("0x1efe44c: null vt+0x258 object");
        upper_entries = TRY(read_u64(source, up + 0x4f0, "+0x4f0"));
        if (upper_entries != 0) {
            open = false;
            const std::uint64_t end = TRY(read_u64(source, upper_entries + 0x20, "+0x4f0 +0x20"));
            const std::uint64_t begin = TRY(read_u64(source, upper_entries + 0x18, "+0x4f0 +0x18"));
            low_unread = begin != end;
        }
    }
    // A non-empty entry list rules out `low` without reading +0x95.
    const bool low = !low_unread && TRY(read_i8(source, s + 0x95, "settings +0x95")) <= 0;

    bool top_flag = false;
    if (i < TRY(read_i8(source, s + 0x94, "settings +0x94")) &&
        (TRY(read_u8(source, s + 0x78, "settings +0x78")) & 0x2) != 0) {
        const std::uint64_t up = TRY(league_stage_competition_stage(source, module_base, league_stage));
        // A null stage above just leaves the flag false here, while the +0x38 branch refuses on
        // it.
        if (up != 0) top_flag = TRY(read_i8(source, up + 0x4a9, "+0x4a9")) > 0;
    }

    Written write{.record = record, .position = index, .extra = NO_EXTRA};
    // Must be settled before the entry match and before any record is written, since both use
    // `extra`.
    if (TRY(block_all_unset(source, s)) && (TRY(read_u8(source, s + 0x7b, "settings +0x7b")) & 0x4) == 0)
        write.extra = static_cast<std::uint8_t>(index);

    // Index 0 is answered ahead of the entry match, so a matching entry cannot refuse it when
    // either flag bit is set.
    if (i == 0 && (TRY(read_u8(source, s + 0x78, "settings +0x78")) & 0x81) != 0)
        return write.put_at(top_flag ? 14 : 0, 0);
    if (!open && TRY(matching_upper_entry(source, league_stage, upper_entries, write.extra)))
        return refuse("0x1efe2f0: matching +0x4f0 entry (0x1efe5c6)");
    if (top_flag) return write.put(3);

    TRY_VOID(expect_virtual_target(source, league_stage, 0x4c0, module_base, 0x1f0f1d0,
                                   "LEAGUE_STAGE vt+0x4c0: untranscribed class"));
    const std::vector<std::uint64_t> rules = TRY(read_pointer_list(source, s + 0x2b0, "settings rules"));
    // The kinds are dropped; the loop lets a rule whose kind cannot be told refuse here, even if a
    // later branch would not look at the rules.
    for (const std::uint64_t rule : rules)
        TRY_VOID(settings_rule_kind(source, module_base, rule));

    if (i < TRY(read_i8(source, s + 0x94, "settings +0x94")) &&
        (TRY(read_u8(source, s + 0x78, "settings +0x78")) & 0x4) != 0)
        return refuse("0x1efe2f0: 0x1efead3");

    const std::int32_t a = TRY(read_i8(source, s + 0x95, "settings +0x95"));
    // With 4 at +0x94 and 2 at +0x95, indexes 0 to 5 qualify. When no rule names a competition,
    // the index goes on to the tests below.
    if (a > 0 && i < TRY(read_i8(source, s + 0x94, "settings +0x94")) + a) {
        const std::optional<std::int32_t> competition = TRY(ruled_competition(source, module_base, s));
        if (competition) return write.put(1, static_cast<std::uint32_t>(*competition));
    }

    std::int32_t n = TRY(read_u8(source, s + 0x87, "settings +0x87"));
    // In a table of 20, indexes 0 to 4 can get kind 11 and indexes 0 to 9 kind 4.
    if (low && i < n / 4) return write.put(11);
    if (i < n / 2 && !TRY(upper_stage_kind_jump(source, module_base, league_stage))) return write.put(4);

    const std::uint8_t w = TRY(sub_stage_rule_4a8(source, module_base, league_stage));
    const std::int32_t c = TRY(read_i8(source, s + 0x97, "settings +0x97"));
    n = TRY(read_u8(source, s + 0x87, "settings +0x87"));
    // Counts from the bottom: with 20 places and c = 3, indexes 17 to 19 get kind 5; with d = 1,
    // index 16 gets kind 15 next.
    if (c != 0 && n - c <= i) return write.put(5);
    const std::int32_t d = TRY(read_i8(source, s + 0x96, "settings +0x96"));
    if (d > 0 && n - (c + d) <= i) return write.put(15);
    // The game works out the threshold in bytes, wrapping, and compares it signed.
    const auto counted = static_cast<std::uint8_t>(c + d);
    // For n = 20, c = 3 and d = 1 this is 20 - 1 - 4 - 1 = 14, so indexes 14 and 15 get kind 6.
    // For n = 200 the same sum is 177, which wraps to -79, and every index that gets here passes.
    const auto threshold = static_cast<std::int8_t>(static_cast<std::uint8_t>(n - n / 11 - counted - 1));
    if (counted != 0 && index >= threshold) return write.put(6);

    if (w == 0) {
        // With 20 places and both bottom counts zero, index 19 gets kind 16 and index 18 kind 17,
        // unless the stage above makes the jump.
        if (i == n - 1) {
            if (!TRY(upper_stage_kind_jump(source, module_base, league_stage))) return write.put(16);
            n = TRY(read_u8(source, s + 0x87, "settings +0x87"));
        }
        if (i >= n - 2 && !TRY(upper_stage_kind_jump(source, module_base, league_stage)))
            return write.put(17);
    }

    const std::uint64_t up = TRY(league_stage_competition_stage(source, module_base, league_stage));
    if (up == 0) return refuse("0x1efed8a: null vt+0x258 object");
    const std::uint64_t upper_competition = TRY(read_u64(source, up + 0x120, "+0x120"));
    // The value is dropped, as is the one at +0x60 below; only a failed read has an effect.
    TRY_VOID(read_u8(source, up + 0x3a6, "+0x3a6"));
    n = TRY(read_u8(source, s + 0x87, "settings +0x87"));
    if (upper_competition != 0) TRY_VOID(read_u64(source, upper_competition + 0x60, "+0x60"));

    // The global holds a double, so its eight bytes are reinterpreted, not converted from an
    // integer.
    const double share = std::bit_cast<double>(
        TRY(read_u64(source, module_base + to_build_rva(PLACE_SHARE_RVA), "G 0x4d90660")));
    const double y = static_cast<double>(n) * share;
    const std::int32_t limit = saturating_to_i32(y);
    // True when the product, cut toward zero, fits in 32 bits. It keeps a NaN, an infinity or an
    // oversized product from passing on the strength of the converted limit.
    const bool within = std::isfinite(y) && y > -2147483649.0 && y < 2147483648.0;
    // Only the low byte of the limit counts, read as signed: a limit of 200 becomes -56, and no
    // index passes.
    if (index < static_cast<std::int8_t>(static_cast<std::uint8_t>(limit)) && within) {
        if (!TRY(upper_stage_kind_jump(source, module_base, league_stage))) return write.put(7);
        const std::uint64_t live_up = TRY(league_stage_competition_stage(source, module_base, league_stage));
        if (live_up == 0) return refuse("0x125e8d0: null vt+0x258 object");
        return write.put(TRY(stage_live(source, module_base, live_up)) ? 12 : 7);
    }
    return write.put(w == 0 ? 12 : 19);
}

} // namespace tessary::interest27::native
