/*
 * Tests four building blocks on memory laid out by hand: the nation entry of a team's club, the
 * element count of a chain of blocks, a search in sorted rows, and the check of a team's manager.
 * Besides the answers, many tests pin the exact reads, their order and where they stop, using the
 * log that TeamMemory exposes. Refusal tests point a field at an address outside the heap and
 * compare the label of the read that fails. Cases that depend on a class or on the two nations run
 * on each build, the others on the reference build.
 */
#include "interest27/native/team_entry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::team_entry_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::outcome;
namespace kit = testkit::synthetic;

constexpr std::uint64_t MODULE = 0x140000000;
// Below 2 GiB, so that a manager's vtordisp can stand for no cast object.
constexpr std::uint64_t HEAP = 0x10000000;
// 1 MiB, so the heap ends at 0x10100000. The refusal tests count on addresses such as 0x10 and
// 0x30000000 lying outside it.
constexpr std::uint64_t HEAP_SIZE = 0x100000;
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

struct TeamMemory : gate1_fixture::Gate1Memory {
    // The size can be raised for the tests at the limits, whose chains and tables do not fit in
    // the default heap.
    explicit TeamMemory(Build build, std::uint64_t heap_size = HEAP_SIZE)
        : Gate1Memory(build, HEAP, heap_size) {}

    // Keeps the addresses in the order read, so a test can compare the whole sequence with a list;
    // a missing, extra or swapped read then fails it.
    std::vector<std::uint64_t> addresses_read() const {
        std::vector<std::uint64_t> addresses;
        for (const auto& read : memory.read_log())
            addresses.push_back(read.address);
        return addresses;
    }
};

TEST(TeamClub, TakesTheEntryOfTheOwnersNation) {
    struct Case {
        const char* name;
        bool owner = true;
        // 0 takes the nation at the owner's +0xd8, 1 the one at +0x170.
        std::uint8_t byte_2f = 0;
        bool nation_d8 = true;
        bool nation_170 = true;
        std::string expected; // "d8" or "170": the entry of that nation
    };
    const std::vector<Case> cases = {
        {.name = "a club's team", .expected = "d8"},
        {.name = "a team without a club of its own", .byte_2f = 1, .expected = "170"},
        {.name = "no owner", .owner = false, .expected = "0x0"},
        {.name = "a club without a nation", .nation_d8 = false, .expected = "0x0"},
        {.name = "an owner without a +0x170 nation", .byte_2f = 1, .nation_170 = false, .expected = "0x0"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            TeamMemory m(build);
            // Both nations' tables hold their entry at the owner's index 2.
            const std::vector<std::uint64_t> entries_d8 = {0, 0, kit::lay_out_g1_nation_entry(m.writer, 1)};
            // Both entries exist in each case, even when a nation is left out, so taking the wrong
            // nation gives a different address and fails the comparison.
            const std::vector<std::uint64_t> entries_170 = {0, 0, kit::lay_out_g1_nation_entry(m.writer, 2)};
            std::uint64_t owner = kit::lay_out_g1_club(
                m.writer,
                {.byte_b9 = 2,
                 .nation_d8 = c.nation_d8 ? kit::lay_out_g1_nation(m.writer, {.entries = entries_d8}) : 0,
                 .nation_170 =
                     c.nation_170 ? kit::lay_out_g1_nation(m.writer, {.entries = entries_170}) : 0});
            std::uint64_t team =
                kit::lay_out_g1_team(m.writer, {.club = c.owner ? owner : 0, .byte_2f = c.byte_2f});
            // "d8" and "170" become addresses known only after the layout; "0x0" stands for
            // itself.
            std::string expected = c.expected == "d8"    ? hex(entries_d8[2])
                                   : c.expected == "170" ? hex(entries_170[2])
                                                         : c.expected;
            EXPECT_EQ(outcome(team_club(m.memory, team)), expected) << c.name << ", " << build_name(build);
        }
}

TEST(TeamClub, AnswersZeroWithoutReadingFurther) {
    TeamMemory m(Build::Reference);
    std::uint64_t ownerless = kit::lay_out_g1_team(m.writer, {});
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(team_club(m.memory, ownerless)), "0x0");
    // With a null owner the one read is the owner's pointer; the +0x2f byte is not looked at.
    EXPECT_EQ(m.addresses_read(), std::vector<std::uint64_t>{ownerless + 0x30});

    std::uint64_t owner = kit::lay_out_g1_club(m.writer, {});
    std::uint64_t team = kit::lay_out_g1_team(m.writer, {.club = owner, .byte_2f = 1});
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(team_club(m.memory, team)), "0x0");
    // The order is owner, then kind byte, then nation. The null nation ends it, so the owner's
    // index byte is not read.
    EXPECT_EQ(m.addresses_read(), (std::vector<std::uint64_t>{team + 0x30, team + 0x2f, owner + 0x170}));
}

TEST(TeamClub, RefusesAFailedReadWithItsLabel) {
    TeamMemory m(Build::Reference);
    EXPECT_EQ(outcome(team_club(m.memory, 0x10)), "team club");
    // Each step lets the chain of pointers get one read further before it fails: first the team
    // itself, then its club, then the club's nation.
    std::uint64_t team = kit::lay_out_g1_team(m.writer, {.club = 0x10});
    EXPECT_EQ(outcome(team_club(m.memory, team)), "club nation");
    // The same team with its kind byte changed reads the other nation field, so the label changes
    // although the bad pointer does not.
    m.writer.write_u8(team + 0x2f, 1);
    EXPECT_EQ(outcome(team_club(m.memory, team)), "club +0x170");
    std::uint64_t owner = kit::lay_out_g1_club(m.writer, {.nation_d8 = 0x10});
    EXPECT_EQ(outcome(team_club(m.memory, kit::lay_out_g1_team(m.writer, {.club = owner}))), "nation entry");
}

TEST(BlockChainCount, AddsTheElementsOfEveryBlock) {
    struct Case {
        const char* name;
        std::vector<std::uint64_t> counts;
        std::string expected;
    };
    // An empty block adds 0 but does not end the chain: in {2, 0, 5} the 5 after it still counts.
    // Sums are printed in hex, so 100 is "0x64".
    const std::vector<Case> cases = {
        {"one empty block", {0}, "0x0"},
        {"three blocks of 2, 0 and 5", {2, 0, 5}, "0x7"},
        {"one block of 100", {100}, "0x64"},
    };
    for (const Case& c : cases) {
        TeamMemory m(Build::Reference);
        std::uint64_t first = kit::lay_out_g1_block_chain(m.writer, c.counts);
        EXPECT_EQ(outcome(block_chain_count(m.memory, first)), c.expected) << c.name;
    }
}

TEST(BlockChainCount, ReadsEndBeginAndNextInThatOrder) {
    TeamMemory m(Build::Reference);
    const std::array<std::uint64_t, 2> counts = {1, 3};
    std::uint64_t first = kit::lay_out_g1_block_chain(m.writer, counts);
    // Fetched before the log is cleared, or this read would appear in the sequence below.
    std::uint64_t second = *read_u64(m.memory, first + 0x68, "next");
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(block_chain_count(m.memory, first)), "0x4");
    // The last +0x68 read finds the null pointer that ends the walk.
    EXPECT_EQ(m.addresses_read(), (std::vector<std::uint64_t>{first + 0x10, first + 8, first + 0x68,
                                                              second + 0x10, second + 8, second + 0x68}));
}

TEST(BlockChainCount, CountsAnEndBelowItsBeginNegatively) {
    TeamMemory m(Build::Reference);
    const std::array<std::uint64_t, 2> counts = {5, 0};
    std::uint64_t first = kit::lay_out_g1_block_chain(m.writer, counts);
    std::uint64_t second = *read_u64(m.memory, first + 0x68, "next");
    // The second block's end lies two elements below its begin.
    m.writer.write_u64(second + 0x10, *read_u64(m.memory, second + 8, "begin") - 16);
    // Elements are 8 bytes, so an end 16 bytes below the begin counts as -2, and 5 - 2 = 3. An
    // unsigned difference would give a huge count instead.
    EXPECT_EQ(outcome(block_chain_count(m.memory, first)), "0x3");
}

TEST(BlockChainCount, CountsAHundredThousandBlocksAndRefusesMore) {
    // A block reaches at least to the end of its +0x68 pointer, 0x70 bytes, so 100,001 of them
    // need about 11.2 million bytes; this heap has 16 MiB.
    TeamMemory m(Build::Reference, 0x1000000);
    const std::vector<std::uint64_t> counts(100'001, 0);
    std::uint64_t first = kit::lay_out_g1_block_chain(m.writer, counts);
    // Starting at the second block leaves exactly 100,000 blocks, the most that is accepted;
    // starting at the first makes one too many.
    std::uint64_t second = *read_u64(m.memory, first + 0x68, "next");
    // Gives the second block one element, so the accepted walk must answer 1 and not merely 0.
    m.writer.write_u64(second + 0x10, *read_u64(m.memory, second + 8, "begin") + 8);
    EXPECT_EQ(outcome(block_chain_count(m.memory, second)), "0x1");
    EXPECT_EQ(outcome(block_chain_count(m.memory, first)), "block chain");
}

TEST(BlockChainCount, RefusesAFailedReadWithItsLabel) {
    TeamMemory m(Build::Reference);
    // The heap's ends: a block just before it has only its +0x10 in the heap, one near its end all but +0x68.
    EXPECT_EQ(outcome(block_chain_count(m.memory, 0x10)), "block +0x10");
    // Here +0x10 falls on the heap's first byte and can be read, while +8 lies 8 bytes before it.
    EXPECT_EQ(outcome(block_chain_count(m.memory, HEAP - 0x10)), "block +8");
    // Here +0x10 and +8 are inside the heap, while +0x68 lies 8 bytes past its end.
    EXPECT_EQ(outcome(block_chain_count(m.memory, HEAP + HEAP_SIZE - 0x60)), "block +0x68");
    std::uint64_t block = m.writer.allocate(0x70);
    // The first block can be read in full, so this refusal comes from the second block of the
    // walk.
    m.writer.write_u64(block + 0x68, 0x10);
    EXPECT_EQ(outcome(block_chain_count(m.memory, block)), "block +0x10");
}

// The key at row +0, counting its calls.
struct KeyReader {
    // Not owned: the memory must outlive the reader.
    const reader::MemorySource* source = nullptr;
    // Mutable because row_key receives the reader as const and still has to count.
    mutable int calls = 0;
};
Ported<std::int32_t> row_key(const KeyReader& reader, std::uint64_t row) {
    // Counted before the read, so a call whose read is refused counts too.
    ++reader.calls;
    return static_cast<std::int32_t>(TRY(read_u32(*reader.source, row, "row key")));
}

TEST(SortedRowsFind, FindsTheFirstRowOfTheKey) {
    struct Case {
        std::vector<std::int32_t> keys;
        std::int32_t key;
        int expected; // the row's index, -1 for none
    };
    // Duplicates must give the first of their rows: key 3 in {1, 3, 3, 7} is row 1, not 2. Key 4
    // falls between two rows, while 0 and 8 lie outside them. The -5 rows need a signed
    // comparison.
    const std::vector<Case> cases = {
        {{1, 3, 3, 7}, 3, 1},  {{1, 3, 3, 7}, 4, -1}, {{1, 3, 3, 7}, 1, 0}, {{1, 3, 3, 7}, 7, 3},
        {{1, 3, 3, 7}, 0, -1}, {{1, 3, 3, 7}, 8, -1}, {{-5, -5, 2}, -5, 0}, {{5}, 5, 0},
    };
    // Two sizes show that rows are stepped by row_size and not by the key's 4 bytes: row 1 lies at
    // first + 4 in one and first + 12 in the other.
    for (std::uint32_t row_size : {4U, 12U})
        for (const Case& c : cases) {
            TeamMemory m(Build::Reference);
            const kit::G1SortedRows rows = kit::lay_out_g1_sorted_rows(m.writer, c.keys, row_size);
            KeyReader reader{&m.memory};
            const std::string expected = c.expected < 0 ? "none" : hex(rows.first + c.expected * row_size);
            EXPECT_EQ(outcome(sorted_rows_find(rows.first, rows.last, row_size, c.key, reader, row_key)),
                      expected)
                << "key " << c.key << " in " << c.keys.size() << " rows of " << row_size << " bytes";
        }
}

TEST(SortedRowsFind, AnEmptyTableAnswersNoneWithoutReadingAKey) {
    TeamMemory m(Build::Reference);
    KeyReader reader{&m.memory};
    // Equal bounds mean no rows. Nothing is laid out at 0x1000, so a key read there would be
    // refused instead of giving none.
    EXPECT_EQ(outcome(sorted_rows_find(0x1000, 0x1000, 4, 3, reader, row_key)), "none");
    EXPECT_EQ(reader.calls, 0);
}

TEST(SortedRowsFind, SearchesAMillionRowsAndRefusesMore) {
    TeamMemory m(Build::Reference, 0x800000);
    // Keys 0 but the last row's 1.
    const std::uint64_t first = m.writer.allocate(4 * 1'000'001);
    // The last of a million rows, at offset 4 * 999,999 = 3,999,996, so the search has to cover
    // the full range to find it.
    m.writer.write_u32(first + 4 * 999'999, 1);
    KeyReader reader{&m.memory};
    EXPECT_EQ(outcome(sorted_rows_find(first, first + 4'000'000, 4, 1, reader, row_key)),
              hex(first + 3'999'996));
    // One row more, 1,000,001 in all, is refused although the memory for it exists: the limit is
    // on the count, not on what can be read.
    EXPECT_EQ(outcome(sorted_rows_find(first, first + 4'000'004, 4, 1, reader, row_key)),
              "sorted table bounds");
    // A row size of 0 would leave the number of rows undefined, so it is refused as bad bounds.
    EXPECT_EQ(outcome(sorted_rows_find(first, first + 4'000'000, 0, 1, reader, row_key)),
              "sorted table bounds");
}

TEST(SortedRowsFind, RefusesATableEndingBeforeItBeginsWithoutReadingAKey) {
    // An end before the begin is no table, rather than one whose first row is read.
    TeamMemory m(Build::Reference);
    // The keys equal the key searched for, so a search that did read a row would find it and not
    // refuse.
    const std::array<std::int32_t, 4> keys = {0, 0, 0, 0};
    const kit::G1SortedRows rows = kit::lay_out_g1_sorted_rows(m.writer, keys);
    KeyReader reader{&m.memory};
    EXPECT_EQ(outcome(sorted_rows_find(rows.first + 8, rows.first, 4, 0, reader, row_key)),
              "sorted table bounds");
    // The end lies 3 bytes before the begin, less than one row. Divided by 4 and truncated that is
    // 0 rows, yet it must be refused and not taken for an empty table.
    EXPECT_EQ(outcome(sorted_rows_find(rows.first + 8, rows.first + 5, 4, 0, reader, row_key)),
              "sorted table bounds");
    EXPECT_EQ(reader.calls, 0);
}

TEST(SortedRowsFind, PassesTheKeyReadersRefusalOn) {
    TeamMemory m(Build::Reference);
    KeyReader reader{&m.memory};
    // Rows that are not there: the first key read refuses.
    EXPECT_EQ(outcome(sorted_rows_find(0x30000000, 0x30000010, 4, 3, reader, row_key)), "row key");
    // One call: the search stops at the first refusal and does not try another row.
    EXPECT_EQ(reader.calls, 1);
    // The last read, of the row found, refuses as well.
    const std::array<std::int32_t, 1> keys = {1};
    const kit::G1SortedRows rows = kit::lay_out_g1_sorted_rows(m.writer, keys);
    int calls = 0;
    // With a single row, the first call belongs to the search and the second to the final look at
    // the row found. Refusing just the second shows that this last answer is passed on as well.
    auto second_refuses = [&calls](const KeyReader& r, std::uint64_t row) -> Ported<std::int32_t> {
        if (++calls == 2) return refuse("key reader");
        return row_key(r, row);
    };
    EXPECT_EQ(outcome(sorted_rows_find(rows.first, rows.last, 4, 1, reader, second_refuses)), "key reader");
}

struct ManagerCase {
    const char* name;
    std::uint64_t slot_6a0;
    // False leaves no cast object behind the manager's virtual base, which turns the answer of the
    // same class from 1 to 0.
    bool complete_object = true;
    std::string expected;
};

// The answer depends on the function in the manager's slot 0x6a0. One known function gives 1 or 0
// by the cast object, two others give 0 in spite of it, and an unknown one is refused rather than
// guessed.
TEST(TeamManagerCheck, AnswersByTheManagersClass) {
    const std::vector<ManagerCase> cases = {
        {"a cast object", 0xf706b0, true, "1"},
        {"no cast object behind the virtual base", 0xf706b0, false, "0"},
        {"a class whose cast gives none", 0x5ff820, true, "0"},
        {"the other class whose cast gives none", 0xf706c0, true, "0"},
        {"an unknown class", UNKNOWN_RVA, true, "manager vt+0x6a0: class not transcribed"},
    };
    for (Build build : BUILDS)
        for (const ManagerCase& c : cases) {
            TeamMemory m(build);
            const kit::G1Manager manager = kit::lay_out_g1_manager(
                m.writer, MODULE, m.rvas, {.slot_6a0 = c.slot_6a0, .complete_object = c.complete_object});
            std::uint64_t team = kit::lay_out_g1_team(m.writer, {.manager = manager.manager});
            EXPECT_EQ(outcome(team_manager_check(m.memory, MODULE, team)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(TeamManagerCheck, ReadsNoClassWithoutAManagerAndNoManagerForATypedTeam) {
    TeamMemory m(Build::Reference);
    std::uint64_t managerless = kit::lay_out_g1_team(m.writer, {});
    m.memory.clear_read_log();
    // 2 is the answer for a team without a manager, distinct from the 0 of a manager whose cast
    // gives none.
    EXPECT_EQ(outcome(team_manager_check(m.memory, MODULE, managerless)), "2");
    EXPECT_EQ(m.addresses_read(), (std::vector<std::uint64_t>{managerless + 0x28, managerless + 0x80}));

    const kit::G1Manager manager = kit::lay_out_g1_manager(m.writer, MODULE, m.rvas, {});
    // The team has a valid manager, so the refusal can come only from its non-zero +0x28 byte, and
    // the log shows that the manager is not read.
    std::uint64_t typed = kit::lay_out_g1_team(m.writer, {.byte_28 = 1, .manager = manager.manager});
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(team_manager_check(m.memory, MODULE, typed)), "0x120c4d0 not ported");
    EXPECT_EQ(m.addresses_read(), std::vector<std::uint64_t>{typed + 0x28});
}

TEST(TeamManagerCheck, RefusesAFailedReadWithItsLabel) {
    TeamMemory m(Build::Reference);
    EXPECT_EQ(outcome(team_manager_check(m.memory, MODULE, 0x10)), "team +0x28");
    std::uint64_t team = kit::lay_out_g1_team(m.writer, {.manager = 0x10});
    EXPECT_EQ(outcome(team_manager_check(m.memory, MODULE, team)), "manager vbtable[4]");
    std::uint64_t manager = m.writer.allocate(0x40);
    m.writer.write_u64(manager, manager + 0x20); // a table whose byte 4 leads to address 0x10
    // The entry is a signed 32-bit offset added to the manager's address: manager + (0x10 -
    // manager) = 0x10. It fits in 32 bits because the heap lies below 2 GiB.
    m.writer.write_u32(manager + 0x24, static_cast<std::uint32_t>(static_cast<std::int32_t>(
                                           0x10 - static_cast<std::int64_t>(manager))));
    m.writer.write_u64(team + 0x80, manager);
    // The table and its entry can now be read, so the refusal moves on to the vtable at the
    // unreadable 0x10.
    EXPECT_EQ(outcome(team_manager_check(m.memory, MODULE, team)), "manager vtable");
}

} // namespace
} // namespace tessary::interest27::native::team_entry_test
