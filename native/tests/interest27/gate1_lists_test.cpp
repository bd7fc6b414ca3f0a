/*
 * Checks the Gate 1 list routines against a small model of game memory, by their answer and by the
 * order of the reads they make. A case table describes nations, objects and persons by ids and
 * dates; a scene turns a row into objects at real offsets, the routine runs on their addresses,
 * and its answer is compared as text, so that true, false and a refusal share one column. Most
 * table tests run under both builds, with the profile installed before the scene is laid out and
 * kept until the routine has returned. Read-order tests look up the addresses they need first,
 * clear the log, call the routine and compare what it read. The last tests use a memory without a
 * log to walk lists of a million elements.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_lists.hpp"
#include "interest27/native/gate1_objects.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_lists_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using gate1_fixture::InstalledBuild;
using testkit::SegmentMemory;
using testkit::synthetic::BuildRvas;
using testkit::synthetic::G1DatedEntry;
using testkit::synthetic::G1ListEntry;
using testkit::synthetic::G1NationLayout;
using testkit::synthetic::G1Person;
using testkit::synthetic::G1PersonLayout;
using testkit::synthetic::G1Rule;
using testkit::synthetic::G1StoredDate;
using testkit::synthetic::GameWriter;
using testkit::synthetic::PersonClass;
using ReadRecord = SegmentMemory::ReadRecord;

// The module and the heap lie 0x80000000 apart, so an address in a failed comparison shows at a
// glance whether it belongs to a global or to a laid-out object.
constexpr std::uint64_t MODULE = 0x180000000;
constexpr std::uint64_t HEAP = 0x200000000;
constexpr std::uint64_t HEAP_SIZE = 0x40000;

// Both RVAs are those of the reference build. A test passes them through Scene::build_global,
// which maps them to the build under test before adding the module base.
constexpr std::uint64_t TODAY_DAY_RVA = 0x57ca3b8;
constexpr std::uint64_t TODAY_YEAR_RVA = 0x57ca3ba;

// An unset date. As today's date it stands for day 1 of 1900, which the search for a dated entry
// refuses once the list has an entry.
constexpr G1StoredDate NULL_DATE{};
// The cases are written around day 100 of 2026: day 99 or 101 of that year is yesterday or
// tomorrow, and day 300 of 2025 is past although its day number is higher.
constexpr G1StoredDate TODAY{.day = 100, .year = 2026};

using Id = std::optional<std::int32_t>;

// A rule by the ids of its targets (none: a null target).
struct RuleSpec {
    // In the order of the rule's pointers: club at +0x0, match_f0 at +0x8, let_through at +0x10,
    // match_f8 at +0x18, dated at +0x20. The order matters, because the first non-null target
    // decides what the rule does.
    Id club, match_f0, let_through, match_f8, dated;
    G1StoredDate start = NULL_DATE;
    G1StoredDate end = NULL_DATE;
    bool null_pointer = false; // a null pointer in the list instead of the rule
};

// One 16-byte dated entry: the target pointer at +0x0 and the four two-byte date fields from +0x8
// to +0xe.
struct EntrySpec {
    Id target; // none: a null target
    G1StoredDate start = NULL_DATE;
    G1StoredDate end = NULL_DATE;
};

// A nation-like object, or any object with an id, rule lists and dated entries.
struct ObjectSpec {
    // The id is read as four bytes at +0xc of the object, for nations and for the targets of rules
    // alike.
    std::int32_t id = 0;
    // The list bounds are (begin, end) pairs: rules at +0x90, second rules at +0xa8 and dated
    // entries at +0xc0. The rule lists hold 8-byte pointers, while the dated entries lie in their
    // list by value.
    std::vector<RuleSpec> rules;
    std::vector<RuleSpec> second_rules;
    std::vector<EntrySpec> dated;
    Id f0, f8; // ids of the objects at +0xf0 and +0xf8
};

// Game memory for one case: objects laid out at the build's RVAs, today's date in the game's globals.
struct Scene {
    // Must stay ahead of the writer, whose initializer uses it: members are initialized in the
    // order of their declaration.
    SegmentMemory memory;
    GameWriter writer = testkit::synthetic::segment_writer(memory, HEAP, HEAP_SIZE);
    BuildRvas rvas;

    // Takes the installed build rather than the enum value, so a scene can't be made before the
    // profile its RVAs belong to is in place. Today's date is written here, which means that a
    // test with another date needs a scene of its own.
    explicit Scene(const InstalledBuild& build, G1StoredDate today = TODAY) : rvas(build.rvas()) {
        testkit::synthetic::write_game_today(writer, MODULE, rvas, today);
    }

    // Lays out a new object on each call. Two specs with the same id therefore give two addresses,
    // and a case in which a rule on id 500 hits the object with id 500 shows that ids are
    // compared, not pointers.
    std::uint64_t with_id(Id id) {
        return id ? testkit::synthetic::lay_out_object(writer, 0x100, 0, static_cast<std::uint32_t>(*id)) : 0;
    }
    // A null_pointer spec gives 0, which the caller still puts into the list: the list keeps its
    // length and has a null element. A spec without targets is different, being a real rule whose
    // five pointers are null.
    std::uint64_t rule(const RuleSpec& spec) {
        if (spec.null_pointer) return 0;
        return testkit::synthetic::lay_out_rule(writer, G1Rule{.club = with_id(spec.club),
                                                               .match_f0 = with_id(spec.match_f0),
                                                               .let_through = with_id(spec.let_through),
                                                               .match_f8 = with_id(spec.match_f8),
                                                               .dated = with_id(spec.dated),
                                                               .start = spec.start,
                                                               .end = spec.end});
    }
    // Lays out the targets and rules first and the object last, because the object's layout needs
    // their finished addresses.
    std::uint64_t object(const ObjectSpec& spec) {
        G1NationLayout layout{.id = static_cast<std::uint32_t>(spec.id),
                              .object_f0 = with_id(spec.f0),
                              .object_f8 = with_id(spec.f8)};
        for (const auto& r : spec.rules)
            layout.rules.push_back(rule(r));
        for (const auto& r : spec.second_rules)
            layout.second_rules.push_back(rule(r));
        for (const auto& e : spec.dated)
            layout.dated.push_back(G1DatedEntry{.target = with_id(e.target), .start = e.start, .end = e.end});
        return testkit::synthetic::lay_out_g1_nation(writer, layout);
    }

    // Follows a pointer the scene has laid out; the result is dereferenced unchecked, so the
    // address must be one that was written. It reads through the same memory as the routine under
    // test, so tests peek before they clear the read log.
    std::uint64_t peek(std::uint64_t address) const { return *read_u64(memory, address, G1_READ); }
    std::uint64_t dated_begin(std::uint64_t object) const { return peek(object + 0xc0); }
    // Maps a reference RVA to this build's and adds the module base, which gives the address a
    // read log should show for a global.
    std::uint64_t build_global(std::uint64_t reference_rva) const { return MODULE + rvas(reference_rva); }
};

// Folds an answer and a refusal into one string. A refusal gives its full text, so a case also
// pins which block or label refused, not just that something did.
std::string outcome(const Ported<bool>& result) {
    if (!result) return std::string(result.error().text());
    return *result ? "true" : "false";
}

// --- gate1_rules ------------------------------------------------------------------------------------------

struct RulesCase {
    // Goes into the trace next to the build name, because a failure inside the loop would
    // otherwise not show its row.
    const char* name;
    ObjectSpec nation;
    ObjectSpec object;
    // Either "true", "false" or the exact text of a refusal.
    std::string expected;
    G1StoredDate today = TODAY;
};

// The usual id of the object asked about. X_ID + 1 then serves as an id that differs from it.
constexpr std::int32_t X_ID = 500;

// A club match is remembered while the walk goes on, so a later let-through rule still turns the
// answer to true; a let-through match ends the walk at once. Dates compare by year first, then by
// the low nine bits of the day: 0xfe00 | 99 counts as day 99, which is before day 100, so that
// rule applies. When the first list lets the object through, a non-empty second list can still
// keep it out, and there the answer is the opposite of what the fallback finds.
const RulesCase RULES_CASES[] = {
    {"no rules and no second list", {.id = 10}, {.id = X_ID}, "true"},
    {"215446 keeps 800 out", {.id = 215446}, {.id = 800}, "false"},
    {"215446 lets other ids in", {.id = 215446}, {.id = 801}, "true"},
    {"215446 keeps 800 out past rules that name others",
     {.id = 215446, .rules = {{.club = 9}, {.let_through = 801}}},
     {.id = 800},
     "false"},
    {"215446 lets 800 through a rule naming it",
     {.id = 215446, .rules = {{.let_through = 800}}},
     {.id = 800},
     "true"},
    {"a club rule naming the object", {.id = 10, .rules = {{.club = X_ID}}}, {.id = X_ID}, "false"},
    {"a club rule naming another", {.id = 10, .rules = {{.club = X_ID + 1}}}, {.id = X_ID}, "true"},
    {"a closed nation answers what the rules say", {.id = 765}, {.id = X_ID}, "true"},
    {"a closed nation with a club rule naming the object",
     {.id = 219003, .rules = {{.club = X_ID}}},
     {.id = X_ID},
     "false"},
    {"a null rule pointer is passed over",
     {.id = 10, .rules = {{.null_pointer = true}, {.club = X_ID}}},
     {.id = X_ID},
     "false"},
    {"a let-through rule ends the walk before a later club rule",
     {.id = 10, .rules = {{.let_through = X_ID}, {.club = X_ID}}},
     {.id = X_ID},
     "true"},
    {"a let-through rule after a club rule still lets through",
     {.id = 10, .rules = {{.club = X_ID}, {.let_through = X_ID}}},
     {.id = X_ID},
     "true"},
    {"a let-through rule for another id is passed over",
     {.id = 10, .rules = {{.let_through = X_ID + 1}, {.club = X_ID}}},
     {.id = X_ID},
     "false"},
    {"the first non-null target decides the rule",
     {.id = 10, .rules = {{.club = X_ID + 1, .let_through = X_ID}, {.club = X_ID}}},
     {.id = X_ID},
     "false"},
    {"+0x8 matches the object's +0xf0 object",
     {.id = 10, .rules = {{.match_f0 = 77}}},
     {.id = X_ID, .f0 = 77},
     "false"},
    {"+0x8 against another +0xf0 object",
     {.id = 10, .rules = {{.match_f0 = 77}}},
     {.id = X_ID, .f0 = 78},
     "true"},
    {"+0x8 without a +0xf0 object passes the rule over",
     {.id = 10, .rules = {{.match_f0 = 77}}},
     {.id = X_ID},
     "true"},
    {"+0x18 matches the object's +0xf8 object",
     {.id = 10, .rules = {{.match_f8 = 77}}},
     {.id = X_ID, .f8 = 77},
     "false"},
    {"+0x18 does not look at +0xf0", {.id = 10, .rules = {{.match_f8 = 77}}}, {.id = X_ID, .f0 = 77}, "true"},
    {"+0x20 finds an open dated entry of the object",
     {.id = 10, .rules = {{.dated = 42}}},
     {.id = X_ID, .dated = {{.target = 42}}},
     "false"},
    {"+0x20 without such an entry",
     {.id = 10, .rules = {{.dated = 42}}},
     {.id = X_ID, .dated = {{.target = 43}}},
     "true"},
    {"+0x20 meets a dated entry that has ended",
     {.id = 10, .rules = {{.dated = 42}}},
     {.id = X_ID, .dated = {{.target = 42, .end = {.day = 5, .year = 2020}}}},
     "G1 uncovered block 0x11bbebc"},
    // Rules dated before and after today.
    {"a rule starting later this year is passed over",
     {.id = 10, .rules = {{.club = X_ID, .start = {.day = 101, .year = 2026}}}},
     {.id = X_ID},
     "true"},
    {"a rule starting next year is passed over, whatever its targets",
     {.id = 10, .rules = {{.club = X_ID, .let_through = X_ID, .start = {.day = 1, .year = 2027}}}},
     {.id = X_ID},
     "true"},
    {"a rule starting today applies",
     {.id = 10, .rules = {{.club = X_ID, .start = TODAY}}},
     {.id = X_ID},
     "false"},
    {"a rule that started last year on a later day applies",
     {.id = 10, .rules = {{.club = X_ID, .start = {.day = 300, .year = 2025}}}},
     {.id = X_ID},
     "false"},
    {"the start day's bits above the ninth are not the day",
     {.id = 10, .rules = {{.club = X_ID, .start = {.day = 0xfe00 | 99, .year = 2026}}}},
     {.id = X_ID},
     "false"},
    {"a rule that ended yesterday is passed over",
     {.id = 10, .rules = {{.club = X_ID, .end = {.day = 99, .year = 2026}}}},
     {.id = X_ID},
     "true"},
    {"a rule that ended last year on a later day is passed over",
     {.id = 10, .rules = {{.club = X_ID, .end = {.day = 300, .year = 2025}}}},
     {.id = X_ID},
     "true"},
    {"a rule ending today applies",
     {.id = 10, .rules = {{.club = X_ID, .end = TODAY}}},
     {.id = X_ID},
     "false"},
    {"a rule ending next year on an earlier day applies",
     {.id = 10, .rules = {{.club = X_ID, .end = {.day = 1, .year = 2027}}}},
     {.id = X_ID},
     "false"},
    {"a null date written with flag bits is null",
     {.id = 10,
      .rules =
          {{.club = X_ID, .start = {.day = 0x0201, .year = 1900}, .end = {.day = 0x0201, .year = 1900}}}},
     {.id = X_ID},
     "false"},
    // The second rule list once the first lets the object through.
    {"a second list and an open entry 6 of the nation",
     {.id = 10, .second_rules = {{.dated = 42}}, .dated = {{.target = 7}, {.target = 6}}},
     {.id = X_ID, .dated = {{.target = 42}}},
     "true"},
    {"a second list whose rule finds the object's entry",
     {.id = 10, .second_rules = {{.dated = 42}}},
     {.id = X_ID, .dated = {{.target = 42}}},
     "false"},
    {"a second list whose rule finds nothing",
     {.id = 10, .second_rules = {{.dated = 42}}},
     {.id = X_ID},
     "true"},
    {"a second list the fallback does not follow",
     {.id = 10, .second_rules = {{.dated = 42, .start = {.day = 1, .year = 2020}}}},
     {.id = X_ID},
     "G1 uncovered block 0x11c1837"},
    {"a closed nation never looks at its second list",
     {.id = 801, .second_rules = {{.club = 1}}},
     {.id = X_ID},
     "true"},
    {"an object kept out never reaches the second list",
     {.id = 10, .rules = {{.club = X_ID}}, .second_rules = {{.club = 1}}},
     {.id = X_ID},
     "false"},
};

// Runs the whole table under both builds. The expected refusals name the same blocks in both, so
// the text of a refusal must not change with the translated RVAs.
TEST(Gate1Rules, AnswersWhatTheRulesOfTheNationSay) {
    for (Build which : BUILDS) {
        // Lives for one pass of the outer loop, so one build's profile is gone before the next is
        // installed.
        const InstalledBuild build(which);
        for (const auto& c : RULES_CASES) {
            SCOPED_TRACE(std::string(build.name()) + ": " + c.name);
            // A new scene for each case: nothing laid out for an earlier row is left to be read,
            // and the small heap does not fill up over the table.
            Scene scene(build, c.today);
            const std::uint64_t nation = scene.object(c.nation);
            const std::uint64_t object = scene.object(c.object);
            EXPECT_EQ(outcome(gate1_rules(scene.memory, MODULE, nation, object)), c.expected);
        }
    }
}

// Both answers must come from the two addresses alone. The nation is passed as its own object by
// the same address, since a second object with the same id would not be the nation itself.
TEST(Gate1Rules, TheNationItselfOrNoObjectIsFalseWithoutARead) {
    const InstalledBuild build(Build::Reference);
    Scene scene(build);
    const std::uint64_t nation = scene.object({.id = 10});
    // From here on the log holds just the reads of the two calls below.
    scene.memory.clear_read_log();
    EXPECT_EQ(outcome(gate1_rules(scene.memory, MODULE, nation, nation)), "false");
    EXPECT_EQ(outcome(gate1_rules(scene.memory, MODULE, nation, 0)), "false");
    EXPECT_TRUE(scene.memory.read_log().empty());
}

// Uses the translated build, so the expected addresses of today's globals also show that the
// routine maps them. The single rule names another id; without a match the walk runs to its end
// and goes on to the bounds of the second list.
TEST(Gate1Rules, ReadsTheIdsThenTheListThenTodaysYearBeforeItsDay) {
    const InstalledBuild build(Build::Translated);
    Scene scene(build);
    const std::uint64_t nation = scene.object({.id = 10, .rules = {{.club = X_ID + 1}}});
    const std::uint64_t object = scene.object({.id = X_ID});
    // Follows the pointers from the nation to the list, to its first rule and to that rule's club,
    // to name the addresses the log should hold. This has to come before the log is cleared.
    const std::uint64_t rules = scene.peek(nation + 0x90);
    const std::uint64_t rule = scene.peek(rules);
    const std::uint64_t club = scene.peek(rule);
    scene.memory.clear_read_log();
    ASSERT_EQ(outcome(gate1_rules(scene.memory, MODULE, nation, object)), "true");
    // The object's id comes before the nation's, and the year before the day. The rule's four date
    // fields are read before its targets, and after the non-null target at +0x0 the later ones are
    // not read. The second list is asked for its end at +0xb0 before its begin at +0xa8; both are
    // equal here, so there is nothing more to read.
    const std::vector<ReadRecord> expected = {
        {object + 0xc, 4},
        {nation + 0xc, 4},
        {nation + 0x90, 8},
        {nation + 0x98, 8},
        {scene.build_global(TODAY_YEAR_RVA), 2},
        {scene.build_global(TODAY_DAY_RVA), 2},
        {rules, 8},
        {rule + 0x28, 2},
        {rule + 0x2a, 2},
        {rule + 0x2c, 2},
        {rule + 0x2e, 2},
        {rule, 8},
        {club + 0xc, 4},
        {nation + 0xb0, 8},
        {nation + 0xa8, 8},
    };
    // Compares the whole log, so an extra, a missing or a swapped read fails even when the answer
    // is right.
    EXPECT_EQ(scene.memory.read_log(), expected);
}

// --- g1_find_active_entry ---------------------------------------------------------------------------------

struct FindCase {
    // A list of dated entries and three ids to look for. An entry matches when its target has one
    // of them.
    const char* name;
    std::vector<EntrySpec> entries;
    // A search for fewer than three ids fills the other places with G1_NO_ID, which must not match
    // even a target whose id is -1.
    std::int32_t a, b, c;
    std::string expected; // "entry N", "0" or a refusal
    // Comes last and has a default, so just the rows about an unset date have to name it.
    G1StoredDate today = TODAY;
};

// List order decides, not the order of the ids: with targets 2 and 1 searched as (1, 2, 6) the
// answer is entry 0. A start date in the future passes an entry over before its end date is looked
// at, which is why an entry running from day 1 to day 2 of 2027 gives 0 and no refusal. An unset
// today refuses only once there is an entry to examine, and its flag bits do not count: 0x0401
// still has day 1 in its low nine bits.
const FindCase FIND_CASES[] = {
    {"an open entry for 6 searched as (1, 2, 6)", {{.target = 3}, {}, {.target = 6}}, 1, 2, 6, "entry 2"},
    {"the first match wins", {{.target = 2}, {.target = 1}}, 1, 2, 6, "entry 0"},
    {"no entry of the ids", {{.target = 3}, {.target = 7}}, 1, 2, 6, "0"},
    {"a matching entry with an end date",
     {{.target = 6, .end = {.day = 200, .year = 2030}}},
     1,
     2,
     6,
     "G1 uncovered block 0x11bbebc"},
    {"an entry that starts tomorrow is passed over",
     {{.target = 6, .start = {.day = 101, .year = 2026}}, {.target = 2}},
     1,
     2,
     6,
     "entry 1"},
    {"an entry that starts later is passed over even with an end date",
     {{.target = 6, .start = {.day = 1, .year = 2027}, .end = {.day = 2, .year = 2027}}},
     1,
     2,
     6,
     "0"},
    {"an entry that started today", {{.target = 6, .start = TODAY}}, 1, 2, 6, "entry 0"},
    {"an entry that started last year",
     {{.target = 6, .start = {.day = 300, .year = 2025}}},
     1,
     2,
     6,
     "entry 0"},
    {"-1 matches no id", {{.target = -1}, {.target = 5}}, 5, G1_NO_ID, G1_NO_ID, "entry 1"},
    {"an empty list on the game's unset date", {}, 1, 2, 6, "0", NULL_DATE},
    {"today is day 1 of 1900", {{.target = 3}}, 1, 2, 6, "G1 uncovered block 0x11bbed3", NULL_DATE},
    {"today is day 1 of 1900 with flag bits",
     {{.target = 6}},
     1,
     2,
     6,
     "G1 uncovered block 0x11bbed3",
     {.day = 0x0401, .year = 1900}},
    {"day 2 of 1900 is a date", {{.target = 6}}, 1, 2, 6, "entry 0", {.day = 2, .year = 1900}},
};

// Checks which entry is found, not merely that one is, since callers get the entry's address.
TEST(Gate1FindActiveEntry, FindsTheFirstCurrentOpenEntryOfTheIds) {
    for (Build which : BUILDS) {
        const InstalledBuild build(which);
        for (const auto& c : FIND_CASES) {
            SCOPED_TRACE(std::string(build.name()) + ": " + c.name);
            Scene scene(build, c.today);
            const std::uint64_t object = scene.object({.id = 10, .dated = c.entries});
            const auto result = g1_find_active_entry(scene.memory, MODULE, object, c.a, c.b, c.c);
            // Turns the address into an index, because addresses depend on the layout: a result 32
            // bytes past the begin is 32 / 16, so "entry 2". A result of 0 means that none was
            // found and must be told apart before the begin is subtracted.
            std::string got;
            if (!result)
                got = std::string(result.error().text());
            else if (*result == 0)
                got = "0";
            else
                got = "entry " + std::to_string((*result - scene.dated_begin(object)) / 16);
            EXPECT_EQ(got, c.expected);
        }
    }
}

// A list of two real entries, with ids 6 and 2, whose end is moved to begin + span.
struct SpanCase {
    const char* name;
    // In bytes. The sum wraps modulo 2^64, so 0 - 16 puts the end 16 bytes below the begin.
    std::uint64_t span;
    std::int32_t id;
    std::int64_t entry; // -1: none found
};

// The count is the span shifted right by 4 as a signed number, and the first entry is looked at before the
// count is compared: a remainder is no error, and a span below one entry (or below zero) examines one.
const SpanCase SPAN_CASES[] = {
    {"8 bytes, first entry", 8, 6, 0},
    {"24 bytes, first entry", 24, 6, 0},
    {"24 bytes, second entry", 24, 2, -1},
    {"32 bytes, second entry", 32, 2, 1},
    {"an end below the begin, first entry", std::uint64_t{0} - 16, 6, 0},
    {"an end below the begin, second entry", std::uint64_t{0} - 16, 2, -1},
};

// With 24 bytes the count is 24 >> 4 = 1, so the entry with id 2 is not found although it lies in
// memory; with 32 bytes the count is 2 and it is found at begin + 16.
TEST(Gate1FindActiveEntry, CountsWholeEntriesAndLooksAtTheFirstOfAnyNonEmptySpan) {
    const InstalledBuild build(Build::Reference);
    for (const auto& c : SPAN_CASES) {
        SCOPED_TRACE(c.name);
        Scene scene(build);
        const std::uint64_t object = scene.object({.id = 10, .dated = {{.target = 6}, {.target = 2}}});
        const std::uint64_t begin = scene.dated_begin(object);
        // Overwrites the bounds alone. Both entries stay in place behind them, so a miss comes
        // from the count and not from a failed read.
        testkit::synthetic::write_vector_bounds(scene.writer, object + 0xc0, begin, begin + c.span);
        const std::uint64_t expected = c.entry < 0 ? 0 : begin + 16 * static_cast<std::uint64_t>(c.entry);
        EXPECT_EQ(g1_find_active_entry(scene.memory, MODULE, object, c.id, G1_NO_ID, G1_NO_ID),
                  Ported<std::uint64_t>(expected));
    }
}

// The day is read before the year here, the reverse of gate1_rules. Keep the two orders apart when
// the reading of today's date is changed.
TEST(Gate1FindActiveEntry, ReadsTheListBeforeTodaysDayAndYear) {
    const InstalledBuild build(Build::Translated);
    Scene scene(build);
    const std::uint64_t object = scene.object({.id = 10, .dated = {{.target = 6}}});
    const std::uint64_t begin = scene.dated_begin(object);
    const std::uint64_t target = scene.peek(begin);
    scene.memory.clear_read_log();
    ASSERT_EQ(g1_find_active_entry(scene.memory, MODULE, object, 1, 2, 6), Ported<std::uint64_t>(begin));
    // The target and its id come before the entry's four date fields. The object's own id at +0xc
    // is not read: the search needs nothing of the object but the list bounds.
    const std::vector<ReadRecord> expected = {
        {object + 0xc0, 8},
        {object + 0xc8, 8},
        {scene.build_global(TODAY_DAY_RVA), 2},
        {scene.build_global(TODAY_YEAR_RVA), 2},
        {begin, 8},
        {target + 0xc, 4},
        {begin + 0x8, 2},
        {begin + 0xa, 2},
        {begin + 0xc, 2},
        {begin + 0xe, 2},
    };
    EXPECT_EQ(scene.memory.read_log(), expected);
}

// --- g1_rules_fallback ------------------------------------------------------------------------------------

struct FallbackCase {
    // Same shape as a case of the rules, but the meaning of the answer is turned round: true here
    // says that a rule found an open entry.
    const char* name;
    ObjectSpec nation;
    ObjectSpec object;
    std::string expected;
    // Passes the nation's own address as the object and ignores the object spec. Laying out a
    // second object with the same id would not do, as it would have another address.
    bool object_is_nation = false;
};

// An undated rule with a target at +0x20 is followed; another kind of target refuses, and so does
// a start date. An end date is judged by its year alone: day 365 of 2025 passes the rule over,
// while day 1 of 2026 refuses although it lies before today. A found entry is kept but does not
// end the walk, so a later rule can still refuse and a later miss does not undo it. An empty list
// refuses here, whereas gate1_rules answers true without a second list.
const FallbackCase FALLBACK_CASES[] = {
    {"the nation itself with an open entry 2", {.id = 10, .dated = {{.target = 2}}}, {}, "true", true},
    {"the nation itself without one", {.id = 10, .dated = {{.target = 3}}}, {}, "false", true},
    {"an empty second list", {.id = 10}, {.id = X_ID}, "G1 uncovered block 0x11c19f7"},
    {"a rule finding the object's open entry",
     {.id = 10, .second_rules = {{.dated = 42}}},
     {.id = X_ID, .dated = {{.target = 42}}},
     "true"},
    {"a rule finding nothing",
     {.id = 10, .second_rules = {{.dated = 42}}},
     {.id = X_ID, .dated = {{.target = 41}}},
     "false"},
    {"null rules and a rule without targets",
     {.id = 10, .second_rules = {{.null_pointer = true}, {}}},
     {.id = X_ID},
     "false"},
    {"a found entry does not end the walk",
     {.id = 10, .second_rules = {{.dated = 42}, {.club = 1}}},
     {.id = X_ID, .dated = {{.target = 42}}},
     "G1 uncovered block 0x11c18a8"},
    {"a later rule finding nothing keeps what was found",
     {.id = 10, .second_rules = {{.dated = 42}, {.dated = 41}}},
     {.id = X_ID, .dated = {{.target = 42}}},
     "true"},
    {"a start date, even a past one",
     {.id = 10, .second_rules = {{.dated = 42, .start = {.day = 1, .year = 2000}}}},
     {.id = X_ID},
     "G1 uncovered block 0x11c1837"},
    {"an end date this year, even on an earlier day",
     {.id = 10, .second_rules = {{.dated = 42, .end = {.day = 1, .year = 2026}}}},
     {.id = X_ID},
     "G1 uncovered block 0x11c187c"},
    {"an end date in a later year",
     {.id = 10, .second_rules = {{.dated = 42, .end = {.day = 1, .year = 2027}}}},
     {.id = X_ID},
     "G1 uncovered block 0x11c187c"},
    {"an end date in an earlier year passes the rule over, targets and all",
     {.id = 10, .second_rules = {{.club = 1, .dated = 42, .end = {.day = 365, .year = 2025}}}},
     {.id = X_ID, .dated = {{.target = 42}}},
     "false"},
    {"a +0x0 target",
     {.id = 10, .second_rules = {{.club = 1, .let_through = 2}}},
     {.id = X_ID},
     "G1 uncovered block 0x11c18a8"},
    {"a +0x8 target",
     {.id = 10, .second_rules = {{.match_f0 = 1, .dated = 42}}},
     {.id = X_ID},
     "G1 uncovered block 0x11c18bf"},
    {"a +0x10 target",
     {.id = 10, .second_rules = {{.let_through = X_ID}}},
     {.id = X_ID},
     "G1 uncovered block 0x11c18dd"},
    {"a +0x18 target",
     {.id = 10, .second_rules = {{.match_f8 = 1}}},
     {.id = X_ID},
     "G1 uncovered block 0x11c1958"},
    {"the object's dated entry that has ended",
     {.id = 10, .second_rules = {{.dated = 42}}},
     {.id = X_ID, .dated = {{.target = 42, .end = {.day = 1, .year = 2026}}}},
     "G1 uncovered block 0x11bbebc"},
};

// Nothing in the table sets a date of its own, so all rows are judged against day 100 of 2026.
TEST(Gate1RulesFallback, FollowsOnlyUndatedRulesOfDatedEntries) {
    for (Build which : BUILDS) {
        const InstalledBuild build(which);
        for (const auto& c : FALLBACK_CASES) {
            SCOPED_TRACE(std::string(build.name()) + ": " + c.name);
            Scene scene(build);
            const std::uint64_t nation = scene.object(c.nation);
            const std::uint64_t object = c.object_is_nation ? nation : scene.object(c.object);
            EXPECT_EQ(outcome(g1_rules_fallback(scene.memory, MODULE, nation, object)), c.expected);
        }
    }
}

// The one second rule has neither targets nor dates. It makes the list non-empty, without which
// the fallback would refuse, and leads to a plain false.
TEST(Gate1RulesFallback, ReadsTodaysDayBeforeItsYear) {
    const InstalledBuild build(Build::Translated);
    Scene scene(build);
    const std::uint64_t nation = scene.object({.id = 10, .second_rules = {{}}});
    const std::uint64_t object = scene.object({.id = X_ID});
    const std::uint64_t rules = scene.peek(nation + 0xa8);
    scene.memory.clear_read_log();
    ASSERT_EQ(outcome(g1_rules_fallback(scene.memory, MODULE, nation, object)), "false");
    const auto log = scene.memory.read_log();
    // The five records are copied by iterator below. A shorter log must stop the test here, before
    // the copy would run past its end.
    ASSERT_GE(log.size(), 5U);
    // Just the start of the log is compared; what is read of the rule itself is left open.
    const std::vector<ReadRecord> head(log.begin(), log.begin() + 5);
    const std::vector<ReadRecord> expected = {
        {nation + 0xa8, 8},
        {nation + 0xb0, 8},
        {scene.build_global(TODAY_DAY_RVA), 2},
        {scene.build_global(TODAY_YEAR_RVA), 2},
        {rules, 8},
    };
    EXPECT_EQ(head, expected);
}

// --- List shapes ------------------------------------------------------------------------------------------

enum class Routine { Rules, Fallback, FindEntry };

// A list described by its span alone: the bounds are written, the elements are not.
struct ShapeCase {
    const char* name;
    Routine routine;
    // The distance from begin to end in bytes, modulo 2^64 as above.
    std::uint64_t span;
    std::string expected;
};

// The long spans are one element past a million: 8,000,008 / 8 and 16,000,016 / 16 are both
// 1,000,001. A span of 12 is no multiple of the 8-byte pointers. The dated entries have no row for
// an end below the begin, because that search does not refuse it but examines one entry.
const ShapeCase SHAPE_CASES[] = {
    {"a 12-byte rule list", Routine::Rules, 12, "G1 0x11c1470: unaligned rule list"},
    {"1,000,001 rules", Routine::Rules, 8'000'008, "G1 implausible element count"},
    {"a rule list ending below its begin", Routine::Rules, std::uint64_t{0} - 8,
     "G1 implausible element count"},
    {"1,000,001 second rules", Routine::Fallback, 8'000'008, "G1 implausible element count"},
    {"a second list ending below its begin", Routine::Fallback, std::uint64_t{0} - 8,
     "G1 implausible element count"},
    {"1,000,001 dated entries", Routine::FindEntry, 16'000'016, "G1 implausible element count"},
};

// Lists too long to lay out refuse before their first element or today's date is read.
TEST(Gate1ListShapes, RefuseBeforeTheirElementsAreRead) {
    const InstalledBuild build(Build::Reference);
    for (const auto& c : SHAPE_CASES) {
        SCOPED_TRACE(c.name);
        // The unset date tells the order of checks for the dated entries: had the search gone on
        // to today's date, it could have refused with a block of its own instead of the count.
        Scene scene(build, NULL_DATE);
        const std::uint64_t nation = scene.object({.id = 10});
        const std::uint64_t object = scene.object({.id = X_ID});
        // Starts the list 0x100 bytes before the end of the heap, room for 32 pointers or 16 dated
        // entries, so the long lists reach far beyond the memory laid out.
        const std::uint64_t elements = HEAP + HEAP_SIZE - 0x100;
        std::string got;
        switch (c.routine) {
        case Routine::Rules:
            testkit::synthetic::write_vector_bounds(scene.writer, nation + 0x90, elements, elements + c.span);
            got = outcome(gate1_rules(scene.memory, MODULE, nation, object));
            break;
        case Routine::Fallback:
            testkit::synthetic::write_vector_bounds(scene.writer, nation + 0xa8, elements, elements + c.span);
            got = outcome(g1_rules_fallback(scene.memory, MODULE, nation, object));
            break;
        case Routine::FindEntry: {
            testkit::synthetic::write_vector_bounds(scene.writer, nation + 0xc0, elements, elements + c.span);
            const auto found = g1_find_active_entry(scene.memory, MODULE, nation, 1, 2, 6);
            // An unexpected success prints the address found, which equals no expected text and
            // shows up in the failure.
            got = found ? std::to_string(*found) : std::string(found.error().text());
            break;
        }
        }
        EXPECT_EQ(got, c.expected);
    }
}

// An address no page holds: every read of an object there fails.
constexpr std::uint64_t NOWHERE = 0x7000'0000'0000;

// Puts the unreadable address in the place of the object, of the nation and of the searched object
// in turn. The refusal must be the general read label and not one of the uncovered blocks.
TEST(Gate1ListReads, AFailedReadRefusesWithTheGate1ReadLabel) {
    const InstalledBuild build(Build::Reference);
    Scene scene(build);
    // The second rule is there for the fallback: with an empty second list it would refuse before
    // it ever came to the object.
    const std::uint64_t nation = scene.object({.id = 10, .second_rules = {{.dated = 42}}});
    EXPECT_EQ(outcome(gate1_rules(scene.memory, MODULE, nation, NOWHERE)), "G1 read");
    EXPECT_EQ(outcome(gate1_rules(scene.memory, MODULE, NOWHERE, nation)), "G1 read");
    EXPECT_EQ(outcome(g1_rules_fallback(scene.memory, MODULE, nation, NOWHERE)), "G1 read");
    const auto found = g1_find_active_entry(scene.memory, MODULE, NOWHERE, 1, 2, 6);
    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error(), G1_READ);

    // A second memory without today's date, to make the read of the globals the one that fails.
    SegmentMemory no_today; // nothing at today's globals
    GameWriter writer = testkit::synthetic::segment_writer(no_today, HEAP, HEAP_SIZE);
    // Both lists need an element, as an empty one can be answered without today's date. A single
    // null rule pointer is enough for the rules, and the dated list gets one entry.
    const std::uint64_t listed = testkit::synthetic::lay_out_g1_nation(
        writer, {.id = 10, .rules = {0}, .dated = {{.target = nation}}});
    EXPECT_EQ(outcome(gate1_rules(no_today, MODULE, listed, nation)), "G1 read");
    const auto undated = g1_find_active_entry(no_today, MODULE, listed, 1, 2, 6);
    ASSERT_FALSE(undated.has_value());
    EXPECT_EQ(undated.error(), G1_READ);
}

// --- Persons: g1_player_list and g1_person_rules ----------------------------------------------------------

// An entry of the person's player list: an object with an id, the nation under test, or a raw value.
struct ListEntrySpec {
    // Wins over the two fields below; the nation flag comes next, and the raw value is used when
    // neither is set.
    std::optional<ObjectSpec> object;
    bool nation = false;
    // The 8-byte value at +0x0 of the entry as it stands. Some kinds hold an id there instead of a
    // pointer.
    std::uint64_t raw = 0;
    // At +0xa of the entry, with the type at +0xb and the flag at +0xd. The defaults make an
    // unflagged entry of type 9 that points to an object, which both routines look at.
    std::uint8_t kind = 8;
    std::uint8_t type = 9;
    std::uint8_t flag = 0;
};

// Entries lays out the list as given, even when it is empty; Null leaves the person without a list
// record; Unaligned24 ends the list in the middle of its second entry.
enum class ListShape { Entries, Null, Unaligned24 };

struct PersonSpec {
    std::optional<ObjectSpec> own; // the slot 0x1c8 object; none: null
    std::vector<ListEntrySpec> entries;
    ListShape shape = ListShape::Entries;
};

// Keeps the address of the list record beside the person, for tests that check the reads of its
// bounds.
struct LaidOutPerson {
    G1Person person;
    std::uint64_t list = 0; // the (begin, end) record at VB2 + 0x50
};

// The own object and the list come first, since the person's layout holds their addresses. The two
// classes also differ in the displacement they are laid out with: 0x18 for B and 0 for A.
LaidOutPerson lay_out_person(Scene& scene, PersonClass layout, const PersonSpec& spec, std::uint64_t nation) {
    G1PersonLayout person{.layout = layout, .vtordisp = layout == PersonClass::B ? 0x18 : 0, .id = 4242};
    if (spec.own) person.slot_1c8_object = scene.object(*spec.own);
    std::vector<G1ListEntry> entries;
    for (const auto& e : spec.entries) {
        // A listed nation is the very address passed to the routine, which is what lets an entry
        // point at the nation under test.
        const std::uint64_t value = e.object ? scene.object(*e.object) : e.nation ? nation : e.raw;
        entries.push_back(G1ListEntry{.value = value, .kind = e.kind, .type = e.type, .flag = e.flag});
    }
    // For the Null shape the field keeps its default. An empty entry list is not the same: it
    // still gets a record, with nothing between its bounds.
    if (spec.shape != ListShape::Null)
        person.player_list = testkit::synthetic::lay_out_player_list(scene.writer, entries);
    // Pulls the end back to one and a half entries. The rows using this shape list two entries, so
    // the 24 bytes are backed by 32 that were laid out.
    if (spec.shape == ListShape::Unaligned24) {
        const std::uint64_t begin = scene.peek(person.player_list);
        testkit::synthetic::write_vector_bounds(scene.writer, person.player_list, begin, begin + 24);
    }
    return {testkit::synthetic::lay_out_g1_person(scene.writer, MODULE, scene.rvas, person),
            person.player_list};
}

// One row serves both person layouts, as their answers differ just where a second expectation is
// given.
struct PersonCase {
    const char* name;
    ObjectSpec nation; // id 0: no nation (a null V)
    PersonSpec person;
    std::string expected;
    // Empty means the same answer as layout A. The rows that fill it in have a null list: A goes
    // on without it, B refuses.
    std::string expected_b = ""; // where layout B answers otherwise
};

// Must be defined above the tables that copy it, because objects of one source file are
// initialized in the order they are written.
const ObjectSpec OWN{.id = 500};
// A nation whose rules keep out id 900 and let everything else through.
constexpr std::int32_t KEPT_OUT = 900;
// The rule names a club laid out separately with id 900, so it hits a person's object by its id.
ObjectSpec nation_keeping_out(std::int32_t id) {
    return {.id = id, .rules = {{.club = KEPT_OUT}}};
}

// Types 9, 109 and 101 are checked against the rules unless the flag is 88. Rows for a passed-over
// entry give it kind 2, which would refuse if it were looked at. Nation 758 then walks the list
// again for type 101, whatever the flag; its rows set 88 to hide the entry from the first walk, so
// the answer comes from the second. That walk accepts a pointer to the nation or, for some kinds,
// its id, where the high bits 0xabcd do not count. It also refuses a 24-byte list, which the first
// walk takes as 24 / 16 = 1 entry.
const PersonCase PLAYER_LIST_CASES[] = {
    {"no nation", {}, {.own = OWN}, "false"},
    {"nation 110", nation_keeping_out(110), {.own = OWN}, "G1 uncovered block 0xf9f1d9"},
    {"nation 133", nation_keeping_out(133), {.own = OWN}, "G1 uncovered block 0xf9f254"},
    {"the person's own object kept out",
     nation_keeping_out(10),
     {.own = ObjectSpec{.id = KEPT_OUT}},
     "false"},
    {"no object of the person's own", nation_keeping_out(10), {}, "false"},
    {"nation 791", nation_keeping_out(791), {.own = OWN}, "G1 uncovered block 0xf9f43a"},
    {"nation 799 behind an own object kept out",
     nation_keeping_out(799),
     {.own = ObjectSpec{.id = KEPT_OUT}},
     "false"},
    {"listed entries that pass",
     nation_keeping_out(10),
     {.own = OWN,
      .entries = {{.object = ObjectSpec{.id = 1}},
                  {.object = ObjectSpec{.id = 2}, .type = 109},
                  {.object = ObjectSpec{.id = 3}, .type = 101}}},
     "true"},
    {"a listed entry kept out",
     nation_keeping_out(10),
     {.own = OWN,
      .entries = {{.object = ObjectSpec{.id = 1}}, {.object = ObjectSpec{.id = KEPT_OUT}, .type = 101}}},
     "false"},
    {"an entry of another type is passed over",
     nation_keeping_out(10),
     {.own = OWN, .entries = {{.object = ObjectSpec{.id = KEPT_OUT}, .kind = 2, .type = 10}}},
     "true"},
    {"an entry flagged 88 is passed over",
     nation_keeping_out(10),
     {.own = OWN, .entries = {{.object = ObjectSpec{.id = KEPT_OUT}, .kind = 2, .flag = 88}}},
     "true"},
    {"an entry of kind 2",
     nation_keeping_out(10),
     {.own = OWN, .entries = {{.raw = 10, .kind = 2}}},
     "G1 uncovered block 0xf9f796"},
    {"an entry of another kind",
     nation_keeping_out(10),
     {.own = OWN, .entries = {{.raw = 10, .kind = 53}}},
     "G1 uncovered block 0xf9f738"},
    {"a null list",
     nation_keeping_out(10),
     {.own = OWN, .shape = ListShape::Null},
     "true",
     "G1 uncovered block 0x3b56142"},
    {"nation 1657 after the list", nation_keeping_out(1657), {.own = OWN}, "G1 uncovered block 0xf9fb14"},
    {"nation 755 after the list", nation_keeping_out(755), {.own = OWN}, "G1 uncovered block 0xf9f913"},
    {"nation 755 behind an entry kept out",
     nation_keeping_out(755),
     {.own = OWN, .entries = {{.object = ObjectSpec{.id = KEPT_OUT}}}},
     "false"},
    // Nation 758 looks at the list once more.
    {"758 without entries", nation_keeping_out(758), {.own = OWN}, "true"},
    {"758 with a null list",
     nation_keeping_out(758),
     {.own = OWN, .shape = ListShape::Null},
     "true",
     "G1 uncovered block 0x3b56142"},
    {"758 and a type-101 entry pointing at it",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.object = ObjectSpec{.id = 1}}, {.nation = true, .type = 101}}},
     "false"},
    {"758 and a flagged type-101 entry pointing at it",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.nation = true, .kind = 53, .type = 101, .flag = 88}}},
     "false"},
    {"758 and a flagged type-9 entry pointing at it",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.nation = true, .kind = 53, .type = 9, .flag = 88}}},
     "true"},
    {"758 and its id in a kind-51 entry",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.raw = 0xabcd'0000'0000'0000 | 758, .kind = 51, .type = 101, .flag = 88}}},
     "false"},
    {"758 and its id in a kind-56 entry",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.raw = 758, .kind = 56, .type = 101, .flag = 88}}},
     "false"},
    {"758 and its id in a kind-6 entry",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.raw = 758, .kind = 6, .type = 101, .flag = 88}}},
     "false"},
    {"758 and its id in a kind-9 entry",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.raw = 758, .kind = 9, .type = 101, .flag = 88}}},
     "false"},
    {"758 and its id in a kind-57 entry",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.raw = 758, .kind = 57, .type = 101, .flag = 88}}},
     "true"},
    {"758 and another id in a kind-53 entry",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.raw = 759, .kind = 53, .type = 101, .flag = 88}}},
     "true"},
    {"758 and a 24-byte list",
     nation_keeping_out(758),
     {.own = OWN, .entries = {{.raw = 1, .type = 7}, {.raw = 2, .type = 7}}, .shape = ListShape::Unaligned24},
     "G1 0xf9f130: unaligned player list"},
    {"another nation and a 24-byte list",
     nation_keeping_out(10),
     {.own = OWN, .entries = {{.raw = 1, .type = 7}, {.raw = 2, .type = 7}}, .shape = ListShape::Unaligned24},
     "true"},
};

// The rules of a nation whose second list holds one rule on dated entries of id 42.
ObjectSpec nation_with_fallback(std::int32_t id) {
    // The first rule list stays empty, as these cases are about the second one.
    return {.id = id, .second_rules = {{.dated = 42}}};
}
// An object the fallback lets through: an open entry of id 42.
ObjectSpec passing(std::int32_t id) {
    // No end date is given, which makes the entry open; with one, the search would refuse instead
    // of finding it.
    return {.id = id, .dated = {{.target = 42}}};
}

// One pass is enough here, unlike in the player list, where one object kept out is enough for
// false. The person's own object is tried first, and when it passes, the answer is true even for
// nation 755, which otherwise refuses. Types 9, 109 and 101 count, and flag 88 does not hide a
// type-101 entry. An entry with a null value is passed over, and a refusal of the fallback comes
// through with its text unchanged.
const PersonCase PERSON_RULES_CASES[] = {
    {"no object of the person's own", nation_with_fallback(10), {}, "false"},
    {"the person's own object is 766",
     nation_with_fallback(10),
     {.own = ObjectSpec{.id = 766}},
     "G1 uncovered block 0xfa1e94"},
    {"no nation", {}, {.own = OWN}, "G1 uncovered block 0xfa1f3c"},
    {"the person's own object passes", nation_with_fallback(755), {.own = passing(500)}, "true"},
    {"nation 755",
     nation_with_fallback(755),
     {.own = OWN, .entries = {{.object = passing(1)}}},
     "G1 uncovered block 0xfa1f07"},
    {"an entry that passes",
     nation_with_fallback(10),
     {.own = OWN, .entries = {{.object = ObjectSpec{.id = 1}}, {.object = passing(2), .type = 109}}},
     "true"},
    {"a type-101 entry that passes",
     nation_with_fallback(10),
     {.own = OWN, .entries = {{.object = passing(2), .type = 101, .flag = 88}}},
     "true"},
    {"entries that do not pass",
     nation_with_fallback(10),
     {.own = OWN, .entries = {{.object = ObjectSpec{.id = 1}}, {.raw = 0}}},
     "false"},
    {"an entry of another type is passed over",
     nation_with_fallback(10),
     {.own = OWN, .entries = {{.raw = 7, .kind = 2, .type = 100}, {.object = passing(2)}}},
     "true"},
    {"an entry of another kind",
     nation_with_fallback(10),
     {.own = OWN, .entries = {{.object = passing(2), .kind = 9, .type = 101}}},
     "G1 uncovered block 0xfa2097"},
    {"a null list",
     nation_with_fallback(10),
     {.own = OWN, .shape = ListShape::Null},
     "false",
     "G1 uncovered block 0x3b56142"},
    {"a second list the fallback cannot follow",
     {.id = 10, .second_rules = {{.club = 1}}},
     {.own = OWN},
     "G1 uncovered block 0x11c18a8"},
};

// Runs each row four times: under both builds and with both person layouts. The flag picks the
// routine, true for g1_person_rules and false for g1_player_list, which take the same arguments.
void run_person_cases(std::span<const PersonCase> cases, bool person_rules) {
    for (Build which : BUILDS) {
        const InstalledBuild build(which);
        for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(build.name()) +
                             (layout == PersonClass::A ? ", layout A: " : ", layout B: ") + c.name);
                Scene scene(build);
                // Id 0 marks a row without a nation. It must become a null address, not an object
                // whose id is 0.
                const std::uint64_t nation = c.nation.id == 0 ? 0 : scene.object(c.nation);
                const LaidOutPerson person = lay_out_person(scene, layout, c.person, nation);
                // The routines take the address of the sub-object, not that of the whole person,
                // and have to find the rest of the person from there.
                const std::uint64_t s = person.person.sub_object;
                const auto result = person_rules ? g1_person_rules(scene.memory, MODULE, s, nation)
                                                 : g1_player_list(scene.memory, MODULE, s, nation);
                // The second expectation counts for layout B alone, and only where the row fills
                // it in.
                const std::string& expected =
                    layout == PersonClass::B && !c.expected_b.empty() ? c.expected_b : c.expected;
                EXPECT_EQ(outcome(result), expected);
            }
        }
    }
}

// The false picks g1_player_list.
TEST(Gate1PlayerList, ChecksThePersonAndHisListAgainstTheNation) {
    run_person_cases(PLAYER_LIST_CASES, false);
}

// The true picks g1_person_rules.
TEST(Gate1PersonRules, ChecksThePersonAndHisListAgainstTheSecondRules) {
    run_person_cases(PERSON_RULES_CASES, true);
}

// A record counts when both its address and its length agree, so a read of other width at the same
// address is left out.
std::size_t count_reads(const std::vector<ReadRecord>& log, ReadRecord wanted) {
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), wanted));
}

// Each request for the own object reads its slot at +0x1c8 of the vtable, so the number of these
// reads is the number of requests. Without an own object the first request already settles the
// answer as false; with one, two more follow.
TEST(Gate1PersonRules, AsksForThePersonsOwnObjectThreeTimesWhenThereIsOne) {
    const InstalledBuild build(Build::Reference);
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "an own object" : "none");
        Scene scene(build);
        const std::uint64_t nation = scene.object(nation_with_fallback(10));
        PersonSpec spec;
        // An own object that passes makes the answer true on its own; the player list stays empty
        // in both rounds.
        if (own) spec.own = passing(500);
        const LaidOutPerson person = lay_out_person(scene, PersonClass::A, spec, nation);
        scene.memory.clear_read_log();
        EXPECT_EQ(outcome(g1_person_rules(scene.memory, MODULE, person.person.sub_object, nation)),
                  own ? "true" : "false");
        EXPECT_EQ(count_reads(scene.memory.read_log(), {person.person.vtable + 0x1c8, 8}), own ? 3U : 1U);
    }
}

// The single entry carries flag 88, so the first walk passes it over and the match can come only
// from the second. That walk stops at the match, which leaves its reads at the end of the log.
TEST(Gate1PlayerList, Reads758sIdAgainBeforeTheSecondWalk) {
    const InstalledBuild build(Build::Translated);
    for (PersonClass layout : {PersonClass::A, PersonClass::B}) {
        Scene scene(build);
        const std::uint64_t nation = scene.object(nation_keeping_out(758));
        const LaidOutPerson person = lay_out_person(
            scene, layout, {.own = OWN, .entries = {{.raw = 758, .kind = 53, .type = 101, .flag = 88}}},
            nation);
        // The first entry's address, fetched before the log is cleared.
        const std::uint64_t begin = scene.peek(person.list);
        scene.memory.clear_read_log();
        ASSERT_EQ(outcome(g1_player_list(scene.memory, MODULE, person.person.sub_object, nation)), "false");
        const auto log = scene.memory.read_log();
        // The list is looked up afresh through +0x50 and its bounds are read again, then the
        // nation's id. Of the entry, the type at +0xb comes first, then the value, and the kind at
        // +0xa last.
        const std::vector<ReadRecord> tail = {
            {person.person.vbase2 + 0x50, 8},
            {person.list, 8},
            {person.list + 8, 8},
            {nation + 0xc, 4},
            {begin + 0xb, 1},
            {begin, 8},
            {begin + 0xa, 1},
        };
        // Guards the step back from the end of the log, which would leave the vector if it were
        // shorter than the tail.
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(std::vector<ReadRecord>(log.end() - static_cast<std::ptrdiff_t>(tail.size()), log.end()),
                  tail);
    }
}

// --- Lists at the bound -----------------------------------------------------------------------------------

// Game memory that keeps no log of its reads, for walks over a million elements: one heap segment, and
// pages created by writes elsewhere.
class UnloggedMemory final : public reader::MemorySource {
public:
    // The heap is zeroed, so laid-out elements that are never written read as null pointers or as
    // entries of type 0. The million-element tests build on this.
    explicit UnloggedMemory(std::uint64_t heap_size) : heap_(heap_size, 0) {}

    // Both functions hold on to this memory by its address: it must outlive the writer and stay
    // where it is.
    GameWriter writer() {
        GameWriter writer;
        writer.write_bytes = [this](std::uint64_t address, std::span<const std::uint8_t> bytes) {
            for (std::size_t i = 0; i < bytes.size(); ++i)
                writable(address + i) = bytes[i];
        };
        // Hands out addresses in steps of 16 bytes and never takes one back. A size of 24 uses 32
        // bytes, and a size of 0 still uses 16, so no two allocations share an address.
        writer.allocate = [this](std::uint64_t size) {
            const std::uint64_t address = HEAP + next_;
            next_ += (std::max<std::uint64_t>(size, 1) + 15) / 16 * 16;
            // Throws when the heap is too small, so a test with a wrong size stops while it lays
            // out its objects instead of giving a misleading answer.
            if (next_ > heap_.size()) throw std::length_error("unlogged heap is full");
            return address;
        };
        return writer;
    }

    // Can return fewer bytes than asked for, when the range runs into an address that nothing
    // holds. Nothing read at all, which includes a length of 0, gives no value.
    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        reader::Bytes bytes(length);
        const std::size_t got = read_into(address, bytes);
        if (got == 0) return std::nullopt;
        bytes.resize(got);
        return bytes;
    }
    // Returns how many bytes from the start of the range could be read, so a caller has to compare
    // the result with the size it asked for.
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override {
        // A range wholly inside the heap is copied in one step, which keeps the long walks quick.
        // Others go byte by byte, as they can cross from page to page or end at a page that does
        // not exist.
        if (address >= HEAP && address - HEAP <= heap_.size() - out.size()) {
            std::copy_n(heap_.begin() + static_cast<std::ptrdiff_t>(address - HEAP), out.size(), out.begin());
            return out.size();
        }
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint8_t* byte = readable(address + i);
            if (byte == nullptr) return i;
            out[i] = *byte;
        }
        return out.size();
    }
    std::vector<reader::MemoryRegion> all_regions() const override { return {}; }
    std::vector<reader::MemoryRegion> regions() const override { return {}; }
    std::vector<reader::ModuleEntry> modules() const override { return {}; }
    std::uint32_t pid() const override { return 4243; }

private:
    // Null for an address outside the heap whose page was never written; this is what ends a read
    // early.
    const std::uint8_t* readable(std::uint64_t address) const {
        if (address >= HEAP && address - HEAP < heap_.size()) return &heap_[address - HEAP];
        const auto found = pages_.find(address / PAGE);
        return found == pages_.end() ? nullptr : &found->second[address % PAGE];
    }
    // Creates the page on the first write to it, filled with zeros. From then on the rest of that
    // page can be read as well, not just the bytes written.
    std::uint8_t& writable(std::uint64_t address) {
        if (address >= HEAP && address - HEAP < heap_.size()) return heap_[address - HEAP];
        auto& page = pages_[address / PAGE];
        if (page.empty()) page.assign(PAGE, 0);
        return page[address % PAGE];
    }

    static constexpr std::uint64_t PAGE = 4096;

    std::vector<std::uint8_t> heap_;
    // Starts past the first 16 bytes, so the first allocation is HEAP + 16 and no object lies at
    // the heap's very base.
    std::uint64_t next_ = 16;
    // Holds what lies outside the heap, such as today's date in the module, without a block
    // spanning the whole module. The key is the address divided by the page size.
    std::map<std::uint64_t, std::vector<std::uint8_t>> pages_;
};

struct BoundCase {
    PersonClass layout;
    // The length of the list in bytes; 16,000,000 is a million entries of 16 bytes.
    std::uint64_t bytes;
    std::string expected;
};

// A million entries are walked (once by index, once more for nation 758); one entry more refuses at the
// count. The walk itself is the same on both layouts, so only the refusal is asked of layout B.
const BoundCase BOUND_CASES[] = {
    {PersonClass::A, 16'000'000, "false"},
    {PersonClass::A, 16'000'016, "G1 implausible element count"},
    {PersonClass::B, 16'000'016, "G1 implausible element count"},
};

// The answer false for the full list proves that the second walk came to its last entry, since no
// earlier one could give it. With 16 bytes more, the count is refused on both layouts.
TEST(Gate1PlayerList, WalksAListOf16000000BytesAndRefuses16000016) {
    const InstalledBuild build(Build::Reference);
    for (const auto& c : BOUND_CASES) {
        SCOPED_TRACE(std::to_string(c.bytes) +
                     (c.layout == PersonClass::A ? " bytes, layout A" : " bytes, layout B"));
        // Leaves close to a million bytes beside the longest list for the objects and the person.
        UnloggedMemory memory(17'000'000);
        GameWriter writer = memory.writer();
        const BuildRvas rvas = build.rvas();
        testkit::synthetic::write_game_today(writer, MODULE, rvas, TODAY);
        // Needed to get as far as the list: without an own object the routine answers false at
        // once, the same answer the full walk gives.
        const std::uint64_t own = testkit::synthetic::lay_out_g1_nation(writer, {.id = 500});
        const std::uint64_t nation = testkit::synthetic::lay_out_g1_nation(writer, {.id = 758});
        // Unlisted entries up to the last, which points at the nation: only a walk to the end sees it.
        const std::uint64_t begin = writer.allocate(c.bytes);
        // Index 999,999 in the list of 16,000,000 bytes.
        const std::uint64_t last = begin + c.bytes - 16;
        writer.write_u64(last, nation);
        // Kind 8 and type 101 make the entry one the second walk looks at, and flag 88 below hides
        // it from the first.
        writer.write_u8(last + 0xa, 8);
        writer.write_u8(last + 0xb, 101);
        writer.write_u8(last + 0xd, 88);
        // The record of begin and end, 8 bytes each, that the person points to.
        const std::uint64_t list = writer.allocate(16);
        testkit::synthetic::write_vector_bounds(writer, list, begin, begin + c.bytes);
        G1PersonLayout person{.layout = c.layout, .slot_1c8_object = own, .player_list = list};
        const G1Person laid_out = testkit::synthetic::lay_out_g1_person(writer, MODULE, rvas, person);
        EXPECT_EQ(outcome(g1_player_list(memory, MODULE, laid_out.sub_object, nation)), c.expected);
    }
}

// The same limit for 8-byte rule pointers: a million of them take 8,000,000 of the 9,000,000
// bytes, and one more would be refused by its count.
TEST(Gate1Rules, WalksAMillionRules) {
    const InstalledBuild build(Build::Reference);
    UnloggedMemory memory(9'000'000);
    GameWriter writer = memory.writer();
    const BuildRvas rvas = build.rvas();
    testkit::synthetic::write_game_today(writer, MODULE, rvas, TODAY);
    // 0x10 bytes are just enough for the club: its id takes the four bytes from +0xc up to 0x10.
    const std::uint64_t club = testkit::synthetic::lay_out_object(writer, 0x10, 0, X_ID);
    // All null but the last. Null pointers are passed over, so the answer is true unless the walk
    // reaches the one rule at the end, which keeps the object out.
    std::vector<std::uint64_t> rules(1'000'000, 0);
    rules.back() = testkit::synthetic::lay_out_rule(writer, {.club = club});
    const std::uint64_t nation = testkit::synthetic::lay_out_g1_nation(writer, {.id = 10, .rules = rules});
    const std::uint64_t object = testkit::synthetic::lay_out_g1_nation(writer, {.id = X_ID});
    EXPECT_EQ(outcome(gate1_rules(memory, MODULE, nation, object)), "false");
}

} // namespace
} // namespace tessary::interest27::native::gate1_lists_test
