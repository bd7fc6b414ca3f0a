/*
 * Answers small questions about stages, sub-stages, settings rules and a team's competition
 * records by reading the game's memory. Where the game would make a virtual call, the code reads
 * the target address, compares it with known targets and gives the matching constant or repeats
 * the read behind it; other targets refuse. The rule queries share one path: check the slot, read
 * the rule list of the settings, find the first rule of a kind, read one field of it. No state is
 * kept between calls. team_competition_record is a separate search through a team's table, and
 * stage_live combines many fields into one yes or no.
 */
#include "interest27/native/stage_queries.hpp"

#include <array>

#include "core/result.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/shared_queries.hpp"

namespace tessary::interest27::native {
namespace {
namespace stage_queries {

// One class of settings rule, recognised by the routine at +8 of its vtable; `kind` is the number
// given for that routine.
struct RuleClass {
    std::uint64_t target = 0;
    std::uint8_t kind = 0;
};

// A target missing here makes settings_rule_kind refuse, so a new class needs a row before lists
// that hold it can be searched in full.
constexpr std::array<RuleClass, 8> RULE_CLASSES{{
    {0x1f409b0, 1},
    {0x1f409f0, 2},
    {0x1f40ac0, 3},
    {0x1f40b90, 5},
    {0x41dbf30, 14},
    {0x1f40a70, 17},
    {0x1f40a30, 18},
    {0x1f3f590, 22},
}};

constexpr std::uint64_t SETTINGS_SLOT = 0x1b8;
constexpr std::uint64_t LEAGUE_SETTINGS_TARGET = 0x6f89d0;
constexpr std::uint64_t WRAPPER_SETTINGS_TARGET = 0x13637a0;
// Bounds the walk through wrappers, so a chain that loops back on itself still ends. Five levels
// allow four wrappers and then a league sub-stage.
constexpr int MAX_SETTINGS_LEVELS = 5;

constexpr std::uint64_t KIND_SLOT = 0x2f0;
constexpr std::uint64_t LEAGUE_KIND_TARGET = 0x6f8b10;
constexpr std::uint64_t WRAPPER_KIND_TARGET = 0x13639c0;

// Slot and target are matched as a pair, so a known routine found in another slot is refused.
struct SlotFlag {
    std::uint64_t slot = 0;
    std::uint64_t target = 0;
    bool answer = false;
};
constexpr std::array<SlotFlag, 3> SLOT_FLAGS{{
    {SUB_STAGE_SLOT_2B8, 0x6f8aa0, false},
    {SUB_STAGE_SLOT_2C0, 0x6f8ab0, true},
    {SUB_STAGE_SLOT_2D0, 0x6f8ad0, false},
}};

constexpr std::uint64_t COMPETITION_STAGE_SLOT = 0x258;
constexpr std::uint64_t COMPETITION_STAGE_TARGET = 0x207d940;

// The table and its two outcomes are kept as reference RVAs; stage_kind_jump converts the table's
// RVA for the running build and the computed target back again.
constexpr std::uint64_t KIND_JUMP_TABLE_RVA = 0x4c02284;
constexpr std::uint64_t KIND_JUMP_FALSE = 0x2ae05d;
constexpr std::uint64_t KIND_JUMP_TRUE = 0x2ae060;

constexpr std::uint64_t LIVE_COMPETITION_ID_RVA = 0x5820e58;
// Used as the id of a stage without a competition, which therefore equals the live id only when
// the global holds 0xffffffff too.
constexpr std::uint32_t NO_ID = 0xffffffff;
constexpr std::uint16_t STAGE_STATE_CLOSED = 0xfffd;

// As the stage byte of a search this selects the looser matching rules; in a table entry the same
// value marks the record that such a search takes at once.
constexpr std::uint8_t ANY_STAGE = 0xff;
// An entry is three 8-byte words, 24 bytes: the owning competition, the record, and a word whose
// first byte is the stage byte.
constexpr std::uint64_t TEAM_ENTRY_WORDS = 3;

// Both bounds are included.
bool in_range(std::uint8_t value, std::uint8_t low, std::uint8_t high) {
    return value >= low && value <= high;
}

// The settings rules of a league sub-stage whose slot has been checked: none when the settings pointer is
// 0 and `null_settings_empty` is set; otherwise the list, read even at a null settings pointer (its read
// then refuses).
Ported<std::vector<std::uint64_t>> settings_rules(const reader::MemorySource& source, std::uint64_t sub_stage,
                                                  bool null_settings_empty) {
    const std::uint64_t settings = TRY(read_u64(source, sub_stage + 0xf0, "LEAGUE_STAGE +0xf0"));
    if (settings == 0 && null_settings_empty) return std::vector<std::uint64_t>{};
    return read_pointer_list(source, settings + 0x2b0, "settings rules");
}

// The first rule of the list of kind `kind`, or 0 when none is.
Ported<std::uint64_t> first_rule_of_kind(const reader::MemorySource& source, std::uint64_t module_base,
                                         const std::vector<std::uint64_t>& rules, std::uint8_t kind) {
    // Rules are classified one at a time, so an unknown class refuses the search only when it
    // stands before the match.
    for (const std::uint64_t rule : rules)
        if (TRY(settings_rule_kind(source, module_base, rule)) == kind) return rule;
    return std::uint64_t{0};
}

} // namespace stage_queries
} // namespace

// Reads the bounds, then the items in their stored order. A failure in either step is reported
// under the caller's label, so the refusal names the list that was wanted and not the inner read.
Ported<std::vector<std::uint64_t>> read_pointer_list(const reader::MemorySource& source,
                                                     std::uint64_t address, Refusal label) {
    auto vector = read_vector(source, address, 8, label);
    if (!vector) return refuse(label);
    auto items = collect_range(source, vector->begin, 0, vector->count, label);
    if (!items) return refuse(label);
    return items;
}

// Tells the class from the address in the vtable; the routine itself is not run.
Ported<std::uint8_t> settings_rule_kind(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t rule) {
    const std::uint64_t target = TRY(virtual_target(source, rule, 8, module_base, "settings rule vt+8"));
    for (const stage_queries::RuleClass& known : stage_queries::RULE_CLASSES)
        if (known.target == target) return known.kind;
    return refuse("settings rule vt+8: untranscribed class");
}

// Null settings, a list without a kind 2 rule and a rule with 0 at +8 all answer 0, so a caller
// cannot tell them apart.
Ported<std::uint64_t> sub_stage_rule_460(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t sub_stage) {
    TRY_VOID(expect_virtual_target(source, sub_stage, 0x460, module_base, 0x1f31770,
                                   "sub-stage vt+0x460: untranscribed class"));
    const std::vector<std::uint64_t> rules = TRY(stage_queries::settings_rules(source, sub_stage, true));
    const std::uint64_t rule = TRY(stage_queries::first_rule_of_kind(source, module_base, rules, 2));
    if (rule == 0) return std::uint64_t{0};
    return read_u64(source, rule + 8, "rule +8");
}

// Looks for the same kind 2 rule as the query for slot 0x460 but reads a different field, and it
// does not take null settings for an empty list.
Ported<std::uint8_t> sub_stage_rule_4a8(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t sub_stage) {
    TRY_VOID(expect_virtual_target(source, sub_stage, 0x4a8, module_base, 0x1efd440,
                                   "sub-stage vt+0x4a8: untranscribed class"));
    const std::vector<std::uint64_t> rules = TRY(stage_queries::settings_rules(source, sub_stage, false));
    const std::uint64_t rule = TRY(stage_queries::first_rule_of_kind(source, module_base, rules, 2));
    if (rule == 0) return std::uint8_t{0};
    return read_u8(source, rule + 0x19, "rule byte");
}

Ported<std::int32_t> sub_stage_rule_4a0(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t sub_stage) {
    TRY_VOID(expect_virtual_target(source, sub_stage, 0x4a0, module_base, 0x1efd350,
                                   "sub-stage vt+0x4a0: untranscribed class"));
    const std::vector<std::uint64_t> rules = TRY(stage_queries::settings_rules(source, sub_stage, false));
    const std::uint64_t rule = TRY(stage_queries::first_rule_of_kind(source, module_base, rules, 1));
    if (rule == 0) return std::int32_t{0};
    const std::uint8_t byte = TRY(read_u8(source, rule + 0x18, "rule +0x18"));
    // Sign-extended through int8: 0x05 answers 5 and 0xff answers -1, where widening the unsigned
    // byte would give 255.
    return std::int32_t{static_cast<std::int8_t>(byte)};
}

// Follows wrappers through +0x1d0 until it meets a league sub-stage. The settings pointer found
// there is returned as read, so it may be 0.
Ported<std::uint64_t> sub_stage_settings(const reader::MemorySource& source, std::uint64_t module_base,
                                         std::uint64_t sub_stage) {
    std::uint64_t stage = sub_stage;
    for (int level = 1; level <= stage_queries::MAX_SETTINGS_LEVELS; ++level) {
        const std::uint64_t target = TRY(
            virtual_target(source, stage, stage_queries::SETTINGS_SLOT, module_base, "sub-stage vt+0x1b8"));
        if (target == stage_queries::LEAGUE_SETTINGS_TARGET)
            return read_u64(source, stage + 0xf0, "sub-stage +0xf0");
        // A wrapper on the last level and an unknown class end in the same refusal.
        if (target != stage_queries::WRAPPER_SETTINGS_TARGET || level == stage_queries::MAX_SETTINGS_LEVELS)
            break;
        stage = TRY(read_u64(source, stage + 0x1d0, "sub-stage +0x1d0"));
    }
    return refuse("sub-stage vt+0x1b8: untranscribed class");
}

// The answer is a constant for each class, so nothing but the vtable target decides it.
Ported<std::uint8_t> sub_stage_kind_2f0(const reader::MemorySource& source, std::uint64_t module_base,
                                        std::uint64_t sub_stage) {
    const std::uint64_t target =
        TRY(virtual_target(source, sub_stage, stage_queries::KIND_SLOT, module_base, "sub-stage vt+0x2f0"));
    if (target == stage_queries::LEAGUE_KIND_TARGET) return std::uint8_t{1};
    if (target == stage_queries::WRAPPER_KIND_TARGET) return std::uint8_t{4};
    return refuse("sub-stage vt+0x2f0: untranscribed class");
}

// The caller chooses the slot; one that is not in SLOT_FLAGS refuses whatever its target is.
Ported<bool> sub_stage_slot_flag(const reader::MemorySource& source, std::uint64_t module_base,
                                 std::uint64_t sub_stage, std::uint64_t slot) {
    const std::uint64_t target =
        TRY(virtual_target(source, sub_stage, slot, module_base, "sub-stage virtual"));
    for (const stage_queries::SlotFlag& known : stage_queries::SLOT_FLAGS)
        if (known.slot == slot && known.target == target) return known.answer;
    return refuse("sub-stage vt+0x2c0/0x2b8/0x2d0: untranscribed class");
}

Ported<std::uint64_t> league_stage_competition_stage(const reader::MemorySource& source,
                                                     std::uint64_t module_base, std::uint64_t league_stage) {
    TRY_VOID(expect_virtual_target(source, league_stage, stage_queries::COMPETITION_STAGE_SLOT, module_base,
                                   stage_queries::COMPETITION_STAGE_TARGET,
                                   "LEAGUE_STAGE vt+0x258: untranscribed class"));
    // Goes from the league stage to its competition and on to that competition's stage; a missing
    // link at either step answers 0.
    const std::uint64_t competition = TRY(read_u64(source, league_stage + 0x70, "LEAGUE_STAGE +0x70"));
    if (competition == 0) return std::uint64_t{0};
    return read_u64(source, competition + 0xb0, "+0x70 +0xb0");
}

// Replays the game's switch on the stage kind from the game's own jump table: take the entry for
// the kind, work out where it leads, and compare that with the two known blocks.
Ported<bool> stage_kind_jump(const reader::MemorySource& source, std::uint64_t module_base,
                             std::uint64_t stage) {
    if (stage == 0) return refuse("0x2ae040: null object");
    const std::uint8_t kind = TRY(read_u8(source, stage + 0x3a6, "+0x3a6"));
    const std::uint64_t table = to_build_rva(stage_queries::KIND_JUMP_TABLE_RVA);
    // Entries are 4 bytes wide, so kind 5 is read at table + 20; the kind is a byte, which keeps
    // the offset at 1020 or less.
    const std::uint32_t entry =
        TRY(read_u32(source, module_base + table + 4 * std::uint64_t{kind}, "G 0x4c02284"));
    // The signed entry added to the table's RVA, modulo 2^32: adding its 32-bit pattern wraps alike.
    const std::uint64_t target = to_reference_rva((table + entry) & 0xffffffffU);
    // If both conversions leave the numbers as they are, an entry of 0xfb6abdd9 added to 0x4c02284
    // gives 0x1002ae05d, cut to 0x2ae05d, which answers false.
    if (target == stage_queries::KIND_JUMP_FALSE) return false;
    if (target == stage_queries::KIND_JUMP_TRUE) return true;
    return refuse("0x2ae040: jump-table target");
}

Ported<bool> stage_kind_excluded(const reader::MemorySource& source, std::uint64_t stage) {
    const std::uint8_t kind = TRY(read_u8(source, stage + 0x3a6, "stage +0x3a6"));
    // Kinds 111 and 122 are excluded, 110 and 123 are not.
    return kind == 23 || stage_queries::in_range(kind, 111, 122);
}

// A match with the live competition id answers true at once, before any flag or state can say no.
// The later tests mostly rule the stage out, so moving the id test down would change answers.
Ported<bool> stage_live(const reader::MemorySource& source, std::uint64_t module_base, std::uint64_t stage) {
    const std::uint32_t live = TRY(
        read_u32(source, module_base + to_build_rva(stage_queries::LIVE_COMPETITION_ID_RVA), "G 0x5820e58"));
    const std::uint64_t competition = TRY(read_u64(source, stage + 0x120, "stage +0x120"));
    const std::uint32_t id =
        competition != 0 ? TRY(read_u32(source, competition + 0xc, "comp id")) : stage_queries::NO_ID;
    if (live == id) return true;
    // The mask is bits 6 and 17; either one set is enough.
    if ((TRY(read_u32(source, stage + 0x34, "stage +0x34")) & 0x20040U) != 0) return false;
    if (TRY(read_u8(source, stage + 0x4a8, "stage +0x4a8")) == 3) return false;
    if (TRY(read_u64(source, stage + 0x4f8, "stage +0x4f8")) != 0) return false;
    const std::uint64_t rounds = TRY(read_u64(source, stage + 0x370, "stage +0x370"));
    // Without an object at +0x370 the state word alone decides, and the kind tests below are
    // skipped.
    if (rounds == 0)
        return TRY(read_u16(source, stage + 0x39e, "stage +0x39e")) != stage_queries::STAGE_STATE_CLOSED;
    const std::uint8_t state = TRY(read_u8(source, rounds + 0x22c, "+0x22c"));
    if (state == 3) return false;
    if (TRY(read_u16(source, stage + 0x39e, "stage +0x39e")) == stage_queries::STAGE_STATE_CLOSED)
        return false;
    // State 3 has already answered false, so only state 1 goes on to ask about the kind.
    if (state != 1) return true;
    const std::uint8_t kind = TRY(read_u8(source, stage + 0x3a6, "stage +0x3a6"));
    // Together with stage_kind_excluded this rules out kinds 8, 23 and 105 to 122 in state 1: kind
    // 104 is live, 105 is not.
    if (kind == 8 || stage_queries::in_range(kind, 105, 110)) return false;
    return !TRY(stage_kind_excluded(source, stage));
}

// Walks the team's table in order and takes the first entry that qualifies. An exact match ends
// the search even when its record is 0, while the looser matches count only with a nonzero record.
// Table order decides between them: a loose match that stands earlier wins over an exact one
// behind it.
Ported<std::uint64_t> team_competition_record(const reader::MemorySource& source, std::uint64_t team,
                                              std::uint64_t competition, std::uint8_t stage_byte) {
    if (competition == 0) return std::uint64_t{0};
    const std::uint64_t holder = TRY(read_u64(source, team + 0xa0, "TEAM +0xa0"));
    const std::uint64_t begin = TRY(read_u64(source, holder + 0x50, "team table begin"));
    const std::uint64_t end = TRY(read_u64(source, holder + 0x58, "team table end"));
    if (begin == end) return std::uint64_t{0};
    // Keeps the unsigned subtraction below from wrapping to a huge size.
    if (end < begin) return refuse("team table bounds");
    const std::uint64_t words = (end - begin) / 8;
    // 72 bytes are 9 words and give 3 entries; 80 bytes are 10 words, not a multiple of three, and
    // refuse. The upper limit bounds the loop when the table's pointers are nonsense.
    if (words % stage_queries::TEAM_ENTRY_WORDS != 0 ||
        words / stage_queries::TEAM_ENTRY_WORDS > MAX_VECTOR_ELEMENTS)
        return refuse("team table bounds");
    const std::uint64_t count = words / stage_queries::TEAM_ENTRY_WORDS;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t entry = begin + 24 * i;
        const std::uint64_t owner = TRY(read_u64(source, entry, "team table comp"));
        // For 0xff only entries owned by the competition itself count. One marked 0xff is taken at
        // once; one with another byte qualifies only when the competition has a stage whose +0x120
        // names a different competition.
        if (stage_byte == stage_queries::ANY_STAGE) {
            if (owner != competition) continue;
            if (TRY(read_u8(source, entry + 0x10, "team table byte")) == stage_queries::ANY_STAGE)
                return read_u64(source, entry + 8, "team table record");
            const std::uint64_t stage = TRY(read_u64(source, competition + 0xb0, "COMP +0xb0"));
            if (stage == 0) continue;
            if (TRY(read_u64(source, stage + 0x120, "+0x120")) == competition) continue;
        } else if (owner == competition) {
            // A definite stage byte must agree exactly with an entry of the competition's own; any
            // other entry of that competition is passed over.
            if (TRY(read_u8(source, entry + 0x10, "team table byte")) == stage_byte)
                return read_u64(source, entry + 8, "team table record");
            continue;
        } else {
            const std::uint64_t owner_stage = TRY(read_u64(source, owner + 0xb0, "entry comp +0xb0"));
            if (owner_stage == 0) continue;
            // An entry of another competition qualifies when both competitions have the same
            // nonzero stage at +0xb0 and the byte agrees as well.
            if (TRY(read_u64(source, competition + 0xb0, "COMP +0xb0")) != owner_stage) continue;
            const std::uint8_t byte = TRY(read_u8(source, entry + 0x10, "team table byte"));
            // Bytes from 0x80 up are negative as signed and never match here, although an entry of
            // the competition's own may carry them: 0x05 passes, 0x90 does not.
            if (byte != stage_byte || static_cast<std::int8_t>(byte) < 0) continue;
        }
        // Only the looser matches arrive here; a null record sends the search on to the next
        // entry.
        const std::uint64_t record = TRY(read_u64(source, entry + 8, "team table record"));
        if (record != 0) return record;
    }
    return std::uint64_t{0};
}

} // namespace tessary::interest27::native
