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

constexpr std::uint64_t TABLE_GLOBAL = 0x5820778;
constexpr std::uint64_t TABLE_SWITCH = 0x5820e20;
constexpr std::uint64_t UNREADABLE = 0x7000;

std::string outcome_of(const Ported<std::optional<std::uint64_t>>& result) {
    return outcome(result);
}

// A table at the global with `main_count` entries in its main array and `alt_count` in its alternative one.
struct LaidTable {
    std::uint64_t table = 0;
    std::uint64_t main = 0;
    std::uint64_t alt = 0;
};

LaidTable lay_out_table(ScoreMemory& m, std::uint64_t main_count, std::uint64_t alt_count, bool switched) {
    LaidTable laid;
    laid.table = m.object(0x90);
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
            const std::string expected = array == "main"  ? hex(laid.main + 8 * static_cast<std::uint64_t>(c.index))
                                         : array == "alt" ? hex(laid.alt + 8 * static_cast<std::uint64_t>(c.index))
                                                          : "none";
            EXPECT_EQ(outcome_of(global_table_lookup(m.memory, MODULE, TABLE_GLOBAL, c.index)), expected) << c.name;
        }
    }
}

TEST(GlobalTableLookup, NegativeIndexAndNullTableReadOnlyTheGlobal) {
    for (const bool null_table : {false, true}) {
        ScoreMemory m(Build::Reference);
        lay_out_table(m, 3, 5, false);
        if (null_table) m.global_u64(TABLE_GLOBAL, 0);
        m.memory.clear_read_log();
        ASSERT_EQ(outcome_of(global_table_lookup(m.memory, MODULE, TABLE_GLOBAL, null_table ? 1 : -1)), "none");
        const std::vector<Read> expected = {{MODULE + TABLE_GLOBAL, 8}};
        EXPECT_EQ(m.memory.read_log(), expected) << null_table;
    }
}

TEST(NationGroup, ByTheTwoMasksAnd379) {
    struct Case {
        std::uint32_t id;
        bool in;
    };
    const Case cases[] = {{379, true},   {378, false},  {762, false},  {763, true},   {764, false},
                          {765, true},   {769, true},   {776, true},   {788, true},   {795, true},
                          {796, true},   {801, false},  {802, true},   {803, false},  {1649, false},
                          {1650, true},  {1651, false}, {1652, true},  {1656, true},  {1657, false},
                          {1658, true},  {1659, false}, {827, false}};
    for (const Case& c : cases) EXPECT_EQ(in_nation_group(c.id), c.in) << c.id;
}

TEST(RecordTypeScore, TabulatedTypesAndTheRest) {
    const std::pair<std::uint8_t, std::int32_t> cases[] = {{2, 30000}, {3, 60000}, {4, 30000}, {5, 7500},
                                                           {6, 30000}, {9, 15000}, {10, 30000}, {25, 30000}};
    for (const auto& [type, score] : cases) EXPECT_EQ(record_type_score(type), score) << int{type};
}

constexpr std::uint64_t RECORD_TABLE = 0x4e9cb44;
constexpr std::uint64_t CASE_SKIP = 0x195e5c0;
constexpr std::uint64_t CASE_CLUB = 0x195e610;
constexpr std::uint64_t CASE_CONTINENT = 0x195e678;

// The record switch: types 3 and 4 skip, 5 and 6 match the club, 7 the continent, 8 an unknown target.
void lay_out_record_switch(ScoreMemory& m) {
    const std::vector<std::uint64_t> targets = {CASE_SKIP,      CASE_SKIP,  CASE_CLUB, CASE_CLUB,
                                                CASE_CONTINENT, UNKNOWN_RVA};
    testkit::synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, RECORD_TABLE, targets);
}

struct ScoreCase {
    const char* name;
    std::vector<GameRecordLayout> records; // target 1: the club, 2: the continent
    const char* expected;
};

TEST(RecordListScore, FirstMatchingRecordDecides) {
    const ScoreCase cases[] = {
        {"no records", {}, "0"},
        {"status 1, type 5 toward the club", {{.target = 1, .type = 5}}, "7500"},
        {"status 7", {{.target = 1, .status = 7, .type = 5}}, "-60000"},
        {"status 2", {{.target = 1, .status = 2, .type = 6}}, "-60000"},
        {"another status goes on", {{.target = 1, .status = 3, .type = 5}, {.target = 1, .type = 6}}, "30000"},
        {"byte +9 other than 1 is skipped", {{.target = 1, .byte_9 = 2, .type = 5}}, "0"},
        {"byte +0xa above 1 is skipped", {{.target = 1, .byte_a = 2, .type = 5}}, "0"},
        {"type 2 is skipped", {{.target = 1, .type = 2}}, "0"},
        {"type 26 is skipped", {{.target = 1, .type = 26}}, "0"},
        {"a skipping case", {{.target = 1, .type = 3}}, "0"},
        {"toward another club", {{.target = 3, .type = 5}}, "0"},
        {"the continent", {{.target = 2, .type = 7}}, "30000"},
        {"an unknown case target", {{.target = 1, .type = 8}}, "0x195e530 jump table: unexpected target"},
        {"an unresolved link", {{.target = 1, .type = 5, .link_state = 1}},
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
            for (GameRecordLayout record : c.records) {
                record.target = record.target == 1 ? club : record.target == 2 ? continent : stranger;
                records.push_back(testkit::synthetic::lay_out_game_record(m.writer, record));
            }
            const std::uint64_t object = m.object(0x100);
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
    EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, 0)), "0");

    const std::uint64_t record = testkit::synthetic::lay_out_game_record(m.writer, {.target = club, .type = 5});
    const std::vector<std::uint64_t> with_null = {0, record};
    m.writer.write_u64(object + 0xa0, testkit::synthetic::lay_out_pointer_vector(m.writer, with_null));
    EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, 0)), "7500");

    const std::uint64_t odd = m.object(0x10);
    testkit::synthetic::write_vector_bounds(m.writer, odd, 0x201000, 0x201004);
    m.writer.write_u64(object + 0xa0, odd);
    EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, 0)), "record list bounds");
    testkit::synthetic::write_vector_bounds(m.writer, odd, 0x201000, 0x201000 + 800'008);
    EXPECT_EQ(outcome(record_list_score(m.memory, MODULE, object, club, 0, 0, 0)), "record list bounds");
}

// A link item of `type` to `target` (resolved).
std::uint64_t link_item(ScoreMemory& m, std::uint8_t type, std::uint64_t target, std::uint8_t state = 2) {
    return testkit::synthetic::lay_out_game_record(m.writer, {.target = target, .type = type, .link_state = state});
}

TEST(PersonLinkedTo, TypeThreeLinksOnly) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t club = m.object(0x100);
    const std::uint64_t other = m.object(0x100);
    const std::uint64_t person = m.object(0x100);
    EXPECT_EQ(outcome(person_linked_to(m.memory, person, club)), "false");

    struct Case {
        const char* name;
        std::vector<std::uint64_t> items;
        const char* expected;
    };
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
            m.writer.write_u64(team + 0x30, c.field_30 == 0 ? 0 : m.object(0x10));
            teams.push_back(team);
        }
        const std::uint64_t club = testkit::synthetic::lay_out_g1_club(m.writer, {.teams = teams});
        const auto answer = club_team0_competition(m.memory, club);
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
    for (std::uint64_t i = 0; i < 4; ++i) m.writer.write_u64(begin + 8 * i, 0x100 + i);
    auto items = collect_range(m.memory, begin, 1, 4, "stage items");
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(*items, (std::vector<std::uint64_t>{0x101, 0x102, 0x103}));
    items = collect_range(m.memory, begin, 3, 3, "stage items");
    ASSERT_TRUE(items.has_value());
    EXPECT_TRUE(items->empty());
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
    items = collect_range(m.memory, last, 0, 3, "stage items");
    ASSERT_FALSE(items.has_value());
    EXPECT_EQ(items.error().text(), "stage items");
}

} // namespace
} // namespace tessary::interest27::native::shared_queries_test
