/*
 * Checks the class-guarded reads on persons and contracts, and the decisions built on them: the
 * contract's kind and level, its history ring and the rater boost. Each test lays out its objects
 * in simulated memory, calls one function and compares the outcome as text. The smaller reads come
 * first because rater_boost draws on the same contract bytes and ring flags. Reads are logged, so
 * tests also fix what is read, in which order, and what stays untouched after a refusal. The
 * contract level can take its lower bound from a scoped answer, which holds until its object goes
 * out of scope.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contract_move_fixture.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_vt88.hpp"
#include "interest27/native/known_class_call.hpp"
#include "interest27/native/rater_table.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::contract_checks_test {
namespace {

using contract_move_fixture::FACTOR_PAIR;
using contract_move_fixture::G1MoveContractLayout;
using contract_move_fixture::G1RingItem;
using contract_move_fixture::K_LEVEL_FACTOR;
using contract_move_fixture::LEVEL_TABLE;
using contract_move_fixture::MoveGame;
using contract_move_fixture::undated;
using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::G1PersonLayout;
using testkit::synthetic::G1StoredDate;
using testkit::synthetic::PersonClass;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// Tables are run under both address layouts, so a function address compared without the build's
// mapping cannot pass throughout.
constexpr Build BUILDS[] = {Build::Reference, Build::Translated};

// ---- The person's slot-0x1c8 call ----

TEST(KnownClassCall, ReadsTheFieldThroughEachKnownClassesVirtualBase) {
    struct Case {
        PersonClass layout;
        // Signed: the rows use -0x20 as well as 0x18, so reading it as unsigned would lead far
        // away from the object.
        std::int32_t vtordisp;
        std::optional<std::uint64_t> slot; // none: the layout's own implementation
        std::string expected;
    };
    // The last two rows replace the layout's own function, for A with an unknown address and for B
    // with 0x166a930. Both must be refused even though the field itself is laid out properly.
    const std::vector<Case> cases = {
        {PersonClass::A, 0, {}, "0x5150"},
        {PersonClass::A, -0x20, {}, "0x5150"},
        {PersonClass::B, 0x18, {}, "0x5150"},
        {PersonClass::A, 0, UNKNOWN_RVA, "person vt+0x1c8: untranscribed class"},
        {PersonClass::B, 0, 0x166a930, "person vt+0x1c8: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            score_fixture::ScoreMemory m(build);
            G1PersonLayout layout{.layout = c.layout, .vtordisp = c.vtordisp, .slot_1c8_object = 0x5150};
            // Overrides the slot alone; the rest of the person stays as it is for its class, so a
            // refusal can come from the function's address and nothing else.
            if (c.slot) layout.slots[0x1c8] = *c.slot;
            const auto person = testkit::synthetic::lay_out_g1_person(m.writer, MODULE, m.rvas, layout);
            EXPECT_EQ(outcome(known_class_call(m.memory, person.sub_object, MODULE)), c.expected)
                << int(c.layout) << " " << c.vtordisp;
        }
}

// Pins the path of the call: the displacement four bytes below the sub-object, the table pointer,
// the slot's entry, and then the virtual bases that lead to the field at +0x40 of the second one.
TEST(KnownClassCall, ReadsTheVtordispFirstThenTheSlotTableAndField) {
    score_fixture::ScoreMemory m(Build::Translated);
    const auto person = testkit::synthetic::lay_out_g1_person(
        m.writer, MODULE, m.rvas, {.layout = PersonClass::B, .vtordisp = 8, .slot_1c8_object = 0x77});
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(known_class_call(m.memory, person.sub_object, MODULE)), "0x77");
    const std::vector<ReadRecord> log = m.memory.read_log();
    // Asserted before indexing. Position 4 is not compared, and of position 2 the address alone
    // is.
    ASSERT_EQ(log.size(), 6U);
    EXPECT_EQ(log[0], (ReadRecord{person.sub_object - 4, 4}));
    EXPECT_EQ(log[1], (ReadRecord{person.sub_object, 8}));
    EXPECT_EQ(log[2].address, person.vtable + 0x1c8);
    // The table at X - 0x378 is the full object's vbptr at VB; its byte 8 leads to VB2.
    EXPECT_EQ(log[3], (ReadRecord{person.vbase, 8}));
    EXPECT_EQ(log[5], (ReadRecord{person.vbase2 + 0x40, 8}));

    score_fixture::ScoreMemory empty(Build::Reference);
    // The first read would be at 0x10 - 4 = 0xc, where nothing is laid out, so the refusal names
    // the displacement.
    EXPECT_EQ(outcome(known_class_call(empty.memory, 0x10, MODULE)), "vtordisp");
}

// ---- The contract's kind ----

TEST(ContractVt88, GivesTheKindOfEachKnownClass) {
    struct Case {
        std::uint64_t rva;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0x319a50, "0"},
        {0x1d4e270, "1"},
        {0xc29f40, "2"},
        {0x38b3f50, "3"},
        {0x319f30, "5"},
        {UNKNOWN_RVA, "contract vt+0x88: untranscribed class"},
        {0x319a51, "contract vt+0x88: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            score_fixture::ScoreMemory m(build);
            const std::uint64_t contract = m.kind_object(0x88, c.rva);
            EXPECT_EQ(outcome(contract_vt88(m.memory, MODULE, contract)), c.expected) << hex(c.rva);
        }
    score_fixture::ScoreMemory m(Build::Reference);
    // A table that cannot be read gives the bare slot name; the suffix about the class is kept for
    // a function that was read but is not known.
    EXPECT_EQ(outcome(contract_vt88(m.memory, MODULE, 0x10)), "contract vt+0x88");
}

// ---- The two contract bytes ----

TEST(ContractBytes, AreReadOnlyBehindTheirClassesFunction) {
    for (Build build : BUILDS) {
        MoveGame m(build);
        // 0x29 is 41 in decimal, the text expected below. The state goes to +0xc3 and comes back
        // as 7.
        G1MoveContractLayout layout{.flags_57 = 0x29};
        layout.contract.state = 7;
        const std::uint64_t contract = m.contract(layout);
        EXPECT_EQ(outcome(contract_byte_57(m.memory, contract, MODULE)), "41");
        EXPECT_EQ(outcome(contract_byte_c3(m.memory, contract, MODULE)), "7");

        // The two slots exchange functions: 0x319ab0 is known at 0xd0 and 0x319b20 at 0x120. An
        // address accepted in one slot must still be refused in the other.
        G1MoveContractLayout other{.slot_120_rva = 0x319ab0};
        other.contract.state_rva = 0x319b20;
        const std::uint64_t swapped = m.contract(other);
        // Cleared once for both refused calls, so the loop below covers the reads of the two
        // together.
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(contract_byte_57(m.memory, swapped, MODULE)), "contract vt+0x120");
        EXPECT_EQ(outcome(contract_byte_c3(m.memory, swapped, MODULE)), "contract vt+0xd0");
        for (const ReadRecord& read : m.memory.read_log()) {
            EXPECT_NE(read.address, swapped + 0x57);
            EXPECT_NE(read.address, swapped + 0xc3);
        }
    }
}

// ---- The contract's level ----

struct LevelCase {
    const char* name;
    // The contract's own byte that indexes the level table; 1 to 22 have an entry.
    std::uint8_t kind_54;
    // What the scoped answer returns in place of a computed team and person level.
    std::uint8_t lower;
    std::string expected;
    // Tells a skipped table from one whose entry lost to the lower bound, as the result alone
    // cannot show this.
    bool table_read;
};

// The result is the larger of the given level and the table's. Kind 22 gives max(5, 10 + 22) = 32,
// and kind 3 gives max(200, 13) = 200. Kinds 0, 23 and 255 fall outside the table and leave the
// given level as it is.
TEST(ContractLevel, RaisesTheTeamAndPersonLevelToTheKindsLevel) {
    // The level table gives kind n the level 10 + n.
    const std::vector<LevelCase> cases = {
        {"kind 0 reads no table", 0, 5, "5", false},
        {"kind 23 reads no table", 23, 5, "5", false},
        {"kind 255 reads no table", 255, 5, "5", false},
        {"kind 1", 1, 5, "11", true},
        {"kind 22", 22, 5, "32", true},
        {"a lower bound above the table's", 3, 200, "200", true},
    };
    for (Build build : BUILDS)
        for (const LevelCase& c : cases) {
            MoveGame m(build);
            const std::uint64_t contract = m.contract({.kind_54 = c.kind_54});
            std::uint64_t seen = 0;
            EvalContext seen_context;
            // Takes the place of the grading until the end of the iteration. The lambda records
            // its arguments, so the test can show that contract and context are handed on
            // unchanged.
            ScopedEvalContractTeamPerson answer(
                [&](const reader::MemorySource&, const EvalContext& context, std::uint64_t asked) {
                    seen = asked;
                    seen_context = context;
                    return Ported<std::uint8_t>{c.lower};
                });
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(contract_level(m.memory, m.move_context(), contract)), c.expected) << c.name;
            EXPECT_EQ(seen, contract) << c.name;
            EXPECT_EQ(seen_context, m.move_context()) << c.name;
            // The table has one byte per kind, 22 in all, so a read within that span counts as a
            // lookup.
            bool table_read = false;
            for (const ReadRecord& read : m.memory.read_log())
                table_read = table_read || (read.address >= m.global(LEVEL_TABLE) &&
                                            read.address < m.global(LEVEL_TABLE) + 22);
            EXPECT_EQ(table_read, c.table_read) << c.name;
        }
}

// Covers both sources of the lower bound: the grading of the contract and an answer installed for
// the thread. An installed answer replaces the grading, and a nested one hides the outer until it
// is destroyed.
TEST(ContractLevel, GradesTheContractItselfUnlessTheThreadHasAnAnswer) {
    MoveGame m(Build::Reference);
    // No person at +8: the grade 0, raised to kind 1's level.
    const std::uint64_t contract = m.contract({.kind_54 = 1});
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(contract_level(m.memory, m.move_context(), contract)), "11");
    ASSERT_FALSE(m.memory.read_log().empty());
    // The first read is the person pointer at +8, which shows that the contract was graded here
    // and not answered for.
    EXPECT_EQ(m.memory.read_log().front(), (ReadRecord{contract + 8, 8}));
    // A grade refusal passes through before the kind is read.
    m.writer.write_u64(contract + 8, m.kind_object(0x648, UNKNOWN_RVA));
    EXPECT_EQ(outcome(contract_level(m.memory, m.move_context(), contract)),
              "person vt+0x648: untranscribed class");

    ScopedEvalContractTeamPerson answer([](const reader::MemorySource&, const EvalContext&, std::uint64_t) {
        return Ported<std::uint8_t>{1};
    });
    // The installed answer succeeds, so this refusal comes from the check on slot 0xf8 that guards
    // the kind byte.
    const std::uint64_t other = m.contract({.slot_f8_rva = UNKNOWN_RVA, .kind_54 = 1});
    EXPECT_EQ(outcome(contract_level(m.memory, m.move_context(), other)), "contract vt+0xf8");
    {
        // A refusal returned by an installed answer must pass through with its text, not fall back
        // to the outer answer or to the grading.
        ScopedEvalContractTeamPerson inner(
            [](const reader::MemorySource&, const EvalContext&, std::uint64_t) {
                return Ported<std::uint8_t>{refuse("inner answer")};
            });
        EXPECT_EQ(outcome(contract_level(m.memory, m.move_context(), contract)), "inner answer");
    }
    // The outer answer is back.
    EXPECT_EQ(outcome(contract_level(m.memory, m.move_context(), contract)), "11");
}

// ---- The history ring ----

TEST(ContractRing, IsWalkedNewestFirstWrappingAfterTheTenthSlot) {
    struct Case {
        std::uint8_t count, head;
        std::vector<std::uint64_t> slots;
    };
    const std::vector<Case> cases = {
        {3, 8, {0, 9, 8}},
        {1, 0, {0}},
        {4, 2, {5, 4, 3, 2}},
        {10, 0, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {10, 5, {4, 3, 2, 1, 0, 9, 8, 7, 6, 5}},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            MoveGame m(build);
            // Every slot holds an undated item of a type neither flag looks for.
            std::vector<std::uint64_t> items;
            // Filling the ring with items of type 1 keeps the walk from ending early, and filling
            // the slots outside the count would expose a walk that strays into them.
            for (int i = 0; i < 10; ++i)
                items.push_back(m.item(undated(1)));
            const std::uint64_t ring = m.ring(c.count, c.head, items);
            const std::uint64_t contract = m.contract({.ring = ring});
            m.memory.clear_read_log();
            ASSERT_EQ(outcome(contract_ring_type12(m.memory, contract)), "2");
            std::vector<std::uint64_t> visited;
            // The ten 8-byte slots run from +8 to +0x58, and a read at ring + 0x50 gives (0x50 -
            // 8) / 8 = 9. Reads of count and head lie below that span and are left out.
            for (const ReadRecord& read : m.memory.read_log())
                if (read.address >= ring + 8 && read.address < ring + 0x58)
                    visited.push_back((read.address - ring - 8) / 8);
            EXPECT_EQ(visited, c.slots) << int{c.count} << " from " << int{c.head};
        }
}

struct RingCase {
    const char* name;
    std::vector<std::optional<G1RingItem>> items; // newest first; none: a null slot
    std::string match;
    // "2" means no undated item of type 12 was found; "1" means the newest such item has 5 in its
    // byte +0x18, and "0" another value.
    std::string type12;
};

// An item counts as undated when its date is day 1 of 1900, taken from the low bits of the day
// word: 0x201 still means day 1. The match flag needs one undated item of type 3 or 43, with code
// 648, or with byte +0x18 at 5 or above as a signed number. The type-12 flag looks no further than
// the newest undated item of its type.
TEST(ContractRing, FlagsComeFromUndatedItemsOnly) {
    const G1RingItem dated_3{.date = {1, 2020}, .type = 3};
    const G1RingItem dated_day{.date = {2, 1900}, .type = 3};
    const G1RingItem dated_12{.date = {40, 2026}, .byte_18 = 5, .type = 12};
    const std::vector<RingCase> cases = {
        {"an empty ring", {}, "false", "2"},
        {"a null slot is skipped", {std::nullopt, undated(3)}, "true", "2"},
        {"type 3", {undated(3)}, "true", "2"},
        {"type 43", {undated(43)}, "true", "2"},
        {"type 12 is not a marking type", {undated(12)}, "false", "0"},
        {"code 648", {undated(1, 0, 648)}, "true", "2"},
        {"code 647", {undated(1, 0, 647)}, "false", "2"},
        {"byte +0x18 of 5", {undated(1, 5)}, "true", "2"},
        {"byte +0x18 of 4", {undated(1, 4)}, "false", "2"},
        {"byte +0x18 of -1 is signed", {undated(1, -1)}, "false", "2"},
        {"a dated item of type 3", {dated_3}, "false", "2"},
        {"day 2 of 1900 is dated", {dated_day}, "false", "2"},
        {"a day word with high bits is still day 1",
         {G1RingItem{.date = {0x201, 1900}, .type = 3}},
         "true",
         "2"},
        {"a dated type 12 with 5", {dated_12}, "false", "2"},
        {"type 12 with 5", {undated(12, 5)}, "true", "1"},
        {"the newest type 12 decides", {undated(12, 3), undated(12, 5)}, "true", "0"},
        {"the newest type 12 decides, with 5", {undated(12, 5), undated(12, 3)}, "true", "1"},
        {"a dated newer type 12 is passed over", {dated_12, undated(12, 2)}, "false", "0"},
    };
    for (Build build : BUILDS)
        for (const RingCase& c : cases) {
            MoveGame m(build);
            // Newest first from head 0: the newest lies in the highest slot.
            std::vector<std::uint64_t> slots(c.items.size(), 0);
            // The rows list the newest first while the ring grows upwards from head 0, so the
            // order is reversed. With two items, row item 0 goes to slot 1. A missing item leaves
            // its slot at 0, yet it still adds to the count.
            for (std::size_t i = 0; i < c.items.size(); ++i)
                if (c.items[i]) slots[c.items.size() - 1 - i] = m.item(*c.items[i]);
            const auto count = static_cast<std::uint8_t>(c.items.size());
            const std::uint64_t contract = m.contract({.ring = m.ring(count, 0, slots)});
            EXPECT_EQ(outcome(contract_ring_match(m.memory, contract)), c.match) << c.name;
            EXPECT_EQ(outcome(contract_ring_type12(m.memory, contract)), c.type12) << c.name;
        }
}

// No ring, and a ring with a count of 0, give the same answers as a ring without any matching
// item. A contract that cannot be read must refuse instead.
TEST(ContractRing, AContractWithoutARingHasNoItems) {
    MoveGame m(Build::Reference);
    const std::uint64_t contract = m.contract({.ring = 0});
    EXPECT_EQ(outcome(contract_ring_type12(m.memory, contract)), "2");
    EXPECT_EQ(outcome(contract_ring_match(m.memory, contract)), "false");
    // A count of 0 reads no head.
    const std::uint64_t ring = m.ring(0, 3, {});
    const std::uint64_t empty = m.contract({.ring = ring});
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(contract_ring_type12(m.memory, empty)), "2");
    EXPECT_EQ(m.memory.read_log(), (std::vector<ReadRecord>{{empty + 0x30, 8}, {ring, 1}}));
    EXPECT_EQ(outcome(contract_ring_match(m.memory, 0x10)), "contract +0x30");
}

// ---- The rater boost ----

struct BoostCase {
    const char* name;
    std::uint8_t kind = 7;
    // The comparison is R against L times a factor. By default R is 220 × 100 = 22000 and L × 2.0
    // is 8800 × 2.0 = 17600.
    std::uint8_t estimate = 100; // R = 220 × this; L = 220 × 40, Mf 2.0 unless told otherwise
    std::uint8_t flags_57 = 0;
    std::uint8_t state_c3 = 3;
    std::uint8_t age = 22;
    // Without a value the first team gets no competition at all, so the default rows also cover a
    // missing one.
    std::optional<std::int16_t> reputation; // the first team's competition
    std::int16_t team_value = 0;
    // When false, the club is replaced by one without a first team and the factor comes from a
    // global.
    bool first_team = true;
    std::optional<G1RingItem> ring_item;
    // The date on the club's level record. Day 1 of 1900 marks the level as stale, and the boost
    // then refuses.
    G1StoredDate stamp{100, 2026};
    // Used when positive; 0 and below lead to the same refusal as a stale stamp.
    std::int32_t level = 40 * 220;
    std::string expected;
};

// The value -1000 becomes -5000 when R is strictly above L times the factor and no gate holds it
// back. R 80 gives 17600 against 17600 and stays. Flag bits 0, 3 and 5 (mask 0x29) block the
// boost, while 0xd6 sets the other five bits and does not. State 2 needs an age below 20, and a
// reputation of 180 or more blocks.
TEST(RaterBoost, MultipliesByFiveWhenTheEstimateBeatsTheClubsLevel) {
    // Rows come in pairs around a limit. With the factor 3.0 the limit is 8800 × 3.0 = 26400, so R
    // 100 (22000) fails and R 130 (28600) passes. With a marked ring it is 8800 × 2.5 = 22000,
    // which R 100 equals and R 101 (22220) exceeds.
    const std::vector<BoostCase> cases = {
        {.name = "R 100 against L 40 × 2.0", .expected = "-5000"},
        {.name = "kind 4", .kind = 4, .expected = "-5000"},
        {.name = "kind 5", .kind = 5, .expected = "-5000"},
        {.name = "R 80 is not above L 40 × 2.0", .estimate = 80, .expected = "-1000"},
        {.name = "flag bit 0", .flags_57 = 0x01, .expected = "-1000"},
        {.name = "flag bit 3", .flags_57 = 0x08, .expected = "-1000"},
        {.name = "flag bit 5", .flags_57 = 0x20, .expected = "-1000"},
        {.name = "other flag bits", .flags_57 = 0xd6, .expected = "-5000"},
        {.name = "state 2 at 22", .state_c3 = 2, .expected = "-1000"},
        {.name = "state 2 at 20", .state_c3 = 2, .age = 20, .expected = "-1000"},
        {.name = "state 2 at 19", .state_c3 = 2, .age = 19, .expected = "-5000"},
        {.name = "state 3 at 30", .age = 30, .expected = "-5000"},
        {.name = "reputation 180", .reputation = 180, .expected = "-1000"},
        {.name = "reputation 179", .reputation = 179, .expected = "-5000"},
        // A first team of 8000 or more takes the pair's second float, 3.0.
        {.name = "a team value of 8000", .team_value = 8000, .expected = "-1000"},
        {.name = "a team value of 8000, R 130", .estimate = 130, .team_value = 8000, .expected = "-5000"},
        // Without a first team the factor is K 0x4c03f70, here 1.0.
        {.name = "no first team, R 50", .estimate = 50, .first_team = false, .expected = "-5000"},
        {.name = "no first team, R 40", .estimate = 40, .first_team = false, .expected = "-1000"},
        // A marked ring raises the factor by K 0x4c05894 (0.5): L × 2.5 = 220 × 100.
        {.name = "a marked ring", .ring_item = undated(3), .expected = "-1000"},
        {.name = "a marked ring, R 101", .estimate = 101, .ring_item = undated(3), .expected = "-5000"},
        {.name = "an unmarked ring", .ring_item = undated(1), .expected = "-5000"},
        {.name = "a stale level stamp",
         .stamp = {1, 1900},
         .expected = "0x10e45b0(CLUB, 0) @0x375ef7d not ported"},
        {.name = "a stamp of day 1 with high bits",
         .stamp = {0x401, 1900},
         .expected = "0x10e45b0(CLUB, 0) @0x375ef7d not ported"},
        {.name = "a stamp of day 2 of 1900", .stamp = {2, 1900}, .expected = "-5000"},
        {.name = "a level of 0", .level = 0, .expected = "0x10e45b0(CLUB, 0) @0x375ef7d not ported"},
        {.name = "a negative level", .level = -5, .expected = "0x10e45b0(CLUB, 0) @0x375ef7d not ported"},
    };
    for (Build build : BUILDS)
        for (const BoostCase& c : cases) {
            // Age and estimate belong to the candidate's world and have to be set before MoveGame
            // lays it out.
            rater_fixture::WorldSpec spec{.age = c.age};
            spec.fields.estimate = c.estimate;
            MoveGame m(build, spec);
            EvalContext context = m.move_context();
            if (c.first_team) {
                m.writer.write_u16(m.first_team + 0xa8, static_cast<std::uint16_t>(c.team_value));
                if (c.reputation) {
                    // Attached at +0x50 of the first team, with the reputation as a 16-bit word at
                    // +0x188 within the 0x1b0 bytes allocated.
                    const std::uint64_t competition = m.object(0x1b0);
                    m.writer.write_u16(competition + 0x188, static_cast<std::uint16_t>(*c.reputation));
                    m.writer.write_u64(m.first_team + 0x50, competition);
                }
            } else {
                // Changes the context rather than the game's club, so the level record below and
                // the call must both use context.club.
                context.club = testkit::synthetic::lay_out_g1_club(m.writer, {.id = 9});
                m.f32(K_LEVEL_FACTOR, 1.0F);
            }
            // Written after the branch above, since the club may have been replaced there; the
            // record has to hang on the club the call will look at.
            m.idn(context.club, c.stamp, c.level);
            G1MoveContractLayout layout{.flags_57 = c.flags_57};
            layout.contract.state = c.state_c3;
            // A ring of one item with head 0, so that item is also the newest.
            if (c.ring_item) layout.ring = m.ring(1, 0, {m.item(*c.ring_item)});
            const std::uint64_t contract = m.contract(layout);
            EXPECT_EQ(outcome(rater_boost(m.memory, context, contract, c.kind, -1000)), c.expected)
                << c.name << ", " << gate1_fixture::build_name(build);
        }
}

// The contract address 0x10 cannot be read, so a plain -1000 together with an empty log proves
// that the kind is tested before memory is touched. The kinds are chosen beside 4, 5 and 7, which
// the boost applies to.
TEST(RaterBoost, OtherKindsReturnTheValueWithoutReadingTheContract) {
    for (std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{6}, std::uint8_t{8}}) {
        MoveGame m(Build::Reference);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(rater_boost(m.memory, m.move_context(), 0x10, kind, -1000)), "-1000");
        EXPECT_TRUE(m.memory.read_log().empty()) << int{kind};
    }
}

// Shows which step refuses first when more than one could. The two class checks name their slots
// without the suffix, as the shared byte readers do.
TEST(RaterBoost, ChecksTheContractsClassesBeforeTheirBytes) {
    for (Build build : BUILDS) {
        {
            MoveGame m(build);
            // A valid level record is in place, so the refusals below can be put down to the
            // contract's classes.
            m.idn(m.club, {100, 2026}, 40 * 220);
            const std::uint64_t contract = m.contract({.slot_120_rva = UNKNOWN_RVA});
            EXPECT_EQ(outcome(rater_boost(m.memory, m.move_context(), contract, 7, -1)), "contract vt+0x120");
            G1MoveContractLayout layout;
            layout.contract.state_rva = UNKNOWN_RVA;
            EXPECT_EQ(outcome(rater_boost(m.memory, m.move_context(), m.contract(layout), 7, -1)),
                      "contract vt+0xd0");
        }
        // The estimate is asked for before the club's level record is read.
        MoveGame m(build, {.candidate_full_slots = {{0x20, UNKNOWN_RVA}}});
        G1MoveContractLayout plain;
        // State 3 carries no age limit, so the call gets past the contract's gates and reaches the
        // estimate. No level record is set up by this test, yet the text names the candidate's
        // slot 0x20, which shows the order.
        plain.contract.state = 3;
        EXPECT_EQ(outcome(rater_boost(m.memory, m.move_context(), m.contract(plain), 7, -1)), "C vt+0x20");
    }
}

// The day is needed only to tell day 1 of 1900 from other dates, so a stamp of 2026 goes straight
// from its year to the level.
TEST(RaterBoost, ReadsTheStampsYearBeforeItsDayThenTheLevel) {
    for (std::uint16_t year : {std::uint16_t{2026}, std::uint16_t{1900}}) {
        rater_fixture::WorldSpec spec;
        spec.fields.estimate = 100;
        MoveGame m(Build::Reference, spec);
        // Day 5 keeps the stamp of 1900 from counting as stale, so both years reach the level and
        // give -1 × 5 = -5.
        const std::uint64_t idn = m.idn(m.club, {5, year}, 40 * 220);
        G1MoveContractLayout layout;
        layout.contract.state = 3;
        const std::uint64_t contract = m.contract(layout);
        m.memory.clear_read_log();
        ASSERT_EQ(outcome(rater_boost(m.memory, m.move_context(), contract, 7, -1)), "-5");
        std::vector<std::uint64_t> idn_reads;
        // The window ends at 0xc8, just past the four-byte level at +0xc4. Within it the year is
        // at +0xbe and the day at +0xbc, so the order of the recorded offsets shows the year
        // coming first.
        for (const ReadRecord& read : m.memory.read_log())
            if (read.address >= idn && read.address < idn + 0xc8) idn_reads.push_back(read.address - idn);
        const std::vector<std::uint64_t> expected = year == 1900
                                                        ? std::vector<std::uint64_t>{0xbe, 0xbc, 0xc4}
                                                        : std::vector<std::uint64_t>{0xbe, 0xc4};
        EXPECT_EQ(idn_reads, expected) << year;
    }
}

} // namespace
} // namespace tessary::interest27::native::contract_checks_test
