/*
 * Checks a date roll, a competition lookup and a clause check against game objects laid out in
 * synthetic memory. Tables of cases fill in the objects and globals, run one function and compare
 * its answer, turned into text, with the expected one, so that a refusal is pinned by its exact
 * wording. Other tests compare the log of memory reads, because the order and size of the reads
 * are part of what is checked. The memory tests run on the reference build and on a translated
 * one, and the clause check also on both person layouts. A scene must be complete before the read
 * log is cleared and the check is run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/build_profile.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/gate1_clauses.hpp"
#include "plausible_read.hpp"
#include "synthetic/gate1_layout.hpp"
#include "translating_profile.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::gate1_clauses_test {
namespace {

using namespace testkit::synthetic;
using testkit::SegmentMemory;

// Globals are found at this base plus an RVA. The RVAs below are those of the reference build and
// go through the build's own translation before they are used as addresses.
constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x200000000;
constexpr std::uint64_t HEAP_SIZE = 0x20000;

// The cache starts with a one-byte count, and its 8-byte competition pointers begin at +8.
constexpr std::uint64_t CACHE_RVA = 0x58333e0;
// One byte. Modes 1 and 3 keep the clause check from rolling a date; modes 0 and 4 let it roll.
constexpr std::uint64_t CLAUSE_DATE_MODE_RVA = 0x581c350;
// A 16-bit word that matters only for the club id 1000037: below 3568 the club is looked up in the
// cache as 116, from 3568 on it is not looked up.
constexpr std::uint64_t CLUB_1000037_WORD_RVA = 0x5820e34;

const std::string FA00A8 = "G1 uncovered block 0xfa00a8";
// The distance between the list's begin and end is not a whole number of 8-byte records. This is
// found before the count is judged, so an end 4 bytes below the begin gives this text and not the
// next one.
const std::string UNALIGNED = "G1 0xf9ff50: unaligned clause list";
// The record count is negative or above one million.
const std::string IMPLAUSIBLE = "G1 implausible element count";
const std::string NOT_CACHED =
    "G1 0x10e1b90: competition not in the G 0x58333e0 cache (0xd383f0 lookup not ported)";
// What the player list of a nation with id 110 refuses: shows that the clause check asked it.
const std::string PLAYER_LIST_ASKED = "G1 uncovered block 0xf9f1d9";

// Folds the answer and the refusal into one string, so a case needs a single expected value and a
// failure shows the refusal's text. The error must be taken first, since a refused result holds no
// value to read.
std::string outcome(const Ported<bool>& result) {
    if (!result) return std::string(result.error().text());
    return *result ? "true" : "false";
}

// Writes the year before the day, as in "2024 366", which is the order the expected strings of the
// date cases use.
std::string outcome(const Ported<G1Date>& result) {
    if (!result) return std::string(result.error().text());
    return std::to_string(result->year) + " " + std::to_string(result->day);
}

// ---------------------------------------------------------------------------------------------------------
// The date roll.

struct RollCase {
    const char* name;
    std::uint16_t year, day;
    // Signed, because an addition may also take days off.
    std::int16_t add;
    std::string expected;
};

TEST(G1DateRoll, AddsDaysByTheGamesYearLengths) {
    // The day plus the addition is held as a signed 16-bit count, and whole years come off while
    // it exceeds the year's length. Day 32767 of 2000 loses the 89 years 2000 to 2088, of which 23
    // are leap years: 32767 - 32508 = 259, in 2089. A negative count takes no year off and only
    // its low 9 bits remain: 10 - 20 = -10 gives 512 - 10 = 502. Likewise 400 + 32767 wraps to
    // -32369, whose low 9 bits are 399.
    const RollCase cases[] = {
        {"the last day of a common year rolls into the next", 2023, 365, 1, "2024 1"},
        {"a leap year has a day 366", 2024, 365, 1, "2024 366"},
        {"1900 is no leap year but has a day 60", 1900, 59, 1, "1900 60"},
        {"1900's day 365 is its last", 1900, 365, 1, "1901 1"},
        {"2000 is a leap year", 2000, 365, 1, "2000 366"},
        {"2100 is not", 2100, 365, 1, "2101 1"},
        {"1600 is", 1600, 365, 1, "1600 366"},
        {"nothing added", 2031, 10, 0, "2031 10"},
        {"day 0 with nothing added stays day 0", 2031, 0, 0, "2031 0"},
        {"a year and a leap day on", 1999, 365, 366, "2000 366"},
        {"a negative add going below day 1 wraps within the year's 9 bits", 2024, 10, -20, "2024 502"},
        {"a negative add within the year", 2024, 10, -9, "2024 1"},
        {"the largest day word the 16-bit count holds", 2000, 32767, 0, "2089 259"},
        {"a sum past 32767 turns negative and settles at once", 2000, 400, 32767, "2000 399"},
    };
    // The loop uses EXPECT, so one wrong case does not hide the ones after it; the case's name
    // tells them apart.
    for (const auto& c : cases)
        EXPECT_EQ(outcome(g1_date_roll(c.year, c.day, c.add)), c.expected) << c.name;
}

// The count of days is a signed 16-bit number, so at most 89 whole years come off it: the guard against a
// roll that does not settle is never reached by any day word and addition.
TEST(G1DateRoll, EverySixteenBitSumSettles) {
    // The counter is wider than the day word: a 16-bit one would wrap from 0xffff to 0 and the
    // loop would not end.
    for (std::uint32_t day = 0; day <= 0xffff; ++day) {
        // The years give the roll a common year, a leap year and the top of the 16-bit range as
        // starting points.
        for (std::uint16_t year : {std::uint16_t{1900}, std::uint16_t{2000}, std::uint16_t{0xffff}}) {
            auto rolled = g1_date_roll(year, static_cast<std::uint16_t>(day), 0);
            // ASSERT ends the test at the first failure, which keeps a broken roll from reporting
            // up to 196608 times. It also has to hold before the rolled date is dereferenced on
            // the next line.
            ASSERT_TRUE(rolled.has_value()) << year << " " << day;
            // The day field has 9 bits, so 511 is the largest day that can come out, also for the
            // words from 0x8000 on, which count as negative.
            ASSERT_LT(rolled->day, 512);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The competition cache.

// Game memory with a build installed on the thread for as long as it lives.
class BuildMemory : public gate1_fixture::Gate1Memory {
public:
    // The base is built with the chosen build first, so the writer and the RVA translation that
    // the tests use already belong to it.
    explicit BuildMemory(bool translated)
        : Gate1Memory(gate1_fixture::build_of(translated), HEAP, HEAP_SIZE) {}

    // Takes an RVA of the reference build and gives the address in the build under test. Expected
    // reads must go through here, or they would miss on the translated build.
    std::uint64_t global(std::uint64_t reference_rva) const { return MODULE + rvas(reference_rva); }
};

// The initialisers are positional, so a new field has to go into the rows of the table below as
// well.
struct CacheCase {
    const char* name;
    std::int32_t club_id;
    std::vector<std::int32_t> cached; // competition ids in the cache, in order
    // Written in every case, but it decides only those with club id 1000037.
    std::uint16_t word_5820e34 = 0;
    // When false, +0xe8 is null and a club that is not looked up falls back to its +0xd8 object.
    bool own_e8 = true; // the club's +0xe8 object is set
    // "e8", "d8", "cached N" (the N'th cache entry) or a refusal
    std::string expected;
};

// The parameter says whether the build is the translated one.
class G1CompetitionCache : public testing::TestWithParam<bool> {};

TEST_P(G1CompetitionCache, FindsTheCompetitionStandingForTheClub) {
    const CacheCase cases[] = {
        {"407 stands for 110", 407, {135, 110}, 0, true, "cached 1"},
        {"788869 stands for 135", 788869, {110, 135}, 0, true, "cached 1"},
        {"23023888 stands for 135", 23023888, {135}, 0, true, "cached 0"},
        {"45031579 stands for 135", 45031579, {135}, 0, true, "cached 0"},
        {"23106323 stands for 110", 23106323, {110}, 0, true, "cached 0"},
        {"the first of two entries with the id", 407, {110, 110}, 0, true, "cached 0"},
        {"23107918 stands for 769", 23107918, {110, 769}, 0, true, "cached 1"},
        {"23107918 whose 769 is not cached", 23107918, {110, 135}, 0, true, NOT_CACHED},
        {"an empty cache", 407, {}, 0, true, NOT_CACHED},
        {"1000037 below 3568 stands for 116", 1000037, {116}, 3567, true, "cached 0"},
        {"1000037 below 3568 with 116 not cached", 1000037, {110}, 0, true, NOT_CACHED},
        {"1000037 at 3568 is not looked up", 1000037, {116}, 3568, true, "e8"},
        {"1000037 above 3568 falls back to +0xd8", 1000037, {116}, 0xffff, false, "d8"},
        {"45031578 is not looked up", 45031578, {135}, 0, true, "e8"},
        {"45031578 without a +0xe8 object", 45031578, {135}, 0, false, "d8"},
        {"an id of the clause check's own list is not looked up here", 135353, {110, 135}, 0, true, "e8"},
        {"a negative id", -407, {110}, 0, false, "d8"},
    };
    for (const auto& c : cases) {
        // Memory is made anew for each case, so objects and globals of one case cannot answer for
        // the next.
        BuildMemory build(GetParam());
        std::vector<std::uint64_t> competitions;
        for (std::int32_t id : c.cached)
            competitions.push_back(lay_out_object(build.writer, 0x20, 0, static_cast<std::uint32_t>(id)));
        // The competitions keep the order of the ids in the case, since "cached N" is an index
        // into it and the duplicate case depends on which entry comes first.
        write_competition_cache(build.writer, MODULE, build.rvas, competitions);
        write_global_u16(build.writer, MODULE, build.rvas, CLUB_1000037_WORD_RVA, c.word_5820e34);
        // The ids 1 and 2 occur in none of the cached lists, so an answer from the club's own
        // objects cannot be mistaken for a cache hit.
        const std::uint64_t e8 = lay_out_object(build.writer, 0x20, 0, 1);
        const std::uint64_t d8 = lay_out_object(build.writer, 0x20, 0, 2);
        // The +0xd8 object is set in every case, so the fallback has something to find; only +0xe8
        // varies.
        const std::uint64_t club = lay_out_g1_club(
            build.writer,
            {.id = static_cast<std::uint32_t>(c.club_id), .nation_d8 = d8, .object_e8 = c.own_e8 ? e8 : 0});

        auto found = g1_competition_cache(build.memory, MODULE, club);
        std::string answer;
        if (!found)
            answer = std::string(found.error().text());
        else if (*found == e8)
            answer = "e8";
        else if (*found == d8)
            answer = "d8";
        // The entries are compared by address, which tells two with the same id apart: {110, 110}
        // must give "cached 0". An address that is none of the laid-out objects leaves the answer
        // empty, which matches no expected text.
        for (std::size_t i = 0; found && i < competitions.size(); ++i)
            if (*found == competitions[i]) answer = "cached " + std::to_string(i);
        EXPECT_EQ(answer, c.expected) << c.name;
    }
}

// The count is one byte ("G1 global" when it cannot be read); the entries and their ids are read one by
// one up to the match, the 1000037 word before the count.
TEST_P(G1CompetitionCache, ReadsTheCountAsOneByteThenTheEntriesInOrder) {
    BuildMemory build(GetParam());
    const std::uint64_t c110 = lay_out_object(build.writer, 0x20, 0, 110);
    const std::uint64_t c116 = lay_out_object(build.writer, 0x20, 0, 116);
    const std::uint64_t c135 = lay_out_object(build.writer, 0x20, 0, 135);
    const std::uint64_t competitions[] = {c110, c116, c135};
    write_competition_cache(build.writer, MODULE, build.rvas, competitions);
    const std::uint64_t cache = build.global(CACHE_RVA);
    // With 3 in the count byte, a two-byte read would give 0xff03, or 65283 entries, and the size
    // in the read log would differ too.
    build.writer.write_u8(cache + 1, 0xff); // the bytes after the count are not part of it
    // 12 is below 3568, so the club 1000037 is looked up as 116, the second of the three entries.
    write_global_u16(build.writer, MODULE, build.rvas, CLUB_1000037_WORD_RVA, 12);
    const std::uint64_t club = lay_out_g1_club(build.writer, {.id = 1000037});

    // Laying out the scene may touch the memory, so the log is emptied right before the call whose
    // reads are compared.
    build.memory.clear_read_log();
    EXPECT_EQ(g1_competition_cache(build.memory, MODULE, club), c116);
    using Read = SegmentMemory::ReadRecord;
    // The list ends with the id of the second entry: the third pointer and its id are not read
    // once 116 has matched. An extra, missing or wider read fails the comparison as surely as a
    // changed order.
    EXPECT_EQ(build.memory.read_log(), (std::vector<Read>{{club + 0xc, 4},
                                                          {build.global(CLUB_1000037_WORD_RVA), 2},
                                                          {cache, 1},
                                                          {cache + 8, 8},
                                                          {c110 + 0xc, 4},
                                                          {cache + 16, 8},
                                                          {c116 + 0xc, 4}}));

    // The mask rounds the cache's address down to the start of its page, as the whole page is made
    // unreadable.
    build.memory.make_unreadable(cache & ~(SegmentMemory::PAGE_SIZE - 1));
    const auto unreadable = g1_competition_cache(build.memory, MODULE, club);
    // The error may only be asked for when there is no value, so the test must stop here if the
    // lookup succeeded.
    ASSERT_FALSE(unreadable.has_value());
    EXPECT_EQ(unreadable.error().text(), "G1 global");
}

INSTANTIATE_TEST_SUITE_P(Builds, G1CompetitionCache, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Translated" : "Reference"; });

// ---------------------------------------------------------------------------------------------------------
// The clause check.

constexpr std::uint32_t PC_ID = 900;

// What a scene holds; every field has the value of an ordinary person with an ordinary contract.
struct SceneSpec {
    // 500 is none of the ids the cases single out, so the owner takes the ordinary path unless a
    // case changes it.
    std::int32_t owner_id = 500;
    // Kept on the given team, not on its owner. When set, the nation is taken from the owner's
    // +0x170 and no nation's list is asked.
    std::uint8_t byte_2f = 0;
    std::uint32_t nation_id = 300; // V, the owner's +0xd8 (+0x170 when the byte +0x2f is set)
    bool nation_rejects = false;   // V's rules turn the person's slot 0x1c8 object away
    // When false, the owner's +0xe8 is null and an owner that is not looked up in the cache stands
    // for its +0xd8 nation.
    bool other_e8 = false;         // the owner's +0xe8 holds another nation
    std::uint32_t other_id = 302;
    bool other_rejects = false;
    std::uint32_t pc_id = PC_ID; // 0: the person's slot 0x1c8 object is null
    std::uint32_t pc_f0_id = 0;  // the id of PC's +0xf0 object; 0: none
    bool contract = true;
    // A contract of another kind counts as no contract, and the check answers true without looking
    // at its clauses.
    std::uint64_t contract_kind_rva = 0x319a50;
    bool contract_with_owner = true; // the contract's team belongs to the given team's owner
    // With the dates below, the default clause falls on day 100 + 10 = 110 of 2024, before today's
    // day 200. An untouched scene therefore answers true, and a case that expects false or a
    // refusal must get it from the field it changes.
    std::vector<G1Clause> clauses = {{.value = 10, .type = 0x3a}};
    G1StoredDate person_date = {.day = 100, .year = 2024}; // S + 0x44, S + 0x46
    G1StoredDate today = {.day = 200, .year = 2024};
    std::uint8_t date_mode = 0; // G 0x581c350
    // Competition ids in cache order. Left empty, the cache holds no entry, and an owner that
    // needs a lookup is refused.
    std::vector<std::int32_t> cached;
};

// The person's layout and the build vary independently, which gives the four scenes the suite is
// run with.
struct SceneBuild {
    PersonClass layout = PersonClass::A;
    bool translated = false;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter in
// messages, where it would otherwise print the raw bytes.
void PrintTo(const SceneBuild& build, std::ostream* out) {
    *out << (build.layout == PersonClass::A ? "layout A" : "layout B")
         << (build.translated ? ", translated build" : ", reference build");
}

class Scene {
public:
    // Works from the inside out, because an object's address must exist before another can point
    // to it: nations before the owner, the owner before the teams, the contract before the person.
    Scene(const SceneBuild& build, const SceneSpec& spec) : build_(build.translated) {
        GameWriter& w = build_.writer;
        const BuildRvas& rvas = build_.rvas;
        pc = spec.pc_id == 0 ? 0 : lay_out_object(w, 0x100, 0, spec.pc_id);
        if (pc != 0 && spec.pc_f0_id != 0) w.write_u64(pc + 0xf0, lay_out_object(w, 0x20, 0, spec.pc_f0_id));
        nation = nation_object(spec.nation_id, spec.nation_rejects);
        other = nation_object(spec.other_id, spec.other_rejects);
        // The nation under test goes to the slot that the team's flag byte selects, +0xd8 when
        // clear and +0x170 when set. The other slot gets a plain object with id 301 or 303, so a
        // check that reads the wrong slot finds something other than the nation the case set up.
        owner =
            lay_out_g1_club(w, {.id = static_cast<std::uint32_t>(spec.owner_id),
                                .nation_d8 = spec.byte_2f == 0 ? nation : lay_out_object(w, 0x20, 0, 301),
                                .object_e8 = spec.other_e8 ? other : 0,
                                .nation_170 = spec.byte_2f == 0 ? lay_out_object(w, 0x20, 0, 303) : nation});
        team = lay_out_g1_team(w, {.club = owner, .byte_2f = spec.byte_2f});
        // Even when the owners agree, the contract gets a team object of its own. The check has to
        // compare the teams' owners; comparing team addresses would never match here.
        const std::uint64_t contract_team =
            spec.contract_with_owner ? lay_out_g1_team(w, {.club = owner})
                                     : lay_out_g1_team(w, {.club = lay_out_g1_club(w, {.id = 501})});
        contract =
            spec.contract
                ? lay_out_g1_contract(
                      w, MODULE, rvas,
                      {.kind_rva = spec.contract_kind_rva, .team = contract_team, .clauses = spec.clauses})
                : 0;
        const std::vector<G1ListEntry> no_entries;
        // Layout B moves the object by a vtordisp of 0x10. The check is handed the sub-object's
        // address, so tests that need the person's fields start from that as well.
        person = lay_out_g1_person(w, MODULE, rvas,
                                   {.layout = build.layout,
                                    .vtordisp = build.layout == PersonClass::A ? 0 : 0x10,
                                    .id = 4242,
                                    .date_day = spec.person_date.day,
                                    .date_year = spec.person_date.year,
                                    .slot_1c8_object = pc,
                                    .player_list = lay_out_player_list(w, no_entries),
                                    .contract = contract});
        write_game_today(w, MODULE, rvas, spec.today);
        write_global_u8(w, MODULE, rvas, CLAUSE_DATE_MODE_RVA, spec.date_mode);
        std::vector<std::uint64_t> competitions;
        // An id equal to the owner nation's puts that very nation into the cache, along with its
        // rules. Any other id gets a new nation without rules, which turns nobody away.
        for (std::int32_t id : spec.cached)
            competitions.push_back(id == static_cast<std::int32_t>(spec.nation_id)
                                       ? nation
                                       : nation_object(static_cast<std::uint32_t>(id), false));
        write_competition_cache(w, MODULE, rvas, competitions);
    }

    SegmentMemory& memory() { return build_.memory; }
    GameWriter& writer() { return build_.writer; }
    std::uint64_t global(std::uint64_t reference_rva) const { return build_.global(reference_rva); }
    // Gives the address of a record, 8 bytes each, with the value at +4 and the type at +6. It
    // follows the contract's begin pointer through the same logged memory, so it needs a contract
    // and must not be called between clearing the log and a check that looks for contract + 0x68.
    std::uint64_t clause(std::uint64_t index) {
        return *read_u64(build_.memory, contract + 0x68, "clauses") + index * 8;
    }

    // The context's day and year stay the same for every scene. Cases move today through
    // spec.today, which is written to the game's globals and read from there by the check.
    Ported<bool> run() {
        const Gate1Context context{.source = &build_.memory, .module_base = MODULE, .day = 1, .year = 1900};
        return gate1_clauses(context, person.sub_object, team);
    }

    // Addresses in game memory, with 0 for an object the scene leaves out. Tests use them to
    // overwrite single fields after the scene is built.
    std::uint64_t pc = 0, nation = 0, other = 0, owner = 0, team = 0, contract = 0;
    G1Person person;

private:
    // A nation with no rules, or with one that turns the person's slot 0x1c8 object away.
    std::uint64_t nation_object(std::uint32_t id, bool rejects) {
        G1NationLayout layout{.id = id};
        if (rejects)
            layout.rules = {
                lay_out_rule(build_.writer, {.club = lay_out_object(build_.writer, 0x20, 0, PC_ID)})};
        return lay_out_g1_nation(build_.writer, layout);
    }

    BuildMemory build_;
};

class G1Clauses : public testing::TestWithParam<SceneBuild> {};

struct ClauseCase {
    const char* name;
    SceneSpec spec;
    std::string expected;
};

// Builds a whole scene per case and goes on after a mismatch.
void run_cases(const SceneBuild& build, std::span<const ClauseCase> cases) {
    for (const auto& c : cases) {
        Scene scene(build, c.spec);
        EXPECT_EQ(outcome(scene.run()), c.expected) << c.name;
    }
}

// The clause's date against today: the person's date rolled on by the clause's days.
TEST_P(G1Clauses, ComparesTheClauseDateWithToday) {
    const G1StoredDate from{.day = 100, .year = 2024};
    // The answer is true when the clause date is today or earlier, so days 109, 110 and 111 are
    // tried around 100 + 10 = 110. Rolled over the year's end, 100 + 300 = 400 less the 366 days
    // of 2024 is day 34 of 2025. The flag cases keep only the low 9 bits: 0xfe00 | 109 counts as
    // day 109. A kept null date is not after day 1 of 1900. Without a contract or a clause of type
    // 0x3a the answer is true whatever the dates are.
    const ClauseCase cases[] = {
        {"a clause date before today",
         {.clauses = {{10, 0x3a}}, .person_date = from, .today = {111, 2024}},
         "true"},
        {"a clause date of today",
         {.clauses = {{10, 0x3a}}, .person_date = from, .today = {110, 2024}},
         "true"},
        {"a clause date after today",
         {.clauses = {{10, 0x3a}}, .person_date = from, .today = {109, 2024}},
         "false"},
        {"a later year", {.clauses = {{10, 0x3a}}, .person_date = from, .today = {300, 2023}}, "false"},
        {"an earlier year", {.clauses = {{10, 0x3a}}, .person_date = from, .today = {1, 2025}}, "true"},
        {"rolled into the next year",
         {.clauses = {{300, 0x3a}}, .person_date = from, .today = {34, 2025}},
         "true"},
        {"rolled into the next year, after today",
         {.clauses = {{300, 0x3a}}, .person_date = from, .today = {33, 2025}},
         "false"},
        {"today's flag bits above the day are no part of it",
         {.clauses = {{10, 0x3a}}, .person_date = from, .today = {0xfe00 | 109, 2024}},
         "false"},
        {"the person's flag bits above the day are no part of it",
         {.clauses = {{10, 0x3a}}, .person_date = {0x200 | 100, 2024}, .today = {110, 2024}},
         "true"},
        {"a value of -1 keeps the null date",
         {.clauses = {{-1, 0x3a}}, .person_date = from, .today = {1, 1901}},
         "true"},
        {"the null date against a today of day 1, 1900",
         {.clauses = {{-1, 0x3a}}, .person_date = from, .today = {1, 1900}},
         "true"},
        {"date mode 1 keeps the null date",
         {.clauses = {{10, 0x3a}}, .person_date = from, .today = {109, 2024}, .date_mode = 1},
         "true"},
        {"date mode 3 keeps the null date",
         {.clauses = {{10, 0x3a}}, .person_date = from, .today = {109, 2024}, .date_mode = 3},
         "true"},
        {"date mode 4 rolls",
         {.clauses = {{10, 0x3a}}, .person_date = from, .today = {109, 2024}, .date_mode = 4},
         "false"},
        {"no clause list", {.clauses = {}, .today = {1, 1901}}, "true"},
        {"no clause of type 0x3a",
         {.clauses = {{400, 0}, {400, 16}, {400, 59}}, .person_date = from, .today = {1, 2024}},
         "true"},
        {"the first clause of type 0x3a is chosen",
         {.clauses = {{400, 16}, {400, 0x3a}, {0, 0x3a}}, .person_date = from, .today = {101, 2024}},
         "false"},
        {"the first one again, the later one in the past",
         {.clauses = {{0, 0x3a}, {400, 0x3a}}, .person_date = from, .today = {101, 2024}},
         "true"},
        {"no contract", {.contract = false, .today = {1, 1901}}, "true"},
        {"a contract of another kind is none",
         {.contract_kind_rva = 0xc29f40, .clauses = {{400, 0x3a}}, .today = {1, 2024}},
         "true"},
    };
    run_cases(GetParam(), cases);
}

// Step by step before the contract: the team, its owner and the owner's nation; the owner's id; the
// nation the team stands for.
TEST_P(G1Clauses, AsksTheOwnersNationsBeforeTheContract) {
    // A clause of 0 days falls on the person's own date, day 100, before today's day 200. A case
    // that gets as far as the contract then answers true, so false or a refusal must come from an
    // earlier step.
    const std::vector<G1Clause> past = {{0, 0x3a}};
    // Nation 110 serves as a probe: asking its list gives a refusal, so "true" with that nation
    // proves it was skipped. Owner 5626771 does so, being judged by the person's object alone, and
    // 135353 does because its nation comes from the cache lookup, which gives the +0xe8 nation.
    // Where both nations would stop the check, the refusal shows that the owner's nation is asked
    // first.
    const ClauseCase cases[] = {
        {"an ordinary owner whose nation lets the person through", {.clauses = past}, "true"},
        {"an ordinary owner whose nation turns the person away",
         {.nation_rejects = true, .clauses = past},
         "false"},
        {"the nation is asked", {.nation_id = 110, .clauses = past}, PLAYER_LIST_ASKED},
        {"1255", {.owner_id = 1255, .nation_rejects = true}, FA00A8},
        {"5626771 with a slot 0x1c8 object of id 109", {.owner_id = 5626771, .pc_id = 109}, "false"},
        {"5626771 with another object goes on without asking the nation",
         {.owner_id = 5626771, .nation_id = 110, .clauses = past},
         "true"},
        {"5626771 without a slot 0x1c8 object",
         {.owner_id = 5626771, .nation_rejects = true, .pc_id = 0, .clauses = past},
         "true"},
        {"23000064 whose object's +0xf0 has id 1", {.owner_id = 23000064, .pc_f0_id = 1}, "false"},
        {"23000064 whose object's +0xf0 has id 2",
         {.owner_id = 23000064, .nation_id = 110, .pc_f0_id = 2, .clauses = past},
         "true"},
        {"23000064 without a +0xf0 object",
         {.owner_id = 23000064, .nation_id = 110, .clauses = past},
         "true"},
        {"122986 with 1438", {.owner_id = 122986, .pc_id = 1438}, "false"},
        {"122986 with 1435", {.owner_id = 122986, .pc_id = 1435}, "false"},
        {"122986 with 1436", {.owner_id = 122986, .nation_id = 110, .pc_id = 1436, .clauses = past}, "true"},
        {"a set byte +0x2f takes the nation at +0x170 and asks no list",
         {.byte_2f = 1, .nation_rejects = true, .clauses = past},
         "true"},
        {"the owner's +0xe8 nation is the one the team stands for",
         {.other_e8 = true, .other_rejects = true, .clauses = past},
         "false"},
        {"the +0xe8 nation asked after the owner nation",
         {.nation_id = 110, .other_e8 = true, .other_rejects = true, .clauses = past},
         PLAYER_LIST_ASKED},
        {"an owner of the cached list takes its nation through the cache, not +0xd8",
         {.owner_id = 135353, .nation_id = 110, .other_e8 = true, .other_rejects = true, .clauses = past},
         "false"},
        {"the cached list's owner whose +0xe8 nation lets the person through",
         {.owner_id = 135353, .nation_id = 110, .other_e8 = true, .clauses = past},
         "true"},
        {"23107918 whose 769 is not cached",
         {.owner_id = 23107918, .clauses = past, .cached = {110}},
         NOT_CACHED},
        {"23107918 standing for the owner nation",
         {.owner_id = 23107918,
          .nation_id = 769,
          .nation_rejects = true,
          .clauses = past,
          .cached = {110, 769}},
         "false"},
        {"776279 is not in the cached list, but the team stands for its competition",
         {.owner_id = 776279, .clauses = past, .cached = {135}},
         "true"},
        {"the competition the team stands for is asked",
         {.owner_id = 407, .clauses = past, .cached = {110}},
         PLAYER_LIST_ASKED},
        {"407 whose 110 is not cached", {.owner_id = 407, .clauses = past, .cached = {135}}, NOT_CACHED},
    };
    run_cases(GetParam(), cases);
}

TEST_P(G1Clauses, RefusesClauseListsOfTheWrongShape) {
    struct SpanCase {
        const char* name;
        std::int64_t span;
        std::string expected;
    };
    // With 8-byte records, 8,000,008 bytes are 1,000,001 records, one too many, while 8,000,000
    // are just allowed. The negative spans separate the two refusals: -8 is aligned but gives a
    // count of -1, -4 already fails on alignment.
    const SpanCase cases[] = {
        {"12 bytes", 12, UNALIGNED},
        {"an end 8 bytes below the begin", -8, IMPLAUSIBLE},
        {"an end 4 bytes below the begin", -4, UNALIGNED},
        {"one record more than a million", 8'000'008, IMPLAUSIBLE},
        // A million records are walked: the first lies where nothing can be read.
        {"a million records", 8'000'000, "G1 read"},
    };
    for (const auto& c : cases) {
        Scene scene(GetParam(), {});
        // The longest list begins at 0x10, where no memory is mapped. It passes the shape checks
        // and fails at its first record, which shows that the walk began.
        const std::uint64_t begin = c.span == 8'000'000 ? 0x10 : scene.clause(0);
        // Casting a negative span to unsigned makes the addition wrap, so -8 puts the end 8 bytes
        // below the begin.
        write_vector_bounds(scene.writer(), scene.contract + 0x68, begin,
                            begin + static_cast<std::uint64_t>(c.span));
        EXPECT_EQ(outcome(scene.run()), c.expected) << c.name;
    }
}

// Matches only reads that start at the address; one that starts lower and runs across it is not
// counted.
bool read_at(const SegmentMemory& memory, std::uint64_t address) {
    return std::ranges::any_of(memory.read_log(), [&](const auto& read) { return read.address == address; });
}

// The contract's team belongs to another owner: the contract is none of this team's business.
TEST_P(G1Clauses, AContractWithAnotherOwnerAnswersTrueWithoutItsClauses) {
    for (bool with_owner : {false, true}) {
        // The clause falls on 100 + 400 = 500, which is day 134 of 2025 and after today. If it is
        // looked at the answer is false, so true shows that the clauses were passed over.
        Scene scene(GetParam(),
                    {.contract_with_owner = with_owner, .clauses = {{400, 0x3a}}, .today = {1, 2024}});
        scene.memory().clear_read_log();
        EXPECT_EQ(outcome(scene.run()), with_owner ? "false" : "true");
        // Must come before the next line, where clause() itself reads contract + 0x68 and would
        // put that address into the log.
        EXPECT_EQ(read_at(scene.memory(), scene.contract + 0x68), with_owner);
        EXPECT_EQ(read_at(scene.memory(), scene.clause(0) + 6), with_owner);
    }
    // A contract without a team is with no owner.
    Scene scene(GetParam(), {.clauses = {{400, 0x3a}}, .today = {1, 2024}});
    // A null team has no owner that could equal the given team's, so the future clause is passed
    // over again.
    scene.writer().write_u64(scene.contract + 0x10, 0);
    EXPECT_EQ(outcome(scene.run()), "true");
}

// The default scene answers true, so each false here comes from the one pointer that is null. A
// null team is answered before anything is read, as the empty log shows.
TEST_P(G1Clauses, AnswersFalseWithoutATeamOwnerOrNation) {
    {
        Scene scene(GetParam(), {});
        const Gate1Context context{.source = &scene.memory(), .module_base = MODULE};
        scene.memory().clear_read_log();
        EXPECT_EQ(outcome(gate1_clauses(context, scene.person.sub_object, 0)), "false");
        EXPECT_TRUE(scene.memory().read_log().empty());
    }
    {
        Scene scene(GetParam(), {});
        scene.writer().write_u64(scene.team + 0x30, 0);
        EXPECT_EQ(outcome(scene.run()), "false");
    }
    {
        Scene scene(GetParam(), {});
        scene.writer().write_u64(scene.owner + 0xd8, 0);
        EXPECT_EQ(outcome(scene.run()), "false");
    }
}

// The fields the check reads, in its order: the team's owner and flag byte, read again where they are
// used again, the owner's nations and id, the contract and its clauses, the person's date, the globals.
TEST_P(G1Clauses, ReadsInTheGamesOrder) {
    Scene scene(GetParam(), {.other_e8 = true, .clauses = {{5, 16}, {10, 0x3a}, {20, 0x3a}}});
    const std::uint64_t team = scene.team, owner = scene.owner, contract = scene.contract;
    const std::uint64_t contract_team = *read_u64(scene.memory(), contract + 0x10, "team");
    const std::uint64_t s = scene.person.sub_object;
    // Only these addresses are compared; reads of the nations' rules and the person's class data
    // are left out. Some are watched because they must not appear: owner + 0x170, since the flag
    // byte is clear, and the values of the first and third clauses, since the second is chosen.
    // The set is filled before the log is cleared because clause() reads memory.
    const std::set<std::uint64_t> watched = {team + 0x2f,
                                             team + 0x30,
                                             owner + 0xc,
                                             owner + 0xd8,
                                             owner + 0xe8,
                                             owner + 0x170,
                                             contract + 0x10,
                                             contract_team + 0x30,
                                             contract + 0x68,
                                             contract + 0x70,
                                             scene.clause(0) + 4,
                                             scene.clause(0) + 6,
                                             scene.clause(1) + 4,
                                             scene.clause(1) + 6,
                                             scene.clause(2) + 4,
                                             scene.clause(2) + 6,
                                             s + 0x44,
                                             s + 0x46,
                                             scene.global(CLAUSE_DATE_MODE_RVA),
                                             scene.global(0x57ca3b8),
                                             scene.global(0x57ca3ba)};
    scene.memory().clear_read_log();
    EXPECT_EQ(outcome(scene.run()), "true");
    std::vector<std::uint64_t> reads;
    for (const auto& read : scene.memory().read_log())
        if (watched.contains(read.address)) reads.push_back(read.address);
    // The third clause, also of type 0x3a, causes the extra read of the second one's type right
    // after its own. The date is 100 + 10 = 110 of 2024 and today is in the same year, so today's
    // day is read as well.
    EXPECT_EQ(reads, (std::vector<std::uint64_t>{
                         // the team, its owner, the owner nation, the owner's id
                         team + 0x30, team + 0x2f, owner + 0xd8, owner + 0xc,
                         // an ordinary owner: the flag byte again, the +0xd8 nation again
                         team + 0x2f, owner + 0xd8,
                         // the nation the team stands for: the owner again, the flag again, the cache's
                         // lookup of the owner's id and its +0xe8 nation
                         team + 0x30, team + 0x2f, owner + 0xc, owner + 0xe8,
                         // the contract's owner against the team's, read again
                         contract + 0x10, contract_team + 0x30, team + 0x30, contract + 0x68, contract + 0x70,
                         // the clause scan, the chosen clause's value and type again
                         scene.clause(0) + 6, scene.clause(1) + 6, scene.clause(2) + 6, scene.clause(1) + 6,
                         scene.clause(1) + 4, scene.global(CLAUSE_DATE_MODE_RVA), scene.clause(1) + 6,
                         // the person's date, year first; then today, the day only in the same year
                         s + 0x46, s + 0x44, scene.global(0x57ca3ba), scene.global(0x57ca3b8)}));
}

// A source whose byte at one address reads as another value from its second read on: the game reads the
// chosen clause's type again when a later clause of type 0x3a comes, and it may have changed by then.
class ChangingByte final : public reader::MemorySource {
public:
    // Only a reference to the memory is kept, so the scene that owns it must outlive this object.
    ChangingByte(const SegmentMemory& memory, std::uint64_t address, std::uint8_t later)
        : memory_(memory), address_(address), later_(later) {}

    std::optional<reader::Bytes> read(std::uint64_t address, std::uint64_t length) const override {
        auto bytes = memory_.read(address, length);
        // The patch works on the bytes already copied out, so the memory underneath keeps its
        // value. A failed read is not counted.
        if (bytes) patch(address, *bytes);
        return bytes;
    }
    std::size_t read_into(std::uint64_t address, std::span<std::uint8_t> out) const override {
        std::size_t got = memory_.read_into(address, out);
        // Only the part that was really read is handed on, so a short read that stops before the
        // address is neither changed nor counted.
        patch(address, out.first(got));
        return got;
    }
    std::vector<reader::MemoryRegion> all_regions() const override { return memory_.all_regions(); }
    std::vector<reader::MemoryRegion> regions() const override { return memory_.regions(); }
    std::vector<reader::ModuleEntry> modules() const override { return memory_.modules(); }
    std::uint32_t pid() const override { return memory_.pid(); }

private:
    template <class Bytes> void patch(std::uint64_t address, Bytes&& bytes) const {
        // Leaves reads that do not cover the address alone, whether they start after it or end
        // before it. Without this, a read of the clause's value would use up the one unchanged
        // read.
        if (address > address_ || address + bytes.size() <= address_) return;
        // The counter goes up after the comparison, so the first covering read sees the real byte
        // and later ones see the replacement.
        if (reads_++ > 0) bytes[address_ - address] = later_;
    }

    const SegmentMemory& memory_;
    std::uint64_t address_;
    std::uint8_t later_;
    // Mutable because the reads of a memory source are const.
    mutable int reads_ = 0;
};

TEST_P(G1Clauses, ALaterClauseReplacesTheChosenOneOnlyOfAListedTypeAndNotNegative) {
    struct ReplaceCase {
        const char* name;
        std::uint8_t type_read_again;
        std::int16_t first_value;
        std::string expected;
    };
    // The first clause lies in the past, the second in the future.
    const ReplaceCase cases[] = {
        {"a listed type is replaced", 3, 0, "false"},
        {"another listed type", 41, 0, "false"},
        {"a listed type with a negative value is kept", 3, -1, "true"},
        {"a type outside the list is kept", 59, 0, "true"},
        {"0x3a itself is kept", 0x3a, 0, "true"},
    };
    for (const auto& c : cases) {
        Scene scene(GetParam(), {.clauses = {{c.first_value, 0x3a}, {400, 0x3a}}, .today = {101, 2024}});
        const std::uint64_t first = scene.clause(0);
        // The byte changed is the first clause's type. It reads as 0x3a when the scan chooses the
        // clause and as the case's value when the second clause makes the check look again.
        ChangingByte memory(scene.memory(), first + 6, c.type_read_again);
        const Gate1Context context{.source = &memory, .module_base = MODULE};
        scene.memory().clear_read_log();
        EXPECT_EQ(outcome(gate1_clauses(context, scene.person.sub_object, scene.team)), c.expected) << c.name;
        // The chosen clause's value is read for the replacement only after a listed type.
        std::vector<std::uint64_t> clause_reads;
        // Offsets from the first record, limited to the 16 bytes of the two: 4 and 6 are the first
        // clause's value and type, 12 and 14 the second's.
        for (const auto& read : scene.memory().read_log())
            if (read.address >= first && read.address < first + 16)
                clause_reads.push_back(read.address - first);
        const bool listed = c.type_read_again == 3 || c.type_read_again == 41;
        // The scan reads the first type, the second type and then the first type again. A replaced
        // clause gives 6, 14, 6, 4, 12, 14 in full, a listed type with -1 gives 6, 14, 6, 4, 4,
        // and an unlisted type gives 6, 14, 6, 4, 6.
        std::vector<std::uint64_t> expected = {6, 8 + 6, 6};
        if (listed) expected.push_back(4);
        const bool replaced = c.expected == "false";
        // Then the chosen clause's value, the date mode global and its type again.
        expected.push_back(replaced ? 8 + 4 : 4);
        // A negative value ends the reads here: the null date is kept without the chosen clause's
        // type being read again. The second clause's value is 400, so a replacement always reaches
        // this read.
        if (replaced || c.first_value >= 0) expected.push_back(replaced ? 8 + 6 : 6);
        EXPECT_EQ(clause_reads, expected) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, G1Clauses,
                         testing::Values(SceneBuild{PersonClass::A, false}, SceneBuild{PersonClass::B, false},
                                         SceneBuild{PersonClass::A, true}, SceneBuild{PersonClass::B, true}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // text that PrintTo gives, with its spaces and comma, cannot be used
                             // here.
                             return std::string(info.param.layout == PersonClass::A ? "LayoutA" : "LayoutB") +
                                    (info.param.translated ? "Translated" : "Reference");
                         });

} // namespace
} // namespace tessary::interest27::native::gate1_clauses_test
