// Gate 1's object calls against the game functions they stand for: the function a slot holds, run by the
// interpreter on the same memory, gives what the port gives, in the reference build and in a translated
// one. Where the port knows no implementation, the slot's target runs into no code and gives nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assembled_routines.hpp"
#include "gate1_twin_fixture.hpp"
#include "interest27/native/gate1_clauses.hpp"
#include "interest27/native/gate1_objects.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::interest27::native::gate1_twins_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::BUILDS;
using gate1_twin_fixture::MODULE;
using gate1_twin_fixture::of_port;
using gate1_twin_fixture::Outcome;
using gate1_twin_fixture::run_twin;
using testkit::SegmentMemory;

// Where the date roll's twin goes: module code no other twin uses.
constexpr std::uint64_t DATE_ROLL_RVA = 0x1000;
// A function no twin stands for.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

// The base class has already placed the twins and installed the build's profile, so a port and a
// run in the same test see one memory and one set of module addresses.
class Gate1Twins : public gate1_twin_fixture::Gate1TwinTest {
protected:
    // One test lays out six person cases times seven list cases, 42 persons, in this one heap, so
    // new cases draw on the same 0x40000 bytes.
    Gate1Twins() : Gate1TwinTest(0x40000) {}

    // The function in the object's slot, run on this memory with the object in rcx and `second` in rdx.
    Outcome run_slot(std::uint64_t object, std::uint64_t slot, std::uint64_t second = 0) {
        // Both reads are dereferenced unchecked: the object needs a readable table and slot even
        // when the target is unknown. Only the target itself may have no code behind it, which
        // run_twin then reports as an outcome without a value.
        const std::uint64_t table = *read_u64(memory_, object, "table");
        const std::uint64_t target = *read_u64(memory_, table + slot, "slot");
        return run_twin(memory_, target, {object, second});
    }
};

// One person layout to try. The map goes from a slot's byte offset in the function table to the
// function put there; an empty map leaves the layout with the targets it normally has.
struct PersonCase {
    const char* name;
    PersonClass layout;
    std::int32_t vtordisp;
    std::map<std::uint64_t, std::uint64_t> slots; // over the layout's own
};

// The first four cases keep the layout's own functions and vary only the layout and its vtordisp,
// zero, positive and negative, so the walk from sub-object to full object is tried in both
// directions.
const std::vector<PersonCase>& person_cases() {
    static const std::vector<PersonCase> cases = {
        {"A", PersonClass::A, 0, {}},
        {"A, vtordisp 0x18", PersonClass::A, 0x18, {}},
        {"B", PersonClass::B, 0, {}},
        {"B, vtordisp -0x20", PersonClass::B, -0x20, {}},
        // Targets no twin stands for: an unknown function, and implementations of other slots (some beside
        // a twin in the same page).
        {"A, unknown classes",
         PersonClass::A,
         0,
         {{0x1c8, UNKNOWN_RVA},
          {0x228, 0x166cb30},
          {0x2c0, 0x166b630},
          {0x2c8, 0x3b58210},
          {0x3c0, UNKNOWN_RVA},
          {0x670, 0x166cad0}}},
        {"B, unknown classes",
         PersonClass::B,
         0x8,
         {{0x1c8, 0x3b56890},
          {0x228, UNKNOWN_RVA},
          {0x2c0, 0x166b9c0},
          {0x2c8, 0x3b581b0},
          {0x3c0, 0x3b56c00},
          {0x670, 0x3b58210}}},
    };
    return cases;
}

// The player lists a person may hold: the (begin, end) record, or 0.
struct ListCase {
    // The record is made by a function and not stored as an address, because the static table
    // outlives a single test while each test has its own memory and writer.
    const char* name;
    std::function<std::uint64_t(GameWriter&)> lay_out;
};

const std::vector<ListCase>& list_cases() {
    static const std::vector<ListCase> cases = {
        {"no list", [](GameWriter&) { return std::uint64_t{0}; }},
        {"empty", [](GameWriter& w) { return lay_out_player_list(w, {}); }},
        {"three entries",
         [](GameWriter& w) {
             // Three entries make indexes 0 and 2 the first and last valid ones; value, kind and
             // flag differ so that a read from the wrong entry or field gives another number.
             const G1ListEntry entries[] = {{.value = 1}, {.value = 2, .kind = 2}, {.value = 3, .flag = 88}};
             return lay_out_player_list(w, entries);
         }},
        {"1,000,000 entries",
         [](GameWriter& w) {
             // 16,000,000 bytes at 16 per entry make exactly 1,000,000 entries. The range starts
             // at 0x300000000, beyond the heap at 0x200000000, so only the bounds are written and
             // no entries.
             std::uint64_t record = w.allocate(16);
             write_vector_bounds(w, record, 0x300000000, 0x300000000 + 16'000'000);
             return record;
         }},
        {"1,000,001 entries",
         [](GameWriter& w) {
             // Sixteen bytes more than the case before, so 1,000,001 entries: the two cases sit on
             // either side of a limit of one million.
             std::uint64_t record = w.allocate(16);
             write_vector_bounds(w, record, 0x300000000, 0x300000000 + 16'000'016);
             return record;
         }},
        {"end below begin",
         [](GameWriter& w) {
             // The end lies 0x100 below the begin, so the difference is negative when signed and
             // huge when unsigned; port and twin have to treat it alike.
             std::uint64_t record = w.allocate(16);
             write_vector_bounds(w, record, 0x300000100, 0x300000000);
             return record;
         }},
        {"a span of 24 bytes",
         [](GameWriter& w) {
             // 0x18 bytes are one and a half entries of 16, so the division into entries leaves a
             // remainder of 8.
             std::uint64_t record = w.allocate(16);
             write_vector_bounds(w, record, 0x300000000, 0x300000018);
             return record;
         }},
    };
    return cases;
}

// No expected values are listed: the port's result picks the check. If it answers, the run must
// give the same number; if it refuses, the run must give nothing, so refusing a function that has
// a twin fails as well.
TEST_P(Gate1Twins, PersonSlotsGiveWhatTheGamesImplementationGives) {
    const std::uint64_t module = MODULE;
    for (const PersonCase& person_case : person_cases()) {
        for (const ListCase& list : list_cases()) {
            const std::string what = std::string(person_case.name) + ", " + list.name;
            const std::uint64_t club_object = lay_out_object(writer_, 0x20, 0, 41);
            // The contract and the team are plain, distinct numbers and not objects laid out here,
            // so a port that took one field for the other would show up as an unequal value.
            const G1Person person = lay_out_g1_person(writer_, module, rvas_,
                                                      {.layout = person_case.layout,
                                                       .vtordisp = person_case.vtordisp,
                                                       .slots = person_case.slots,
                                                       .slot_1c8_object = club_object,
                                                       .player_list = list.lay_out(writer_),
                                                       .contract = 0xc0a7ac7,
                                                       .team = 0x7ea3});
            // Ports and runs both start from the sub-object, whose table holds the slots, and not
            // from the full person object.
            const std::uint64_t s = person.sub_object;
            expect_same(of_port(g1_person_slot_1c8(memory_, s, module)), run_slot(s, 0x1c8),
                        what + ", 0x1c8");
            expect_same(of_port(g1_person_team(memory_, s, module)), run_slot(s, 0x228), what + ", 0x228");
            expect_same(of_port(g1_player_list_count(memory_, s, module)), run_slot(s, 0x2c8),
                        what + ", 0x2c8");
            expect_same(of_port(g1_person_contract(memory_, s, module)), run_slot(s, 0x3c0),
                        what + ", 0x3c0");
            expect_same(of_port(g1_person_vbase2(memory_, s, module)), run_slot(s, 0x670), what + ", 0x670");
            // With three entries, 5000 is past the end; with the million-entry bounds it is inside
            // the count but points at entries that were not laid out. The index goes to the run as
            // its second argument.
            for (std::uint64_t index : {0, 2, 5000}) {
                expect_same(of_port(g1_player_list_entry(memory_, s, module, index)),
                            run_slot(s, 0x2c0, index), what + ", 0x2c0 #" + std::to_string(index));
            }
        }
    }
}

// Each family has one slot and one port, tried on functions that have twins and on others. For
// example 0x1d3b2e0 answers 62, while 0x1d3b2f0, sixteen bytes on in the same page, traps.
TEST_P(Gate1Twins, KindFunctionsGiveTheirConstants) {
    struct KindCase {
        const char* family;
        std::uint64_t slot;
        std::vector<std::uint64_t> targets;
        std::function<Ported<std::uint8_t>(const reader::MemorySource&, std::uint64_t, std::uint64_t)> port;
    };
    const std::vector<KindCase> cases = {
        {"history",
         0x20,
         {0xba5600,  0xc2e060,  0x114cbe0, 0x1d26b70, 0x1d26fd0, 0x1d27730, 0x1d35510,   0x1d35570, 0x1d35730,
          0x1d35d70, 0x1d36200, 0x1d36390, 0x1d36450, 0x1d36a10, 0x1d36e30, 0x1d37a70,   0x1d382a0, 0x1d38aa0,
          0x1d391f0, 0x1d39860, 0x1d39d50, 0x1d39fb0, 0x1d3a480, 0x1d3b2e0, UNKNOWN_RVA, 0x1d3b2f0, 0x319a10},
         g1_history_kind},
        {"offer", 0x70, {0xc28580, 0xc37640, 0x37e1550, UNKNOWN_RVA, 0xc28590, 0xc047d0}, g1_offer_kind},
        {"contract",
         0x88,
         {0x319a50, 0xc29f40, 0x38b3f50, UNKNOWN_RVA, 0x319a10, 0x10da260},
         g1_contract_kind},
    };
    for (const KindCase& c : cases) {
        for (std::uint64_t target : c.targets) {
            const std::uint64_t object = lay_out_g1_kind_object(writer_, MODULE, rvas_, c.slot, target, 0x40);
            // The target appears in decimal in a failure's trace: 0xba5600 is shown as 12211712.
            expect_same(of_port(c.port(memory_, object, MODULE)), run_slot(object, c.slot),
                        std::string(c.family) + " " + std::to_string(target));
        }
    }
}

// expect_same accepts any run without a value when the port refuses, so a broken runner would go
// unnoticed there; this test pins down that the stop comes from the target.
TEST_P(Gate1Twins, TheUnknownTargetsRunIntoNoCode) {
    // The cases above hold only when a refusing port's run really stops: an unknown function is no code,
    // and the rest of a twin's page traps.
    for (std::uint64_t target : {UNKNOWN_RVA, std::uint64_t{0x1d3b2f0}, std::uint64_t{0x166cad0}}) {
        const std::uint64_t object = lay_out_g1_kind_object(writer_, MODULE, rvas_, 0x20, target, 0x40);
        EXPECT_FALSE(run_slot(object, 0x20).value) << std::hex << target;
    }
    // The control: the same slot and the same kind of object with a function that has a twin must
    // answer.
    const std::uint64_t known = lay_out_g1_kind_object(writer_, MODULE, rvas_, 0x20, 0x1d3b2e0, 0x40);
    EXPECT_EQ(run_slot(known, 0x20).value, 62u);
}

INSTANTIATE_TEST_SUITE_P(Builds, Gate1Twins, testing::ValuesIn(BUILDS), gate1_twin_fixture::twin_build_name);

// The date roll, its result packed as year | day << 16.
class Gate1DateRollTwin : public testing::Test {
protected:
    // The routine goes to a fixed module address and is called there directly, without a table or
    // a translated address, so this fixture needs no build parameter.
    Gate1DateRollTwin() {
        place_label(memory_, testkit::assembled_routine("gate1_twins"), "date_roll", MODULE + DATE_ROLL_RVA);
    }

    Outcome roll(std::uint16_t year, std::uint16_t day, std::int16_t add) {
        // Year and day are widened with zeros but the added days with their sign: -1 reaches the
        // routine as 0xffffffffffffffff.
        Outcome game = run_twin(memory_, MODULE + DATE_ROLL_RVA,
                                {year, day, static_cast<std::uint64_t>(static_cast<std::int64_t>(add))});
        // Year and day fill the low 32 bits; whatever the routine leaves in the upper half of rax
        // is not part of its answer.
        if (game.value) *game.value &= 0xffffffff;
        return game;
    }

    // Day 1 of 2024 packs to 65536 + 2024 = 67560. The day is widened before the shift because
    // 0x8101 << 16 does not fit a signed int.
    static std::uint64_t packed(G1Date date) { return date.year | std::uint64_t{date.day} << 16; }

    SegmentMemory memory_;
};

TEST_F(Gate1DateRollTwin, RollsAsTheGameDoes) {
    struct Case {
        std::uint16_t year, day;
        std::int16_t add;
        G1Date expected;
    };
    // Leap years decide most of these: 365 + 1 stays in the year as day 366 in 2024 and 2000, but
    // becomes day 1 of the next in 2023, 1900 and 2100. Adding 0 leaves even day 0 as it is.
    const Case cases[] = {
        {2023, 365, 1, {2024, 1}}, {2024, 365, 1, {2024, 366}}, {1900, 59, 1, {1900, 60}},
        {1900, 365, 1, {1901, 1}}, {2000, 365, 1, {2000, 366}}, {2100, 365, 1, {2101, 1}},
        {2031, 10, 0, {2031, 10}}, {2031, 0, 0, {2031, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.year) + "/" + std::to_string(c.day) + " + " + std::to_string(c.add));
        // Twin and port are each held to the written date, so an error they shared would still be
        // seen.
        EXPECT_EQ(roll(c.year, c.day, c.add).value, packed(c.expected));
        const auto port = g1_date_roll(c.year, c.day, c.add);
        ASSERT_TRUE(port.has_value());
        EXPECT_EQ(*port, c.expected);
    }
}

TEST_F(Gate1DateRollTwin, AgreesWithThePortOverATableOfDates) {
    // Eight years, nine days and eleven additions give 792 combinations. They include the highest
    // 16-bit year, a day with its top bit set, which would be negative if read as signed, and both
    // extremes of the signed addition.
    const std::uint16_t years[] = {1900, 1999, 2000, 2023, 2024, 2100, 2400, 65535};
    const std::uint16_t days[] = {0, 1, 59, 60, 200, 365, 366, 511, 0x8101};
    const std::int16_t adds[] = {0, 1, -1, 30, 365, 366, 1000, 5000, -400, 32767, -32768};
    for (std::uint16_t year : years) {
        for (std::uint16_t day : days) {
            for (std::int16_t add : adds) {
                SCOPED_TRACE(std::to_string(year) + "/" + std::to_string(day) + " + " + std::to_string(add));
                const auto port = g1_date_roll(year, day, add);
                const Outcome game = roll(year, day, add);
                if (port) {
                    EXPECT_EQ(game.value, packed(*port)) << game.why;
                } else {
                    // Where the port refuses a date, the run must end without a value too; a
                    // number from the game's routine would mean that the port refuses too much.
                    EXPECT_FALSE(game.value) << port.error().text();
                }
            }
        }
    }
}

} // namespace
} // namespace tessary::interest27::native::gate1_twins_test
