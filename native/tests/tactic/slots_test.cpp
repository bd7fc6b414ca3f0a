#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tactic/slots.hpp"

namespace tessary::tactic::slots_tests {
namespace {

const std::string ZERO(ZERO_MASK);

TacRecord record(std::string code, std::uint32_t tail = 0,
                 std::optional<std::uint8_t> pair_index = std::nullopt,
                 std::set<std::string> masks = {std::string(ZERO_MASK)}) {
    return TacRecord{std::move(code), std::move(masks), tail, pair_index};
}

// 2n records: in-possession records with tails 0..n-1, out-of-possession records with tails 100 + their
// place, each carrying the given pair index.
std::vector<TacRecord> paired(const std::vector<std::optional<std::uint8_t>>& pair_indexes) {
    std::vector<TacRecord> records;
    for (std::size_t k = 0; k < pair_indexes.size(); ++k) {
        records.push_back(record("02000000", static_cast<std::uint32_t>(k)));
        records.push_back(record("02000000", static_cast<std::uint32_t>(100 + k), pair_indexes[k]));
    }
    return records;
}

std::vector<std::uint32_t> oop_tails(const DecodedTactic& tactic) {
    std::vector<std::uint32_t> tails;
    for (const auto& slot : tactic.slots)
        tails.push_back(slot.oop_tail);
    return tails;
}

TEST(SlotPairing, FollowsThePairIndexesOrFallsBackToPlaces) {
    using Indexes = std::vector<std::optional<std::uint8_t>>;
    struct Case {
        std::string name;
        Indexes indexes;
        std::vector<std::uint32_t> oop_tails;
    };
    const std::vector<Case> cases = {
        {"swapped first two",
         {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {101, 100, 102, 103, 104, 105, 106, 107, 108, 109, 110}},
        {"reversed", {2, 1, 0}, {102, 101, 100}},
        {"a repeated index", {1, 1, 0}, {100, 101, 102}},
        {"an index equal to the count", {1, 3, 0}, {100, 101, 102}},
        {"an index above the count", {1, 0, 200}, {100, 101, 102}},
        {"a missing index", {1, 0, std::nullopt}, {100, 101, 102}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(oop_tails(decode_tactic_slots(paired(c.indexes), "t")), c.oop_tails) << c.name;
}

TEST(SlotPairing, CountsSlotsFromTheShorterPhase) {
    auto seven = paired({0, 1, 2});
    seven.push_back(record("01000000", 9));
    auto tactic = decode_tactic_slots(seven, "seven");
    ASSERT_EQ(tactic.slots.size(), 3u);
    EXPECT_EQ(tactic.slots[2].ip_tail, 2u);

    EXPECT_TRUE(decode_tactic_slots({record("01000000")}, "one").slots.empty());
    std::vector<std::optional<std::uint8_t>> twelve(12, std::nullopt);
    EXPECT_EQ(decode_tactic_slots(paired(twelve), "twelve").slots.size(), MAX_SLOTS);
}

TEST(SlotDecoding, NamesPositionsAndKeepsUnknownCodes) {
    auto tactic = decode_tactic_slots({record("00402000", 65536), record("00401000", 524288),
                                       record("02000000"), record("0200000"), record("02000000")},
                                      "mixed");
    ASSERT_EQ(tactic.slots.size(), 2u);
    EXPECT_EQ(tactic.slots[0],
              (DecodedSlot{"STCR", "STCL", "False Nine", "Tracking Centre Forward", 65536, 524288}));
    EXPECT_EQ(tactic.slots[1], (DecodedSlot{"02000000", "0200000", std::nullopt, std::nullopt, 0, 0}));
}

TEST(PositionCodes, GiveNameAndGroupOfTheTableOnly) {
    struct Case {
        std::string code;
        std::optional<std::string_view> name;
        std::optional<std::string_view> group;
    };
    const std::vector<Case> cases = {
        {"01000000", "GK", "GK"},
        {"10002000", "DCR", "CB"},
        {"40000000", "WBL", "WB"},
        {"00080000", "AMR", "AMW"},
        {"00201000", "AMCL", "AMC"},
        {"00401000", "STCL", "ST"},
        {"02000000", std::nullopt, std::nullopt},
        {"0100000", std::nullopt, std::nullopt},
        {"010000000", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(position_code_name(c.code), c.name) << c.code;
        EXPECT_EQ(position_code_group(c.code), c.group) << c.code;
    }
}

// The goalkeepers' lists of the compiled-in tables: the exact tail, the one distinct mask, the balance.
TEST(SlotRoles, NameTheGoalkeepers) {
    struct Case {
        std::string name;
        std::string phase;
        std::uint32_t tail;
        std::set<std::string> masks;
        std::optional<std::string> role;
    };
    const std::vector<Case> cases = {
        {"exact tail whatever the masks",
         "IP",
         8192,
         {"0000000000000000104000", ZERO},
         "No-Nonsense Goalkeeper"},
        {"the distinct mask present",
         "IP",
         0,
         {"0000000000000000104000", "0000000010000000000000", ZERO},
         "Ball-Playing Goalkeeper"},
        {"the zero mask only: the first role's balance stands", "IP", 0, {ZERO}, "Goalkeeper"},
        {"the goalkeeper's own distinct mask", "IP", 5, {"0000000000000001002000", ZERO}, "Goalkeeper"},
        {"out of possession, the sweeper's mask",
         "OOP",
         0,
         {"0000000000000002008000", ZERO},
         "Sweeper Keeper"},
        {"out of possession, the line-holder's mask",
         "OOP",
         0,
         {"0000000000000004002000", ZERO},
         "Line-Holding Keeper"},
        {"the exact key is of the phase", "OOP", 8192, {ZERO}, "Goalkeeper"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_slot_roles("GK", c.phase, c.tail, c.masks), c.role) << c.name;
}

TEST(SlotRoles, GiveNoneForAnEmptyOrAbsentList) {
    struct Case {
        std::string group;
        std::string phase;
        std::uint32_t tail;
        std::optional<std::string> role;
    };
    const std::vector<Case> cases = {
        {"CB", "IP", 0, std::nullopt},          // a list without entries
        {"CB", "IP", 2048, "Wide Centre-Back"}, // the exact key all the same
        {"AMW", "OOP", 2147483648u, "Tracking Winger"},
        {"WB", "IP", 0, "Wing-Back"},
        {"XX", "IP", 0, std::nullopt}, // a key of neither member
        {"GK", "XX", 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_slot_roles(c.group, c.phase, c.tail, {ZERO}), c.role) << c.group << "|" << c.phase;
}

// Tables of the tests' own for a group whose compiled-in list is empty: the order rules of the choice.
TEST(SlotRoles, ChooseByScoreThenBalanceThenOrder) {
    const std::string M1 = "0000000000000000000001", M2 = "0000000000000000000002",
                      M3 = "0000000000000000000003";
    Tables tables;
    tables.nn["CB|IP"] = {
        {"Centre-Back", {M1, M2}},
        {"Ball-Playing Centre-Back", {M1, M3}},
        {"Centre-Back", {M1}},
        {"No-Nonsense Centre-Back", {M2}},
    };
    tables.nn["CB|OOP"] = {{"Stopping Centre-Back", {M1}}, {"Covering Centre-Back", {M2}}};
    struct Case {
        std::string name;
        std::string phase;
        std::set<std::string> masks;
        std::string role;
    };
    // Centre-Back: common {M1}, no distinct mask (M1 is the ball-player's too). Ball-Playing: distinct {M3}.
    // No-Nonsense: common {M2}, not distinct (the centre-back's first variant holds it).
    const std::vector<Case> cases = {
        {"the distinct mask scores", "IP", {M3}, "Ball-Playing Centre-Back"},
        {"a higher balance replaces", "IP", {M2}, "No-Nonsense Centre-Back"},
        {"a lower balance does not replace", "IP", {M1}, "Centre-Back"},
        {"equal balance keeps the earlier", "IP", {M1, M2}, "Centre-Back"},
        {"nothing present: the first role", "IP", {ZERO}, "Centre-Back"},
        {"both distinct masks present: the earlier", "OOP", {M1, M2}, "Stopping Centre-Back"},
        {"the later's distinct mask", "OOP", {M2}, "Covering Centre-Back"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode_slot_roles(tables, "CB", c.phase, 0, c.masks), c.role) << c.name;
}

TEST(SlotJson, WritesSixKeysInOrder) {
    auto text = write_slots_json(decode_tactic_slots({record("02000000"), record("02000000")}, "t").slots);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(
        *text,
        R"([{"slot":"02000000","oopSlot":"02000000","ipRole":null,"oopRole":null,"ipTail":0,"oopTail":0}])");
    EXPECT_EQ(write_slots_json({}), "[]");
}

TEST(SlotJson, ReadsStoredSlotsLeniently) {
    auto slots = read_stored_slots(
        R"([{"oopTail":4294967295,"ipTail":1,"oopSlot":"DC","slot":"GK","extra":[1]},)"
        R"({"slot":"DL","oopSlot":"DL","ipRole":"Full-Back","oopRole":null,"ipTail":0,"oopTail":0}])");
    ASSERT_TRUE(slots) << slots.error();
    ASSERT_EQ(slots->size(), 2u);
    EXPECT_EQ((*slots)[0], (DecodedSlot{"GK", "DC", std::nullopt, std::nullopt, 1, 4294967295u}));
    EXPECT_EQ((*slots)[1].ip_role, "Full-Back");

    auto again = write_slots_json(*slots);
    ASSERT_TRUE(again);
    EXPECT_EQ(read_stored_slots(*again), *slots);
}

TEST(SlotJson, RefusesWithTheSlotColumnsConversionError) {
    const std::string prefix = "Conversion error from type Text at index: 1, ";
    const std::vector<std::string> broken = {
        "not json",
        R"({"slot":"GK"})",
        R"([{"oopSlot":"GK","ipTail":0,"oopTail":0}])",
        R"([{"slot":"GK","oopSlot":"GK","ipTail":0}])",
        R"([{"slot":"GK","oopSlot":"GK","ipTail":4294967296,"oopTail":0}])",
        R"([{"slot":"GK","oopSlot":"GK","ipTail":-1,"oopTail":0}])",
        R"([{"slot":7,"oopSlot":"GK","ipTail":0,"oopTail":0}])",
        R"([{"slot":"GK","oopSlot":"GK","ipRole":3,"ipTail":0,"oopTail":0}])",
        R"([{"slot":"GK","oopSlot":"GK","ipTail":1.5,"oopTail":0}])",
    };
    for (const auto& text : broken) {
        auto slots = read_stored_slots(text);
        ASSERT_FALSE(slots) << text;
        EXPECT_TRUE(slots.error().starts_with(prefix)) << slots.error();
        EXPECT_GT(slots.error().size(), prefix.size()) << text;
    }
    EXPECT_EQ(read_stored_slots(R"([{"slot":"GK","oopSlot":"GK","ipTail":4294967296,"oopTail":0}])").error(),
              prefix + "invalid value: integer `4294967296`, expected u32");
}

} // namespace
} // namespace tessary::tactic::slots_tests
