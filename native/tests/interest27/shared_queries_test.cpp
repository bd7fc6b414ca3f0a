/*
 * Checks lookups and scoring functions that walk the game's objects through raw memory reads. A
 * test builds a ScoreMemory, writes tables, clubs, records and persons into it at the offsets the
 * functions read, calls a function and compares the outcome as a string, so that a value, "none"
 * and a refusal's text can stand in the same table of cases. Layout has to come before the call,
 * and several tests go on changing one memory, so their later checks rest on earlier writes. The
 * last tests share a fixture with a full club and person, and replace the league nation lookup
 * where its answer matters.
 */
#include "interest27/native/shared_queries.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "interest27/native/team_club_nation.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::shared_queries_test {
namespace {

using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
using testkit::synthetic::GameRecordLayout;
using Read = testkit::SegmentMemory::ReadRecord;

// Offsets from the module base, not addresses: they are passed to the layout helpers and the
// lookup as they stand, and the read log shows the global at MODULE + TABLE_GLOBAL. The same
// values serve every build the tests run.
constexpr std::uint64_t TABLE_GLOBAL = 0x5820778;
constexpr std::uint64_t TABLE_SWITCH = 0x5820e20;
// Used as the start of a range that must not be read.
constexpr std::uint64_t UNREADABLE = 0x7000;

// Folds the three possible results into one string: the address of the entry in hex, "none" for an
// empty optional, or the text of a refusal.
std::string outcome_of(const Ported<std::optional<std::uint64_t>>& result) {
    return outcome(result);
}

// A table at the global with `main_count` entries in its main array and `alt_count` in its alternative one.
struct LaidTable {
    // Addresses within the synthetic memory. `main` and `alt` are the first slots of their arrays,
    // so entry i lies at main + 8 * i or alt + 8 * i.
    std::uint64_t table = 0;
    std::uint64_t main = 0;
    std::uint64_t alt = 0;
};

// The two arrays are reached differently. The table holds the main array's begin and end itself at
// +0x60 and +0x68, while +0x80 points to a separate record with the alternative array's begin and
// end. The lengths are not stored; they follow from end minus begin, 8 bytes an entry.
LaidTable lay_out_table(ScoreMemory& m, std::uint64_t main_count, std::uint64_t alt_count, bool switched) {
    LaidTable laid;
    laid.table = m.object(0x90);
    // Both arrays get one spare slot that the stored end leaves out, so an index equal to the
    // count is out of bounds by the table's own data and not because the memory stops there.
    laid.main = m.object(8 * main_count + 8);
    laid.alt = m.object(8 * alt_count + 8);
    m.writer.write_u64(laid.table + 0x60, laid.main);
    m.writer.write_u64(laid.table + 0x68, laid.main + 8 * main_count);
    const std::uint64_t alt_record = m.object(0x10);
    m.writer.write_u64(alt_record, laid.alt);
    m.writer.write_u64(alt_record + 8, laid.alt + 8 * alt_count);
    m.writer.write_u64(laid.table + 0x80, alt_record);
    m.global_u64(TABLE_GLOBAL, laid.table);
    m.global_u8(TABLE_SWITCH, switched ? 1 : 0);
    return laid;
}

TEST(GlobalTableLookup, PicksTheMainOrTheAlternativeArray) {
    struct Case {
        const char* name;
        std::int32_t index;
        bool switched;
        const char* array; // "main", "alt" or "none"
    };
    // With 3 main and 5 alternative entries, index 3 misses the main array and is looked up in the
    // alternative one under the same index: the answer is alt + 24, not alt + 0. The switch case
    // uses index 1, which the main array also has, so it shows that the switch byte goes before
    // the main array's bounds.
    const Case cases[] = {
        {"first entry of the main array", 0, false, "main"},
        {"last entry of the main array", 2, false, "main"},
        {"the main array's length falls through to the alternative one", 3, false, "alt"},
        {"the last alternative entry", 4, false, "alt"},
        {"past both arrays", 5, false, "none"},
        {"the switch byte takes the alternative array", 1, true, "alt"},
        {"a negative index", -1, false, "none"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            ScoreMemory m(build);
            const LaidTable laid = lay_out_table(m, 3, 5, c.switched);
            const std::string array = c.array;
            // The lookup answers with the address of the slot, not with what the slot holds. The
            // negative index is a "none" case, so its cast to unsigned is not evaluated.
            const std::string expected =
                array == "main"  ? hex(laid.main + 8 * static_cast<std::uint64_t>(c.index))
                : array == "alt" ? hex(laid.alt + 8 * static_cast<std::uint64_t>(c.index))
                                 : "none";
            EXPECT_EQ(outcome_of(global_table_lookup(m.memory, MODULE, TABLE_GLOBAL, c.index)), expected)
                << c.name;
        }
    }
}

TEST(GlobalTableLookup, NegativeIndexAndNullTableReadOnlyTheGlobal) {
    // Two ways to get no entry: index -1 with a table present, and the valid index 1 with a null
    // table pointer.
    for (const bool null_table : {false, true}) {
        ScoreMemory m(Build::Reference);
        lay_out_table(m, 3, 5, false);
        if (null_table) m.global_u64(TABLE_GLOBAL, 0);
        // Drops whatever the layout may have logged, so that the comparison below sees the
        // lookup's reads alone.
        m.memory.clear_read_log();
        ASSERT_EQ(outcome_of(global_table_lookup(m.memory, MODULE, TABLE_GLOBAL, null_table ? 1 : -1)),
                  "none");
        // One 8-byte read of the global is expected even for the negative index. A read of the
        // switch byte or of the table's bounds would make the log longer and fail the test.
        const std::vector<Read> expected = {{MODULE + TABLE_GLOBAL, 8}};
        EXPECT_EQ(m.memory.read_log(), expected) << null_table;
    }
}

TEST(NationGroup, ByTheTwoMasksAnd379) {
    struct Case {
        std::uint32_t id;
        bool in;
    };
    // Besides members and gaps, the list tests the edges: 762 and 1649 lie just below the lowest
    // ids of their runs, 803 and 1659 just above the highest. 827 is 763 + 64, so a 64-bit shift
    // count that wraps would land on the bit of 763; the id must be checked for range before it is
    // used as a shift.
    const Case cases[] = {{379, true},  {378, false},  {762, false}, {763, true},  {764, false},
                          {765, true},  {769, true},   {776, true},  {788, true},  {795, true},
                          {796, true},  {801, false},  {802, true},  {803, false}, {1649, false},
                          {1650, true}, {1651, false}, {1652, true}, {1656, true}, {1657, false},
                          {1658, true}, {1659, false}, {827, false}};
    for (const Case& c : cases)
        EXPECT_EQ(in_nation_group(c.id), c.in) << c.id;
}

TEST(RecordTypeScore, TabulatedTypesAndTheRest) {
    // Types 3, 5 and 9 have scores of their own; the others listed here, 25 included, get 30000.
    // The message converts the type to int because a uint8_t would be printed as a character.
    const std::pair<std::uint8_t, std::int32_t> cases[] = {{2, 30000}, {3, 60000}, {4, 30000},  {5, 7500},
                                                           {6, 30000}, {9, 15000}, {10, 30000}, {25, 30000}};
    for (const auto& [type, score] : cases)
        EXPECT_EQ(record_type_score(type), score) << int{type};
}

constexpr std::uint64_t RECORD_TABLE = 0x4e9cb44;
constexpr std::uint64_t CASE_SKIP = 0x195e5c0;
constexpr std::uint64_t CASE_CLUB = 0x195e610;
constexpr std::uint64_t CASE_CONTINENT = 0x195e678;

// The record switch: types 3 and 4 skip, 5 and 6 match the club, 7 the continent, 8 an unknown target.
void lay_out_record_switch(ScoreMemory& m) {
    // Slot 0 belongs to type 3, so a type's slot is type - 3: type 5 takes slot 2 and matches the
    // club, type 8 takes slot 5. The last target is an address the ported switch does not know,
    // which lets a test check that it refuses instead of guessing a case.
    const std::vector<std::uint64_t> targets = {CASE_SKIP, CASE_SKIP,      CASE_CLUB,
                                                CASE_CLUB, CASE_CONTINENT, UNKNOWN_RVA};
    testkit::synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, RECORD_TABLE, targets);
}

struct ScoreCase {
    const char* name;
    // The targets are placeholders, since the objects get their addresses when a memory is built
    // for the case. Any number other than 1 and 2 stands for an unrelated club.
    std::vector<GameRecordLayout> records; // target 1: the club, 2: the continent
    const char* expected;
};

TEST(RecordListScore, FirstMatchingRecordDecides) {
    // A record that passes the filters and matches ends the walk: status 2 or 7 gives -60000
    // whatever the type's own score, and a for-record gives record_type_score, 7500 for type 5.
    // Status 3 decides nothing, so the type-6 record after it supplies the 30000. Type 2 gives 0
    // here although record_type_score has 30000 for it. An unknown switch target or an unresolved
    // link refuses, which must stay distinct from a score of 0.
    const ScoreCase cases[] = {
        {"no records", {}, "0"},
        {"status 1, type 5 toward the club", {{.target = 1, .type = 5}}, "7500"},
        {"status 7", {{.target = 1, .status = 7, .type = 5}}, "-60000"},
        {"status 2", {{.target = 1, .status = 2, .type = 6}}, "-60000"},
        {"another status goes on",
         {{.target = 1, .status = 3, .type = 5}, {.target = 1, .type = 6}},
         "30000"},
        {"byte +9 other than 1 is skipped", {{.target = 1, .byte_9 = 2, .type = 5}}, "0"},
        {"byte +0xa above 1 is skipped", {{.target = 1, .byte_a = 2, .type = 5}}, "0"},
        {"type 2 is skipped", {{.target = 1, .type = 2}}, "0"},
        {"type 26 is skipped", {{.target = 1, .type = 26}}, "0"},
        {"a skipping case", {{.target = 1, .type = 3}}, "0"},
        {"toward another club", {{.target = 3, .type = 5}}, "0"},
        {"the continent", {{.target = 2, .type = 7}}, "30000"},
        {"an unknown case target", {{.target = 1, .type = 8}}, "0x195e530 jump table: unexpected target"},
        {"an unresolved link",
         {{.target = 1, .type = 5, .link_state = 1}},
         "unresolved link (registry lookup not ported)"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const ScoreCase& c : cases) {
            ScoreMemory m(build);
            lay_out_record_switch(m);
            const std::uint64_t club = m.object(0x200);
            const std::uint64_t continent = m.object(0x100);
            const std::uint64_t stranger = m.object(0x200);
            std::vector<std::uint64_t> records;
            // Taken by value, so that replacing the placeholder leaves the shared case as it was
            // for the next build.
            for (GameRecordLayout record : c.records) {
                record.target = record.target == 1 ? club : record.target == 2 ? continent : stranger;
                records.push_back(testkit::synthetic::lay_out_game_record(m.writer, record));
            }
            const std::uint64_t object = m.object(0x100);
            // The object's field at +0xa0 is a pointer to the vector, not the vector itself.
            m.writer.write_u64(object + 0xa0, testkit::synthetic::lay_out_pointer_vector(m.writer, records));
            EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, continent)), c.expected)
                << c.name << " " << gate1_fixture::build_name(build);
        }
    }
}

TEST(RecordListScore, NullListNullRecordsAndBounds) {
    ScoreMemory m(Build::Reference);
    lay_out_record_switch(m);
    const std::uint64_t club = m.object(0x200);
    const std::uint64_t object = m.object(0x100);
    // Nothing has been written at object + 0xa0 yet, so this is the null list, which scores 0 and
    // does not refuse.
    EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, 0)), "0");

    const std::uint64_t record =
        testkit::synthetic::lay_out_game_record(m.writer, {.target = club, .type = 5});
    // The null pointer comes first, so the 7500 can be reached only if the walk steps over it to
    // the real record.
    const std::vector<std::uint64_t> with_null = {0, record};
    m.writer.write_u64(object + 0xa0, testkit::synthetic::lay_out_pointer_vector(m.writer, with_null));
    EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, 0)), "7500");

    const std::uint64_t odd = m.object(0x10);
    // The bounds are 4 bytes apart, which is not a whole number of 8-byte pointers.
    testkit::synthetic::write_vector_bounds(m.writer, odd, 0x201000, 0x201004);
    m.writer.write_u64(object + 0xa0, odd);
    EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, 0)), "record list bounds");
    // 800,008 bytes are 100,001 whole pointers, so this list is refused for its length and not for
    // its alignment.
    testkit::synthetic::write_vector_bounds(m.writer, odd, 0x201000, 0x201000 + 800'008);
    EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, 0)), "record list bounds");
}

// A link item of `type` to `target` (resolved).
std::uint64_t link_item(ScoreMemory& m, std::uint8_t type, std::uint64_t target, std::uint8_t state = 2) {
    return testkit::synthetic::lay_out_game_record(m.writer,
                                                   {.target = target, .type = type, .link_state = state});
}

TEST(PersonLinkedTo, TypeThreeLinksOnly) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t club = m.object(0x100);
    const std::uint64_t other = m.object(0x100);
    const std::uint64_t person = m.object(0x100);
    // The link list at person + 0xa8 is still null here, which counts as having no links.
    EXPECT_EQ(outcome(person_linked_to(m.memory, person, club)), "false");

    struct Case {
        const char* name;
        std::vector<std::uint64_t> items;
        const char* expected;
    };
    // The first hit is behind a link to another club, so the search must not stop at the first
    // type-3 link. The type is checked before the link is resolved: an unresolved type-4 link is
    // passed over with "false", while an unresolved type-3 link refuses, as its target could be
    // the club.
    const Case cases[] = {
        {"empty list", {}, "false"},
        {"type 3 to the club", {link_item(m, 3, other), link_item(m, 3, club)}, "true"},
        {"type 9 to the club", {link_item(m, 9, club)}, "false"},
        {"type 3, unresolved", {link_item(m, 3, club, 1)}, "unresolved link (registry lookup not ported)"},
        {"unresolved but another type", {link_item(m, 4, club, 1)}, "false"},
    };
    for (const Case& c : cases) {
        m.writer.write_u64(person + 0xa8, testkit::synthetic::lay_out_pointer_vector(m.writer, c.items));
        EXPECT_EQ(outcome(person_linked_to(m.memory, person, club)), c.expected) << c.name;
    }
    const std::uint64_t odd = m.object(0x10);
    // The end lies before the begin; taken as an unsigned length, the difference would be huge.
    testkit::synthetic::write_vector_bounds(m.writer, odd, 0x201008, 0x201000);
    m.writer.write_u64(person + 0xa8, odd);
    EXPECT_EQ(outcome(person_linked_to(m.memory, person, club)), "person links bounds");
}

TEST(ClubTeam0Competition, NeedsTheTeamsFieldAndCompetition) {
    struct Case {
        const char* name;
        bool team;
        std::uint64_t field_30;
        bool competition;
        bool answers;
    };
    // Each missing piece gives a successful but empty answer, not a refusal. The second and third
    // cases take away one of the two conditions at a time, so neither can stand in for the other.
    const Case cases[] = {
        {"no team", false, 0, false, false},
        {"team0 +0x30 null with a competition", true, 0, true, false},
        {"no competition", true, 1, false, false},
        {"both set", true, 1, true, true},
    };
    for (const Case& c : cases) {
        ScoreMemory m(Build::Reference);
        const std::uint64_t competition = c.competition ? m.object(0x200) : 0;
        std::vector<std::uint64_t> teams;
        std::uint64_t team = 0;
        if (c.team) {
            team = testkit::synthetic::lay_out_g1_team(m.writer, {.competition_50 = competition});
            // Written after the team is laid out, so the case decides this field whatever the
            // layout put there. The field only has to be non-null: a plain object that is no club
            // will do.
            m.writer.write_u64(team + 0x30, c.field_30 == 0 ? 0 : m.object(0x10));
            teams.push_back(team);
        }
        const std::uint64_t club = testkit::synthetic::lay_out_g1_club(m.writer, {.teams = teams});
        const auto answer = club_team0_competition(m.memory, club);
        // Two layers: the outer result says that the reads succeeded, the inner optional whether
        // there is a competition. Hence the double dereference further down.
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(answer->has_value(), c.answers) << c.name;
        if (c.answers) {
            EXPECT_EQ(**answer, (TeamCompetition{team, competition})) << c.name;
        }
    }
}

TEST(CollectRange, CopiesTheItemsOrDropsThemOnAFailedRead) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t begin = m.object(0x40);
    for (std::uint64_t i = 0; i < 4; ++i)
        m.writer.write_u64(begin + 8 * i, 0x100 + i);
    // The range is half-open and counted in items from `begin`: 1 to 4 reads the slots at +8, +16
    // and +24 and leaves out the item 0x100 at index 0.
    auto items = collect_range(m.memory, begin, 1, 4, "stage items");
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(*items, (std::vector<std::uint64_t>{0x101, 0x102, 0x103}));
    items = collect_range(m.memory, begin, 3, 3, "stage items");
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->empty());
    // A start above the end counts as empty and must not be taken as an unsigned count; the
    // unreadable address shows that no item is fetched.
    items = collect_range(m.memory, UNREADABLE, 5, 2, "stage items");
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->empty());
    // Two items at the heap's end, the third past it.
    const std::uint64_t last = score_fixture::HEAP + score_fixture::HEAP_SIZE - 16;
    m.writer.write_u64(last, 7);
    m.writer.write_u64(last + 8, 8);
    items = collect_range(m.memory, last, 0, 2, "stage items");
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(*items, (std::vector<std::uint64_t>{7, 8}));
    // The third item would start exactly at the heap's end. Its failed read discards the two items
    // already read, so a caller gets the whole range or an error bearing the label it passed in,
    // never a shortened list.
    items = collect_range(m.memory, last, 0, 3, "stage items");
    ASSERT_FALSE(items.has_value());
    EXPECT_EQ(items.error().text(), "stage items");
}

} // namespace
} // namespace tessary::interest27::native::shared_queries_test

namespace tessary::interest27::native::shared_queries_test {
namespace {

TEST(RecordScoreShare, HalvesPositiveAndDoublesTheRest) {
    // Halving drops the remainder, so 7 gives 3. INT32_MIN doubled is -2^32, whose low 32 bits are
    // 0; the expected 0 therefore calls for wrapping arithmetic, since signed overflow is
    // undefined in C++.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {7, 3}, {-7, -14}, {0, 0}, {7500, 3750}, {-60000, -120000}, {INT32_MIN, 0}, {INT32_MAX, 0x3fffffff}};
    for (const auto& [k, share] : cases)
        EXPECT_EQ(record_score_share(k), share) << k;
}

// The evaluated club (its first team in a competition, its nation's entry E at index 0 with its nation
// object and continent) and a person whose contract is with a team of his own club; his record list and
// links are the test's.
struct OwnClubGame : ScoreMemory {
    explicit OwnClubGame(Build build) : ScoreMemory(build) {
        lay_out_record_switch(*this);
        competition = object(0x200);
        const std::uint64_t team =
            testkit::synthetic::lay_out_g1_team(writer, {.competition_50 = competition});
        nation = object(0x200);
        entry = object(0x200);
        nation_object = object(0x200);
        continent = object(0x100);
        // The continent hangs at the end of a chain: club, nation, entry, nation object,
        // continent. Tests cut it at one link by writing a null there.
        writer.write_u64(nation + 0x108, entry);
        writer.write_u64(entry + 0x170, nation_object);
        writer.write_u64(nation_object + 0xf0, continent);
        club = testkit::synthetic::lay_out_g1_club(writer, {.id = 77, .teams = {team}, .nation_d8 = nation});
        // The club needs its team's address when it is laid out, so the team's pointer back to the
        // club can be written only afterwards.
        writer.write_u64(team + 0x30, club);

        own_nation = object(0x200);
        own_club = testkit::synthetic::lay_out_g1_club(writer, {.id = 78, .nation_d8 = own_nation});
        own_team = testkit::synthetic::lay_out_g1_team(writer, {.club = own_club});
        person = object(0x400);
        // Offsets in the person's inner part are counted from here. The 0x100 stored at table + 8
        // has to agree with it: person + 8 + 0x100 is base + 8, from which the contract lies at
        // +0x80 and the record list at +0xa0. Move one and the others must follow.
        base = person + 0x100;
        const std::uint64_t table = object(0x10);
        i32(table + 4, 0x200);
        i32(table + 8, 0x100);
        writer.write_u64(person + 8, table);
        const std::uint64_t contract = kind_object(0x88, score_fixture::PLAIN_CONTRACT, 0x40);
        writer.write_u64(contract + 0x18, own_team);
        writer.write_u64(base + 8 + 0x80, contract);
    }
    // The person's record list, which is his link list as well (P8 + 0xa0 is V + 0xa8): the records, and
    // when `linked` a type-3 link to the club (which the record switch skips).
    void records(const std::vector<GameRecordLayout>& layouts, bool linked = false) {
        std::vector<std::uint64_t> laid;
        for (GameRecordLayout record : layouts) {
            record.target = club;
            laid.push_back(testkit::synthetic::lay_out_game_record(writer, record));
        }
        if (linked) laid.push_back(link_item(*this, 3, club));
        writer.write_u64(base + 0xa8, testkit::synthetic::lay_out_pointer_vector(writer, laid));
    }
    EvalContext context() const { return {.person = person, .club = club, .module_base = MODULE}; }

    std::uint64_t competition = 0, nation = 0, entry = 0, nation_object = 0, continent = 0, club = 0;
    std::uint64_t own_nation = 0, own_club = 0, own_team = 0, person = 0, base = 0;
};

// No nation entry for the person's league: the term adds its share of the record score.
ScopedTeamClubNation no_league() {
    return ScopedTeamClubNation(
        [](const reader::MemorySource&, std::uint64_t, std::uint64_t) -> Ported<std::uint64_t> { return 0; });
}

TEST(OwnClubNation, AddsTheRecordShareForALinkedPerson) {
    struct Case {
        const char* name;
        std::vector<GameRecordLayout> records;
        std::int32_t score;
        const char* expected;
    };
    // The record score goes through record_score_share before it is added: 7500 is halved to 3750,
    // giving 1000 + 3750 = 4750; -60000 is doubled, giving 1000 - 120000 = -119000; 30000 is
    // halved, giving -5000 + 15000 = 10000. In the last case the score is already below -99999, so
    // the 3750 is not added.
    const Case cases[] = {
        {"a type-5 record for", {{.type = 5}}, 1000, "4750"},
        {"a record against", {{.status = 7, .type = 5}}, 1000, "-119000"},
        {"a type-6 record for", {{.type = 6}}, -5000, "10000"},
        {"a score below -99999 passes untouched", {{.type = 5}}, -100000, "-100000"},
    };
    for (Build build : gate1_fixture::BUILDS) {
        for (const Case& c : cases) {
            OwnClubGame g(build);
            g.records(c.records, true);
            // Not used by name, but it must live until the call below has returned.
            const auto league = no_league();
            EXPECT_EQ(outcome(own_club_nation(g.memory, g.context(), c.score)), c.expected) << c.name;
        }
    }
}

TEST(OwnClubNation, WithoutARecordScoreOnlyThePreviousClubCounts) {
    OwnClubGame g(Build::Reference);
    // No records and no link, so the record score is 0 and cannot hide an effect of the previous
    // club.
    g.records({});
    const auto league = no_league();
    // His previous club is not the evaluated one.
    EXPECT_EQ(outcome(own_club_nation(g.memory, g.context(), 1000)), "1000");
    // It is, and his team belongs to it: still the score.
    g.writer.write_u64(g.base + 0xe8, g.club);
    g.writer.write_u64(g.own_team + 0x30, g.club);
    EXPECT_EQ(outcome(own_club_nation(g.memory, g.context(), 1000)), "1000");
}

TEST(OwnClubNation, ANullNationObjectOfTheEntryRefuses) {
    OwnClubGame g(Build::Reference);
    g.records({{.type = 5}}, true);
    // Where the game itself would read through a null pointer there is no result to reproduce, so
    // the port refuses and names the spot. A null continent one step further on is an ordinary
    // case and leaves the score as it is.
    g.writer.write_u64(g.entry + 0x170, 0);
    EXPECT_EQ(outcome(own_club_nation(g.memory, g.context(), 0)),
              "natObj+0x170 null: the game dereferences it @0x3760c54");
    // Without a continent the score comes back.
    g.writer.write_u64(g.entry + 0x170, g.nation_object);
    g.writer.write_u64(g.nation_object + 0xf0, 0);
    EXPECT_EQ(outcome(own_club_nation(g.memory, g.context(), 5)), "5");
}

TEST(PersonLeagueNation, EarlyWaysOut) {
    OwnClubGame g(Build::Reference);
    // The exits are taken one after another on the same game, each set up so that the earlier ones
    // no longer apply. A score of -100000 comes back before anything else matters.
    EXPECT_EQ(outcome(person_league_nation(g.memory, g.context(), 3, 1, -100000)), "-100000");
    g.writer.write_u32(g.club + 0xc, 630);
    EXPECT_EQ(outcome(person_league_nation(g.memory, g.context(), 3, 1, 40)), "40");
    // Puts the fixture's id back; with 630 left in place the later calls would return 40 at once.
    g.writer.write_u32(g.club + 0xc, 77);
    // The person's own club lies in nation 133 and its finance record is of the restricted kind.
    g.writer.write_u32(g.own_nation + 0xc, 133);
    const std::uint64_t finance = g.object(0x40);
    g.writer.write_u8(finance + 0x34, 1);
    g.writer.write_u64(g.own_club + 0x150, finance);
    EXPECT_EQ(outcome(person_league_nation(g.memory, g.context(), 3, 1, 40)),
              "0xf9ff50 not ported (own club in nation 0x85)");
    g.writer.write_u8(finance + 0x34, 2);
    // Past that check the person's league nation is asked.
    const ScopedTeamClubNation league(
        [](const reader::MemorySource&, std::uint64_t, std::uint64_t) -> Ported<std::uint64_t> {
            // The refusal serves as a marker: its text can come out only if the evaluation got
            // past the finance check and asked for the league nation.
            return refuse("league asked");
        });
    EXPECT_EQ(outcome(person_league_nation(g.memory, g.context(), 3, 1, 40)), "league asked");
}

} // namespace
} // namespace tessary::interest27::native::shared_queries_test
