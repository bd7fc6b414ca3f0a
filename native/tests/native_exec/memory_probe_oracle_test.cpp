/*
 * Runs short probe scripts over game objects laid out in synthetic memory and compares the printed
 * answers. A routine that meets an unknown value asks the oracle, which answers with an option
 * index: from the list a `choices` line set, or from each list in turn under `drive`, which prints
 * one answer per path. The first world holds contracts whose ring items each raise one two-option
 * point, which makes the paths easy to count. The second holds a wrapped ring for the routines
 * that list, check and rank items. Malformed lines come last.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "script_layout.hpp"
#include "synthetic/gate1_layout.hpp"

// The probe's oracle lines: the prefix the port lines run with, the point a port left pending and a port
// run under the oracle's driver, over contracts whose history rings ask the oracle.
namespace memory_probe_oracle_test {

namespace {

namespace synthetic = tessary::testkit::synthetic;
using script_layout::BadLine;
using script_layout::Case;
using script_layout::expect_answers;
using script_layout::expect_bad_line;
using script_layout::hex;
using script_layout::NOWHERE;
using script_layout::ScriptLayout;

// The three ways a guard can end without a value: TYPE_6 when option 0 lets an item pass its
// point, MARKER when the choices run out before a point, and OUTSIDE when a point is asked with
// neither a choices line in force nor a drive around the port.
constexpr const char* TYPE_6 = "refusal 0x3758b60 @0x3759122 (type 6 item) not ported";
constexpr const char* MARKER = "refusal oracle: unknown point (enumerated by the driver)";
constexpr const char* OUTSIDE = "refusal unknown point outside an enumeration";

// Contracts whose rings hold one and two undated items of type 6 with s = 1: the ring guard asks the oracle
// at each item, and an item that passes the point ends it with the type-6 refusal.
struct World {
    ScriptLayout layout;
    std::uint64_t one_item = 0, two_items = 0;

    World() {
        synthetic::GameWriter& w = layout.writer();
        // Builds a contract whose ring starts at slot 0 with `count` items. `items` has room for
        // two, so a larger `count` would write past its end. The contract is 0xd0 bytes with just
        // the ring pointer at +0x30 filled in, as the guard's cases need no other field set.
        auto lay_out_contract = [&](std::uint8_t count) {
            std::uint64_t items[2] = {};
            for (std::uint8_t i = 0; i < count; ++i)
                items[i] = synthetic::lay_out_g1_ring_item(w, {.byte_18 = 1, .type = 6});
            const std::uint64_t ring = synthetic::lay_out_g1_history_ring(w, count, 0, {items, count});
            const std::uint64_t contract = w.allocate(0xd0);
            w.write_u64(contract + 0x30, ring);
            return contract;
        };
        one_item = lay_out_contract(1);
        two_items = lay_out_contract(2);
    }

    // The trailing 0 is the current club, an argument the routine insists on: the last bad line
    // below leaves it out and is refused.
    static std::string guard(std::uint64_t contract) {
        return fmt::format("port contract_ring_guard {} 0\n", hex(contract));
    }
};

TEST(MemoryProbeOracle, ChoicesLinesSteerThePortLinesThatFollow) {
    World world;
    const std::string one = World::guard(world.one_item), two = World::guard(world.two_items);
    const std::string pending = "port oracle_pending\n";
    // Port lines print a value or a refusal, while choices lines print nothing, so each expected
    // text has one line per port line. Take the two-item contract: `choices 1` answers the first
    // point and stops at the second, which stays pending with 2 options; `1,1` passes both and
    // gives value 0; `1,0` ends at the second item with the type 6 refusal. An index past the
    // options is refused and leaves nothing pending.
    const Case cases[] = {
        {"outside any enumeration at the start and after choices off: nothing pending",
         one + pending + "choices 1\n" + one + "choices off\n" + one + pending,
         fmt::format("{0}\nvalue none\nvalue 0\n{0}\nvalue none\n", OUTSIDE)},
        {"the empty prefix stops at the first point, which is left pending with its two options",
         "choices -\n" + one + pending + pending, fmt::format("{}\nvalue 2\nvalue 2\n", MARKER)},
        {"each port line runs the prefix from its start",
         "choices 0\n" + one + one + pending + "choices 1\n" + one + pending,
         fmt::format("{0}\n{0}\nvalue none\nvalue 0\nvalue none\n", TYPE_6)},
        {"a prefix shorter than the points: the next point pending, a longer one answered",
         "choices 1\n" + two + pending + "choices 1,1\n" + two + pending + "choices 1,0\n" + two,
         fmt::format("{0}\nvalue 2\nvalue 0\nvalue none\n{1}\n", MARKER, TYPE_6)},
        {"an index beyond the point's options", "choices 2\n" + one + pending,
         "refusal oracle: prefix entry beyond the point's options\nvalue none\n"},
        {"a port that asks no point leaves none pending",
         "choices -\n" + one + fmt::format("port contract_ring_guard {} 0\n", NOWHERE) + pending,
         fmt::format("{}\nrefusal K +0x30 ring\nvalue none\n", MARKER)},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeOracle, DriveLinesAnswerEveryPathInTheDriversOrder) {
    World world;
    // A drive line prints all its paths on one line, each as its indexes and its answer, lower
    // indexes first. With two items, index 0 ends the path at once, so the paths are 0, then 1,0
    // and 1,1: three and not four. A port that asks nothing still counts as one path, written with
    // - for its empty index list. The refusal of one path does not stop the others.
    const Case cases[] = {
        {"one point", fmt::format("drive port contract_ring_guard {} 0\n", hex(world.one_item)),
         fmt::format("paths 2 | 0 {} | 1 value 0\n", TYPE_6)},
        {"a point behind an option, whatever the choices line, and nothing pending after",
         fmt::format("choices 0\ndrive port contract_ring_guard {} 0\nport oracle_pending\n",
                     hex(world.two_items)),
         fmt::format("paths 3 | 0 {0} | 1,0 {0} | 1,1 value 0\nvalue none\n", TYPE_6)},
        {"no point: one path with no indexes",
         fmt::format("drive port contract_ring_guard {} 0\ndrive port oracle_pending\n", NOWHERE),
         "paths 1 | - refusal K +0x30 ring\npaths 1 | - value none\n"},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

// Today day 200 of 2026; a contract of kind 2 whose ring holds three undated items of grade 0 (type 1) at
// head 8 (so in slots 8, 9 and 0); an undated and a dated item; a person whose date lies long ago and
// who has no ring at +0x30.
struct RingWorld {
    ScriptLayout layout;
    std::uint64_t contract = 0, ring = 0, undated = 0, dated = 0, person = 0;

    RingWorld() {
        synthetic::GameWriter& w = layout.writer();
        const synthetic::BuildRvas& rvas = synthetic::reference_rvas();
        synthetic::write_game_today(w, script_layout::MODULE_BASE, rvas, {200, 2026});
        const std::uint64_t table = synthetic::lay_out_vtable(
            w, script_layout::MODULE_BASE, rvas, {{0xd0, 0x319ab0}, {0xe8, 0x23ca7e0}, {0x120, 0x319b20}});
        std::uint64_t items[10] = {};
        // The ring has ten slots, so three items from head 8 fill 8, 9 and then (8 + 2) mod 10 =
        // 0. The slots must match the count 3 and head 8 passed to the ring below, or the ring
        // would name slots that hold no item.
        for (std::size_t slot : {8, 9, 0})
            items[slot] = synthetic::lay_out_g1_ring_item(w, {.type = 1});
        ring = synthetic::lay_out_g1_history_ring(w, 3, 8, items);
        contract = w.allocate(0xd0);
        w.write_u64(contract, table);
        w.write_u64(contract + 0x30, ring);
        w.write_u8(contract + 0xc3, 2);
        undated = items[8];
        dated = synthetic::lay_out_g1_ring_item(w, {.date = {1, 2026}});
        person = w.allocate(0x200);
        // The person's date is found through a table: the pointer at +8 leads to it, and its entry
        // at byte 8 holds 0x40. The two date halves are written at that same 0x40, plus 0xfc and
        // 0xfe, so changing the entry means moving them as well.
        const std::uint64_t vbtable = w.allocate(16);
        w.write_u32(vbtable + 8, 0x40);
        w.write_u64(person + 8, vbtable);
        w.write_u16(person + 0x40 + 0xfc, 10);
        w.write_u16(person + 0x40 + 0xfe, 2020);
    }
};

TEST(MemoryProbeOracle, PortLinesAnswerTheRingsChoices) {
    RingWorld world;
    const std::string contract = hex(world.contract), person = hex(world.person);
    // Gives the address of a slot in the ring, not of the item it points to. Slots start 8 bytes
    // in and take 8 bytes each, so slot 9 lies at ring + 80.
    auto slot = [&](std::uint64_t index) { return hex(world.ring + 8 + 8 * index); };
    // The path counts follow from the three items. The clause check stops at the first index 0,
    // which leaves 0, then 1,0, then 1,1,0 and finally 1,1,1: 4 paths. The best item ends at once
    // on a first index 1, while a first index 0 leads to three more points, so 1 + 2 × 2 × 2 = 9
    // paths. With `choices 0,1` the third of those points is the one left pending.
    const Case cases[] = {
        {"contract_ring_slots: the slots from the last item back, wrapping after slot 9",
         fmt::format(
             "port contract_ring_slots {}\nport contract_ring_slots {}\nport contract_ring_slots {}\n",
             contract, person, NOWHERE),
         fmt::format("value {} {} {}\nvalue none\nrefusal contract ring\n", slot(0), slot(9), slot(8))},
        {"ring_item_undated: day 1 of 1900 only",
         fmt::format("port ring_item_undated {}\nport ring_item_undated {}\nport ring_item_undated {}\n",
                     hex(world.undated), hex(world.dated), NOWHERE),
         "value true\nvalue false\nrefusal ring item year\n"},
        {"contract_ring_clause_check: a point per item until the first trigger, which no code sends on",
         fmt::format(
             "drive port contract_ring_clause_check {0} {1}\nport contract_ring_clause_check {0} {1}\n",
             person, contract),
         fmt::format("paths 4 | 0 value false | 1,0 value false | 1,1,0 value false | 1,1,1 value true\n{}\n",
                     OUTSIDE)},
        {"contract_ring_best_item: four points when the first choice is false, one when true",
         fmt::format("choices 0,1\nport contract_ring_best_item {0}\nport oracle_pending\n"
                     "drive port contract_ring_best_item {0}\n",
                     contract),
         fmt::format(
             "{}\nvalue 2\npaths 9 | 0,0,0,0 value false | 0,0,0,1 value false | 0,0,1,0 value false"
             " | 0,0,1,1 value false | 0,1,0,0 value false | 0,1,0,1 value false | 0,1,1,0 value false"
             " | 0,1,1,1 value false | 1 value true\n",
             MARKER)},
    };
    for (const auto& c : cases)
        expect_answers(world.layout, c);
}

TEST(MemoryProbeOracle, BadLinesAreRefused) {
    const std::string good = "port oracle_pending";
    // A trailing comma counts as an empty last index and is refused like any other word that is no
    // number. 4294967296 is 2^32, one more than 32 bits can hold. A drive line refuses an unknown
    // routine or a missing argument as an error, so neither is reported as a path.
    const BadLine cases[] = {
        {"choices", "choices needs option indexes I1,I2,..., - or off"},
        {"choices 0 1", "unexpected word \"1\" after the choices"},
        {"choices 0,x", "\"x\" is not a number"},
        {"choices 0,", "\"\" is not a number"},
        {"choices -1", "an option index cannot be negative (-1)"},
        {"choices 4294967296", "an option index is out of range (4294967296)"},
        {"drive", "drive needs port ROUTINE ARGUMENTS"},
        {"drive oracle_pending", "drive needs port ROUTINE ARGUMENTS"},
        {"drive port no_such_routine", "unknown routine \"no_such_routine\""},
        {"drive port contract_ring_guard 0x10", "contract_ring_guard needs a current club"},
    };
    for (const auto& c : cases)
        expect_bad_line(c, good, "value none\n");
}

} // namespace
} // namespace memory_probe_oracle_test
