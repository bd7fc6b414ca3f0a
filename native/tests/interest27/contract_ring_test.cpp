/*
 * Builds small synthetic games in memory and checks what the contract ring routines read from
 * them: the slot listing, the undated test, the clause check and the best item. RingGame lays out
 * contracts, rings and persons at fixed offsets, and the tests hand the resulting addresses to the
 * routines. Where a routine reaches a choice it cannot compute, the oracle supplies the answer:
 * oracle_enumerate tries every option and shown prints the paths, while ScopedOracleRun fixes the
 * answers in advance. Expected results are compared as text, so a value, a refusal label and an
 * oracle message all pass through outcome.
 */
#include "interest27/native/contract_ring.hpp"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/game_date.hpp"
#include "interest27/oracle/oracle.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::contract_ring_test {
namespace {

using gate1_fixture::BUILDS;
using oracle::oracle_enumerate;
using oracle::ScopedOracleRun;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using testkit::synthetic::G1StoredDate;
using Prefix = std::vector<std::uint32_t>;

// The two texts tell apart how a choice point went unanswered: MARKER comes back inside a run
// whose prefix has no entry left, OUTSIDE when no run is active at all.
constexpr const char* MARKER = "oracle: unknown point (enumerated by the driver)";
constexpr const char* OUTSIDE = "unknown point outside an enumeration";

// Every gap in the clause check cases is counted from this day, so changing it shifts the 299/300
// and 60/61 day boundaries below.
constexpr GameDate TODAY{200, 2026};
constexpr G1StoredDate UNDATED{1, 1900};
constexpr G1StoredDate DATED{1, 2026};

// Keyed by offset into the contract's function table. 0x120 is also the offset named in the
// refusal for a contract that was given no table.
const std::map<std::uint64_t, std::uint64_t> CONTRACT_SLOTS = {
    {0xd0, 0x319ab0}, {0xe8, 0x23ca7e0}, {0x120, 0x319b20}};

// The defaults make an undated item of grade 0 and type 1, which does reach a choice point, so a
// case names only what it changes. Field order matters: the best item cases write Item{5, 12} for
// grade 5, type 12.
struct Item {
    std::int8_t grade = 0;
    std::uint8_t type = 1;
    std::uint16_t code = 0; // +0x14
    G1StoredDate date = UNDATED;
};

// The defaults give a contract with no ring whose date is far more than 300 days after TODAY. A
// case that needs the date test to fail must therefore set an earlier date.
struct ContractSpec {
    std::optional<std::vector<std::optional<Item>>> ring; // slot 0 first, none a null slot; none: no ring
    std::uint8_t head = 0;
    std::uint8_t kind = 1;     // +0xc3
    std::uint8_t flags_57 = 0; // +0x57
    GameDate date{100, 2029};  // +0x48
    std::vector<std::uint8_t> clauses;
};

// A game of one build, today day 200 of 2026, with contracts and persons laid out on demand.
struct RingGame : ScoreMemory {
    explicit RingGame(Build build) : ScoreMemory(build) {
        testkit::synthetic::write_game_today(writer, MODULE, rvas, {TODAY.day, TODAY.year});
    }

    // Both this and ring describe only the ring laid out last; a later contract that has a ring
    // overwrites them, and one without leaves them as they were.
    std::vector<std::uint64_t> items; // the last ring's items, slot 0 first (0 for a null slot)
    std::uint64_t ring = 0;

    std::uint64_t lay_out_ring(const std::vector<std::optional<Item>>& slots, std::uint8_t head) {
        items.clear();
        for (const std::optional<Item>& item : slots) {
            if (!item) {
                items.push_back(0);
                continue;
            }
            // A slot's item gets its date, grade and type from the shared fixture; the code is
            // written separately at +0x14 just below.
            const std::uint64_t at = testkit::synthetic::lay_out_g1_ring_item(
                writer, {.date = item->date, .byte_18 = item->grade, .type = item->type});
            writer.write_u16(at + 0x14, item->code);
            items.push_back(at);
        }
        ring = testkit::synthetic::lay_out_g1_history_ring(writer, static_cast<std::uint8_t>(slots.size()),
                                                           head, items);
        return ring;
    }

    std::uint64_t contract(const ContractSpec& spec) {
        const std::uint64_t laid = object(0xd0);
        writer.write_u64(laid, vtable(CONTRACT_SLOTS));
        // A contract without a ring gets a null pointer here, which is how the routines tell it
        // from a contract whose ring has count 0.
        writer.write_u64(laid + 0x30, spec.ring ? lay_out_ring(*spec.ring, spec.head) : 0);
        writer.write_u8(laid + 0x57, spec.flags_57);
        writer.write_u8(laid + 0xc3, spec.kind);
        writer.write_u16(laid + 0x48, spec.date.day);
        writer.write_u16(laid + 0x4a, spec.date.year);
        // Clauses are 8-byte entries with the tested byte at +6, bounded by a begin pointer at
        // +0x68 and an end pointer at +0x70. With no clauses neither pointer is written, so both
        // stay as object() left them.
        if (!spec.clauses.empty()) {
            const std::uint64_t clauses = writer.allocate(8 * spec.clauses.size());
            for (std::size_t i = 0; i < spec.clauses.size(); ++i)
                writer.write_u8(clauses + 8 * i + 6, spec.clauses[i]);
            writer.write_u64(laid + 0x68, clauses);
            writer.write_u64(laid + 0x70, clauses + 8 * spec.clauses.size());
        }
        return laid;
    }

    // A person whose virtual base (byte 8 of the table at +8) holds the date at +0xfc.
    std::uint64_t person(GameDate stored) {
        const std::uint64_t laid = object(0x200);
        // The 0x40 given to the table and the 0x40 in the two writes below describe the same
        // virtual base, so they have to change together.
        vbtable(laid + 8, 8, 0x40);
        writer.write_u16(laid + 0x40 + 0xfc, stored.day);
        writer.write_u16(laid + 0x40 + 0xfe, stored.year);
        return laid;
    }
};

// The paths of an enumeration written out as "prefix: outcome".
template <class T> std::vector<std::string> shown(const std::vector<oracle::OraclePath<T>>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths) {
        std::string line;
        // Entries are joined without a separator, which stays readable because each is a single
        // digit. A path that met no choice point has an empty prefix and prints as ": true".
        for (std::uint32_t entry : path.prefix)
            line += std::to_string(entry);
        out.push_back(line + ": " + outcome(path.outcome));
    }
    return out;
}

// Slot pointers start 8 bytes into the ring. Ten of them end at 8 + 80 = 0x58, exactly where the
// head byte lies.
std::vector<std::uint64_t> slot_addresses(std::uint64_t ring, std::initializer_list<std::uint64_t> slots) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t slot : slots)
        out.push_back(ring + 8 + 8 * slot);
    return out;
}

// ---- The ring's slots and its undated items ----

TEST(ContractRingSlots, ListTheFilledSlotsFromTheLastItemBackWrappingAfterSlotNine) {
    struct Case {
        const char* name;
        std::uint8_t count;
        std::uint8_t head;
        std::initializer_list<std::uint64_t> slots;
    };
    // The last filled slot is (head + count - 1) mod 10 and the listing runs back from it to the
    // head. For head 8 and count 4 that is 11 mod 10 = 1, giving 1, 0, 9, 8.
    const Case cases[] = {
        {"head 8, count 4", 4, 8, {1, 0, 9, 8}},
        {"head 0, count 3", 3, 0, {2, 1, 0}},
        {"a full ring from head 3", 10, 3, {2, 1, 0, 9, 8, 7, 6, 5, 4, 3}},
        {"head 9, count 1", 1, 9, {9}},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + gate1_fixture::build_name(build));
            RingGame game(build);
            const std::uint64_t contract = game.contract({.ring = std::vector<std::optional<Item>>{}});
            // Count and head are written straight into an empty ring. Only slot addresses are
            // compared, so no items have to be laid out.
            game.writer.write_u8(game.ring, c.count);
            game.writer.write_u8(game.ring + 0x58, c.head);
            const auto slots = contract_ring_slots(game.memory, contract);
            // Two layers are checked: the outer one fails when memory cannot be read, the inner
            // one is empty when there are no slots to list.
            ASSERT_TRUE(slots && *slots);
            const std::vector<std::uint64_t> listed((*slots)->begin(), (*slots)->end());
            EXPECT_EQ(listed, slot_addresses(game.ring, c.slots));
        }
}

TEST(ContractRingSlots, NoRingOrAnEmptyOneIsNoneAndUnreadableOnesRefuse) {
    RingGame game(Build::Reference);
    const std::uint64_t ringless = game.contract({});
    const std::uint64_t empty = game.contract({.ring = std::vector<std::optional<Item>>{}});
    const std::uint64_t lost = game.contract({});
    // 0x10 is an address the fixture never lays out. The contract itself stays readable, so the
    // failure moves on to the first read of the ring, its count.
    game.writer.write_u64(lost + 0x30, 0x10);
    for (std::uint64_t contract : {ringless, empty}) {
        const auto slots = contract_ring_slots(game.memory, contract);
        ASSERT_TRUE(slots);
        EXPECT_FALSE(*slots);
    }
    EXPECT_EQ(contract_ring_slots(game.memory, 0x10).error().text(), "contract ring");
    EXPECT_EQ(contract_ring_slots(game.memory, lost).error().text(), "ring count");
}

TEST(RingItemUndated, IsDayOneOf1900ByTheDaysLowNineBits) {
    struct Case {
        G1StoredDate date;
        const char* expected;
    };
    // Only the low nine bits of the day count: 0x201 and 0xfe01 both reduce to 1 and match, while
    // 0x200 reduces to 0 and does not.
    const Case cases[] = {
        {{1, 1900}, "true"},  {{0x201, 1900}, "true"}, {{0xfe01, 1900}, "true"},
        {{2, 1900}, "false"}, {{1, 1901}, "false"},    {{0x200, 1900}, "false"},
    };
    RingGame game(Build::Reference);
    for (const Case& c : cases) {
        const std::uint64_t item = testkit::synthetic::lay_out_g1_ring_item(game.writer, {.date = c.date});
        EXPECT_EQ(outcome(ring_item_undated(game.memory, item)), c.expected)
            << c.date.day << ' ' << c.date.year;
    }
    EXPECT_EQ(outcome(ring_item_undated(game.memory, 0x10)), "ring item year");
}

// ---- The clause check ----

// A person's date that lies long before today.
constexpr GameDate LONG_AGO{10, 2020};

TEST(ContractRingClauseCheck, TheContractsTestsInTheirOrder) {
    struct Case {
        const char* name;
        ContractSpec contract;
        GameDate stored = LONG_AGO;
        const char* expected;
    };
    // The threshold is 300 days: day 134 of 2027 is 165 + 134 = 299 days ahead, day 135 is 300.
    // The wrapping row lies about 42,568 days back, which in signed 16 bits becomes about +22,968
    // and so passes, whereas 100 days back stays negative and fails. Later rows fix precedence:
    // clauses 0x37 and 0x38 refuse even kind 2, and kind 3 refuses even when the person's date is
    // today, though a date up to 60 days back lets kind 4 through.
    const std::vector<Case> cases{
        {"299 days after today", {.date = {134, 2027}}, LONG_AGO, "false"},
        {"300 days after today", {.date = {135, 2027}}, LONG_AGO, "true"},
        {"300 days within the year", {.date = {500, 2026}}, LONG_AGO, "true"},
        {"before today", {.date = {100, 2026}}, LONG_AGO, "false"},
        {"far beyond the cap", {.date = {1, 2200}}, LONG_AGO, "true"},
        // The game keeps the gap in 16 bits.
        {"so far back that the gap wraps", {.date = {1, 1910}}, LONG_AGO, "true"},
        {"the unset date", {.date = {1, 1900}}, LONG_AGO, "true"},
        {"day 2 of 1900", {.date = {0x202, 1900}}, LONG_AGO, "false"},
        {"kind 4", {.kind = 4}, LONG_AGO, "false"},
        {"kind 2", {.kind = 2, .date = {100, 2026}}, LONG_AGO, "true"},
        {"kind 16", {.kind = 16, .date = {100, 2026}}, LONG_AGO, "true"},
        {"kind 3 before the person's date", {.kind = 3}, TODAY, "false"},
        {"a person's date 60 days back", {.kind = 4}, {140, 2026}, "true"},
        {"a person's date 61 days back", {.kind = 4}, {139, 2026}, "false"},
        {"clause 0x38", {.kind = 2, .clauses = {0x10, 0x38}}, TODAY, "false"},
        {"clause 0x37", {.kind = 2, .clauses = {0x37}}, TODAY, "false"},
        {"other clauses", {.kind = 2, .clauses = {0x36, 0x39}}, LONG_AGO, "true"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + gate1_fixture::build_name(build));
            RingGame game(build);
            const std::uint64_t contract = game.contract(c.contract);
            const std::uint64_t person = game.person(c.stored);
            EXPECT_EQ(outcome(contract_ring_clause_check(game.memory, MODULE, person, contract)), c.expected);
        }
}

TEST(ContractRingClauseCheck, TheRingsItemsAndTheirChoicePoints) {
    // Undated, grade 0, type 1 and code 0: an item that meets a choice point and has no code that
    // sends the check on.
    const Item grade_0{};
    struct Case {
        const char* name;
        std::vector<std::optional<Item>> ring;
        std::vector<std::string> paths;
    };
    // The contract's own tests answer true (kind 2) once the ring lets the check go on.
    const std::vector<Case> cases{
        {"a dated item or a null slot never reaches a point",
         {Item{.date = DATED}, std::nullopt},
         {": true"}},
        {"a grade below -2 never reaches a point", {Item{.grade = -3}}, {": true"}},
        {"grade -2 consumes its point before it is passed over", {Item{.grade = -2}}, {"0: true", "1: true"}},
        {"a passed-over type goes on", {Item{.type = 37}}, {"0: true", "1: true"}},
        {"a trigger without a going-on code ends the check", {grade_0}, {"0: false", "1: true"}},
        {"a trigger with a going-on code goes on",
         {Item{.code = 240}, Item{.type = 8, .code = 2, .date = DATED}},
         {"0: true", "1: true"}},
        {"the trigger's own code sends it on", {Item{.code = 239}}, {"0: true", "1: true"}},
        // Slot 1 is walked first: its trigger ends the walk before slot 0's point; slot 0's code then sends
        // the check on, and with slot 1 passed over slot 0 is asked.
        {"the walk ends at its first trigger",
         {Item{.code = 18}, grade_0},
         {"0: true", "10: true", "11: true"}},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + gate1_fixture::build_name(build));
            RingGame game(build);
            const std::uint64_t contract = game.contract({.ring = c.ring, .kind = 2});
            const std::uint64_t person = game.person(LONG_AGO);
            // Each path runs the routine again on the same memory, so the lambda must not change
            // the game.
            const auto paths = oracle_enumerate(
                [&] { return contract_ring_clause_check(game.memory, MODULE, person, contract); });
            EXPECT_EQ(shown(paths), c.paths);
        }
}

TEST(ContractRingClauseCheck, TheOraclesRefusalsAndTheRingsLabelsPassThrough) {
    RingGame game(Build::Reference);
    const std::uint64_t contract =
        game.contract({.ring = std::vector<std::optional<Item>>{Item{}}, .kind = 2});
    const std::uint64_t person = game.person(LONG_AGO);
    EXPECT_EQ(outcome(contract_ring_clause_check(game.memory, MODULE, person, contract)), OUTSIDE);
    {
        // An empty prefix leaves the first point unanswered, so the run records it as pending with
        // its two options. The inner block ends the run before the calls below.
        ScopedOracleRun run({});
        EXPECT_EQ(outcome(contract_ring_clause_check(game.memory, MODULE, person, contract)), MARKER);
        EXPECT_TRUE(run.pending());
        EXPECT_EQ(run.pending_options(), 2u);
    }
    // The item is read before any choice is asked, so an unreadable item gives its own label even
    // though no run is active.
    game.writer.write_u64(game.ring + 8, 0x10);
    EXPECT_EQ(outcome(contract_ring_clause_check(game.memory, MODULE, person, contract)), "ring item year");
    // A null slot is skipped without a choice point, which lets the check get past the ring and
    // reach the unreadable person.
    game.writer.write_u64(game.ring + 8, 0);
    EXPECT_EQ(outcome(contract_ring_clause_check(game.memory, MODULE, 0x10, contract)), "person vbtable");
}

// ---- The best item ----

TEST(ContractRingBestItem, ThreeUndatedItemsOfGradeZeroMeetFourPointsOrOne) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        RingGame game(build);
        const std::uint64_t contract = game.contract({.ring = std::vector<std::optional<Item>>(3, Item{})});
        const auto paths =
            oracle_enumerate([&] { return contract_ring_best_item(game.memory, MODULE, contract); });
        // The first point belongs to the routine itself: option 1 answers true at once. Option 0
        // leads to the ring, where each of the three items asks once, giving 2 * 2 * 2 = 8 longer
        // paths. Grade 0 earns no true on any of them.
        const std::vector<std::string> expected{
            "0000: false", "0001: false", "0010: false", "0011: false", "0100: false",
            "0101: false", "0110: false", "0111: false", "1: true",
        };
        EXPECT_EQ(shown(paths), expected);
        {
            ScopedOracleRun run({1});
            EXPECT_EQ(outcome(contract_ring_best_item(game.memory, MODULE, contract)), "true");
            EXPECT_FALSE(run.pending());
            // A cursor of 1 proves that the items were not asked after the first point had
            // answered.
            EXPECT_EQ(oracle::thread_oracle_state().cursor, 1u);
        }
    }
}

TEST(ContractRingBestItem, TheBestItemsGradeAndType) {
    struct Case {
        const char* name;
        std::vector<std::optional<Item>> ring; // slot 0 first; the walk starts at the last slot
        const char* expected;
    };
    // The grade needed depends on the best item's type: 5 is enough for type 1 but not for 12 or
    // 37, 4 is enough for type 31 but not for type 1, and 3 is enough for type 11. In the first
    // two rows only the slot order differs, so the answer shows which of two equal grades was
    // kept.
    const std::vector<Case> cases{
        // Walked type 1 first, then type 12: the later of equal grades is best.
        {"grades 5 and 5, types 1 then 12", {Item{5, 12}, Item{5, 1}}, "false"},
        {"grades 5 and 5, types 12 then 1", {Item{5, 1}, Item{5, 12}}, "true"},
        {"a higher grade first stays best", {Item{3, 1}, Item{5, 1}}, "true"},
        {"grade 5, type 37", {Item{5, 37}}, "false"},
        {"grade 3, type 11", {Item{3, 11}}, "true"},
        {"grade 4, type 31", {Item{4, 31}}, "true"},
        {"grade 4, type 1", {Item{4, 1}}, "false"},
        {"grade 2, type 11", {Item{2, 11}}, "false"},
        {"types 19 and 20 are never best", {Item{5, 19}, Item{5, 20}}, "false"},
        {"grade -2 is never best", {Item{-2, 1}}, "false"},
        {"a dated item is not asked", {Item{.grade = 5, .date = DATED}}, "false"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + gate1_fixture::build_name(build));
            RingGame game(build);
            const std::uint64_t contract = game.contract({.ring = c.ring});
            // Every choice false.
            ScopedOracleRun run(Prefix(1 + c.ring.size(), 0));
            EXPECT_EQ(outcome(contract_ring_best_item(game.memory, MODULE, contract)), c.expected);
            // The prefix holds one entry for the opening point and one per slot, the most the walk
            // can ask. Items that are not asked leave entries over, which is harmless.
            EXPECT_FALSE(run.pending());
        }
}

TEST(ContractRingBestItem, BitThreeOfTheFlagsAnswersBeforeTheRing) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        RingGame game(build);
        // Two undated items are present on purpose: were the ring walked, it would ask for more
        // than the single entry supplied and the result would be the marker, not true.
        const std::uint64_t flagged =
            game.contract({.ring = std::vector<std::optional<Item>>(2, Item{}), .flags_57 = 0x08});
        // 0xf7 sets every bit except 0x08, so a false here shows that none of the other bits gives
        // the early answer.
        const std::uint64_t other_bits = game.contract({.flags_57 = 0xf7});
        {
            ScopedOracleRun run({0});
            EXPECT_EQ(outcome(contract_ring_best_item(game.memory, MODULE, flagged)), "true");
            EXPECT_EQ(oracle::thread_oracle_state().cursor, 1u);
        }
        {
            ScopedOracleRun run({0});
            EXPECT_EQ(outcome(contract_ring_best_item(game.memory, MODULE, other_bits)), "false");
        }
        ScopedOracleRun run({0});
        // An object with no function table written. The opening point is answered with 0, so the
        // routine goes on to the contract's table and refuses the class.
        const std::uint64_t classless = game.object(0xd0);
        EXPECT_EQ(outcome(contract_ring_best_item(game.memory, MODULE, classless)),
                  "contract vt+0x120: untranscribed class");
    }
    // With no run active, the opening point is refused before the contract is read: the memory is
    // empty and the address unreadable, yet the oracle's text comes back and not a read label.
    EXPECT_EQ(outcome(contract_ring_best_item(testkit::SegmentMemory(), MODULE, 0x10)), OUTSIDE);
}

} // namespace
} // namespace tessary::interest27::native::contract_ring_test
