/*
 * Lays out synthetic game memory and checks the native routines that search a contract's history
 * ring, compare two clubs' first teams and decide whether a contract's end stops the evaluation.
 * Each case builds a fresh memory, calls one routine and compares its result, or the text of its
 * refusal, with an expected string. Where a routine meets an oracle point, the answer comes from a
 * prefix set by a scoped run or from the driver, which reruns the call for every path; outside
 * both, the routine refuses. The ring fixture lays items, clubs and competitions, and the expiry
 * fixture builds a whole candidate on top of it.
 */
#include "interest27/native/contract_ring_hooks.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "interest27/oracle/oracle.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::contract_ring_hooks_test {
namespace {

using oracle::oracle_enumerate;
using oracle::ScopedOracleRun;
using score_fixture::Build;
using score_fixture::outcome;
using testkit::synthetic::G1RingItem;
using Prefix = std::vector<std::uint32_t>;

// The refusal expected when a scan reaches a point after the prefix has been used up.
constexpr const char* MARKER = "oracle: unknown point (enumerated by the driver)";
constexpr const char* OUTSIDE = "unknown point outside an enumeration";
// The refusal where the evaluated team's value falls short of the limit. A passing comparison
// returns no error, so this text tells the two sides of the limit apart.
constexpr const char* TEAM_VALUE = "0x3758b60 @0x3758f27: 0x27b3e60 not ported";
constexpr const char* TYPE_6 = "0x3758b60 @0x3759122 (type 6 item) not ported";

// The club ids that make the finance exemption answer at once.
constexpr std::uint32_t EXEMPT_CLUB = 630;
// An id without the exemption, so the limit of the comparison comes from the competitions and the
// +0x98 objects.
constexpr std::uint32_t PLAIN_CLUB = 826;

// The parts of a ring item the searches look at. s is signed, and its low values matter: in the
// plain oracle search -3 asks no point, -2 asks one but is never the result, and -1 can be found.
// Left at its defaults, an item is undated and matches no typed search used here.
struct Item {
    std::uint8_t type = 0;
    std::int8_t s = 0;
    std::uint16_t code = 0;
    std::uint16_t second_code = 0;
    bool dated = false;
};

// A void result has no value to print, so success gets a word of its own.
std::string outcome_of(const Ported<void>& result) {
    return result ? "pass" : std::string(result.error().text());
}

// One path of an enumeration written out as "prefix: outcome".
template <class T> std::vector<std::string> shown(const std::vector<oracle::OraclePath<T>>& paths) {
    // The prefix entries are joined without a separator: answers 1 then 0 read "10: ...", and a
    // path that met no point starts with ": ". This stays unambiguous while each answer is a
    // single digit.
    std::vector<std::string> out;
    for (const auto& path : paths) {
        std::string line;
        for (std::uint32_t entry : path.prefix)
            line += std::to_string(entry);
        out.push_back(line + ": " + outcome(path.outcome));
    }
    return out;
}

// What the comparison reads of a first team. The competition is taken from +0x50 or +0x58, and a
// zero leaves that slot empty.
struct TeamSpec {
    std::uint64_t competition_50 = 0;
    std::uint64_t competition_58 = 0;
    std::int16_t value = 0;        // +0xa8
    std::optional<std::int16_t> w; // the +0x98 object's +0x188; none: no object
};

// The memory the ring and club tests work in. The laying methods return addresses, and the three
// fields below keep the inner addresses that a return value cannot carry.
struct RingGame : score_fixture::ScoreMemory {
    RingGame() : ScoreMemory(Build::Reference) {}

    // Replaced by each call of ring(), so use it before laying another one. Index i matches index
    // i of the list passed in.
    std::vector<std::uint64_t> items_laid; // the last ring's items, newest first
    // Replaced whenever a club is laid with a first team; a club without one leaves the earlier
    // address standing. The object's address likewise changes only when the team has a w.
    std::uint64_t team_laid = 0;           // the last club's first team and its +0x98 object
    std::uint64_t object_laid = 0;

    // A ring holding `items` newest first (slot 0 the newest, head 0).
    std::uint64_t ring(const std::vector<Item>& items) {
        std::vector<std::uint64_t> slots;
        for (const Item& item : items) {
            // Day 1 of 1900 is the mark of an undated item. The searches pass over an item with a
            // real date, so the 2026 date is enough to hide one.
            const G1RingItem laid{.date = item.dated ? testkit::synthetic::G1StoredDate{1, 2026}
                                                     : testkit::synthetic::G1StoredDate{1, 1900},
                                  .code = item.code,
                                  .byte_18 = item.s,
                                  .type = item.type};
            const std::uint64_t at = testkit::synthetic::lay_out_g1_ring_item(writer, laid);
            // The second code is written straight to its offset, after the item has been laid out,
            // so that the layout cannot overwrite it.
            writer.write_u16(at + 0x14, item.second_code);
            slots.push_back(at);
        }
        // Kept before the reversal, so that the tests can index it in the order of their own
        // lists.
        items_laid = slots;
        // Slot count - 1 is walked first: lay the newest last.
        std::vector<std::uint64_t> reversed(slots.rbegin(), slots.rend());
        // The count is a single byte, so a list of more than 255 items would wrap around.
        return testkit::synthetic::lay_out_g1_history_ring(writer, static_cast<std::uint8_t>(slots.size()), 0,
                                                           reversed);
    }
    // Only the ring pointer at +0x30 matters to the guard here; passing 0 gives a contract without
    // a ring.
    std::uint64_t contract(std::uint64_t ring) {
        const std::uint64_t laid = object(0x100);
        writer.write_u64(laid + 0x30, ring);
        return laid;
    }
    // Both numbers are signed and stored by their bit pattern: a byte_1aa of -1 is written as 0xff
    // and must be read back as signed to compare below 1.
    std::uint64_t competition(std::int16_t reputation, std::int8_t byte_1aa = 0) {
        const std::uint64_t laid = object(0x200);
        writer.write_u16(laid + 0x188, static_cast<std::uint16_t>(reputation));
        writer.write_u8(laid + 0x1aa, static_cast<std::uint8_t>(byte_1aa));
        return laid;
    }
    // A club with the id and nation, and a first team when one is given.
    std::uint64_t club(std::uint32_t id, std::optional<TeamSpec> team = {}, std::uint64_t nation = 0x77) {
        // The club and its team point at each other: the club through its team vector, the team
        // through +0x30. The comparison reads that back pointer as well, so both links are needed.
        const std::uint64_t laid = object(0x200);
        writer.write_u32(laid + 0xc, id);
        writer.write_u64(laid + 0xd8, nation);
        if (team) {
            const std::uint64_t t = object(0x100);
            writer.write_u64(t + 0x30, laid);
            writer.write_u64(t + 0x50, team->competition_50);
            writer.write_u64(t + 0x58, team->competition_58);
            writer.write_u16(t + 0xa8, static_cast<std::uint16_t>(team->value));
            // Without a w the pointer at +0x98 is not written, which is how the tests express a
            // team that lacks the object; that is a different case from an object holding 0.
            if (team->w) {
                const std::uint64_t w = object(0x200);
                writer.write_u16(w + 0x188, static_cast<std::uint16_t>(*team->w));
                writer.write_u64(t + 0x98, w);
                object_laid = w;
            }
            team_laid = t;
            // The club keeps its teams as a begin and an end pointer, at +0x18 and +0x20. One
            // 8-byte entry puts the end at begin + 8; a club without a team gets neither pointer.
            const std::uint64_t vector = writer.allocate(8);
            writer.write_u64(vector, t);
            writer.write_u64(laid + 0x18, vector);
            writer.write_u64(laid + 0x20, vector + 8);
        }
        return laid;
    }
    // Only the evaluated club is set, which is enough for the ring guard; the expiry fixture hides
    // this with a context of its own.
    EvalContext context(std::uint64_t evaluated) const { return EvalContext{.club = evaluated}; }
};

// ---- Searches ----

TEST(RingFind, TheNewestUndatedItemThePredicateAcceptsIsTheResult) {
    struct Case {
        const char* name;
        RingPredicate predicate;
        std::vector<Item> items; // newest first
        std::optional<std::size_t> found;
    };
    // Each typed search is shown with a hit and a miss or with a decoy in front. In the second
    // case the newest item has the right type but a date, so the result is index 1. The s
    // condition is a signed minimum: 2 and 5 are accepted, while 1 and -3 are not.
    const std::vector<Case> cases{
        {"type 6, newest of two", RingPredicate::Type6, {{.type = 6}, {.type = 6}}, 0},
        {"a dated item is passed over", RingPredicate::Type9, {{.type = 9, .dated = true}, {.type = 9}}, 1},
        {"type 10 absent", RingPredicate::Type10, {{.type = 9}, {.type = 24}}, {}},
        {"type 24", RingPredicate::Type24, {{.type = 30}, {.type = 24}}, 1},
        {"type 30", RingPredicate::Type30, {{.type = 30}}, 0},
        {"type 12 with s 1 is not enough", RingPredicate::Type12WithS2, {{.type = 12, .s = 1}}, {}},
        {"type 12 with s 2", RingPredicate::Type12WithS2, {{.type = 12, .s = 1}, {.type = 12, .s = 2}}, 1},
        {"type 41 with s -3 (signed)", RingPredicate::Type41WithS2, {{.type = 41, .s = -3}}, {}},
        {"type 41 with s 5", RingPredicate::Type41WithS2, {{.type = 41, .s = 5}}, 0},
        {"code 675", RingPredicate::Code675, {{.code = 674}, {.code = 675}}, 1},
        {"second code 240", RingPredicate::SecondCode, {{.second_code = 240}}, 0},
        {"second code 3 is none of them", RingPredicate::SecondCode, {{.second_code = 3}}, {}},
    };
    for (const Case& c : cases) {
        RingGame g;
        const std::uint64_t ring = g.ring(c.items);
        // The reference stays good because no other ring is laid before the comparison.
        const std::vector<std::uint64_t>& items = g.items_laid;
        // A hit comes back as the item's address, so the expected index is turned into the address
        // that item was given.
        const std::string expected = c.found ? score_fixture::hex(items[*c.found]) : "none";
        EXPECT_EQ(outcome(ring_find(g.memory, ring, c.predicate)), expected) << c.name;
    }
}

// Outcome 0 lets an item be found and outcome 1 skips it. An item can still be rejected after its
// point was asked, so both outcomes then end the same way but count as separate paths.
TEST(RingFindOracle, EachItemPastTheFirstTestAsksThePointOnce) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> paths; // the found item is written as its index
    };
    // Four items that are asked and never found give 2 x 2 x 2 x 2 = 16 paths. In the last case a
    // 0 on the first item ends the walk, so there is no path "00"; only after a 1 is the second
    // item asked, giving "10" and "11".
    const std::vector<Case> cases{
        {"s -3 asks nothing", {{.type = 5, .s = -3}}, {": none"}},
        {"s 0 found on outcome 0", {{.type = 5, .s = 0}}, {"0: #0", "1: none"}},
        {"s -2 passes the point, then is skipped", {{.type = 5, .s = -2}}, {"0: none", "1: none"}},
        {"types 19, 20, 8 and 37 are skipped",
         {{.type = 19}, {.type = 20}, {.type = 8}, {.type = 37}},
         {"0000: none", "0001: none", "0010: none", "0011: none", "0100: none", "0101: none", "0110: none",
          "0111: none", "1000: none", "1001: none", "1010: none", "1011: none", "1100: none", "1101: none",
          "1110: none", "1111: none"}},
        {"the second item is asked after the first is skipped",
         {{.type = 5, .s = 1}, {.type = 7, .s = -1}},
         {"0: #0", "10: #1", "11: none"}},
    };
    for (const Case& c : cases) {
        RingGame g;
        const std::uint64_t ring = g.ring(c.items);
        std::vector<std::string> names;
        for (std::uint64_t item : g.items_laid)
            names.push_back(score_fixture::hex(item));
        // The driver calls the search once for each path. The search runs over the same laid-out
        // memory every time, so only the answers differ between the calls.
        auto lines = shown(oracle_enumerate([&] { return ring_find_oracle(g.memory, ring); }));
        // Addresses depend on the order of allocation, so each is replaced by the item's index to
        // let the expected lines be written by hand.
        for (std::string& line : lines)
            for (std::size_t i = 0; i < names.size(); ++i)
                if (const auto at = line.find(names[i]); at != std::string::npos)
                    line.replace(at, names[i].size(), "#" + std::to_string(i));
        EXPECT_EQ(lines, c.paths) << c.name;
    }
}

// ---- The first-team comparison ----

TEST(TeamValueGuard, TheLimitIsTheAdjustmentPlusTheCurrentClubsValue) {
    struct Case {
        const char* name;
        std::int16_t r1, r2;
        bool same_competition;
        std::optional<std::int16_t> w1, w2;
        bool exempt;
        std::int32_t adj; // the evaluated team's value at which it just passes (the current team's is 0)
    };
    // The limit is 500 for different competitions unless a case lowers it. Reputations 100 and 84
    // give 84 + 15 = 99, below 100, and so -500; with 85 the sum equals 100 and the limit is 0. An
    // object with w 6 against 5 brings 500 down to 400, and one that only the evaluated team has
    // brings it to 200. An exempt club goes from 500 to -500.
    const std::vector<Case> cases{
        {"r2 + 15 below r1", 100, 84, false, {}, {}, false, -500},
        {"r2 + 15 equal to r1", 100, 85, false, {}, {}, false, 0},
        {"the same competition", 100, 100, true, {}, {}, false, 100},
        {"different competitions of equal reputation", 100, 100, false, {}, {}, false, 500},
        {"r1 below r2", 90, 100, false, {}, {}, false, 500},
        {"w1 above w2", 100, 100, false, 6, 5, false, 400},
        {"w1 equal to w2", 100, 100, false, 5, 5, false, 500},
        {"only the evaluated team has the object", 100, 100, false, 5, {}, false, 200},
        {"only the current team has it", 100, 100, false, {}, 5, false, 500},
        {"an exempt club", 100, 100, false, {}, {}, true, -500},
    };
    // Each limit is tried from both sides. With a limit of 500, a value of 500 passes and 499
    // refuses, which pins both the number and the inclusive comparison.
    for (const Case& c : cases)
        for (std::int32_t offset : {0, -1}) {
            RingGame g;
            const std::uint64_t comp1 = g.competition(c.r1);
            // Competitions count as the same by address, not by content: the third and fourth
            // cases have equal reputations, yet their limits are 100 and 500. When the address is
            // shared, r2 is not used.
            const std::uint64_t comp2 = c.same_competition ? comp1 : g.competition(c.r2);
            const auto value = static_cast<std::int16_t>(c.adj + offset);
            const std::uint64_t club = g.club(c.exempt ? EXEMPT_CLUB : PLAIN_CLUB,
                                              TeamSpec{.competition_50 = comp1, .value = value, .w = c.w1});
            // With the current team's value at 0, the evaluated team's value is itself the
            // difference being tested.
            const std::uint64_t current =
                g.club(PLAIN_CLUB, TeamSpec{.competition_50 = comp2, .value = 0, .w = c.w2});
            EXPECT_EQ(outcome_of(team_value_guard(g.memory, club, current)),
                      offset == 0 ? "pass" : TEAM_VALUE)
                << c.name << " at " << offset;
        }
}

TEST(TeamValueGuard, WithoutFirstTeamsBothValuesAre1500) {
    // Equal fallback values make the difference 0. That is short of the plain club's limit but
    // above the exempt club's negative one, so the id alone decides the result.
    for (const auto& [id, expected] : {std::pair{PLAIN_CLUB, TEAM_VALUE}, std::pair{EXEMPT_CLUB, "pass"}}) {
        RingGame g;
        EXPECT_EQ(outcome_of(team_value_guard(g.memory, g.club(id), g.club(PLAIN_CLUB))), expected) << id;
    }
}

TEST(TeamValueGuard, ReadsTheTeamsThenTheCompetitionsThenTheFinanceThenTheValues) {
    RingGame g;
    const std::uint64_t comp1 = g.competition(100);
    const std::uint64_t comp2 = g.competition(90);
    const std::uint64_t club = g.club(PLAIN_CLUB, TeamSpec{.competition_50 = comp1, .value = 3000, .w = 1});
    // The addresses must be copied here, since laying the second club overwrites both fields.
    const std::uint64_t t1 = g.team_laid, w1 = g.object_laid;
    const std::uint64_t current = g.club(PLAIN_CLUB, TeamSpec{.competition_50 = comp2, .w = 2});
    const std::uint64_t t2 = g.team_laid, w2 = g.object_laid;
    // Starts the log afresh, so that it holds just the reads of the call under test.
    g.memory.clear_read_log();
    EXPECT_EQ(outcome_of(team_value_guard(g.memory, club, current)), "pass");
    // Listed in the order the reads must come. The finance check reads the club's id between the
    // +0x98 objects and the two values, so moving it would fail the test.
    const std::vector<std::uint64_t> watched{t1 + 0x98,  t2 + 0x98,     t1 + 0x30,     t1 + 0x50,  t2 + 0x30,
                                             t2 + 0x50,  comp1 + 0x188, comp2 + 0x188, w1 + 0x188, w2 + 0x188,
                                             club + 0xc, t1 + 0xa8,     t2 + 0xa8};
    // Other reads are ignored, but repeats are kept, so reading a watched address twice fails as
    // surely as reading it out of order.
    std::vector<std::uint64_t> seen;
    for (const auto& read : g.memory.read_log())
        if (std::ranges::find(watched, read.address) != watched.end()) seen.push_back(read.address);
    EXPECT_EQ(seen, watched);
}

// ---- The guard ----

TEST(ContractRingGuard, NoRingOrAnEmptyOneGivesZeroWithoutAPoint) {
    RingGame g;
    const EvalContext context = g.context(g.club(PLAIN_CLUB));
    const std::uint64_t current = g.club(PLAIN_CLUB);
    // Outside an enumeration a point would refuse.
    EXPECT_EQ(outcome(contract_ring_guard(g.memory, context, g.contract(0), current)), "0");
    EXPECT_EQ(outcome(contract_ring_guard(g.memory, context, g.contract(g.ring({})), current)), "0");
    // Nothing is laid out at 0x10, so the first read fails and the refusal names the field being
    // read. A failed read must not be taken for a missing ring, which gives 0.
    EXPECT_EQ(outcome(contract_ring_guard(g.memory, context, 0x10, current)), "K +0x30 ring");
}

TEST(ContractRingGuard, TheScanReadsAnItemsCodeBeforeThePointAndItsTypeAfter) {
    RingGame g;
    const std::uint64_t ring = g.ring({{.type = 5, .s = 0}});
    const std::uint64_t item = g.items_laid[0];
    const std::uint64_t contract = g.contract(ring);
    const EvalContext context = g.context(g.club(PLAIN_CLUB));
    const std::uint64_t current = g.club(PLAIN_CLUB);
    // Outcome 0 would let the plain oracle search find this item, but the guard's own scan does
    // not count an s of 0 as found. The result is 0 and no later search adds reads to the log.
    ScopedOracleRun run(Prefix{0});
    g.memory.clear_read_log();
    EXPECT_EQ(outcome(contract_ring_guard(g.memory, context, contract, current)), "0");
    using Read = testkit::SegmentMemory::ReadRecord;
    // Address and width of every read in order, compared as a whole: an extra, missing, wider or
    // swapped read fails. The repeated read of the ring's first byte is part of the expected
    // sequence.
    const std::vector<Read> expected{{contract + 0x30, 8}, {ring, 1},       {ring, 1},     {ring + 0x58, 1},
                                     {ring + 8, 8},        {item + 6, 2},   {item + 4, 2}, {item + 0x18, 1},
                                     {item + 0x16, 2},     {item + 0x19, 1}};
    EXPECT_EQ(g.memory.read_log(), expected);
}

TEST(ContractRingGuard, ThePrefixDecidesHowFarTheScanGoes) {
    struct Case {
        const char* name;
        std::optional<Prefix> prefix; // none: outside an enumeration
        std::string expected;
    };
    // Both items ask the point, since s -2 is low enough to be rejected but not to avoid the
    // question. So two answers finish the scan, one stops it at the second item and none at the
    // first. In the finished scan nothing was found, so the type 6 items lead to no refusal.
    const std::vector<Case> cases{
        {"outside an enumeration", {}, OUTSIDE},
        {"1 and 1 skip both items", Prefix{1, 1}, "0"},
        {"1 alone stops at the second item", Prefix{1}, MARKER},
        {"the empty prefix stops at the first", Prefix{}, MARKER},
    };
    for (const Case& c : cases) {
        RingGame g;
        const std::uint64_t contract = g.contract(g.ring({{.type = 6, .s = 1}, {.type = 6, .s = -2}}));
        const EvalContext context = g.context(g.club(PLAIN_CLUB));
        const std::uint64_t current = g.club(PLAIN_CLUB);
        // The run must stay alive through the call and must not exist at all in the first case,
        // hence the optional.
        std::optional<ScopedOracleRun> run;
        if (c.prefix) run.emplace(*c.prefix);
        EXPECT_EQ(outcome(contract_ring_guard(g.memory, context, contract, current)), c.expected) << c.name;
        if (run) {
            // The cursor shows that every answer given was used and none was taken beyond them,
            // even where the scan stopped early.
            EXPECT_EQ(oracle::thread_oracle_state().cursor, c.prefix->size()) << c.name;
        }
    }
}

TEST(ContractRingGuard, TheDriverEnumeratesTheScansPoints) {
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<std::string> paths;
    };
    // The first case holds a type 6 item but gives 0 on all paths, because the later searches run
    // only after the scan has found something. In the second, the s -1 item is found on outcome 0,
    // and the type 6 search then refuses; on outcome 1 the scan ends empty and the same ring gives
    // 0.
    const std::vector<Case> cases{
        {"items of s 0 and -2 only, one of type 6",
         {{.type = 6, .s = 0}, {.type = 5, .s = -2}},
         {"00: 0", "01: 0", "10: 0", "11: 0"}},
        {"s -3 asks nothing; s -1 is found on outcome 0",
         {{.type = 6, .s = -3}, {.type = 6, .s = -1}},
         {std::string("0: ") + TYPE_6, "1: 0"}},
        {"types 8 and 37 are not found",
         {{.type = 8, .s = 1}, {.type = 37, .s = 1}},
         {"00: 0", "01: 0", "10: 0", "11: 0"}},
    };
    for (const Case& c : cases) {
        RingGame g;
        const std::uint64_t contract = g.contract(g.ring(c.items));
        const EvalContext context = g.context(g.club(PLAIN_CLUB));
        const std::uint64_t current = g.club(PLAIN_CLUB);
        EXPECT_EQ(shown(oracle_enumerate(
                      [&] { return contract_ring_guard(g.memory, context, contract, current); })),
                  c.paths)
            << c.name;
    }
}

TEST(ContractRingGuard, AFoundScanRunsTheLaterSearchesInTheirOrder) {
    struct Case {
        const char* name;
        std::vector<Item> later; // behind the item the scan finds (s 1, type 5)
        std::string expected;
    };
    // A refusal text shows which search stopped the guard. The order is that of the searches, not
    // of the ring: with a newer type 10 in front of a type 6, type 6 still wins. Type 9 refuses
    // through the team comparison, because two clubs without first teams tie at 1500 and the plain
    // club's limit is above 0. A dated item is not seen.
    const std::vector<Case> cases{
        {"nothing more", {}, "0"},
        {"type 12 with s 2",
         {{.type = 12, .s = 2}},
         "0x3758b60 @0x3758ed5 (type 0xc / 0x29 item) not ported"},
        {"type 41 with s 2",
         {{.type = 41, .s = 2}},
         "0x3758b60 @0x3758ed5 (type 0xc / 0x29 item) not ported"},
        {"type 12 with s 1", {{.type = 12, .s = 1}}, "0"},
        {"type 6", {{.type = 6, .s = -3}}, TYPE_6},
        {"type 10", {{.type = 10, .s = -3}}, "0x3758b60 @0x37596b8 (type 0xa item) not ported"},
        {"type 24", {{.type = 24, .s = -3}}, "0x3758b60 @0x3759a56 (type 0x18 item) not ported"},
        {"type 30", {{.type = 30, .s = -3}}, "0x3758b60 @0x3759b32 (type 0x1e item) not ported"},
        {"type 6 wins over type 10", {{.type = 10, .s = -3}, {.type = 6, .s = -3}}, TYPE_6},
        {"type 9 meets the team comparison", {{.type = 9, .s = -3}}, TEAM_VALUE},
        {"a dated type 6", {{.type = 6, .s = -3, .dated = true}}, "0"},
    };
    for (const Case& c : cases) {
        RingGame g;
        // The leading item ends the scan on its single answer and matches none of the later
        // searches. The items behind it are therefore judged by those searches alone and ask no
        // further point.
        std::vector<Item> items{{.type = 5, .s = 1}};
        items.insert(items.end(), c.later.begin(), c.later.end());
        const std::uint64_t contract = g.contract(g.ring(items));
        const EvalContext context = g.context(g.club(PLAIN_CLUB));
        const std::uint64_t current = g.club(PLAIN_CLUB);
        ScopedOracleRun run(Prefix{0});
        EXPECT_EQ(outcome(contract_ring_guard(g.memory, context, contract, current)), c.expected) << c.name;
    }
}

TEST(ContractRingGuard, Code675ComparesTheCompetitionsOfClubsOfOneNation) {
    struct Case {
        const char* name;
        std::int8_t mine, theirs; // +0x1aa of the evaluated and of the current club's competition
        std::uint64_t current_nation;
        bool current_team;
        std::string expected;
    };
    // Only equal bytes within one nation reach the refusal. The last two cases have a higher byte
    // on the evaluated side, 5 against 3, and still give 0, so the nation and the missing team are
    // what end them.
    const std::vector<Case> cases{
        {"equal bytes", 3, 3, 0x77, true, "0x3758b60 @0x375950c not ported"},
        {"the evaluated club's below", 2, 3, 0x77, true, "0"},
        {"signed: -1 below 1", -1, 1, 0x77, true, "0"},
        {"another nation", 5, 3, 0x78, true, "0"},
        {"no current first team", 5, 3, 0x77, false, "0"},
    };
    for (const Case& c : cases) {
        RingGame g;
        const std::uint64_t contract = g.contract(g.ring({{.type = 5, .s = 1, .code = 675}}));
        // The evaluated club's team plays in +0x58; the current club's only has +0x50.
        const std::uint64_t club =
            g.club(PLAIN_CLUB, TeamSpec{.competition_58 = g.competition(0, c.mine), .value = 2000});
        // Without a first team the current club has no competition to compare, though its nation
        // is still set.
        const std::uint64_t current =
            c.current_team
                ? g.club(PLAIN_CLUB, TeamSpec{.competition_50 = g.competition(0, c.theirs)}, c.current_nation)
                : g.club(PLAIN_CLUB, {}, c.current_nation);
        ScopedOracleRun run(Prefix{0});
        EXPECT_EQ(outcome(contract_ring_guard(g.memory, g.context(club), contract, current)), c.expected)
            << c.name;
    }
}

} // namespace
} // namespace tessary::interest27::native::contract_ring_hooks_test

namespace tessary::interest27::native::contract_ring_hooks_test {
namespace {

// The refusal once every earlier way of ending has been passed; in these tests it means that the
// guard went on.
constexpr const char* STAGE_DATES = "0x3783d60 @0x378420d: 0x12a8ef0 not ported";
// The refusal for a candidate with no contract, or with one whose slot 0x88 leads to another
// target.
constexpr const char* NO_PLAIN = "0x3783d60 @0x3783daa: person vt+0x228 / vt+0x3f0 path not ported";

TEST(ExpiryGuard, TheDate31DaysBeforeCrossesIntoTheYearBefore) {
    struct Case {
        std::uint16_t day, year;
        GameDate expected;
    };
    // Days count from 0, so day 31 less 31 is day 0 of the same year, while day 30 falls to the
    // last day of the year before. Day 10 gives -21, to which the earlier year's length is added:
    // 366 - 21 = 345 for 2024 and 2000, 365 - 21 = 344 for 2023, 1900 and 2100. In the last case
    // the 0x200 bit is not part of the day: 40 - 31 = 9.
    const std::vector<Case> cases{
        {10, 2025, {345, 2024}}, // 2024 is a leap year
        {10, 2024, {344, 2023}},       {10, 2001, {345, 2000}}, {10, 2101, {344, 2100}},
        {10, 1901, {344, 1900}},       {31, 2026, {0, 2026}},   {30, 2026, {364, 2025}},
        {0x200 | 40, 2026, {9, 2026}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_31_days_before(c.day, c.year), c.expected) << c.day << " " << c.year;
}

// A candidate under a plain contract at a club whose first team has no manager; today is day 100 of 2026.
struct ExpirySpec {
    bool contract = true;
    // The guard knows a plain contract by the function in this slot; another target makes it
    // refuse.
    std::uint64_t kind_target = 0x319a50; // the contract's slot 0x88
    GameDate end{35, 2027};               // 300 days after today
    // Bit 0 ends the guard with nothing when the club's first team has no manager, as is the case
    // here.
    std::uint8_t flags_57 = 0;
    std::vector<Item> ring;
    // Day 1 of 1900 stands for no date, so by default this check stops nothing.
    GameDate candidate{1, 1900}; // X +0xb8
    // 6 is a stage that leads on; with 7 the guard ends with nothing.
    std::uint8_t stage_byte = 6;
    std::uint8_t kind = 0; // competition +0xf8
    // Day 200 less 31 is 169, after today's 100, so the defaults end with nothing. A case that
    // means to reach the refusal must move the stage earlier.
    GameDate stage{200, 2026};
};

// Builds the chain the guard follows: from the candidate to his contract and its team, and from
// the candidate to the +0x128 object, its competition and that competition's stage. Each field a
// case varies comes from the spec.
struct ExpiryGame : RingGame {
    explicit ExpiryGame(const ExpirySpec& spec) {
        // Today's date is packed with the day in the low 16 bits and the year in the 16 above, the
        // same day-then-year order as the dates written below.
        global_u64(0x57ca3b8, 100 | (std::uint64_t{2026} << 16));
        candidate = object(0x300);
        writer.write_u64(candidate, vtable({{0x2a0, 0x15fe840}, {0x2b8, 0x15fe7d0}}));
        vbtable(candidate + 8, 8, 0x100);
        // The contract pointer belongs to the part of the candidate at +0x100, not to his first
        // bytes, so it is written relative to p.
        const std::uint64_t p = candidate + 0x100;
        const std::uint64_t club_laid = club(PLAIN_CLUB, TeamSpec{});
        // The contract names a team, and the club is reached from it through +0x30. This is a
        // separate object from the first team laid inside the club.
        const std::uint64_t team = object(0x100);
        writer.write_u64(team + 0x30, club_laid);
        if (spec.contract) {
            const std::uint64_t k = object(0x100);
            writer.write_u64(
                k,
                vtable({{0x88, spec.kind_target}, {0xd0, 0x319ab0}, {0x120, 0x319b20}, {0xe8, 0x23ca7e0}}));
            writer.write_u64(k + 0x18, team);
            writer.write_u16(k + 0x48, spec.end.day);
            writer.write_u16(k + 0x4a, spec.end.year);
            writer.write_u8(k + 0xc3, 1);
            writer.write_u8(k + 0x57, spec.flags_57);
            // With no items the ring pointer is left alone, so cases about dates and flags never
            // meet an oracle point.
            if (!spec.ring.empty()) writer.write_u64(k + 0x30, ring(spec.ring));
            writer.write_u64(p + 0x88, k);
        }
        const std::uint64_t stage = object(0x800);
        writer.write_u8(stage + 0x3a6, spec.stage_byte);
        writer.write_u16(stage + 0x7d0, spec.stage.day);
        writer.write_u16(stage + 0x7d2, spec.stage.year);
        const std::uint64_t comp = object(0x200);
        writer.write_u64(comp + 0xb0, stage);
        writer.write_u8(comp + 0xf8, spec.kind);
        // Holds the competition at +0x50 and the candidate's own date at +0xb8. The stage is
        // reached only through that competition, so all the links have to be in place.
        const std::uint64_t x = object(0x100);
        writer.write_u64(x + 0x30, 1);
        writer.write_u64(x + 0x50, comp);
        writer.write_u16(x + 0xb8, spec.candidate.day);
        writer.write_u16(x + 0xba, spec.candidate.year);
        writer.write_u64(candidate + 0x128, x);
    }
    std::uint64_t candidate = 0;
    EvalContext context() const {
        // The module base is needed here because the guard reads today's date from a global and
        // compares function addresses; no evaluated club is given.
        return EvalContext{.person = candidate, .module_base = score_fixture::MODULE};
    }
};

// Three results have to be told apart: a refusal, a success that decides nothing, and a success
// carrying a number. Hence the double dereference for the last.
std::string expiry_outcome(const Ported<std::optional<std::int32_t>>& result) {
    if (!result) return std::string(result.error().text());
    return *result ? std::to_string(**result) : "none";
}

TEST(ExpiryGuard, EndsWithNothingOrRefusesWhereTheStageGoesOnPastTheContract) {
    struct Case {
        const char* name;
        ExpirySpec spec;
        std::string expected;
    };
    // Stage day 120 less 31 is 89, before today's 100, so it lets the guard go on; most cases use
    // it to show that another check ends things first. Day 131 gives exactly 100 and still ends
    // with nothing, 130 gives 99 and goes on. Across the year, day 10 of 2027 becomes 344 of 2026.
    // The contract's end has its own edge: 299 - 100 = 199 days ends, 200 goes on.
    const std::vector<Case> cases{
        {"today on or before the stage date less 31 days", {}, "none"},
        {"today after it", {.stage = {120, 2026}}, STAGE_DATES},
        {"today on it", {.stage = {131, 2026}}, "none"},
        {"today a day after it", {.stage = {130, 2026}}, STAGE_DATES},
        {"a stage in the year after, 31 days back still in it", {.stage = {40, 2027}}, "none"},
        {"a stage early in the year after, 31 days back in this year after today",
         {.stage = {10, 2027}},
         "none"},
        {"the stage dated before today", {.stage = {50, 2026}}, STAGE_DATES},
        {"no contract", {.contract = false}, NO_PLAIN},
        {"a contract of another kind", {.kind_target = 0x1d4e270}, NO_PLAIN},
        {"an end 199 days after today", {.end = {299, 2026}, .stage = {120, 2026}}, "none"},
        {"an end 200 days after today", {.end = {300, 2026}, .stage = {120, 2026}}, STAGE_DATES},
        {"an undated end goes on", {.end = {1, 1900}, .stage = {120, 2026}}, STAGE_DATES},
        {"no manager and bit 0 of +0x57", {.flags_57 = 1, .stage = {120, 2026}}, "none"},
        {"kind 16 ends it though its stage leads on", {.kind = 16, .stage = {120, 2026}}, "none"},
        {"a stage byte that does not lead on", {.stage_byte = 7, .stage = {120, 2026}}, "none"},
        {"the candidate's date after today", {.candidate = {1, 2027}, .stage = {120, 2026}}, "none"},
        {"the candidate's day after today's", {.candidate = {101, 2026}, .stage = {120, 2026}}, "none"},
        {"the candidate's day on today's", {.candidate = {100, 2026}, .stage = {120, 2026}}, STAGE_DATES},
    };
    for (const Case& c : cases) {
        ExpiryGame g(c.spec);
        EXPECT_EQ(expiry_outcome(contract_expiry_guard(g.memory, g.context())), c.expected) << c.name;
    }
}

TEST(ExpiryGuard, TheRingsOraclePointIsEnumerated) {
    struct Case {
        const char* name;
        std::vector<Item> ring;
        std::vector<std::string> paths;
    };
    // A found item ends the guard with nothing unless it carries a second code, in which case both
    // outcomes go on. The path without a point has an empty prefix, so its line starts with the
    // colon.
    const std::vector<Case> cases{
        {"found on outcome 0: nothing", {{.type = 5, .s = 0}}, {"0: none", std::string("1: ") + STAGE_DATES}},
        {"found, with a second code: on",
         {{.type = 5, .s = 0, .second_code = 18}},
         {std::string("0: ") + STAGE_DATES, std::string("1: ") + STAGE_DATES}},
        {"s -3: no point", {{.type = 5, .s = -3}}, {std::string(": ") + STAGE_DATES}},
    };
    for (const Case& c : cases) {
        // The early stage makes the guard go on whenever the ring does not end it, so that the
        // effect of the ring can be seen.
        ExpiryGame g({.ring = c.ring, .stage = {120, 2026}});
        std::vector<std::string> lines;
        for (const auto& path :
             oracle_enumerate([&] { return contract_expiry_guard(g.memory, g.context()); })) {
            // The lines are built here rather than by the shared helper because the result is
            // optional and needs its own wording.
            std::string line;
            for (std::uint32_t entry : path.prefix)
                line += std::to_string(entry);
            lines.push_back(line + ": " + expiry_outcome(path.outcome));
        }
        EXPECT_EQ(lines, c.paths) << c.name;
    }
    // The default stage would by itself end with nothing, so the refusal also shows that the ring
    // is asked before the stage date settles the result.
    ExpiryGame outside({.ring = {{.type = 5, .s = 0}}});
    EXPECT_EQ(expiry_outcome(contract_expiry_guard(outside.memory, outside.context())), OUTSIDE);
}

} // namespace
} // namespace tessary::interest27::native::contract_ring_hooks_test
