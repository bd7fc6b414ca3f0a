/*
 * Runs person_438_entries_check, person_f8_items_check and global_f8_items_check against a
 * synthetic game memory, again for each build in BUILDS. A test lays out objects through the
 * writer of a ScoreMemory, hands their addresses to a check and compares the string from
 * outcome(), which holds either the answer or the error text. The error texts are therefore part
 * of what is tested: they tell which read or rule stopped a walk. Some tests also clear the read
 * log just before the call and use it to fix the order of the reads and the point where they stop.
 */
#include "interest27/native/person_item_lists.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::person_item_lists_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::SharedEntryLayout;

// These two go into slot 0x438 of the person and are the classes the entries check accepts here.
// They differ in where the list pointer lies, see lay_out_list_person.
constexpr std::uint64_t LIST_CLASS_A = 0x166bc20;
constexpr std::uint64_t LIST_CLASS_B = 0x3b56f50;
// Record classes of a table entry. The cases expect kinds 4 and 10 to answer true when referenced,
// while kind 7 is passed over like an uncounted type.
constexpr std::uint64_t KIND_4 = 0xc37640;
constexpr std::uint64_t KIND_7 = 0xc375f0;
constexpr std::uint64_t KIND_10 = 0xc28580;
// The first belongs in slot 0x248 of the person, the second in slot 0x260 of the object that the
// global 0x581f370 points to.
constexpr std::uint64_t PERSON_ITEMS_CLASS = 0x162b200;
constexpr std::uint64_t GLOBAL_ITEMS_CLASS = 0x377a860;
// Used both to lay out the person and to compute where its list pointer goes, so the two cannot
// drift apart.
constexpr std::int32_t DISPLACEMENT = 0x40;

// Both refusals stem from a reference count of 0. The address in brackets tells the paths apart:
// this one is for a counted record, the next for an entry that would otherwise be passed over.
const std::string LIVE_DESTROYED = "0x1a8a9d0: refcount reaches 0, destructor (0x1a8aa98)";
const std::string PASSED_DESTROYED = "0x1a8a9d0: refcount reaches 0, destructor (0x1a8aa6b)";

// One string stands for answers and refusals alike, so a test can compare them in a single
// expectation.
template <class T> std::string outcome(const Ported<T>& result) {
    if (!result) return std::string(result.error().text());
    // A Ported<void> holds nothing to dereference, so the branch must be chosen at compile time;
    // an ordinary if would not compile for it.
    if constexpr (std::is_void_v<T>)
        return "pass";
    else
        return *result ? "true" : "false";
}

// The pointer laid out at `address`, read before a test clears the read log.
std::uint64_t peek(ScoreMemory& m, std::uint64_t address) {
    return read_u64(m.memory, address, "laid out").value();
}

// A person sub-object of the slot-0x438 class `list_class` whose list pointer is `list` (both fields
// where that class keeps them).
std::uint64_t lay_out_list_person(ScoreMemory& m, std::uint64_t list_class, std::uint64_t list) {
    // Anything but class A gets the layout of class B. An unknown class thus still has its list
    // pointer written, and the value in the slot is what the check refuses.
    const bool a = list_class == LIST_CLASS_A;
    const auto laid = testkit::synthetic::lay_out_known_class_object(m.writer, MODULE, m.rvas,
                                                                     {.vtordisp = 0x10,
                                                                      .slots = {{0x438, list_class}},
                                                                      .table_below = a ? 0x280U : 0x378U,
                                                                      .displacement = DISPLACEMENT});
    // With the displacement of 0x40 the pointer lands at adjusted - 0x1d0 for class A and at
    // adjusted - 0x2c8 for class B. Both 0x210 and 0x308 are 0x70 less than the table_below of
    // their class.
    m.writer.write_u64(laid.adjusted - (a ? 0x210 : 0x308) + DISPLACEMENT, list);
    return laid.sub_object;
}

// The numbers are indexes into `entries`. They may be negative or lie beyond its end, which the
// check skips without an error.
struct EntryCase {
    const char* what;
    std::vector<std::int32_t> numbers;                     // the person's list
    std::vector<std::optional<SharedEntryLayout>> entries; // the table; none a null entry
    std::string expected;
};

// The walk follows the order of the numbers and answers true at the first counted record that has
// references; reaching the end gives false. A reference count of 0 is refused for counted and
// uncounted entries alike, not skipped.
TEST(Person438EntriesCheck, AnswersWhetherAListedEntryIsALiveCountedRecord) {
    const SharedEntryLayout counted{.references = 3, .type = 0, .record_class = KIND_4};
    // A single reference is enough to be passed over quietly; only 0 leads to PASSED_DESTROYED.
    const SharedEntryLayout uncounted{.references = 1, .type = 15, .record_class = 0};
    // In "after entries passed over" the table has three entries: -1 is negative, 5 is beyond the
    // end, 1 is null and 0 is uncounted, so the walk gets to 2 and answers true. In "the first
    // live record answers" entry 1 has no references and would give LIVE_DESTROYED if the walk
    // went on after entry 0.
    const EntryCase cases[] = {
        {"an empty list", {}, {counted}, "false"},
        {"a counted record with references", {0}, {counted}, "true"},
        {"a counted record without", {0}, {{{.references = 0, .record_class = KIND_4}}}, LIVE_DESTROYED},
        {"type 15 with one reference is passed over", {0}, {uncounted}, "false"},
        {"type 15 without references", {0}, {{{.references = 0, .type = 15}}}, PASSED_DESTROYED},
        {"each uncounted type",
         {0, 1, 2, 3, 4, 5, 6},
         {{{.type = 2}},
          {{.type = 3}},
          {{.type = 4}},
          {{.type = 15}},
          {{.type = 16}},
          {{.type = 20}},
          {{.type = 25}}},
         "false"},
        {"record kind 7 is like an uncounted type",
         {0},
         {{{.references = 2, .record_class = KIND_7}}},
         "false"},
        {"record kind 7 without references",
         {0},
         {{{.references = 0, .record_class = KIND_7}}},
         PASSED_DESTROYED},
        {"record kind 10 counts", {0}, {{{.references = 1, .record_class = KIND_10}}}, "true"},
        {"an unknown record class",
         {0},
         {{{.record_class = UNKNOWN_RVA}}},
         "record vt+0x70: untranscribed class"},
        {"after entries passed over", {-1, 5, 1, 0, 2}, {uncounted, std::nullopt, counted}, "true"},
        {"the first live record answers",
         {0, 1},
         {counted, {{.references = 0, .record_class = KIND_4}}},
         "true"},
        {"negative, beyond the table and null", {-3, 3, 1}, {counted, std::nullopt, counted}, "false"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        // One memory serves all cases of a build. Each case lays out its own table, list and
        // person, so none relies on what an earlier one wrote.
        ScoreMemory m(build);
        for (std::uint64_t list_class : {LIST_CLASS_A, LIST_CLASS_B}) {
            for (const EntryCase& c : cases) {
                std::vector<std::uint64_t> entries;
                // A missing entry becomes a 0 pointer that keeps its place in the table, so the
                // indexes after it still match.
                for (const auto& entry : c.entries)
                    entries.push_back(
                        entry ? testkit::synthetic::lay_out_shared_entry(m.writer, MODULE, m.rvas, *entry)
                              : 0);
                const std::uint64_t table =
                    testkit::synthetic::lay_out_shared_entry_table(m.writer, MODULE, m.rvas, entries);
                const std::uint64_t list = testkit::synthetic::lay_out_index_vector(m.writer, c.numbers);
                const std::uint64_t person = lay_out_list_person(m, list_class, list);
                EXPECT_EQ(outcome(person_438_entries_check(m.memory, MODULE, table, person)), c.expected)
                    << c.what << ", class " << std::hex << list_class;
            }
        }
    }
}

TEST(Person438EntriesCheck, RefusesAnUnknownClassAndATableBeyondItsBound) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::int32_t numbers[] = {0};
        const std::uint64_t list = testkit::synthetic::lay_out_index_vector(m.writer, numbers);
        const std::uint64_t table = m.object(0x20);
        EXPECT_EQ(outcome(person_438_entries_check(m.memory, MODULE, table,
                                                   lay_out_list_person(m, UNKNOWN_RVA, list))),
                  "person vt+0x438: untranscribed class");
        // A null list pointer counts as an empty list, not as an error.
        EXPECT_EQ(outcome(person_438_entries_check(m.memory, MODULE, table,
                                                   lay_out_list_person(m, LIST_CLASS_A, 0))),
                  "false");
        const std::uint64_t person = lay_out_list_person(m, LIST_CLASS_A, list);
        // 1,000,000 entries are taken (entry 0 lies beyond the laid-out memory), 1,000,001 are not, nor is
        // an end below the begin.
        const std::uint64_t begin = 0x7000'0000'0000;
        // The bounds lie at table + 0x8 and an entry takes 8 bytes. That the error now names the
        // entry and not the bounds shows that the limit itself is accepted.
        testkit::synthetic::write_vector_bounds(m.writer, table + 0x8, begin, begin + 8 * 1'000'000);
        EXPECT_EQ(outcome(person_438_entries_check(m.memory, MODULE, table, person)), "table entry");
        testkit::synthetic::write_vector_bounds(m.writer, table + 0x8, begin, begin + 8 * 1'000'001);
        EXPECT_EQ(outcome(person_438_entries_check(m.memory, MODULE, table, person)), "table bounds");
        // Taken as unsigned numbers, end minus begin would be huge here; the expected text is the
        // same as for a table that is too long.
        testkit::synthetic::write_vector_bounds(m.writer, table + 0x8, begin, begin - 8);
        EXPECT_EQ(outcome(person_438_entries_check(m.memory, MODULE, table, person)), "table bounds");
    }
}

TEST(Person438EntriesCheck, ReadsTheListsEndAgainBeforeEachNextEntry) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // Negative numbers never lead to a table entry, so an empty table is enough and the walk
        // runs through all three.
        const std::int32_t numbers[] = {-1, -1, -1};
        const std::uint64_t list = testkit::synthetic::lay_out_index_vector(m.writer, numbers);
        const std::uint64_t person = lay_out_list_person(m, LIST_CLASS_B, list);
        const std::uint64_t table =
            testkit::synthetic::lay_out_shared_entry_table(m.writer, MODULE, m.rvas, {});
        const std::uint64_t begin = peek(m, list);
        m.memory.clear_read_log();
        EXPECT_EQ(outcome(person_438_entries_check(m.memory, MODULE, table, person)), "false");
        std::vector<std::uint64_t> walk;
        // Keeps the reads of the list's begin and end pointers and of its three 4-byte numbers,
        // which fill 12 bytes from begin. Other reads, such as those of the person's class, do not
        // matter here.
        for (const auto& record : m.memory.read_log())
            if (record.address == list || record.address == list + 8 ||
                (record.address >= begin && record.address < begin + 12))
                walk.push_back(record.address);
        // The expected order is begin, end, number 0, end, number 1, end, number 2, end: eight
        // reads. A walk that kept the end in a variable would make only five.
        ASSERT_EQ(walk.size(), 2U + 3 * 2);
        EXPECT_EQ(walk[0], list);
        EXPECT_EQ(walk[1], list + 8);
        EXPECT_EQ(walk[2], begin);
        EXPECT_EQ(walk[4], begin + 4);
        EXPECT_EQ(walk[6], begin + 8);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(walk[3 + 2 * i], list + 8) << i;
    }
}

TEST(Person438EntriesCheck, Walks100000EntriesAndRefusesTheNextWithoutReadingIt) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::uint64_t table =
            testkit::synthetic::lay_out_shared_entry_table(m.writer, MODULE, m.rvas, {});
        for (std::size_t count : {std::size_t{100'000}, std::size_t{100'001}}) {
            // All numbers are -1, so the length of the list alone decides the result.
            const std::vector<std::int32_t> numbers(count, -1);
            const std::uint64_t list = testkit::synthetic::lay_out_index_vector(m.writer, numbers);
            const std::uint64_t person = lay_out_list_person(m, LIST_CLASS_A, list);
            // The address of index 100,000. In the shorter list it is the end, one past the last
            // number; in the longer one it is the last number itself. Neither run may read it.
            const std::uint64_t last = peek(m, list) + 4 * 100'000;
            m.memory.clear_read_log();
            EXPECT_EQ(outcome(person_438_entries_check(m.memory, MODULE, table, person)),
                      count == 100'000 ? "false" : "vt+0x438 list bounds");
            bool read_last = false;
            for (const auto& record : m.memory.read_log())
                read_last = read_last || record.address == last;
            EXPECT_FALSE(read_last) << count;
        }
    }
}

// A person whose slot 0x248 is `person_class` and whose item list holds items of these types.
std::uint64_t lay_out_item_person(ScoreMemory& m, std::uint64_t person_class,
                                  const std::vector<std::optional<std::uint8_t>>& types, bool list = true) {
    // The size of 0x100 leaves room for the pointer at +0xf8 as the last 8 bytes of the object.
    const std::uint64_t person = m.kind_object(0x248, person_class, 0x100);
    if (list)
        m.writer.write_u64(person + 0xf8, testkit::synthetic::lay_out_person_item_list(m.writer, types));
    return person;
}

// A type without a value lays out a null item. Both checks get the same list, and each row holds
// their two answers because they refuse different types and treat null items differently.
struct ItemCase {
    const char* what;
    std::vector<std::optional<std::uint8_t>> types;
    std::string person_expected; // person_f8_items_check
    std::string global_expected; // global_f8_items_check
};

TEST(ItemListChecks, PassOrRefuseByTheItemsTypes) {
    const std::string TYPE_19 = "0x162b200 @0x162b519: type-0x19 item not executed";
    const std::string TYPE_1A = "0x377a860 @0x377a9c3: item type ≥ 0x1a not executed";
    // The person check refuses type 0x19 alone, the global check 0x1a and above as a signed byte,
    // so 0x80 (-128) and 0xff (-1) pass. For {0x19, null} the person check starts at the end and
    // fails on the null before it gets to 0x19. For {null, 0x1a} the global check passes on the
    // null first item, although a refused type follows.
    const ItemCase cases[] = {
        {"no items", {}, "pass", "pass"},
        {"ordinary types", {1, 2, 0x18}, "pass", "pass"},
        {"type 0x19", {1, 0x19, 2}, TYPE_19, "pass"},
        {"type 0x1a", {1, 0x1a}, "pass", TYPE_1A},
        {"type 0x7f", {0x7f, 1}, "pass", TYPE_1A},
        {"a type of 0x80 or above is negative", {1, 0x80, 0xff}, "pass", "pass"},
        {"a null item after a type 0x19", {0x19, std::nullopt}, "list item +5", "pass"},
        {"a null item in the middle", {1, std::nullopt, 0x1a}, "list item +5", TYPE_1A},
        {"a null first item", {std::nullopt, 0x1a}, "list item +5", "pass"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        // The global check finds its class through this global, not through the person, so it is
        // set once for all cases of the build.
        m.global_u64(0x581f370, m.kind_object(0x260, GLOBAL_ITEMS_CLASS));
        for (const ItemCase& c : cases) {
            const std::uint64_t person = lay_out_item_person(m, PERSON_ITEMS_CLASS, c.types);
            EXPECT_EQ(outcome(person_f8_items_check(m.memory, MODULE, person)), c.person_expected) << c.what;
            EXPECT_EQ(outcome(global_f8_items_check(m.memory, MODULE, person)), c.global_expected) << c.what;
        }
        // A person without a list differs from one whose list is empty, and both checks must pass
        // it too.
        const std::uint64_t no_list = lay_out_item_person(m, PERSON_ITEMS_CLASS, {}, false);
        EXPECT_EQ(outcome(person_f8_items_check(m.memory, MODULE, no_list)), "pass");
        EXPECT_EQ(outcome(global_f8_items_check(m.memory, MODULE, no_list)), "pass");
    }
}

TEST(ItemListChecks, WalkFromTheLastItemToTheFirst) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        m.global_u64(0x581f370, m.kind_object(0x260, GLOBAL_ITEMS_CLASS));
        // The types are chosen so that each check must go past an item it accepts. The person
        // check passes 3 and 0x1a and refuses 0x19 at the front; the global check passes 3 and
        // refuses 0x1a in the middle.
        const std::uint64_t person = lay_out_item_person(m, PERSON_ITEMS_CLASS, {0x19, 0x1a, 3});
        // The list keeps its vector bounds from +0x18, so this is the address of the first item
        // pointer.
        const std::uint64_t begin = peek(m, peek(m, person + 0xf8) + 0x18);
        for (bool global : {false, true}) {
            m.memory.clear_read_log();
            const std::string answer = global ? outcome(global_f8_items_check(m.memory, MODULE, person))
                                              : outcome(person_f8_items_check(m.memory, MODULE, person));
            std::vector<std::uint64_t> items;
            for (const auto& record : m.memory.read_log())
                if (record.address >= begin && record.address < begin + 24) items.push_back(record.address);
            // The global check reads the first item before it walks.
            const std::vector<std::uint64_t> expected =
                global ? std::vector<std::uint64_t>{begin, begin + 16, begin + 8}
                       : std::vector<std::uint64_t>{begin + 16, begin + 8, begin};
            EXPECT_EQ(items, expected) << answer;
        }
    }
}

TEST(ItemListChecks, RefuseAnUnknownClassAndAListBeyondItsBound) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        ScoreMemory m(build);
        const std::uint64_t unknown = lay_out_item_person(m, UNKNOWN_RVA, {1});
        // The class is judged before any item counts: the list holds just an ordinary type 1,
        // which would pass.
        EXPECT_EQ(outcome(person_f8_items_check(m.memory, MODULE, unknown)),
                  "person vt+0x248: untranscribed class");
        m.global_u64(0x581f370, m.kind_object(0x260, UNKNOWN_RVA));
        EXPECT_EQ(outcome(global_f8_items_check(m.memory, MODULE, unknown)),
                  "G 0x581f370 vt+0x260: untranscribed class");
        m.global_u64(0x581f370, m.kind_object(0x260, GLOBAL_ITEMS_CLASS));

        // The list object is laid out empty, and only its bounds are overwritten below.
        const std::uint64_t person = lay_out_item_person(m, PERSON_ITEMS_CLASS, {});
        const std::uint64_t list = peek(m, person + 0xf8);
        // 1,000,000 items are walked (the last lies beyond the laid-out memory), 1,000,001 are not, nor is
        // an end below the begin.
        const std::uint64_t begin = 0x7000'0000'0000;
        testkit::synthetic::write_vector_bounds(m.writer, list + 0x18, begin, begin + 8 * 1'000'000);
        // The two texts differ because the person check first reads the last item, while the
        // global check first reads item 0.
        EXPECT_EQ(outcome(person_f8_items_check(m.memory, MODULE, person)), "C +0xf8 list item");
        EXPECT_EQ(outcome(global_f8_items_check(m.memory, MODULE, person)), "C +0xf8 list [0]");
        for (std::uint64_t end : {begin + 8 * 1'000'001, begin - 8}) {
            testkit::synthetic::write_vector_bounds(m.writer, list + 0x18, begin, end);
            EXPECT_EQ(outcome(person_f8_items_check(m.memory, MODULE, person)), "C +0xf8 list bounds");
            EXPECT_EQ(outcome(global_f8_items_check(m.memory, MODULE, person)), "C +0xf8 list bounds");
        }
    }
}

} // namespace
} // namespace tessary::interest27::native::person_item_lists_test
