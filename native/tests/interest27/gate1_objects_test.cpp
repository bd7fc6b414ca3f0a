/*
 * Runs the Gate 1 object calls on memory images built for each test and compares results as text,
 * so that a value and a refusal go through the same check. A Game lays out persons, contracts,
 * teams and tables for one build; the call under test then gets only that memory, an object
 * address and the module base. Functions are written as reference-build RVAs and translated when
 * they are laid out, which lets one table of expectations serve both builds. The Game must be
 * alive during the call, because the build's profile is installed only that long. Some tests also
 * compare the read log, which fixes the order of the reads and shows where a call stops. The
 * person tests run over both layouts and several displacements, the age, kind and global tests
 * over both builds, and the last probes on the reference build alone.
 */
#include "interest27/native/gate1_objects.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_objects_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::build_name;
using testkit::SegmentMemory;
using ReadRecord = SegmentMemory::ReadRecord;

// The two bases lie 0xc0000000 bytes apart, so MODULE plus any RVA written out in this file stays
// well below HEAP, and module tables and globals cannot run into laid-out objects.
constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x200000000;
// A page that every read refuses: pointers aimed into it make one chosen read fail.
constexpr std::uint64_t DEAD_PAGE = 0x300001000;
// A function no Gate 1 call knows, in either build.
constexpr std::uint64_t UNKNOWN_RVA = 0x1234560;

// A reference-build RVA: it goes through rvas() before it is added to MODULE. The year is found
// from the translated address, not translated by itself.
constexpr std::uint64_t GUARD_DATE_RVA = 0x4bff83c;

// The # form of fmt keeps the prefix for zero as well, so a null pointer reads "0x0" in the
// expectations.
std::string hex(std::uint64_t value) {
    return fmt::format("{:#x}", value);
}

// A refusal's text, or the value: pointers in hexadecimal, bytes in decimal, booleans as words.
template <class T> std::string outcome(const Ported<T>& result) {
    // The refusal is tested first because the value may be dereferenced only when there is one.
    if (!result) return std::string(result.error().text());
    if constexpr (std::is_void_v<T>) {
        return "ok";
    } else if constexpr (std::is_same_v<T, bool>) {
        // This branch has to come before the size test: a bool is smaller than 8 bytes and would
        // otherwise be printed as 1 or 0.
        return *result ? "true" : "false";
    } else if constexpr (sizeof(T) < 8) {
        // A std::uint8_t is promoted to int here, so a kind of 10 prints as "10" and not as a
        // control character.
        return std::to_string(*result);
    } else {
        // Counts of 8 bytes take this path too, which is why three list entries are expected as
        // "0x3" and 1,000,000 as "0xf4240".
        return hex(*result);
    }
}

// Runs the body on a thread of its own, which starts with fresh thread-local state. Joining before
// the return means the body has finished when the caller goes on. A fatal assertion in the body
// leaves only the body, and an exception escaping it would end the process.
template <class Body> void on_fresh_thread(Body&& body) {
    std::thread thread(std::forward<Body>(body));
    thread.join();
}

// The memory of one test, laid out for one build, whose profile stays installed while the game lives.
// Create and destroy it on one thread.
class Game : public gate1_fixture::Gate1Memory {
public:
    explicit Game(Build build) : Gate1Memory(build, HEAP, 0x40000) {
        // Three pages of zeros from 0x300000000, of which only the middle one is then refused. A
        // pointer aimed just below the dead page can therefore still be read at smaller offsets,
        // and the failure comes at the one offset a test chose.
        memory.map(DEAD_PAGE - 0x1000, reader::Bytes(0x3000, 0));
        memory.make_unreadable(DEAD_PAGE);
        // The age routine's guard date is the game's "no date" unless a test says otherwise.
        write_guard_date(1, 1900);
    }

    // Each call lays out one more person in the same memory, so a test can hold several side by
    // side. The slots in the layout are reference-build RVAs, translated through rvas.
    G1Person person(const G1PersonLayout& layout) { return lay_out_g1_person(writer, MODULE, rvas, layout); }

    // The function given as kind_rva decides what the contract counts as: 0x319a50 makes it plain
    // (kind 0), 0xc29f40 kind 2. A team of zero makes a contract without a team. field_18 is what
    // g1_person_slot_3e0 answers for a plain contract.
    std::uint64_t contract(std::uint64_t kind_rva, std::uint64_t team = 0, std::uint64_t field_18 = 0) {
        return lay_out_g1_contract(writer, MODULE, rvas,
                                   {.kind_rva = kind_rva, .team = team, .field_18 = field_18});
    }

    // A team whose club (+0x30) is `club`.
    std::uint64_t team(std::uint64_t club) { return lay_out_g1_team(writer, {.club = club}); }

    // The day is stored as it is given, flag bits included, so a test can write 0x0201 to stand
    // for day 1 with a flag set.
    void write_guard_date(std::uint16_t day, std::uint16_t year) {
        // The year lies two bytes past the translated day.
        writer.write_u16(MODULE + rvas(GUARD_DATE_RVA), day);
        writer.write_u16(MODULE + rvas(GUARD_DATE_RVA) + 2, year);
    }

    // Points the pointer at `field` so that a read at that pointer + `offset` is refused.
    void aim_at_dead_page(std::uint64_t field, std::uint64_t offset) {
        // With offset 8 the field receives 0x300000ff8: a read at the pointer itself still gives
        // zeros, and the read at pointer + 8 falls on 0x300001000 and is refused.
        writer.write_u64(field, DEAD_PAGE - offset);
    }

    // The result is dereferenced unchecked, so the address must be readable. The read goes through
    // the same memory as the calls under test; tests that compare the log therefore use this
    // before they clear it.
    std::uint64_t u64_at(std::uint64_t address) const { return *read_u64(memory, address, "test read"); }
};

PersonClass other(PersonClass layout) {
    return layout == PersonClass::A ? PersonClass::B : PersonClass::A;
}

// ---- The person calls on both layouts and both builds ----

struct PersonCase {
    PersonClass layout;
    // The signed 32-bit displacement which the person calls read from the four bytes before the
    // sub-object. A call that ignored it, or took it as unsigned, would compute a wrong address
    // for the non-zero cases.
    std::int32_t vtordisp;
    Build build;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter of a
// failed case.
void PrintTo(const PersonCase& c, std::ostream* out) {
    *out << (c.layout == PersonClass::A ? "layout A" : "layout B") << ", vtordisp " << c.vtordisp << ", "
         << build_name(c.build);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the sign becomes
// a word: layout A with -0x20 begins "AMinus32". The names must also stay distinct, which holds
// while no two cases share layout, displacement and build.
std::string person_case_name(const testing::TestParamInfo<PersonCase>& info) {
    const PersonCase& c = info.param;
    return std::string(c.layout == PersonClass::A ? "A" : "B") + (c.vtordisp < 0 ? "Minus" : "") +
           std::to_string(c.vtordisp < 0 ? -c.vtordisp : c.vtordisp) + build_name(c.build);
}

// Not the full product, but each layout meets both builds and a zero, a positive and a negative
// displacement. Keep that when changing a row.
const PersonCase PERSON_CASES[] = {
    {PersonClass::A, 0, Build::Reference},     {PersonClass::B, 0x10, Build::Reference},
    {PersonClass::A, -0x20, Build::Reference}, {PersonClass::A, 0x18, Build::Translated},
    {PersonClass::B, 0, Build::Translated},    {PersonClass::B, -0x8, Build::Translated},
};

class Gate1PersonCalls : public testing::TestWithParam<PersonCase> {
protected:
    // Returns a new value at every call, so a test may add a contract, a team or slots to its copy
    // without touching another person's layout.
    G1PersonLayout layout() const { return {.layout = GetParam().layout, .vtordisp = GetParam().vtordisp}; }
    bool layout_b() const { return GetParam().layout == PersonClass::B; }
};

TEST_P(Gate1PersonCalls, FollowTheImplementationsOfTheirLayout) {
    Game game(GetParam().build);
    const std::uint64_t club = game.writer.allocate(0x180);
    const std::uint64_t team = game.team(club);
    // The contract's team gets a club address 0x40 past that of the person's own team, so the
    // answer of g1_person_club shows which of the two teams was followed.
    const std::uint64_t contract = game.contract(0x319a50, game.team(club + 0x40), 0x5eed);
    const G1ListEntry entries[3] = {{.value = 1}, {.value = 2}, {.value = 3}};
    G1PersonLayout laid = layout();
    laid.slot_1c8_object = 0xabc0;
    laid.player_list = lay_out_player_list(game.writer, entries);
    laid.contract = contract;
    laid.team = team;
    const G1Person p = game.person(laid);
    const std::uint64_t s = p.sub_object;
    const SegmentMemory& m = game.memory;
    // The list object starts with the pointer to its first entry, and the entry addresses expected
    // below are counted from that.
    const std::uint64_t list_begin = game.u64_at(laid.player_list);

    EXPECT_EQ(outcome(g1_person_full_object(m, s, MODULE, 0x650)), hex(p.person));
    EXPECT_EQ(outcome(g1_person_full_object(m, s, MODULE, 0x680)), hex(p.person));
    EXPECT_EQ(outcome(g1_person_slot_1c8(m, s, MODULE)), "0xabc0");
    EXPECT_EQ(outcome(g1_person_team(m, s, MODULE)), hex(team));
    EXPECT_EQ(outcome(g1_player_list_entry(m, s, MODULE, 0)), hex(list_begin));
    // No bounds check: an index past the end is an address all the same.
    EXPECT_EQ(outcome(g1_player_list_entry(m, s, MODULE, 7)), hex(list_begin + 7 * 16));
    EXPECT_EQ(outcome(g1_player_list_count(m, s, MODULE)), "0x3");
    EXPECT_EQ(outcome(g1_plain_contract(m, s, MODULE)), hex(contract));
    EXPECT_EQ(outcome(g1_person_contract(m, s, MODULE)), hex(contract));
    // A plain contract takes precedence over the person's own team, whose club would be answered
    // without the 0x40.
    EXPECT_EQ(outcome(g1_person_club(m, s, MODULE)), hex(club + 0x40));
    // Comes from the contract's field_18, again because the contract is plain.
    EXPECT_EQ(outcome(g1_person_slot_3e0(m, s, MODULE)), "0x5eed");
    EXPECT_EQ(outcome(g1_person_slot_3f0(m, s, MODULE)), "0x0");
    EXPECT_EQ(outcome(g1_person_slot_4d0(m, s, MODULE)), "true");
    EXPECT_EQ(outcome(g1_person_slot_660(m, s, MODULE)), "0x0");
    EXPECT_EQ(outcome(g1_person_vbase2(m, s, MODULE)), hex(p.vbase2));
}

TEST_P(Gate1PersonCalls, SecondImplementationsOfSlots3f0And660) {
    Game game(GetParam().build);
    G1PersonLayout laid = layout();
    // Each pair replaces the function in one slot; the slots not named keep the functions of the
    // layout under test.
    laid.slots = {{0x3f0, 0x1811c30}, {0x660, 0x1830ce0}};
    const G1Person without_contract = game.person(laid);
    // The first person is already laid out, so changing the layout now affects only the second
    // one.
    laid.contract = game.contract(0x319a50);
    const G1Person with_contract = game.person(laid);

    EXPECT_EQ(outcome(g1_person_slot_660(game.memory, without_contract.sub_object, MODULE)),
              hex(without_contract.slot_660_object));
    // Slot 0x3f0's second implementation looks at the field that lies at VB2 + 0x80 in these persons.
    EXPECT_EQ(outcome(g1_person_slot_3f0(game.memory, without_contract.sub_object, MODULE)), "0x0");
    // The contract is the only difference between the two persons. It makes the field at VB2 +
    // 0x80 non-zero, and the branch for that case is refused instead of being answered with a
    // guess.
    EXPECT_EQ(outcome(g1_person_slot_3f0(game.memory, with_contract.sub_object, MODULE)),
              "G1 uncovered block 0x1811c59");
}

// A person call answered as text, so that one table holds calls of every result type.
using PersonCall = std::function<std::string(const SegmentMemory&, std::uint64_t sub_object)>;

struct SlotCall {
    std::uint64_t slot;
    PersonCall call;
    // The exact refusal expected when the slot holds an unknown function. Slots 0x650 and 0x680
    // share one label because one call serves both.
    const char* label;
};

const std::vector<SlotCall>& slot_calls() {
    // Built on first use and then shared by all tests. That works because the lambdas capture
    // nothing and take the memory and the sub-object as arguments.
    static const std::vector<SlotCall> calls = {
        {0x650, [](auto& m, auto s) { return outcome(g1_person_full_object(m, s, MODULE, 0x650)); },
         "G1 person vt 0x650/0x680: untranscribed class"},
        {0x680, [](auto& m, auto s) { return outcome(g1_person_full_object(m, s, MODULE, 0x680)); },
         "G1 person vt 0x650/0x680: untranscribed class"},
        {0x1c8, [](auto& m, auto s) { return outcome(g1_person_slot_1c8(m, s, MODULE)); },
         "G1 person vt 0x1c8: untranscribed class"},
        {0x228, [](auto& m, auto s) { return outcome(g1_person_team(m, s, MODULE)); },
         "G1 person vt 0x228: untranscribed class"},
        {0x2c0, [](auto& m, auto s) { return outcome(g1_player_list_entry(m, s, MODULE, 0)); },
         "G1 person vt 0x2c0: untranscribed class"},
        {0x2c8, [](auto& m, auto s) { return outcome(g1_player_list_count(m, s, MODULE)); },
         "G1 person vt 0x2c8: untranscribed class"},
        {0x378, [](auto& m, auto s) { return outcome(g1_plain_contract(m, s, MODULE)); },
         "G1 person vt 0x378: untranscribed class"},
        {0x3c0, [](auto& m, auto s) { return outcome(g1_person_contract(m, s, MODULE)); },
         "G1 person vt 0x3c0: untranscribed class"},
        {0x3d0, [](auto& m, auto s) { return outcome(g1_person_club(m, s, MODULE)); },
         "G1 person vt 0x3d0: untranscribed class"},
        {0x3e0, [](auto& m, auto s) { return outcome(g1_person_slot_3e0(m, s, MODULE)); },
         "G1 person vt 0x3e0: untranscribed class"},
        {0x3f0, [](auto& m, auto s) { return outcome(g1_person_slot_3f0(m, s, MODULE)); },
         "G1 person vt 0x3f0: untranscribed class"},
        {0x4d0, [](auto& m, auto s) { return outcome(g1_person_slot_4d0(m, s, MODULE)); },
         "G1 person vt 0x4d0: untranscribed class"},
        {0x660, [](auto& m, auto s) { return outcome(g1_person_slot_660(m, s, MODULE)); },
         "G1 person vt 0x660: untranscribed class"},
        {0x670, [](auto& m, auto s) { return outcome(g1_person_vbase2(m, s, MODULE)); },
         "G1 person vt 0x670: untranscribed class"},
        {0x130,
         [](auto& m, auto s) {
             return outcome(g1_person_age({&m, MODULE, 100, 2026}, s));
         },
         "G1 person vt 0x130: untranscribed class"},
        {0x1b0,
         [](auto& m, auto s) {
             // The same call as for 0x130, since the age goes through both slots. It gets as far
             // as 0x1b0 only because a new Game holds the guard date 1/1900; with another one it
             // would refuse earlier, with a different label.
             return outcome(g1_person_age({&m, MODULE, 100, 2026}, s));
         },
         "G1 person vt 0x1b0: untranscribed class"},
    };
    return calls;
}

TEST_P(Gate1PersonCalls, AnUnknownImplementationRefusesWithTheCallsLabel) {
    for (const SlotCall& c : slot_calls()) {
        SCOPED_TRACE(hex(c.slot));
        // A new memory for every slot, so that exactly one unknown function is in play at a time.
        Game game(GetParam().build);
        G1PersonLayout unknown = layout();
        unknown.slots[c.slot] = UNKNOWN_RVA;
        const G1Person p = game.person(unknown);
        EXPECT_EQ(c.call(game.memory, p.sub_object), c.label);
        // The reference build's own function is no function of the translated one.
        if (GetParam().build == Build::Translated) {
            const G1Person untranslated = game.person(layout());
            // Written past the translation on purpose: the slot gets the raw reference-build
            // address. A call that compared with untranslated RVAs would accept it.
            game.writer.write_u64(untranslated.vtable + c.slot,
                                  MODULE + person_slot_rva(GetParam().layout, c.slot));
            EXPECT_EQ(c.call(game.memory, untranslated.sub_object), c.label);
        }
    }
}

TEST_P(Gate1PersonCalls, SlotsHoldingTheOtherSlotsImplementationRefuse) {
    Game game(GetParam().build);
    // Slot 0x680 holding the 0x650 implementation of the same family, and the other way round.
    G1PersonLayout crossed = layout();
    // Both functions are known and belong to the right layout; only their places are exchanged.
    // The refusals below show that a function is accepted for its own slot, not merely because it
    // is on a list.
    crossed.slots = {{0x650, person_slot_rva(GetParam().layout, 0x680)},
                     {0x680, person_slot_rva(GetParam().layout, 0x650)}};
    const G1Person p = game.person(crossed);
    EXPECT_EQ(outcome(g1_person_full_object(game.memory, p.sub_object, MODULE, 0x680)),
              "G1 person vt 0x650/0x680: untranscribed class");
    EXPECT_EQ(outcome(g1_person_full_object(game.memory, p.sub_object, MODULE, 0x650)),
              "G1 person vt 0x650/0x680: untranscribed class");
    // Only slots 0x650 and 0x680 give the full object.
    EXPECT_EQ(outcome(g1_person_full_object(game.memory, p.sub_object, MODULE, 0x670)),
              "G1 person vt 0x650/0x680: untranscribed class");
}

TEST_P(Gate1PersonCalls, TheSlotsImplementationDecidesTheLayout) {
    // The other family's function in slot 0x650 takes the other family's layout constant: the answer
    // moves by the difference of the two constants.
    Game game(GetParam().build);
    G1PersonLayout crossed = layout();
    // Only slot 0x650 is taken from the other layout; everything else, the data included, stays as
    // laid out.
    crossed.slots = {{0x650, person_slot_rva(other(GetParam().layout), 0x650)}};
    const G1Person p = game.person(crossed);
    // The shift is 0xf8. A layout B person answered by layout A's function comes out 0xf8 above
    // its start, and a layout A person answered by layout B's function 0xf8 below it.
    const std::uint64_t shift = 0x378 - 0x280;
    const std::uint64_t expected = layout_b() ? p.person + shift : p.person - shift;
    EXPECT_EQ(outcome(g1_person_full_object(game.memory, p.sub_object, MODULE, 0x650)), hex(expected));
}

// What g1_person_club and g1_person_slot_3e0 answer, by what the person holds.
enum class Contract { None, Plain, Kind2, Unknown };

struct ClubCase {
    const char* name;
    Contract contract;
    // Whether the contract has a team. It has no effect when there is no contract.
    bool contract_team;
    bool person_team;
    std::string layout_a; // "contract club" and "team club" stand for the laid-out clubs
    std::string layout_b;
};

// The rows fix the order of decisions. A plain contract settles the answer even when it has no
// team, so the person's team is not used as a fallback. Without a plain contract the person's team
// is asked: layout A gives its club, while layout B refuses if there is a team and answers null if
// there is none. An unknown kind refuses in both layouts, since it cannot be told whether the
// contract counts.
const ClubCase CLUB_CASES[] = {
    {"a plain contract's team", Contract::Plain, true, true, "contract club", "contract club"},
    {"a plain contract without a team", Contract::Plain, false, true, "0x0", "0x0"},
    {"no contract: the person's team", Contract::None, false, true, "team club",
     "G1 uncovered block 0x3b56c60"},
    {"no contract and no team", Contract::None, false, false, "0x0", "0x0"},
    {"a kind-2 contract counts as none", Contract::Kind2, true, true, "team club",
     "G1 uncovered block 0x3b56c60"},
    {"a contract of an unknown kind", Contract::Unknown, true, false,
     "G1 contract vt 0x88: untranscribed class", "G1 contract vt 0x88: untranscribed class"},
};

std::uint64_t kind_rva(Contract contract) {
    switch (contract) {
    case Contract::Plain:
        return 0x319a50;
    case Contract::Kind2:
        return 0xc29f40;
    case Contract::Unknown:
        return UNKNOWN_RVA;
    case Contract::None:
        break;
    }
    // Reached for None. The callers here test for None first and then lay out no contract at all,
    // so this zero is not used as a function address.
    return 0;
}

TEST_P(Gate1PersonCalls, PersonClubByContractOrTeam) {
    for (const ClubCase& c : CLUB_CASES) {
        SCOPED_TRACE(c.name);
        Game game(GetParam().build);
        // Two separate clubs, so that an answer taken from the wrong team cannot match by chance.
        const std::uint64_t contract_club = game.writer.allocate(0x180);
        const std::uint64_t team_club = game.writer.allocate(0x180);
        G1PersonLayout laid = layout();
        if (c.contract != Contract::None)
            laid.contract =
                game.contract(kind_rva(c.contract), c.contract_team ? game.team(contract_club) : 0);
        if (c.person_team) laid.team = game.team(team_club);
        const G1Person p = game.person(laid);
        std::string expected = layout_b() ? c.layout_b : c.layout_a;
        // Only the two placeholder texts are replaced by addresses; "0x0" and the refusal texts
        // are compared as they stand in the table.
        if (expected == "contract club") expected = hex(contract_club);
        if (expected == "team club") expected = hex(team_club);
        EXPECT_EQ(outcome(g1_person_club(game.memory, p.sub_object, MODULE)), expected);
    }
}

struct Slot3e0Case {
    const char* name;
    Contract contract;
    bool person_team;
    // Three states of the object behind +0x88: a null pointer, a pointer to an object whose first
    // eight bytes are zero, and a pointer to one holding a value there.
    enum { NoField, FieldToZero, FieldToValue } field_88;
    bool second_3f0; // slot 0x3f0 holds 0x1811c30, which refuses when VB2 + 0x80 is set
    std::string layout_a;
    std::string layout_b;
};

// Layout A decides in this order: a plain contract answers its +0x18; no team leads to slot 0x3f0;
// a team with a null +0x88 refuses. With a team and a +0x88 object, a zero in it refuses only if
// the person has no contract, and otherwise slot 0x3f0 answers. Layout B shares the first two
// steps, then refuses for any team. Rows that set second_3f0 prove that slot 0x3f0 was really
// asked, since its refusal shows up in the answer.
const Slot3e0Case SLOT_3E0_CASES[] = {
    {"a plain contract's +0x18", Contract::Plain, true, Slot3e0Case::NoField, false, "0x5eed", "0x5eed"},
    {"no contract, no team: slot 0x3f0", Contract::None, false, Slot3e0Case::NoField, true, "0x0", "0x0"},
    {"a kind-2 contract, no team: slot 0x3f0 sees it", Contract::Kind2, false, Slot3e0Case::NoField, true,
     "G1 uncovered block 0x1811c59", "G1 uncovered block 0x1811c59"},
    {"a team and no +0x88 object", Contract::None, true, Slot3e0Case::NoField, false,
     "G1 uncovered block 0x166ba5b", "G1 uncovered block 0x3b56d30"},
    {"a team, no contract, an empty +0x88 object", Contract::None, true, Slot3e0Case::FieldToZero, false,
     "G1 uncovered block 0x166ba3e", "G1 uncovered block 0x3b56d30"},
    {"a team, no contract, a +0x88 object", Contract::None, true, Slot3e0Case::FieldToValue, false, "0x0",
     "G1 uncovered block 0x3b56d30"},
    {"a team, a kind-2 contract: the +0x88 object is not looked into", Contract::Kind2, true,
     Slot3e0Case::FieldToZero, false, "0x0", "G1 uncovered block 0x3b56d30"},
    {"a team, a kind-2 contract and no +0x88 object", Contract::Kind2, true, Slot3e0Case::NoField, false,
     "G1 uncovered block 0x166ba5b", "G1 uncovered block 0x3b56d30"},
    {"a team, a kind-2 contract, then slot 0x3f0", Contract::Kind2, true, Slot3e0Case::FieldToValue, true,
     "G1 uncovered block 0x1811c59", "G1 uncovered block 0x3b56d30"},
};

TEST_P(Gate1PersonCalls, Slot3e0ByContractTeamAndSlot3f0) {
    for (const Slot3e0Case& c : SLOT_3E0_CASES) {
        SCOPED_TRACE(c.name);
        Game game(GetParam().build);
        G1PersonLayout laid = layout();
        // 0x5eed is stored in kind-2 contracts as well, so a call that took the field from a
        // contract that is not plain would be noticed.
        if (c.contract != Contract::None) laid.contract = game.contract(kind_rva(c.contract), 0, 0x5eed);
        // The team's club is null because only the presence of a team matters to this slot.
        if (c.person_team) laid.team = game.team(0);
        if (c.field_88 != Slot3e0Case::NoField) {
            laid.field_88 = game.writer.allocate(16);
            // Any non-zero value would do: the object's content is tested, not followed.
            if (c.field_88 == Slot3e0Case::FieldToValue) game.writer.write_u64(laid.field_88, 0x99);
        }
        if (c.second_3f0) laid.slots[0x3f0] = 0x1811c30;
        const G1Person p = game.person(laid);
        EXPECT_EQ(outcome(g1_person_slot_3e0(game.memory, p.sub_object, MODULE)),
                  layout_b() ? c.layout_b : c.layout_a);
    }
}

TEST_P(Gate1PersonCalls, PlainContractOnlyOfKind0) {
    struct Case {
        Contract contract;
        std::uint64_t kind;
        bool plain;
    };
    // The RVA in kind selects the contract's function. The enum value is only compared with None
    // here, which is why 0x38b3f50, the function of kind 3, can stand in a row marked Kind2.
    const Case cases[] = {{Contract::Plain, 0x319a50, true},
                          {Contract::Kind2, 0xc29f40, false},
                          {Contract::Kind2, 0x38b3f50, false},
                          {Contract::None, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(hex(c.kind));
        Game game(GetParam().build);
        G1PersonLayout laid = layout();
        if (c.contract != Contract::None) laid.contract = game.contract(c.kind);
        const G1Person p = game.person(laid);
        EXPECT_EQ(outcome(g1_plain_contract(game.memory, p.sub_object, MODULE)),
                  hex(c.plain ? laid.contract : 0));
    }
    // A kind that is known but not 0 gives null, whereas an unknown one must refuse: answering
    // null would claim to know that the contract is not plain.
    Game game(GetParam().build);
    G1PersonLayout laid = layout();
    laid.contract = game.contract(UNKNOWN_RVA);
    const G1Person p = game.person(laid);
    EXPECT_EQ(outcome(g1_plain_contract(game.memory, p.sub_object, MODULE)),
              "G1 contract vt 0x88: untranscribed class");
}

TEST_P(Gate1PersonCalls, PlayerListCount) {
    struct Case {
        const char* name;
        bool null_list;
        // Signed, so that a row can place the end before the begin.
        std::int64_t span; // end - begin, in bytes
        std::string layout_a;
        std::string layout_b;
    };
    // An entry takes 16 bytes, so 16,000,000 bytes are 1,000,000 entries, the largest count
    // accepted; 16 bytes more make 1,000,001 and are refused. A span of 40 bytes gives 2, with the
    // remaining 8 dropped. A null list is a separate case from an empty one: layout A answers 0
    // for both, layout B refuses the null list.
    const Case cases[] = {
        {"a null list", true, 0, "0x0", "G1 uncovered block 0x3b56142"},
        {"an empty list", false, 0, "0x0", "0x0"},
        {"1,000,000 entries", false, 16'000'000, "0xf4240", "0xf4240"},
        {"one entry more", false, 16'000'016, "G1 implausible element count", "G1 implausible element count"},
        {"a span that is no whole number of entries", false, 40, "0x2", "0x2"},
        {"an end below the begin", false, -16, "G1 implausible element count",
         "G1 implausible element count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game(GetParam().build);
        G1PersonLayout laid = layout();
        if (!c.null_list) {
            laid.player_list = game.writer.allocate(16);
            // Nothing is laid out at this address. The count must come from the two bounds alone,
            // and a call that touched an entry would fail its read.
            const std::uint64_t begin = 0x500000000;
            // The cast lets a negative span wrap: -16 added to 0x500000000 gives 0x4fffffff0, an
            // end that lies 16 bytes before the begin.
            write_vector_bounds(game.writer, laid.player_list, begin,
                                begin + static_cast<std::uint64_t>(c.span));
        }
        const G1Person p = game.person(laid);
        EXPECT_EQ(outcome(g1_player_list_count(game.memory, p.sub_object, MODULE)),
                  layout_b() ? c.layout_b : c.layout_a);
    }
}

TEST_P(Gate1PersonCalls, AFailedReadGivesItsLabel) {
    struct Case {
        const char* name;
        std::function<void(Game&, const G1Person&)> spoil;
        PersonCall call;
        const char* label;
    };
    // Each row breaks one read on the path of one call, and the label tells which step failed: the
    // object's table pointer, the slot in the table, the second sub-object's displacement, or
    // another read. The persons have no contract and no list of their own, so a pointer written by
    // a row is the only thing found in that field. The row for the contract's table makes the
    // contract itself lie in the dead page.
    const Case cases[] = {
        {"the table pointer",
         [](Game& g, const G1Person& p) { g.memory.make_unreadable(p.sub_object & ~0xfffull); },
         [](auto& m, auto s) { return outcome(g1_person_slot_1c8(m, s, MODULE)); }, "G1 vtable"},
        {"the slot",
         [](Game& g, const G1Person& p) {
             // A copy of the table whose slot 0x1c8 lies in the unreadable page.
             g.aim_at_dead_page(p.sub_object, 0x1c8);
         },
         [](auto& m, auto s) { return outcome(g1_person_slot_1c8(m, s, MODULE)); }, "G1 vtable slot"},
        {"VB's table", [](Game& g, const G1Person& p) { g.aim_at_dead_page(p.vbase, 8); },
         [](auto& m, auto s) { return outcome(g1_person_slot_1c8(m, s, MODULE)); }, "G1 read"},
        {"the field", [](Game& g, const G1Person& p) { g.aim_at_dead_page(p.vbase2 + 0x50, 0); },
         [](auto& m, auto s) { return outcome(g1_player_list_count(m, s, MODULE)); }, "G1 read"},
        {"the second sub-object's displacement",
         [](Game& g, const G1Person& p) { g.aim_at_dead_page(p.vbase2 + 8, 4); },
         [](auto& m, auto s) { return outcome(g1_person_club(m, s, MODULE)); }, "G1 vbtable"},
        {"the contract's table", [](Game& g, const G1Person& p) { g.aim_at_dead_page(p.vbase2 + 0x80, 0); },
         [](auto& m, auto s) { return outcome(g1_person_club(m, s, MODULE)); }, "G1 vtable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game(GetParam().build);
        const G1Person p = game.person(layout());
        // The damage has to follow the layout, because it overwrites pointers that laying out the
        // person has just written.
        c.spoil(game, p);
        EXPECT_EQ(c.call(game.memory, p.sub_object), c.label);
    }
}

TEST_P(Gate1PersonCalls, ReadInTheGamesOrder) {
    Game game(GetParam().build);
    G1PersonLayout laid = layout();
    laid.slot_1c8_object = 0xabc0;
    // The club 0x77 is no readable address. That is enough, because the club pointer is returned
    // and not followed.
    laid.team = game.team(0x77);
    const G1Person p = game.person(laid);
    const std::uint64_t s = p.sub_object;
    // Both tables are looked up before the log is cleared, so these reads do not appear among
    // those of the calls.
    const std::uint64_t vb_table = game.u64_at(p.vbase);
    const std::uint64_t vb2_table = game.u64_at(p.vbase2 + 8);

    game.memory.clear_read_log();
    // Fatal on purpose: after a refusal the log would stop short, and comparing it would only add
    // noise.
    ASSERT_EQ(outcome(g1_person_slot_1c8(game.memory, s, MODULE)), "0xabc0");
    // Each record is an address and a size. The call reads the table pointer and the slot first,
    // then the displacement before the sub-object to reach VB, then VB's own table, whose entry at
    // +8 leads to VB2, and last the field at VB2 + 0x40.
    const std::vector<ReadRecord> slot_1c8 = {{s, 8},       {p.vtable + 0x1c8, 8}, {s - 4, 4},
                                              {p.vbase, 8}, {vb_table + 8, 4},     {p.vbase2 + 0x40, 8}};
    EXPECT_EQ(game.memory.read_log(), slot_1c8);

    // Without a contract, layout A asks the second sub-object for its team twice.
    game.memory.clear_read_log();
    const std::string club = outcome(g1_person_club(game.memory, s, MODULE));
    // The reads of one team call. The team lies in VB itself, at +0x128, so VB's table is not
    // needed. The sequence starts again at the sub-object, which means that table pointer and slot
    // are read anew for every such call.
    const std::vector<ReadRecord> team = {{s, 8}, {p.vtable + 0x228, 8}, {s - 4, 4}, {p.vbase + 0x128, 8}};
    // The null read at VB2 + 0x80 is the contract. After it the call finds the second sub-object
    // through the table at VB2 + 8, and the entry at +4 of that table leads back to the same
    // sub-object.
    std::vector<ReadRecord> expected = {{s, 8},
                                        {p.vtable + 0x3d0, 8},
                                        {s - 4, 4},
                                        {p.vbase, 8},
                                        {vb_table + 8, 4},
                                        {p.vbase2 + 0x80, 8},
                                        {p.vbase2 + 8, 8},
                                        {vb2_table + 4, 4}};
    expected.insert(expected.end(), team.begin(), team.end());
    // Layout B refuses once the first team answer is non-null, so its log ends there. Layout A
    // asks again and then reads the club from the team.
    if (layout_b()) {
        EXPECT_EQ(club, "G1 uncovered block 0x3b56c60");
    } else {
        EXPECT_EQ(club, "0x77");
        expected.insert(expected.end(), team.begin(), team.end());
        expected.push_back({laid.team + 0x30, 8});
    }
    EXPECT_EQ(game.memory.read_log(), expected);
}

TEST_P(Gate1PersonCalls, AnUnknownClassRefusesBeforeAnyFieldIsRead) {
    // The slot decides before the person's tables are read: a person whose tables cannot be read still
    // refuses with the class label.
    Game game(GetParam().build);
    G1PersonLayout laid = layout();
    laid.slots[0x2c8] = UNKNOWN_RVA;
    const G1Person p = game.person(laid);
    // The slot was made unknown before this, so both failures are present at once and the label
    // shows which comes first.
    game.aim_at_dead_page(p.vbase, 8);
    EXPECT_EQ(outcome(g1_player_list_count(game.memory, p.sub_object, MODULE)),
              "G1 person vt 0x2c8: untranscribed class");
    // A null list of layout B refuses before its bounds are looked for.
    Game second(GetParam().build);
    const G1Person q = second.person(layout());
    second.memory.clear_read_log();
    const std::string count = outcome(g1_player_list_count(second.memory, q.sub_object, MODULE));
    EXPECT_EQ(count, layout_b() ? "G1 uncovered block 0x3b56142" : "0x0");
    // In both layouts the last read is the list pointer itself. Had the bounds been looked for,
    // reads relative to a null pointer would follow it.
    EXPECT_EQ(second.memory.read_log().back(), (ReadRecord{q.vbase2 + 0x50, 8}));
}

INSTANTIATE_TEST_SUITE_P(BothLayoutsAndBuilds, Gate1PersonCalls, testing::ValuesIn(PERSON_CASES),
                         person_case_name);

// ---- The person's age ----

class Gate1Build : public testing::TestWithParam<Build> {};

std::string build_param_name(const testing::TestParamInfo<Build>& info) {
    return build_name(info.param);
}

TEST_P(Gate1Build, PersonAge) {
    struct Case {
        const char* name;
        PersonClass layout;
        // The guard date is written to the game's memory, the birth date goes into the person, and
        // today is handed over in the context.
        G1StoredDate guard;
        G1StoredDate birth;
        G1StoredDate today;
        // Slot overrides for the person; empty rows keep the layout's own functions.
        std::map<std::uint64_t, std::uint64_t> slots;
        std::string expected;
    };
    // Born on day 100 of 2001, a person on day 99 of 2026 is 2026 - 2001 = 25, less one for the
    // birthday to come: 24. Born on day 100 of the leap year 2000, the same day already gives 26,
    // because the leap day is taken into account. 2026 - 2020 = 6 is raised to 14. The guard day
    // 0x0201 passes as day 1. The row with another age function also has a bad guard date, which
    // shows that the slot is checked first.
    const Case cases[] = {
        {"layout A, a day before the birthday", PersonClass::A, {1, 1900}, {100, 2001}, {99, 2026}, {}, "24"},
        {"layout B, born in a leap year", PersonClass::B, {1, 1900}, {100, 2000}, {99, 2026}, {}, "26"},
        {"younger than 14 reads 14", PersonClass::B, {1, 1900}, {100, 2020}, {100, 2026}, {}, "14"},
        {"the guard date's flag bits are not its day",
         PersonClass::A,
         {0x0201, 1900},
         {100, 2001},
         {100, 2026},
         {},
         "25"},
        {"a guard date of 1900 that is not day 1",
         PersonClass::A,
         {2, 1900},
         {100, 2001},
         {99, 2026},
         {},
         "G1 0x240d520 with a non-null date"},
        {"a guard date of another year",
         PersonClass::B,
         {1, 2026},
         {100, 2001},
         {99, 2026},
         {},
         "G1 0x240d520 with a non-null date"},
        {"the unset birth date",
         PersonClass::A,
         {1, 1900},
         {1, 1900},
         {99, 2026},
         {},
         "G1 uncovered block 0xfa79c9"},
        {"any birth date in 1900",
         PersonClass::B,
         {1, 1900},
         {200, 1900},
         {99, 2026},
         {},
         "G1 uncovered block 0xfa79c9"},
        {"today in 1900",
         PersonClass::A,
         {1, 1900},
         {100, 1880},
         {99, 1900},
         {},
         "G1 uncovered block 0x240d591"},
        {"another age function",
         PersonClass::A,
         {2, 1900},
         {100, 2001},
         {99, 2026},
         {{0x130, 0xfa79c0}},
         "G1 person vt 0x130: untranscribed class"},
        {"a third birth-date class",
         PersonClass::B,
         {1, 1900},
         {100, 2001},
         {99, 2026},
         {{0x1b0, UNKNOWN_RVA}},
         "G1 person vt 0x1b0: untranscribed class"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game game(GetParam());
        // Replaces the 1/1900 written by the constructor, so each row states its guard date in
        // full.
        game.write_guard_date(c.guard.day, c.guard.year);
        const G1Person p = game.person({.layout = c.layout,
                                        .vtordisp = 0x10,
                                        .slots = c.slots,
                                        .birth_day = c.birth.day,
                                        .birth_year = c.birth.year});
        // The context only points to the memory, so it must not outlive the game of this round.
        const Gate1Context context{&game.memory, MODULE, c.today.day, c.today.year};
        EXPECT_EQ(outcome(g1_person_age(context, p.sub_object)), c.expected);
    }
}

TEST_P(Gate1Build, PersonAgeRefusesOnTheGuardDateBeforeTheBirthDateIsRead) {
    for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
        Game game(GetParam());
        // Both dates would cause a refusal here, so the label tells which one was examined first.
        game.write_guard_date(5, 2026);
        const G1Person p = game.person({.layout = layout, .birth_day = 1, .birth_year = 1900});
        const std::uint64_t guard = MODULE + game.rvas(GUARD_DATE_RVA);
        game.memory.clear_read_log();
        // An unset birth date would refuse with its own label, were it read.
        EXPECT_EQ(outcome(g1_person_age({&game.memory, MODULE, 99, 2026}, p.sub_object)),
                  "G1 0x240d520 with a non-null date");
        // Table pointer, slot 0x130, then day and year of the guard date, two bytes each. Slot
        // 0x1b0 is missing because the call stops before it asks for the birth date.
        const std::vector<ReadRecord> expected = {
            {p.sub_object, 8}, {p.vtable + 0x130, 8}, {guard, 2}, {guard + 2, 2}};
        EXPECT_EQ(game.memory.read_log(), expected);
    }
    // No guard date in memory: its own read refuses.
    Game game(GetParam());
    // The mask rounds the address down to the start of its 4 KiB page. The day is read before the
    // year, so the day's label is the one that appears.
    game.memory.make_unreadable((MODULE + game.rvas(GUARD_DATE_RVA)) & ~0xfffull);
    const G1Person p = game.person({});
    EXPECT_EQ(outcome(g1_person_age({&game.memory, MODULE, 99, 2026}, p.sub_object)), "date day");
}

// ---- Kinds ----

struct KindTable {
    const char* name;
    std::uint64_t slot;
    // Pairs of a kind function's reference-build RVA and the kind expected for it, the same in
    // both builds.
    std::vector<std::pair<std::uint64_t, int>> kinds;
    std::function<Ported<std::uint8_t>(const SegmentMemory&, std::uint64_t)> call;
    const char* label;
};

TEST_P(Gate1Build, KindsByImplementation) {
    const KindTable tables[] = {
        {"history",
         0x20,
         {{0xba5600, 5},   {0xc2e060, 10},  {0x114cbe0, 26}, {0x1d26b70, 7},  {0x1d26fd0, 4},
          {0x1d27730, 1},  {0x1d35510, 22}, {0x1d35570, 3},  {0x1d35730, 11}, {0x1d35d70, 6},
          {0x1d36200, 25}, {0x1d36390, 0},  {0x1d36450, 31}, {0x1d36a10, 8},  {0x1d36e30, 38},
          {0x1d37a70, 52}, {0x1d382a0, 21}, {0x1d38aa0, 28}, {0x1d391f0, 39}, {0x1d39860, 44},
          {0x1d39d50, 46}, {0x1d39fb0, 47}, {0x1d3a480, 12}, {0x1d3b2e0, 62}},
         [](auto& m, auto object) { return g1_history_kind(m, object, MODULE); },
         "G1 history vt 0x20: untranscribed class"},
        {"offer",
         0x70,
         {{0xc28580, 10}, {0xc37640, 4}, {0x37e1550, 2}},
         [](auto& m, auto object) { return g1_offer_kind(m, object, MODULE); },
         "G1 offer vt 0x70: untranscribed class"},
        {"contract",
         0x88,
         {{0x319a50, 0}, {0xc29f40, 2}, {0x38b3f50, 3}},
         [](auto& m, auto object) { return g1_contract_kind(m, object, MODULE); },
         "G1 contract vt 0x88: untranscribed class"},
    };
    for (const KindTable& table : tables) {
        SCOPED_TRACE(table.name);
        // The objects of one table share a memory; each has its own table with the function under
        // test in the kind slot.
        Game game(GetParam());
        for (const auto& [rva, kind] : table.kinds) {
            SCOPED_TRACE(hex(rva));
            const std::uint64_t object =
                lay_out_g1_kind_object(game.writer, MODULE, game.rvas, table.slot, rva, 0x20);
            EXPECT_EQ(outcome(table.call(game.memory, object)), std::to_string(kind));
        }
        const std::uint64_t unknown =
            lay_out_g1_kind_object(game.writer, MODULE, game.rvas, table.slot, UNKNOWN_RVA, 0x20);
        EXPECT_EQ(outcome(table.call(game.memory, unknown)), table.label);
        // A known function in the next slot is not the kind function: the kind slot holds none.
        const std::uint64_t elsewhere = lay_out_g1_kind_object(game.writer, MODULE, game.rvas, table.slot + 8,
                                                               table.kinds.front().first, 0x20);
        EXPECT_EQ(outcome(table.call(game.memory, elsewhere)), table.label);
    }
}

// ---- Checks, globals and small probes ----

TEST_P(Gate1Build, ExpectVirtualTarget) {
    // The first checks need diagnostics in which nothing is set yet, and an earlier refusal on the
    // same thread could have left a target there. The build is copied into the lambda, and the
    // Game lives entirely on the new thread, as it must be created and destroyed on one.
    on_fresh_thread([build = GetParam()] {
        Game game(build);
        const std::uint64_t club_table = lay_out_vtable(game.writer, MODULE, game.rvas, {{0x130, 0x10da260}});
        const std::uint64_t club = lay_out_object(game.writer, 0x180, club_table);
        const Refusal label{"G1 club vt 0x130: untranscribed class"};
        EXPECT_EQ(outcome(g1_expect_virtual_target(game.memory, club, 0x130, MODULE, 0x10da260, label)),
                  "ok");
        EXPECT_FALSE(target_diagnostics().set);
        // The slot still holds 0x10da260; only the expected function differs, so this is a plain
        // mismatch and gives the caller's label.
        EXPECT_EQ(outcome(g1_expect_virtual_target(game.memory, club, 0x130, MODULE, 0x319a10, label)),
                  label.text());
        // The mismatch is noted by its running-build RVA.
        EXPECT_TRUE(target_diagnostics().set);
        // The noted value is the function that was found, not the one that was expected.
        EXPECT_EQ(target_diagnostics().value, game.rvas(0x10da260));
        // The slot just below the filled one: a function elsewhere in the table must not satisfy
        // the check.
        EXPECT_EQ(outcome(g1_expect_virtual_target(game.memory, club, 0x128, MODULE, 0x10da260, label)),
                  label.text());
        // This overwrites the club's table pointer, so checks that need the real table have to
        // come before it. The pointer can still be read, and it is the entry at +0x130 that fails.
        game.aim_at_dead_page(club, 0x130);
        EXPECT_EQ(outcome(g1_expect_virtual_target(game.memory, club, 0x130, MODULE, 0x10da260, label)),
                  "G1 vtable slot");
        // Here the object itself lies in the dead page, so even the table pointer cannot be read,
        // which has a label of its own.
        EXPECT_EQ(outcome(g1_expect_virtual_target(game.memory, DEAD_PAGE, 0x130, MODULE, 0x10da260, label)),
                  "G1 vtable");
    });
}

TEST_P(Gate1Build, UnknownPersonImplementationsAreNotedInTheTargetDiagnostics) {
    on_fresh_thread([build = GetParam()] {
        Game game(build);
        const G1Person known = game.person({.layout = PersonClass::B});
        // A call that succeeds must leave the diagnostics unset, as the next line checks.
        ASSERT_EQ(outcome(g1_person_slot_4d0(game.memory, known.sub_object, MODULE)), "true");
        EXPECT_FALSE(target_diagnostics().set);
        // The two unknown functions differ by 0x10 so that the diagnostics can show which refusal
        // was noted.
        const G1Person unknown = game.person({.slots = {{0x4d0, UNKNOWN_RVA}, {0x670, UNKNOWN_RVA + 0x10}}});
        EXPECT_EQ(outcome(g1_person_slot_4d0(game.memory, unknown.sub_object, MODULE)),
                  "G1 person vt 0x4d0: untranscribed class");
        EXPECT_EQ(outcome(g1_person_vbase2(game.memory, unknown.sub_object, MODULE)),
                  "G1 person vt 0x670: untranscribed class");
        // The value is that of the first mismatch; the second one, UNKNOWN_RVA + 0x10, has not
        // replaced it.
        EXPECT_EQ(target_diagnostics().value, UNKNOWN_RVA);
    });
}

TEST_P(Gate1Build, GlobalsAtTheirTranslatedAddresses) {
    Game game(GetParam());
    write_global_u8(game.writer, MODULE, game.rvas, 0x581c37d, 1);
    // The stored word is 0xfe7b: 123 in the low bits with the seven highest bits set. The day must
    // be read back as 123, without those flags, while the year is plain.
    write_game_today(game.writer, MODULE, game.rvas, {.day = 0xfe00 | 123, .year = 2027});
    if (GetParam() == Build::Translated) {
        // The reference build's addresses hold other values, never read here.
        game.writer.write_u8(MODULE + 0x581c37d, 7);
        game.writer.write_u16(MODULE + 0x57ca3b8, 5);
        game.writer.write_u16(MODULE + 0x57ca3ba, 1999);
    }
    EXPECT_EQ(outcome(g1_global_u8(game.memory, MODULE, 0x581c37d)), "1");
    EXPECT_EQ(outcome(g1_today_day(game.memory, MODULE)), "123");
    EXPECT_EQ(outcome(g1_today_year(game.memory, MODULE)), "2027");
    // A global nothing was written to, and one the translated build does not know (beside a known one).
    EXPECT_EQ(outcome(g1_global_u8(game.memory, MODULE, 0x5820778)), "G1 global");
    if (GetParam() == Build::Translated) {
        // One byte past a known global. An address is not derived from its neighbour, so this
        // refuses rather than reading a byte that may have moved.
        EXPECT_EQ(outcome(g1_global_u8(game.memory, MODULE, 0x581c37e)), "G1 global");
    }
    // A game in which today's date was never written: both parts refuse instead of giving zero.
    Game empty(GetParam());
    EXPECT_EQ(outcome(g1_today_day(empty.memory, MODULE)), "G1 read");
    EXPECT_EQ(outcome(g1_today_year(empty.memory, MODULE)), "G1 read");
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, Gate1Build, testing::Values(Build::Reference, Build::Translated),
                         build_param_name);

TEST(Gate1Probes, ListC0NonEmpty) {
    Game game(Build::Reference);
    // The entry's value is not used; the probe asks only whether the list has an entry.
    const std::uint64_t entry[1] = {0x10};
    const std::uint64_t no_history = lay_out_g1_club(game.writer, {});
    // The entry sits in the history's other list, so the answer must still be false.
    const std::uint64_t empty =
        lay_out_g1_club(game.writer, {.history = lay_out_g1_club_history(game.writer, entry)});
    const std::uint64_t filled =
        lay_out_g1_club(game.writer, {.history = lay_out_g1_club_history(game.writer, {}, entry)});
    EXPECT_EQ(outcome(g1_list_c0_nonempty(game.memory, no_history)), "false");
    EXPECT_EQ(outcome(g1_list_c0_nonempty(game.memory, empty)), "false");
    EXPECT_EQ(outcome(g1_list_c0_nonempty(game.memory, filled)), "true");
    // Replaces the history pointer at club + 0xb0 so that the read at history + 0xc8 fails. The
    // filled club is spoiled from here on, hence the place at the end.
    game.aim_at_dead_page(filled + 0xb0, 0xc8);
    EXPECT_EQ(outcome(g1_list_c0_nonempty(game.memory, filled)), "G1 read");
}

TEST(Gate1Probes, Team58Or50) {
    Game game(Build::Reference);
    // The values repeat the field offsets, so the answer itself names the field it came from. With
    // both set, +0x58 wins.
    const std::uint64_t both = lay_out_g1_team(game.writer, {.competition_50 = 0x50, .competition_58 = 0x58});
    const std::uint64_t only_50 = lay_out_g1_team(game.writer, {.competition_50 = 0x50});
    const std::uint64_t neither = lay_out_g1_team(game.writer, {});
    EXPECT_EQ(outcome(g1_team_58_or_50(game.memory, both)), "0x58");
    EXPECT_EQ(outcome(g1_team_58_or_50(game.memory, only_50)), "0x50");
    EXPECT_EQ(outcome(g1_team_58_or_50(game.memory, neither)), "0x0");
    // For this address +0x50 is readable and +0x58 is not. The refusal shows that a failed read of
    // the preferred field does not fall back to the other one.
    EXPECT_EQ(outcome(g1_team_58_or_50(game.memory, DEAD_PAGE - 0x58)), "G1 read");
}

TEST(Gate1Probes, ListedContractTypes) {
    for (int listed : {4, 85})
        EXPECT_TRUE(g1_listed_contract_type(static_cast<std::uint8_t>(listed))) << listed;
    // Neighbours of listed values: 3 and 86 lie just outside the lowest and highest, and 10
    // follows the run from 4 to 9.
    for (int unlisted : {3, 10, 86})
        EXPECT_FALSE(g1_listed_contract_type(static_cast<std::uint8_t>(unlisted))) << unlisted;
    const std::set<int> listed = {4, 5, 6, 7, 8, 9, 24, 25, 66, 67, 68, 69, 70, 71, 84, 85};
    // Covers every value of a byte. The counter is an int because an 8-bit one would wrap from 255
    // to 0 and the loop would not end.
    for (int type = 0; type < 256; ++type)
        EXPECT_EQ(g1_listed_contract_type(static_cast<std::uint8_t>(type)), listed.contains(type)) << type;
}

} // namespace
} // namespace tessary::interest27::native::gate1_objects_test
