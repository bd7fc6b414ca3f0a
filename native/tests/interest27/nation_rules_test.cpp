/*
 * Checks how the rules of a nation are looked up: the slots of a rules table, the choice between a
 * nation's own, its +0xf0 and the default rules, the flag of a club's object, and the walk of a
 * rules list steered by that flag. Each case lays linked objects in a ScoreMemory, calls the
 * ported function and compares its answer as text, so that values and refusals share one kind of
 * expectation. The helpers build on each other: flag_object supplies the object in club_nation,
 * and rules_item makes the entries of the list that defaults lays out. The suite runs once for
 * each build in BUILDS.
 */
#include "interest27/native/nation_rules.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::nation_rules_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::MODULE;
using score_fixture::ScoreMemory;
namespace synthetic = testkit::synthetic;

constexpr std::uint64_t DEFAULTS = 0x58262c0;
constexpr std::uint64_t SWITCH = 0x5820e20;
constexpr std::uint64_t JUMP_TABLE = 0x4ed8fd4;
constexpr std::uint8_t KIND = 3;
// The sources get different numbers, so the answer alone tells which one was chosen: 0xd0d0 comes
// out as the text 53456.
constexpr std::uint64_t DEFAULT_RULES = 0xd0d0;
constexpr std::uint64_t OWN_RULES = 0x1200;
constexpr std::uint64_t F0_RULES = 0xf0f0;
constexpr std::uint64_t ITEM_RULES = 0x1717;
// A read at this address fails, so a lookup given it must answer with the label of its read and
// not with 0.
constexpr std::uint64_t UNREADABLE = 0x10;

// An error gives its message and a number its decimal digits, which is why expected rules are
// written with std::to_string. A bool needs its own branch, since std::to_string would turn true
// into "1".
template <class T> std::string text(const Ported<T>& answer) {
    if (!answer) return std::string(answer.error().text());
    if constexpr (std::is_same_v<T, bool>)
        return *answer ? "true" : "false";
    else
        return std::to_string(*answer);
}

// Lays out the default table with eight kind slots, of which the one for KIND holds rules, and a
// rules list. `list_bytes` sets the list's length in bytes apart from the number of items, so a
// case can give an odd, huge or negative length without laying out that many items.
std::uint64_t defaults(ScoreMemory& m, std::vector<std::uint64_t> items = {},
                       std::optional<std::uint64_t> list_bytes = std::nullopt) {
    std::vector<std::uint64_t> kinds(8, 0);
    kinds[KIND] = DEFAULT_RULES;
    return synthetic::lay_out_default_rules(
        m.writer, MODULE, m.rvas, {.kind_rules = kinds, .items = std::move(items), .list_bytes = list_bytes});
}

class NationRules : public testing::TestWithParam<Build> {};
INSTANTIATE_TEST_SUITE_P(Builds, NationRules, testing::ValuesIn(BUILDS), testing::PrintToStringParamName());

// A missing entry and a null holder are ordinary answers of 0, while a failed read is an error.
// The two lookups label that error differently, so the text also shows which of them refused.
TEST_P(NationRules, RulesSlotsFollowTheKindsEntry) {
    ScoreMemory m(GetParam());
    const std::uint64_t full = synthetic::lay_out_rules_table(m.writer, KIND, 0x4242);
    const std::uint64_t no_holder = synthetic::lay_out_rules_table(m.writer, KIND, 0x4242, false);
    EXPECT_EQ(text(rules_slot(m.memory, KIND, full)), std::to_string(0x4242));
    EXPECT_EQ(text(rules_item_slot(m.memory, KIND, full)), std::to_string(0x4242));
    EXPECT_EQ(text(rules_slot(m.memory, KIND + 1, full)), "0") << "no entry for the kind";
    EXPECT_EQ(text(rules_item_slot(m.memory, KIND, no_holder)), "0") << "null +0x1e0";
    EXPECT_EQ(text(rules_slot(m.memory, KIND, UNREADABLE)), "nation rules");
    EXPECT_EQ(text(rules_item_slot(m.memory, KIND, UNREADABLE)), "rules item");
}

TEST_P(NationRules, NullNationReadsOnlyTheDefaultTable) {
    ScoreMemory m(GetParam());
    const std::uint64_t table = defaults(m);
    m.memory.clear_read_log();
    EXPECT_EQ(text(nation_default_rules(m.memory, MODULE, 0, KIND)), std::to_string(DEFAULT_RULES));
    // The log is compared whole, so a single extra read, such as one of the switch byte, fails the
    // test. For KIND 3 the second address is table + 0x150 + 0x18, that is table + 0x168.
    const std::vector<testkit::SegmentMemory::ReadRecord> expected = {{MODULE + m.rvas(DEFAULTS), 8},
                                                                      {table + 0x150 + 8 * KIND, 8}};
    EXPECT_EQ(m.memory.read_log(), expected);
}

struct DefaultCase {
    const char* what;
    std::uint8_t switch_byte;
    bool own_table;     // nation +0x120
    bool own_has_rules; // its slot for the kind
    bool f0_table;      // nation +0xf0 +0x60
    std::string expected;
};

// With the switch on, the sources are tried in the order own rules, +0xf0 rules, default rules;
// with it off, the own rules are passed over even when they exist. The last case differs: a switch
// that is on with no own table ends in a refusal, although +0xf0 rules are there.
TEST_P(NationRules, NationDefaultRulesPicksTheFirstSource) {
    const DefaultCase cases[] = {
        {"switch off: +0x120 never read", 0, true, true, true, std::to_string(F0_RULES)},
        {"switch off, no +0xf0 rules", 0, true, true, false, std::to_string(DEFAULT_RULES)},
        {"switch on: the nation's own rules", 1, true, true, true, std::to_string(OWN_RULES)},
        {"switch on, own table without the kind", 1, true, false, true, std::to_string(F0_RULES)},
        {"switch on, own table without the kind, nothing else", 1, true, false, false,
         std::to_string(DEFAULT_RULES)},
        {"switch on, no own table", 1, false, false, true, "0x1867ba0 @0x1867bfd (0x1f4b020) not executed"},
    };
    for (const DefaultCase& c : cases) {
        ScoreMemory m(GetParam());
        defaults(m);
        m.global_u8(SWITCH, c.switch_byte);
        const std::uint64_t nation = m.object(0x200);
        // A null +0x120 and a table whose lookup finds nothing are different inputs: the first is
        // refused when the switch is on, the second passes on to the next source.
        if (c.own_table)
            m.writer.write_u64(nation + 0x120,
                               synthetic::lay_out_rules_table(m.writer, KIND, OWN_RULES, c.own_has_rules));
        // The table hangs one step further away than the own one: nation +0xf0 leads to an object
        // whose +0x60 holds it.
        if (c.f0_table) {
            const std::uint64_t b = m.object(0x80);
            m.writer.write_u64(b + 0x60, synthetic::lay_out_rules_table(m.writer, KIND, F0_RULES));
            m.writer.write_u64(nation + 0xf0, b);
        }
        EXPECT_EQ(text(nation_default_rules(m.memory, MODULE, nation, KIND)), c.expected) << c.what;
    }
}

// The object a nation's first club names, with id `id` and the club entry for kind `kind` holding `word`.
std::uint64_t flag_object(ScoreMemory& m, std::int32_t id, std::uint8_t kind,
                          std::optional<std::uint16_t> word) {
    const std::uint64_t object = m.object(0x200);
    m.writer.write_u32(object + 0xc, static_cast<std::uint32_t>(id));
    // Without a word the slot for the kind stays null, which is how a case says that the object
    // has no club entry. For kind 2 the slot is +0x108 + 0x10 = +0x118.
    if (word) {
        const std::uint64_t p = m.object(0x600);
        m.writer.write_u16(p + 0x566, *word);
        m.writer.write_u64(object + 0x108 + 8ULL * kind, p);
    }
    return object;
}

// Writes the jump-table entry of `id` as the signed 32-bit distance from the table to the target.
// The table starts at id 764, so id 770 uses entry 6, at +0x18; a lower id would write in front of
// the table.
void jump_entry(ScoreMemory& m, std::int32_t id, std::uint64_t target) {
    const std::uint64_t table = m.rvas(JUMP_TABLE);
    // Both places go through the build's translation before the subtraction, because a build may
    // move them by different amounts. The targets used here lie below the table, so the distance
    // is negative and is taken in signed 64 bits.
    const auto entry = static_cast<std::int32_t>(static_cast<std::int64_t>(m.rvas(target)) -
                                                 static_cast<std::int64_t>(table));
    m.writer.write_u32(MODULE + table + 4ULL * static_cast<std::uint64_t>(id - 764),
                       static_cast<std::uint32_t>(entry));
}

// The word is 0, which gives true for an ordinary id, so the false must come from the id itself.
// The exact log shows that nothing after the 4-byte id is read.
TEST_P(NationRules, ClubFlagIdsThatGiveFalseReadNothingElse) {
    for (std::int32_t id : {1652, 1657}) {
        ScoreMemory m(GetParam());
        const std::uint64_t object = flag_object(m, id, 0, std::uint16_t{0});
        m.memory.clear_read_log();
        EXPECT_EQ(text(nation_club_flag(m.memory, MODULE, object, 0)), "false") << id;
        const std::vector<testkit::SegmentMemory::ReadRecord> expected = {{object + 0xc, 4}};
        EXPECT_EQ(m.memory.read_log(), expected) << id;
    }
}

struct FlagCase {
    const char* what;
    std::int32_t id;
    std::uint64_t target; // 0: no jump-table entry written
    std::optional<std::uint16_t> word;
    std::string expected;
};

// On the ordinary path the flag is false when bit 4 is set without bit 3: 0x10 gives false, while
// 0x18 and 0 give true. Ids from 764 to 791 pass through the jump table first, where the target
// can settle the answer, as for 770, whose word of 0 would otherwise give true. A target that is
// not known is refused, not guessed.
TEST_P(NationRules, ClubFlagBySwitchAndWord) {
    const FlagCase cases[] = {
        {"bit 3 set", 100, 0, std::uint16_t{0x18}, "true"},
        {"bits 3 and 4 clear", 100, 0, std::uint16_t{0}, "true"},
        {"bit 4 set alone", 100, 0, std::uint16_t{0x10}, "false"},
        {"no club entry for the kind", 100, 0, std::nullopt, "false"},
        {"id above 1648 goes on", 1700, 0, std::uint16_t{0x10}, "false"},
        {"id above 1648 goes on (true)", 1649, 0, std::uint16_t{0}, "true"},
        {"jump table: the false case", 770, 0x1f4b0e7, std::uint16_t{0}, "false"},
        {"jump table: a going-on case", 764, 0x1f4b04d, std::uint16_t{0}, "true"},
        {"jump table: the last id", 791, 0x1f4b174, std::uint16_t{0x10}, "false"},
        {"jump table: an unknown target", 780, 0x1f4b100, std::uint16_t{0},
         "0x1f4b020: unknown jump-table target"},
    };
    for (const FlagCase& c : cases) {
        ScoreMemory m(GetParam());
        // Keeps the branch of the own rules out of these cases; the test after this one turns it
        // on.
        m.global_u8(SWITCH, 0);
        if (c.target != 0) jump_entry(m, c.id, c.target);
        const std::uint64_t object = flag_object(m, c.id, 2, c.word);
        EXPECT_EQ(text(nation_club_flag(m.memory, MODULE, object, 2)), c.expected) << c.what;
    }
}

// Walks the chain entry +0x170, its +0x120 table, slot 4, +0x1e8 and +0x18, and stops it at a
// different link in each stage. The two null links are refused with the place where the game would
// fault. An owner other than the object lets the flag go on to the word, whose 0 gives true.
TEST_P(NationRules, ClubFlagOwnRulesBranchRefusesWhereTheGameFaults) {
    enum class Stage { NoNation, NoRules1e8, OwnerIsObject, OtherOwner };
    const struct {
        Stage stage;
        std::string expected;
    } cases[] = {
        {Stage::NoNation, "0x1f4b1be: null +0x170 (the game faults)"},
        {Stage::NoRules1e8, "0x1f4b1e3: null rules +0x1e8 (the game faults)"},
        {Stage::OwnerIsObject, "0x1f4b020 @0x1f4b208: 0x138f760 not ported"},
        {Stage::OtherOwner, "true"},
    };
    for (const auto& c : cases) {
        ScoreMemory m(GetParam());
        m.global_u8(SWITCH, 1);
        const std::uint64_t object = flag_object(m, 100, 1, std::uint16_t{0});
        // flag_object returns the object and not the club entry it made, so the entry's address is
        // read back, lowest byte first. The result is dereferenced without a check, which holds
        // because flag_object was given a word and so wrote the slot.
        const auto read64 = [&](std::uint64_t at) {
            const auto bytes = m.memory.read(at, 8);
            std::uint64_t v = 0;
            for (std::size_t i = 0; i < 8; ++i)
                v |= std::uint64_t{(*bytes)[i]} << (8 * i);
            return v;
        };
        const std::uint64_t club = read64(object + 0x108 + 8);
        // This byte selects the slot in the table below: 4 leads to r + 0x38 + 0x20 = r + 0x58,
        // where `s` is stored. The two must change together.
        m.writer.write_u8(club + 0xb9, 4);
        if (c.stage != Stage::NoNation) {
            const std::uint64_t q = m.object(0x200);
            const std::uint64_t r = m.object(0x38 + 8 * 8);
            const std::uint64_t s = m.object(0x200);
            m.writer.write_u64(club + 0x170, q);
            m.writer.write_u64(q + 0x120, r);
            m.writer.write_u64(r + 0x38 + 8 * 4, s);
            if (c.stage != Stage::NoRules1e8) {
                const std::uint64_t t = m.object(0x20);
                m.writer.write_u64(s + 0x1e8, t);
                m.writer.write_u64(t + 0x18, c.stage == Stage::OwnerIsObject ? object : q);
            }
        }
        EXPECT_EQ(text(nation_club_flag(m.memory, MODULE, object, 1)), c.expected);
    }
}

// A nation whose first club's object has id 100 and the flag `flag` for the club's kind 0.
std::uint64_t club_nation(ScoreMemory& m, bool flag) {
    m.global_u8(SWITCH, 0);
    const std::uint64_t nation = m.object(0x200);
    const std::uint64_t club = m.object(0x200);
    // Id 100 avoids the special ids, so the word alone decides: 0 for true, 0x10 for false.
    const std::uint64_t object =
        flag_object(m, 100, 0, std::uint16_t{flag ? std::uint16_t{0} : std::uint16_t{0x10}});
    m.writer.write_u64(club + 0x170, object);
    m.writer.write_u64(nation + 0x108, club);
    return nation;
}

// An item with rules 0 is a real table filled for the next kind, so a lookup of KIND finds nothing
// without failing to read.
std::uint64_t rules_item(ScoreMemory& m, std::uint8_t type, std::uint64_t rules) {
    const std::uint64_t item = rules == 0 ? synthetic::lay_out_rules_table(m.writer, KIND + 1, 1)
                                          : synthetic::lay_out_rules_table(m.writer, KIND, rules);
    m.writer.write_u8(item + 0x66, type);
    return item;
}

// The club's flag selects the type to look for, 10 when set and 11 when clear, and the first item
// of that type decides. If it has no rules, later matches are not tried and the +0xf0 and default
// rules follow.
TEST_P(NationRules, ClubRulesWalkTheRulesList) {
    struct Case {
        const char* what;
        bool flag;
        std::vector<std::pair<std::uint8_t, std::uint64_t>> items;
        std::optional<std::uint64_t> list_bytes;
        bool f0_table;
        std::string expected;
    };
    // Items of the wrong type carry 0x99, so picking one would show as 153. The lengths probe the
    // bounds: 5 bytes still count as one item, 800,000 bytes are accepted and one more is refused,
    // as is -8, an end that lies before the begin.
    const Case cases[] = {
        {"type 11 matches without the flag",
         false,
         {{10, 0x99}, {11, ITEM_RULES}},
         {},
         false,
         std::to_string(ITEM_RULES)},
        {"type 10 matches with the flag",
         true,
         {{11, 0x99}, {10, ITEM_RULES}},
         {},
         false,
         std::to_string(ITEM_RULES)},
        {"the first match without rules stops the walk",
         false,
         {{11, 0}, {11, ITEM_RULES}},
         {},
         true,
         std::to_string(F0_RULES)},
        {"no match, no +0xf0 rules", false, {{10, ITEM_RULES}}, {}, false, std::to_string(DEFAULT_RULES)},
        {"an empty list", false, {}, {}, false, std::to_string(DEFAULT_RULES)},
        {"a list of 5 bytes is one item", false, {{11, ITEM_RULES}}, 5, false, std::to_string(ITEM_RULES)},
        {"a list of 800,000 bytes is walked",
         false,
         {{11, ITEM_RULES}},
         800'000,
         false,
         std::to_string(ITEM_RULES)},
        {"a list of 800,001 bytes", false, {{11, ITEM_RULES}}, 800'001, false, "rules list bounds"},
        {"an end before the begin",
         false,
         {{11, ITEM_RULES}},
         static_cast<std::uint64_t>(-8),
         false,
         "rules list bounds"},
    };
    for (const Case& c : cases) {
        ScoreMemory m(GetParam());
        const std::uint64_t nation = club_nation(m, c.flag);
        std::vector<std::uint64_t> items;
        for (const auto& [type, rules] : c.items)
            items.push_back(rules_item(m, type, rules));
        // The items must exist before this call, since the list stores their addresses.
        defaults(m, items, c.list_bytes);
        if (c.f0_table) {
            const std::uint64_t b = m.object(0x80);
            m.writer.write_u64(b + 0x60, synthetic::lay_out_rules_table(m.writer, KIND, F0_RULES));
            m.writer.write_u64(nation + 0xf0, b);
        }
        EXPECT_EQ(text(nation_club_rules(m.memory, MODULE, nation, KIND)), c.expected) << c.what;
    }
}

// The default table is in place, so the refusals come from the nation's own links. The second
// message carries an address from the flag's function, which shows that a missing object is
// refused there and not turned into a flag of false.
TEST_P(NationRules, ClubRulesRefuseWhereTheGameFaults) {
    ScoreMemory m(GetParam());
    defaults(m);
    const std::uint64_t no_club = m.object(0x200);
    EXPECT_EQ(text(nation_club_rules(m.memory, MODULE, no_club, KIND)),
              "0x1867c0a: null nation +0x108 (the game faults)");
    const std::uint64_t no_object = m.object(0x200);
    m.writer.write_u64(no_object + 0x108, m.object(0x200));
    EXPECT_EQ(text(nation_club_rules(m.memory, MODULE, no_object, KIND)),
              "0x1f4b025: null object (the game faults)");
}

} // namespace
} // namespace tessary::interest27::native::nation_rules_test
