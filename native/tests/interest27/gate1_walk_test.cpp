/*
 * Runs gate1_walk on a pairing that passes it and compares the answer, turned into text, with what
 * one small change should cause. A case edits the page memory of a fresh Pairing and names the
 * expected text: "0" where the walk lets the pairing through, or the label of the refusal, which
 * tells where it stopped. Separate tests cover both person layouts, the reads made before the
 * club's class is known, and which label wins when two steps would refuse. Everything runs for
 * both builds with the same expected labels.
 */
#include "interest27/native/gate1_walk.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gate1_pairing.hpp"

namespace tessary::interest27::native::gate1_walk_test {
namespace {

using namespace gate1_pairing;
using synthetic::PersonClass;

// The walk takes the person's sub-object, not the full object. The context points into the
// pairing's memory, so it is made anew for each call and does not outlive it.
std::string walk(const Pairing& p) {
    return outcome(gate1_walk(p.context(), p.joined, p.person.sub_object));
}

// A person object at address 0: the full object the game's slots 0x650 and 0x680 give is null, while
// every other person call still finds its way from the sub-object.
synthetic::G1Person person_at_zero(Pairing& p) {
    // Address 0 has to be readable, or laying out and reading the object there would fail before
    // the walk could meet a null full object.
    p.memory.map(0, reader::Bytes(0x1000, 0));
    // A copy, so that only this layout gets the changed allocator and later allocations through
    // the pairing's writer still come from its heap.
    synthetic::GameWriter low = p.writer;
    // The flag is shared because a std::function may be copied together with its lambda; every
    // copy must agree on whether the first allocation has been handed out.
    auto first = std::make_shared<bool>(true);
    low.allocate = [first, heap = p.writer.allocate](std::uint64_t size) -> std::uint64_t {
        // Only the first allocation is placed at 0, which relies on lay_out_g1_person asking for
        // the full object first. The later ones come from the ordinary heap.
        if (*first) {
            *first = false;
            return 0;
        }
        return heap(size);
    };
    // Contract, team and slot-0x1c8 object are those of the pairing, so edits to p.contract reach
    // this person too. The caller has to store the result in p.person, since nothing here does.
    return synthetic::lay_out_g1_person(low, MODULE, p.rvas,
                                        {.id = 7001,
                                         .birth_day = 100,
                                         .birth_year = 2005,
                                         .slot_1c8_object = p.slot_1c8,
                                         .contract = p.contract,
                                         .team = p.own_team});
}

// The person joins his own club: his contract's team is the first team.
void joins_own_club(Pairing& p) {
    // The first team's owner is the club joined, so this one pointer makes the person's own club
    // and the club joined the same.
    p.writer.write_u64(p.contract + 0x10, p.team0);
}

// The change works on a Pairing made for this case alone, so it need not undo anything.
struct WalkCase {
    const char* name;
    std::function<void(Pairing&)> change;
    std::string expected;
};

// The lambdas take every address from the Pairing they are given, so one table serves both builds.
// Neighbouring ids mark limits: 0x773823dd stops at 0xbef507, while 0x773823dc gets past that
// check and stops at 0x10e0e8a. The id 0xfffffff0 is -16 when signed but would lie above both when
// unsigned.
const std::vector<WalkCase>& walk_cases() {
    static const std::vector<WalkCase> cases = {
        {"the pairing as laid out", [](Pairing&) {}, "0"},
        // Steps 1 to 5.
        {"another class at the club's slot 0x130",
         [](Pairing& p) { p.writer.write_u64(p.joined, p.vtable(0x130, UNKNOWN_RVA)); },
         "G1 club vt 0x130: untranscribed class"},
        {"no nation at the club's +0xd8, whatever else would refuse",
         [](Pairing& p) {
             // The club id 1665 and the person id 27010680 are each refused in a case of their own
             // below; the answer 0 here shows that a missing nation ends the walk before either is
             // looked at.
             p.writer.write_u64(p.joined + 0xd8, 0);
             p.writer.write_u32(p.joined + 0xc, 1665);
             p.writer.write_u32(p.person.sub_object + 0xc, 27010680);
         },
         "0"},
        {"an empty team vector",
         [](Pairing& p) { p.writer.write_u64(p.joined + 0x20, *read_u64(p.memory, p.joined + 0x18, "t")); },
         "0"},
        {"a null first team",
         [](Pairing& p) { p.writer.write_u64(*read_u64(p.memory, p.joined + 0x18, "t"), 0); }, "0"},
        {"another class at the person's slot 0x4d0",
         [](Pairing& p) { p.writer.write_u64(p.person.vtable + 0x4d0, MODULE + p.rvas(UNKNOWN_RVA)); },
         "G1 person vt 0x4d0: untranscribed class"},
        // Step 6.
        {"person 27010680 on another team",
         [](Pairing& p) { p.writer.write_u32(p.person.sub_object + 0xc, 27010680); },
         "G1 uncovered block 0xbeec3c"},
        {"person 37005632 on another team",
         [](Pairing& p) { p.writer.write_u32(p.person.sub_object + 0xc, 37005632); },
         "G1 uncovered block 0xbeec3c"},
        {"person 55063358 on another team",
         [](Pairing& p) { p.writer.write_u32(p.person.sub_object + 0xc, 55063358); },
         "G1 uncovered block 0xbeed1d"},
        {"person 27010680 whose slot 0x3e0 is the first team",
         [](Pairing& p) {
             // This id alone is refused at 0xbeec3c. The contract's +0x18 is what slot 0x3e0
             // gives, and with the first team there the refusal no longer applies.
             p.writer.write_u32(p.person.sub_object + 0xc, 27010680);
             p.writer.write_u64(p.contract + 0x18, p.team0);
         },
         "0"},
        // Step 8.
        {"the club's +0x163 flag clear", [](Pairing& p) { p.writer.write_u8(p.joined + 0x163, 0); },
         "G1 uncovered block 0xbeed78"},
        {"a null full object, from another club", [](Pairing& p) { p.person = person_at_zero(p); },
         "G1 uncovered block 0xbeeff7"},
        {"a second contract slot whose team belongs to the club joined",
         [](Pairing& p) {
             // A second contract is hung from the person's +0x88 slots while the main contract
             // keeps the own team, so only the extra one leads to the club joined.
             std::uint64_t slots = p.object(0, 0x20);
             p.writer.write_u64(slots,
                                synthetic::lay_out_g1_contract(p.writer, MODULE, p.rvas, {.team = p.team0}));
             p.writer.write_u64(p.person.vbase2 + 0x88, slots);
         },
         "G1 uncovered block 0x1961245"},
        {"a null full object, joining the own club",
         [](Pairing& p) {
             // The two changes combine because the person at 0 holds the same contract that
             // joins_own_club rewrites. The label differs from the null object's 0xbeeff7 above,
             // which belongs to a person from another club.
             p.person = person_at_zero(p);
             joins_own_club(p);
         },
         "G1 uncovered block 0xbef4ef"},
        {"joining the own club through a team that is no club's own",
         [](Pairing& p) {
             // Joining the own club is not refused in itself here; the byte at the first team's
             // +0x2f is what leads to this label.
             joins_own_club(p);
             p.writer.write_u8(p.team0 + 0x2f, 1);
         },
         "G1 uncovered block 0xbef6ee"},
        // Step 9.
        {"club id 0x773823dd", [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 0x773823dd); },
         "G1 uncovered block 0xbef507"},
        {"club id 0x773823dc goes on to the id filter",
         [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 0x773823dc); }, "G1 uncovered block 0x10e0e8a"},
        {"a negative club id is compared signed",
         [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 0xfffffff0); }, "G1 uncovered block 0x10e0fe2"},
        {"club id 1664", [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 1664); },
         "G1 uncovered block 0xbef515"},
        {"club id 1665", [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 1665); },
         "G1 uncovered block 0xbef515"},
        {"club id 102014", [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 102014); },
         "G1 uncovered block 0xbef515"},
        {"club id 74029466", [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 74029466); },
         "G1 uncovered block 0xbef53d"},
        {"the club's +0x161 bit 0x40", [](Pairing& p) { p.writer.write_u8(p.joined + 0x161, 0x40); },
         "G1 uncovered block 0xbef590"},
        {"club id 23000064", [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 23000064); },
         "G1 uncovered block 0xbef5bf"},
        {"club id 14093776", [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 14093776); },
         "G1 uncovered block 0xbef590"},
        // Step 10.
        {"a club the filter rejects, filter mode on",
         [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 131137); }, "G1 uncovered block 0xbef672"},
        {"a club the filter rejects, filter mode off",
         [](Pairing& p) {
             // Switching the filter mode off does not let the rejected club through, it only moves
             // the refusal from 0xbef672 to 0xbef72f.
             p.writer.write_u32(p.joined + 0xc, 131137);
             p.global_u8(FILTER_MODE, 0);
         },
         "G1 uncovered block 0xbef72f"},
        // Step 11.
        {"aged 21 under a limit of 21", [](Pairing& p) { p.born(2004); }, "0"},
        {"aged 22 under a limit of 21", [](Pairing& p) { p.born(2003); }, "G1 uncovered block 0xbef7af"},
        {"aged 22 under a limit of 100",
         [](Pairing& p) {
             // Born on day 100 of 2003, the person is 22 on day 200 of 2025. That is refused under
             // the usual limit of 21, so the answer 0 depends on the team's id and kind selecting
             // 100.
             p.born(2003);
             p.writer.write_u32(p.team0 + 0xc, 1);
             p.writer.write_u8(p.team0 + 0x28, 8); // the kind wraps below 9: 100
         },
         "0"},
        {"the age guard date set", [](Pairing& p) { p.writer.write_u16(MODULE + p.rvas(AGE_GUARD_DATE), 2); },
         "G1 0x240d520 with a non-null date"},
        // Steps 12 and 13.
        {"competition 5624536", [](Pairing& p) { p.writer.write_u32(p.competition + 0xc, 5624536); },
         "G1 uncovered block 0xbef7e4"},
        {"nation 111", [](Pairing& p) { p.writer.write_u32(p.nation + 0xc, 111); },
         "G1 uncovered block 0xbf001b"},
        // Step 14.
        {"the nation slots switched off", [](Pairing& p) { p.global_u8(NATION_SLOTS_ON, 0); },
         "G1 uncovered block 0x1867cb6"},
        {"the nation slots switched off, filter mode off",
         [](Pairing& p) {
             // With the filter mode left on, as in the case above, the switched-off slots refuse
             // at 0x1867cb6; both switches have to be off to pass.
             p.global_u8(NATION_SLOTS_ON, 0);
             p.global_u8(FILTER_MODE, 0);
         },
         "0"},
        {"no first-team competition", [](Pairing& p) { p.writer.write_u64(p.team0 + 0x50, 0); },
         "G1 uncovered block 0xbf01f0"},
        {"no level object", [](Pairing& p) { p.writer.write_u64(p.competition + 0xb0, 0); },
         "G1 uncovered block 0xbf01f0"},
        {"no level object, competition mode off",
         [](Pairing& p) {
             // The missing level object matters only while the competition mode is on; the case
             // above refuses it at 0xbf01f0.
             p.writer.write_u64(p.competition + 0xb0, 0);
             p.global_u8(COMPETITION_MODE, 0);
         },
         "0"},
        {"a level that passes its check and has a +0x7a0 object",
         [](Pairing& p) {
             // The zeros at +0x34 and in the id behind +0x120 make the level pass its check. Only
             // then does the +0x7a0 pointer refuse here; without the pass it is caught later, at
             // 0xbf09fa. The value 1 is merely non-zero, as nothing is laid out there.
             p.writer.write_u32(p.level + 0x34, 0);
             p.writer.write_u32(*read_u64(p.memory, p.level + 0x120, "t") + 0xc, 0); // G 0x5820e58's id
             p.writer.write_u64(p.level + 0x7a0, 1);
         },
         "G1 uncovered block 0xbf01e7"},
        {"a level that passes its check without a +0x7a0 object",
         [](Pairing& p) {
             // The same passing level with +0x7a0 left empty, which shows that passing the check
             // is no refusal by itself.
             p.writer.write_u32(p.level + 0x34, 0);
             p.writer.write_u32(*read_u64(p.memory, p.level + 0x120, "t") + 0xc, 0);
         },
         "0"},
        {"N2's +0xc0 list not empty", [](Pairing& p) { p.writer.write_u64(p.nation_slot_object + 0xc8, 8); },
         "G1 uncovered block 0xbf021d"},
        // Step 16.
        {"nation 110", [](Pairing& p) { p.writer.write_u32(p.nation + 0xc, 110); },
         "G1 uncovered block 0xbf0484"},
        {"nation 16", [](Pairing& p) { p.writer.write_u32(p.nation + 0xc, 16); },
         "G1 uncovered block 0xbf0484"},
        {"nation 16, date mode 1",
         [](Pairing& p) {
             // Nation 16 is refused at 0xbf0484 in the case above; date mode 1 lifts that.
             p.writer.write_u32(p.nation + 0xc, 16);
             p.global_u8(DATE_MODE, 1);
         },
         "0"},
        // Step 17.
        {"the level's +0xc0 list not empty", [](Pairing& p) { p.writer.write_u64(p.level + 0xc8, 8); },
         "G1 uncovered block 0xbf02cb"},
        {"the competition's side object refuses its check",
         [](Pairing& p) {
             // The check follows the competition's +0x60 to the side object and its +0xf0 to an
             // object of id 3, and the byte at +0x1aa is set as well. A similar chain with id 4
             // and without that byte ends at another label below.
             std::uint64_t side = p.object();
             p.writer.write_u64(side + 0xf0, p.object(3));
             p.writer.write_u64(p.competition + 0x60, side);
             p.writer.write_u8(p.competition + 0x1aa, 1);
         },
         "G1 uncovered block 0x175f72a"},
        {"a first team owned by a club without teams",
         [](Pairing& p) {
             // The new owner has the same nation as the club joined, so its empty team vector is
             // what matters and not a change of nation.
             std::uint64_t owner = p.club(200002, {}, p.nation);
             p.writer.write_u64(p.team0 + 0x30, owner);
         },
         "G1 uncovered block 0xbf0586"},
        {"clauses true and a +0x58 competition",
         [](Pairing& p) { p.writer.write_u64(p.team0 + 0x58, p.competition); },
         "G1 uncovered block 0xbf05b0"},
        {"a competition entry whose level has no +0x370 object",
         [](Pairing& p) {
             // Id 4 at the end of the chain takes the walk on to the level, which as laid out has
             // nothing at +0x370.
             std::uint64_t side = p.object();
             p.writer.write_u64(side + 0xf0, p.object(4));
             p.writer.write_u64(p.competition + 0x60, side);
         },
         "G1 uncovered block 0x128dffa"},
        // Step 18: the person's team in a competition of id 40 reaches the singleton index check.
        {"the person's team in competition 40 with a bad offer index",
         [](Pairing& p) {
             // Two things are needed: the own team's competition must have id 40 and a stage
             // object behind +0x60 and +0x108, which leads to the index check, and the person's
             // index vector must hold -1, which fails it.
             std::uint64_t stages = p.object();
             std::uint64_t competition = p.object(40);
             p.writer.write_u64(stages + 0x108, p.object());
             p.writer.write_u64(competition + 0x60, stages);
             p.writer.write_u64(p.own_team + 0x50, competition);
             p.writer.write_u64(p.person.vbase2 + 0x70,
                                synthetic::lay_out_index_vector(p.writer, std::vector{-1}));
         },
         "G1 uncovered block 0x1964410"},
        // Steps 19 to 24.
        {"the person's +0x58 record flagged",
         [](Pairing& p) {
             std::uint64_t record = p.object();
             p.writer.write_u8(record + 0x4b, 1);
             p.writer.write_u64(p.person.vbase2 + 0x50, record);
         },
         "G1 uncovered block 0xbf0843"},
        {"a current competition that passes its check",
         [](Pairing& p) {
             // The object behind +0x120 has id 0, the same id that makes the level pass in step
             // 14; here it is the global current competition that passes.
             std::uint64_t current = p.object();
             p.writer.write_u64(current + 0x120, p.object(0));
             p.global_u64(CURRENT_COMPETITION, current);
         },
         "G1 uncovered block 0xbf08d6"},
        {"first-team competition 40", [](Pairing& p) { p.writer.write_u32(p.competition + 0xc, 40); },
         "G1 uncovered block 0xbf0960"},
        {"a +0x58 competition of id 40, competition mode on, clauses skipped",
         [](Pairing& p) {
             // With the filter mode on, a +0x58 competition already stops at 0xbf05b0 in step 17.
             // Switching it off skips the clauses, so the walk gets as far as the check for id 40.
             p.writer.write_u64(p.team0 + 0x58, p.object(40));
             p.writer.write_u64(p.contract + 0x10, p.own_team);
             p.global_u8(FILTER_MODE, 0);
         },
         "G1 uncovered block 0xbf0960"},
        {"first-team competition 40, date mode 2",
         [](Pairing& p) {
             // Competition 40 alone is refused at 0xbf0960; date mode 2 lets it through.
             p.writer.write_u32(p.competition + 0xc, 40);
             p.global_u8(DATE_MODE, 2);
         },
         "0"},
        {"first-team competition 43", [](Pairing& p) { p.writer.write_u32(p.competition + 0xc, 43); },
         "G1 uncovered block 0xbf099a"},
        {"first-team competition 20031444",
         [](Pairing& p) { p.writer.write_u32(p.competition + 0xc, 20031444); },
         "G1 uncovered block 0xbf099a"},
        {"a level with a +0x7a0 object", [](Pairing& p) { p.writer.write_u64(p.level + 0x7a0, 1); },
         "G1 uncovered block 0xbf09fa"},
        {"the full object's +0xe8 record of kind 11",
         [](Pairing& p) {
             // The record hangs from the full object, not from the sub-object that the walk is
             // given.
             std::uint64_t record = p.object();
             p.writer.write_u8(record + 0x37, 11);
             p.writer.write_u64(p.person.person + 0xe8, record);
         },
         "G1 uncovered block 0xbf0a62"},
        {"club id 477560", [](Pairing& p) { p.writer.write_u32(p.joined + 0xc, 477560); },
         "G1 uncovered block 0xbf0cde"},
        // Step 25.
        {"the full object's +0xe8 record of kind 16",
         [](Pairing& p) {
             // The same record pointer as for kind 11, but another byte, +0x3a instead of +0x37,
             // read in a later step. Its label 0xbeebd4 is lower than that of step 6, so labels do
             // not rise with the steps.
             std::uint64_t record = p.object();
             p.writer.write_u8(record + 0x3a, 16);
             p.writer.write_u64(p.person.person + 0xe8, record);
         },
         "G1 uncovered block 0xbeebd4"},
        {"another class at the full object's slot 0x430",
         [](Pairing& p) { p.writer.write_u64(p.person.person, p.vtable(0x430, UNKNOWN_RVA)); },
         "G1 player vt 0x430: untranscribed class"},
    };
    return cases;
}

class Gate1Walk : public testing::TestWithParam<Build> {};

TEST_P(Gate1Walk, EachStepAnswersOrRefusesWithItsLabel) {
    for (const WalkCase& c : walk_cases()) {
        SCOPED_TRACE(c.name);
        // Made inside the loop so that each case starts from the unchanged pairing; the build's
        // profile is installed with it and goes with it.
        Pairing p(GetParam());
        c.change(p);
        EXPECT_EQ(walk(p), c.expected);
    }
}

TEST_P(Gate1Walk, BothPersonLayoutsPassTheWholeWalk) {
    for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
        SCOPED_TRACE(layout == PersonClass::A ? "layout A" : "layout B");
        Pairing p(GetParam(), layout);
        if (layout == PersonClass::B) {
            // The second family refuses a person without a player list: an empty one.
            std::uint64_t list = p.object(0, 0x60);
            // Begin and end are equal but not null, which makes the list present and empty. Both
            // point at +0x20 inside the object, past the bounds themselves.
            synthetic::write_vector_bounds(p.writer, list, list + 0x20, list + 0x20);
            p.writer.write_u64(p.person.vbase2 + 0x50, list);
        }
        EXPECT_EQ(walk(p), "0");
        // The answer 0 is also what an early exit gives, for instance without a nation. Refusing
        // the age of 22 afterwards shows that this layout really gets as far as step 11.
        p.born(2003);
        EXPECT_EQ(walk(p), "G1 uncovered block 0xbef7af");
    }
}

// Nothing but the club's table is read before its slot 0x130 is known.
TEST_P(Gate1Walk, ClubClassIsCheckedBeforeAnythingElse) {
    Pairing p(GetParam());
    p.writer.write_u64(p.joined, p.vtable(0x130, UNKNOWN_RVA));
    // Cleared after the setup and just before the walk, so that the log holds the walk's reads
    // alone.
    p.memory.clear_read_log();
    EXPECT_EQ(walk(p), "G1 club vt 0x130: untranscribed class");
    // The log is copied before the expectations read the memory themselves, which keeps those
    // reads out of it.
    auto log = p.memory.read_log();
    // Stops the test unless there are exactly two entries, because the lines below index them.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].address, p.joined);
    EXPECT_EQ(log[1].address, *read_u64(p.memory, p.joined, "t") + 0x130);
}

// Where two steps would refuse, the earlier one's label is the walk's.
TEST_P(Gate1Walk, TheFirstRefusalInStepOrderWins) {
    struct Case {
        const char* name;
        std::function<void(Pairing&)> change;
        std::string expected;
    };
    // Each change of a pair is refused alone in walk_cases under its own label, so the label seen
    // here tells which of the two the walk met first.
    const Case cases[] = {
        {"person id (step 6) before the club's flag (step 8)",
         [](Pairing& p) {
             // Alone, the cleared flag would give 0xbeed78.
             p.writer.write_u32(p.person.sub_object + 0xc, 55063358);
             p.writer.write_u8(p.joined + 0x163, 0);
         },
         "G1 uncovered block 0xbeed1d"},
        {"the club's flag (step 8) before its id (step 9)",
         [](Pairing& p) {
             // Alone, the club id 1665 would give 0xbef515.
             p.writer.write_u8(p.joined + 0x163, 0);
             p.writer.write_u32(p.joined + 0xc, 1665);
         },
         "G1 uncovered block 0xbeed78"},
        {"the age (step 11) before the competition id (step 12)",
         [](Pairing& p) {
             // Alone, the competition id would give 0xbef7e4; the age of 22 has to be noticed
             // before it.
             p.born(2003);
             p.writer.write_u32(p.competition + 0xc, 5624536);
         },
         "G1 uncovered block 0xbef7af"},
        {"the full object's record (step 23) before the club id 477560 (step 24)",
         [](Pairing& p) {
             // Alone, the club id 477560 would give 0xbf0cde.
             std::uint64_t record = p.object();
             p.writer.write_u8(record + 0x37, 11);
             p.writer.write_u64(p.person.person + 0xe8, record);
             p.writer.write_u32(p.joined + 0xc, 477560);
         },
         "G1 uncovered block 0xbf0a62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pairing p(GetParam());
        c.change(p);
        EXPECT_EQ(walk(p), c.expected);
    }
}

// The expected texts are not translated: a refusal carries the same label in both builds, although
// the pairing's module addresses go through the build's own mapping.
INSTANTIATE_TEST_SUITE_P(Builds, Gate1Walk, testing::Values(Build::Reference, Build::Translated),
                         [](const auto& info) { return build_name(info.param); });

} // namespace
} // namespace tessary::interest27::native::gate1_walk_test
