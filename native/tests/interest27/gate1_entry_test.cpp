/*
 * Runs a gate decision over a synthetic memory image and compares the result, as one string, with
 * "0", "1" or the label of a refusal. A table of cases starts from a pairing whose untouched
 * answer is "0", alters it or its input, and names the outcome expected. Further tests inspect the
 * memory's read log to pin which reads happen, and in what order, and so clear that log after
 * their set-up. The table and the log tests run once per build, while the last test hands refusal
 * labels straight to the step that follows a refusal.
 */
#include "interest27/native/gate1_entry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gate1_pairing.hpp"

namespace tessary::interest27::native::gate1_entry_test {
namespace {

using namespace gate1_pairing;

// An address nothing is mapped at.
constexpr std::uint64_t NOWHERE = 0x900000000;

// Answers and refusals come back in the same string form, so a single equality check covers both.
std::string entry(const Pairing& p, Gate1Input input) {
    return outcome(gate1_entry(p.memory, input));
}
std::string entry(const Pairing& p) {
    return entry(p, p.input());
}

// An offer of type 2 whose club chain (+0x10, then +0x10, then +0x30) is complete.
std::uint64_t complete_offer(Pairing& p, std::uint32_t count) {
    // The chain is built from its far end, because each object stores the address of the next: y
    // must exist before x can point to it, and x before the offer can.
    std::uint64_t y = p.object();
    p.writer.write_u64(y + 0x30, p.own_club);
    std::uint64_t x = p.object();
    p.writer.write_u64(x + 0x10, y);
    // The count is left to the caller because it decides the outcome of a found offer: 1 answers
    // "1", while 0 refuses at block 0xb21535.
    return synthetic::lay_out_g1_offer(p.writer, MODULE, p.rvas,
                                       {.kind_rva = 0, .count = count, .object_10 = x, .type = 2});
}

// The person without a contract or a team: no club of his own, and an offer found by the scan.
void offered_without_club(Pairing& p, std::uint32_t count) {
    p.writer.write_u64(p.person.vbase2 + 0x80, 0);
    p.writer.write_u64(p.person.vbase + 0x128, 0);
    // The list pointer is replaced instead of the old list being extended, so the complete offer
    // is the sole entry the scan can meet.
    p.writer.write_u64(p.person.vbase2 + 0x78,
                       synthetic::lay_out_pointer_vector(p.writer, std::vector{complete_offer(p, count)}));
}

struct EntryCase {
    const char* name;
    // Receives both the pairing and the input by reference, as some conditions live in memory and
    // others, such as the year, only in the input.
    std::function<void(Pairing&, Gate1Input&)> change;
    std::string expected;
};

// Built once on the first call and shared by both builds. The lambdas capture nothing, and the
// order of the cases doesn't affect their results because each one runs on its own pairing.
const std::vector<EntryCase>& entry_cases() {
    static const std::vector<EntryCase> cases = {
        {"the pairing as laid out", [](Pairing&, Gate1Input&) {}, "0"},
        // Steps 1 to 4.
        {"a person whose virtual base cannot be read", [](Pairing&, Gate1Input& in) { in.person = NOWHERE; },
         "person vbtable[4]"},
        {"no club", [](Pairing&, Gate1Input& in) { in.club = 0; }, "1"},
        {"an empty team vector",
         [](Pairing& p, Gate1Input&) {
             // Copying the begin pointer at +0x18 over the end pointer at +0x20 gives a length of
             // zero while the begin pointer stays non-null. The next case keeps the length and
             // nulls the first element instead; both answer "1".
             p.writer.write_u64(p.joined + 0x20, *read_u64(p.memory, p.joined + 0x18, "t"));
         },
         "1"},
        {"a null first team",
         [](Pairing& p, Gate1Input&) { p.writer.write_u64(*read_u64(p.memory, p.joined + 0x18, "t"), 0); },
         "1"},
        // Steps 5 to 9.
        {"Gate 1 switched off", [](Pairing& p, Gate1Input&) { p.global_u8(GATE1_SWITCH, 2); }, "0"},
        {"no slot-0x1c8 object",
         [](Pairing& p, Gate1Input&) { p.writer.write_u64(p.person.vbase2 + 0x40, 0); }, "0"},
        {"a first team without owner", [](Pairing& p, Gate1Input&) { p.writer.write_u64(p.team0 + 0x30, 0); },
         "0"},
        {"an owner without nation", [](Pairing& p, Gate1Input&) { p.writer.write_u64(p.joined + 0xd8, 0); },
         "0"},
        {"a team that is no club's own takes the owner's +0x170 nation",
         [](Pairing& p, Gate1Input&) { p.writer.write_u8(p.team0 + 0x2f, 1); }, "0"},
        {"both uncovered bits of the person's block",
         [](Pairing& p, Gate1Input&) {
             // The byte at +0x19 is the second of the word at +0x18, so 0x10 there is bit 8 + 4 =
             // 12. It takes this bit together with the one at +0x1c to refuse; the next case sets
             // bit 12 alone and gets "1".
             p.writer.write_u8(p.person.sub_object + 0x19, 0x10);
             p.writer.write_u8(p.person.sub_object + 0x1c, 0x08);
         },
         "G1 uncovered block 0xb20b24"},
        {"bit 12 alone: the person's side differs from the club's",
         [](Pairing& p, Gate1Input&) { p.writer.write_u8(p.person.sub_object + 0x19, 0x10); }, "1"},
        {"a nation without its +0xf8 object",
         [](Pairing& p, Gate1Input&) { p.writer.write_u64(p.nation + 0xf8, 0); }, "0"},
        // Steps 10 to 15.
        {"nation 791", [](Pairing& p, Gate1Input&) { p.writer.write_u32(p.nation + 0xc, 791); },
         "G1 uncovered block 0xb20b52"},
        {"nation 215446", [](Pairing& p, Gate1Input&) { p.writer.write_u32(p.nation + 0xc, 215446); },
         "G1 uncovered block 0xb20b52"},
        {"slot-0x1c8 object 791 and nation 800",
         [](Pairing& p, Gate1Input&) {
             p.writer.write_u32(p.slot_1c8 + 0xc, 791);
             // The nation needs an id other than 791 or 215446 here, since either of those on the
             // nation itself refuses at block 0xb20b52.
             p.writer.write_u32(p.nation + 0xc, 800);
         },
         "1"},
        {"slot-0x1c8 object 215446 and nation 800",
         [](Pairing& p, Gate1Input&) {
             p.writer.write_u32(p.slot_1c8 + 0xc, 215446);
             p.writer.write_u32(p.nation + 0xc, 800);
         },
         "1"},
        {"slot-0x1c8 object 791 and nation 801",
         [](Pairing& p, Gate1Input&) {
             // The counterpart to the two cases above: the same slot object with a nation one id
             // away from 800 gives "0", so the answer depends on the pair and not on 791 alone.
             p.writer.write_u32(p.slot_1c8 + 0xc, 791);
             p.writer.write_u32(p.nation + 0xc, 801);
         },
         "0"},
        {"person 28121564",
         [](Pairing& p, Gate1Input&) { p.writer.write_u32(p.person.sub_object + 0xc, 28121564); },
         "G1 uncovered block 0xb20be5"},
        {"nation 129", [](Pairing& p, Gate1Input&) { p.writer.write_u32(p.nation + 0xc, 129); },
         "G1 uncovered block 0xb20c5e"},
        {"the club's side byte 2 against the person's 0",
         [](Pairing& p, Gate1Input&) { p.writer.write_u8(p.joined + 0xb9, 2); }, "1"},
        // Steps 16 to 21.
        {"another class at the own club's slot 0x130",
         [](Pairing& p, Gate1Input&) { p.writer.write_u64(p.own_club, p.vtable(0x130, UNKNOWN_RVA)); },
         "G1 club vt 0x130: untranscribed class"},
        {"own nation 791 and nation 800",
         [](Pairing& p, Gate1Input&) {
             p.writer.write_u32(p.own_nation + 0xc, 791);
             p.writer.write_u32(p.nation + 0xc, 800);
         },
         "1"},
        {"a recent transfer of the person in the own club's history",
         [](Pairing& p, Gate1Input&) { p.writer.write_u16(p.transfer_history + 0x18, 20); },
         "G1 uncovered block 0xb21066"},
        {"a recent transfer, the club joined flagged at +0xba",
         [](Pairing& p, Gate1Input&) {
             // The history entry is the one that refuses in the case above; the added flag turns
             // that refusal into "0". The next case shows that the flag on the own club is enough
             // as well.
             p.writer.write_u16(p.transfer_history + 0x18, 20);
             p.writer.write_u8(p.joined + 0xba, 1);
         },
         "0"},
        {"a recent transfer, the own club flagged at +0xba",
         [](Pairing& p, Gate1Input&) {
             p.writer.write_u16(p.transfer_history + 0x18, 20);
             p.writer.write_u8(p.own_club + 0xba, 1);
         },
         "0"},
        {"a transfer dated after today",
         [](Pairing& p, Gate1Input&) { p.writer.write_u16(p.transfer_history + 0x18, 201); },
         "G1 uncovered block 0x1d257d1"},
        {"a history of 1,000,001 entries",
         [](Pairing& p, Gate1Input&) {
             std::uint64_t history = *read_u64(p.memory, p.own_club + 0xb0, "t");
             // Entries take 8 bytes, so the end lands 8,000,008 bytes past the begin. The expected
             // label names the count, so the refusal must come from the bounds and not from a
             // failed read of some entry.
             p.writer.write_u64(history + 8, *read_u64(p.memory, history, "t") + 8 * 1'000'001);
         },
         "G1 implausible element count"},
        {"own nation 133", [](Pairing& p, Gate1Input&) { p.writer.write_u32(p.own_nation + 0xc, 133); },
         "G1 uncovered block 0xb21187"},
        // Steps 22 and 23.
        {"a found offer with a count", [](Pairing& p, Gate1Input&) { offered_without_club(p, 1); }, "1"},
        {"a found offer without a count", [](Pairing& p, Gate1Input&) { offered_without_club(p, 0); },
         "G1 uncovered block 0xb21535"},
        {"an offer of type 1 with another value at +0x2c",
         [](Pairing& p, Gate1Input&) { p.writer.write_u32(p.offer + 0x2c, 0); },
         "G1 uncovered block 0xb20e4e"},
        {"an offer of type 3 with another value at +0x2c",
         [](Pairing& p, Gate1Input&) {
             // The same value at +0x2c refuses for type 1 in the case above; with the type byte at
             // +0x3e set to 3 it no longer does.
             p.writer.write_u32(p.offer + 0x2c, 0);
             p.writer.write_u8(p.offer + 0x3e, 3);
         },
         "0"},
        {"an offer list of 12 bytes",
         [](Pairing& p, Gate1Input&) {
             std::uint64_t list = *read_u64(p.memory, p.person.vbase2 + 0x78, "t");
             // The list holds 8-byte pointers, so 12 bytes is one entry and a remainder of 4,
             // which no whole number of entries can produce.
             p.writer.write_u64(list + 8, *read_u64(p.memory, list, "t") + 12);
         },
         "G1 offer list"},
        // Step 24.
        {"contract type 4", [](Pairing& p, Gate1Input&) { p.writer.write_u8(p.contract + 0x26, 4); }, "1"},
        {"contract type 85", [](Pairing& p, Gate1Input&) { p.writer.write_u8(p.contract + 0x26, 85); }, "1"},
        {"contract type 3", [](Pairing& p, Gate1Input&) { p.writer.write_u8(p.contract + 0x26, 3); }, "0"},
        {"another class at the contract's slot 0x68",
         [](Pairing& p, Gate1Input&) {
             // Patches one slot inside the table the contract already points to, leaving its other
             // slots as they were.
             p.writer.write_u64(*read_u64(p.memory, p.contract, "t") + 0x68, MODULE + p.rvas(UNKNOWN_RVA));
         },
         "G1 contract vt 0x68: untranscribed class"},
        {"a contract whose +0xc2 byte is a listed type",
         [](Pairing& p, Gate1Input&) { p.writer.write_u8(p.contract + 0xc2, 24); },
         "G1 uncovered block 0xb21311"},
        // Step 25.
        {"a slot-0x660 object the game's dated table lets through",
         [](Pairing& p, Gate1Input&) {
             p.writer.write_u64(p.person.vtable + 0x660, MODULE + p.rvas(0x1830ce0));
         },
         "0"},
        {"a slot-0x660 object the game's dated table holds",
         [](Pairing& p, Gate1Input&) {
             p.writer.write_u64(p.person.vtable + 0x660, MODULE + p.rvas(0x1830ce0));
             // The object's id must equal the id in the table entry written below, since that
             // match is what separates this refusal from the "0" of the case above.
             p.writer.write_u32(p.person.slot_660_object + 0xc, 99);
             std::uint64_t entry = p.object(0, 16);
             p.writer.write_u32(entry, 99);
             // Begin and end lie 16 bytes apart, the size of one entry, so the table holds just
             // the entry with id 99.
             synthetic::write_vector_bounds(p.writer, *read_u64(p.memory, MODULE + p.rvas(DATED_TABLE), "t"),
                                            entry, entry + 16);
         },
         "G1 uncovered block 0x18184f2"},
        // Step 26: the walk's own answers and refusals are the entry's.
        {"club id 1665", [](Pairing& p, Gate1Input&) { p.writer.write_u32(p.joined + 0xc, 1665); },
         "G1 uncovered block 0xbef515"},
        {"a person aged 22 for a team limited to 21", [](Pairing& p, Gate1Input&) { p.born(2003); },
         "G1 uncovered block 0xbef7af"},
        {"the same person on today's date of another year",
         [](Pairing& p, Gate1Input& in) {
             p.born(2003);
             // 2024 - 2003 = 21, which is within the team's limit, where the case above reaches
             // 22. The year belongs to the input, so changing memory alone could not move it.
             in.year = 2024;
         },
         "0"},
    };
    return cases;
}

// Carries only the build parameter; each test constructs its own pairing from it.
class Gate1Entry : public testing::TestWithParam<Build> {};

TEST_P(Gate1Entry, EachStepAnswersOrRefusesWithItsLabel) {
    for (const EntryCase& c : entry_cases()) {
        // All cases share one expectation line, so a failure could not be told apart without the
        // case's name.
        SCOPED_TRACE(c.name);
        // A new pairing for each case, because changes write into its memory and are never undone.
        Pairing p(GetParam());
        // Taken before the change runs, so that the change can still edit it.
        Gate1Input input = p.input();
        c.change(p, input);
        EXPECT_EQ(entry(p, input), c.expected);
    }
}

// The range is half open and only a read's first address is tested, so a read that starts below
// the range and runs into it is not counted.
bool reads_in(const testkit::SegmentMemory& memory, std::uint64_t from, std::uint64_t to) {
    for (const auto& read : memory.read_log())
        if (read.address >= from && read.address < to) return true;
    return false;
}

TEST_P(Gate1Entry, EmptyTeamVectorAnswersWithoutReadingAnyGlobal) {
    Pairing p(GetParam());
    p.writer.write_u64(p.joined + 0x20, *read_u64(p.memory, p.joined + 0x18, "t"));
    // Cleared after the set-up, so that the log describes the entry's own reads.
    p.memory.clear_read_log();
    EXPECT_EQ(entry(p), "1");
    // Globals sit at MODULE plus their RVA, so this range takes in all of them without naming any.
    EXPECT_FALSE(reads_in(p.memory, MODULE, HEAP));
}

TEST_P(Gate1Entry, SwitchedOffAnswersBeforeAnyPersonSlotIsRead) {
    Pairing p(GetParam());
    // The table's switched-off case writes 2 and this one 0; both answer "0", so being off is not
    // tied to a single value.
    p.global_u8(GATE1_SWITCH, 0);
    p.memory.clear_read_log();
    EXPECT_EQ(entry(p), "0");
    // Proves that the switch was really consulted; without it, the check below would also pass if
    // the entry had stopped for some earlier reason.
    EXPECT_TRUE(reads_in(p.memory, MODULE + p.rvas(GATE1_SWITCH), MODULE + p.rvas(GATE1_SWITCH) + 1));
    // Every person slot call begins with the sub-object's table pointer.
    EXPECT_FALSE(reads_in(p.memory, p.person.sub_object, p.person.sub_object + 8));
}

// The nation's id is read at step 10 and read again at steps 14 and 18, before the walk begins (the walk's
// first read is the club's table pointer).
TEST_P(Gate1Entry, NationIdIsReadAgainAtEachStepThatNamesIt) {
    Pairing p(GetParam());
    p.memory.clear_read_log();
    // An assertion that ends the test, because the count below means something only for a run that
    // gets through all the steps.
    ASSERT_EQ(entry(p), "0");
    int reads = 0;
    for (const auto& read : p.memory.read_log()) {
        // Matches the club's first address exactly, so earlier reads of its fields, such as the
        // team vector at +0x18, don't end the count too soon.
        if (read.address == p.joined) break;
        reads += read.address == p.nation + 0xc;
    }
    // One read for each of steps 10, 14 and 18. Code that read the id once and kept it would give
    // 1 here, though its answer might be the same.
    EXPECT_EQ(reads, 3);
}

// The name generator makes the build visible in the test name; GoogleTest accepts only letters,
// digits and underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Builds, Gate1Entry, testing::Values(Build::Reference, Build::Translated),
                         [](const auto& info) { return build_name(info.param); });

// Not armed, a refusal of the reproduction is the result; the oracle's marker always is.
TEST(Gate1EntryRefusals, NotArmedTheReproductionsRefusalIsTheResult) {
    Pairing p;
    // The label is passed in directly, so no memory needs to be altered to provoke the refusal
    // first.
    EXPECT_EQ(
        outcome(gate1_after_refusal(p.memory, p.input(), p.person.sub_object, "G1 uncovered block 0xb20b52")),
        "G1 uncovered block 0xb20b52");
    EXPECT_EQ(
        outcome(gate1_after_refusal(p.memory, p.input(), p.person.sub_object, oracle::ORACLE_UNKNOWN_POINT)),
        "oracle: unknown point (enumerated by the driver)");
    // 48 is the number of characters in the text above; a terminator counted as part of it would
    // make 49.
    EXPECT_EQ(oracle::ORACLE_UNKNOWN_POINT.text().size(), 48u);
}

} // namespace
} // namespace tessary::interest27::native::gate1_entry_test
