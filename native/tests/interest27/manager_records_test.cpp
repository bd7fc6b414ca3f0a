/*
 * Exercises the path from a person to the score a manager's record about him adds: an id is looked
 * up in an object table, a record is tested for being current, the first team's manager is
 * searched for such a record, and its flags are turned into a number. A second path reads a human
 * manager's attributes and adds terms that depend on the person's age. Builders write the objects
 * into a ScoreMemory and return their addresses, so a test can change single fields before the
 * call. Global addresses go through the build's translation, and most tests run over all builds
 * with fresh memory for each case. Results are compared as text, which lets values, empty answers
 * and refusal labels share one column.
 */
#include "interest27/native/manager_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "reader/memory.hpp"
#include "score_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::manager_records_test {
namespace {

using namespace score_fixture;
using gate1_fixture::build_name;
using gate1_fixture::BUILDS;

// The two class slots that the record search accepts. The builder below uses them by default, and
// a test replaces one at a time to see which check answers.
constexpr std::uint64_t MANAGER_SLOT_1A8 = 0xf6e340;
constexpr std::uint64_t MANAGER_SLOT_698 = 0xf706a0;

// A (begin, end) pair at `record` over the pointers, laid out elsewhere.
void write_pointers(ScoreMemory& m, std::uint64_t record, const std::vector<std::uint64_t>& pointers) {
    // The end is one past the last pointer, so three pointers give begin + 0x18 and an empty list
    // gives an end equal to begin.
    std::uint64_t begin = m.object(8 * pointers.size());
    for (std::size_t i = 0; i < pointers.size(); ++i)
        m.writer.write_u64(begin + 8 * i, pointers[i]);
    m.writer.write_u64(record, begin);
    m.writer.write_u64(record + 8, begin + 8 * pointers.size());
}

// An object table at the global `rva`: its main vector at +0x60 and the alternative one behind +0x80.
void lay_out_table(ScoreMemory& m, std::uint64_t rva, const std::vector<std::uint64_t>& main,
                   const std::vector<std::uint64_t>& alternative) {
    // A second call for the same global lays out a new table and redirects the global to it.
    // Addresses taken from the earlier table then no longer lead to what the lookup reads.
    std::uint64_t table = m.object(0x90);
    write_pointers(m, table + 0x60, main);
    std::uint64_t alt = m.object(0x10);
    write_pointers(m, alt, alternative);
    m.writer.write_u64(table + 0x80, alt);
    m.global_u64(rva, table);
}

// The same id indexes both vectors and isn't reduced by the length of the main one: id 4 is past
// the three main entries and gives alternative entry 4, 0x24, not entry 1. A null main entry
// counts as found, so id 2 gives 0x0 and doesn't fall through to 0x22.
TEST(ObjectTableEntry, LooksInTheMainVectorThenTheAlternativeOne) {
    struct Case {
        const char* name;
        // Written to the switch global. With 0 the main vector is asked first; with 1 it is passed
        // over even for an id that it holds.
        std::uint8_t alternative_only;
        std::int32_t id;
        std::string expected;
    };
    // Main: 0x10, 0x11, 0 (id 2 present as 0); alternative: 0x20 .. 0x24.
    const std::vector<Case> cases = {
        {"an id in the main vector", 0, 1, "0x11"},
        {"a null entry of the main vector", 0, 2, "0x0"},
        {"an id past the main vector", 0, 4, "0x24"},
        {"an id past both", 0, 5, "none"},
        {"a negative id", 0, -1, "none"},
        {"the switch set: the alternative vector only", 1, 1, "0x21"},
        {"the switch set, an id past the alternative vector", 7, 5, "none"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            lay_out_table(m, PERSON_TABLE_RVA, {0x10, 0x11, 0}, {0x20, 0x21, 0x22, 0x23, 0x24});
            m.global_u8(OBJECT_TABLE_SWITCH_RVA, c.alternative_only);
            EXPECT_EQ(outcome(object_table_entry(m.memory, MODULE, PERSON_TABLE_RVA, c.id)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(ObjectTableEntry, AnIdOnlyInTheMainVectorIsNotFoundWithTheSwitchSet) {
    ScoreMemory m(Build::Translated);
    lay_out_table(m, CLUB_TABLE_RVA, {0x10, 0x11, 0x12}, {0x20});
    EXPECT_EQ(outcome(object_table_entry(m.memory, MODULE, CLUB_TABLE_RVA, 2)), "0x12");
    // Id 2 is inside the main vector but past the single alternative entry, so it is lost as soon
    // as the switch is set.
    m.global_u8(OBJECT_TABLE_SWITCH_RVA, 1);
    EXPECT_EQ(outcome(object_table_entry(m.memory, MODULE, CLUB_TABLE_RVA, 2)), "none");
    // The switch is a global of its own and stays set when the table is replaced, so even id 0
    // meets only the empty alternative vector.
    lay_out_table(m, CLUB_TABLE_RVA, {0x10, 0x11, 0x12}, {});
    EXPECT_EQ(outcome(object_table_entry(m.memory, MODULE, CLUB_TABLE_RVA, 0)), "none");
}

TEST(ObjectTableEntry, ReadsInOrderAndRefusesWithLabels) {
    ScoreMemory m(Build::Translated);
    // Nothing has been written at the global yet, so reading it fails and the lookup refuses. A
    // global that can be read and holds null, as in the next step, is an ordinary "none".
    EXPECT_EQ(outcome(object_table_entry(m.memory, MODULE, PERSON_TABLE_RVA, 0)), "object table");
    m.global_u64(PERSON_TABLE_RVA, 0);
    EXPECT_EQ(outcome(object_table_entry(m.memory, MODULE, PERSON_TABLE_RVA, 0)), "none");
    lay_out_table(m, PERSON_TABLE_RVA, {0x10}, {});
    std::uint64_t table = *read_u64(m.memory, MODULE + m.rvas(PERSON_TABLE_RVA), "t");
    std::uint64_t begin = *read_u64(m.memory, table + 0x60, "b");
    // Drops the reads made by the layout checks above, so that the log holds the lookup's own
    // reads.
    m.memory.clear_read_log();
    ASSERT_EQ(outcome(object_table_entry(m.memory, MODULE, PERSON_TABLE_RVA, 0)), "0x10");
    std::vector<std::uint64_t> addresses;
    for (const auto& read : m.memory.read_log())
        addresses.push_back(read.address);
    // The order is part of the contract: the table pointer, the switch, both bounds, then the
    // entry. An id inside the main vector must not cause a read of the alternative pointer at
    // +0x80.
    EXPECT_EQ(addresses, (std::vector<std::uint64_t>{MODULE + m.rvas(PERSON_TABLE_RVA),
                                                     MODULE + m.rvas(OBJECT_TABLE_SWITCH_RVA), table + 0x60,
                                                     table + 0x68, begin}));
    // The bounds 0x10 and 0x18 describe one entry, (0x18 - 0x10) / 8 = 1. Id 0 passes the bounds
    // check and fails on reading the entry itself at 0x10.
    m.writer.write_u64(table + 0x60, 0x10);
    m.writer.write_u64(table + 0x68, 0x18);
    EXPECT_EQ(outcome(object_table_entry(m.memory, MODULE, PERSON_TABLE_RVA, 0)), "table entry");
    // Id 1 is past that one entry, so the lookup moves on to the alternative record, whose address
    // can't be read either. The label tells the two failures apart.
    m.writer.write_u64(table + 0x80, 0x10);
    EXPECT_EQ(outcome(object_table_entry(m.memory, MODULE, PERSON_TABLE_RVA, 1)), "table alt begin");
}

// A person about whom a manager keeps a record, as the record test reads him: the full object P (base at
// byte 8 of the table at +8, P + 0x100; sub-object at byte 4, past +8), his person-table entry (the
// sub-object, whose slots 0x508 and 0x680 lead back to P), the linked object at base + 0xf0 and his contract
// at base + 0x88; his own team (through base + 0x10) belongs to `club` as well.
struct RecordWorld {
    std::uint64_t club = 0;
    std::uint64_t person = 0;
    std::uint64_t entry = 0;
    std::uint64_t linked = 0;
    std::uint64_t contract = 0;
    // Holds the three ids and the date that the tests alter after the layout, at 0x1b8 to 0x1c0
    // and 0x1f0 to 0x1f2.
    std::uint64_t record = 0;
    StaffObject q;
};

// These ids are positions in the tables laid out below: person entry 3 is the sub-object and entry
// 4 leads to the linked object. Club entry 1 is the club, while 9 is past the end of that table
// and finds nothing. Moving an entry means changing its constant as well.
constexpr std::int32_t PERSON_ID = 3;
constexpr std::int32_t LINKED_ID = 4;
constexpr std::int32_t CLUB_ID = 1;
constexpr std::int32_t NO_CLUB_ID = 9;

// The defaults describe a current record: 200 - 150 = 50 days old and dated 50 days after the
// contract's start. Each test row changes one condition, plus whatever keeps the other conditions
// from deciding the result.
struct RecordSpec {
    std::uint64_t family = 0x166c0a0;             // slot 0x508
    std::uint64_t full = 0x166cb30;               // slot 0x680
    std::uint64_t contract_kind = PLAIN_CONTRACT; // 0: no contract
    std::uint16_t today_day = 200;
    std::uint16_t today_year = 2026;
    std::uint16_t record_day = 150;
    std::uint16_t record_year = 2026;
    std::uint16_t start_day = 100;
    std::uint16_t start_year = 2026;
};

RecordWorld lay_out_record_world(ScoreMemory& m, const RecordSpec& spec) {
    RecordWorld w;
    w.club = m.object(0x180);
    std::uint64_t team = m.object(0x60);
    m.writer.write_u64(team + 0x30, w.club);
    std::uint64_t block = m.object(0x600);
    w.person = block;
    const std::uint64_t base = block + 0x100;
    const std::int64_t vtordisp = 0x10;
    // The distance from the person to his sub-object depends on the class at slot 0x680. It has to
    // agree with the class chosen in the spec, or the way back from the table entry would miss the
    // person.
    const std::uint64_t distance = spec.full == 0x3b58210 ? 0x380 : 0x288;
    w.entry = w.person + distance + static_cast<std::uint64_t>(vtordisp);
    std::uint64_t vbtable = m.object(16);
    // Read from person + 8, this displacement must land on the entry. With distance 0x288 and
    // adjustment 0x10 the entry is person + 0x298, the value stored is 0x290, and person + 8 +
    // 0x290 is the entry again.
    m.i32(vbtable + 4, static_cast<std::int64_t>(w.entry - 8 - (w.person + 8)) + 8);
    m.i32(vbtable + 8, 0x100);
    m.writer.write_u64(w.person + 8, vbtable);
    m.writer.write_u64(w.entry, m.vtable({{0x508, spec.family}, {0x680, spec.full}}));
    // The adjustment sits in the four bytes before the sub-object. Going back subtracts it and
    // then the class distance: entry - 0x10 - 0x288 is the person.
    m.i32(w.entry - 4, vtordisp);
    w.linked = m.object(0x100);
    m.writer.write_u64(base + 0xf0, w.linked);
    // With kind 0 no pointer is written at base + 0x88. The start date then plays no part, and the
    // person's club has to come from his own team.
    if (spec.contract_kind != 0) {
        w.contract = m.kind_object(0x88, spec.contract_kind, 0xd0);
        m.writer.write_u64(w.contract + 0x18, team);
        m.writer.write_u16(w.contract + 0x44, spec.start_day);
        m.writer.write_u16(w.contract + 0x46, spec.start_year);
        m.writer.write_u64(base + 0x88, w.contract);
    }
    w.q = lay_out_staff(m, {.job_class = NO_JOB});
    // The own team names the same club as the contract's team, so removing the contract doesn't by
    // itself make the club check fail.
    m.writer.write_u64(w.q.own_team + 0x30, w.club);
    // The staff object is a separate allocation, so the displacement is taken from the address of
    // the base's own table pointer and kept signed.
    m.vbtable(base + 0x10, 4, static_cast<std::int64_t>(w.q.object - (base + 0x10)));

    // Entry 4 is the linked object plus 0xc0, not the pointer stored at base + 0xf0, so the
    // comparison has to allow for that offset. Entry 1 holds 0x7, which matches nothing in this
    // world, and entry 2 is null; tests use both for a wrong id.
    lay_out_table(m, PERSON_TABLE_RVA, {0, 0x7, 0, w.entry, w.linked + 0xc0}, {});
    lay_out_table(m, CLUB_TABLE_RVA, {0, w.club}, {});
    testkit::synthetic::write_game_today(m.writer, MODULE, m.rvas, {spec.today_day, spec.today_year});

    w.record = m.object(0x210);
    m.writer.write_u32(w.record + 0x1b8, LINKED_ID);
    m.writer.write_u32(w.record + 0x1bc, PERSON_ID);
    m.writer.write_u32(w.record + 0x1c0, CLUB_ID);
    m.writer.write_u16(w.record + 0x1f0, spec.record_day);
    m.writer.write_u16(w.record + 0x1f2, spec.record_year);
    return w;
}

// A record holds up to 89 days, and not before the contract's start. Over the year's end the days
// of the old year are added: day 10 against day 286 of 2025 is 10 + 365 - 286 = 89, and day 285
// gives 90. Only the low 9 bits of a day word count, so 110 | 0x200 is still day 110 and too old.
TEST(RecordIsCurrent, HoldsForEightyNineDaysAndFromTheContractsStart) {
    struct Case {
        const char* name;
        RecordSpec spec;
        std::string expected;
    };
    // Rows dated in 2025 also move the contract's start to 2025; otherwise the start of day 100 of
    // 2026 would come after the record and decide the result in place of its age. The start is
    // compared by year first, so day 300 of 2025 comes before day 150 of 2026.
    const std::vector<Case> cases = {
        {"50 days old", {}, "true"},
        {"89 days old", {.record_day = 111}, "true"},
        {"90 days old", {.record_day = 110}, "false"},
        {"89 days old over the year's end",
         {.today_day = 10, .record_day = 286, .record_year = 2025, .start_year = 2025},
         "true"},
        {"90 days old over the year's end",
         {.today_day = 10, .record_day = 285, .record_year = 2025, .start_year = 2025},
         "false"},
        {"today's day word above its low 9 bits", {.today_day = 200 | 0x600, .record_day = 111}, "true"},
        {"the record's day word above its low 9 bits", {.record_day = 110 | 0x200}, "false"},
        {"dated in a later year", {.record_day = 300, .record_year = 2027, .start_year = 2027}, "true"},
        {"dated on the contract's start day", {.record_day = 150, .start_day = 150}, "true"},
        {"dated a day before the contract's start", {.record_day = 149, .start_day = 150}, "false"},
        {"a contract starting a year later", {.start_year = 2027}, "false"},
        {"a contract starting a year earlier", {.start_day = 300, .start_year = 2025}, "true"},
        {"the second family", {.family = 0x3b57510, .full = 0x3b58210, .start_day = 180}, "false"},
        {"another class at slot 0x508", {.family = UNKNOWN_RVA}, "entry vt+0x508: untranscribed class"},
        {"another class at slot 0x680", {.full = UNKNOWN_RVA}, "entry vt+0x680: untranscribed class"},
        {"an unknown contract", {.contract_kind = UNKNOWN_RVA}, "contract vt+0x88: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            // Memory is built anew for each row, since a changed global or record would otherwise
            // carry over to the next.
            ScoreMemory m(build);
            RecordWorld w = lay_out_record_world(m, c.spec);
            EXPECT_EQ(outcome(record_is_current(m.memory, MODULE, w.record)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(RecordIsCurrent, ChecksThePersonClubAndLinkedObject) {
    struct Case {
        const char* name;
        RecordSpec spec;
        // Runs after the layout, when the addresses are known. It is left empty where the spec
        // alone sets up the case.
        std::function<void(ScoreMemory&, const RecordWorld&)> change;
        std::string expected;
    };
    // Two absent clubs count as equal, which is why the kind-2 and kind-3 rows hold with club id
    // 9. Those rows also start in 2027, which makes a plain contract fail, so the start date isn't
    // applied to these kinds.
    const std::vector<Case> cases = {
        {"as laid out", {}, {}, "true"},
        {"a person id without an entry",
         {},
         [](ScoreMemory& m, const RecordWorld& w) { m.writer.write_u32(w.record + 0x1bc, 2); },
         "false"},
        {"a record about another club",
         {},
         [](ScoreMemory& m, const RecordWorld& w) { m.writer.write_u32(w.record + 0x1c0, NO_CLUB_ID); },
         "false"},
        {"no linked object",
         {},
         [](ScoreMemory& m, const RecordWorld& w) { m.writer.write_u64(w.person + 0x100 + 0xf0, 0); },
         "false"},
        {"another linked object",
         {},
         [](ScoreMemory& m, const RecordWorld& w) { m.writer.write_u32(w.record + 0x1b8, 1); },
         "false"},
        // Without a contract the person's own team gives his club; a kind-2 contract sends him to his job,
        // which has none, and the record's club id has no entry either.
        {"no contract", {.contract_kind = 0, .start_year = 2027}, {}, "true"},
        {"a kind-2 contract and no club on either side",
         {.contract_kind = KIND_2_CONTRACT, .start_year = 2027},
         [](ScoreMemory& m, const RecordWorld& w) { m.writer.write_u32(w.record + 0x1c0, NO_CLUB_ID); },
         "true"},
        {"a kind-3 contract",
         {.contract_kind = KIND_3_CONTRACT, .start_year = 2027},
         [](ScoreMemory& m, const RecordWorld& w) { m.writer.write_u32(w.record + 0x1c0, NO_CLUB_ID); },
         "true"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            RecordWorld w = lay_out_record_world(m, c.spec);
            // Calling an empty std::function throws, so rows without a change must be passed over
            // here.
            if (c.change) c.change(m, w);
            EXPECT_EQ(outcome(record_is_current(m.memory, MODULE, w.record)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

// A club whose first team's manager M (class by slots 0x1a8 and 0x698) keeps `records` in his human
// object's club-team list.
struct ManagerClub {
    std::uint64_t club = 0;
    std::uint64_t team = 0;
    std::uint64_t manager = 0;
    std::uint64_t sub_object = 0;
    // The object whose pair at +0xf0 bounds the record list. Tests rewrite that pair to replace or
    // damage the list without building another manager.
    std::uint64_t holder = 0;
};

ManagerClub lay_out_manager_club(ScoreMemory& m, const std::vector<std::uint64_t>& records,
                                 std::uint64_t slot_1a8 = MANAGER_SLOT_1A8,
                                 std::uint64_t slot_698 = MANAGER_SLOT_698) {
    ManagerClub c;
    c.club = m.object(0x180);
    c.team = m.object(0x100);
    m.writer.write_u64(c.team + 0x30, c.club);
    // The club finds its first team through this vector, while the tests also pass the team as an
    // argument. The two can be made to disagree.
    write_pointers(m, c.club + 0x18, {c.team});
    std::uint64_t block = m.object(0x800);
    c.manager = block;
    c.sub_object = block + 0x500;
    m.vbtable(c.manager, 4, 0x500);
    m.writer.write_u64(c.sub_object, m.vtable({{0x1a8, slot_1a8}, {0x698, slot_698}}));
    // The adjustment here is negative: taking away -8 moves the address forward by 8.
    m.i32(c.sub_object - 4, -8);
    // Undoes the adjustment and then steps back 0x440, so the human object is at block + 0x500 + 8
    // - 0x440 = block + 0xc8. This must match what the code under test computes, or the list
    // pointer at human + 0x388 would be written where nobody reads it.
    std::uint64_t human = c.sub_object + 8 - 0x440;
    std::uint64_t area = m.object(0x1000);
    m.writer.write_u64(human + 0x388, area);
    c.holder = area + 0xbd8;
    write_pointers(m, c.holder + 0xf0, records);
    m.writer.write_u64(c.team + 0x80, c.manager);
    return c;
}

TEST(FirstTeamManagerRecord, FindsTheCurrentRecordAboutThePerson) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        ScoreMemory m(build);
        RecordWorld w = lay_out_record_world(m, {});
        std::uint64_t stale = m.object(0x210);
        m.writer.write_u32(stale + 0x1bc, PERSON_ID);
        m.writer.write_u16(stale + 0x1f0, 10); // 190 days old
        m.writer.write_u16(stale + 0x1f2, 2026);
        std::uint64_t about_other = m.object(0x210);
        m.writer.write_u32(about_other + 0x1bc, 1);
        // The wanted record comes last, so the search has to step over a null pointer, a record
        // about another person and an outdated one. Stopping at the first record about the person
        // would give "none".
        ManagerClub c = lay_out_manager_club(m, {0, about_other, stale, w.record});
        auto record = [&](std::uint64_t team) {
            return outcome(first_team_manager_record(m.memory, MODULE, w.person, team, c.club));
        };
        EXPECT_EQ(record(c.team), hex(w.record));
        // Each of these changes is undone before the next one, so that every "none" has a single
        // cause: first the team's byte at +0x2f, then its missing club, then a list with only the
        // outdated record.
        m.writer.write_u8(c.team + 0x2f, 1);
        EXPECT_EQ(record(c.team), "none");
        m.writer.write_u8(c.team + 0x2f, 0);
        m.writer.write_u64(c.team + 0x30, 0);
        EXPECT_EQ(record(c.team), "none");
        m.writer.write_u64(c.team + 0x30, c.club);
        write_pointers(m, c.holder + 0xf0, {stale});
        EXPECT_EQ(record(c.team), "none");
    }
}

TEST(FirstTeamManagerRecord, GivesNoneWithoutATeamManagerOrHumanObject) {
    ScoreMemory m(Build::Reference);
    RecordWorld w = lay_out_record_world(m, {});
    // No manager: no class check.
    ManagerClub unmanaged = lay_out_manager_club(m, {w.record}, UNKNOWN_RVA);
    // The class slot is one that would be refused if asked. Getting "none" shows that the null
    // manager is noticed before the class check.
    m.writer.write_u64(unmanaged.team + 0x80, 0);
    EXPECT_EQ(outcome(first_team_manager_record(m.memory, MODULE, w.person, unmanaged.team, unmanaged.club)),
              "none");
    // No teams, a null first team.
    ManagerClub teamless = lay_out_manager_club(m, {w.record});
    // The team argument is still valid here. The answer is "none" because the club's own vector
    // has no first team to compare it with.
    write_pointers(m, teamless.club + 0x18, {});
    EXPECT_EQ(outcome(first_team_manager_record(m.memory, MODULE, w.person, teamless.team, teamless.club)),
              "none");
    write_pointers(m, teamless.club + 0x18, {0});
    EXPECT_EQ(outcome(first_team_manager_record(m.memory, MODULE, w.person, teamless.team, teamless.club)),
              "none");
    // A manager whose adjusted sub-object is 0x440: his human object is null.
    m.memory.map(0, reader::Bytes(0x1000, 0));
    // The low page was mapped so that the small addresses below can be read. Without it the search
    // would stop on a failed read and never reach the null human object.
    ManagerClub low = lay_out_manager_club(m, {w.record});
    m.writer.write_u64(low.team + 0x80, 0x500);
    m.vbtable(0x500, 4, 0x460 - 0x500);
    m.writer.write_u64(0x460, m.vtable({{0x1a8, MANAGER_SLOT_1A8}, {0x698, MANAGER_SLOT_698}}));
    // The displacement leads from 0x500 to the sub-object at 0x460. Taking away the adjustment
    // 0x20 gives 0x440, and stepping back 0x440 gives exactly 0.
    m.i32(0x45c, 0x20);
    EXPECT_EQ(outcome(first_team_manager_record(m.memory, MODULE, w.person, low.team, low.club)), "none");
}

TEST(FirstTeamManagerRecord, RefusesUnknownManagersAndOddRecordLists) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(build_name(build));
        ScoreMemory m(build);
        RecordWorld w = lay_out_record_world(m, {});
        // Each manager has one unknown slot. The second keeps the accepted 0x1a8 slot, because
        // that check would otherwise answer before slot 0x698 mattered.
        ManagerClub first = lay_out_manager_club(m, {w.record}, UNKNOWN_RVA);
        EXPECT_EQ(outcome(first_team_manager_record(m.memory, MODULE, w.person, first.team, first.club)),
                  "manager vt+0x1a8: untranscribed class");
        ManagerClub second = lay_out_manager_club(m, {w.record}, MANAGER_SLOT_1A8, UNKNOWN_RVA);
        EXPECT_EQ(outcome(first_team_manager_record(m.memory, MODULE, w.person, second.team, second.club)),
                  "manager vt+0x698: untranscribed class");
    }
    ScoreMemory m(Build::Reference);
    RecordWorld w = lay_out_record_world(m, {});
    ManagerClub c = lay_out_manager_club(m, {});
    std::uint64_t begin = m.object(800'008);
    m.writer.write_u64(c.holder + 0xf0, begin);
    // 800'000 bytes are 100,000 pointers, the longest list accepted here, and it holds no record
    // to find. The loop below then tries one pointer more, a length that is no multiple of 8 and
    // an end before the beginning.
    m.writer.write_u64(c.holder + 0xf8, begin + 800'000);
    EXPECT_EQ(outcome(first_team_manager_record(m.memory, MODULE, w.person, c.team, c.club)), "none");
    for (std::uint64_t end : {begin + 800'008, begin + 4, begin - 8}) {
        m.writer.write_u64(c.holder + 0xf8, end);
        EXPECT_EQ(outcome(first_team_manager_record(m.memory, MODULE, w.person, c.team, c.club)),
                  "records bounds");
    }
}

// The game's constants of the record value: 0x4c643e0 0.5, 0x4c00150 1.5, 0x4c074f4 3, 0x4c2a5f0 0.25,
// 0x4d8e5d8 10, 0x4d8b628 100; the value switch 0x504681c leads cases 1 to 4 to its four terms.
constexpr std::uint64_t VALUE_TABLE = 0x504681c;
// The value function reads its factors and its jump table from game memory, so this has to run
// before any evaluation that reaches them.
void lay_out_value_constants(ScoreMemory& m) {
    const std::pair<std::uint64_t, float> constants[] = {{0x4c643e0, 0.5F},  {0x4c00150, 1.5F},
                                                         {0x4c074f4, 3.0F},  {0x4c2a5f0, 0.25F},
                                                         {0x4d8e5d8, 10.0F}, {0x4d8b628, 100.0F}};
    for (const auto& [rva, value] : constants)
        testkit::synthetic::write_global_f32(m.writer, MODULE, m.rvas, rva, value);
    testkit::synthetic::lay_out_g1_jump_table(
        m.writer, MODULE, m.rvas, VALUE_TABLE,
        std::vector<std::uint64_t>{0x37649c1, 0x3764a58, 0x3764a67, 0x3764a7b});
}

// Keeps three results apart: a refusal gives its label, an empty optional gives "nothing", and a
// number gives its digits. A computed 0 would therefore show as "0" and not as "nothing".
std::string value_text(const Ported<std::optional<std::int32_t>>& value) {
    if (!value) return std::string(value.error().text());
    return *value ? std::to_string(**value) : "nothing";
}

// With A = 1 the flags 0x100000, 0x80000 and 0x40000 come first; 0x200000 then halves c and
// 0x8000000 divides it by 20, both cut toward zero. Case 4 turns 200 into 10 and multiplies by 2,
// the whole part of 10 / 4, giving 20. The final factors apply to the first rules as well: -50
// times 100 is -5000. In the last row 30,000,000 times 100 doesn't fit 32 bits, and the x86
// conversion then gives the lowest int.
TEST(JumpTableFloatConstant, ValuesByTheRecordsFlags) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::uint8_t a;
        std::uint8_t b;
        std::int32_t c;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"-2c", 0x80000, 1, 0, 25, "-50"},
        {"-3c", 0x100000, 1, 0, 25, "-75"},
        {"-3c before -2c", 0x180000, 1, 0, 25, "-75"},
        {"c itself", 0x40000, 1, 0, 25, "25"},
        {"c of 0 gives nothing", 0x80000, 1, 0, 0, "nothing"},
        {"the first rule scaled at the end", 0x10080000, 1, 0, 25, "-5000"},
        {"the first rule wants A = 1", 0x80000, 0, 0, 25, "nothing"},
        {"the first rule before 0x200000", 0x280000, 1, 0, 25, "-50"},
        {"0x200000 scales c", 0x200000, 0, 0, 25, "12"},
        {"0x200000 truncates toward zero", 0x200000, 0, 0, -3, "-1"},
        {"0x200000 down to 0 gives nothing", 0x200000, 0, 0, 1, "nothing"},
        {"c / 20", 0x8000000, 0, 0, 39, "1"},
        {"c / 20 toward zero", 0x8000000, 0, 0, -39, "-1"},
        {"c / 20 of 0 gives nothing", 0x8000000, 0, 0, 19, "nothing"},
        {"none of the flags", 0x4000000, 1, 1, 400, "nothing"},
        {"case 1 doubles", 0x8000000, 1, 1, 40, "4"},
        {"case 2 times 1.5", 0x8000000, 1, 2, 40, "3"},
        {"case 3 times 3", 0x8000000, 1, 3, 40, "6"},
        {"case 4 times its quarter", 0x8000000, 1, 4, 200, "20"},
        {"no case for b = 5", 0x8000000, 1, 5, 40, "2"},
        {"no case for b = 0", 0x8000000, 1, 0, 40, "2"},
        {"no case for A = 0", 0x8000000, 0, 1, 40, "2"},
        {"0x20000000 times 10", 0x28000000, 0, 0, 40, "20"},
        {"0x10000000 times 100", 0x18000000, 0, 0, 40, "200"},
        {"the processor's rule out of range", 0x18000000, 0, 0, 600'000'000, "-2147483648"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            lay_out_value_constants(m);
            EXPECT_EQ(value_text(jump_table_float_constant(m.memory, MODULE, c.flags, c.a, c.b, c.c)),
                      c.expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(JumpTableFloatConstant, AnUnknownCaseRefuses) {
    for (Build build : BUILDS) {
        ScoreMemory m(build);
        lay_out_value_constants(m);
        // Rewrites the first target, which b = 1 selects, after the valid table is in place. An
        // unfamiliar target must refuse, since passing it over would give the plain 40 / 20 = 2 as
        // if no case applied.
        testkit::synthetic::lay_out_g1_jump_table(m.writer, MODULE, m.rvas, VALUE_TABLE,
                                                  std::vector<std::uint64_t>{0x3755203});
        EXPECT_EQ(value_text(jump_table_float_constant(m.memory, MODULE, 0x8000000, 1, 1, 40)),
                  "0x3764810 jump table: unexpected target")
            << build_name(build);
    }
}

// Uses the same world and the same limits as the other record test, but the labels name the person
// where that one names the entry. The two functions therefore need separate expectations even
// where their answers agree.
TEST(ManagerRecordCurrent, HoldsForEightyNineDaysAndFromTheContractsStart) {
    struct Case {
        const char* name;
        RecordSpec spec;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"50 days old", {}, "true"},
        {"89 days old", {.record_day = 111}, "true"},
        {"90 days old", {.record_day = 110}, "false"},
        {"90 days old over the year's end",
         {.today_day = 10, .record_day = 285, .record_year = 2025, .start_year = 2025},
         "false"},
        {"dated on the contract's start day", {.record_day = 150, .start_day = 150}, "true"},
        {"dated a day before the contract's start", {.record_day = 149, .start_day = 150}, "false"},
        {"a contract starting a year later", {.start_year = 2027}, "false"},
        {"a contract starting a year earlier", {.start_day = 300, .start_year = 2025}, "true"},
        {"no contract", {.contract_kind = 0, .start_year = 2027}, "true"},
        {"another class at slot 0x508", {.family = UNKNOWN_RVA}, "person vt+0x508: untranscribed class"},
        {"another class at slot 0x680", {.full = UNKNOWN_RVA}, "person vt+0x680: untranscribed class"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            RecordWorld w = lay_out_record_world(m, c.spec);
            EXPECT_EQ(outcome(manager_record_current(m.memory, MODULE, w.record)), c.expected)
                << c.name << ", " << build_name(build);
        }
    ScoreMemory m(Build::Reference);
    RecordWorld w = lay_out_record_world(m, {});
    // An id past the club table finds no club, while the person still has one, so the record
    // fails. The id is put back before the linked id is changed, so that the second failure comes
    // from the linked object alone.
    m.writer.write_u32(w.record + 0x1c0, NO_CLUB_ID);
    EXPECT_EQ(outcome(manager_record_current(m.memory, MODULE, w.record)), "false");
    m.writer.write_u32(w.record + 0x1c0, CLUB_ID);
    m.writer.write_u32(w.record + 0x1b8, 1);
    EXPECT_EQ(outcome(manager_record_current(m.memory, MODULE, w.record)), "false");
}

// The context of the manager terms over a record world and a manager club keeping `records`.
EvalContext terms_context(const RecordWorld& w, const ManagerClub& c, std::uint16_t flags = 0) {
    return EvalContext{.person = w.person, .club = c.club, .module_base = MODULE, .flags = flags};
}

// The value is added to the score: 25 times -2 turns 1000 into 950. The lower limit is inclusive,
// so -100000 is still evaluated and becomes -100050, while -100001 comes back as it was.
TEST(ManagerRecords, AddsTheValueOfTheCurrentRecord) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        std::int32_t s;
        std::uint32_t record_flags;
        std::string expected;
    };
    // The person's value at +0x260 is 25; the record's A is 1.
    const std::vector<Case> cases = {
        {"-2c", 0, 1000, 0x80000, "950"},
        {"nothing leaves s", 0, 1000, 0x4000000, "1000"},
        {"-100000 is evaluated", 0, -100000, 0x80000, "-100050"},
        {"below -100000", 0, -100001, 0x80000, "-100001"},
        {"flag 0x400", 0x400, 1000, 0x80000, "1000"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            ScoreMemory m(build);
            lay_out_value_constants(m);
            RecordWorld w = lay_out_record_world(m, {});
            // A is 1, which the flag 0x80000 needs to give a value, and b is 0, which selects no
            // case of the switch.
            testkit::synthetic::write_manager_record_flags(m.writer, w.record, c.record_flags, 1, 0);
            m.writer.write_u16(w.person + 0x260, 25);
            ManagerClub club = lay_out_manager_club(m, {w.record});
            EXPECT_EQ(outcome(manager_records(m.memory, terms_context(w, club, c.flags), c.s)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(ManagerRecords, ReadsNothingWithFlag0x400AndLeavesOtherManagers) {
    ScoreMemory m(Build::Translated);
    RecordWorld w = lay_out_record_world(m, {});
    ManagerClub club = lay_out_manager_club(m, {w.record});
    // Cleared after the layout so that an empty log proves the early return: flag 0x400 has to be
    // tested before any memory is touched.
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(manager_records(m.memory, terms_context(w, club, 0x400), 5)), "5");
    EXPECT_TRUE(m.memory.read_log().empty());

    // The slots 0xfd0190 and 0x5ff810 are known and leave the score as it is, whereas an unknown
    // slot refuses. A class that hasn't been examined must not pass for one without records.
    ManagerClub other_1a8 = lay_out_manager_club(m, {w.record}, 0xfd0190);
    EXPECT_EQ(outcome(manager_records(m.memory, terms_context(w, other_1a8), 5)), "5");
    ManagerClub other_698 = lay_out_manager_club(m, {w.record}, MANAGER_SLOT_1A8, 0x5ff810);
    EXPECT_EQ(outcome(manager_records(m.memory, terms_context(w, other_698), 5)), "5");
    ManagerClub unknown = lay_out_manager_club(m, {w.record}, UNKNOWN_RVA);
    EXPECT_EQ(outcome(manager_records(m.memory, terms_context(w, unknown), 5)),
              "manager vt+0x1a8: untranscribed class");
    ManagerClub empty = lay_out_manager_club(m, {});
    EXPECT_EQ(outcome(manager_records(m.memory, terms_context(w, empty), 5)), "5");
    std::uint64_t begin = m.object(16);
    m.writer.write_u64(empty.holder + 0xf0, begin);
    // Four bytes are no whole pointer, so the list is refused. With equal bounds, as just before,
    // the score simply comes back.
    m.writer.write_u64(empty.holder + 0xf8, begin + 4);
    EXPECT_EQ(outcome(manager_records(m.memory, terms_context(w, empty), 5)), "manager records bounds");
}

TEST(ManagerRecords, AManagerAt0x440HasNoHumanObject) {
    ScoreMemory m(Build::Reference);
    RecordWorld w = lay_out_record_world(m, {});
    m.memory.map(0, reader::Bytes(0x1000, 0));
    ManagerClub low = lay_out_manager_club(m, {w.record});
    m.writer.write_u64(low.team + 0x80, 0x500);
    m.vbtable(0x500, 4, 0x460 - 0x500);
    // Slot 0x6a0 has the value of a human manager here, so the attribute lookup gets past the
    // class check and finds the human object null: 0x460 - 0x20 - 0x440 = 0.
    m.writer.write_u64(0x460,
                       m.vtable({{0x1a8, MANAGER_SLOT_1A8}, {0x698, MANAGER_SLOT_698}, {0x6a0, 0xf706b0}}));
    m.i32(0x45c, 0x20);
    EXPECT_EQ(outcome(manager_records(m.memory, terms_context(w, low), 5)), "5");
    const std::uint64_t service = m.kind_object(0xa0, 0x389ece0);
    m.global_u64(0x581f308, service);
    // The same manager that leaves the record score alone makes the attribute lookup refuse,
    // because a null human object leads to the branch that isn't ported.
    EXPECT_EQ(outcome(human_attribute(m.memory, MODULE, 0x500, 22)),
              "0x389ece0 non-human attribute branch not ported");
}

// A first-team manager with a human object and attributes, the attribute service, and a person (C) whose
// slot 0x348 is known, born on day 50 of 2026 - `age`.
struct AttributeGame : ScoreMemory {
    AttributeGame(Build build, std::uint16_t age, testkit::synthetic::G1ManagerLayout layout = {})
        : ScoreMemory(build) {
        // The order matters: the items need the manager, the team takes the manager's address and
        // the club takes the team's.
        manager = testkit::synthetic::lay_out_g1_manager(writer, MODULE, rvas, layout);
        data = testkit::synthetic::lay_out_human_manager_items(writer, manager, {});
        const std::uint64_t team =
            testkit::synthetic::lay_out_g1_team(writer, {.id = 8, .manager = manager.manager});
        club = testkit::synthetic::lay_out_g1_club(writer, {.id = 5, .teams = {team}});
        // The birthday on day 50 lies before the context's day 100, so the person has fully
        // reached `age` in 2026. A context day before 50 would make him a year younger.
        person = testkit::synthetic::lay_out_g1_person(writer, MODULE, rvas,
                                                       {.birth_day = 50,
                                                        .birth_year = static_cast<std::uint16_t>(2026 - age),
                                                        .full_object_slots = {{0x348, 0x1669020}}});
        global_u64(0x581f308, kind_object(0xa0, 0x389ece0));
    }
    // Writes through `data`, so it works only once the constructor has laid out the manager's
    // items.
    void attribute(std::uint32_t index, std::uint16_t value) {
        testkit::synthetic::write_human_attribute(writer, data, index, value);
    }
    EvalContext context() const {
        return EvalContext{
            .person = person.person, .club = club, .module_base = MODULE, .day = 100, .year = 2026};
    }
    testkit::synthetic::G1Manager manager;
    std::uint64_t data = 0;
    std::uint64_t club = 0;
    testkit::synthetic::G1Person person;
};

TEST(HumanAttribute, ReadsTheHumansAttributeOrRefuses) {
    struct Case {
        const char* name;
        testkit::synthetic::G1ManagerLayout layout;
        std::uint64_t service_slot;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a human manager", {}, 0x389ece0, "812"},
        {"a non-human manager",
         {.slot_6a0 = 0x5ff820},
         0x389ece0,
         "0x389ece0 non-human attribute branch not ported"},
        {"another manager class",
         {.slot_6a0 = UNKNOWN_RVA},
         0x389ece0,
         "manager vt+0x6a0: untranscribed class"},
        {"another attribute service", {}, UNKNOWN_RVA, "G 0x581f308 vt+0xa0"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            AttributeGame m(build, 20, c.layout);
            m.attribute(22, 812);
            // Replaces the service that the constructor installed, so each row decides which
            // service class the lookup meets.
            m.global_u64(0x581f308, m.kind_object(0xa0, c.service_slot));
            EXPECT_EQ(outcome(human_attribute(m.memory, MODULE, m.manager.manager, 22)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

// The weighted term needs a22 of at least 700: 760 gives g = 26, and 3 times 26 adds 78. The other
// term needs a39 of at least 700, the manager's byte of at least 73 and the person's byte of at
// least 15, and then 900 adds 400. Unlike the record term, a score of exactly -100000 comes back
// here, while -99999 becomes -99921.
TEST(ClubTeamsManager, AttributeTermsByAge) {
    struct Case {
        const char* name;
        std::uint16_t age;
        // Compared as signed, so 0x80 counts as -128 and fails the lower limit of 15. The same
        // holds for a22, where 0x8000 is a negative word.
        std::uint8_t c_150;
        std::uint16_t a39;
        std::uint8_t manager_2b;
        std::uint16_t a22;
        std::uint8_t weight_51;
        std::int32_t s;
        std::string expected;
    };
    // g = (a22 - 500) / 10.
    const std::vector<Case> cases = {
        {"young: w times g", 20, 0, 0, 0, 760, 3, 1000, "1078"},
        {"a22 below 700", 20, 0, 0, 0, 699, 3, 1000, "1000"},
        {"a39 added", 20, 15, 900, 73, 699, 3, 1000, "1400"},
        {"a39 below 700", 20, 15, 699, 73, 699, 3, 1000, "1000"},
        {"the manager's byte below 73", 20, 15, 900, 72, 699, 3, 1000, "1000"},
        {"C +0x150 below 15", 20, 14, 900, 73, 699, 3, 1000, "1000"},
        {"C +0x150 negative", 20, 0x80, 900, 73, 699, 3, 1000, "1000"},
        {"a22 taken as signed", 20, 0, 0, 0, 0x8000, 3, 1000, "1000"},
        {"-100000 comes back", 20, 0, 0, 0, 760, 3, -100000, "-100000"},
        {"-99999 is evaluated", 20, 0, 0, 0, 760, 3, -99999, "-99921"},
    };
    for (Build build : BUILDS)
        for (const Case& c : cases) {
            AttributeGame m(build, c.age);
            m.writer.write_u8(m.person.person + 0x150, c.c_150);
            m.attribute(39, c.a39);
            m.attribute(22, c.a22);
            m.writer.write_u8(m.manager.manager + 0x2b, c.manager_2b);
            // The weight lies in a virtual base, so its address is resolved through the person's
            // table and not taken as a fixed offset.
            const std::uint64_t v = *virtual_base(m.memory, m.person.person, 8, 8, "v");
            m.writer.write_u8(v + 0x51, c.weight_51);
            EXPECT_EQ(outcome(club_teams_manager(m.memory, m.context(), c.s)), c.expected)
                << c.name << ", " << build_name(build);
        }
}

TEST(ClubTeamsManager, AnOlderPersonWithAFifthArgumentAbove7KeepsTheScore) {
    for (Build build : BUILDS) {
        AttributeGame m(build, 30);
        m.attribute(22, 760);
        EvalContext context = m.context();
        // With 8 the score comes back although a22 = 760 would add to it for a young person. With
        // 7 the code goes on to ask for the person's class, and the refusal shows that the limit
        // lies between the two.
        context.fifth_argument() = 8;
        EXPECT_EQ(outcome(club_teams_manager(m.memory, context, 1000)), "1000") << build_name(build);
        // With 7 the person's slot 0x5a0 is asked through his +0x10 base; this person's class is not known.
        context.fifth_argument() = 7;
        EXPECT_EQ(outcome(club_teams_manager(m.memory, context, 1000)),
                  "person vt+0x5a0: untranscribed class")
            << build_name(build);
    }
}

} // namespace
} // namespace tessary::interest27::native::manager_records_test
