// The position weight's routines, the club level case and the rater's mode hint against the game functions
// they stand for: each function, run by the interpreter on the same memory, gives what the port gives, in
// the reference build and in a translated one. The position routines dispatch through the game's jump
// tables laid out in game memory, leading into the functions' own cases; a table entry that leads
// elsewhere stops the function where the port refuses. Only sound data is laid out where the port refuses
// a shape of game data that the function would walk regardless.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "club_level_fixture.hpp"
#include "gate1_twin_fixture.hpp"
#include "interest27/native/club_level.hpp"
#include "interest27/native/rater_modes.hpp"
#include "interest27/native/rater_table.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::interest27::native::club_twins_test {
namespace {

using namespace testkit::synthetic;
using club_level_fixture::ClubSpec;
using club_level_fixture::HIGH_BOUND;
using club_level_fixture::HintSpec;
using club_level_fixture::lay_out_rater;
using club_level_fixture::LevelGame;
using club_level_fixture::NATION_TABLE;
using club_level_fixture::Teams;
using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using gate1_twin_fixture::low_bits;
using gate1_twin_fixture::MODULE;
using gate1_twin_fixture::of_port;
using gate1_twin_fixture::Outcome;
using gate1_twin_fixture::run_twin;
using score_fixture::hex;

// RVAs in the reference build. TwinGame::run and write_entries translate them to the build under
// test.
constexpr std::uint64_t BEST_POSITION_INDEX = 0x170e780;
constexpr std::uint64_t POSITION_RATING_BY_INDEX = 0x170ec40;
constexpr std::uint64_t INDEX_TABLE = 0x4e3b0a8;
constexpr std::uint64_t RATING_TABLE = 0x4e3b260;

// The cases of the two tables, by reference target.
constexpr std::uint64_t INDEX_0 = 0x170e87f, INDEX_2 = 0x170e887, INDEX_3 = 0x170e848, INDEX_14 = 0x170e8ca,
                        NO_INDEX = 0x170e915;
// Targets that no case is at: inside each function between two cases, and past both in their page. No
// build translates them.
constexpr std::uint64_t BETWEEN_INDEX_CASES = 0x170e8a0;
// Lies inside the rating function but at none of its cases, so a table entry leading here has to
// stop both sides.
constexpr std::uint64_t BETWEEN_RATING_CASES = 0x170ecd4;
// Used in both tables, as it lies beyond both functions.
constexpr std::uint64_t PAST_THE_FUNCTIONS = 0x170ef00;

// The port's answer matches the game's; a refusing port matches a run that gives nothing.
void expect_same(const Outcome& port, const Outcome& game, const std::string& what) {
    // Names the input in the failure message, which the long loops below need to tell thousands of
    // comparisons apart.
    SCOPED_TRACE(what);
    // Compares the optionals themselves, so a run of the game that gives nothing fails against a
    // port that answers.
    if (port.value) {
        EXPECT_EQ(game.value, port.value) << "the game's run: " << game.why;
    } else {
        // The reasons for giving nothing are not compared, since the port refuses in words and the
        // game's run simply stops. The fallback of 0 serves the message only.
        EXPECT_FALSE(game.value) << "the port refused \"" << port.why << "\", the game gave " << std::hex
                                 << game.value.value_or(0);
    }
}

// Game memory of one build with the level constants (some of them changed), the twins placed and the
// position jump tables laid out.
struct TwinGame : LevelGame {
    // The base class sets up the memory, the writer and the level constants first; the body then
    // adds the twins and the tables through that writer. Tests that want other table entries
    // overwrite them afterwards.
    explicit TwinGame(Build build, const std::map<std::uint64_t, std::optional<float>>& changed = {})
        : LevelGame(build, 0, changed) {
        place_gate1_twins(writer, MODULE, rvas, true);
        lay_out_position_jump_tables(writer, MODULE, rvas);
    }

    // The function at reference RVA `rva`, run with these arguments.
    Outcome run(std::uint64_t rva, const std::vector<std::uint64_t>& arguments) const {
        // Arguments go in as 64-bit values, so a caller with a narrower signed value has to choose
        // how it is widened.
        return run_twin(memory, MODULE + rvas(rva), arguments);
    }
};

// Takes the build as its parameter, so each test below runs once per build in BUILDS.
class ClubTwins : public ::testing::TestWithParam<Build> {};

// --- The position jump tables ----------------------------------------------------------------------

// A build's tables: the layout's, with some entries leading elsewhere (a reference target, laid out at
// the build's RVA of it, or at the reference RVA itself for `untranslated`).
struct Entry {
    // The zero-based slot in the table, counted in 4-byte entries.
    std::size_t index;
    std::uint64_t target;
    // Puts the target at its reference RVA whatever the build; the table's own place is still
    // translated.
    bool untranslated = false;
};

// The slots listed here replace entries of the tables already laid out, and slots left out keep
// the layout's entry. An empty pair therefore stands for the tables as they are.
struct TablesCase {
    const char* name;
    std::vector<Entry> index_entries;
    std::vector<Entry> rating_entries;
};

// Index table slots are written as a value minus one, so 32 - 1 is slot 31, while rating table
// slots are plain indices from 0 to 14. Exchanging cases shows that both sides follow the table
// and do not assume a fixed order; targets off the cases show that the port refuses where the
// game's run stops. The list is static, so the returned reference stays valid.
const std::vector<TablesCase>& tables_cases() {
    static const std::vector<TablesCase> cases = {
        {"the game's tables", {}, {}},
        {"the index cases exchanged",
         {{1 - 1, INDEX_14}, {4 - 1, NO_INDEX}, {8 - 1, INDEX_0}, {32 - 1, INDEX_2}, {16 - 1, INDEX_3}},
         {}},
        {"the rating cases moved by one",
         {},
         {{0, 0x170ec94},
          {1, 0x170ec58},
          {2, 0x170ec7b},
          {3, 0x170ecbf},
          {4, 0x170ecdd},
          {5, 0x170ec9c},
          {6, 0x170ecf6},
          {7, 0x170ec85},
          {8, 0x170ecf1},
          {9, 0x170ec6c},
          {10, 0x170ec80},
          {11, 0x170ecc4},
          {12, 0x170ec5d},
          {13, 0x170ecba},
          {14, 0x170ecba}}},
        {"an entry between the cases",
         {{8 - 1, BETWEEN_INDEX_CASES}},
         {{6, BETWEEN_RATING_CASES}, {14, BETWEEN_RATING_CASES}}},
        {"an entry past the functions", {{32 - 1, PAST_THE_FUNCTIONS}}, {{0, PAST_THE_FUNCTIONS}}},
        {"entries at the cases' reference RVAs",
         {{1 - 1, INDEX_0, true}, {16 - 1, INDEX_3, true}},
         {{3, 0x170ec58, true}, {12, 0x170ec80, true}}},
    };
    return cases;
}

// Expects the layout's tables to be in place and overwrites single slots of one of them.
void write_entries(TwinGame& game, std::uint64_t table_rva, const std::vector<Entry>& entries) {
    const std::uint64_t table = game.rvas(table_rva);
    for (const Entry& entry : entries) {
        const std::uint64_t target = entry.untranslated ? entry.target : game.rvas(entry.target);
        // An entry is the distance from the table to its target, kept in 32 bits. The functions
        // lie below the tables, so the distance is negative and wraps: at the reference RVAs,
        // 0x170e87f - 0x4e3b0a8 is -0x372c829, stored as 0xfc8d37d7.
        game.writer.write_u32(MODULE + table + 4 * entry.index, static_cast<std::uint32_t>(target - table));
    }
}

void write_tables(TwinGame& game, const TablesCase& tables) {
    write_entries(game, INDEX_TABLE, tables.index_entries);
    write_entries(game, RATING_TABLE, tables.rating_entries);
}

// A person's position block: the byte before it (what index 255 reads) and the ratings at C + 0x148 +
// 8 + i, index i of the tables.
struct Block {
    std::string name;
    // Signed bytes, zero unless given, so a block built without ratings has none above 0.
    std::array<std::int8_t, 15> ratings{};
    // Sits at block offset 7. Index 255 taken as a signed byte is -1, and 8 - 1 = 7.
    std::int8_t before = 0;
};

// For blocks whose ratings are written out by index; ramp_with is for those that change a few
// block offsets.
Block block(std::string name, std::array<std::int8_t, 15> ratings, std::int8_t before = 0) {
    return {std::move(name), ratings, before};
}

// The block's ratings 1 to 15, with the ratings at block offsets (8 to 22) changed.
Block ramp_with(std::string name, const std::map<int, std::int8_t>& changed) {
    Block b{std::move(name), {}, 0};
    for (std::size_t i = 0; i < b.ratings.size(); ++i)
        b.ratings[i] = static_cast<std::int8_t>(i + 1);
    // Keys are block offsets, not indices: 13 changes index 5, which the ramp had set to 6. An
    // offset below 8 would wrap to a huge index, so callers must stay within 8 to 22.
    for (const auto& [offset, rating] : changed)
        b.ratings[static_cast<std::size_t>(offset - 8)] = rating;
    return b;
}

// Takes a new person for each block, so several blocks can live in one game without touching each
// other.
std::uint64_t lay_out_block(TwinGame& game, const Block& b) {
    const std::uint64_t person = game.object(0x200);
    write_position_ratings(game.writer, person, b.ratings);
    // One byte ahead of index 0, which is at 0x148 + 8. It is written for each block, so that a
    // read through index 255 finds a known value.
    game.writer.write_u8(person + 0x148 + 7, static_cast<std::uint8_t>(b.before));
    return person;
}

// Picks shapes where a best-of search can go wrong. Equal ratings test which index wins a tie, and
// the rising and falling ramps put the maximum at opposite ends. Negative ratings test the sign:
// -5 read as unsigned is 251 and would beat 3. The last block has 30 ahead of the ratings, more
// than any rating in it.
std::vector<Block> index_blocks() {
    return {
        block("no ratings", {}),
        ramp_with("ratings rising with the index", {}),
        block("ratings falling with the index", {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}),
        block("12 everywhere", {12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12}),
        block("negative ratings but one", {-5, -5, -5, -5, 3, -5, -5, -5, -5, -5, -5, -5, -5, -5, -128}),
        block("20 at indices 2 and 3", {1, 1, 20, 20, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
        block("the extremes", {127, -128, -128, 127, 0, 127, -1, 127, 0, 127, -128, 127, 5, 127, 127}),
        block("30 before the block", {1, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, 30),
    };
}

// Mixed masks first, among them the empty one, the full 15 bits of 0x7fff, and masks with bits
// above those. Single bits follow.
std::vector<std::uint32_t> masks() {
    std::vector<std::uint32_t> all = {0,          2,      3,       0x12,    0x7fff, 0xffff, 0x8000,
                                      0xffffffff, 0x1b00, 0x19b6c, 0x11248, 0x8924, 0x21,   0x1d};
    // From 1 to 16384 these are fifteen single bits, as many as there are ratings, so each is also
    // tried on its own.
    for (std::uint32_t code = 1; code <= 16384; code <<= 1)
        all.push_back(code);
    return all;
}

TEST_P(ClubTwins, BestPositionIndexIsWhatTheGameFindsThroughItsTable) {
    for (const TablesCase& tables : tables_cases()) {
        // The tables stay the same for all blocks and masks of one case, so a single game is
        // enough for them.
        TwinGame game(GetParam());
        write_tables(game, tables);
        for (const Block& b : index_blocks()) {
            const std::uint64_t person = lay_out_block(game, b);
            for (std::uint32_t mask : masks()) {
                // The index is a byte, so only the low 8 bits count. Without the cut, leftover
                // upper bits in the game's result could fail an equal answer.
                expect_same(low_bits(of_port(best_position_index(game.memory, MODULE, person, mask)), 8),
                            low_bits(game.run(BEST_POSITION_INDEX, {person, mask}), 8),
                            std::string(tables.name) + ", " + b.name + ", mask " + hex(mask));
            }
        }
    }
}

// The names count in block offsets, so +10 is index 2 and holds 3 in the plain ramp. The changed
// ratings step by one around 20 and 18, and move offsets 13 and 15, or 17 and 19 together with 14
// and 16, above and below each other. An index whose rating depends on more than one byte would
// show a difference in these rows.
std::vector<Block> rating_blocks() {
    return {
        block("no ratings", {}),
        ramp_with("ratings rising with the offset", {}),
        block("20 everywhere", {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20}),
        block("-128 everywhere",
              {-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128}),
        ramp_with("20 at +10, +12, +14 and +16", {{10, 20}, {12, 20}, {14, 20}, {16, 20}}),
        ramp_with("20 at +13, 19 at +15", {{13, 20}, {15, 19}}),
        ramp_with("20 at +13 and at +15", {{13, 20}, {15, 20}}),
        ramp_with("20 at +13, 25 at +15", {{13, 20}, {15, 25}}),
        ramp_with("20 at +13, -1 at +15", {{13, 20}, {15, -1}}),
        ramp_with("19 at +13, 5 at +15", {{13, 19}, {15, 5}}),
        ramp_with("18 at +17 and +19 over lower ratings", {{14, 10}, {16, 3}, {17, 18}, {19, 18}}),
        ramp_with("18 at +17 and +19 under higher ratings", {{14, 19}, {16, 30}, {17, 18}, {19, 18}}),
        ramp_with("17 at +17 and +19", {{14, 2}, {16, 2}, {17, 17}, {19, 17}}),
        ramp_with("127 at +17 and +19", {{14, -128}, {16, 126}, {17, 127}, {19, 127}}),
        ramp_with("20 at +12 and +16, -3 at +22 and +19", {{12, 20}, {16, 20}, {22, -3}, {19, -3}}),
    };
}

TEST_P(ClubTwins, PositionRatingByIndexIsWhatTheGameReadsThroughItsTable) {
    // Indices past the fifteen table entries, including both sides of the signed byte boundary
    // (127 and 128) and 255, which reads the byte before the block. The loop adds the fifteen that
    // have an entry.
    std::vector<std::uint8_t> indices = {15, 16, 100, 127, 128, 254, 255};
    for (std::uint8_t index = 0; index <= 14; ++index)
        indices.push_back(index);
    for (const TablesCase& tables : tables_cases()) {
        TwinGame game(GetParam());
        write_tables(game, tables);
        for (const Block& b : rating_blocks()) {
            const std::uint64_t person = lay_out_block(game, b);
            // Goes through the same block with all 22 indices, so a case that reads the wrong
            // offset shows up even if it happens to agree at another index.
            for (std::uint8_t index : indices) {
                expect_same(
                    low_bits(of_port(position_rating_by_index(game.memory, MODULE, person, index)), 8),
                    low_bits(game.run(POSITION_RATING_BY_INDEX, {person, index}), 8),
                    std::string(tables.name) + ", " + b.name + ", index " + std::to_string(index));
            }
        }
    }
}

TEST_P(ClubTwins, PositionRoutinesOfAnUnreadablePersonGiveNothing) {
    // The tables are laid out as usual, so a failure here comes from the person's address 0x10,
    // where nothing was laid out, and not from a missing table.
    TwinGame game(GetParam());
    for (std::uint32_t mask : {1u, 64u})
        expect_same(of_port(best_position_index(game.memory, MODULE, 0x10, mask)),
                    game.run(BEST_POSITION_INDEX, {0x10, mask}), "best index, mask " + hex(mask));
    // The first, a middle and the last of the indices that have a table entry.
    for (std::uint8_t index : {0, 6, 14})
        expect_same(of_port(position_rating_by_index(game.memory, MODULE, 0x10, index)),
                    game.run(POSITION_RATING_BY_INDEX, {0x10, index}),
                    "rating, index " + std::to_string(index));
}

// --- The club level case ---------------------------------------------------------------------------

struct LevelClub {
    const char* name;
    ClubSpec spec;
};

// The level block is tried above, at and below 0.5, and as NaN and infinity, since comparisons
// with NaN are false and can send a club down another branch. Nations 771 and 799 are set against
// 800. In the +0x170 row the two nation fields hold different nations, so reading the wrong one
// can change the scaling. Stages run from -128 to 127 to show how the byte's sign is read.
const std::vector<LevelClub>& level_clubs() {
    constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF_F = std::numeric_limits<float>::infinity();
    static const std::vector<LevelClub> clubs = {
        {"a first team, no level block", {}},
        {"no first team", {.teams = Teams::None}},
        {"a null first item", {.teams = Teams::NullFirst, .nation_d8 = 771}},
        {"a high level block", {.block_1b4 = 0.75F}},
        {"a level block at the bound", {.block_1b4 = 0.5F}},
        {"a low level block", {.block_1b4 = 0.25F}},
        {"a NaN level block", {.block_1b4 = NAN_F}},
        {"an infinite level block", {.block_1b4 = INF_F}},
        {"nation 771", {.nation_d8 = 771}},
        {"nation 799", {.nation_d8 = 799}},
        {"nation 800", {.nation_d8 = 800}},
        {"nation 771 of a high club", {.nation_d8 = 771, .block_1b4 = 0.75F}},
        {"nation 799 of a low club", {.nation_d8 = 799, .block_1b4 = 0.25F}},
        {"a non-club team: the nation at +0x170",
         {.team_2f = 1, .nation_d8 = 799, .nation_170 = 771, .block_1b4 = 0.25F}},
        {"a non-club team without a nation at +0x170", {.team_2f = 1, .nation_d8 = 771}},
        {"a first team of no club", {.team_club = false, .nation_d8 = 771}},
        {"a competition at stage 2 with its +0xb0", {.stage = 2}},
        {"a competition at stage 2 without its +0xb0", {.stage = 2, .competition_b0 = false}},
        {"a competition at stage 1", {.stage = 1}},
        {"a competition at stage 0x80", {.stage = -128}},
        {"a competition at stage 127", {.stage = 127, .nation_d8 = 799}},
        {"a competition of a team of no club", {.team_club = false, .stage = 3}},
    };
    return clubs;
}

struct ConstantSet {
    const char* name;
    // Keyed by the constant's reference RVA; constants not named keep their usual value.
    std::map<std::uint64_t, std::optional<float>> changed;
};

// The second set drives products past the 32-bit range: with a factor of 3.0e9 even level 1
// exceeds 2147483647. C++ leaves such a float-to-integer conversion undefined, so the port has to
// produce the game's result by its own means. 1e-40 is subnormal, and -0.0 and NaN test the sign
// and the comparisons. The third set uses factors with no exact binary form, where rounding at a
// different step or in double precision could change the integer.
const std::vector<ConstantSet>& constant_sets() {
    constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF_F = std::numeric_limits<float>::infinity();
    static const std::vector<ConstantSet> sets = {
        {"the exact constants", {}},
        {"constants beyond the range",
         {{0x4c00150, 1e30F},
          {0x4c074f4, -1e30F},
          {0x4dde048, INF_F},
          {0x4dde04c, NAN_F},
          {0x4d8b628, 65536.0F},
          {0x4dde050, -INF_F},
          {0x4dde054, 0.1F},
          {NATION_TABLE, -0.0F},
          {NATION_TABLE + 4, 3.0e9F},
          {0x4dde060, -2.5F},
          {0x4c03f70, 1e-40F}}},
        {"rounding constants and a NaN bound",
         {{HIGH_BOUND, NAN_F},
          {0x4c00150, 0.3F},
          {0x4c074f4, 1.0000001F},
          {0x4dde04c, 0.7F},
          {0x4dde054, 0.9999999F},
          {NATION_TABLE, 1.1F},
          {NATION_TABLE + 4, 0.33F},
          {0x4dde060, 2.0e-7F},
          {0x4c03f70, 3.3F}}},
    };
    return sets;
}

TEST_P(ClubTwins, ClubLevelCaseIsWhatTheGameScalesInSinglePrecision) {
    // Kinds 2 to 10 scale, the others pass the level through; 20000 and 30000 give products of 30000 and
    // 45000 at the exact constants, 16777217 is no single-precision value.
    const std::vector<std::uint8_t> kinds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};
    // Turned into single precision, 16777217 becomes 16777216, and the largest 32-bit value rounds
    // up to 2147483648, just past the range. The smallest one is exact.
    const std::vector<std::int32_t> levels = {1000,
                                              20000,
                                              20001,
                                              30000,
                                              -30000,
                                              1,
                                              0,
                                              -5,
                                              16777217,
                                              std::numeric_limits<std::int32_t>::max(),
                                              std::numeric_limits<std::int32_t>::min()};
    for (const ConstantSet& constants : constant_sets()) {
        for (const LevelClub& c : level_clubs()) {
            // The constants are written while the game is built, so each pair of constants and
            // club needs its own. Kind and level are plain arguments and can share it.
            TwinGame game(GetParam(), constants.changed);
            const std::uint64_t club = game.club(c.spec).club;
            for (std::uint8_t kind : kinds) {
                for (std::int32_t level : levels) {
                    // Widened through the unsigned type so that the upper half is zero: -5 is
                    // passed as 0x00000000fffffffb, not sign-extended.
                    const auto level_bits = std::uint64_t{static_cast<std::uint32_t>(level)};
                    // Compares 32 bits, so a negative level counts as equal however its upper half
                    // was filled.
                    expect_same(
                        low_bits(of_port(club_level_case(game.memory, MODULE, club, kind, level)), 32),
                        low_bits(game.run(CLUB_LEVEL_CASE_TWIN_RVA, {club, kind, level_bits}), 32),
                        std::string(constants.name) + ", " + c.name + ", kind " + std::to_string(kind) +
                            ", level " + std::to_string(level));
                }
            }
        }
    }
}

TEST_P(ClubTwins, ClubLevelCaseOfAnUnreadableClubGivesNothing) {
    TwinGame game(GetParam());
    // Kind 0 passes the level through while 7 and 9 scale it. expect_same handles both outcomes:
    // equal answers, or no answer on either side.
    for (std::uint8_t kind : {0, 7, 9})
        expect_same(of_port(club_level_case(game.memory, MODULE, 0x10, kind, 1000)),
                    game.run(CLUB_LEVEL_CASE_TWIN_RVA, {0x10, kind, 1000}), "kind " + std::to_string(kind));
}

// --- The rater's mode hint -------------------------------------------------------------------------

struct HintCase {
    const char* name;
    // Fields not named in a row keep the fixture's defaults, so a row shows only what sets it
    // apart.
    HintSpec rater;
};

using Attributes = std::vector<StaffAttribute>;

// The byte rows step across 15 against 14 and 11 against 10, with -128 to show that the bytes are
// signed. The attribute rows take the team away, so the record cannot decide for them. Ids 1, 3,
// 92 and 94 lie next to 2, 4 and 93 and catch a loose id match, and a repeated id with a lower
// second value shows that the first entry counts. Values of 200 and 255 tell a signed reading from
// an unsigned one.
const std::vector<HintCase>& hint_cases() {
    // Given to rows that lack a usable team, club or record, so that these have attributes to turn
    // to. It is static because the static list below is built from it.
    static const Attributes answering_1 = {{93, 15}, {2, 15}};
    static const std::vector<HintCase> cases = {
        {"no job", {.job_class = std::nullopt}},
        {"a job of kind 2", {.job_class = score_fixture::KIND_2_CONTRACT}},
        {"a job of kind 3", {.job_class = score_fixture::KIND_3_CONTRACT}},
        {"a job of a class no twin stands for", {.job_class = 0x1d4e270}},
        {"record bytes 15, 14, 14", {.u = 15, .t = 14, .f = 14}},
        {"record bytes 15, 15, 0", {.u = 15, .t = 15}},
        {"record bytes 15, 0, 15", {.u = 15, .f = 15}},
        {"record bytes 14, 15, 15", {.u = 14, .t = 15, .f = 15}},
        {"u = 10", {.u = 10, .t = 15, .f = 15}},
        {"u = 11 and t = 11", {.u = 11, .t = 11}},
        {"u = 11 and f = 11", {.u = 11, .f = 11}},
        {"u = 11, t and f 10", {.u = 11, .t = 10, .f = 10}},
        {"a signed u of 0x80", {.u = -128, .t = 15, .f = 15}},
        {"signed t and f of 0x80", {.u = 127, .t = -128, .f = -128}},
        {"nation 133 whose object's +0x34 is 1", {.u = 15, .t = 15, .nation = 133, .object_34 = 1}},
        {"nation 133 whose object's +0x34 is 2", {.u = 15, .t = 15, .nation = 133, .object_34 = 2}},
        {"nation 133 without the object", {.u = 15, .t = 15, .nation = 133}},
        {"nation 134 whose object's +0x34 is 1", {.u = 15, .t = 15, .nation = 134, .object_34 = 1}},
        {"a negative displacement", {.displacement = -0x18, .u = 15, .t = 15}},
        {"no team", {.team = false, .u = 15, .t = 15, .attributes = answering_1}},
        {"a non-club team", {.team_2f = 1, .u = 15, .t = 15, .attributes = answering_1}},
        {"a team of no club", {.club = false, .attributes = answering_1}},
        {"a club without a record", {.record = false, .attributes = answering_1}},
        {"no attribute list", {.team = false}},
        {"an empty attribute list", {.team = false, .attributes = Attributes{}}},
        {"only attribute 2 at 20", {.team = false, .attributes = Attributes{{2, 20}}}},
        {"attributes 4 and 2 at 15", {.team = false, .attributes = Attributes{{4, 15}, {2, 15}}}},
        {"attribute 93 at 15, 2 at 14", {.team = false, .attributes = Attributes{{93, 15}, {2, 14}}}},
        {"attribute 93 at 11, 2 at 10", {.team = false, .attributes = Attributes{{93, 11}, {2, 10}}}},
        {"attribute 93 at 10, 2 and 4 at 11",
         {.team = false, .attributes = Attributes{{93, 10}, {2, 11}, {4, 11}}}},
        {"attribute 93 at 10, 2 at 11, 4 at 10",
         {.team = false, .attributes = Attributes{{93, 10}, {2, 11}, {4, 10}}}},
        {"the first entry of an id counts",
         {.team = false, .attributes = Attributes{{4, 15}, {2, 15}, {2, 5}, {4, 1}}}},
        {"values above 127", {.team = false, .attributes = Attributes{{93, 200}, {2, 255}}}},
        {"other ids only", {.team = false, .attributes = Attributes{{1, 20}, {92, 20}, {94, 20}, {3, 20}}}},
    };
    return cases;
}

TEST_P(ClubTwins, RaterModeHintIsWhatTheGameAnswers) {
    for (const HintCase& c : hint_cases()) {
        // A new game for each row, so a rater laid out earlier leaves nothing behind that a later
        // row might read.
        TwinGame game(GetParam());
        const std::uint64_t rater = lay_out_rater(game, c.rater).rater;
        // The hint is a byte, so the comparison stops at 8 bits, as for the position routines.
        expect_same(low_bits(of_port(rater_mode_hint(game.memory, MODULE, rater)), 8),
                    low_bits(game.run(RATER_MODE_HINT_TWIN_RVA, {rater}), 8), c.name);
    }
}

// Without this the parametrised tests above would be defined but never run. The name generator
// puts the build into the test's name, so a failure tells which build it belongs to.
INSTANTIATE_TEST_SUITE_P(Builds, ClubTwins, ::testing::ValuesIn(BUILDS), gate1_twin_fixture::twin_build_name);

} // namespace
} // namespace tessary::interest27::native::club_twins_test
