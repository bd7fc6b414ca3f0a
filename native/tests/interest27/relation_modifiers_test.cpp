/*
 * Tests the modifiers that change a score by the relations between a person, the evaluated club,
 * its manager and the person's PREV club. Cases lay objects out in simulated game memory, call a
 * modifier and compare the outcome as text: a number, an address, or the reason for a refusal.
 * Some tests also compare the log of reads, because the order and width of the reads are part of
 * what is promised. Objects must be written before the call, and the log cleared after the last
 * read made by the test itself.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "contract_move_fixture.hpp"
#include "interest27/native/club_move.hpp"
#include "interest27/native/contract_checks.hpp"
#include "interest27/native/contract_clauses.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/relation_modifiers.hpp"
#include "plausible_read.hpp"
#include "rater_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::relation_modifiers_test {
namespace {

using score_fixture::Build;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using testkit::synthetic::G1ClubRelation;
using testkit::synthetic::G1LinkLayout;
using testkit::synthetic::G1Person;
using testkit::synthetic::G1PersonRelation;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// Tests that loop over both builds expect the same text from each, so an expected result may not
// depend on where a build keeps its tables.
constexpr Build BUILDS[] = {Build::Reference, Build::Translated};
constexpr std::uint16_t TODAY_DAY = 100;
constexpr std::uint16_t TODAY_YEAR = 2026;
// Memory no test lays anything out in.
constexpr std::uint64_t UNREADABLE = 0x7000;
// A non-zero start lets a score that was left alone, 1000, be told from one that was reset to 0.
constexpr std::int32_t START = 1000;

// A person of the tests: his PREV club, his relations (none: a null relations pointer), his links, the
// bytes of his person base and the year of his birth (day 50; today is day 100 of 2026).
struct PersonSpec {
    // 0 is a null PREV pointer, which the modifiers treat differently: some leave the score as it
    // is, others refuse.
    std::uint64_t previous = 0;
    // An empty vector and std::nullopt are two different layouts: the first gives the person a
    // relations record without entries, the second a null pointer in place of the record.
    std::optional<std::vector<G1PersonRelation>> relations = std::vector<G1PersonRelation>{};
    std::vector<G1LinkLayout> links;
    // Ends up at person base +0x52 as a signed byte, so a negative weight is possible and turns a
    // penalty into a gain.
    std::int8_t weight = 0;
    // Ends up at person base +0x56; the kind-2 relation with a manager uses 31 minus this byte as
    // its factor.
    std::uint8_t byte_56 = 0;
    std::uint16_t birth_year = 2000;
};

// Adds short builders for nations, clubs and persons to the score memory. They return addresses,
// so objects have to be made in the order in which they point at each other: nation, then club,
// then person.
struct RelationGame : score_fixture::ScoreMemory {
    explicit RelationGame(Build build) : ScoreMemory(build) {}

    std::uint64_t nation(std::uint32_t id, std::vector<std::uint64_t> entries = {}) {
        return testkit::synthetic::lay_out_g1_nation(writer, {.id = id, .entries = std::move(entries)});
    }
    // The nation lands in the club's +0xd8 field. With the default of 0 two clubs both have a null
    // nation, and person_relations then takes them to be of the same nation.
    std::uint64_t club(std::uint64_t nation = 0, std::vector<std::uint64_t> teams = {}) {
        return testkit::synthetic::lay_out_g1_club(writer,
                                                   {.id = 5, .teams = std::move(teams), .nation_d8 = nation});
    }
    // Drops the address of the first entry. Tests that compare entry addresses or the read log
    // call write_g1_club_relations directly to keep it.
    void relations(std::uint64_t club, const std::vector<G1ClubRelation>& relations) {
        testkit::synthetic::write_g1_club_relations(writer, club, relations);
    }
    // The relation and link vectors are laid out first because the person's layout stores their
    // addresses. The two factor bytes come last, since they are written into a person that must
    // already exist.
    G1Person person(const PersonSpec& spec) {
        testkit::synthetic::G1PersonLayout layout;
        layout.birth_day = 50;
        layout.birth_year = spec.birth_year;
        layout.prev_club = spec.previous;
        // Without relations the layout's player_list keeps its default, which is how a test gets
        // the null relations pointer.
        if (spec.relations)
            layout.player_list = testkit::synthetic::lay_out_g1_person_relations(writer, *spec.relations);
        if (!spec.links.empty()) layout.links = testkit::synthetic::lay_out_g1_links(writer, spec.links);
        const G1Person laid = testkit::synthetic::lay_out_g1_person(writer, MODULE, rvas, layout);
        testkit::synthetic::write_g1_person_relation_bytes(writer, laid, spec.weight, spec.byte_56);
        return laid;
    }
    // Fixes today to day 100 of 2026, against which the birth years of the cases are chosen. Tests
    // that need a mode or a fifth argument change the returned copy.
    EvalContext context(const G1Person& person, std::uint64_t club) const {
        return {.person = person.person,
                .club = club,
                .module_base = MODULE,
                .day = TODAY_DAY,
                .year = TODAY_YEAR,
                .flags = 0x1234};
    }
};

// The person base of a laid-out person (the base at byte 8 of his table).
std::uint64_t person_base(const G1Person& person) {
    // Tests reach the fields of a person from this base: +0x52 and +0x56 for the factors, +0x58
    // for the relations record, +0xa8 for the links record and +0xe8 for PREV.
    return person.vbase2 - 8;
}

// A pointer the layout wrote.
std::uint64_t peek(const testkit::SegmentMemory& memory, std::uint64_t address) {
    // Reads through the same memory source as the code under test, so calls belong before
    // clear_read_log, or they would show up in a log that is compared.
    return read_u64(memory, address, "peek").value();
}

// ---- Scores already vetoed ----

TEST(RelationModifiers, AScoreBelowMinus99999PassesWithoutARead) {
    using Modifier = std::function<Ported<std::int32_t>(const reader::MemorySource&, std::int32_t)>;
    // The addresses point at nothing readable, so a modifier that goes on past its score test
    // comes back with the text of a refused read instead of a number.
    const EvalContext nowhere{.person = UNREADABLE, .club = UNREADABLE, .module_base = MODULE};
    struct Case {
        const char* name;
        Modifier modifier;
        std::string first_read; // what -99,999 meets on the unreadable objects
    };
    // The modifiers differ in their parameters; the lambdas bring them to one signature that
    // leaves just the memory and the score open.
    const Case cases[] = {
        {"relations_entry",
         [](const reader::MemorySource& source, std::int32_t score) {
             return relations_entry(source, UNREADABLE, UNREADABLE, UNREADABLE, score);
         },
         "club relations begin"},
        {"person_relations",
         [&](const reader::MemorySource& source, std::int32_t score) {
             return person_relations(source, UNREADABLE, nowhere, score);
         },
         "PREV +0xd8"},
        {"person_relations_links",
         [&](const reader::MemorySource& source, std::int32_t score) {
             return person_relations_links(source, nowhere, score);
         },
         "person vbtable"},
        {"club_person_relations",
         [&](const reader::MemorySource& source, std::int32_t score) {
             return club_person_relations(source, nowhere, score);
         },
         "club teams"},
    };
    // The limit is strict: -100,000 and the lowest 32-bit number come back unchanged with an empty
    // log, while -99,999 is still worked on and meets its first read. The veto results in this
    // file, -100,000, -100,001 and -200,002, all lie below the limit, so a later modifier with
    // this test leaves them alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testkit::SegmentMemory memory;
        EXPECT_EQ(outcome(c.modifier(memory, -100'000)), "-100000");
        EXPECT_EQ(outcome(c.modifier(memory, std::numeric_limits<std::int32_t>::min())), "-2147483648");
        EXPECT_TRUE(memory.read_log().empty());
        EXPECT_EQ(outcome(c.modifier(memory, -99'999)), c.first_read);
    }
}

// ---- The club's relation search ----

TEST(ClubRelationFind, FindsTheFirstConsideredRelationTowardTheTarget) {
    RelationGame game(Build::Reference);
    const std::uint64_t target = game.club();
    const std::uint64_t club = game.club();
    // Entries are 16 bytes long, so the four start at begin, +16, +32 and +48. Their order is what
    // the test is about: the two entries before the match fail for different reasons, and the one
    // after it must not be reached.
    const std::uint64_t begin = testkit::synthetic::write_g1_club_relations(
        game.writer, club,
        std::vector<G1ClubRelation>{
            {.target = target, .kind = 1, .type = 4, .value = 1}, // a type not considered
            {.target = target, .kind = 3, .type = 5, .value = 2}, // kind 3: its target counts as 0
            {.target = target, .kind = 2, .type = 6, .value = 3}, // the first match
            {.target = target, .kind = 1, .type = 5, .value = 4}, // a later match
        });
    EXPECT_EQ(outcome(club_relation_find(game.memory, club, target)), hex(begin + 32));
    // A search for 0 finds the second entry, at +16, because its kind 3 makes its target count as
    // 0 although a real address is stored there. The first entry is passed over by its type before
    // its target matters.
    EXPECT_EQ(outcome(club_relation_find(game.memory, club, 0)), hex(begin + 16));
    // An address 8 bytes past the target matches no entry. The result is an empty answer and not a
    // refusal, so callers can tell an absent relation from unreadable memory.
    EXPECT_EQ(outcome(club_relation_find(game.memory, club, target + 8)), "none");
}

TEST(ClubRelationFind, WalksTheWholeEntriesOfABoundedVector) {
    struct Case {
        const char* name;
        // Added to begin in unsigned arithmetic, so a span of 0 - 16 puts the end 16 bytes below
        // the begin.
        std::uint64_t span; // end - begin, wrapping
        std::string expected;
    };
    // Two entries, the second toward the target; the spans below end the vector where they say.
    const Case cases[] = {
        {"both entries", 32, "second"},
        {"an entry and 15 bytes walk only the entry", 31, "none"},
        {"more than 1,600,000 bytes refuse", 1'600'001, "club relations bounds"},
        {"an end below the begin refuses", std::uint64_t{0} - 16, "club relations bounds"},
    };
    // The vector is walked by whole entries: 31 / 16 gives 1, so the second entry is out of reach
    // and the search finds nothing. The upper limit is 100,000 entries × 16 bytes = 1,600,000, and
    // a single byte more refuses.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelationGame game(Build::Reference);
        const std::uint64_t target = game.club();
        const std::uint64_t club = game.club();
        const std::uint64_t begin = testkit::synthetic::write_g1_club_relations(
            game.writer, club, std::vector<G1ClubRelation>{{.target = 0x10, .type = 4}, {.target = target}});
        // Replaces the bounds that the line above has just written at club +0x48 and +0x50. The
        // entries themselves stay in memory, so what changes between the cases is the end of the
        // vector.
        testkit::synthetic::write_vector_bounds(game.writer, club + 0x48, begin, begin + c.span);
        const std::string expected = c.expected == "second" ? hex(begin + 16) : c.expected;
        EXPECT_EQ(outcome(club_relation_find(game.memory, club, target)), expected);
    }
    // 100,000 entries are walked, every one of them.
    RelationGame game(Build::Reference);
    const std::uint64_t club = game.club();
    // The last of the 100,000 entries starts at 99,999 × 16 = 1,599,984. It is the one match, so
    // the search must get through all the entries before it.
    const std::uint64_t begin = game.writer.allocate(1'600'000);
    testkit::synthetic::write_vector_bounds(game.writer, club + 0x48, begin, begin + 1'600'000);
    // Written byte by byte to fix the layout of an entry: target at +0, kind at +0xa, type at
    // +0xb. The target 0x42 is no object, which works because the search compares addresses and
    // does not follow them.
    game.writer.write_u8(begin + 1'599'984 + 0xb, 6);
    game.writer.write_u8(begin + 1'599'984 + 0xa, 2);
    game.writer.write_u64(begin + 1'599'984, 0x42);
    EXPECT_EQ(outcome(club_relation_find(game.memory, club, 0x42)), hex(begin + 1'599'984));
}

// ---- The club's relation with PREV ----

struct EntryCase {
    const char* name;
    // The club's relations toward the PREV club (its targets are filled in) and a second club.
    std::vector<G1ClubRelation> toward_previous;
    std::vector<G1ClubRelation> toward_other;
    PersonSpec person;
    // When false the club still holds its relation with the laid-out club, but the person's PREV
    // pointer is null. The unchanged score then shows that the null pointer is what stops the
    // step.
    bool with_previous = true;
    std::int32_t score = START;
    std::string expected;
};

// A value from 85 to 100 takes value × weight × 50 off the score: 85 × 2 × 50 = 8,500, and 1,000 -
// 8,500 = -7,500. With a weight of -3 the product is -15,000, and the score rises to 16,000. Above
// 100 the result is -100,000 whatever the weight. The value is a signed byte: -1 read as 255 would
// veto.
const std::vector<EntryCase>& entry_cases() {
    // The last case passes the end of the 32-bit range: 100 × -128 × 50 = -640,000, so
    // 2,147,483,647 + 640,000 = 2,148,123,647, which wraps by 2^32 to -2,146,843,649. An
    // implementation must do this sum in a way that wraps, since signed overflow is undefined in
    // C++.
    static const std::vector<EntryCase> cases = {
        {"-100,000 passes unchanged", {{.value = 101}}, {}, {}, true, -100'000, "-100000"},
        {"an empty relation vector leaves the score", {}, {}, {.weight = 2}, true, START, "1000"},
        {"a value of 101 vetoes", {{.value = 101}}, {}, {.weight = 2}, true, START, "-100000"},
        {"a value of -1 does not veto", {{.value = -1}}, {}, {.weight = 2}, true, START, "1000"},
        {"85 with a weight of 2 lowers the score by 8,500",
         {{.value = 85}},
         {},
         {.weight = 2},
         true,
         START,
         "-7500"},
        {"84 leaves the score", {{.value = 84}}, {}, {.weight = 2}, true, START, "1000"},
        {"100 with a weight of -3 raises it", {{.value = 100}}, {}, {.weight = -3}, true, START, "16000"},
        {"a relation of type 7 is not considered",
         {{.type = 7, .value = 101}},
         {},
         {.weight = 2},
         true,
         START,
         "1000"},
        {"only the first relation toward PREV counts",
         {{.value = 90}, {.value = 101}},
         {},
         {.weight = 1},
         true,
         START,
         "-3500"},
        {"no PREV club leaves the score", {{.value = 100}}, {}, {.weight = 2}, false, START, "1000"},
        {"the wrap of 32 bits",
         {{.value = 100}},
         {},
         {.weight = -128},
         true,
         std::numeric_limits<std::int32_t>::max(),
         "-2146843649"},
    };
    return cases;
}

TEST(ClubRelationsStep, WeighsTheClubsRelationWithPrev) {
    for (Build build : BUILDS) {
        for (const EntryCase& c : entry_cases()) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            RelationGame game(build);
            const std::uint64_t previous = game.club();
            const std::uint64_t club = game.club();
            // The table is shared by both builds and built once, before any club has an address.
            // The entries are therefore copied, and their targets set on the copy.
            std::vector<G1ClubRelation> relations = c.toward_previous;
            for (G1ClubRelation& relation : relations)
                relation.target = previous;
            game.relations(club, relations);
            PersonSpec spec = c.person;
            spec.previous = c.with_previous ? previous : 0;
            const G1Person person = game.person(spec);
            EXPECT_EQ(outcome(club_relations_step(game.memory, game.context(person, club), c.score)),
                      c.expected);
        }
    }
}

TEST(RelationsEntry, VetoesOnTheTargetsRelationBeforeLookingAtPrev) {
    struct Case {
        const char* name;
        std::int8_t toward_target;
        std::int8_t toward_previous;
        std::string expected;
    };
    // With a weight of 2, the 85 toward PREV alone would give 1,000 - 8,500 = -7,500, so the first
    // case shows that the veto comes before that sum. In the last case 10 is below 85, and the 100
    // toward the target is not weighed in its place, which would have cost 10,000.
    const Case cases[] = {
        {"101 toward the target vetoes", 101, 85, "-100000"},
        {"100 toward the target does not", 100, 85, "-7500"},
        {"the target's relation alone does not lower the score", 100, 10, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelationGame game(Build::Reference);
        const std::uint64_t previous = game.club();
        const std::uint64_t target = game.club();
        const std::uint64_t club = game.club();
        game.relations(club, {{.target = target, .value = c.toward_target},
                              {.target = previous, .value = c.toward_previous}});
        const G1Person person = game.person({.previous = previous, .weight = 2});
        EXPECT_EQ(outcome(relations_entry(game.memory, club, target, person.person, START)), c.expected);
    }
}

TEST(RelationsEntry, ThePersonsOwnKind3RelationWithPrevVetoes) {
    struct Case {
        const char* name;
        std::vector<G1PersonRelation> relations; // toward PREV unless the target is given
        std::string expected;
    };
    // A marker for "not PREV", swapped for a real address below. It works because the entries that
    // leave their target out do not hold 1.
    const std::uint64_t OTHER = 1;
    const Case cases[] = {
        {"a non-zero kind-3 value vetoes", {{.kind = 3, .value = 5}}, "-100000"},
        {"a zero kind-3 value ends the walk", {{.kind = 3, .value = 0}, {.kind = 3, .value = 5}}, "-7500"},
        {"other kinds are passed", {{.kind = 4, .value = 5}, {.kind = 3, .value = -1}}, "-100000"},
        {"relations toward others are passed", {{.target = OTHER, .kind = 3, .value = 5}}, "-7500"},
        {"no relations", {}, "-7500"},
    };
    // Here the club's relation with PREV is 85 and the weight 2, so -7500 means that the person's
    // own relation did not veto. The first kind-3 entry toward PREV decides: any value but 0
    // vetoes, -1 as well, and a 0 ends the walk, so the 5 behind it is not seen.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelationGame game(Build::Reference);
        const std::uint64_t previous = game.club();
        const std::uint64_t club = game.club();
        game.relations(club, {{.target = previous, .value = 85}});
        std::vector<G1PersonRelation> relations = c.relations;
        // The marker becomes the evaluated club, a valid address that is not PREV, and the other
        // targets become PREV.
        for (G1PersonRelation& relation : relations)
            relation.target = relation.target == OTHER ? club : previous;
        const G1Person person = game.person({.previous = previous, .relations = relations, .weight = 2});
        EXPECT_EQ(outcome(club_relations_step(game.memory, game.context(person, club), START)), c.expected);
    }
    // A null relations pointer is no relation; a vector of more than 1,600,000 bytes refuses.
    RelationGame game(Build::Reference);
    const std::uint64_t previous = game.club();
    const std::uint64_t club = game.club();
    game.relations(club, {{.target = previous, .value = 85}});
    const G1Person person = game.person({.previous = previous, .relations = std::nullopt, .weight = 2});
    EXPECT_EQ(outcome(club_relations_step(game.memory, game.context(person, club), START)), "-7500");
    // The field at +0x58 leads to a record of two pointers, begin and end, and not to the entries
    // themselves. The new record claims 1,600,016 / 16 = 100,001 entries, one more than the limit.
    const std::uint64_t record = game.object(16);
    testkit::synthetic::write_vector_bounds(game.writer, record, 0x1000000, 0x1000000 + 1'600'016);
    // Overwrites the null pointer that the check before it relied on, so the two checks cannot
    // change places.
    game.writer.write_u64(person_base(person) + 0x58, record);
    EXPECT_EQ(outcome(club_relations_step(game.memory, game.context(person, club), START)),
              "relations bounds");
}

// PREV is passed as the target too, so the same entry is found twice: first for the veto on the
// target, then for the sum. The comparison covers the whole log, so a value kept from the first
// search instead of read again would fail the test.
TEST(RelationsEntry, ReadsInTheGamesOrder) {
    RelationGame game(Build::Reference);
    const std::uint64_t previous = game.club();
    const std::uint64_t club = game.club();
    const std::uint64_t begin = testkit::synthetic::write_g1_club_relations(
        game.writer, club, std::vector<G1ClubRelation>{{.target = previous, .value = 85}});
    // The person's one relation leads to the evaluated club, so the walk reads its target, sees
    // that it is not PREV and leaves its kind and value unread.
    const G1Person person = game.person(
        {.previous = previous, .relations = std::vector<G1PersonRelation>{{.target = club}}, .weight = 2});
    // These addresses are fetched before the log is cleared, so that the test's own reads stay out
    // of the comparison.
    const std::uint64_t base = person_base(person);
    const std::uint64_t table = peek(game.memory, person.person + 8);
    const std::uint64_t relations = peek(game.memory, base + 0x58);
    const std::uint64_t relation = peek(game.memory, relations);

    game.memory.clear_read_log();
    EXPECT_EQ(outcome(relations_entry(game.memory, club, previous, person.person, START)), "-7500");
    // PREV is found through the person's table: the pointer at +8, a 4-byte offset at table +8
    // that leads to the base, then the club pointer at base +0xe8.
    const std::vector<ReadRecord> prev_read = {{person.person + 8, 8}, {table + 8, 4}, {base + 0xe8, 8}};
    // Within an entry the type at +0xb is read before the kind at +0xa, and the target last.
    const std::vector<ReadRecord> find = {
        {club + 0x48, 8}, {club + 0x50, 8}, {begin + 0xb, 1}, {begin + 0xa, 1}, {begin, 8}};
    // The bounds of the club's relations are read once before the search, which then reads them
    // again for itself.
    std::vector<ReadRecord> expected = {{club + 0x48, 8}, {club + 0x50, 8}};
    expected.insert(expected.end(), find.begin(), find.end());
    expected.push_back({begin + 0xc, 1});
    expected.insert(expected.end(), prev_read.begin(), prev_read.end());
    expected.insert(expected.end(), find.begin(), find.end());
    expected.push_back({begin + 0xc, 1});
    // The walk over the person's relations finds his base anew through the table. The weight at
    // +0x52 is read last, once no veto is possible any more.
    expected.insert(expected.end(), {{person.person + 8, 8},
                                     {table + 8, 4},
                                     {base + 0x58, 8},
                                     {relations, 8},
                                     {relations + 8, 8},
                                     {relation, 8},
                                     {base + 0x52, 1}});
    EXPECT_EQ(game.memory.read_log(), expected);
}

// ---- The person's relations through PREV ----

struct PrevCase {
    const char* name;
    // PREV's relations toward the evaluated club (targets filled in unless `toward_self` is false).
    std::vector<G1ClubRelation> previous_relations;
    std::vector<G1PersonRelation> toward_previous; // the person's relations (targets: PREV)
    // The birthday on day 50 has passed by day 100, so the age is 2026 minus this year: 2000 gives
    // 26, 2005 gives 21 and 2006 gives 20.
    std::uint16_t birth_year = 2000;
    std::uint32_t nation_id = 1;
    // Decides whether the evaluated club shares PREV's nation object or gets another one; without
    // a shared nation the relation does not count.
    bool same_nation = true;
    std::int32_t score = START;
    std::string expected;
};

// The loss is PREV's value × the person's value: 60 × 40 = 2,400, so 1,000 becomes -1,400. Nation
// 788 makes it 30 times as much, 72,000, but at a PREV value of 49 it stays 49 × 40 = 1,960. At
// 100 the product counts tenfold: 100 × 50 × 10 = 50,000, and 1,500,000 in nation 788.
const std::vector<PrevCase>& prev_cases() {
    // Up to the age of 21 a missing or negative relation counts as 50, so 60 × 50 = 3,000 is lost;
    // a relation of 70 is kept and costs 4,200. From 22 on, a missing relation leaves the score,
    // as a negative one does at 26. Unlike the kind-3 walk over the person's relations with PREV,
    // a first PREV entry of value 0 ends the search here with the score unchanged.
    static const std::vector<PrevCase> cases = {
        {"-100,000 passes unchanged", {{.value = 100}}, {}, 2006, 788, true, -100'000, "-100000"},
        {"PREV in another nation leaves the score", {{.value = 100}}, {}, 2006, 788, false, START, "1000"},
        {"PREV without relations leaves the score", {}, {}, 2006, 788, true, START, "1000"},
        {"100, aged 20 without a kind-3 relation, nation 788: 1,500,000",
         {{.value = 100}},
         {},
         2006,
         788,
         true,
         START,
         "-1499000"},
        {"the same in nation 1", {{.value = 100}}, {}, 2006, 1, true, START, "-49000"},
        {"60 with a relation of 40 at 26", {{.value = 60}}, {{.value = 40}}, 2000, 1, true, START, "-1400"},
        {"60 with a relation of 40 at 26, nation 788",
         {{.value = 60}},
         {{.value = 40}},
         2000,
         788,
         true,
         START,
         "-71000"},
        {"below 50 the nation is not looked at",
         {{.value = 49}},
         {{.value = 40}},
         2000,
         788,
         true,
         START,
         "-960"},
        {"at 26 without a relation", {{.value = 60}}, {}, 2000, 788, true, START, "1000"},
        {"at 26 a value of 200 is negative", {{.value = 60}}, {{.value = -56}}, 2000, 1, true, START, "1000"},
        {"at 22 no relation is no relation", {{.value = 60}}, {}, 2004, 1, true, START, "1000"},
        {"at 21 a relation of 50 is taken", {{.value = 60}}, {}, 2005, 1, true, START, "-2000"},
        {"at 20 a relation of 70 is kept", {{.value = 60}}, {{.value = 70}}, 2006, 1, true, START, "-3200"},
        {"at 20 a relation of -10 becomes 50",
         {{.value = 60}},
         {{.value = -10}},
         2006,
         1,
         true,
         START,
         "-2000"},
        {"only kind 3 counts", {{.value = 60}}, {{.kind = 4, .value = 40}}, 2000, 1, true, START, "1000"},
        {"a PREV value of 0 leaves the score",
         {{.value = 0}, {.value = 60}},
         {{.value = 40}},
         2000,
         1,
         true,
         START,
         "1000"},
        {"types 5 and 6, kinds 1 and 2 are considered",
         {{.kind = 3, .value = 90}, {.type = 7, .value = 90}, {.kind = 2, .type = 6, .value = 10}},
         {{.value = 40}},
         2000,
         1,
         true,
         START,
         "600"},
    };
    return cases;
}

TEST(PersonRelations, WeighsPrevsRelationWithTheClubByThePersonsWithPrev) {
    for (Build build : BUILDS) {
        for (const PrevCase& c : prev_cases()) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            RelationGame game(build);
            const std::uint64_t nation = game.nation(c.nation_id);
            const std::uint64_t previous = game.club(nation);
            // The other nation has the same id as the first but is a separate object. The
            // unchanged score in that case therefore shows that nations are compared by address
            // and not by id.
            const std::uint64_t club = game.club(c.same_nation ? nation : game.nation(c.nation_id));
            std::vector<G1ClubRelation> relations = c.previous_relations;
            for (G1ClubRelation& relation : relations)
                relation.target = club;
            game.relations(previous, relations);
            std::vector<G1PersonRelation> toward = c.toward_previous;
            for (G1PersonRelation& relation : toward)
                relation.target = previous;
            const G1Person person =
                game.person({.previous = previous, .relations = toward, .birth_year = c.birth_year});
            EXPECT_EQ(outcome(person_relations(game.memory, previous, game.context(person, club), c.score)),
                      c.expected);
            // The rejoin variant takes no PREV but finds it from the person. The evaluated club is
            // not PREV here, so it must reach the same result as the direct call above.
            EXPECT_EQ(outcome(rejoin_path_relations(game.memory, game.context(person, club), c.score)),
                      c.expected);
        }
    }
}

// Both clubs have a null nation, which counts as equal, so the reads go on to the relations. The
// kind-3 entry is dropped after its type and kind, without a read of its target; the second entry
// is read through to its value at begin +0x1c.
TEST(PersonRelations, ReadsPrevsRelationTypeKindTargetAndValue) {
    RelationGame game(Build::Reference);
    const std::uint64_t previous = game.club();
    const std::uint64_t club = game.club();
    const std::uint64_t begin = testkit::synthetic::write_g1_club_relations(
        game.writer, previous,
        std::vector<G1ClubRelation>{{.target = club, .kind = 3, .value = 60}, {.target = club, .value = 60}});
    const G1Person person = game.person({.previous = previous});
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(person_relations(game.memory, previous, game.context(person, club), START)), "1000");
    const std::vector<ReadRecord> log = game.memory.read_log();
    const std::vector<ReadRecord> expected = {{previous + 0xd8, 8}, {club + 0xd8, 8},  {previous + 0x48, 8},
                                              {previous + 0x50, 8}, {begin + 0xb, 1},  {begin + 0xa, 1},
                                              {begin + 0x1b, 1},    {begin + 0x1a, 1}, {begin + 0x10, 8},
                                              {begin + 0x1c, 1}};
    // Keeps the iterator sum below within the log. Only the beginning is compared; the reads of
    // the person's age and relations that follow are left open.
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(
        std::vector<ReadRecord>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(expected.size())),
        expected);
}

TEST(PersonRelations, RefusesANullPrevAndAVectorOfTheWrongShape) {
    RelationGame game(Build::Reference);
    const std::uint64_t previous = game.club();
    const std::uint64_t club = game.club();
    const G1Person person = game.person({.previous = previous});
    const EvalContext context = game.context(person, club);
    EXPECT_EQ(outcome(person_relations(game.memory, 0, context, START)),
              "PREV null: the branch does not call 0x37629a0");
    // The score is tested before PREV, so a vetoed score passes even where a live one would be
    // refused for the null pointer.
    EXPECT_EQ(outcome(person_relations(game.memory, 0, context, -100'000)), "-100000");
    // The end lies 16 bytes below the begin. The second pair of bounds is in order but spans
    // 100,001 entries, one over the limit; both give the same refusal.
    testkit::synthetic::write_vector_bounds(game.writer, previous + 0x48, 0x1000010, 0x1000000);
    EXPECT_EQ(outcome(person_relations(game.memory, previous, context, START)), "PREV relations bounds");
    testkit::synthetic::write_vector_bounds(game.writer, previous + 0x48, 0x1000000, 0x1000000 + 1'600'016);
    EXPECT_EQ(outcome(person_relations(game.memory, previous, context, START)), "PREV relations bounds");
    // PREV's nation is read before the club's.
    EXPECT_EQ(outcome(person_relations(game.memory, UNREADABLE, game.context(person, UNREADABLE), START)),
              "PREV +0xd8");
    EXPECT_EQ(outcome(person_relations(game.memory, previous, game.context(person, UNREADABLE), START)),
              "CLUB +0xd8");
}

// ---- The three modifiers of a rejoining person ----

TEST(RejoinPath, RefusesARejoinedClubBeforeAnyReadButPrevs) {
    using Variant = Ported<std::int32_t> (*)(const reader::MemorySource&, const EvalContext&, std::int32_t);
    // The three share one signature and one first step, the test whether PREV is the evaluated
    // club, so the same expectations hold for each.
    const Variant variants[] = {rejoin_path_relations, rejoin_path_nation, rejoin_path_club_move};
    for (Build build : BUILDS) {
        for (Variant variant : variants) {
            RelationGame game(build);
            const std::uint64_t previous = game.club();
            const G1Person person = game.person({.previous = previous});
            const std::uint64_t table = peek(game.memory, person.person + 8);
            game.memory.clear_read_log();
            // The score is already vetoed and the answer is still a refusal. The test for a
            // rejoined club thus comes before the test of the score, and a caller cannot rely on
            // -100,000 passing through here.
            EXPECT_EQ(outcome(variant(game.memory, game.context(person, previous), -100'000)), "rejoin path");
            const std::vector<ReadRecord> expected = {
                {person.person + 8, 8}, {table + 8, 4}, {person_base(person) + 0xe8, 8}};
            EXPECT_EQ(game.memory.read_log(), expected);
        }
    }
}

TEST(RejoinPath, HandsPrevToItsModifier) {
    RelationGame game(Build::Reference);
    const std::uint64_t club = game.club();
    // Without a PREV club the first variant reaches person_relations' own test of PREV.
    const G1Person alone = game.person({});
    EXPECT_EQ(outcome(rejoin_path_relations(game.memory, game.context(alone, club), START)),
              "PREV null: the branch does not call 0x37629a0");
    // The second hands the null PREV on to person_links_nation, which reads PREV's nation once the club
    // has one.
    const std::uint64_t club_of_nation = game.club(game.nation(1));
    EXPECT_EQ(outcome(rejoin_path_nation(game.memory, game.context(alone, club_of_nation), START)),
              "PREV nation");
}

TEST(RejoinPath, TheThirdVariantAsksTheClubMoveModifierForMoveKind7) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        // The evaluated club's first team of value 2,500 (A 10,000), PREV's of 4,000 (B 16,000), a person
        // value of 2,500 and a plain contract of level 10: the club gap alone counts, and only for kind 7.
        rater_fixture::WorldSpec spec;
        spec.fields.estimate = 100;
        contract_move_fixture::MoveGame m(build, spec);
        // The first team's value counts fourfold: 2,500 gives A = 10,000, and 4,000 for PREV's
        // team gives B = 16,000.
        m.writer.write_u16(m.first_team + 0xa8, 2500);
        m.idn(m.club, {100, 2026}, 40 * 220);
        const std::uint64_t team =
            testkit::synthetic::lay_out_g1_team(m.writer, {.id = 90, .value_a8 = 4000});
        const std::uint64_t previous =
            testkit::synthetic::lay_out_g1_club(m.writer, {.id = 6, .teams = {team}});
        testkit::synthetic::write_g1_move_person(
            m.writer, m.candidate, {.record_a = 1, .value_262 = 2500, .since = rater_fixture::TODAY});
        testkit::synthetic::G1MoveContractLayout contract;
        contract.contract.kind_rva = score_fixture::PLAIN_CONTRACT;
        // The contract and PREV are put into the person's base after the fixture has built him, in
        // place of what it wrote there.
        m.writer.write_u64(m.base() + 0x88, m.contract(contract));
        m.writer.write_u64(m.base() + 0xe8, previous);
        // The level comes from this lambda, a fixed 10, instead of from the memory. The object has
        // a name so that it lives until the end of the loop body and covers all the calls below.
        const ScopedEvalContractTeamPerson level([](const reader::MemorySource&, const EvalContext&,
                                                    std::uint64_t) { return Ported<std::uint8_t>{10}; });
        EXPECT_EQ(outcome(rejoin_path_club_move(m.memory, m.move_context(), 0)), "-36000");
        // The same person and PREV give 0 for move kind 3, so the -36,000 above can only come from
        // a call with another kind.
        EXPECT_EQ(outcome(person_c262(m.memory, m.move_context(), previous, 3, 0)), "0");
        EXPECT_EQ(outcome(rejoin_path_club_move(m.memory, m.move_context(), -100'000)), "-100000");
    }
}

// ---- The person's own relation with the club ----

struct LinksCase {
    const char* name;
    std::vector<G1LinkLayout> links;         // targets 1 and 2 stand for the nation's entries, 3 for the club
    std::vector<G1PersonRelation> relations; // targets filled in with the club unless given
    // 10 is added to the weight in a signed byte before it is used, so 2 gives 12, but 120 gives
    // 130, which wraps to -126.
    std::int8_t weight = 2;
    std::int32_t score = START;
    std::string expected;
};

// A kind-3 value of 50 or more adds value × (weight + 10) × 5: 60 × 12 × 5 = 3,600 gives 4,600.
// With the wrapped weight it is 60 × -126 × 5 = -37,800, hence -36,800. A value of -50 or below
// vetoes with -200,002, and 49 changes nothing.
const std::vector<LinksCase>& links_cases() {
    // A kind-4 value counts with its sign turned, so 60 acts as -60 and vetoes, while 49 acts as
    // -49 and does not. The turn happens in a signed byte, where -128 has no positive counterpart:
    // it stays -128 and still vetoes.
    static const std::vector<LinksCase> cases = {
        {"-100,000 passes unchanged", {}, {{.kind = 4, .value = 60}}, 2, -100'000, "-100000"},
        {"a kind-4 relation of 60 vetoes", {}, {{.kind = 4, .value = 60}}, 2, START, "-200002"},
        {"a kind-4 relation of 49 leaves the score", {}, {{.kind = 4, .value = 49}}, 2, START, "1000"},
        {"a kind-3 relation of -50 vetoes", {}, {{.kind = 3, .value = -50}}, 2, START, "-200002"},
        {"a kind-3 relation of 49 leaves the score", {}, {{.kind = 3, .value = 49}}, 2, START, "1000"},
        {"a kind-3 relation of 60 raises it", {}, {{.kind = 3, .value = 60}}, 2, START, "4600"},
        {"a weight of 120 wraps to -126", {}, {{.kind = 3, .value = 60}}, 120, START, "-36800"},
        {"a kind-4 relation of -128 stays -128", {}, {{.kind = 4, .value = -128}}, 2, START, "-200002"},
        {"other kinds are passed",
         {},
         {{.kind = 1, .value = 60}, {.kind = 3, .value = 50}},
         2,
         START,
         "4000"},
        {"no relation leaves the score", {}, {}, 2, START, "1000"},
        {"a link of value 1 to the nation's first entry",
         {{.target = 1, .value = 1}},
         {{.kind = 4, .value = 60}},
         2,
         START,
         "1000"},
        {"a link of value 1 to its second entry",
         {{.target = 2, .value = 1}},
         {{.kind = 4, .value = 60}},
         2,
         START,
         "1000"},
        {"a link of another value does not count",
         {{.target = 1, .value = 2}},
         {{.kind = 4, .value = 60}},
         2,
         START,
         "-200002"},
        {"an unresolved link to the nation refuses",
         {{.target = 1, .value = 1, .state = 0}},
         {},
         2,
         START,
         "unresolved link (registry lookup not ported)"},
        {"a type-3 link to the club",
         {{.target = 3, .type = 3}},
         {{.kind = 4, .value = 60}},
         2,
         START,
         "1000"},
        {"a type-3 link elsewhere",
         {{.target = 1, .type = 3}},
         {{.kind = 4, .value = 60}},
         2,
         START,
         "-200002"},
        {"an unresolved type-3 link refuses",
         {{.target = 3, .type = 3, .state = 1}},
         {},
         2,
         START,
         "unresolved link (registry lookup not ported)"},
        {"a link of type 5 is not looked at",
         {{.target = 3, .type = 5, .state = 0}},
         {{.kind = 4, .value = 60}},
         2,
         START,
         "-200002"},
    };
    return cases;
}

// Two sorts of link exempt the person: one of value 1 to either entry of the club's nation, and
// one of type 3 to the club itself. The exempt cases keep a kind-4 relation of 60, so 1000 there
// means that the link was found, and -200002 that it did not count. An unresolved link refuses
// even without relations, while one of type 5 is passed over before its state matters.
TEST(PersonRelationsLinks, TakesThePersonsRelationWithTheClubUnlessHeIsLinkedToIt) {
    for (Build build : BUILDS) {
        for (const LinksCase& c : links_cases()) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            RelationGame game(build);
            // Two bare objects serve as the nation's entries; they need nothing but distinct
            // addresses, because links are matched by where they lead.
            const std::uint64_t first = game.object(0x40);
            const std::uint64_t second = game.object(0x40);
            const std::uint64_t nation = game.nation(3, {first, second});
            const std::uint64_t club = game.club(nation);
            std::vector<G1LinkLayout> links = c.links;
            // Turns the marks 1 and 2 into the nation's entries; any other mark becomes the club.
            for (G1LinkLayout& link : links)
                link.target = link.target == 1 ? first : link.target == 2 ? second : club;
            std::vector<G1PersonRelation> relations = c.relations;
            for (G1PersonRelation& relation : relations)
                relation.target = club;
            const G1Person person = game.person({.relations = relations, .links = links, .weight = c.weight});
            game.memory.clear_read_log();
            EXPECT_EQ(outcome(person_relations_links(game.memory, game.context(person, club), c.score)),
                      c.expected);
            if (c.score == -100'000) {
                EXPECT_TRUE(game.memory.read_log().empty());
            }
        }
    }
}

TEST(PersonRelationsLinks, ReadsTheValueBeforeTheKind) {
    RelationGame game(Build::Reference);
    const std::uint64_t club = game.club();
    const G1Person person = game.person(
        {.relations = std::vector<G1PersonRelation>{{.target = club, .kind = 3, .value = 60}}, .weight = 2});
    // Two steps: base +0x58 leads to the record, and the record's first field to the first entry.
    const std::uint64_t relation = peek(game.memory, peek(game.memory, person_base(person) + 0x58));
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(person_relations_links(game.memory, game.context(person, club), START)), "4600");
    const std::vector<ReadRecord> log = game.memory.read_log();
    ASSERT_GE(log.size(), 4U);
    // Only the last four reads are compared, because the links are searched first. The entry gives
    // its target, then its value at +0xc, then its kind at +0xb; the weight follows once the entry
    // has been accepted.
    const std::vector<ReadRecord> tail(log.end() - 4, log.end());
    EXPECT_EQ(tail,
              (std::vector<ReadRecord>{
                  {relation, 8}, {relation + 0xc, 1}, {relation + 0xb, 1}, {person_base(person) + 0x52, 1}}));
}

TEST(PersonRelationsLinks, RefusesLinkVectorsOfTheWrongShape) {
    struct Case {
        const char* name;
        std::uint64_t span;
        std::string expected;
    };
    // Links are 8 bytes each, so 12 is no whole number of them and refuses, unlike a club's
    // relations, where a part of an entry at the end is ignored. The limit is again 100,000 items:
    // 100,001 × 8 = 800,008.
    const Case cases[] = {
        {"an odd span", 12, "person links bounds"},
        {"an end below the begin", std::uint64_t{0} - 8, "person links bounds"},
        {"100,001 items", 800'008, "person links bounds"},
        {"an empty vector", 0, "1000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelationGame game(Build::Reference);
        const std::uint64_t club = game.club();
        const G1Person person = game.person({});
        const std::uint64_t record = game.object(16);
        // The begin lies at an address this test writes nothing to. The empty vector is accepted
        // all the same, because equal bounds leave no item to read.
        testkit::synthetic::write_vector_bounds(game.writer, record, 0x1000000, 0x1000000 + c.span);
        game.writer.write_u64(person_base(person) + 0xa8, record);
        EXPECT_EQ(outcome(person_relations_links(game.memory, game.context(person, club), START)),
                  c.expected);
    }
}

// ---- The person's relation with the club's manager ----

TEST(ClubPersonRelations, WeighsThePersonsRelationWithTheFirstTeamsManager) {
    struct Case {
        const char* name;
        std::vector<G1PersonRelation> relations; // toward the manager's base unless the target is 1
        std::int32_t score = START;
        std::string expected;
    };
    // Kind 1 adds value × (weight + 10) × 5: 20 × 12 × 5 = 1,200 gives 2,200. Kind 2 takes off
    // value × (31 - byte at +0x56) × 5: 20 × 20 × 5 = 2,000 gives -1,000. The first entry of kind
    // 1 or 2 toward the manager decides, so a value of 0 there hides the 20 behind it.
    const Case cases[] = {
        {"-100,000 passes unchanged", {{.kind = 1, .value = 20}}, -100'000, "-100000"},
        {"kind 1 weighs by person +0x52 + 10", {{.kind = 1, .value = 20}}, START, "2200"},
        {"kind 2 weighs by 31 - person +0x56", {{.kind = 2, .value = 20}}, START, "-1000"},
        {"a value of 0 leaves the score", {{.kind = 1, .value = 0}, {.kind = 1, .value = 20}}, START, "1000"},
        {"other kinds are passed", {{.kind = 3, .value = 20}, {.kind = 1, .value = 10}}, START, "1600"},
        {"relations toward the manager object itself are passed",
         {{.target = 1, .kind = 1, .value = 20}},
         START,
         "1000"},
        {"no relation leaves the score", {}, START, "1000"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            RelationGame game(build);
            const testkit::synthetic::G1Manager manager =
                testkit::synthetic::lay_out_g1_manager(game.writer, MODULE, game.rvas, {});
            const std::uint64_t team =
                testkit::synthetic::lay_out_g1_team(game.writer, {.manager = manager.manager});
            const std::uint64_t club = game.club(0, {team});
            // The team points back at its club. This is written separately because the club has to
            // list the team, and so gets its address only after the team exists.
            game.writer.write_u64(team + 0x30, club);
            std::vector<G1PersonRelation> relations = c.relations;
            // A relation has to lead to the manager's sub-object to count. The mark 1 leads to the
            // start of the manager object instead, a different address that must not match.
            for (G1PersonRelation& relation : relations)
                relation.target = relation.target == 1 ? manager.manager : manager.sub_object;
            const G1Person person = game.person({.relations = relations, .weight = 2, .byte_56 = 11});
            game.memory.clear_read_log();
            EXPECT_EQ(outcome(club_person_relations(game.memory, game.context(person, club), c.score)),
                      c.expected);
            if (c.score == -100'000) {
                EXPECT_TRUE(game.memory.read_log().empty());
            }
        }
    }
}

// Kind 1 needs the byte at +0x52 and kind 2 the one at +0x56. As the last four reads are compared,
// reading both factors up front or one after the other would fail.
TEST(ClubPersonRelations, ReadsTheValueBeforeTheKindAndOnlyTheFactorItNeeds) {
    for (const std::uint8_t kind : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(kind);
        RelationGame game(Build::Reference);
        const testkit::synthetic::G1Manager manager =
            testkit::synthetic::lay_out_g1_manager(game.writer, MODULE, game.rvas, {});
        const std::uint64_t team =
            testkit::synthetic::lay_out_g1_team(game.writer, {.manager = manager.manager});
        const std::uint64_t club = game.club(0, {team});
        game.writer.write_u64(team + 0x30, club);
        const G1Person person = game.person({.relations = std::vector<G1PersonRelation>{
                                                 {.target = manager.sub_object, .kind = kind, .value = 20}}});
        const std::uint64_t relation = peek(game.memory, peek(game.memory, person_base(person) + 0x58));
        game.memory.clear_read_log();
        ASSERT_TRUE(club_person_relations(game.memory, game.context(person, club), START).has_value());
        const std::vector<ReadRecord> log = game.memory.read_log();
        ASSERT_GE(log.size(), 4U);
        const std::uint64_t factor = person_base(person) + (kind == 1 ? 0x52 : 0x56);
        const std::vector<ReadRecord> tail(log.end() - 4, log.end());
        EXPECT_EQ(tail, (std::vector<ReadRecord>{
                            {relation, 8}, {relation + 0xc, 1}, {relation + 0xb, 1}, {factor, 1}}));
    }
}

TEST(ClubPersonRelations, LeavesTheScoreWithoutAFirstTeamOrManager) {
    RelationGame game(Build::Reference);
    const G1Person person =
        game.person({.relations = std::vector<G1PersonRelation>{{.kind = 1, .value = 20}}, .weight = 2});
    const std::uint64_t managerless = testkit::synthetic::lay_out_g1_team(game.writer, {});
    // The three ways to have no manager: no teams at all, a null first team, and a first team
    // without a manager. They leave the score as it is and do not refuse.
    for (const std::vector<std::uint64_t>& teams :
         {std::vector<std::uint64_t>{}, std::vector<std::uint64_t>{0},
          std::vector<std::uint64_t>{managerless}}) {
        const std::uint64_t club = game.club(0, teams);
        EXPECT_EQ(outcome(club_person_relations(game.memory, game.context(person, club), START)), "1000");
    }
    // A manager pointer that is set but cannot be read is a refusal, so bad memory is not mistaken
    // for a club without a manager.
    const std::uint64_t unreadable =
        testkit::synthetic::lay_out_g1_team(game.writer, {.manager = UNREADABLE});
    EXPECT_EQ(
        outcome(club_person_relations(game.memory, game.context(person, game.club(0, {unreadable})), START)),
        "team0+0x80 vbtable");
}

// ---- The nation's entries among the object's links ----

TEST(NationEntry, LooksForALinkToEitherEntry) {
    struct Case {
        const char* name;
        // A missing entry is laid out as a null pointer in its place, so the second entry keeps
        // its position when the first is absent.
        bool first, second;       // whether the nation holds the entry
        std::uint64_t link_entry; // 1 or 2: the entry the link leads to
        std::string expected;
    };
    const Case cases[] = {
        {"a link to the first entry", true, true, 1, "true"},
        {"a link to the second entry", true, true, 2, "true"},
        {"a link to the second entry without a first", false, true, 2, "true"},
        {"a nation without a second entry", true, false, 2, "false"},
        {"a nation without entries", false, false, 1, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelationGame game(Build::Reference);
        const std::uint64_t first = game.object(0x40);
        const std::uint64_t second = game.object(0x40);
        const std::uint64_t nation = game.nation(3, {c.first ? first : 0, c.second ? second : 0});
        // The person has a link even where the nation holds nothing to match it, so "false" in
        // those cases comes from the nation's side.
        const G1Person person =
            game.person({.links = {{.target = c.link_entry == 1 ? first : second, .value = 1}}});
        // The function takes the object at base +8, the address that holds the table, and finds
        // the links from there.
        EXPECT_EQ(outcome(nation_entry(game.memory, person_base(person) + 8, 1, nation)), c.expected);
    }
    RelationGame game(Build::Reference);
    // A null nation answers false before the object is touched, since the object's address is
    // unreadable here too. An unreadable nation refuses at its first entry, again before the
    // object's links.
    EXPECT_EQ(outcome(nation_entry(game.memory, UNREADABLE, 1, 0)), "false");
    EXPECT_EQ(outcome(nation_entry(game.memory, UNREADABLE, 1, UNREADABLE)), "nation entry");
}

// ---- The contract clauses ----

TEST(ContractClausesStep, HandsTheTermTheFifthArgumentTheModeAndTheProductionEstimator) {
    // A fifth argument of 6 in mode 0 is above the level of 3, so 5 × 100 = 500 is added and 1,000
    // becomes 1,500. In mode 3 the level itself is 6, so nothing is added. The -100001 for a fifth
    // argument of 1 lies below -99,999, so modifiers that test for vetoed scores pass it on.
    struct Case {
        const char* name;
        std::uint8_t fifth_argument;
        std::uint8_t mode;
        std::string expected;
    };
    // A person of 21 with +0x260 of 0 at a club whose first team has +0xa8 100: level 3, or 6 in modes 3
    // and 8; the term is 5 × 100 above the level, 0 at it.
    const Case cases[] = {
        {"fifth argument 0: no term", 0, 0, "1000"},
        {"fifth argument 1: ruled out", 1, 0, "-100001"},
        {"fifth argument 6 in mode 0: above the level", 6, 0, "1500"},
        {"... in mode 3: at the level", 6, 3, "1000"},
        // The production table's staff selection reads the club's slot 0xf0: this club has no table.
        {"fifth argument 10: the squad status asked of the production table", 10, 0, "club vt+0xf0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RelationGame game(Build::Reference);
        const std::uint64_t team =
            testkit::synthetic::lay_out_g1_team(game.writer, {.id = 11, .value_a8 = 100});
        const std::uint64_t club = game.club(0, {team});
        game.writer.write_u64(team + 0x30, club);
        // 2026 - 21 = 2005, and the birthday has passed by day 100. The sum is of type int, so the
        // braces need the cast to a 16-bit field.
        const G1Person person = game.person({.birth_year = static_cast<std::uint16_t>(TODAY_YEAR - 21)});
        EvalContext context = game.context(person, club);
        // The accessor gives a reference into the context, so this has to be set on the test's own
        // copy before the call.
        context.fifth_argument() = c.fifth_argument;
        context.mode = c.mode;
        EXPECT_EQ(outcome(contract_clauses_step(game.memory, context, START)), c.expected);
    }
}

} // namespace
} // namespace tessary::interest27::native::relation_modifiers_test
