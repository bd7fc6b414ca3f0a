/*
 * Checks how a person's interest in a club is scored on a synthetic game image, from the club
 * checks at the entry through the walk over the person's contract and rows to a final answer or
 * refusal. EntryGame lays out the image, a test changes one detail of it, and walk() or entry()
 * turns the result into a short string to compare. The evaluators at the end of the walk are
 * replaced by stubs that record their call in the shared `handed`, so a result like "person 7"
 * shows both the path and the value. Constructing an EntryGame resets that record, so a test
 * builds its game first and sets the stub's answer afterwards. The last tests arm an interpreter
 * that answers when the walk refuses, enumerate the oracle's unknown points through the entry, and
 * check the table of club evaluation operations.
 */
#include "interest27/native/oracle_entry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "armed_module.hpp"
#include "assembled_routines.hpp"
#include "core/result.hpp"
#include "interest27/interp/interpreted_gate1.hpp"
#include "interest27/interp/interpreted_score.hpp"
#include "interest27/native/game_date.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/oracle/oracle.hpp"
#include "recruit27/setup.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::oracle_entry_test {
namespace {

using gate1_fixture::build_name;
using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::MODULE;
using score_fixture::outcome;
namespace kit = testkit::synthetic;

// Day of the year and year. Day 200 lies after the person's birthday on day 100, so the difference
// of the years is his age, and it leaves 165 days before a contract date crosses into 2027.
constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
// The three MODE addresses are offsets from the module's base and pass through the game's `rvas`
// before use, so one number serves each tested build. The class addresses below go as they are to
// the helpers that build the tables.
constexpr std::uint64_t MODE_TABLE = 0x5046630;
constexpr std::uint64_t MODE_EARLY_EXIT = 0x375377b;
constexpr std::uint64_t MODE_EVALUATORS = 0x3753a8d;
constexpr std::uint64_t CONTRACT_DATE_CLASS = 0x23ca7e0;
constexpr std::uint64_t CONTRACT_C3_CLASS = 0x319ab0;
constexpr std::uint64_t KIND_2_CONTRACT = 0xc29f40;
constexpr std::uint64_t PERSON_CHECK_CLASS = 0x253bea0;

// The evaluators the walk hands over to in these tests: each notes that it ran and with which context, and
// gives `answer`.
struct Handed {
    // Empty as long as no evaluator has run; walk() relies on this to tell an answer of the walk
    // itself from one it was handed.
    std::string evaluator;
    EvalContext context;
    // The default 7 lies above the floor of -100000 and differs from the walk's own answers 0,
    // -2000, -100000 and 100000, so it marks a value that came through a stub. It may also hold a
    // refusal.
    Ported<std::int32_t> answer = 7;
};
// Shared by the stubs and the tests, because the evaluators receive nothing but the memory and the
// context. EntryGame's constructor clears it; a second walk in the same game would still see the
// first one's record.
Handed handed;

// Runs when the walk finds no current club for the person, for example without a contract or after
// a clause has let him go.
Ported<std::int32_t> person_stub(const reader::MemorySource&, const EvalContext& context) {
    handed.evaluator = "person";
    handed.context = context;
    return handed.answer;
}
// Runs when the person's contract gives him a current club other than the evaluated one.
Ported<std::int32_t> club_stub(const reader::MemorySource&, const EvalContext& context) {
    handed.evaluator = "club";
    handed.context = context;
    return handed.answer;
}
constexpr WalkEvaluators STUBS{person_stub, club_stub};

// Today plus `days` (less than a year), as a stored date.
kit::G1StoredDate days_after(kit::G1StoredDate today, std::uint16_t days) {
    // On day 200 of 2026, 41 days ahead is day 241 of the same year, while 200 days ahead is 400,
    // which passes the 365 days of 2026 and becomes day 35 of 2027. A single year end is taken
    // off, hence the limit of less than a year.
    const auto day = static_cast<std::uint16_t>(today.day + days);
    const std::uint16_t length = game_year_length(today.year);
    if (day <= length) return {day, today.year};
    return {static_cast<std::uint16_t>(day - length), static_cast<std::uint16_t>(today.year + 1)};
}

// The person's contract: its kind, its team's club (the evaluated club or another), its clauses, the kind
// byte +0xc3, its date and the flag byte +0x2b.
struct ContractSpec {
    std::uint64_t kind = score_fixture::PLAIN_CONTRACT;
    // True places the contract with the evaluated club's first team, which makes that club the
    // person's current club and leads to different refusals than another club does.
    bool own_club = false;
    // Zero leaves the team's byte as it was laid out; any other value is written to the team and
    // makes it count as a team without a club of its own.
    std::uint8_t team_2f = 0;
    std::vector<std::uint8_t> clauses;
    // With 7 the clauses can let the person go. The cases with 16 and 2 show kinds that keep him
    // at his club whatever the clause says.
    std::uint8_t c3 = 7;
    // Day 1 of 1900 means an unset date, which never lets the person go by a clause. Day 2 of 1900
    // is already a real date, long past, and therefore within either clause's limit.
    kit::G1StoredDate date{1, 1900};
    // The value 8 makes the contract count as dated one year after today, whatever the stored date
    // holds.
    std::uint8_t byte_2b = 0;
};

// A game in which the walk gets as far as the evaluators: the evaluated club with its first team, another
// club with its own, a person of 25 without a contract, and the SCORE object, the person check object, the
// reject date and the mode switch as the ported paths need them.
struct EntryGame : score_fixture::ScoreMemory {
    // The defaults describe a game that passes each check, so a test needs to change just the
    // detail it is about. `today` is a parameter because the count of days across a leap year's
    // end needs another date.
    explicit EntryGame(Build build, kit::PersonClass layout = kit::PersonClass::A,
                       kit::G1StoredDate today = {TODAY_DAY, TODAY_YEAR})
        : ScoreMemory(build), today(today) {
        // Clears what an earlier game in the same test left behind. Anything a test stores in
        // `handed` before this point is lost.
        handed = Handed{};
        kit::write_game_today(writer, MODULE, rvas, today);
        team0 = kit::lay_out_g1_team(writer, {.id = 11});
        club = kit::lay_out_g1_club(writer, {.id = 5, .teams = {team0}});
        // The team must point back at its club: the entry compares TEAM+0x30 with the club it
        // evaluates, answers "lowest" for a null and refuses for another club.
        writer.write_u64(team0 + 0x30, club);
        // An empty link list lets the link scan end without a hit, so the entry goes on to the
        // walk.
        kit::write_g1_club_links(writer, club, {});
        // The second club, id 6, holds the person's contract in the cases with a current club, and
        // serves as target or owner of a link where one must not be the evaluated club.
        other_team = kit::lay_out_g1_team(writer, {.id = 12});
        other = kit::lay_out_g1_club(writer, {.id = 6, .teams = {other_team}});
        writer.write_u64(other_team + 0x30, other);
        kit::write_g1_club_links(writer, other, {});

        nation = object(0x20);
        // The birthday on day 100 has passed on day 200, so 2026 - 25 gives a person who has
        // turned 25. That is too young for clause 54, which asks for 30, until age() makes him
        // older.
        person = kit::lay_out_g1_person(writer, MODULE, rvas,
                                        {.layout = layout,
                                         .vtordisp = -0x10,
                                         .birth_day = 100,
                                         .birth_year = static_cast<std::uint16_t>(today.year - 25),
                                         .slot_1c8_object = nation});

        // The entry recognizes the SCORE object by the routine in slot 0xd0 of its table and
        // refuses when another address stands there.
        score_object = kind_object(0xd0, SCORE_ROUTINE_RVA);
        global_u64(SCORE_OBJECT_GLOBAL_RVA, score_object);
        checker = kind_object(0xc8, PERSON_CHECK_CLASS);
        global_u64(0x581f938, checker);
        // The unset date keeps the walk off the reject path, which ends in a refusal.
        reject_date({1, 1900});
        // With this switch at 0 the league check does not run; league() sets it to 1 for the tests
        // that need it.
        global_u8(0x581c353, 0);
        // Mode 2 leaves early, mode 3 leads where nothing is ported, every other mode to the evaluators.
        for (std::uint32_t index = 0; index < 17; ++index) {
            const std::uint64_t table = rvas(MODE_TABLE);
            // An entry is the target's distance from the table. The evaluators lie below it, so
            // the subtraction wraps, and its low 32 bits hold the negative distance: 0x3753a8d -
            // 0x5046630 is -0x18f2ba3, stored as 0xfe70d45d.
            std::uint64_t entry = rvas(MODE_EVALUATORS) - table;
            if (index == 1) entry = rvas(MODE_EARLY_EXIT) - table;
            if (index == 2) entry = 0x100;
            writer.write_u32(MODULE + table + 4 * index, static_cast<std::uint32_t>(entry));
        }
        // The context takes today from the same parameter that was written into the game's memory,
        // so both agree. Flags stay at their default; tests set bit 2 (value 4) to skip the
        // ruled-out check and the player part's check.
        context = EvalContext{.person = person.person,
                              .club = club,
                              .module_base = MODULE,
                              .day = today.day,
                              .year = today.year,
                              .mode = 4};
    }

    // Two adjacent 16-bit words, the day and then the year. The day word can carry flag bits above
    // the day itself.
    void reject_date(kit::G1StoredDate date) {
        writer.write_u16(MODULE + rvas(0x4bff83c), date.day);
        writer.write_u16(MODULE + rvas(0x4bff83c) + 2, date.year);
    }
    // Moves the birth year and leaves the birthday on day 100, so the age is exact for a `today`
    // on or after that day.
    void age(std::uint16_t years) { writer.write_u16(person.vbase2 + 0x62, today.year - years); }
    // The person's base P lies 8 below VB2: his nation at P + 0x48, rows at P + 0x58, contract at P + 0x88.
    std::uint64_t p() const { return person.vbase2 - 8; }
    // The person's sub-object bytes B + offset (B = S - 8).
    void sub_byte(std::uint64_t offset, std::uint8_t value) {
        writer.write_u8(person.sub_object - 8 + offset, value);
    }

    // Lays out the contract, hangs it on the person and returns its address. A later call replaces
    // the contract the person points at.
    std::uint64_t contract(const ContractSpec& spec) {
        // The walk learns the current club from the contract's team, so this choice alone decides
        // between the evaluated club and the other one.
        const std::uint64_t team = spec.own_club ? team0 : other_team;
        std::vector<kit::G1Clause> clauses;
        for (std::uint8_t type : spec.clauses)
            clauses.push_back({.value = 0, .type = type});
        const std::uint64_t laid = kit::lay_out_g1_contract(
            writer, MODULE, rvas,
            {.kind_rva = spec.kind, .team = team, .field_18 = team, .clauses = clauses, .state = spec.c3});
        // Replaces the table the contract was laid out with, so the kind has to be named again at
        // 0x88 beside the slots for its date and its +0xc3 byte. A case that wants an unknown
        // class must overwrite this pointer after contract() has returned.
        writer.write_u64(laid, vtable({{0x68, 0x319a10},
                                       {0x88, spec.kind},
                                       {0xd0, CONTRACT_C3_CLASS},
                                       {0xe8, CONTRACT_DATE_CLASS}}));
        writer.write_u8(laid + 0x2b, spec.byte_2b);
        writer.write_u16(laid + 0x48, spec.date.day);
        writer.write_u16(laid + 0x4a, spec.date.year);
        writer.write_u64(p() + 0x88, laid);
        // Changes the team and not the contract, so with own_club set it would alter the evaluated
        // club's first team as well.
        if (spec.team_2f != 0) writer.write_u8(team + 0x2f, spec.team_2f);
        return laid;
    }

    // A rows record at P + 0x58 over `count` zeroed rows; the rows' place is given.
    std::uint64_t rows(std::uint64_t count, std::uint8_t byte_4b = 1) {
        const std::uint64_t record = object(0x50);
        // A row takes 16 bytes. At least one row's space is reserved, so even a count of 0 gets a
        // real address, with begin and end equal.
        const std::uint64_t begin = writer.allocate(std::max<std::uint64_t>(16 * count, 16));
        kit::write_vector_bounds(writer, record, begin, begin + 16 * count);
        // The league check passes over rows whose record lacks this mark, which is why it defaults
        // to 1.
        writer.write_u8(record + 0x4b, byte_4b);
        writer.write_u64(p() + 0x58, record);
        return begin;
    }
    // Writes one 16-byte row in place: the target pointer at 0, kind at +0xa, type at +0xb and
    // level at +0xc. The kind comes before the type here, whereas the league_row helper below
    // takes the type first, and as both are bytes a swap would compile.
    void row(std::uint64_t at, std::uint64_t target, std::uint8_t kind, std::uint8_t type,
             std::uint8_t level = 0) {
        writer.write_u64(at, target);
        writer.write_u8(at + 0xa, kind);
        writer.write_u8(at + 0xb, type);
        writer.write_u8(at + 0xc, level);
    }
    // A row's target: its id at +0xc, its type byte at +0x28.
    std::uint64_t row_target(std::uint32_t id, std::uint8_t type) {
        const std::uint64_t target = kit::lay_out_object(writer, 0x40, 0, id);
        writer.write_u8(target + 0x28, type);
        return target;
    }
    // The first team plays in the league (id 40) with a current entry, and the season switches let the
    // league check run.
    void league(std::int8_t standing = 0) {
        global_u8(0x581c353, 1);
        global_u8(0x581c351, 0);
        const std::uint64_t competition = kit::lay_out_g1_competition(writer, {.id = 40});
        kit::lay_out_g1_competition_entry(writer, competition, 0, standing);
        writer.write_u64(team0 + 0x50, competition);
    }

    // Runs the walk directly, without the club checks of the entry. The text is the bare answer
    // when the walk decided by itself, such as "-2000", and has the evaluator's name in front when
    // it handed over, such as "club 7".
    std::string walk() {
        const Ported<std::int32_t> result = person_contract_walk_with(memory, context, STUBS);
        const std::string answer = outcome(result);
        return handed.evaluator.empty() ? answer : handed.evaluator + " " + answer;
    }
    // Runs the whole entry. A refusal gives its text, the lowest outcome gives "lowest" and a
    // number gives "value 7"; the evaluator that ran is not part of the text.
    std::string entry(const WalkEvaluators& evaluators = STUBS) {
        const Ported<ScoreOutcome> result = club_teams_links_with(memory, context, evaluators);
        if (!result) return std::string(result.error().text());
        return result->is_lowest() ? "lowest" : "value " + std::to_string(result->value());
    }
    std::uint64_t peek_u64(std::uint64_t address) const { return *read_u64(memory, address, "peek"); }
    std::uint32_t peek_u32(std::uint64_t address) const { return *read_u32(memory, address, "peek"); }
    // How often the 8 bytes at `address` were read.
    std::size_t reads_of(std::uint64_t address) const {
        std::size_t reads = 0;
        for (const auto& read : memory.read_log())
            reads += read.address == address && read.length == 8 ? 1 : 0;
        return reads;
    }
    // Matches the start address of a read whatever its length; a longer read that merely covers
    // the address does not count.
    bool read_at(std::uint64_t address) const {
        for (const auto& read : memory.read_log())
            if (read.address == address) return true;
        return false;
    }

    kit::G1StoredDate today;
    std::uint64_t team0 = 0, club = 0, other_team = 0, other = 0, nation = 0;
    kit::G1Person person;
    std::uint64_t score_object = 0, checker = 0;
    EvalContext context;
};

// Each TEST_P below runs once per entry of BUILDS, so an expectation has to hold for each build.
class OracleEntry : public ::testing::TestWithParam<Build> {};
INSTANTIATE_TEST_SUITE_P(Builds, OracleEntry, ::testing::ValuesIn(BUILDS),
                         [](const auto& info) { return build_name(info.param); });

// One departure from the default game: `change` is applied to a fresh EntryGame, and `expected` is
// the text of walk() or entry().
struct Case {
    const char* name;
    std::function<void(EntryGame&)> change;
    std::string expected;
};

// `through_entry` selects between the whole entry and the walk alone, and the expected texts must
// fit that choice: the same early answer reads "value -2000" through one and "-2000" through the
// other.
void run_cases(Build build, const std::vector<Case>& cases, bool through_entry) {
    for (const Case& c : cases) {
        // A new game for each case keeps changes from leaking into the next. It is built before
        // `change` runs, so a change may set handed.answer and have it survive.
        EntryGame game(build);
        c.change(game);
        EXPECT_EQ(through_entry ? game.entry() : game.walk(), c.expected) << c.name;
    }
}

// The checks on the evaluated club come before the person is looked at. A club that fails gives
// "lowest" or a refusal, and "value 7" shows that the walk was reached.
TEST_P(OracleEntry, ClubChecksBeforeTheWalk) {
    auto own_link = [](EntryGame& g, std::uint8_t type, bool target, bool owned = true) {
        // Replaces the club's empty link list by a single link. `target` chooses between the other
        // club and null, `owned` whether the link belongs to the evaluated club.
        const std::uint64_t link = kit::lay_out_club_link(
            g.writer, {.target = target ? g.other : 0, .owner = owned ? g.club : g.other, .type = type});
        kit::write_g1_club_links(g.writer, g.club, std::vector<std::uint64_t>{link});
    };
    run_cases(GetParam(),
              {
                  {"the walk's value", [](EntryGame&) {}, "value 7"},
                  {"a first team without a club of its own",
                   [](EntryGame& g) { g.writer.write_u8(g.team0 + 0x2f, 1); }, "lowest"},
                  {"a first team without a club", [](EntryGame& g) { g.writer.write_u64(g.team0 + 0x30, 0); },
                   "lowest"},
                  {"a first team of another club",
                   [](EntryGame& g) { g.writer.write_u64(g.team0 + 0x30, g.other); },
                   "TEAM+0x30 is not CLUB: the branch ports take o.club as SCORE's CLUB"},
                  {"no first team",
                   [](EntryGame& g) { kit::write_vector_bounds(g.writer, g.club + 0x18, 0x10, 0x10); },
                   "CLUB has no first team: 0x165dbe0 dereferences a null TEAM"},
                  {"a null first team",
                   [](EntryGame& g) {
                       // Here the list has one element and that element is null, unlike the case
                       // above, whose list is empty. Both must end in the same refusal.
                       const std::uint64_t teams = g.object(8);
                       kit::write_vector_bounds(g.writer, g.club + 0x18, teams, teams + 8);
                   },
                   "CLUB has no first team: 0x165dbe0 dereferences a null TEAM"},
                  {"a type-5 link with a null target ends the scan",
                   [&](EntryGame& g) { own_link(g, 5, false); }, "value 7"},
                  {"a type-5 link with a target", [&](EntryGame& g) { own_link(g, 5, true); },
                   "0x165dcc9: CLUB+0x118 link path (0x19441f0, SCORE @0x165e224) not ported"},
                  {"a type-20 link with a target", [&](EntryGame& g) { own_link(g, 20, true); },
                   "0x165dcc9: CLUB+0x118 link path (0x19441f0, SCORE @0x165e224) not ported"},
                  {"a link of another type", [&](EntryGame& g) { own_link(g, 9, true); }, "value 7"},
                  {"another club's link", [&](EntryGame& g) { own_link(g, 5, true, false); }, "value 7"},
                  {"a club that takes no part in links",
                   [&](EntryGame& g) {
                       // The link alone would lead to the refusal of the link path. Reaching the
                       // walk's value shows that the byte at +0x163 is what keeps the links from
                       // being followed.
                       own_link(g, 5, true);
                       g.writer.write_u8(g.club + 0x163, 0x10);
                   },
                   "value 7"},
                  {"a SCORE object of another class",
                   [](EntryGame& g) {
                       g.writer.write_u64(g.score_object, g.vtable({{0xd0, 0x3752ef0}}));
                   },
                   "G 0x581f370 vt+0xd0: not SCORE 0x3752ee0"},
                  {"a person without a nation", [](EntryGame& g) { g.writer.write_u64(g.p() + 0x48, 0); },
                   "value -2000"},
                  {"a contract held with the club of an unknown class",
                   [](EntryGame& g) {
                       // The contract is laid out first and its table replaced afterwards, because
                       // contract() writes its own table and would undo an earlier change.
                       g.contract({.own_club = true});
                       const std::uint64_t contract = g.peek_u64(g.p() + 0x88);
                       g.writer.write_u64(contract, g.vtable({{0x88, score_fixture::UNKNOWN_RVA}}));
                   },
                   "contract vt+0x88: untranscribed class"},
              },
              true);
}

// The caller's flags and mode do not reach the evaluator: the entry sets flags to 0 and mode to 4.
// The comparison of the whole context shows that the other fields, club_level among them, pass
// through unchanged.
TEST_P(OracleEntry, TheWalkRunsWithFlagsClearedInModeFour) {
    EntryGame game(GetParam());
    game.context.flags = 0x4;
    game.context.mode = 7;
    game.context.club_level = 3;
    EXPECT_EQ(game.entry(), "value 7");
    EvalContext expected = game.context;
    expected.flags = 0;
    expected.mode = 4;
    EXPECT_EQ(handed.context, expected);
}

// The result names the branch: "club 7" when the contract keeps the person at the other club,
// "person 7" when he counts as having none, and the L_375343a refusal when the evaluated club is
// his current one.
TEST_P(OracleEntry, TheCurrentClubFromTheContract) {
    const kit::G1StoredDate today{TODAY_DAY, TODAY_YEAR};
    // Must count from the day the default EntryGame uses, since the rows below build their games
    // without giving a date.
    auto ahead = [today](std::uint16_t days) { return days_after(today, days); };
    struct Row {
        const char* name;
        ContractSpec contract;
        std::uint16_t age;
        std::string expected;
    };
    // The rows stand at both sides of each limit. Clause 54 lets go from age 30 and up to 249 days
    // ahead; clause 63 needs no such age and reaches up to 41 days. In the row with both clauses
    // the date would satisfy clause 63, yet at 25 clause 54 fails and the club stays. With the
    // evaluated club, a clause within its limits changes nothing.
    const std::vector<Row> rows = {
        {"no clause", {}, 30, "club 7"},
        {"a contract of kind 2", {.kind = KIND_2_CONTRACT}, 30, "person 7"},
        {"a team without a club of its own", {.team_2f = 1}, 30, "person 7"},
        {"held with the evaluated club",
         {.own_club = true},
         25,
         "SCORE L_375343a (CLUB is the current club) not ported"},
        {"clause 54, 200 days ahead, at 30", {.clauses = {54}, .date = ahead(200)}, 30, "person 7"},
        {"clause 54, 200 days ahead, at 29", {.clauses = {54}, .date = ahead(200)}, 29, "club 7"},
        {"clause 54, 249 days ahead, at 31", {.clauses = {54}, .date = ahead(249)}, 31, "person 7"},
        {"clause 54, 250 days ahead, at 31", {.clauses = {54}, .date = ahead(250)}, 31, "club 7"},
        {"clause 54 of a kind that keeps the club",
         {.clauses = {54}, .c3 = 16, .date = ahead(200)},
         30,
         "club 7"},
        {"clause 54 with an unset date", {.clauses = {54}, .date = {1, 1900}}, 30, "club 7"},
        {"clause 54 on day 2 of 1900 at 30", {.clauses = {54}, .date = {2, 1900}}, 30, "person 7"},
        {"clause 54 on day 2 of 1900 at 29", {.clauses = {54}, .date = {2, 1900}}, 29, "club 7"},
        {"clause 54 on day 2 of 1900 with the evaluated club",
         {.own_club = true, .clauses = {54}, .date = {2, 1900}},
         30,
         "SCORE L_375343a (CLUB is the current club) not ported"},
        {"clause 54, 200 days ahead, with the evaluated club",
         {.own_club = true, .clauses = {54}, .date = ahead(200)},
         30,
         "SCORE L_375343a (CLUB is the current club) not ported"},
        {"clause 63, 41 days ahead", {.clauses = {63}, .date = ahead(41)}, 25, "person 7"},
        {"clause 63, 42 days ahead", {.clauses = {63}, .date = ahead(42)}, 25, "club 7"},
        {"clause 63 of a kind that keeps the club",
         {.clauses = {63}, .c3 = 2, .date = ahead(41)},
         25,
         "club 7"},
        {"clause 63 on day 2 of 1900", {.clauses = {63}, .date = {2, 1900}}, 25, "person 7"},
        {"clause 63 with an unset date", {.clauses = {63}, .date = {1, 1900}}, 25, "club 7"},
        {"clause 54 decides before clause 63", {.clauses = {63, 54}, .date = ahead(41)}, 25, "club 7"},
        {"another clause", {.clauses = {55}, .date = ahead(1)}, 30, "club 7"},
    };
    for (const Row& row : rows) {
        EntryGame game(GetParam());
        game.contract(row.contract);
        game.age(row.age);
        EXPECT_EQ(game.walk(), row.expected) << row.name;
    }
}

// Both parts use clause 63, whose limit is 41 days, on the last day of a leap year, where the
// length taken for a year decides the result.
TEST_P(OracleEntry, AContractDatedAYearOnCountsTheYearsBetween) {
    // On day 366 of 2028 a contract dated a year on lies on day 365 of 2029: 364 days ahead, so the club
    // stays; a contract stored 41 days ahead across the new year lets the person go.
    const kit::G1StoredDate today{366, 2028};
    // The stored date is unset, so without the byte 8 at +0x2b the club would stay for that
    // reason. The count expected here is 365 + 365 - 366 = 364, well past the limit.
    EntryGame year_on(GetParam(), kit::PersonClass::A, today);
    year_on.contract({.clauses = {63}, .date = {1, 1900}, .byte_2b = 8});
    EXPECT_EQ(year_on.walk(), "club 7");

    EntryGame across(GetParam(), kit::PersonClass::A, today);
    // Counted with a year of 365 days, 42 + 365 - 366 gives 41 and the person goes. A year of 366
    // days would give 42, one past the limit, and the club would stay.
    across.contract({.clauses = {63}, .date = {42, 2029}});
    EXPECT_EQ(across.walk(), "person 7");
}

// The order of what stops the walk before an evaluator runs: an answer without "person" or "club"
// in front was decided by these checks alone.
TEST_P(OracleEntry, PersonChecks) {
    run_cases(
        GetParam(),
        {
            {"a null person", [](EntryGame& g) { g.context.person = 0; }, "-2000"},
            {"a null club", [](EntryGame& g) { g.context.club = 0; }, "-2000"},
            {"a person without a nation", [](EntryGame& g) { g.writer.write_u64(g.p() + 0x48, 0); }, "-2000"},
            {"a ruled-out person", [](EntryGame& g) { g.sub_byte(0x22, 4); }, "-100000"},
            {"the ruled-out bit, unread under flag bit 2",
             [](EntryGame& g) {
                 // The bit that gives -100000 in the case above stays set, so "person 7" can come
                 // about only because flag bit 2 skips the check.
                 g.sub_byte(0x22, 4);
                 g.context.flags = 4;
             },
             "person 7"},
            {"a person check object of another class",
             [](EntryGame& g) {
                 g.writer.write_u64(g.checker, g.vtable({{0xc8, 0x253beb0}}));
             },
             "G 0x581f938 vt+0xc8: untranscribed"},
            {"a protected person", [](EntryGame& g) { g.sub_byte(0x20, 1); },
             "0x253bea0 → 0x2f21a80: protected wall 0x12531c40"},
            {"a reject date",
             [](EntryGame& g) {
                 // One day after the unset date is enough to count as a set date and to lead to
                 // the reject path.
                 g.reject_date({2, 1900});
             },
             "SCORE 0x375323c: the date + 89 days reject path not ported"},
            {"the unset date with flag bits in its day word",
             [](EntryGame& g) {
                 // 0x201 is day 1 with bit 9 set as well. The walk must look at the day without
                 // the higher bits, or it would take this for a set date and refuse.
                 g.reject_date({0x201, 1900});
             },
             "person 7"},
            {"an id reference of the release check",
             [](EntryGame& g) {
                 // Puts a one-element array behind the pointer at P + 0x90, written here as 0x128
                 // - 0x98. Its element has an unknown routine in slot 0x90, and the refusal shows
                 // that the release check follows the reference and asks for its class.
                 const std::uint64_t slots = g.object(8);
                 g.writer.write_u64(slots, g.kind_object(0x90, score_fixture::UNKNOWN_RVA));
                 g.writer.write_u64(g.p() + 0x128 - 0x98, slots);
             },
             "0x1964390: contract vt+0x90 untranscribed class"},
        },
        false);
}

// Which entry of the jump table a mode takes, and what becomes of an evaluator's answer: a number
// below -100000 is raised to that floor, while a refusal passes through as it is.
TEST_P(OracleEntry, ModeDispatch) {
    // The nearest modes on either side of the valid range 1 to 17. Both must be turned away before
    // the table is read.
    for (std::uint8_t mode : std::initializer_list<std::uint8_t>{0, 18}) {
        EntryGame game(GetParam());
        game.context.mode = mode;
        EXPECT_EQ(game.walk(), "-2000") << int{mode};
        // The index is mode - 1 in 8 bits: mode 0 wraps to 255 and mode 18 gives 17, one past the
        // last entry. A read at either place would mean that the range check came too late.
        EXPECT_FALSE(game.read_at(MODULE + game.rvas(MODE_TABLE) + 4 * std::uint64_t{std::uint8_t(mode - 1)}))
            << int{mode};
        // The first entry must stay unread too, so an invalid mode is not quietly treated as mode
        // 1.
        EXPECT_FALSE(game.read_at(MODULE + game.rvas(MODE_TABLE))) << int{mode};
    }
    run_cases(
        GetParam(),
        {
            {"mode 2: the early case", [](EntryGame& g) { g.context.mode = 2; }, "-2000"},
            {"mode 3: a case not ported", [](EntryGame& g) { g.context.mode = 3; },
             "SCORE mode dispatch target not ported (only MODE 4/7)"},
            {"mode 17: the last case", [](EntryGame& g) { g.context.mode = 17; }, "person 7"},
            {"an answer below the floor", [](EntryGame&) { handed.answer = -250'000; }, "person -100000"},
            {"an answer just above it", [](EntryGame&) { handed.answer = -99'999; }, "person -99999"},
            {"the club evaluator's answer",
             [](EntryGame& g) {
                 // A default contract lies with the other club, which sends the walk to the club
                 // evaluator. This shows that the floor holds for both evaluators, here with
                 // -100001, one below it.
                 g.contract({});
                 handed.answer = -100'001;
             },
             "club -100000"},
            {"an evaluator's refusal", [](EntryGame&) { handed.answer = refuse("club evaluator stopped"); },
             "person club evaluator stopped"},
            {"the evaluated club as the current club under flag bit 2",
             [](EntryGame& g) {
                 // Flag bit 2 takes the walk past the refusal that this contract meets with flags
                 // clear, so it gets as far as the hand-over and refuses there with a different
                 // text.
                 g.contract({.own_club = true});
                 g.context.flags = 4;
             },
             "SCORE 0x3753d00 → 0x3755270 (current club = CLUB) not ported"},
        },
        false);
}

// A row of kind 4 and type 11 or 12 that leads to a target of type 5 or 20 answers 100000 before
// an evaluator is reached. Each further case takes away one condition, and "person 7" shows that
// the rows then had no say.
TEST_P(OracleEntry, LeagueRows) {
    auto league_row = [](EntryGame& g, std::uint8_t type, std::uint8_t kind, std::uint8_t target_type) {
        g.league();
        const std::uint64_t rows = g.rows(2);
        // The row goes into the second place, behind a zeroed one, so the scan has to step over a
        // row that does not match.
        g.row(rows + 16, g.row_target(1, target_type), kind, type);
    };
    run_cases(
        GetParam(),
        {
            {"a type-11 row to a type-5 target", [&](EntryGame& g) { league_row(g, 11, 4, 5); }, "100000"},
            {"a type-12 row to a type-20 target", [&](EntryGame& g) { league_row(g, 12, 4, 20); }, "100000"},
            {"a row to a type-8 target", [&](EntryGame& g) { league_row(g, 11, 4, 8); }, "person 7"},
            {"a row of another type", [&](EntryGame& g) { league_row(g, 13, 4, 5); }, "person 7"},
            {"a row of another kind", [&](EntryGame& g) { league_row(g, 11, 3, 5); },
             "SCORE 0x3753587: null row target dereferenced"},
            {"a row without a target",
             [&](EntryGame& g) {
                 g.league();
                 g.row(g.rows(1), 0, 4, 11);
             },
             "SCORE 0x3753587: null row target dereferenced"},
            {"rows without the +0x4b mark",
             [&](EntryGame& g) {
                 g.league();
                 const std::uint64_t rows = g.rows(1, 0);
                 g.row(rows, g.row_target(1, 5), 4, 11);
             },
             "person 7"},
            {"a season switch off",
             [&](EntryGame& g) {
                 league_row(g, 11, 4, 5);
                 // Has to follow league_row, which switches the season on through league().
                 g.global_u8(0x581c353, 0);
             },
             "person 7"},
            {"the date mode of a running season",
             [&](EntryGame& g) {
                 league_row(g, 11, 4, 5);
                 g.global_u8(0x581c351, 2);
             },
             "person 7"},
            {"a competition entry standing below 0",
             [&](EntryGame& g) {
                 league_row(g, 11, 4, 5);
                 // The second call gives the team a new competition whose entry stands at -1; the
                 // rows laid out before stay as they are.
                 g.league(-1);
             },
             "person 7"},
            {"a cup competition",
             [&](EntryGame& g) {
                 league_row(g, 11, 4, 5);
                 g.writer.write_u64(g.team0 + 0x50, kit::lay_out_g1_competition(g.writer, {.id = 41}));
             },
             "person 7"},
            {"the league through +0x58",
             [&](EntryGame& g) {
                 league_row(g, 11, 4, 5);
                 // Picks up the league before +0x50 is overwritten, then moves it to +0x58 behind
                 // a competition of another id. The answer stays 100000, so the second place is
                 // searched too.
                 const std::uint64_t league = g.peek_u64(g.team0 + 0x50);
                 g.writer.write_u64(g.team0 + 0x58, league);
                 g.writer.write_u64(g.team0 + 0x50, kit::lay_out_g1_competition(g.writer, {.id = 41}));
             },
             "100000"},
            {"rows of an odd length",
             [&](EntryGame& g) {
                 league_row(g, 11, 4, 5);
                 const std::uint64_t record = g.peek_u64(g.p() + 0x58);
                 const std::uint64_t begin = g.peek_u64(record);
                 // 24 bytes are one and a half rows. A length that is no multiple of 16 is refused
                 // instead of being rounded down.
                 kit::write_vector_bounds(g.writer, record, begin, begin + 24);
             },
             "person rows bounds"},
        },
        false);
}

// The person's rows are the player part's rows too: with flag bit 2 clear the player part's check, which
// takes at most 100,000 rows, meets them first.
TEST_P(OracleEntry, RowsAtTheirLimits) {
    struct Row {
        const char* name;
        bool league;
        std::uint16_t flags;
        std::uint64_t count;
        std::string expected;
    };
    // The flags choose the check that sees the rows first: 0 lets the player part's check meet
    // them, 4 skips it. Without the league the later scan is alone, and its limit lies one higher:
    // 100,001 rows pass and 100,002 are refused.
    const std::vector<Row> rows = {
        {"the player part's check takes 100,000 rows", true, 0, 100'000, "person 7"},
        {"and refuses 100,001", true, 0, 100'001, "0x3754220 rows bounds"},
        {"the league check takes 100,000 rows", true, 4, 100'000, "person 7"},
        {"and refuses 100,001", true, 4, 100'001, "person rows bounds"},
        {"the person rows scan takes 100,001 rows", false, 4, 100'001, "person 7"},
        {"and refuses at row index 100,001", false, 4, 100'002, "person rows bounds"},
    };
    for (const Row& row : rows) {
        EntryGame game(GetParam());
        if (row.league) game.league();
        game.rows(row.count);
        game.context.flags = row.flags;
        EXPECT_EQ(game.walk(), row.expected) << row.name;
    }
}

// The first row of type 126 decides by whether its target's id is that of the evaluated club, 5.
// The rows after it are not consulted.
TEST_P(OracleEntry, PersonRowsNamingTheClub) {
    auto club_row = [](EntryGame& g, std::uint32_t id, std::uint8_t kind) {
        const std::uint64_t rows = g.rows(3);
        // A row of type 125 in front, naming the other club, must be passed over because of its
        // type.
        g.row(rows, g.row_target(6, 0), 1, 125);
        g.row(rows + 16, g.row_target(id, 0), kind, 126);
        // This later row does name the evaluated club. With id 6 in the second row the result is
        // still "person 7", which shows that the scan stopped at the first type-126 row.
        g.row(rows + 32, g.row_target(5, 0), 1, 126);
    };
    run_cases(
        GetParam(),
        {
            {"the first type-126 row names the club", [&](EntryGame& g) { club_row(g, 5, 1); }, "100000"},
            {"the first type-126 row names another club", [&](EntryGame& g) { club_row(g, 6, 1); },
             "person 7"},
            {"a type-126 row of another kind", [&](EntryGame& g) { club_row(g, 5, 2); },
             "SCORE 0x3753612: null row target dereferenced"},
            {"a type-126 row without a target", [&](EntryGame& g) { g.row(g.rows(1), 0, 1, 126); },
             "SCORE 0x3753612: null row target dereferenced"},
        },
        false);
}

// Bit 0 of the byte at +0x3fc on the first team's human manager gives 100000. The value 2 sets a
// neighbouring bit and must not count.
TEST_P(OracleEntry, HumanManagerOfTheFirstTeam) {
    // `slot_698` is the routine by which the manager's class is told. One that is not known gives
    // a refusal, even with the bit set.
    auto manager = [](EntryGame& g, std::uint64_t slot_698, std::uint8_t byte_3fc) {
        const kit::G1Manager laid = kit::lay_out_g1_manager(g.writer, MODULE, g.rvas, {.slot_698 = slot_698});
        g.writer.write_u8(laid.human + 0x3fc, byte_3fc);
        g.writer.write_u64(g.team0 + 0x80, laid.manager);
    };
    run_cases(GetParam(),
              {
                  {"a human manager with bit 0 of +0x3fc", [&](EntryGame& g) { manager(g, 0xf706a0, 1); },
                   "100000"},
                  {"a human manager without it", [&](EntryGame& g) { manager(g, 0xf706a0, 2); }, "person 7"},
                  {"a manager of another class", [&](EntryGame& g) { manager(g, 0x5ff810, 1); },
                   "manager vt+0x698: untranscribed class"},
                  {"the evaluated club as the current club under flag bit 2",
                   [&](EntryGame& g) {
                       // The bit is clear so that the manager does not settle the answer, and the
                       // walk goes on to find the evaluated club as the current one.
                       manager(g, 0xf706a0, 0);
                       g.contract({.own_club = true});
                       g.context.flags = 4;
                   },
                   "SCORE 0x37536a1 (CLUB is the current club) not ported"},
              },
              false);
}

// Calls player_part_rows_check directly, so the texts carry no evaluator's name. A type-112 row
// with a level above 0 matters when the first team has both a club and a competition; otherwise
// the check answers 0.
TEST_P(OracleEntry, PlayerPartRows) {
    struct Row {
        const char* name;
        std::function<void(EntryGame&)> change;
        std::string expected;
    };
    auto level_row = [](EntryGame& g, std::uint8_t level) {
        const std::uint64_t rows = g.rows(2);
        // A type-111 row with level 1 stands first. In the case of level 0 the answer is 0, so a
        // level on a row of another type does not count.
        g.row(rows, 0, 0, 111, 1);
        g.row(rows + 16, 0, 0, 112, level);
    };
    const std::vector<Row> rows = {
        {"no rows", [](EntryGame&) {}, "0"},
        {"a type-112 row of level 0", [&](EntryGame& g) { level_row(g, 0); }, "0"},
        {"a type-112 row, a first team without a competition", [&](EntryGame& g) { level_row(g, 3); }, "0"},
        {"a type-112 row, a first team in a competition",
         [&](EntryGame& g) {
             level_row(g, 3);
             // A plain object is enough here: the refusal comes from there being a competition,
             // before anything about it has to be right.
             g.writer.write_u64(g.team0 + 0x50, g.object(0x20));
         },
         "0x3754220: 0xfa37c0 nationality and level table 0x5046674 (a 0x70 row) not ported"},
        {"a type-112 row, a first team without a club",
         [&](EntryGame& g) {
             level_row(g, 3);
             g.writer.write_u64(g.team0 + 0x50, g.object(0x20));
             g.writer.write_u64(g.team0 + 0x30, 0);
         },
         "0"},
        {"rows of more than 1,600,000 bytes",
         [](EntryGame& g) {
             // Just the bounds are written and no rows are laid out behind them. 1,600,016 bytes
             // are 100,001 rows, one more than allowed, and the refusal has to come from the
             // bounds alone.
             const std::uint64_t record = g.object(0x20);
             kit::write_vector_bounds(g.writer, record, 0x1000, 0x1000 + 1'600'016);
             g.writer.write_u64(g.p() + 0x58, record);
         },
         "0x3754220 rows bounds"},
        {"a person of another class",
         [](EntryGame& g) {
             g.writer.write_u64(g.person.sub_object, g.vtable({{0x670, 0x166cb10}}));
         },
         "person vt+0x670: untranscribed class"},
    };
    for (const Row& row : rows) {
        // The person is laid out in two ways, and the check must find his rows and give the same
        // answer in both. The name in the failure message tells which layout was in use.
        for (kit::PersonClass layout : {kit::PersonClass::A, kit::PersonClass::B}) {
            EntryGame game(GetParam(), layout);
            row.change(game);
            EXPECT_EQ(outcome(player_part_rows_check(game.memory, game.context)), row.expected)
                << row.name << (layout == kit::PersonClass::A ? " (A)" : " (B)");
        }
    }
}

// The stand-in for SCORE at the module's SCORE routine, with the module the interpreter's set-up reads.
std::shared_ptr<recruit27::RunConfig> armed_config(EntryGame& game) {
    const testkit::AssembledRoutine& standin = testkit::assembled_routine("score_standin");
    armed_module::lay_out_armed_module(game.memory, MODULE);
    game.memory.write(MODULE + game.rvas(SCORE_ROUTINE_RVA), standin.bytes);
    recruit27::ImageFacts facts;
    facts.main_thread_id_rva = armed_module::MAIN_THREAD_RVA;
    facts.tls_index_rva = armed_module::TLS_INDEX_RVA;
    facts.tls_word_rva = armed_module::TLS_WORD_RVA;
    // The same per-build place the bytes were written to above; if the two differed, the
    // interpreter would start somewhere else.
    facts.score_rva = static_cast<std::uint32_t>(game.rvas(SCORE_ROUTINE_RVA));
    // The memory outlives every configuration of the test.
    std::shared_ptr<const reader::MemorySource> memory(std::shared_ptr<void>{}, &game.memory);
    auto made = recruit27::recruit_image_setup(memory, {"game_plugin.dll", MODULE, armed_module::MODULE_SIZE},
                                               std::make_shared<const recruit27::ImageFacts>(facts));
    EXPECT_TRUE(made) << made.error();
    return std::make_shared<recruit27::RunConfig>(*made);
}

// What the stand-in answers for the walk's context: the SCORE object's first dword, the person's, the
// club's second, and a thousand times the mode the walk runs in.
std::string standin_value(EntryGame& game) {
    const std::uint32_t object_word = game.peek_u32(game.score_object);
    const std::uint32_t person_word = game.peek_u32(game.person.person);
    const std::uint32_t club_word = game.peek_u32(game.club + 4);
    // The 4000 is mode 4 times a thousand. The sum is taken in unsigned 32 bits, where it may
    // wrap, and is then read as a signed number.
    return "value " + std::to_string(static_cast<std::int32_t>(object_word + person_word + club_word + 4000));
}

// A refusal by an evaluator makes the entry ask the interpreter, with one exception: the oracle's
// unknown point has to reach the driver untouched, armed or not. A value is passed on without
// asking.
TEST_P(OracleEntry, TheInterpreterAnswersForOtherRefusals) {
    struct Row {
        const char* name;
        Ported<std::int32_t> walked;
        // Whether an interpreter is in force during the call. Without one, the evaluator's own
        // refusal remains the answer.
        bool armed;
        std::string expected; // "standin" for the stand-in's value
    };
    // The text cut to 47 characters lacks just the closing parenthesis of the unknown point's. It
    // must be treated as another refusal, so comparing the beginning of the text would not do.
    const std::vector<Row> rows = {
        {"the unknown point, unarmed", refuse(oracle::ORACLE_UNKNOWN_POINT), false,
         "oracle: unknown point (enumerated by the driver)"},
        {"the unknown point, armed", refuse(oracle::ORACLE_UNKNOWN_POINT), true,
         "oracle: unknown point (enumerated by the driver)"},
        {"another refusal, unarmed", refuse("club evaluator stopped"), false, "club evaluator stopped"},
        {"another refusal, armed", refuse("club evaluator stopped"), true, "standin"},
        {"a text that begins like the point's",
         refuse(Refusal::lasting(oracle::ORACLE_UNKNOWN_POINT.text().substr(0, 47))), false,
         "oracle: unknown point (enumerated by the driver"},
        {"a value, armed", 12, true, "value 12"},
    };
    for (const Row& row : rows) {
        EntryGame game(GetParam());
        // Made for the unarmed rows as well, so the memory is the same in both cases and the armed
        // interpreter is the one difference.
        std::shared_ptr<recruit27::RunConfig> config = armed_config(game);
        // Armed for the rest of this pass of the loop. Being declared after the game and the
        // configuration, it is destroyed before them.
        std::optional<interp::ScopedGate1Interpreter> armed;
        if (row.armed) armed.emplace(config);
        handed.answer = row.walked;
        const std::string expected = row.expected == "standin" ? standin_value(game) : row.expected;
        // Drops the reads made while setting up and computing the expectation, so the count below
        // covers the entry alone.
        game.memory.clear_read_log();
        EXPECT_EQ(game.entry(), expected) << row.name;
        // The SCORE object's table is read for the class check, and once more only when the interpreter is
        // asked.
        const bool asked = row.expected == "standin" || row.expected == "club evaluator stopped" ||
                           row.expected == "oracle: unknown point (enumerated by the driver";
        // Asking shows as a second read even in the unarmed rows, where the interpreter is
        // consulted but gives no answer.
        EXPECT_EQ(game.reads_of(game.score_object), asked ? 2U : 1U) << row.name;
    }
}

// Once the interpreter runs and fails to answer, its own refusal replaces the evaluator's, which
// would otherwise have been "club evaluator stopped".
TEST_P(OracleEntry, TheInterpretersRefusalIsTheAnswer) {
    EntryGame game(GetParam());
    // The club's first byte stops the stand-in on a path that does not return.
    game.writer.write_u8(game.club, 2);
    interp::ScopedGate1Interpreter armed(armed_config(game));
    handed.answer = refuse("club evaluator stopped");
    EXPECT_EQ(game.entry(), interp::INTERPRETED_SCORE_NO_ANSWER.text());
}

// A person evaluator that meets one unknown point of two options.
Ported<std::int32_t> choosing_person(const reader::MemorySource&, const EvalContext&) {
    const std::uint64_t candidates[] = {2, 3};
    const std::uint64_t chosen = TRY(oracle::oracle_choose_with_key(candidates));
    return static_cast<std::int32_t>(chosen) * 1000;
}
constexpr WalkEvaluators CHOOSING{choosing_person, club_stub};

// The enumeration runs the entry once for each option of the unknown point. For that, the point's
// refusal must pass through the walk and the entry without the interpreter being asked.
TEST_P(OracleEntry, TheOracleEnumeratesThroughTheEntry) {
    EntryGame game(GetParam());
    const auto paths =
        oracle::oracle_enumerate([&] { return club_teams_links_with(game.memory, game.context, CHOOSING); });
    ASSERT_EQ(paths.size(), 2U);
    // The prefix lists the index of the option taken at each point, not the candidate itself:
    // index 0 is candidate 2 and so 2000, index 1 is candidate 3 and so 3000.
    EXPECT_EQ(paths[0].prefix, std::vector<std::uint32_t>{0});
    EXPECT_EQ(paths[0].outcome, ScoreOutcome::of(2000));
    EXPECT_EQ(paths[1].prefix, std::vector<std::uint32_t>{1});
    EXPECT_EQ(paths[1].outcome, ScoreOutcome::of(3000));
    // Outside an enumeration the point's refusal is another refusal: the interpreter is asked, and when it
    // does not run the refusal stands.
    EXPECT_EQ(game.entry(CHOOSING), oracle::ORACLE_OUTSIDE_ENUMERATION.text());
}

// Guards against an operation left null in the table, which would otherwise show when it is first
// called.
TEST(ClubEvalOps, EveryEntryIsFilled) {
    const ClubEvalOps ops = club_eval_ops();
    const bool filled[] = {
        ops.club_links_entry != nullptr,
        ops.club_cur_teams_check != nullptr,
        ops.club_cur_competition_check != nullptr,
        ops.contract_ring_score != nullptr,
        ops.walk_club_teams_objectives != nullptr,
        ops.walk_person_links_nation != nullptr,
        ops.person_c262 != nullptr,
        ops.contract_ring_penalty != nullptr,
        ops.contract_bonus_entry != nullptr,
        ops.club_nation_state != nullptr,
        ops.eval_person_team_competition != nullptr,
        ops.person_links_relations != nullptr,
        ops.cur_club_bonus_entry != nullptr,
        ops.rules_entry != nullptr,
        ops.manager_flag_check != nullptr,
        ops.youth_age_term != nullptr,
        ops.person_list_entry_check != nullptr,
        ops.jump_table_target != nullptr,
        ops.candidate_offer_path != nullptr,
        ops.contract_inputs_bonus_entry != nullptr,
    };
    // Ties the list above to the table: its 20 checks must match a structure of 20 pointers.
    // Adding a slot without a check stops the build here instead of leaving the slot untested.
    static_assert(sizeof(ClubEvalOps) == sizeof(filled) * sizeof(void*), "one check per slot");
    // A failure prints the position in the list above, counted from 0, so 6 stands for
    // person_c262.
    for (std::size_t slot = 0; slot < std::size(filled); ++slot)
        EXPECT_TRUE(filled[slot]) << slot;
}

} // namespace
} // namespace tessary::interest27::native::oracle_entry_test
