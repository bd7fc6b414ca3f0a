// The interest modifiers' smaller routines against the game functions they stand for: the function, run by
// the interpreter on the same memory, gives what the port gives, in the reference build and in a translated
// one, over tables of inputs; where the port refuses, the game's run gives nothing.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gate1_twin_fixture.hpp"
#include "interest27/native/club_move.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/nation_change.hpp"
#include "interest27/native/nationality.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::interest27::native::modifier_twins_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::BUILDS;
using gate1_twin_fixture::low_bits;
using gate1_twin_fixture::MODULE;
using gate1_twin_fixture::of_port;
using gate1_twin_fixture::Outcome;
using gate1_twin_fixture::run_twin;
using gate1_twin_fixture::sign_extended;

// An address no memory lies at.
constexpr std::uint64_t NOWHERE = 0x7000000000;
// Both term tests overwrite the float at this reference address: the nation-change test names it
// K, the nationality test M. Because they share one place, each test writes its own value there
// before the port or the game's routine reads it.
constexpr std::uint64_t WEIGHT_CONSTANT = 0x4c074f4;
// The bounds of the 32-bit results. The two terms use them differently when a product does not
// fit: the nation-change term saturates to the nearer bound, while the nationality term gives
// LOWEST on either side.
constexpr std::int32_t LOWEST = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t HIGHEST = std::numeric_limits<std::int32_t>::max();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// Widens with zeros, as a 32-bit argument fills a 64-bit register: -100000 becomes 0xfffe7960. The
// inner cast is needed, since a direct cast to 64 bits would copy the sign into the upper half.
std::uint64_t as_register(std::int32_t value) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
}
// Widens with the sign, so -1 becomes 64 set bits. It serves both for signed arguments narrower
// than a register and for expected values that are compared with a sign-extended result.
std::uint64_t signed_value(std::int64_t value) {
    return static_cast<std::uint64_t>(value);
}

// Each test runs once for every entry of BUILDS. The port and the game's function read the same
// memory_, filled through writer_, so a test lays out its data once and then asks both. Addresses
// in the tests are those of the reference build; routine turns them into the current build's
// through rvas_.
class ModifierTwins : public gate1_twin_fixture::Gate1TwinTest {
protected:
    ModifierTwins() : Gate1TwinTest(0x800000) {}

    // Where the build holds the function of reference RVA `rva`.
    std::uint64_t routine(std::uint64_t rva) const { return MODULE + rvas_(rva); }

    // The arguments go in the function's own order, already widened to 64 bits by the caller. The
    // outcome comes back as the whole register, so a caller whose function answers in fewer bits
    // narrows it with low_bits or sign_extended before comparing.
    Outcome run(std::uint64_t rva, const std::vector<std::uint64_t>& arguments) {
        return run_twin(memory_, routine(rva), arguments);
    }
};

// ---- A club's first-team value ----

TEST_P(ModifierTwins, ClubTeamValueAgreesOverFirstTeams) {
    // The expected value is four times the team's value, capped at 36000: 8999 gives 35996, while
    // 9000 and 9001 both give 36000. There is no lower cap, so -32768 gives -131072. A club
    // without a first team gives 6000, the same as a team of value 1500.
    struct Case {
        const char* name;
        std::optional<std::int16_t> value; // none: a club without teams
        std::optional<std::int32_t> expected;
    };
    const Case cases[] = {
        {"no first team", std::nullopt, 6000}, {"value 0", 0, 0},           {"value 1500", 1500, 6000},
        {"value 8999", 8999, 35996},           {"value 9000", 9000, 36000}, {"value 9001", 9001, 36000},
        {"value 9500", 9500, 36000},           {"value -1", -1, -4},        {"value -32768", -32768, -131072},
        {"value 32767", 32767, 36000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint64_t> teams;
        // With no value the list stays empty, and the club is laid out without teams. That differs
        // from the list holding a null pointer, which is tried after the table.
        if (c.value) teams.push_back(lay_out_g1_team(writer_, {.id = 3, .value_a8 = *c.value}));
        const std::uint64_t club = lay_out_g1_club(writer_, {.id = 1, .teams = teams});
        const auto port = club_team_value(memory_, club);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        // The comparison with the game below shows only that the two agree. This line pins the
        // number itself, so a mistake in the laid-out memory that sends both down the same wrong
        // path still fails.
        EXPECT_EQ(*port, c.expected);
        // The answer is 32 bits wide. Extending its sign lets the game's 0xfffffffc equal the
        // port's -4.
        expect_same(of_port(port), sign_extended(run(CLUB_TEAM_VALUE_TWIN_RVA, {club}), 32), c.name);
    }
    // A null first team counts as none; a first team or a club that cannot be read gives nothing.
    const std::uint64_t null_team = lay_out_g1_club(writer_, {.id = 1, .teams = {0}});
    // The list itself can be read and its first pointer is not null, so the failure comes from
    // reading the team, not from finding it.
    const std::uint64_t lost_team = lay_out_g1_club(writer_, {.id = 1, .teams = {NOWHERE}});
    const std::pair<const char*, std::uint64_t> odd[] = {{"a null first team", null_team},
                                                         {"an unreadable first team", lost_team},
                                                         {"an unreadable club", NOWHERE}};
    for (const auto& [name, club] : odd)
        expect_same(of_port(club_team_value(memory_, club)),
                    sign_extended(run(CLUB_TEAM_VALUE_TWIN_RVA, {club}), 32), name);
    // Agreement in the loop would also hold if both sides refused, or if both gave a number. These
    // two lines settle which it is: a null team is an answer of 6000, an unreadable one is a
    // refusal.
    EXPECT_EQ(club_team_value(memory_, null_team).value(), 6000);
    EXPECT_FALSE(club_team_value(memory_, lost_team).has_value());
}

// ---- The history ring's flags ----

constexpr G1StoredDate UNDATED{1, 1900};

// One history ring and what its two flags should be. The ring has ten slots; head is the oldest
// counted slot and count says how many follow it, wrapping past slot 9. The newest is therefore
// slot (head + count - 1) modulo 10: head 6 with count 10 starts the walk at slot 5 and ends it at
// slot 6.
struct RingCase {
    const char* name;
    // Leaves the contract's ring pointer unset, which is a valid state with an answer (2 and
    // false), unlike a pointer that cannot be read.
    bool no_ring = false;
    std::uint8_t count = 0;
    std::uint8_t head = 0;
    std::vector<std::pair<int, G1RingItem>> items; // slot, item
    // Left empty when a case is about the other flag alone. The port is still compared with the
    // game for both flags.
    std::optional<std::uint8_t> type12;            // what both give, when the case says
    std::optional<bool> match;
};

// The type-12 flag comes from the newest counted, undated item of type 12: 1 when its byte +0x18
// is 5, 0 when it is 4, and 2 when there is no such item. The match flag needs just one marking
// item among those counted, by byte 5 or by code 648. Hence "slot 9 before slot 8" gives 0 for the
// first flag, decided by slot 9, yet true for the second, thanks to slot 8.
std::vector<RingCase> ring_cases() {
    const G1RingItem type12_five{.byte_18 = 5, .type = 12};
    const G1RingItem type12_four{.byte_18 = 4, .type = 12};
    const G1RingItem plain{.type = 1};
    return {
        {.name = "no ring", .no_ring = true, .type12 = 2, .match = false},
        {.name = "an empty ring", .count = 0, .items = {{0, type12_five}}, .type12 = 2, .match = false},
        // count 3 from head 8: slots 0, 9, 8, newest first
        {.name = "count 3, head 8: slot 0 first",
         .count = 3,
         .head = 8,
         .items = {{0, type12_five}, {9, type12_four}, {8, type12_four}},
         .type12 = 1,
         .match = true},
        {.name = "count 3, head 8: slot 9 before slot 8",
         .count = 3,
         .head = 8,
         .items = {{0, plain}, {9, type12_four}, {8, type12_five}},
         .type12 = 0,
         .match = true},
        {.name = "count 3, head 8: slot 7 lies outside",
         .count = 3,
         .head = 8,
         .items = {{7, type12_five}, {1, type12_five}},
         .type12 = 2,
         .match = false},
        {.name = "a dated item never counts",
         .count = 1,
         .items = {{0, {.date = {1, 2020}, .code = 648, .byte_18 = 5, .type = 12}}},
         .type12 = 2,
         .match = false},
        {.name = "day 1 of another year is dated",
         .count = 1,
         .items = {{0, {.date = {1, 1901}, .byte_18 = 9, .type = 3}}},
         .type12 = 2,
         .match = false},
        {.name = "only the day's low 9 bits",
         .count = 1,
         .items = {{0, {.date = {0x201, 1900}, .byte_18 = 5, .type = 12}}},
         .type12 = 1,
         .match = true},
        {.name = "a day other than 1 is dated",
         .count = 1,
         .items = {{0, {.date = {2, 1900}, .byte_18 = 5, .type = 12}}},
         .type12 = 2,
         .match = false},
        {.name = "code 648 marks",
         .count = 1,
         .items = {{0, {.code = 648, .type = 1}}},
         .type12 = 2,
         .match = true},
        {.name = "code 647 does not", .count = 1, .items = {{0, {.code = 647, .type = 1}}}, .match = false},
        {.name = "byte +0x18 of 4 does not mark", .count = 1, .items = {{0, {.byte_18 = 4}}}, .match = false},
        {.name = "byte +0x18 of -1 does not mark",
         .count = 1,
         .items = {{0, {.byte_18 = -1}}},
         .match = false},
        {.name = "null slots are skipped",
         .count = 10,
         .head = 3,
         .items = {{5, type12_four}},
         .type12 = 0,
         .match = false},
        {.name = "a full ring wraps",
         .count = 10,
         .head = 6,
         .items = {{5, type12_five}, {4, type12_four}, {6, type12_four}},
         .type12 = 1,
         .match = true},
    };
}

// Builds a contract whose pointer at +0x30 leads to the case's ring. Without a ring the function
// returns before that pointer is written, and the case counts on the fresh block reading as null
// there.
std::uint64_t lay_out_ring_contract(GameWriter& writer, const RingCase& c) {
    const std::uint64_t contract = writer.allocate(0x60);
    if (c.no_ring) return contract;
    // All ten slots are laid out whatever the count, with null where the case names no item. That
    // lets a case put an item outside the counted range, such as slot 7 with head 8 and count 3,
    // and show that it is passed over.
    std::vector<std::uint64_t> slots(10, 0);
    for (const auto& [slot, item] : c.items)
        slots[static_cast<std::size_t>(slot)] = lay_out_g1_ring_item(writer, item);
    writer.write_u64(contract + 0x30, lay_out_g1_history_ring(writer, c.count, c.head, slots));
    return contract;
}

// Each case is checked twice: the port against the expected flags where the case gives them, then
// the port against the game. The asserts come first because the flags cannot be taken from a
// refused result.
TEST_P(ModifierTwins, RingFlagsAgreeOnTheCasesThatMatter) {
    for (const RingCase& c : ring_cases()) {
        SCOPED_TRACE(c.name);
        const std::uint64_t contract = lay_out_ring_contract(writer_, c);
        const auto type12 = contract_ring_type12(memory_, contract);
        const auto match = contract_ring_match(memory_, contract);
        ASSERT_TRUE(type12.has_value()) << type12.error().text();
        ASSERT_TRUE(match.has_value()) << match.error().text();
        if (c.type12) {
            EXPECT_EQ(*type12, *c.type12);
        }
        if (c.match) {
            EXPECT_EQ(*match, *c.match);
        }
        // Both functions answer in one byte, so the upper bits of the register are not part of the
        // result and are cut off before comparing.
        expect_same(of_port(type12), low_bits(run(RING_TYPE12_TWIN_RVA, {contract}), 8), "type 12");
        expect_same(of_port(match), low_bits(run(RING_MATCH_TWIN_RVA, {contract}), 8), "match");
    }
}

// Every item type, code and byte on its own; every count and head over items of mixed dates.
TEST_P(ModifierTwins, RingFlagsAgreeOverItemsCountsAndHeads) {
    // One contract with a one-item ring serves the whole first sweep. The loops rewrite three
    // fields of that item in place, which avoids laying out 256 x 7 x 4 = 7168 rings. The item
    // keeps its default date, which the cases above count as undated; a dated item would be
    // ignored and the sweep would test nothing.
    const std::uint64_t contract = writer_.allocate(0x60);
    const std::uint64_t item = lay_out_g1_ring_item(writer_, {});
    std::vector<std::uint64_t> single(10, 0);
    single[0] = item;
    writer_.write_u64(contract + 0x30, lay_out_g1_history_ring(writer_, 1, 0, single));
    // The values lie on both sides of 5 and at the ends of the signed range, so reading the byte
    // with the wrong sign or shifting the bound by one would show.
    const std::int8_t bytes[] = {-128, -1, 0, 4, 5, 6, 127};
    // 0x288 is 648, the code that marks. 0x288 + 0x100 is 904, which has the same low byte, so
    // comparing only eight bits of the code would be caught.
    const std::uint16_t codes[] = {0, 648, 0x288 + 0x100, 0xffff};
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would not
    // end.
    for (int type = 0; type <= 255; ++type) {
        for (std::int8_t byte : bytes) {
            for (std::uint16_t code : codes) {
                const std::string what = "type " + std::to_string(type) + ", byte " + std::to_string(byte) +
                                         ", code " + std::to_string(code);
                writer_.write_u8(item + 0x19, static_cast<std::uint8_t>(type));
                writer_.write_u8(item + 0x18, static_cast<std::uint8_t>(byte));
                writer_.write_u16(item + 0x16, code);
                expect_same(of_port(contract_ring_type12(memory_, contract)),
                            low_bits(run(RING_TYPE12_TWIN_RVA, {contract}), 8), what);
                expect_same(of_port(contract_ring_match(memory_, contract)),
                            low_bits(run(RING_MATCH_TWIN_RVA, {contract}), 8), what);
            }
        }
    }

    // Ten slots: undated type-12 items of byte 5 and 4, dated ones, an undated marking one, null ones.
    const std::uint64_t items[] = {
        lay_out_g1_ring_item(writer_, {.date = UNDATED, .byte_18 = 4, .type = 12}),
        lay_out_g1_ring_item(writer_, {.date = {100, 2024}, .byte_18 = 5, .type = 12}),
        0,
        lay_out_g1_ring_item(writer_, {.date = UNDATED, .byte_18 = 5, .type = 12}),
        lay_out_g1_ring_item(writer_, {.date = UNDATED, .byte_18 = 1, .type = 22}),
        lay_out_g1_ring_item(writer_, {.date = {1, 1901}, .byte_18 = 9, .type = 3}),
        lay_out_g1_ring_item(writer_, {.date = UNDATED, .byte_18 = 0, .type = 7}),
        0,
        lay_out_g1_ring_item(writer_, {.date = UNDATED, .code = 648, .type = 1}),
        lay_out_g1_ring_item(writer_, {.date = UNDATED, .byte_18 = 5, .type = 12}),
    };
    // The ring starts empty; the loops then rewrite only the count at +0 and the head at +0x58.
    // The ten slots stay as they are, so differences between rounds come from which slots are
    // walked and in what order.
    const std::uint64_t ring = lay_out_g1_history_ring(writer_, 0, 0, items);
    writer_.write_u64(contract + 0x30, ring);
    for (int count = 0; count <= 10; ++count) {
        // Head 10 is one past the last slot. It is included so that the port also has to bring an
        // out-of-range head back into the ring the way the game does.
        for (int head = 0; head <= 10; ++head) {
            const std::string what = "count " + std::to_string(count) + ", head " + std::to_string(head);
            writer_.write_u8(ring, static_cast<std::uint8_t>(count));
            writer_.write_u8(ring + 0x58, static_cast<std::uint8_t>(head));
            expect_same(of_port(contract_ring_type12(memory_, contract)),
                        low_bits(run(RING_TYPE12_TWIN_RVA, {contract}), 8), what);
            expect_same(of_port(contract_ring_match(memory_, contract)),
                        low_bits(run(RING_MATCH_TWIN_RVA, {contract}), 8), what);
        }
    }
}

// Breaks the chain at each of its links in turn: the contract, the ring it points to, and an item
// in the ring. A refusal must not be confused with "no ring", which is an answer.
TEST_P(ModifierTwins, RingFlagsGiveNothingWhereTheRingCannotBeRead) {
    const std::uint64_t unreadable_ring = writer_.allocate(0x60);
    writer_.write_u64(unreadable_ring + 0x30, NOWHERE);
    std::vector<std::uint64_t> lost(10, 0);
    // The lost pointer sits in slot 0, and the ring below has count 1 and head 0, so the walk does
    // reach it. Outside the counted range it would not be read and both flags would have an
    // answer.
    lost[0] = NOWHERE;
    const std::uint64_t unreadable_item = writer_.allocate(0x60);
    writer_.write_u64(unreadable_item + 0x30, lay_out_g1_history_ring(writer_, 1, 0, lost));
    const std::pair<const char*, std::uint64_t> cases[] = {{"an unreadable contract", NOWHERE},
                                                           {"an unreadable ring", unreadable_ring},
                                                           {"an unreadable item", unreadable_item}};
    for (const auto& [name, contract] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(contract_ring_type12(memory_, contract).has_value());
        EXPECT_FALSE(contract_ring_match(memory_, contract).has_value());
        // Both sides are tested for having no value, rather than compared with each other, so a
        // case where both gave the same number would fail here.
        EXPECT_FALSE(run(RING_TYPE12_TWIN_RVA, {contract}).value);
        EXPECT_FALSE(run(RING_MATCH_TWIN_RVA, {contract}).value);
    }
}

// ---- A club's relation with the PREV club ----

// Which club a club relation points to.
enum class Toward { Prev, Target, Other, None };

// The defaults describe a relation that counts: toward the PREV club, kind 1, type 5. A case names
// only what it changes, and so shows which field makes the difference.
struct Relation {
    Toward toward = Toward::Prev;
    std::uint8_t kind = 1;
    std::uint8_t type = 5;
    std::int8_t value = 0;
};

// One call of relations_entry: the club's relations, the person's own relations and weight, and
// the starting score. By default the target asked about is the PREV club itself.
struct EntryCase {
    const char* name;
    std::vector<Relation> club;
    // An empty list and no list are different inputs. The default lays out a relation record with
    // nothing in it, while nullopt lays out no record at all and leaves the person's pointer at
    // its default.
    std::optional<std::vector<G1PersonRelation>> person = std::vector<G1PersonRelation>{};
    std::int8_t weight = 2;
    // A score of -100,000 or less comes back as it is, before any relation is weighed. The LOWEST
    // case proves it: with a value of 101 the veto would otherwise raise the score to -100,000.
    std::int32_t score = 1000;
    bool has_prev = true;
    bool target_is_prev = true;
    // Replaces the end of the person's vector with begin plus this many bytes. The walk takes the
    // first entry even when the span covers only part of it: 8 bytes still walk one entry, and 24
    // also walk one. A span above 1,600,000 bytes is refused. Use it only in a case that has
    // person relations.
    std::optional<std::uint64_t> person_span; // the relation vector's span in bytes, when not whole entries
    // The same for the club's vector, but with other rules: a span of 8 bytes walks nothing here,
    // so the score stays 1000. It is signed because one case puts the end below the begin, which
    // is refused.
    std::optional<std::int64_t> club_span;
    std::optional<std::int32_t> expected; // none: the port refuses
};

// The person relations' target: 1 stands for the PREV club, 2 for another one.
constexpr std::uint64_t PREV_MARK = 1;
// These are marks rather than addresses because the table is built apart from the clubs. The test
// swaps them for real addresses, and whatever is not PREV_MARK becomes the other club.
constexpr std::uint64_t OTHER_MARK = 2;

// A value from 85 to 100 toward PREV takes value x weight x 50 from the score: 85 with weight 2
// takes 8500, and 100 with weight -3 adds 15000. Values below 85 change nothing, and values above
// 100 set the score to -100,000. A nonzero kind-3 relation of the person with PREV also gives
// -100,000. Sums wrap in 32 bits instead of saturating, hence the unsigned addition in the HIGHEST
// case.
std::vector<EntryCase> entry_cases() {
    return {
        {.name = "no club relations", .club = {}, .expected = 1000},
        {.name = "B 85 with weight 2", .club = {{.value = 85}}, .expected = 1000 - 8500},
        {.name = "B 84", .club = {{.value = 84}}, .expected = 1000},
        {.name = "B 100 with weight -3", .club = {{.value = 100}}, .weight = -3, .expected = 1000 + 15000},
        {.name = "101 vetoes", .club = {{.value = 101}}, .expected = -100000},
        {.name = "127 vetoes", .club = {{.value = 127}}, .expected = -100000},
        {.name = "-1 does not veto", .club = {{.value = -1}}, .expected = 1000},
        {.name = "kind 2 carries a pointer", .club = {{.kind = 2, .value = 90}}, .expected = 1000 - 9000},
        {.name = "type 6 counts", .club = {{.type = 6, .value = 90}}, .expected = 1000 - 9000},
        {.name = "type 4 does not", .club = {{.type = 4, .value = 120}}, .expected = 1000},
        {.name = "kind 3 stands for no club", .club = {{.kind = 3, .value = 120}}, .expected = 1000},
        {.name = "the first matching entry decides",
         .club = {{.value = 90}, {.value = 120}},
         .expected = 1000 - 9000},
        {.name = "a veto toward the target, PREV elsewhere",
         .club = {{.toward = Toward::Target, .value = 101}, {.value = 90}},
         .target_is_prev = false,
         .expected = -100000},
        {.name = "100 toward the target, 90 toward PREV",
         .club = {{.toward = Toward::Target, .value = 100}, {.value = 90}},
         .target_is_prev = false,
         .expected = 1000 - 9000},
        {.name = "no PREV",
         .club = {{.toward = Toward::Other, .value = 90}},
         .has_prev = false,
         .expected = 1000},
        {.name = "no PREV: target 0 meets a kind-3 veto",
         .club = {{.kind = 3, .value = 110}},
         .has_prev = false,
         .target_is_prev = true,
         .expected = -100000},
        {.name = "the person's kind-3 relation with PREV vetoes",
         .club = {{.value = 90}},
         .person = std::vector<G1PersonRelation>{{.target = PREV_MARK, .kind = 3, .value = 7}},
         .expected = -100000},
        {.name = "a zero kind-3 relation ends the walk",
         .club = {{.value = 90}},
         .person = std::vector<G1PersonRelation>{{.target = PREV_MARK, .kind = 3, .value = 0},
                                                 {.target = PREV_MARK, .kind = 3, .value = 7}},
         .expected = 1000 - 9000},
        {.name = "other kinds and targets are passed",
         .club = {{.value = 90}},
         .person = std::vector<G1PersonRelation>{{.target = PREV_MARK, .kind = 4, .value = 7},
                                                 {.target = OTHER_MARK, .kind = 3, .value = 7}},
         .expected = 1000 - 9000},
        {.name = "no person relations",
         .club = {{.value = 90}},
         .person = std::nullopt,
         .expected = 1000 - 9000},
        {.name = "an 8-byte relation span walks one entry",
         .club = {{.value = 90}},
         .person = std::vector<G1PersonRelation>{{.target = PREV_MARK, .kind = 3, .value = 7}},
         .person_span = 8,
         .expected = -100000},
        {.name = "an 8-byte relation span walks only its first entry",
         .club = {{.value = 90}},
         .person = std::vector<G1PersonRelation>{{.target = OTHER_MARK, .kind = 3, .value = 7},
                                                 {.target = PREV_MARK, .kind = 3, .value = 7}},
         .person_span = 8,
         .expected = 1000 - 9000},
        {.name = "a 24-byte relation span walks one whole entry",
         .club = {{.value = 90}},
         .person = std::vector<G1PersonRelation>{{.target = OTHER_MARK, .kind = 3, .value = 7},
                                                 {.target = PREV_MARK, .kind = 3, .value = 7}},
         .person_span = 24,
         .expected = 1000 - 9000},
        {.name = "a relation span beyond 1,600,000 bytes",
         .club = {{.value = 90}},
         .person = std::vector<G1PersonRelation>{{.target = PREV_MARK, .kind = 3, .value = 7}},
         .person_span = 1'600'016},
        {.name = "a club relation end below its begin", .club = {{.value = 90}}, .club_span = -16},
        {.name = "a part entry at the club's end is not walked",
         .club = {{.value = 90}},
         .club_span = 8,
         .expected = 1000},
        {.name = "a score of -100,000 passes",
         .club = {{.value = 101}},
         .score = -100000,
         .expected = -100000},
        {.name = "a score of -99,999 is changed",
         .club = {{.value = 90}},
         .score = -99999,
         .expected = -99999 - 9000},
        {.name = "the sum wraps",
         .club = {{.value = 100}},
         .weight = -128,
         .score = HIGHEST,
         .expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(HIGHEST) + 640000U)},
        {.name = "a score below every veto passes",
         .club = {{.value = 101}},
         .score = LOWEST,
         .expected = LOWEST},
    };
}

// The three clubs that relations can point to are laid out once, since only their addresses
// matter. The club under test and the person are new for every case, because the cases overwrite
// vector ends inside them and those changes must not reach the next case.
TEST_P(ModifierTwins, RelationsEntryAgreesOverClubAndPersonRelations) {
    const std::uint64_t prev = lay_out_g1_club(writer_, {.id = 2});
    const std::uint64_t target = lay_out_g1_club(writer_, {.id = 3});
    const std::uint64_t other = lay_out_g1_club(writer_, {.id = 4});
    auto club_of = [&](Toward toward) -> std::uint64_t {
        switch (toward) {
        case Toward::Prev:
            return prev;
        case Toward::Target:
            return target;
        case Toward::Other:
            return other;
        case Toward::None:
            return 0;
        }
        return 0;
    };
    for (const EntryCase& c : entry_cases()) {
        SCOPED_TRACE(c.name);
        const std::uint64_t club = lay_out_g1_club(writer_, {.id = 1});
        std::vector<G1ClubRelation> relations;
        for (const Relation& r : c.club)
            relations.push_back(
                {.target = club_of(r.toward), .kind = r.kind, .type = r.type, .value = r.value});
        const std::uint64_t begin = write_g1_club_relations(writer_, club, relations);
        // The club's relation vector keeps its begin at +0x48 and its end at +0x50. A negative
        // span turns into a large unsigned number, and the addition wraps, so -16 gives begin - 16
        // as intended.
        if (c.club_span) writer_.write_u64(club + 0x50, begin + static_cast<std::uint64_t>(*c.club_span));

        G1PersonLayout layout{.prev_club = c.has_prev ? prev : 0};
        std::uint64_t record = 0;
        if (c.person) {
            // A copy, because the case is const and the marks have to be replaced with addresses
            // before the relations are written.
            std::vector<G1PersonRelation> own = *c.person;
            for (G1PersonRelation& r : own)
                r.target = r.target == PREV_MARK ? prev : other;
            record = lay_out_g1_person_relations(writer_, own);
            layout.player_list = record;
        }
        const G1Person person = lay_out_g1_person(writer_, MODULE, rvas_, layout);
        write_g1_person_relation_bytes(writer_, person, c.weight, 0);
        // The record starts with the vector's begin, and its end follows at +8. Only the end is
        // changed, so the entries in memory stay whole and the span alone decides how many are
        // walked.
        if (c.person_span) {
            const std::uint64_t first = read_u64(memory_, record, "begin").value();
            writer_.write_u64(record + 8, first + *c.person_span);
        }
        // Without a PREV club the target becomes 0. A kind-3 club relation stands for no club,
        // which is also 0, so the two meet and a value of 110 vetoes even though no club is
        // involved.
        const std::uint64_t wanted = c.target_is_prev ? (c.has_prev ? prev : 0) : target;

        const auto port = relations_entry(memory_, club, wanted, person.person, c.score);
        // A case without an expected score demands a refusal from the port, and the comparison
        // below then demands that the game's run give nothing either.
        if (c.expected) {
            ASSERT_TRUE(port.has_value()) << port.error().text();
            EXPECT_EQ(*port, *c.expected);
        } else {
            EXPECT_FALSE(port.has_value());
        }
        expect_same(
            of_port(port),
            sign_extended(run(RELATIONS_ENTRY_TWIN_RVA, {club, wanted, person.person, as_register(c.score)}),
                          32),
            c.name);
    }
}

// Takes away one readable part at a time, while the other arguments stay valid.
TEST_P(ModifierTwins, RelationsEntryGivesNothingWhereTheGameCannotRead) {
    const std::uint64_t prev = lay_out_g1_club(writer_, {.id = 2});
    const std::uint64_t club = lay_out_g1_club(writer_, {.id = 1});
    // A relation of 90 toward PREV makes the person's weight necessary. The call with an
    // unreadable person therefore cannot be answered from the club's side alone.
    const G1ClubRelation bond[] = {{.target = prev, .value = 90}};
    write_g1_club_relations(writer_, club, bond);
    const std::uint64_t lost_relations = lay_out_g1_club(writer_, {.id = 1});
    writer_.write_u64(lost_relations + 0x48, NOWHERE);
    // The end lies past the begin so that the vector is not empty. With equal pointers there would
    // be no entry to read and no failure to observe.
    writer_.write_u64(lost_relations + 0x50, NOWHERE + 16);
    const G1Person person = lay_out_g1_person(writer_, MODULE, rvas_, {.prev_club = prev});
    struct Case {
        const char* name;
        std::uint64_t club, person;
    };
    const Case cases[] = {{"an unreadable club", NOWHERE, person.person},
                          {"unreadable club relations", lost_relations, person.person},
                          {"an unreadable person", club, NOWHERE}};
    for (const Case& c : cases) {
        const auto port = relations_entry(memory_, c.club, prev, c.person, 1000);
        EXPECT_FALSE(port.has_value()) << c.name;
        expect_same(of_port(port), run(RELATIONS_ENTRY_TWIN_RVA, {c.club, prev, c.person, 1000}), c.name);
    }
}

// ---- The level of a club's nation ----

TEST_P(ModifierTwins, ClubNationLevelAgreesOverLevelsContinentsAndCompetitions) {
    // 0x7f, 0x80 and 0xff lie around the sign bit, so the port must treat a level byte with its
    // top bit set as the game does.
    const std::uint8_t levels[] = {0, 1, 2, 3, 4, 0x7f, 0x80, 0xff};
    // No continent means a null pointer in the nation, which is a different input from a continent
    // whose id is 0.
    const std::optional<std::uint32_t> continents[] = {std::nullopt, 1, 6, 3, 0};
    // Pairs such as 114 and 115 or 139 and 140 are neighbours, so a bound that is off by one in
    // the port would show. The two ends of the 16-bit range check that the comparison is signed.
    const std::int16_t reputations[] = {-32768, 100, 114, 115, 120, 139, 140, 32767};
    const std::uint32_t competition_ids[] = {7, 130931};
    // The stages at which the way from the club to its competition can stop: no team, a null team,
    // a team without its club pointer, a team without a competition, and the whole chain.
    enum class Team { None, Null, WithoutPointer, WithoutCompetition, Full };
    const Team teams[] = {Team::None, Team::Null, Team::WithoutPointer, Team::WithoutCompetition, Team::Full};

    // The teams that have a competition all point to this one. Rewriting its reputation and id in
    // the loops changes the input for each of them without laying out new clubs.
    const std::uint64_t competition = lay_out_g1_reputed_competition(writer_, 7, 0);
    const std::uint64_t owner = lay_out_object(writer_, 0x20, 0, 5);
    std::vector<std::pair<Team, std::uint64_t>> clubs;
    for (Team team : teams) {
        std::vector<std::uint64_t> list;
        if (team == Team::Null) list.push_back(0);
        if (team != Team::None && team != Team::Null)
            list.push_back(lay_out_g1_team(
                writer_, {.id = 3,
                          .club = team == Team::WithoutPointer ? 0 : owner,
                          .competition_50 = team == Team::WithoutCompetition ? 0 : competition}));
        clubs.emplace_back(team, lay_out_g1_club(writer_, {.id = 1, .teams = list}));
    }
    std::vector<std::pair<std::string, std::uint64_t>> nations;
    for (const auto& continent : continents)
        nations.emplace_back(
            continent ? "continent " + std::to_string(*continent) : "no continent",
            lay_out_g1_level_nation(
                writer_,
                {.id = 10, .continent = continent ? lay_out_object(writer_, 0x20, 0, *continent) : 0}));
    // Runs through 5 nations, 8 levels, 8 reputations, 2 competition ids and 5 clubs, 3200
    // combinations in all. There are no expected numbers here: the game's answer is the measure,
    // and the next test pins a few results by hand.
    for (const auto& [continent_name, nation] : nations) {
        for (std::uint8_t level : levels) {
            writer_.write_u8(nation + 0x1ec, level);
            for (std::int16_t reputation : reputations) {
                writer_.write_u16(competition + 0x188, static_cast<std::uint16_t>(reputation));
                for (std::uint32_t id : competition_ids) {
                    writer_.write_u32(competition + 0xc, id);
                    for (const auto& [team, club] : clubs) {
                        const std::string what = continent_name + ", level " + std::to_string(level) +
                                                 ", reputation " + std::to_string(reputation) +
                                                 ", competition " + std::to_string(id) + ", team " +
                                                 std::to_string(static_cast<int>(team));
                        expect_same(of_port(club_nation_level(memory_, club, nation)),
                                    low_bits(run(CLUB_NATION_LEVEL_TWIN_RVA, {club, nation}), 8), what);
                    }
                }
            }
        }
    }
}

// Fixed results for a club with a complete team. On continent 1 a level of 3 stays 3 at reputation
// 100, becomes 2 at 120 and 1 at 140. A level of 2 at reputation 140 stays 2 on continent 1 but
// becomes 1 on continent 3.
TEST_P(ModifierTwins, ClubNationLevelGivesTheLevelsByReputation) {
    struct Case {
        std::uint8_t level;
        std::uint32_t continent;
        std::int16_t reputation;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {3, 1, 120, 2}, {3, 1, 100, 3}, {3, 1, 140, 1}, {2, 1, 140, 2}, {2, 3, 140, 1}, {1, 3, 140, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " on continent " + std::to_string(c.continent) + " at " +
                     std::to_string(c.reputation));
        const std::uint64_t competition = lay_out_g1_reputed_competition(writer_, 7, c.reputation);
        const std::uint64_t team = lay_out_g1_team(
            writer_, {.id = 3, .club = lay_out_object(writer_, 0x20, 0, 5), .competition_50 = competition});
        const std::uint64_t club = lay_out_g1_club(writer_, {.id = 1, .teams = {team}});
        const std::uint64_t nation = lay_out_g1_level_nation(
            writer_,
            {.id = 10, .continent = lay_out_object(writer_, 0x20, 0, c.continent), .level = c.level});
        const auto port = club_nation_level(memory_, club, nation);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        EXPECT_EQ(*port, c.expected);
        EXPECT_EQ(low_bits(run(CLUB_NATION_LEVEL_TWIN_RVA, {club, nation}), 8).value, c.expected);
    }
    // The club is unreadable in both rounds. The second nation can be read and has a level, which
    // shows that the nation's level is not used as a fallback when the club cannot be read.
    for (std::uint64_t nation : {NOWHERE, lay_out_g1_level_nation(writer_, {.level = 3})}) {
        EXPECT_FALSE(club_nation_level(memory_, NOWHERE, nation).has_value());
        EXPECT_FALSE(run(CLUB_NATION_LEVEL_TWIN_RVA, {NOWHERE, nation}).value);
    }
}

// ---- The conversions of the nation modifiers ----

const float WEIGHTS[] = {10.0F, 0.1F,   -0.1F, 1.0F,  65536.0F, 1.0e5F, -1.0e5F,
                         1e30F, -1e30F, 0.0F,  -0.0F, NAN_F,    INF_F,  -INF_F};

// The nation-change modifier with nothing but the levels, the constant and the person's weight to decide:
// no links, clubs without teams (so each nation's level is its level byte), a person of 30 of a third
// nation, both nations on one continent. With a score of 0 it gives the term itself.
TEST_P(ModifierTwins, NationChangeTermSaturatesAsTheGameConverts) {
    const std::uint64_t continent = lay_out_object(writer_, 0x20, 0, 3);
    // The entry's 99 matches none of the nation ids used here (10, 20 and 30), so the club's
    // nation has an entry list, but nothing in it links to the others.
    const std::uint64_t entry = lay_out_g1_nation_entry(writer_, 99);
    const std::uint64_t club_nation =
        lay_out_g1_level_nation(writer_, {.id = 10, .continent = continent, .entries = {entry}});
    const std::uint64_t prev_nation = lay_out_g1_level_nation(writer_, {.id = 20, .continent = continent});
    const std::uint64_t own_nation = lay_out_g1_level_nation(writer_, {.id = 30, .level = 2});
    const std::uint64_t club = lay_out_g1_club(writer_, {.id = 1, .nation_d8 = club_nation});
    const std::uint64_t prev = lay_out_g1_club(writer_, {.id = 2, .nation_d8 = prev_nation});
    // The game's date in memory and the date in the context below must agree. Day 100 of 2026
    // against a birth on day 1 of 1996 gives the age of 30 that this setup relies on.
    write_game_today(writer_, MODULE, rvas_, {100, 2026});
    const G1Person person = lay_out_g1_person(writer_, MODULE, rvas_,
                                              {.vtordisp = -8,
                                               .birth_day = 1,
                                               .birth_year = 1996,
                                               .slot_1c8_object = own_nation,
                                               .nationality = G1NationalityFields{}});
    const EvalContext context{
        .person = person.person, .club = club, .module_base = MODULE, .day = 100, .year = 2026};

    // These are signed levels, including both ends of the range. They are stored as raw bytes at
    // +0x1ec in each nation, and the port has to recover the sign when it reads them.
    const std::int8_t levels[] = {-128, -1, 0, 1, 3, 127};
    const std::int16_t values[] = {-32768, -1, 0, 5, 32767};
    for (float k : WEIGHTS) {
        write_global_f32(writer_, MODULE, rvas_, WEIGHT_CONSTANT, k);
        for (std::int8_t prev_level : levels) {
            writer_.write_u8(prev_nation + 0x1ec, static_cast<std::uint8_t>(prev_level));
            for (std::int8_t club_level : levels) {
                writer_.write_u8(club_nation + 0x1ec, static_cast<std::uint8_t>(club_level));
                for (std::int16_t value : values) {
                    writer_.write_u16(person.person + 0x260, static_cast<std::uint16_t>(value));
                    const std::string what = "K " + std::to_string(k) + ", levels " +
                                             std::to_string(prev_level) + " and " +
                                             std::to_string(club_level) + ", value " + std::to_string(value);
                    // The game's routine computes the term alone and takes the levels and the
                    // value as arguments, reading only the constant from memory. The port runs the
                    // whole modifier and finds the same numbers in the nations and the person, so
                    // the setup must let nothing else add to the score.
                    const Outcome game = sign_extended(
                        run(NATION_CHANGE_TERM_TWIN_RVA,
                            {signed_value(prev_level), signed_value(club_level), signed_value(value)}),
                        32);
                    expect_same(of_port(person_links_nation(memory_, prev, context, 0)), game, what);
                }
            }
        }
    }

    // The bounds: a product past the top saturates, one past the bottom gives the lowest value, not-a-number
    // 0.
    struct Case {
        float k;
        std::int8_t prev_level, club_level;
        std::int16_t value;
        std::int32_t expected;
    };
    // The term is (PREV level - club level) x value x K. The first case gives (1 - 3) x 5 x 10 =
    // -100. In the fourth the difference is 127 + 128 = 255, which does not fit in a signed byte;
    // cut to eight bits it would be -1, and the result would land on the opposite bound.
    const Case cases[] = {{10.0F, 1, 3, 5, -100},   {1e30F, 3, 1, 5, HIGHEST},
                          {1e30F, 1, 3, 5, LOWEST}, {3.0e4F, 127, -128, 32767, HIGHEST},
                          {NAN_F, 3, 1, 5, 0},      {INF_F, 3, 1, 5, HIGHEST}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.k) + " for " + std::to_string(c.expected));
        write_global_f32(writer_, MODULE, rvas_, WEIGHT_CONSTANT, c.k);
        writer_.write_u8(prev_nation + 0x1ec, static_cast<std::uint8_t>(c.prev_level));
        writer_.write_u8(club_nation + 0x1ec, static_cast<std::uint8_t>(c.club_level));
        writer_.write_u16(person.person + 0x260, static_cast<std::uint16_t>(c.value));
        const auto port = person_links_nation(memory_, prev, context, 0);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        EXPECT_EQ(*port, c.expected);
        // The game's number is held to the expected value as well, so the table states the game's
        // behaviour and not just the port's.
        EXPECT_EQ(sign_extended(
                      run(NATION_CHANGE_TERM_TWIN_RVA,
                          {signed_value(c.prev_level), signed_value(c.club_level), signed_value(c.value)}),
                      32)
                      .value,
                  signed_value(c.expected));
    }
}

// The nationality modifier's second branch with a club-less context (so the nationality factor is 0): the
// league entry's nation is A, one of the league rule's nations, and B is A; the value is 35000 less the
// person's +0x262. With a score of 0 it gives the term itself.
TEST_P(ModifierTwins, NationalityTermTruncatesAsTheProcessorDoes) {
    const std::uint64_t nation = lay_out_object(writer_, 0x20, 0, 776);
    // The block is just large enough for the 8-byte nation pointer at +0x170, the one field of the
    // league entry that the test fills in.
    const std::uint64_t league_entry = writer_.allocate(0x178);
    writer_.write_u64(league_entry + 0x170, nation);
    const G1Person person = lay_out_g1_person(writer_, MODULE, rvas_, {.nationality = G1NationalityFields{}});
    const EvalContext context{
        .person = person.person, .club = 0, .module_base = MODULE, .day = 100, .year = 2026};

    // Taken from 35000 these give between 2233 and 67768. The upper end does not fit in 16 bits,
    // so the difference has to be kept in 32.
    const std::int16_t values[] = {-32768, -1, 0, 5000, 30000, 32767};
    for (float m : WEIGHTS) {
        write_global_f32(writer_, MODULE, rvas_, WEIGHT_CONSTANT, m);
        for (std::int16_t value : values) {
            writer_.write_u16(person.person + 0x262, static_cast<std::uint16_t>(value));
            const std::string what = "M " + std::to_string(m) + ", value " + std::to_string(value);
            // The game's routine takes the difference as its argument, so the test does the
            // subtraction that the port performs on the value read from +0x262.
            const Outcome game =
                sign_extended(run(NATIONALITY_TERM_TWIN_RVA, {as_register(35000 - std::int32_t{value})}), 32);
            // The same nation is passed as A and as B and is also the league entry's nation, which
            // leads the port into the branch under test. The last argument is the score of 0, so
            // the result is the bare term.
            expect_same(
                of_port(person_nation_via_league(memory_, context, 3, nation, league_entry, nation, 0)), game,
                what);
        }
    }

    // The processor's conversion: past either bound and not-a-number all give the lowest value.
    struct Case {
        float m;
        std::int16_t value;
        std::int32_t expected;
    };
    // With a value of 5000 the difference is 30000, so M = 2 gives 60000. With 5001 it is 29999,
    // and -0.5 gives -14999.5, cut toward zero to -14999; rounding down would give -15000. Too
    // large a product and not-a-number give LOWEST here, where the nation-change term gives
    // HIGHEST and 0, so the two conversions cannot share one helper.
    const Case cases[] = {
        {1.0e5F, 5000, LOWEST},  // 3.0e9
        {-1.0e5F, 5000, LOWEST}, // -3.0e9
        {NAN_F, 5000, LOWEST},   {INF_F, 5000, LOWEST}, {2.0F, 5000, 60000},
        {-0.5F, 5001, -14999},   {0.1F, 5000, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " for " + std::to_string(c.expected));
        write_global_f32(writer_, MODULE, rvas_, WEIGHT_CONSTANT, c.m);
        writer_.write_u16(person.person + 0x262, static_cast<std::uint16_t>(c.value));
        const auto port = person_nation_via_league(memory_, context, 3, nation, league_entry, nation, 0);
        ASSERT_TRUE(port.has_value()) << port.error().text();
        EXPECT_EQ(*port, c.expected);
        // The same subtraction again, now for the game's side of the table. The result is extended
        // from 32 bits so that -14999 and LOWEST compare as signed numbers.
        EXPECT_EQ(
            sign_extended(run(NATIONALITY_TERM_TWIN_RVA, {as_register(35000 - std::int32_t{c.value})}), 32)
                .value,
            signed_value(c.expected));
    }
}

// Supplies the builds to the parameterised tests above; without it none of them would run. The
// name function labels each run with its build, so a failure shows whether the reference or a
// translated one is at odds with the port.
INSTANTIATE_TEST_SUITE_P(Builds, ModifierTwins, testing::ValuesIn(BUILDS),
                         gate1_twin_fixture::twin_build_name);

} // namespace
} // namespace tessary::interest27::native::modifier_twins_test
