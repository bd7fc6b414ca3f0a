/*
 * Checks rater_modes, which turns a candidate, an optional rater, a position code and a mode into
 * one 32-bit figure, along with the helpers that figure is built from. A test lays out memory in a
 * RaterGame, runs a routine and compares the outcome text, which is a number or the label of a
 * refusal. The figure is a position weight times an ability or a rater's estimate, which staff
 * attributes may then adjust and a judgement may change. FakeSlots replaces the estimate and
 * judgement calls, recording their arguments and leaving marks in the read log, so that tests can
 * also check call order.
 */
#include "interest27/native/rater_modes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "interest27/native/game_memory.hpp"
#include "interest27/native/rater_ops.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::rater_modes_test {
namespace {

using namespace testkit::synthetic;
using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using ReadRecord = testkit::SegmentMemory::ReadRecord;

// Candidates are born on day 50, before this day, so a candidate's age in a run is exactly the
// year difference that CandidateSpec::age asks for. Moving this day below 50 would shift the age
// limit that mode 3 is tested on.
constexpr std::uint16_t TODAY_DAY = 100;
constexpr std::uint16_t TODAY_YEAR = 2026;

// Class addresses that the routines expect to find in particular slots: 0x340 for the position
// class, 0x8 for the ability class, 0x58 for the attribute class, and 0x98 of the judge object.
// With another value in the slot the routine refuses with that slot's label.
constexpr std::uint64_t POSITION_CLASS = 0x160ade0;
constexpr std::uint64_t ABILITY_CLASS = 0x160acd0;
constexpr std::uint64_t ATTRIBUTE_CLASS = 0x16174c0;
constexpr std::uint64_t JUDGE_CLASS = 0x3133510;

// Entries are four-byte displacements from the table's own address. The entry for a position code
// sits at code - 1, so code 4 reads +12.
constexpr std::uint64_t INDEX_TABLE = 0x4e3b0a8;
// Entries are indexed directly by position index, 0 to 14, so index 7 reads +28.
constexpr std::uint64_t RATING_TABLE = 0x4e3b260;
constexpr std::uint64_t BLEND = 0x4c4c130;
constexpr std::uint64_t ADJUST = 0x4c02c3c;
// A judgement takes place when this byte is exactly 1; the tests show 2 leaving the value as it
// was, just like 0.
constexpr std::uint64_t JUDGEMENT_SWITCH = 0x581c387;
constexpr std::uint64_t JUDGE_OBJECT = 0x581e9f0;

// Best-index cases and rating cases by reference target.
constexpr std::uint64_t INDEX_NONE = 0x170e915;
// A case no routine knows, in either build.
constexpr std::uint64_t UNLISTED_CASE = 0x170e900;

// Refusals are compared as whole strings, so these must match the routine's labels to the letter.
constexpr const char* NO_RATER = "0x1c0d8c0 no-rater MODE 1/3/4 (C vt+0x20) not bound";
constexpr const char* OTHER_POSITION = "0x1c0dfe2: C+0x148 vt+0x478 (0x4bc1c20) not ported";

// Slots 8 and 9 of the rater table as fakes: one estimate per mode, the judgement as the value plus a
// step. Each call reads one byte at a marker of its own, so that the read log shows the calls among the
// routine's reads; the calls' arguments are kept.
struct FakeSlots {
    // Looked up with at(), so a call in a mode that the test did not list throws and fails the
    // test instead of quietly giving 0.
    std::map<std::uint8_t, std::int32_t> estimate_by_mode;
    // A step other than 0 makes a judged result distinguishable from an unjudged one: 22000
    // becomes 22007.
    std::int32_t judgement_step = 7;
    // When set, the estimate call is still recorded and still reads its marker before it refuses.
    std::optional<Refusal> estimate_refusal;
    // Base of the estimate markers: the mode is added to it, so modes 1 and 2 leave reads at
    // different addresses and their order can be told from the log.
    std::uint64_t estimate_marker = 0;
    std::uint64_t judgement_marker = 0;

    // Arguments of one estimate call. rater_base is the address of the sub-object RB, not of the
    // rater himself, whose address travels in the request.
    struct EstimateCall {
        EvalContext request;
        std::uint64_t rater_base;
        std::uint8_t mode;
        std::uint8_t skip;
    };
    // Arguments of one judgement call. Here rater is the rater's own address, 0 when there is
    // none, and value is the figure as it stood before the judgement.
    struct JudgementCall {
        EvalContext request;
        std::uint64_t rater;
        std::int32_t value;
    };
    std::vector<EstimateCall> estimates;
    std::vector<JudgementCall> judgements;

    // Starts from a copy of the production table and replaces two entries, leaving the others as
    // they are in production. The two lambdas capture this, so the returned table must not be used
    // after this object is gone or has been moved.
    RaterOps ops() {
        RaterOps table = production_rater_ops();
        table.rater_staff_path = [this](const reader::MemorySource& source, std::uint64_t,
                                        const EvalContext& request, std::uint64_t rater_base,
                                        std::uint8_t mode, std::uint8_t skip) -> Ported<std::int32_t> {
            // Recording comes first, so that a call which ends in a refusal can still be seen by
            // the test.
            estimates.push_back({request, rater_base, mode, skip});
            (void)read_u8(source, estimate_marker + mode, "marker");
            if (estimate_refusal) return refuse(*estimate_refusal);
            return estimate_by_mode.at(mode);
        };
        // Unlike the estimate, this fake cannot refuse; refusals around the judgement come from
        // the switch and the judge object that are read before it.
        table.rater_judgement = [this](const reader::MemorySource& source, std::uint64_t,
                                       const EvalContext& request, std::uint64_t rater,
                                       std::int32_t value) -> Ported<std::int32_t> {
            judgements.push_back({request, rater, value});
            (void)read_u8(source, judgement_marker, "marker");
            return value + judgement_step;
        };
        return table;
    }
};

// What a candidate is laid out with: his position ratings (index i at +0x148 + 8 + i), his stored ability,
// his age and two attributes of his; a person whose slot 0x680 gives no AP object lies at a low address.
struct CandidateSpec {
    // Fifteen ratings of 0 mean that no position is rated, so a nonzero position code gives weight
    // 0 unless a test supplies ratings. Tests of the other steps often pass code 0, which gives
    // the full weight 220 without looking at them.
    std::vector<std::int8_t> ratings = std::vector<std::int8_t>(15, 0);
    // At the full weight the default gives 100 × 220 = 22000, the figure many of the expectations
    // are built on.
    std::int16_t ability = 100;
    std::uint8_t age = 25;
    std::uint8_t attribute_39 = 10;
    std::uint8_t attribute_40 = 10;
    // Without the AP object the judgement is skipped, and so is the question about attribute 99
    // for a position such as code 8.
    bool with_ap = true;
    std::uint64_t position_class = POSITION_CLASS;
    std::uint64_t ability_class = ABILITY_CLASS;
};

// A rater: a vbtable at +0 whose byte 4 places his sub-object RB, and his attribute list at +0xa8 when he
// has one.
struct RaterSpec {
    // An empty list and no list are different layouts: with an empty one a list is still laid out
    // at +0xa8, with nullopt nothing is written there.
    std::optional<std::vector<StaffAttribute>> attributes = std::vector<StaffAttribute>{};
};

// Memory of one build with the globals that rater_modes reads, plus builders for candidates and
// raters. A test creates the game, may overwrite globals or the fake slots, lays out its people
// and then calls run. The slots belong to the game and keep their recorded calls from one run to
// the next.
class RaterGame : public score_fixture::ScoreMemory {
public:
    // A fixed address, so two candidates without an AP object in the same game would be laid over
    // each other.
    static constexpr std::uint64_t LOW_PERSON = 0x10000;

    explicit RaterGame(Build build = Build::Reference) : ScoreMemory(build) {
        lay_out_position_jump_tables(writer, MODULE, rvas);
        // A quarter is exact in binary, so blends such as 100 + 40 × 0.25 = 110 come out without
        // rounding.
        write_f32(BLEND, 0.25F);
        // As a float this lies slightly above 0.05, so the share of 22000 truncates to 1100 and
        // not to 1099.
        write_f32(ADJUST, 0.05F);
        // The switch starts off while a valid judge object is already in place, so a test of the
        // judgement needs to change no more than this byte.
        global_u8(JUDGEMENT_SWITCH, 0);
        judge = kind_object(0x98, JUDGE_CLASS);
        global_u64(JUDGE_OBJECT, judge);
        // Sixteen bytes leave room for the mode to be added to the address.
        slots.estimate_marker = object(0x10);
        slots.judgement_marker = object(0x10);
    }

    void write_f32(std::uint64_t rva, float value) { write_global_f32(writer, MODULE, rvas, rva, value); }

    // Gives back the address of a candidate laid out in one of two ways, with the same fields at
    // the same offsets in both. The ratings are written last, after either layout, so the spec's
    // ratings are the ones that count.
    std::uint64_t candidate(const CandidateSpec& spec = {}) {
        std::uint64_t person = 0;
        if (spec.with_ap) {
            // The candidate's own slots besides the position slot are the layout's unless replaced.
            person =
                lay_out_g1_person(
                    writer, MODULE, rvas,
                    {.birth_day = 50,
                     .birth_year = static_cast<std::uint16_t>(TODAY_YEAR - spec.age),
                     .full_object_slots = {{0x8, spec.ability_class}, {0x340, spec.position_class}},
                     .candidate =
                         G1CandidateFields{.attributes = {{39, spec.attribute_39}, {40, spec.attribute_40}},
                                           .ability = spec.ability}})
                    .person;
        } else {
            // This layout takes the slots and nothing else from the spec, so the class slots are
            // named here in full and the ability and attributes are written by hand below.
            person = lay_out_person_without_ap(
                writer, MODULE, rvas, PersonClass::A, LOW_PERSON,
                {{0x8, spec.ability_class}, {0x58, ATTRIBUTE_CLASS}, {0x340, spec.position_class}});
            // The signed ability is stored as its 16-bit pattern, so -3 becomes 0xfffd and has to
            // be read back as signed.
            writer.write_u16(person + 0x264, static_cast<std::uint16_t>(spec.ability));
            writer.write_u8(person + 0x150 + 39, spec.attribute_39);
            writer.write_u8(person + 0x150 + 40, spec.attribute_40);
        }
        write_position_ratings(writer, person, spec.ratings);
        return person;
    }

    // Gives back the address of the rater's staff object, which is also the address that tests
    // pass as the rater; 0 in its place means that there is no rater.
    std::uint64_t rater(const RaterSpec& spec = {}) {
        const std::uint64_t laid = object(0x100);
        // Places RB at +0x40. The tests of the estimate call expect exactly the rater's address
        // plus 0x40 as its base.
        vbtable(laid, 4, 0x40);
        if (spec.attributes) lay_out_staff_attributes(writer, laid, *spec.attributes);
        return laid;
    }

    // Runs the routine on the fixed date with the fake slots. A new table is built for the call,
    // but its lambdas look at the slots when they are called, so estimates changed between two
    // runs take effect.
    Ported<std::int32_t> run(std::uint64_t person, std::uint64_t rater, std::uint32_t code,
                             std::uint8_t mode) {
        const RaterOps table = slots.ops();
        return rater_modes(memory, MODULE, TODAY_DAY, TODAY_YEAR,
                           {.person = person, .rater = rater, .position_code = code, .mode = mode}, table);
    }

    // The build's address of a global.
    std::uint64_t global(std::uint64_t rva) const { return MODULE + rvas(rva); }

    FakeSlots slots;
    // Kept so that a test can find the judge's own table and recognise the read of its slot 0x98.
    std::uint64_t judge = 0;
};

// Ratings with `rating` at index `index`, 0 elsewhere.
std::vector<std::int8_t> rating_at(std::size_t index, std::int8_t rating) {
    std::vector<std::int8_t> ratings(15, 0);
    ratings[index] = rating;
    return ratings;
}

// Whether any read touched [begin, end).
bool read_within(const std::vector<ReadRecord>& log, std::uint64_t begin, std::uint64_t end) {
    // Both ranges are half open: an 8-byte read at begin - 4 counts as a touch, one at begin - 8
    // ends right at begin and does not.
    return std::ranges::any_of(log, [&](const ReadRecord& read) {
        return read.address < end && read.address + read.length > begin;
    });
}

// ---- The position weight ----

TEST(RaterModes, WeightFollowsTheBestRatingInTheMainPosition) {
    struct Case {
        std::uint32_t code;
        std::vector<std::int8_t> ratings;
        std::int32_t weight;
    };
    // Mode 2 without a rater gives the weight times the stored ability, so the weight shows
    // directly in the result: with ability -3, a weight of 215 gives -645. In the last row code 4
    // leads to index 4 with rating 15, which beats the 13 at index 2 and gives 187.
    const std::vector<Case> cases = {
        {0, rating_at(0, 5), 220},  // no main position: full weight, ratings unread
        {1, rating_at(0, 20), 220}, // index 0
        {1, rating_at(0, 19), 215},      {1, rating_at(0, 18), 215}, {1, rating_at(0, 17), 209},
        {1, rating_at(0, 12), 154},      {1, rating_at(0, 11), 121}, {1, rating_at(0, 1), 11},
        {16, rating_at(3, 17), 209},     // index 3 from the table
        {32, rating_at(14, 12), 154},    // index 14
        {64, rating_at(13, 19), 215},    // a fixed index
        {1, rating_at(0, 0), 0},         // no rating above 0: index 255, rating 0
        {1 | 4, rating_at(4, -3), 0},    // negative ratings are never best
        {4 | 8, {0, 0, 13, 0, 15}, 187}, // the better of index 2 (code 8) and 4 (code 4)
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RaterGame game(build);
            const std::uint64_t person = game.candidate({.ratings = c.ratings, .ability = -3});
            // Emptied after the layout, so that the check for code 0 sees the reads of the run and
            // no earlier ones.
            game.memory.clear_read_log();
            EXPECT_EQ(outcome(game.run(person, 0, c.code, 2)), std::to_string(c.weight * -3))
                << gate1_fixture::build_name(build) << " code " << c.code;
            if (c.code == 0) {
                const std::vector<ReadRecord> log = game.memory.read_log();
                // The ranges cover the whole position block, the 32 entries of the index table
                // (0x80 bytes) and the 15 entries of the rating table (0x3c bytes).
                EXPECT_FALSE(read_within(log, person + 0x148, person + 0x160) ||
                             read_within(log, game.global(INDEX_TABLE), game.global(INDEX_TABLE) + 0x80) ||
                             read_within(log, game.global(RATING_TABLE), game.global(RATING_TABLE) + 0x3c))
                    << "position code 0 reads the position block or its tables";
            }
        }
    }
}

// Shows which check comes first when several would refuse. With a position code the slot's class
// is checked before the mode; with code 0 the slot is skipped, so the same candidate gets as far
// as the refusal about the rater.
TEST(RaterModes, ThePositionSlotMustHoldTheKnownClass) {
    RaterGame game;
    const std::uint64_t person = game.candidate({.position_class = score_fixture::UNKNOWN_RVA});
    EXPECT_EQ(outcome(game.run(person, 0, 1, 2)), "C vt+0x340");
    // The weight comes first: a person without rater in mode 1 refuses with the position slot's label.
    EXPECT_EQ(outcome(game.run(person, 0, 1, 1)), "C vt+0x340");
    EXPECT_EQ(outcome(game.run(person, 0, 0, 1)), NO_RATER);
}

// ---- best_position_index ----

TEST(BestPositionIndex, TheHighestRatingAmongTheMasksCodes) {
    struct Case {
        std::string name;
        std::uint32_t mask;
        std::vector<std::int8_t> ratings;
        std::uint8_t index;
    };
    // The search goes by rising code, not by rising index, and a later code has to be strictly
    // better. In the first row code 1 brings rating 5, code 4 brings 8 at index 4, codes 8 and 16
    // bring 6 and 7 and change nothing, and code 32 wins with 9 at index 14. The row with -128
    // would give index 4 if ratings were read as unsigned, because 128 is above 127.
    const std::vector<Case> cases = {
        {"each table code", 1 | 4 | 8 | 16 | 32, {5, 0, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}, 14},
        {"code 1", 1, rating_at(0, 4), 0},
        {"code 4", 4, rating_at(4, 4), 4},
        {"code 8", 8, rating_at(2, 4), 2},
        {"code 16", 16, rating_at(3, 4), 3},
        {"code 32", 32, rating_at(14, 4), 14},
        {"code 64", 64, rating_at(13, 4), 13},
        {"code 128", 128, rating_at(5, 4), 5},
        {"code 256", 256, rating_at(8, 4), 8},
        {"code 512", 512, rating_at(6, 4), 6},
        {"code 1024", 1024, rating_at(7, 4), 7},
        {"code 2048", 2048, rating_at(11, 4), 11},
        {"code 4096", 4096, rating_at(9, 4), 9},
        {"code 8192", 8192, rating_at(10, 4), 10},
        {"code 16384", 16384, rating_at(12, 4), 12},
        {"a tie keeps the lower code", 8 | 128, {0, 0, 6, 0, 0, 6}, 2},
        {"the lower code loses to a higher rating", 8 | 128, {0, 0, 6, 0, 0, 7}, 5},
        {"code 2 is never considered", 2 | 64, {0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}, 13},
        {"ratings of 0 or below", 1 | 4, {0, 0, 0, 0, -5}, 255},
        {"a rating of 127 is a signed byte", 1 | 4, {127, 0, 0, 0, -128}, 0},
        {"codes above 16384 are not considered", 0x8000 | 1, rating_at(0, 3), 0},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RaterGame game(build);
            const std::uint64_t person = game.candidate({.ratings = c.ratings});
            EXPECT_EQ(outcome(best_position_index(game.memory, MODULE, person, c.mask)),
                      std::to_string(c.index))
                << gate1_fixture::build_name(build) << ": " << c.name;
        }
    }
}

// The considered codes are bit 0 and bits 2 to 14. The last mask sets the remaining bits, 1 and 15
// to 31, so it proves that none of those leads to a read. The answer 255 stands for no position
// found.
TEST(BestPositionIndex, MasksWithoutAConsideredCodeReadNothing) {
    for (std::uint32_t mask : {0U, 2U, 0xffff8002U}) {
        RaterGame game;
        const std::uint64_t person = game.candidate();
        game.memory.clear_read_log();
        EXPECT_EQ(outcome(best_position_index(game.memory, MODULE, person, mask)), "255") << hex(mask);
        EXPECT_TRUE(game.memory.read_log().empty()) << hex(mask);
    }
}

TEST(BestPositionIndex, TheNoPositionCaseReadsTheByteBeforeTheBlock) {
    // The table's "no position" case for code 4: its index 255, taken as a signed byte, reads +0x14f.
    RaterGame game;
    // Entries that the copy below does not fill stay 0.
    std::array<std::uint64_t, 32> targets{};
    std::ranges::copy(position_index_table_targets(), targets.begin());
    // Replaces the entry of code 4, which sits at code - 1.
    targets[4 - 1] = INDEX_NONE;
    lay_out_g1_jump_table(game.writer, MODULE, game.rvas, INDEX_TABLE, targets);
    const std::uint64_t person = game.candidate({.ratings = rating_at(0, 3)});
    // The 9 beats the 3 that code 1 finds at index 0, so the result 255 is here the index of the
    // winner. It cannot be told apart from the 255 that means nothing was found.
    game.writer.write_u8(person + 0x14f, 9);
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(best_position_index(game.memory, MODULE, person, 1 | 4)), "255");
    // For each code the table entry is read first and the rating after it. The byte at +0x14f is
    // the rating block's start, +0x150, plus an index of -1.
    const std::vector<ReadRecord> expected = {
        {game.global(INDEX_TABLE), 4},
        {person + 0x150, 1}, // code 1
        {game.global(INDEX_TABLE) + 12, 4},
        {person + 0x14f, 1}, // code 4
    };
    EXPECT_EQ(game.memory.read_log(), expected);
}

// A jump table's entry `index` written as the displacement from the build's table to `target_build_rva`,
// an RVA of the running build as it is.
void write_raw_entry(RaterGame& game, std::uint64_t table_rva, std::uint64_t index,
                     std::uint64_t target_build_rva) {
    // The table's address is translated for the build while the target is used as given; that is
    // what lets a test point an entry at an address foreign to the running build.
    const std::uint64_t table = game.rvas(table_rva);
    // The target lies below the table, so the unsigned subtraction wraps and the cast turns it
    // into the negative displacement that the entry needs.
    game.i32(MODULE + table + 4 * index, static_cast<std::int64_t>(target_build_rva - table));
}

// Both jump tables must refuse a target they don't know instead of guessing a case. The same
// refusal has to come out of rater_modes unchanged, so the helper and the whole routine are run on
// the same memory.
TEST(PositionJumpTables, UnknownTargetsRefuseAlsoWithoutATranslation) {
    struct Case {
        std::string name;
        Build build;
        std::uint64_t target_build_rva; // where the entry leads in the running build
    };
    const std::vector<Case> cases = {
        {"an unlisted case", Build::Reference, UNLISTED_CASE},
        {"an unlisted case", Build::Translated, UNLISTED_CASE},
        // The translated build's table leading to the reference build's address of a listed case, which
        // that build cannot take back.
        {"a listed case's reference address", Build::Translated, 0x170e848},
    };
    for (const Case& c : cases) {
        RaterGame game(c.build);
        const std::uint64_t person = game.candidate({.ratings = rating_at(3, 18)});
        // Entry 15 belongs to code 16, whose proper index is 3, where the candidate has his
        // rating.
        write_raw_entry(game, INDEX_TABLE, 16 - 1, c.target_build_rva);
        EXPECT_EQ(outcome(best_position_index(game.memory, MODULE, person, 16)),
                  "0x170e780 jump table: unknown target")
            << gate1_fixture::build_name(c.build) << ": " << c.name;
        EXPECT_EQ(outcome(game.run(person, 0, 16, 2)), "0x170e780 jump table: unknown target");

        // A second game keeps the index table intact, so the search for the position succeeds and
        // the refusal can only come from the rating table.
        RaterGame rating_game(c.build);
        const std::uint64_t rated = rating_game.candidate({.ratings = rating_at(3, 18)});
        // The third case needs an address listed for this table, so the index table's case address
        // is exchanged for one of the rating table's.
        write_raw_entry(rating_game, RATING_TABLE, 3,
                        c.target_build_rva == 0x170e848 ? 0x170ec58 : c.target_build_rva);
        EXPECT_EQ(outcome(position_rating_by_index(rating_game.memory, MODULE, rated, 3)),
                  "0x170ec40 jump table: unknown target")
            << gate1_fixture::build_name(c.build) << ": " << c.name;
        EXPECT_EQ(outcome(rating_game.run(rated, 0, 16, 2)), "0x170ec40 jump table: unknown target");
    }
}

// ---- position_rating_by_index ----

TEST(PositionRatingByIndex, EachCaseWithItsCorrection) {
    struct Case {
        std::uint8_t index;
        std::map<std::size_t, std::int8_t> ratings; // block index -> rating (block byte 8 + index)
        std::int8_t expected;
    };
    // The neighbouring rating counts in two ways. For indices 14, 11, 9 and 13 a neighbour of
    // exactly 20 replaces the rating, even downward: index 9 with 25 becomes 20, while a neighbour
    // of 21 changes nothing for index 11. For indices 6 and 8 a neighbour of 18 or more is taken
    // if it is larger, so 19 beside 18 stays 19.
    const std::vector<Case> cases = {
        {0, {{0, 17}}, 17},
        {2, {{2, 13}}, 13},
        {3, {{3, 14}}, 14},
        {4, {{4, 15}}, 15},
        {5, {{5, -4}}, -4},
        {10, {{10, 16}}, 16},
        {12, {{12, 18}}, 18},
        // B+22, or 20 when B+12 is 20
        {14, {{14, 11}, {4, 20}}, 20},
        {14, {{14, 11}, {4, 19}}, 11},
        // B+19, or 20 when B+16 is 20
        {11, {{11, 3}, {8, 20}}, 20},
        {11, {{11, 3}, {8, 21}}, 3},
        // B+17, or 20 when B+14 is 20
        {9, {{9, 25}, {6, 20}}, 20},
        {9, {{9, 25}}, 25},
        // B+21, or 20 when B+10 is 20
        {13, {{13, 5}, {2, 20}}, 20},
        {13, {{13, 5}}, 5},
        // B+15; 19 when B+13 is 20 and B+15 below 20
        {7, {{7, 12}, {5, 20}}, 19},
        {7, {{7, 20}, {5, 20}}, 20},
        {7, {{7, 22}, {5, 20}}, 22},
        {7, {{7, 12}, {5, 19}}, 12},
        // B+14, or the larger of B+14 and B+17 when B+17 is 18 or more
        {6, {{6, 10}, {9, 18}}, 18},
        {6, {{6, 19}, {9, 18}}, 19},
        {6, {{6, 10}, {9, 17}}, 10},
        {6, {{6, -2}, {9, -1}}, -2}, // signed: -1 is not 18 or more
        // B+16, or the larger of B+16 and B+19 when B+19 is 18 or more
        {8, {{8, 4}, {11, 20}}, 20},
        {8, {{8, 4}, {11, 17}}, 4},
        // index 1 of the laid-out table leads to the first case
        {1, {{0, 9}, {1, 15}}, 9},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RaterGame game(build);
            // Indices that a case does not name keep rating 0, which meets none of the neighbour
            // conditions.
            std::vector<std::int8_t> ratings(15, 0);
            for (auto [at, rating] : c.ratings)
                ratings[at] = rating;
            const std::uint64_t person = game.candidate({.ratings = ratings});
            EXPECT_EQ(outcome(position_rating_by_index(game.memory, MODULE, person, c.index)),
                      std::to_string(c.expected))
                << gate1_fixture::build_name(build) << " index " << int{c.index};
        }
    }
}

// Index 7 is corrected by the rating at index 5, so two bytes are expected after the table entry:
// B+15, the rating itself, and then B+13.
TEST(PositionRatingByIndex, TheRatingIsReadBeforeTheOneItIsComparedWith) {
    RaterGame game;
    const std::uint64_t person = game.candidate();
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(position_rating_by_index(game.memory, MODULE, person, 7)), "0");
    const std::vector<ReadRecord> expected = {
        {game.global(RATING_TABLE) + 28, 4}, {person + 0x148 + 15, 1}, {person + 0x148 + 13, 1}};
    EXPECT_EQ(game.memory.read_log(), expected);
}

// Index 255 is what best_position_index gives when nothing is rated, so this 0 is what turns an
// unrated position into weight 0. The ratings are 20 throughout, so a result taken from the block
// would not be 0.
TEST(PositionRatingByIndex, IndicesAbove14GiveZeroWithoutReads) {
    for (std::uint8_t index : {15, 16, 254, 255}) {
        RaterGame game;
        const std::uint64_t person = game.candidate({.ratings = std::vector<std::int8_t>(15, 20)});
        game.memory.clear_read_log();
        EXPECT_EQ(outcome(position_rating_by_index(game.memory, MODULE, person, index)), "0");
        EXPECT_TRUE(game.memory.read_log().empty()) << int{index};
    }
}

// The address 0x7000000000 serves as unreadable memory, first as the module base and then as the
// person. Code 64 has a fixed index and needs no table, so it goes straight to the rating byte and
// refuses there.
TEST(PositionJumpTables, UnreadableEntriesAndRatingsRefuseWithTheirLabels) {
    RaterGame game;
    const std::uint64_t person = game.candidate();
    EXPECT_EQ(outcome(best_position_index(game.memory, 0x7000000000, person, 1)), "jump table 0x4e3b0a8");
    EXPECT_EQ(outcome(position_rating_by_index(game.memory, 0x7000000000, person, 0)),
              "jump table 0x4e3b260");
    EXPECT_EQ(outcome(best_position_index(game.memory, MODULE, 0x7000000000, 1)), "position byte");
    EXPECT_EQ(outcome(best_position_index(game.memory, MODULE, 0x7000000000, 64)), "position byte");
    EXPECT_EQ(outcome(position_rating_by_index(game.memory, MODULE, 0x7000000000, 0)), "position byte");
}

// ---- staff_attribute_by_id ----

TEST(StaffAttributeById, TheListsEntryOrTheDefault) {
    struct Case {
        std::string name;
        std::optional<std::vector<StaffAttribute>> list;
        std::uint8_t id;
        std::uint8_t expected;
    };
    // The default depends on the id: 15 for 1, 4 and 24, but 10 for 97 and 99. It applies when the
    // list is absent, empty or lacks the id. A stored 0 counts as a value and is not replaced, and
    // of two entries with the same id the first one wins.
    const std::vector<Case> cases = {
        {"no list, id 4", std::nullopt, 4, 15},
        {"no list, id 1", std::nullopt, 1, 15},
        {"no list, id 24", std::nullopt, 24, 15},
        {"no list, id 97", std::nullopt, 97, 10},
        {"no list, id 99", std::nullopt, 99, 10},
        {"an empty list", std::vector<StaffAttribute>{}, 4, 15},
        {"the entry", std::vector<StaffAttribute>{{96, 3}, {97, 13}}, 97, 13},
        {"the first of two", std::vector<StaffAttribute>{{97, 2}, {97, 18}}, 97, 2},
        {"another id", std::vector<StaffAttribute>{{96, 3}}, 97, 10},
        {"another id, default 15", std::vector<StaffAttribute>{{96, 3}}, 24, 15},
        {"a value of 0", std::vector<StaffAttribute>{{4, 0}}, 4, 0},
    };
    for (const Case& c : cases) {
        RaterGame game;
        const std::uint64_t staff = game.rater({.attributes = c.list});
        EXPECT_EQ(outcome(staff_attribute_by_id(game.memory, staff, c.id)), std::to_string(c.expected))
            << c.name;
    }
}

// An entry is two bytes, an id and a value, so an odd span cannot be a list. A span of 200,000
// bytes is still accepted and 200,002 is not.
TEST(StaffAttributeById, ListsOfTheWrongShapeRefuse) {
    struct Case {
        std::string name;
        std::uint64_t span;
        bool end_below_begin;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"end below begin", 2, true, "attr list bounds"},
        {"an odd span", 3, false, "attr list bounds"},
        {"above 200,000 bytes", 200'002, false, "attr list bounds"},
        {"200,000 bytes, the first entry matching", 200'000, false, "13"},
    };
    for (const Case& c : cases) {
        RaterGame game;
        const std::uint64_t staff = game.rater({.attributes = std::nullopt});
        const std::uint64_t record = game.object(0x10);
        // Far smaller than the largest span tested. That case still succeeds because the first
        // entry matches and the search stops there, before it leaves this object.
        const std::uint64_t entries = game.object(0x10);
        game.writer.write_u8(entries, 97);
        game.writer.write_u8(entries + 1, 13);
        if (c.end_below_begin)
            write_vector_bounds(game.writer, record, entries + c.span, entries);
        else
            write_vector_bounds(game.writer, record, entries, entries + c.span);
        game.writer.write_u64(staff + 0xa8, record);
        EXPECT_EQ(outcome(staff_attribute_by_id(game.memory, staff, 97)), c.expected) << c.name;
    }
}

TEST(StaffAttributeById, ReadsInOrderAndTheirLabels) {
    RaterGame game;
    const std::uint64_t staff = game.rater({.attributes = std::vector<StaffAttribute>{{5, 1}, {97, 13}}});
    const std::uint64_t record = *read_u64(game.memory, staff + 0xa8, "list");
    const std::uint64_t begin = *read_u64(game.memory, record, "begin");
    game.memory.clear_read_log();
    EXPECT_EQ(outcome(staff_attribute_by_id(game.memory, staff, 97)), "13");
    // The first entry has id 5, so its value is not read and the search moves on by two bytes.
    // Both bounds are read before the first entry.
    const std::vector<ReadRecord> expected = {{staff + 0xa8, 8}, {record, 8},    {record + 8, 8},
                                              {begin, 1},        {begin + 2, 1}, {begin + 3, 1}};
    EXPECT_EQ(game.memory.read_log(), expected);

    // Three separate failures have their own labels elsewhere in the list; here the staff object
    // itself is unreadable, and below the pointer in it can be read but leads nowhere.
    EXPECT_EQ(outcome(staff_attribute_by_id(game.memory, 0x7000000000, 97)), "staff +0xa8");
    const std::uint64_t bad_list = game.rater({.attributes = std::nullopt});
    game.writer.write_u64(bad_list + 0xa8, 0x7000000000);
    EXPECT_EQ(outcome(staff_attribute_by_id(game.memory, bad_list, 97)), "attr list begin");
}

// ---- position_attribute_adjust ----

TEST(PositionAttributeAdjust, SignByPositionAttributeAndThePersonsAttributes) {
    struct Case {
        std::string name;
        std::uint32_t code;
        std::uint8_t value;
        std::uint8_t a; // attribute 40
        std::uint8_t b; // attribute 39
        bool plus;
    };
    // A share of 5% of 22000 is 1100, so plus gives 23100 and minus 20900. Minus is the default:
    // plus needs a low value (4, not 5) or a high one (16, not 15) together with the right
    // attribute. First-side codes want B when low and A when high; second-side codes want A when
    // low and B when high. With codes of both sides in the mask, one matching side is enough.
    const std::vector<Case> cases = {
        {"outside the adjusted positions", 1, 4, 20, 20, false},
        {"first side, low value, B 20", 8, 4, 10, 20, true},
        {"first side, low value, A 20 only", 8, 4, 20, 10, false},
        {"second side, low value, A 20", 4, 4, 20, 10, true},
        {"second side, low value, B 20 only", 4, 4, 10, 20, false},
        {"a value of 5 is not low", 8, 5, 20, 20, false},
        {"a value of 10", 8, 10, 20, 20, false},
        {"first side, high value, A 20", 64, 16, 20, 10, true},
        {"first side, high value, B 20 only", 64, 16, 10, 20, false},
        {"second side, high value, B 20", 256, 16, 10, 20, true},
        {"a value of 15 is not high", 256, 15, 20, 20, false},
        {"a value of 11", 256, 11, 20, 20, false},
        {"both sides", 8 | 4, 4, 20, 10, true},
        {"the highest first-side code", 0x10000, 16, 20, 10, true},
        {"the highest second-side code", 0x8000, 4, 20, 10, true},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RaterGame game(build);
            const std::uint64_t person = game.candidate({.attribute_39 = c.b, .attribute_40 = c.a});
            EXPECT_EQ(
                outcome(position_attribute_adjust(game.memory, MODULE, person, c.code, c.value, 22'000)),
                c.plus ? "23100" : "20900")
                << gate1_fixture::build_name(build) << ": " << c.name;
        }
    }
}

TEST(PositionAttributeAdjust, TheShareIsTruncatedAndTheSumWraps) {
    struct Case {
        std::string name;
        float share;
        std::uint32_t code;
        std::int32_t value;
        std::int32_t expected;
    };
    constexpr std::int32_t LOWEST = std::numeric_limits<std::int32_t>::min();
    // The share is truncated before it is added or subtracted: 1009 × 0.1 = 100.9 counts as 100,
    // which gives 909 or 1109. A product that does not fit, or NaN, becomes the lowest value, and
    // the sum then wraps: 5 plus or minus that value gives -2147483643 either way.
    const std::vector<Case> cases = {
        {"toward zero", 0.1F, 1, 1009, 1009 - 100},
        {"toward zero below 0", 0.1F, 1, -1009, -1009 + 100},
        {"plus", 0.1F, 8, 1009, 1009 + 100},
        {"NaN gives the lowest value, whose difference wraps", std::nanf(""), 1, 5,
         static_cast<std::int32_t>(5U - static_cast<std::uint32_t>(LOWEST))},
        {"out of range gives the lowest value", 1.0e10F, 8, 5, static_cast<std::int32_t>(5U + 0x80000000U)},
        {"a share of 0", 0.0F, 8, 777, 777},
    };
    for (const Case& c : cases) {
        RaterGame game;
        game.write_f32(ADJUST, c.share);
        // With both attributes at 20 and a low value of 4 the sign depends on the code alone: plus
        // for code 8, minus for code 1.
        const std::uint64_t person = game.candidate({.attribute_39 = 20, .attribute_40 = 20});
        EXPECT_EQ(outcome(position_attribute_adjust(game.memory, MODULE, person, c.code, 4, c.value)),
                  std::to_string(c.expected))
            << c.name;
    }
}

TEST(PositionAttributeAdjust, BothAttributesAreReadBeforeTheShare) {
    RaterGame game;
    const std::uint64_t person = game.candidate();
    game.memory.clear_read_log();
    // Code 1 gets minus whatever the attributes are, yet both are read, so the reads do not depend
    // on the code.
    EXPECT_EQ(outcome(position_attribute_adjust(game.memory, MODULE, person, 1, 4, 100)), "95");
    std::vector<ReadRecord> landmarks;
    // Other reads, such as those of the person's slots, are left out so that the test pins just
    // the order of these three.
    for (const ReadRecord& read : game.memory.read_log())
        if (read.address == person + 0x150 + 40 || read.address == person + 0x150 + 39 ||
            read.address == game.global(ADJUST))
            landmarks.push_back(read);
    const std::vector<ReadRecord> expected = {
        {person + 0x150 + 40, 1}, {person + 0x150 + 39, 1}, {game.global(ADJUST), 4}};
    EXPECT_EQ(landmarks, expected);

    // Rounds down to the start of the 4096-byte page that holds the constant.
    game.memory.make_unreadable(game.global(ADJUST) / 4096 * 4096);
    EXPECT_EQ(outcome(position_attribute_adjust(game.memory, MODULE, person, 1, 4, 100)), "K 0x4c02c3c");
}

// ---- rater_modes ----

TEST(RaterModes, WithoutARaterOnlyModeTwoHasAValue) {
    struct Case {
        std::uint8_t mode;
        std::int16_t ability;
        std::string expected;
    };
    // With code 0 the weight is 220, so -7 gives -1540; read as unsigned, the ability would give a
    // large positive figure.
    const std::vector<Case> cases = {
        {1, 100, NO_RATER}, {3, 100, NO_RATER}, {4, 100, NO_RATER},
        {2, 100, "22000"},  {2, -7, "-1540"}, // the stored ability is signed
        {2, 0, "0"},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RaterGame game(build);
            const std::uint64_t person = game.candidate({.ability = c.ability});
            EXPECT_EQ(outcome(game.run(person, 0, 0, c.mode)), c.expected)
                << gate1_fixture::build_name(build) << " mode " << int{c.mode};
            // Without a rater the stored ability is used and the estimate slot must not be called.
            EXPECT_TRUE(game.slots.estimates.empty());
        }
    }
    RaterGame game;
    const std::uint64_t unknown = game.candidate({.ability_class = score_fixture::UNKNOWN_RVA});
    // Mode 2 is the one that reaches the ability slot here. In mode 3 the missing rater is refused
    // first, so the wrong class goes unnoticed.
    EXPECT_EQ(outcome(game.run(unknown, 0, 0, 2)), "C vt+0x08 (CA)");
    EXPECT_EQ(outcome(game.run(unknown, 0, 0, 3)), NO_RATER);
}

TEST(RaterModes, TheRatersEstimateTimesTheWeight) {
    struct Case {
        std::string name;
        std::uint8_t mode;
        std::uint8_t age;
        float blend;
        std::map<std::uint8_t, std::int32_t> estimates;
        std::vector<std::uint8_t> modes_asked;
        std::int32_t expected;
    };
    // In mode 3 a candidate under 28 gets the mode 2 estimate plus the blend's share of the way to
    // the mode 1 estimate: 100 + (140 - 100) × 0.25 = 110. From 28 on the mode 2 estimate stands
    // alone and mode 1 is not asked. Estimates are cut to signed 16 bits before use, so 70000
    // counts as 4464 and 0xffff as -1.
    const std::vector<Case> cases = {
        {"mode 1", 1, 25, 0.25F, {{1, 120}}, {1}, 120 * 220},
        {"mode 2", 2, 25, 0.25F, {{2, 90}}, {2}, 90 * 220},
        {"mode 3 at 27 blends", 3, 27, 0.25F, {{1, 140}, {2, 100}}, {2, 1}, 110 * 220},
        {"mode 3 blends toward zero", 3, 20, 0.5F, {{1, 101}, {2, 100}}, {2, 1}, 100 * 220},
        {"mode 3 blends downward", 3, 20, 0.5F, {{1, 90}, {2, 100}}, {2, 1}, 95 * 220},
        {"mode 3 at 28 uses one estimate", 3, 28, 0.25F, {{1, 140}, {2, 100}}, {2}, 100 * 220},
        {"mode 3 at 28, another blend", 3, 28, 0.75F, {{1, 140}, {2, 100}}, {2}, 100 * 220},
        {"an estimate is taken as 16 bits", 2, 25, 0.25F, {{2, 70'000}}, {2}, (70'000 - 65'536) * 220},
        {"a negative 16-bit estimate", 1, 25, 0.25F, {{1, 0xffff}}, {1}, -220},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RaterGame game(build);
            game.write_f32(BLEND, c.blend);
            game.slots.estimate_by_mode = c.estimates;
            const std::uint64_t person = game.candidate({.age = c.age});
            const std::uint64_t rater = game.rater();
            EXPECT_EQ(outcome(game.run(person, rater, 0, c.mode)), std::to_string(c.expected))
                << gate1_fixture::build_name(build) << ": " << c.name;
            std::vector<std::uint8_t> asked;
            for (const FakeSlots::EstimateCall& call : game.slots.estimates) {
                asked.push_back(call.mode);
                // The estimate slot is handed RB, found through the rater's vbtable, while the
                // request carries the rater's own address.
                EXPECT_EQ(call.rater_base, rater + 0x40);
                EXPECT_EQ(call.skip, 0);
                // The whole request is compared, which also pins the club to 0 and the date to the
                // one that run passes.
                const EvalContext expected{.person = person,
                                           .club = 0,
                                           .module_base = MODULE,
                                           .rater = rater,
                                           .day = TODAY_DAY,
                                           .year = TODAY_YEAR};
                EXPECT_EQ(call.request, expected);
            }
            EXPECT_EQ(asked, c.modes_asked) << c.name;
        }
    }
}

TEST(RaterModes, TheBlendProductIsThirtyTwoBits) {
    RaterGame game;
    game.write_f32(BLEND, std::nanf(""));
    game.slots.estimate_by_mode = {{1, 140}, {2, 100}};
    const std::uint64_t person = game.candidate({.age = 20});
    // The blend converts NaN to the lowest value; times 220 the 32-bit product is 0.
    EXPECT_EQ(outcome(game.run(person, game.rater(), 0, 3)), "0");
    RaterGame weighted;
    weighted.write_f32(BLEND, std::nanf(""));
    weighted.slots.estimate_by_mode = {{1, 140}, {2, 100}};
    // The lowest value has 16 zero low bits, so this case would give 0 if the blended figure were
    // cut to 16 bits as the single estimates are.
    const std::uint64_t rated = weighted.candidate({.ratings = rating_at(0, 11), .age = 20});
    // 121 is odd: the lowest value times 121 wraps to the lowest value.
    EXPECT_EQ(outcome(weighted.run(rated, weighted.rater(), 1, 3)),
              std::to_string(std::numeric_limits<std::int32_t>::min()));
}

TEST(RaterModes, SpecialistPositionsAndTheRatersAttributes) {
    // Code 256 asks for attribute 97 and then 99, code 8 asks for 99 alone, and codes 0 and 1 ask
    // for neither. Attribute 97 at its default of 10 must leave the value alone;
    // position_attribute_adjust itself would take the share off for a 10, so the routine has to
    // skip that call. Attribute 99 must be 10, or the result is a refusal.
    struct Case {
        std::string name;
        std::uint32_t code;
        std::optional<std::vector<StaffAttribute>> attributes;
        bool with_ap;
        std::string expected;
        bool reads_list;
    };
    // Estimate 100 at the full weight 220 (every rating 20): V = 22000; the adjustment's share is 0.05.
    const std::vector<Case> cases = {
        {"goalkeeper: no attributes asked", 1, std::vector<StaffAttribute>{{97, 3}, {99, 3}}, true, "22000",
         false},
        {"no main position: no attributes asked", 0, std::vector<StaffAttribute>{{99, 3}}, true, "22000",
         false},
        {"a staff member without a list", 256, std::nullopt, true, "22000", true},
        {"specialist, attribute 97 of 10, attribute 99 of 10", 256, std::vector<StaffAttribute>{}, true,
         "22000", true},
        {"specialist, attribute 97 of 16, B 20", 256, std::vector<StaffAttribute>{{97, 16}}, true, "23100",
         true},
        {"specialist, attribute 97 of 12", 256, std::vector<StaffAttribute>{{97, 12}}, true, "20900", true},
        {"specialist, attribute 99 other than 10", 256, std::vector<StaffAttribute>{{99, 11}}, true,
         OTHER_POSITION, true},
        {"specialist adjusted, then attribute 99", 256, std::vector<StaffAttribute>{{97, 16}, {99, 11}}, true,
         OTHER_POSITION, true},
        {"another position, attribute 99 other than 10", 8, std::vector<StaffAttribute>{{99, 11}}, true,
         OTHER_POSITION, true},
        {"another position, attribute 99 of 10", 8, std::vector<StaffAttribute>{{97, 16}}, true, "22000",
         true},
        {"another position without an AP object", 8, std::vector<StaffAttribute>{{99, 11}}, false, "22000",
         false},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RaterGame game(build);
            game.slots.estimate_by_mode = {{2, 100}};
            // Attribute 39, called B in the cases, is 20 and attribute 40 is 10. Code 256 is a
            // second-side code, so a high 97 such as 16 gives plus and a 12 gives minus.
            const std::uint64_t person = game.candidate({.ratings = std::vector<std::int8_t>(15, 20),
                                                         .attribute_39 = 20,
                                                         .attribute_40 = 10,
                                                         .with_ap = c.with_ap});
            const std::uint64_t rater = game.rater({.attributes = c.attributes});
            game.memory.clear_read_log();
            EXPECT_EQ(outcome(game.run(person, rater, c.code, 2)), c.expected)
                << gate1_fixture::build_name(build) << ": " << c.name;
            // Covers the eight bytes of the list pointer, so it tells whether the list was asked
            // for at all, even when the result would be the same.
            EXPECT_EQ(read_within(game.memory.read_log(), rater + 0xa8, rater + 0xb0), c.reads_list)
                << c.name;
        }
    }
}

TEST(RaterModes, TheJudgementSwitch) {
    struct Case {
        std::string name;
        std::uint8_t switch_value;
        std::uint8_t mode;
        bool with_rater;
        bool with_ap;
        std::string expected;
        bool judged;
    };
    // A judgement needs the switch at 1, a mode other than 1 and an AP object, but no rater. In
    // the last row the stored ability takes the estimate's place and the judgement is given rater
    // 0.
    const std::vector<Case> cases = {
        {"switch off", 0, 2, true, true, "22000", false},
        {"switch 2", 2, 2, true, true, "22000", false},
        {"mode 2 with an AP object", 1, 2, true, true, "22007", true},
        {"mode 3 with an AP object", 1, 3, true, true, "22007", true},
        {"mode 1 is never judged", 1, 1, true, true, "22000", false},
        {"no AP object", 1, 2, true, false, "22000", false},
        {"no rater, mode 2", 1, 2, false, true, "22007", true},
    };
    for (Build build : BUILDS) {
        for (const Case& c : cases) {
            RaterGame game(build);
            game.global_u8(JUDGEMENT_SWITCH, c.switch_value);
            game.slots.estimate_by_mode = {{1, 100}, {2, 100}};
            // The ability equals the fake estimates, so the value before the judgement is 22000
            // with or without a rater. At age 30 mode 3 does not blend.
            const std::uint64_t person = game.candidate({.ability = 100, .age = 30, .with_ap = c.with_ap});
            const std::uint64_t rater = c.with_rater ? game.rater() : 0;
            EXPECT_EQ(outcome(game.run(person, rater, 0, c.mode)), c.expected)
                << gate1_fixture::build_name(build) << ": " << c.name;
            // Stops the test when the count is wrong, since the checks below read the first
            // recorded call.
            ASSERT_EQ(game.slots.judgements.size(), c.judged ? 1U : 0U) << c.name;
            if (c.judged) {
                EXPECT_EQ(game.slots.judgements[0].rater, rater);
                // The judgement receives the weighted value, not the bare estimate of 100.
                EXPECT_EQ(game.slots.judgements[0].value, 22000);
                EXPECT_EQ(game.slots.judgements[0].request.person, person);
                EXPECT_EQ(game.slots.judgements[0].request.rater, rater);
                EXPECT_EQ(game.slots.judgements[0].request.club, 0U);
            }
        }
    }
}

// The judge object is looked at once a judgement is due and before the slot is called, so a null
// or foreign object refuses with no call recorded.
TEST(RaterModes, TheJudgeObjectMustBeSetAndOfItsClass) {
    struct Case {
        std::string name;
        bool null_object;
        std::uint64_t judge_class;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"null", true, JUDGE_CLASS, "G 0x581e9f0 null"},
        {"another class", false, score_fixture::UNKNOWN_RVA, "G 0x581e9f0 vt+0x98"},
    };
    for (const Case& c : cases) {
        RaterGame game;
        game.global_u8(JUDGEMENT_SWITCH, 1);
        game.global_u64(JUDGE_OBJECT, c.null_object ? 0 : game.kind_object(0x98, c.judge_class));
        game.slots.estimate_by_mode = {{2, 100}};
        const std::uint64_t person = game.candidate();
        EXPECT_EQ(outcome(game.run(person, game.rater(), 0, 2)), c.expected) << c.name;
        EXPECT_TRUE(game.slots.judgements.empty());
        // In mode 1 the object is never looked at.
        game.slots.estimate_by_mode = {{1, 100}};
        EXPECT_EQ(outcome(game.run(person, game.rater(), 0, 1)), "22000") << c.name;
    }
}

// Follows one run that passes through the weight, a blend, an adjustment and a judgement, and pins
// the order of its reads and calls.
TEST(RaterModes, ReadsAndCallsInTheRoutinesOrder) {
    for (Build build : BUILDS) {
        RaterGame game(build);
        game.global_u8(JUDGEMENT_SWITCH, 1);
        game.slots.estimate_by_mode = {{1, 120}, {2, 100}};
        // Code 256: a fixed index (8), a specialist position; attribute 97 of 16 adjusts, 99 of 10 passes.
        const std::uint64_t person =
            game.candidate({.ratings = rating_at(8, 17), .age = 22, .attribute_39 = 20, .attribute_40 = 10});
        const std::uint64_t rater =
            game.rater({.attributes = std::vector<StaffAttribute>{{97, 16}, {99, 10}}});
        // These two pointers are read by the test itself, before the log is cleared, so that they
        // do not appear among the routine's reads.
        const std::uint64_t list = *read_u64(game.memory, rater + 0xa8, "list");
        const std::uint64_t judge_table = *read_u64(game.memory, game.judge, "table");
        game.memory.clear_read_log();
        // w = 209; (100 + 20 x 0.25) x 209 = 21945; + 5% (1097) = 23042; judged + 7.
        EXPECT_EQ(outcome(game.run(person, rater, 256, 3)), "23049") << gate1_fixture::build_name(build);

        // This read comes after the run and does enter the log, but at the person's own address,
        // which is not one of the landmarks.
        const std::uint64_t person_table = *read_u64(game.memory, person, "table");
        const std::map<std::uint64_t, std::string> landmarks = {
            {person_table + 0x340, "C vt+0x340"},
            {person + 0x148 + 16, "B+16"}, // index 8
            {game.global(RATING_TABLE) + 4 * 8, "rating table entry 8"},
            {person + 0x148 + 19, "B+19"},
            {rater, "rater vbtable"},
            {game.slots.estimate_marker + 2, "estimate mode 2"},
            {game.slots.estimate_marker + 1, "estimate mode 1"},
            {game.global(BLEND), "K blend"},
            {rater + 0xa8, "staff +0xa8"},
            {list, "attr list begin"},
            {person + 0x150 + 40, "attribute 40"},
            {person + 0x150 + 39, "attribute 39"},
            {game.global(ADJUST), "K 0x4c02c3c"},
            {game.global(JUDGEMENT_SWITCH), "G 0x581c387"},
            {game.global(JUDGE_OBJECT), "G 0x581e9f0"},
            {judge_table + 0x98, "G 0x581e9f0 vt+0x98"},
            {game.slots.judgement_marker, "judgement"},
        };
        std::vector<std::string> seen;
        for (const ReadRecord& read : game.memory.read_log()) {
            auto found = landmarks.find(read.address);
            // Repeated reads of one landmark in a row count once; a landmark that comes back after
            // another one is kept.
            if (found != landmarks.end() && (seen.empty() || seen.back() != found->second))
                seen.push_back(found->second);
        }
        // B+16 appears twice because the search for the best position reads it and the rating by
        // index reads it again. The attribute list also appears twice, first for attribute 97 and
        // then for 99, with the adjustment in between.
        const std::vector<std::string> expected = {
            "C vt+0x340",   "B+16",          "rating table entry 8", "B+16",
            "B+19",         "rater vbtable", "estimate mode 2",      "estimate mode 1",
            "K blend",      "staff +0xa8",   "attr list begin",      "attribute 40",
            "attribute 39", "K 0x4c02c3c",   "staff +0xa8",          "attr list begin",
            "G 0x581c387",  "G 0x581e9f0",   "G 0x581e9f0 vt+0x98",  "judgement"};
        EXPECT_EQ(seen, expected) << gate1_fixture::build_name(build);
    }
}

TEST(RaterModes, RefusalsArePassedOnUnchanged) {
    struct Case {
        std::string name;
        // The person and the rater are passed by reference so that a setup can replace the address
        // itself, as the vbtable case does.
        std::function<void(RaterGame&, std::uint64_t& person, std::uint64_t& rater)> setup;
        std::uint8_t mode;
        std::uint32_t code;
        std::string expected;
    };
    // Mode and code are chosen so that the run reaches the step that fails: the blend needs mode 3
    // and an age under 28, the judgement switch mode 2, the attribute list code 256. The candidate
    // has no ratings, so with code 256 the weight is 0, and the list is asked for all the same.
    const std::vector<Case> cases = {
        {"the rater's vbtable",
         [](RaterGame&, std::uint64_t&, std::uint64_t& rater) { rater = 0x7000000000; }, 2, 0,
         "rater vbtable[4]"},
        {"slot 8",
         [](RaterGame& game, std::uint64_t&, std::uint64_t&) {
             game.slots.estimate_refusal = Refusal("S job");
         },
         2, 0, "S job"},
        {"the blend constant",
         [](RaterGame& game, std::uint64_t&, std::uint64_t&) {
             game.memory.make_unreadable((MODULE + game.rvas(BLEND)) / 4096 * 4096);
         },
         3, 0, "K blend"},
        {"the judgement switch",
         [](RaterGame& game, std::uint64_t&, std::uint64_t&) {
             game.memory.make_unreadable((MODULE + game.rvas(JUDGEMENT_SWITCH)) / 4096 * 4096);
         },
         2, 0, "G 0x581c387"},
        {"the specialist attribute list",
         [](RaterGame& game, std::uint64_t&, std::uint64_t& rater) {
             game.writer.write_u64(rater + 0xa8, 0x7000000000);
         },
         2, 256, "attr list begin"},
        {"a person's attribute",
         [](RaterGame& game, std::uint64_t& person, std::uint64_t& rater) {
             // A value of 16 differs from the default of 10, so the adjustment takes place and the
             // person's attributes are needed.
             lay_out_staff_attributes(game.writer, rater, std::vector<StaffAttribute>{{97, 16}});
             // The new table keeps the position slot, so the weight still succeeds, and lacks the
             // attribute slot, where the run then refuses.
             game.writer.write_u64(person, game.vtable({{0x340, POSITION_CLASS}}));
         },
         2, 256, "C vt+0x58"},
    };
    for (const Case& c : cases) {
        RaterGame game;
        game.slots.estimate_by_mode = {{1, 100}, {2, 100}};
        std::uint64_t person = game.candidate({.age = 20});
        std::uint64_t rater = game.rater();
        c.setup(game, person, rater);
        EXPECT_EQ(outcome(game.run(person, rater, c.code, c.mode)), c.expected) << c.name;
    }
}

// Calls the routine through the production table's own entry, with that same table as its slots.
// No rater is given, so the result needs no laid-out staff: rating 12 gives weight 154, and 154 ×
// 50 = 7700.
TEST(RaterModes, TheProductionTableHoldsThePort) {
    for (Build build : BUILDS) {
        RaterGame game(build);
        const std::uint64_t person = game.candidate({.ratings = rating_at(0, 12), .ability = 50});
        const RaterOps& ops = production_rater_ops();
        EXPECT_EQ(outcome(ops.rater_modes(game.memory, MODULE, TODAY_DAY, TODAY_YEAR,
                                          {.person = person, .position_code = 1, .mode = 2}, ops)),
                  std::to_string(154 * 50));
        EXPECT_EQ(outcome(ops.rater_modes(game.memory, MODULE, TODAY_DAY, TODAY_YEAR,
                                          {.person = person, .position_code = 1, .mode = 1}, ops)),
                  NO_RATER);
    }
}

} // namespace
} // namespace tessary::interest27::native::rater_modes_test
