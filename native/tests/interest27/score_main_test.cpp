/*
 * Checks score_main, which walks down from level 10, compares the rater's judgement with the
 * club's value for each level and answers the first level that is reached, or 1 when none is.
 * ScoreGame writes a person, team, club and global tables into synthetic memory, and FakeSlots
 * stands in for three routines of the rater table and logs what is asked of them. outcome turns a
 * value or a refusal into text, so one comparison covers both. Memory has to be complete before
 * the routine under test runs, and a read log is cleared just before the call whose reads are
 * counted. The later tests call the small routines and the production table directly.
 */
#include "interest27/native/score_main.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_ops.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::score_main_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::BUILDS;

// Addresses handed to the routines are absolute: MODULE plus a build's RVA for globals and code,
// HEAP and above for laid-out objects. Null and the default rater 0x1000 lie below both.
constexpr std::uint64_t MODULE = 0x140000000;
constexpr std::uint64_t HEAP = 0x200000000;
// The current date in every ScoreInput. Ages are counted against it, so a change here must keep
// the birthday in ScoreGame::person earlier in the year.
constexpr std::uint16_t TODAY_DAY = 100;
constexpr std::uint16_t TODAY_YEAR = 2026;

// These are the reference build's RVAs. They pass through rvas() before use, which gives the place
// in the build under test; adding one to MODULE directly would be right for the reference build
// only.
constexpr std::uint64_t GUARD_DATE_RVA = 0x4bff83c;
constexpr std::uint64_t SHARE_TABLE_RVA = 0x580ec28;
constexpr std::uint64_t SHARE_BASE_RVA = 0x4bff6f4;
constexpr std::uint64_t SHARE_FLOOR_RVA = 0x4d8e5d8;
constexpr std::uint64_t SHARE_BLEND_RVA = 0x4c074f4;

// Pointers come out in decimal here, so tests compare them with std::to_string of the address. The
// optional needs its own branch because std::to_string has no overload for it; small integers and
// bool are promoted to int and print as numbers.
template <class T> std::string outcome(const Ported<T>& result) {
    if (!result) return std::string(result.error().text());
    if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
        return *result ? std::to_string(**result) : "none";
    } else {
        return std::to_string(*result);
    }
}

// Slots 2 to 4 of the rater table as fakes: one mode hint, one judgement per mode, one club value per level.
// What the loop asks of them is logged in order.
struct FakeSlots {
    // Tests fill these members with designated initializers, which C++20 accepts only in
    // declaration order, so moving a member breaks the tests that name it.
    std::uint8_t hint = 1;
    std::int32_t judgement = 0;
    // Overrides judgement for the modes it lists; a mode missing here falls back to the common
    // value. value_by_level does the same for value.
    std::map<std::uint8_t, std::int32_t> judgement_by_mode;
    std::int32_t value = 0;
    std::map<std::uint8_t, std::int32_t> value_by_level;
    std::vector<std::string> calls;

    // The lambdas keep a pointer to this object, so the FakeSlots must outlive the table it hands
    // out. The log is not reset between runs: two score_main calls on one object append to the
    // same list.
    RaterOps ops() {
        // Starting from the production table leaves the unreplaced slots real, so a test can tell
        // from their refusal texts that score_main reached them.
        RaterOps table = production_rater_ops();
        table.rater_mode_hint = [this](const reader::MemorySource&, std::uint64_t,
                                       std::uint64_t) -> Ported<std::uint8_t> {
            calls.push_back("hint");
            return hint;
        };
        table.rater_modes = [this](const reader::MemorySource&, std::uint64_t, std::uint16_t, std::uint16_t,
                                   const ModeRequest& request, const RaterOps&) -> Ported<std::int32_t> {
            // Logged before the lookup and with the requested mode, so the log shows which mode
            // was chosen even where all modes give the same judgement.
            calls.push_back("mode " + std::to_string(request.mode));
            auto found = judgement_by_mode.find(request.mode);
            return found == judgement_by_mode.end() ? judgement : found->second;
        };
        table.club_level_stamp = [this](const reader::MemorySource&, std::uint64_t, std::uint64_t,
                                        std::uint64_t, std::uint8_t level) -> Ported<std::int32_t> {
            calls.push_back("level " + std::to_string(level));
            auto found = value_by_level.find(level);
            // This is the raw club value; any scaling by the share factor happens afterwards in
            // score_main.
            return found == value_by_level.end() ? value : found->second;
        };
        return table;
    }
};

// The memory writer takes integers, so a float global is written by its bit pattern. A numeric
// cast would store 0 for 0.5.
std::uint32_t float_bits(float value) {
    return std::bit_cast<std::uint32_t>(value);
}

// A person, his team and its club laid out for one build; the switches of the continental test off.
class ScoreGame : public gate1_fixture::Gate1Memory {
public:
    explicit ScoreGame(Build build = Build::Reference) : Gate1Memory(build, HEAP, 0x40000) {
        // The date is two 16-bit halves, the day first and the year two bytes later: day 1 of
        // 1900.
        writer.write_u16(MODULE + rvas(GUARD_DATE_RVA), 1);
        writer.write_u16(MODULE + rvas(GUARD_DATE_RVA) + 2, 1900);
        club = lay_out_object(writer, 0x200);
        team = lay_out_g1_team(writer, {.club = club});
        // With both switches at 0 the continental slot is not asked, which matters because its
        // production stub refuses. Tests of that path set the switches again after construction.
        write_global_u8(writer, MODULE, rvas, 0x581c353, 0);
        write_global_u8(writer, MODULE, rvas, 0x581c351, 0);
        write_share_table(0.5F, 0.25F, 0.5F, {});
    }

    // Day 50 is before TODAY_DAY 100, so the birthday has passed and the age is the plain
    // difference of years: age 21 gives birth year 2005, age 22 gives 2004.
    G1Person person(std::uint8_t age, std::uint8_t byte_19 = 0, std::uint64_t contract = 0) {
        return lay_out_g1_person(writer, MODULE, rvas,
                                 {.byte_19 = byte_19,
                                  .birth_day = 50,
                                  .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - age),
                                  .contract = contract});
    }

    // A contract of the club contract class at `contract_team`, whose state comes from slot 0xd0's class.
    std::uint64_t contract(std::uint64_t contract_team, std::uint64_t state_rva, std::uint8_t state = 0,
                           std::uint64_t kind_rva = 0x319a50) {
        // The class of a contract is recognised by the function in its table, so kind_rva and
        // state_rva choose classes, and an RVA the routines don't know makes them refuse.
        const std::uint64_t table =
            lay_out_vtable(writer, MODULE, rvas, {{0x88, kind_rva}, {0xd0, state_rva}});
        const std::uint64_t object = lay_out_object(writer, 0xd0, table);
        // Both team fields get the same team, so the contract is consistent whichever of them is
        // followed.
        writer.write_u64(object + 0x10, contract_team);
        writer.write_u64(object + 0x18, contract_team);
        // Whether this byte counts depends on the class in slot 0xd0: with 0x319ab0 a 3 here
        // changes the result, with 0x319cd0 it does not.
        writer.write_u8(object + 0xc3, state);
        return object;
    }

    // The unpacked form of a 12-byte table entry: id at 0, value at 4, flag at 8. The last three
    // bytes are not written.
    struct ShareEntry {
        std::uint32_t id;
        std::int32_t value;
        std::uint8_t flag;
    };

    // May be called again after the constructor: it lays out a fresh table and points the global
    // at it, leaving the earlier one unused on the heap. The default total of 100 makes entry
    // values read as percentages, so 80 is a share of 0.8.
    void write_share_table(float base, float floor, float blend, const std::vector<ShareEntry>& entries,
                           std::int32_t total = 100) {
        writer.write_u32(MODULE + rvas(SHARE_BASE_RVA), float_bits(base));
        writer.write_u32(MODULE + rvas(SHARE_FLOOR_RVA), float_bits(floor));
        writer.write_u32(MODULE + rvas(SHARE_BLEND_RVA), float_bits(blend));
        const std::uint64_t table = lay_out_object(writer, 0x6b0);
        // The spare 12 bytes keep the allocation non-empty when there are no entries, so begin is
        // a real address and an empty table has equal bounds.
        const std::uint64_t begin = writer.allocate(12 * entries.size() + 12);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            writer.write_u32(begin + 12 * i, entries[i].id);
            writer.write_u32(begin + 12 * i + 4, static_cast<std::uint32_t>(entries[i].value));
            writer.write_u8(begin + 12 * i + 8, entries[i].flag);
        }
        write_vector_bounds(writer, table + 0x690, begin, begin + 12 * entries.size());
        writer.write_u32(table + 0x6a8, static_cast<std::uint32_t>(total));
        write_global_u64(writer, MODULE, rvas, SHARE_TABLE_RVA, table);
        // Kept so that a test can damage the bounds of the table currently in use.
        share_table = table;
    }

    // A competition with its nation table and the entry at index 0, whose bit 7 at +0x566 is `national`.
    std::uint64_t competition(std::uint32_t id, std::int16_t reputation = 0, bool national = false) {
        const std::uint64_t entry = lay_out_object(writer, 0x600);
        // 0x7f sets every bit except bit 7, so a routine that tests the whole byte or a wrong bit
        // would take the other competition for a national one.
        writer.write_u8(entry + 0x566, national ? 0x80 : 0x7f);
        const std::uint64_t nations = lay_out_object(writer, 0x200);
        writer.write_u64(nations + 0x108, entry);
        const std::uint64_t object = lay_out_object(writer, 0x200, 0, id);
        writer.write_u64(object + 0x60, nations);
        writer.write_u16(object + 0x188, static_cast<std::uint16_t>(reputation));
        return object;
    }

    // The fakes ignore the rater's address, so 0x1000 only has to be non-null; the production
    // slots refuse it. non_club_team is left at its default and set by the test that needs it.
    ScoreInput input(std::uint64_t person, std::uint64_t rater = 0x1000) const {
        return {.person = person,
                .team = team,
                .club = club,
                .rater = rater,
                .module_base = MODULE,
                .day = TODAY_DAY,
                .year = TODAY_YEAR};
    }

    std::uint64_t club = 0;
    std::uint64_t team = 0;
    std::uint64_t share_table = 0;
};

// ---- The level loop with fake slots ----

TEST(ScoreMain, AgeDecidesWhetherLevelsFiveAndSixCountAsFour) {
    // Level 6 is the only one whose value, 500, the judgement of 600 reaches. At 21 the answer is
    // 4 although level 4 itself would ask 1000, so the 4 can only come from level 6 being lowered;
    // at 22 it stays 6.
    for (Build build : BUILDS) {
        for (auto [age, expected] : {std::pair{21, 4}, std::pair{22, 6}}) {
            ScoreGame game(build);
            FakeSlots slots{.judgement = 600, .value = 1000, .value_by_level = {{6, 500}}};
            const G1Person person = game.person(static_cast<std::uint8_t>(age));
            EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person), slots.ops())),
                      std::to_string(expected))
                << "age " << age;
        }
    }
}

// A judgement of 0 stays below the value of 1 at every level, so the walk runs to its end. For a
// person of 22 that end is level 5, and the answer is 1.
TEST(ScoreMain, OlderPersonsNeverStopAtLevelsThreeAndFour) {
    ScoreGame game;
    FakeSlots slots{.judgement = 0, .value = 1};
    const G1Person person = game.person(22);
    EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person), slots.ops())), "1");
    EXPECT_EQ(slots.calls.back(), "level 5");
}

// Levels 3 and 4 are for persons of 21 and younger here, so in state 3 a person of 22 has no level
// left and the fakes are not called at all.
TEST(ScoreMain, ContractInStateThreeSkipsAllButLevelsThreeAndFour) {
    struct Case {
        std::uint8_t age;
        std::uint64_t state_rva;
        std::uint8_t state;
        std::string expected;
        std::vector<std::string> calls;
    };
    // Judgement and value are both 10, and an equal value counts as reached, so the first level
    // asked decides. The first case logs no hint, because levels 3 and 4 use mode 1 whatever the
    // hint; the last two show hint 1 leading to mode 3 at level 10.
    const std::vector<Case> cases = {
        {21, 0x319ab0, 3, "4", {"mode 1", "level 4"}},
        {22, 0x319ab0, 3, "1", {}},
        {22, 0x319ab0, 2, "10", {"hint", "mode 3", "level 10"}},
        {22, 0x319cd0, 3, "10", {"hint", "mode 3", "level 10"}},
    };
    for (const Case& c : cases) {
        ScoreGame game;
        const std::uint64_t contract = game.contract(game.team, c.state_rva, c.state);
        const G1Person person = game.person(c.age, 0, contract);
        FakeSlots slots{.judgement = 10, .value = 10};
        EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person), slots.ops())), c.expected)
            << "age " << int{c.age} << " state " << int{c.state};
        EXPECT_EQ(slots.calls, c.calls) << "age " << int{c.age};
    }
}

// The default fakes would reach level 10 at once, with a judgement of 0 against a value of 0. The
// refusals show that an unrecognised contract stops the routine instead of being treated as no
// contract.
TEST(ScoreMain, ContractOfAnUnknownClassRefuses) {
    ScoreGame game;
    const G1Person unknown_kind = game.person(22, 0, game.contract(game.team, 0x319ab0, 0, 0x1234560));
    const G1Person unknown_state = game.person(22, 0, game.contract(game.team, 0x1234560));
    FakeSlots slots;
    EXPECT_EQ(outcome(score_main(game.memory, game.input(unknown_kind.person), slots.ops())),
              "contract vt+0x88: untranscribed class");
    EXPECT_EQ(outcome(score_main(game.memory, game.input(unknown_state.person), slots.ops())),
              "contract vt+0xd0: untranscribed class (B_CLUB_CONTRACT 0x38b2920)");
}

// Only level 7 is within reach of the judgement of 100, so skipping it leaves 1. The two
// reputations also fix the boundary: 110 itself is enough.
TEST(ScoreMain, CompetitionReputationBelow110SkipsLevelSeven) {
    for (auto [reputation, expected] : {std::pair{105, "1"}, std::pair{110, "7"}}) {
        ScoreGame game;
        game.writer.write_u64(game.club + 0x108, game.club);
        game.writer.write_u64(game.team + 0x58, game.competition(1, static_cast<std::int16_t>(reputation)));
        FakeSlots slots{.judgement = 100, .value = 1000, .value_by_level = {{7, 100}}};
        const G1Person person = game.person(22);
        EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person), slots.ops())), expected)
            << "reputation " << reputation;
    }
}

// The cases pin both limits of the scaling. At level 6, 30000 becomes 15000 and is reached by
// 20000, while 29999 is left as it is and is not. At level 5 even 30000 stays unscaled, so nothing
// is reached.
TEST(ScoreMain, HighClubValuesFromLevelSixAreScaledByTheShareFactor) {
    struct Case {
        std::uint8_t level;
        std::int32_t value;
        std::string expected;
    };
    // The factor is 0.5 (an empty share table): a scaled 30000 is 15000, which a judgement of 20000 reaches;
    // the other levels' 50000 are scaled to 25000, which it does not.
    const std::vector<Case> cases = {{6, 30000, "6"}, {6, 29999, "1"}, {5, 30000, "1"}};
    for (const Case& c : cases) {
        ScoreGame game;
        FakeSlots slots{.judgement = 20000, .value = 50000, .value_by_level = {{c.level, c.value}}};
        const G1Person person = game.person(22);
        // Laying out the game is done by now, so the log holds only what score_main reads.
        game.memory.clear_read_log();
        EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person), slots.ops())), c.expected)
            << "level " << int{c.level} << " value " << c.value;
        int factor_reads = 0;
        // The share base stands for one computation of the factor. Several levels above 5 need
        // scaling in one walk, so a count of 1 shows that the factor is kept between them.
        for (const auto& read : game.memory.read_log())
            if (read.address == MODULE + game.rvas(SHARE_BASE_RVA)) ++factor_reads;
        EXPECT_EQ(factor_reads, 1) << "the factor is read at its first need only";
    }
}

// No level is reached and the person is 21, so the walk passes through all three ranges of modes.
// Three judgements for the whole walk show that one is reused until the mode changes.
TEST(ScoreMain, SlotThreeIsAskedOnlyWhenTheModeChanges) {
    ScoreGame game;
    // Hint 2: mode 2 from level 10 to 8, mode 3 below; levels 4 and 3 mode 1.
    FakeSlots slots{.hint = 2, .judgement = 0, .value = 1};
    const G1Person person = game.person(21);
    EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person), slots.ops())), "1");
    std::vector<std::string> modes;
    for (const std::string& call : slots.calls)
        if (call.starts_with("mode")) modes.push_back(call);
    EXPECT_EQ(modes, (std::vector<std::string>{"mode 2", "mode 3", "mode 1"}));
}

// Modes 2 and 3 judge 0 against a value of 1, so the upper levels fail; mode 1 judges 5 and first
// applies at level 4, hence the 4. The hint of 3 is there to be ignored.
TEST(ScoreMain, WithoutARaterModeTwoIsUsedAndNoHintAsked) {
    ScoreGame game;
    FakeSlots slots{.hint = 3, .judgement_by_mode = {{1, 5}, {2, 0}, {3, 0}}, .value = 1};
    const G1Person person = game.person(21);
    EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person, 0), slots.ops())), "4");
    for (const std::string& call : slots.calls)
        EXPECT_NE(call, "hint");
    EXPECT_EQ(slots.calls.front(), "mode 2");
}

// With no club the value is 0 without asking the fake, and a judgement of 0 reaches it at level
// 10. Had the fake's 1000 been used, the answer would be 1.
TEST(ScoreMain, TeamsWithoutAClub) {
    ScoreGame game;
    const G1Person person = game.person(22);
    FakeSlots slots{.judgement = 0, .value = 1000};
    // Neither a club nor a non-club team: the club value is 0.
    ScoreInput no_club = game.input(person.person);
    no_club.club = 0;
    EXPECT_EQ(outcome(score_main(game.memory, no_club, slots.ops())), "10");
    // A non-club team reaches slot 5, whose stub refuses.
    game.writer.write_u8(game.team + 0x2f, 1);
    // Both parts are needed for this path: the team's byte at +0x2f, written above, and the team
    // passed as non_club_team while club stays null.
    ScoreInput non_club = no_club;
    non_club.non_club_team = game.team;
    EXPECT_EQ(outcome(score_main(game.memory, non_club, slots.ops())), "0x1cd3800 not ported");
}

// The continental slot keeps its production stub, so its refusal text proves that level 9 asked
// it, and an answer of 9 proves that the question was passed over.
TEST(ScoreMain, ContinentalTestAtLevelNine) {
    struct Case {
        std::uint8_t g353;
        std::uint8_t g351;
        std::uint32_t id;
        bool national;
        std::string expected;
    };
    // The stub is reached when the first switch is 1, the second is 0, the competition has one of
    // the listed ids and its nation bit is clear. The later rows change one of these at a time,
    // for example id 41 in place of 40.
    const std::vector<Case> cases = {
        {1, 0, 40, false, "0x1c1e080 not ported"},
        {1, 0, 40, true, "9"},
        {1, 0, 129985, false, "0x1c1e080 not ported"},
        {1, 0, 2000129935, false, "0x1c1e080 not ported"},
        {1, 0, 2000129935, true, "9"},
        {1, 2, 40, false, "9"},
        {0, 0, 40, false, "9"},
        {1, 0, 41, false, "9"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            ScoreGame game(build);
            write_global_u8(game.writer, MODULE, game.rvas, 0x581c353, c.g353);
            write_global_u8(game.writer, MODULE, game.rvas, 0x581c351, c.g351);
            game.writer.write_u64(game.team + 0x50, game.competition(c.id, 0, c.national));
            // Level 10 asks 1000 and fails, and level 9 asks exactly the judgement of 100, so the
            // walk always gets as far as level 9 and would stop there.
            FakeSlots slots{.judgement = 100, .value = 1000, .value_by_level = {{9, 100}}};
            const G1Person person = game.person(22);
            EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person), slots.ops())), c.expected)
                << "id " << c.id << " national " << c.national << " G353 " << int{c.g353} << " G351 "
                << int{c.g351};
        }
    }
}

// The order of reads is part of the behaviour checked: with the first switch at 0 the second must
// not be touched. The walk reaches no level, so level 9 is passed in every run.
TEST(ScoreMain, TheSecondSwitchIsReadOnlyAfterTheFirstIsOne) {
    for (Build build : BUILDS) {
        for (std::uint8_t g353 : {0, 1}) {
            ScoreGame game(build);
            write_global_u8(game.writer, MODULE, game.rvas, 0x581c353, g353);
            FakeSlots slots{.judgement = 0, .value = 1};
            const G1Person person = game.person(22);
            game.memory.clear_read_log();
            ASSERT_EQ(outcome(score_main(game.memory, game.input(person.person), slots.ops())), "1");
            std::vector<std::string> switches;
            for (const auto& read : game.memory.read_log()) {
                if (read.address == MODULE + game.rvas(0x581c353)) switches.push_back("G 0x581c353");
                if (read.address == MODULE + game.rvas(0x581c351)) switches.push_back("G 0x581c351");
            }
            // Each switch appears once, so a repeated read during the walk would fail the
            // comparison just as a wrong order would.
            const std::vector<std::string> expected =
                g353 == 1 ? std::vector<std::string>{"G 0x581c353", "G 0x581c351"}
                          : std::vector<std::string>{"G 0x581c353"};
            EXPECT_EQ(switches, expected) << "G 0x581c353 = " << int{g353};
        }
    }
}

// With a rater, the hint is the first slot asked, and the production routine fails on 0x1000,
// which is no laid-out object. score_main must hand that text on unchanged.
TEST(ScoreMain, RefusalsOfTheSlotsEndTheLoop) {
    ScoreGame game;
    const G1Person person = game.person(22);
    EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person), production_rater_ops())),
              "rater vbtable");
    // Without a rater the judgement's own refusal: the person's ability slot holds no known class.
    EXPECT_EQ(outcome(score_main(game.memory, game.input(person.person, 0), production_rater_ops())),
              "C vt+0x08 (CA)");
}

// ---- The small routines ----

TEST(MainPositionCode, FirstStrongRatingThenFirstGoodOneOutsideGoal) {
    struct Case {
        std::map<std::uint64_t, std::uint8_t> ratings;
        std::uint32_t expected;
    };
    // A rating of 20 wins in the first pass, in table order: offset 12 comes before 13 and gives
    // 4. Otherwise 15 is enough, but not at offset 8, whose code is 1. So 19 at offset 8 is passed
    // over, and offset 21 with 15 gives 64 although offset 22 has 16. Ratings are signed: 0xec is
    // -20, not 236.
    const std::vector<Case> cases = {
        {{{12, 20}, {13, 20}}, 4},   {{}, 0},          {{{8, 15}}, 0},
        {{{8, 20}, {10, 20}}, 1},    {{{22, 15}}, 32}, {{{8, 19}, {21, 15}, {22, 16}}, 64},
        {{{10, 14}, {20, 0xec}}, 0},
    };
    for (const Case& c : cases) {
        ScoreGame game;
        const G1Person person = game.person(22);
        for (const auto& [offset, rating] : c.ratings)
            game.writer.write_u8(person.person + 0x148 + offset, rating);
        EXPECT_EQ(outcome(main_position_code(game.memory, person.person)), std::to_string(c.expected));
    }
}

// A plain cast of NaN or an out-of-range float to int is undefined in C++, so the routine has to
// give the lowest value itself. 2147483520 is the largest float below 2^31 and must still convert
// exactly; 2147483648 is the first that no longer fits.
TEST(TruncatingConversion, TowardZeroAndTheLowestValueOutOfRange) {
    constexpr std::int32_t LOWEST = std::numeric_limits<std::int32_t>::min();
    EXPECT_EQ(truncating_to_i32(1.9F), 1);
    EXPECT_EQ(truncating_to_i32(-1.9F), -1);
    EXPECT_EQ(truncating_to_i32(std::nanf("")), LOWEST);
    EXPECT_EQ(truncating_to_i32(2147483648.0F), LOWEST);
    EXPECT_EQ(truncating_to_i32(-2147483648.0F), LOWEST);
    EXPECT_EQ(truncating_to_i32(-3.0e9F), LOWEST);
    EXPECT_EQ(truncating_to_i32(2147483520.0F), 2147483520);
}

TEST(PositionShareFactor, TheFirstEntryOfThePositionAndThePersonsFlagDecides) {
    struct Case {
        std::vector<ScoreGame::ShareEntry> entries;
        std::uint8_t byte_19;
        float expected;
    };
    // Ka 0.5, Kb 0.25, Kc 0.5: the factor is 0.5 × (0.5 − m) + m with m the larger of the share and 0.25.
    const std::vector<Case> cases = {
        {{}, 0, 0.5F},
        {{{4, 80, 1}, {4, 10, 0}}, 0, 0.5F * (0.5F - 0.25F) + 0.25F},
        {{{4, 80, 1}, {4, 10, 0}}, 0x10, 0.5F * (0.5F - 0.8F) + 0.8F},
        {{{4, 0, 0}, {4, 80, 0}}, 0, 0.5F},
        {{{8, 80, 0}}, 0, 0.5F},
    };
    // For position 4 the person's bit 0x10 picks the entry's flag. With it clear, 10 of 100 is
    // 0.1, raised to 0.25, giving 0.375; with it set, 0.8 gives 0.65. In the fourth case the first
    // match has value 0 and ends the search at 0.5, without going on to the 80.
    for (const Case& c : cases) {
        ScoreGame game;
        game.write_share_table(0.5F, 0.25F, 0.5F, c.entries);
        const G1Person person = game.person(22, c.byte_19);
        const Ported<float> factor = position_share_factor(game.memory, MODULE, person.person, 4);
        ASSERT_TRUE(factor.has_value()) << factor.error();
        // The comparison is exact, so the expected values are written as the same float formula; a
        // rounded literal such as 0.65F might differ in the last bit.
        EXPECT_EQ(*factor, c.expected);
    }
}

TEST(PositionShareFactor, ATableOfTheWrongShapeRefuses) {
    ScoreGame game;
    const G1Person person = game.person(22);
    const std::uint64_t begin = game.writer.allocate(32);
    // 13 bytes is not a whole number of 12-byte entries. The 32 bytes allocated cover the range,
    // so the refusal comes from the shape and not from an unreadable address.
    write_vector_bounds(game.writer, game.share_table + 0x690, begin, begin + 13);
    EXPECT_EQ(outcome(position_share_factor(game.memory, MODULE, person.person, 4)), "share table bounds");
    // Here the end lies 12 bytes before the begin. That distance is a multiple of 12, so a check
    // of divisibility alone would let it through.
    write_vector_bounds(game.writer, game.share_table + 0x690, begin + 12, begin);
    EXPECT_EQ(outcome(position_share_factor(game.memory, MODULE, person.person, 4)), "share table bounds");
}

// The last argument decides what a competition without a nation table means: 2 when it is true, a
// refusal when it is false. A caller therefore has to tell 2 apart from a set bit.
TEST(CompetitionNationFlag, BitSevenOrTwoForANullTable) {
    ScoreGame game;
    const std::uint64_t national = game.competition(40, 0, true);
    const std::uint64_t other = game.competition(40, 0, false);
    const std::uint64_t no_table = lay_out_object(game.writer, 0x200);
    EXPECT_EQ(outcome(competition_nation_flag(game.memory, national, false)), "1");
    EXPECT_EQ(outcome(competition_nation_flag(game.memory, other, false)), "0");
    EXPECT_EQ(outcome(competition_nation_flag(game.memory, no_table, true)), "2");
    EXPECT_EQ(outcome(competition_nation_flag(game.memory, no_table, false)), "competition nation entry");
}

// The flag puts the candidate first. Without it the team's own competition at +0x58 decides, and
// the candidate is used only if the team has none.
TEST(TeamCompetitionWithId, CandidateFirstThenTheTeamsCompetition) {
    ScoreGame game;
    const std::uint64_t forty = game.competition(40);
    const std::uint64_t other = game.competition(7);
    game.writer.write_u64(game.team + 0x58, other);
    EXPECT_EQ(outcome(team_competition_with_id(game.memory, game.team, 40, true, forty)),
              std::to_string(forty));
    // The candidate does have id 40, but the team has a competition with id 7, so the answer is
    // none and not the candidate.
    EXPECT_EQ(outcome(team_competition_with_id(game.memory, game.team, 40, false, forty)), "none");
    EXPECT_EQ(outcome(team_competition_with_id(game.memory, game.team, 7, false, forty)),
              std::to_string(other));
    game.writer.write_u64(game.team + 0x58, 0);
    EXPECT_EQ(outcome(team_competition_with_id(game.memory, game.team, 40, false, forty)),
              std::to_string(forty));
    EXPECT_EQ(outcome(team_competition_with_id(game.memory, game.team, 40, false, 0)), "none");
}

// ---- The production table ----

TEST(ProductionRaterOps, SlotsNotHereRefuseNamingTheirRoutine) {
    ScoreGame game;
    // The stubs refuse with the RVA of their routine. Porting one changes the text expected here
    // and also in the score_main tests that recognise the same stub by it.
    const RaterOps& ops = production_rater_ops();
    const reader::MemorySource& source = game.memory;
    // Slots 0 and 1 are the staff selection: the rater pick knows no club of this class.
    EXPECT_EQ(outcome(ops.club_rater(source, MODULE, game.club)), "club vt+0xf0");
    EXPECT_EQ(outcome(ops.non_club_level(source, MODULE, game.team, 5, 1)), "0x1cd3800 not ported");
    EXPECT_EQ(outcome(ops.continental(source, MODULE, 1, game.club)), "0x1c1e080 not ported");
    EXPECT_EQ(outcome(ops.unported_165cad0(source, MODULE)), "0x165cad0 not ported");
}

} // namespace
} // namespace tessary::interest27::native::score_main_test
