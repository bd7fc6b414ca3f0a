/*
 * Runs the stage position lookups against game memory that the tests lay out themselves, and
 * compares the results as text. A test fills a layout structure, has StageMemory write it for one
 * build, and passes the resulting address with the module base to a lookup. Refusals are ordinary
 * results here, so a case may expect a number, an address or an exact refusal text. The cached
 * slot comes first, then the record and count answered from it, then the scan of the stage above,
 * a team's statistics and the manager check. Records are often compared after a refusal too, since
 * what they then hold is part of the contract.
 */
#include "interest27/native/stage_positions.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "gate1_fixture.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

namespace tessary::interest27::native {
// How a failed comparison shows a record.
inline void PrintTo(const StagePosition& p, std::ostream* out) {
    *out << "{first " << p.first_id << ", second " << p.second_id << ", entry " << p.entry << ", value "
         << p.value << ", kind " << int{p.kind} << ", position " << int{p.position} << ", extra "
         << int{p.extra} << "}";
}
} // namespace tessary::interest27::native

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::stage_positions_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::ScoreMemory;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

// Nothing may be laid out at this address: the tests that pass it expect the first read to fail,
// and readable bytes there would turn the expected refusal into an answer.
constexpr std::uint64_t UNREADABLE = 0x7000;
// Refusal texts are compared whole, so a change of one character in the lookup's wording must be
// repeated here.
const char* const NO_ENTRY = "0x12a94a0: no stage cache entry (the game builds one, 0x12a95d5)";
const char* const TO_BE_BUILT = "0x12a94a0: cache entry to be built (0x12a95d5)";
const char* const POSITION_SLOT = "stage vt+0x110: untranscribed class";

// A void result has no value to print, so success becomes "done" and a refusal becomes its own
// text. One string comparison then covers both outcomes.
std::string done(const Ported<void>& result) {
    return result ? "done" : std::string(result.error().text());
}

// Sets the three fields the tests vary and leaves the others at the layout's defaults. The
// position should equal the slot's index in its entry unless a test wants the mismatch refusal.
synthetic::CachedSlotLayout slot(std::uint8_t kind, std::int8_t position,
                                 std::uint32_t first_id = 0xffffffff) {
    synthetic::CachedSlotLayout laid;
    laid.kind = kind;
    laid.position = position;
    laid.first_id = first_id;
    return laid;
}

// The list is positional, so its order must follow the members of StagePosition. The two ids come
// first, then entry and value, then the three single-byte fields.
StagePosition record_of(const synthetic::CachedSlotLayout& s) {
    return {s.first_id, s.second_id, s.entry, s.value, s.kind, s.position, s.extra};
}

// The slots of a league sub-stage that the cache lookup checks, with the position routine of slot 0x180.
std::map<std::uint64_t, std::uint64_t> cache_sub_stage_slots() {
    // Returned by value, so a sub-stage can swap targets in its own copy without changing what the
    // next case starts from.
    return {{0x2d8, 0x6f8ae0}, {0xa0, 0x207ebf0}, {0x180, 0x1efe2f0}};
}

// Each helper writes one object and returns its address, so inner objects have to be made before
// the outer ones that point to them: settings, then sub-stage, then stage.
struct StageMemory : ScoreMemory {
    explicit StageMemory(Build build) : ScoreMemory(build) {}

    std::uint64_t stage(synthetic::PositionStageLayout layout) {
        return synthetic::lay_out_position_stage(writer, MODULE, rvas, layout);
    }
    // Shorthand for tests that care about the cache alone. The layout keeps its default of no
    // sub-stages, which is why a built entry that cannot answer ends in "0" with this overload.
    std::uint64_t stage(std::vector<synthetic::StageCacheEntryLayout> cache) {
        synthetic::PositionStageLayout layout;
        layout.cache = std::move(cache);
        return stage(layout);
    }
    // League settings of the class the cache lookup knows, with its +0x79, +0x3c and place count +0x87.
    std::uint64_t settings(std::uint8_t byte_79 = 0, std::uint8_t byte_3c = 0xff, std::uint8_t places = 20,
                           std::uint64_t class_rva = 0x1f00390) {
        // The writes below must follow this call, because they replace parts of what the general
        // settings layout has just put there. The default arguments describe settings that pass
        // the cache lookup's checks.
        const std::uint64_t laid = synthetic::lay_out_league_settings(writer, {});
        // The first eight bytes hold the pointer to the virtual table. The lookup tells the
        // settings class by the target in slot 0x58, so passing another class_rva is enough to
        // make the class unknown.
        writer.write_u64(laid, vtable({{0x58, class_rva}}));
        writer.write_u8(laid + 0x79, byte_79);
        writer.write_u8(laid + 0x3c, byte_3c);
        writer.write_u8(laid + 0x87, places);
        return laid;
    }
    // Starts from the targets the lookup accepts and applies the case's changes on top. The 0 in
    // the layout leaves the sub-stage without a competition.
    std::uint64_t sub_stage(std::uint64_t settings, std::map<std::uint64_t, std::uint64_t> replaced = {}) {
        std::map<std::uint64_t, std::uint64_t> slots = cache_sub_stage_slots();
        // The index operator both replaces and adds: a change to 0x180 overwrites a target of the
        // base map, while 0x1b8 is not in that map and becomes a new entry.
        for (const auto& [at, rva] : replaced)
            slots[at] = rva;
        return synthetic::lay_out_league_sub_stage(writer, MODULE, rvas, {settings, 0, slots});
    }
};

// One entry keyed 0xff over these slots, `built` and with the count byte `count`.
synthetic::StageCacheEntryLayout entry(std::vector<std::optional<synthetic::CachedSlotLayout>> slots,
                                       std::int8_t count = 3, std::uint8_t built = 1,
                                       std::uint8_t key = 0xff) {
    // The argument order differs from the order of the layout's members: key stands last in the
    // call but second in the structure. Swapping key and built would still compile, as both are
    // single bytes.
    return {count, key, built, std::move(slots)};
}

// A wanted record comes from the first entry keyed 0xff, at the given index. If that slot is null
// or outside the entry, the built flag decides: 0 refuses because the entry would have to be
// built, and 1 goes on to the sub-stages, which with none present gives "0".
TEST(StageCacheSlot, TakesTheFirstEntryKeyed0xffAndItsSlotOfTheIndex) {
    // The seven values of this slot all differ, so two fields exchanged while copying would show
    // up in the comparison.
    const synthetic::CachedSlotLayout first{7, 8, 0x1234, 0x55, 2, 0, 9};
    const synthetic::CachedSlotLayout second{1, 2, 0, 1, 6, 1, 0xff};
    const synthetic::CachedSlotLayout other{3, 3, 3, 3, 3, 0, 3};
    // In found, "1" means a slot was copied into the record and "0" means there was none; other
    // texts are refusals. The index is signed, so -1 is a real input.
    struct Case {
        const char* name;
        std::vector<synthetic::StageCacheEntryLayout> cache;
        std::int8_t index;
        std::string found;
        StagePosition expected;
    };
    const StagePosition untouched{};
    // In the third case the keys are 2, 0xff and 0xff. The lookup passes over the first entry and
    // takes the second, whose slot 0 is `first`; had it kept searching for the last match, the
    // record would hold `other`. With two slots, index 2 is the first one out of range.
    const std::vector<Case> cases = {
        {"no entry keyed 0xff", {entry({first}, 3, 1, 0), entry({first}, 3, 1, 7)}, 0, NO_ENTRY, untouched},
        {"an empty cache", {}, 0, NO_ENTRY, untouched},
        {"the first of two matching entries",
         {entry({other}, 3, 1, 2), entry({first}), entry({other})},
         0,
         "1",
         record_of(first)},
        {"the slot of the index", {entry({first, second})}, 1, "1", record_of(second)},
        {"one past the end reads the built flag", {entry({first, second}, 3, 0)}, 2, TO_BE_BUILT, untouched},
        {"one past the end without sub-stages", {entry({first, second})}, 2, "0", untouched},
        {"a null slot reads the built flag",
         {entry({std::nullopt, second}, 3, 0)},
         0,
         TO_BE_BUILT,
         untouched},
        {"a null slot without sub-stages", {entry({std::nullopt, second})}, 0, "0", untouched},
        {"a negative index", {entry({first}, 3, 0)}, -1, TO_BE_BUILT, untouched},
        {"no slots at all", {entry({}, 3, 0)}, 0, TO_BE_BUILT, untouched},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // New memory for each case keeps one case's cache and sub-stages from reaching the
            // next.
            StageMemory m(build);
            const std::uint64_t stage = m.stage(c.cache);
            StagePosition record;
            EXPECT_EQ(outcome(stage_cache_slot(m.memory, MODULE, stage, c.index, &record, nullptr)), c.found);
            // Checked for refusals and for "0" as well: a lookup that finds no slot must not have
            // written part of a record.
            EXPECT_EQ(record, c.expected);
        }
    }
}

// Without a record the caller asks for the count alone. A count of 0 or more is stored and answers
// "1", even though the index passed is -1; a negative one leads to the built flag and leaves 0
// stored.
TEST(StageCacheSlot, StoresTheEntrysCountAndWithoutARecordAnswersByIt) {
    struct Case {
        const char* name;
        std::int8_t count;
        std::uint8_t built;
        std::string found;
        std::int8_t stored;
    };
    // Zero is a valid count and still answers "1", so the sign is what separates the paths. Counts
    // of -128 and -1 both leave it, and the built flag then chooses between a refusal and "0".
    const std::vector<Case> cases = {
        {"a count of 20", 20, 0, "1", 20},
        {"a count of 0", 0, 0, "1", 0},
        {"a negative count goes on to the built flag", -128, 0, TO_BE_BUILT, 0},
        {"a negative count without sub-stages", -1, 1, "0", 0},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageMemory m(build);
            const std::uint64_t stage = m.stage({entry({slot(2, 0)}, c.count, c.built)});
            // 99 is not an expected value in the table, so a lookup that forgets to write the
            // count fails here, including where 0 is expected.
            std::int8_t count = 99;
            EXPECT_EQ(outcome(stage_cache_slot(m.memory, MODULE, stage, -1, nullptr, &count)), c.found);
            EXPECT_EQ(int{count}, int{c.stored});
        }
    }
}

// Once the entry cannot answer, the first sub-stage would be asked, but its class and settings
// have to be ones the lookup knows. Each case spoils one condition and keeps the others good, so
// the refusal text identifies the check that stopped it.
TEST(StageCacheSlot, ChecksTheFirstSubStagesClassAndSettingsBeforeAskingIt) {
    struct Case {
        const char* name;
        std::map<std::uint64_t, std::uint64_t> slots;
        bool with_settings;
        std::uint8_t byte_79;
        std::uint8_t byte_3c;
        std::uint64_t settings_class;
        std::string expected;
    };
    // The byte at +0x79 is tested by its bit 1. The value 0x2 has that bit alone and is refused,
    // while 0xfd has all the other bits set and passes, which lets the last two cases get as far
    // as +0x3c and slot 0x180.
    const std::vector<Case> cases = {
        {"slot 0x2d8",
         {{0x2d8, UNKNOWN_RVA}},
         true,
         0,
         0xff,
         0x1f00390,
         "LEAGUE_STAGE vt+0x2d8: untranscribed class"},
        {"slot 0xa0",
         {{0xa0, UNKNOWN_RVA}},
         true,
         0,
         0xff,
         0x1f00390,
         "LEAGUE_STAGE vt+0xa0: untranscribed class"},
        {"slot 0x1b8",
         {{0x1b8, 0x13637a0}},
         true,
         0,
         0xff,
         0x1f00390,
         "LEAGUE_STAGE vt+0x1b8: untranscribed class"},
        {"no settings", {}, false, 0, 0xff, 0x1f00390, "0x12a94a0: no settings (0x12aa417)"},
        {"the settings class",
         {},
         true,
         0,
         0xff,
         UNKNOWN_RVA,
         "LEAGUE_SETTINGS vt+0x58: untranscribed class"},
        {"settings +0x79 bit 1", {}, true, 0x2, 0xff, 0x1f00390, "0x12a94a0: 0x12aa417"},
        {"settings +0x3c not 0xff", {}, true, 0xfd, 0xfe, 0x1f00390, "0x12a94a0: 0x12a9f35"},
        {"slot 0x180",
         {{0x180, UNKNOWN_RVA}},
         true,
         0xfd,
         0xff,
         0x1f00390,
         "LEAGUE_STAGE vt+0x180: untranscribed class"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageMemory m(build);
            // Zero gives the sub-stage a null settings pointer. The byte and class columns have no
            // effect in that case.
            const std::uint64_t settings =
                c.with_settings ? m.settings(c.byte_79, c.byte_3c, 20, c.settings_class) : 0;
            synthetic::PositionStageLayout layout;
            // No slots, a count of -1 and the default built flag of 1: neither the slot nor the
            // count can answer, and the entry does not ask to be built, so the lookup has to turn
            // to the sub-stage.
            layout.cache = {entry({}, -1)};
            layout.sub_stages = {m.sub_stage(settings, c.slots)};
            const std::uint64_t stage = m.stage(layout);
            StagePosition record;
            EXPECT_EQ(outcome(stage_cache_slot(m.memory, MODULE, stage, 0, &record, nullptr)), c.expected);
            EXPECT_EQ(record, StagePosition{});
        }
    }
}

// A null pointer in the first place is an answer of none and not a refusal. The count is still
// written, from 5 to 0.
TEST(StageCacheSlot, ANullFirstSubStageAnswersNone) {
    StageMemory m(Build::Reference);
    synthetic::PositionStageLayout layout;
    layout.cache = {entry({}, -1)};
    // The second sub-stage is one the lookup would accept. The expected "0" therefore shows that
    // it does not move on past a null first one.
    layout.sub_stages = {0, m.sub_stage(m.settings())};
    std::int8_t count = 5;
    EXPECT_EQ(outcome(stage_cache_slot(m.memory, MODULE, m.stage(layout), 0, nullptr, &count)), "0");
    EXPECT_EQ(int{count}, 0);
    EXPECT_EQ(outcome(stage_cache_slot(m.memory, MODULE, UNREADABLE, 0, nullptr, &count)), "stage cache");
}

// The entry's count of -1 sends the lookup to the first sub-stage, whose settings then supply the
// number of places. The index of -1 does not matter, as no record is wanted.
TEST(StageCacheSlot, TakesANegativeCountFromTheFirstSubStagesSettings) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        synthetic::PositionStageLayout layout;
        layout.cache = {entry({slot(2, 0)}, -1)};
        // 22 differs from the helper's default of 20 and from the entry's -1, so the stored count
        // can be traced to the settings byte at +0x87.
        layout.sub_stages = {m.sub_stage(m.settings(0, 0xff, 22))};
        std::int8_t count = 0;
        EXPECT_EQ(outcome(stage_cache_slot(m.memory, MODULE, m.stage(layout), -1, nullptr, &count)), "1");
        EXPECT_EQ(int{count}, 22);
    }
}

// A found record goes through the refinement by kind and then through the team check. Kind 1
// becomes 12 when the place in the team's own record equals the position asked for, so position 1
// with place 1 changes and place 2 does not.
TEST(StagePositionRecord, RefinesAFoundRecordAndMakesKind1AtTheTeamsPlaceKind12) {
    struct Case {
        const char* name;
        std::uint8_t kind;
        std::uint8_t place;
        std::uint8_t expected_kind;
    };
    const std::vector<Case> cases = {
        {"kind 1 at the team's place", 1, 1, 12},
        {"kind 1 at another place", 1, 2, 1},
        {"kind 20, left as it is", 20, 1, 20},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageMemory m(build);
            // Every kind's case of the refinement leaves the record as it is.
            synthetic::lay_out_position_kind_table(m.writer, MODULE, m.rvas, {});
            // The 1 fills the competition's +0x60 and the 0 means there is no stage above it.
            const std::uint64_t competition = synthetic::lay_out_position_competition(m.writer, 1, 0);
            synthetic::PositionStageLayout layout;
            // Slot 1 also states position 1. The record lookup compares the two and would refuse a
            // slot stored under another index.
            layout.cache = {entry({slot(2, 0), slot(c.kind, 1, 42)})};
            layout.competition = competition;
            const std::uint64_t team = m.object(0x100);
            const std::uint64_t own = m.object(0x20);
            // The place that is compared with the asked position is the byte at +0x10 of the
            // team's record.
            m.writer.write_u8(own + 0x10, c.place);
            // The entry ties that record to the very competition the stage points to. Its stage
            // byte is 0xff, the same value the call passes.
            const std::vector<synthetic::TeamCompetitionEntry> table = {{competition, own, 0xff}};
            synthetic::lay_out_team_competition_table(m.writer, team, table);
            StagePosition record;
            EXPECT_EQ(outcome(stage_position_record(m.memory, MODULE, m.stage(layout), 1, &record, nullptr,
                                                    0xff, team)),
                      "1");
            EXPECT_EQ(int{record.kind}, int{c.expected_kind});
            // The id 42 belongs to slot 1 alone, so the record came from there and the change of
            // kind left this field as it was.
            EXPECT_EQ(record.first_id, 42u);
        }
    }
}

// Three calls must be refused: a byte argument other than 0xff, a stage whose slot 0x110 has an
// unknown target, and a call with neither a record nor a count to fill. The stage's cache is good
// in all of them, so the cache is not the cause.
TEST(StagePositionRecord, RefusesItsUnportedBranchesFirst) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        const std::uint64_t stage = m.stage({entry({slot(2, 0)})});
        synthetic::PositionStageLayout other;
        other.cache = {entry({slot(2, 0)})};
        other.slots = {{0x110, UNKNOWN_RVA}};
        const std::uint64_t other_class = m.stage(other);
        StagePosition record;
        EXPECT_EQ(outcome(stage_position_record(m.memory, MODULE, stage, 0, &record, nullptr, 0xfe, 0)),
                  "0x12a69b0: A5 byte != 0xff (0x12a69e3)");
        EXPECT_EQ(outcome(stage_position_record(m.memory, MODULE, other_class, 0, &record, nullptr, 0xff, 0)),
                  POSITION_SLOT);
        EXPECT_EQ(outcome(stage_position_record(m.memory, MODULE, stage, 0, nullptr, nullptr, 0xff, 0)),
                  "0x12a93a0: diagnostic (0x12a93d1)");
        std::int8_t count = 0;
        // A count alone is enough, and then the index of -1 is accepted. The 3 is the default
        // count of the entry helper.
        EXPECT_EQ(outcome(stage_position_record(m.memory, MODULE, stage, -1, nullptr, &count, 0xff, 0)), "1");
        EXPECT_EQ(int{count}, 3);
        // The same record went through the two refused calls above, so neither may have written to
        // it.
        EXPECT_EQ(record, StagePosition{});
    }
}

// A slot's own position has to match the index it was fetched by. The comparison comes after the
// copy, so a caller must not treat the record as unchanged when this refusal comes back.
TEST(StagePositionRecord, RefusesARecordOfAnotherPosition) {
    StageMemory m(Build::Reference);
    // Index 1 is asked for below, but the slot stored there says position 4.
    const std::uint64_t stage = m.stage({entry({slot(2, 0), slot(2, 4)})});
    StagePosition record;
    EXPECT_EQ(outcome(stage_position_record(m.memory, MODULE, stage, 1, &record, nullptr, 0xff, 0)),
              "0x12a69b0: position mismatch diagnostic (0x12a6b6a)");
    // What was stored before the refusal stays.
    EXPECT_EQ(int{record.position}, 4);
}

TEST(StagePositionRecord, MakesKind1Kind12AtTheTeamsOwnPlace) {
    // A position the cache does not hold leaves a kind-1 record as it was given; the team's record in the
    // stage's competition then decides.
    struct Case {
        const char* name;
        bool own_record;
        std::uint8_t place;
        std::uint8_t kind;
        std::uint8_t expected_kind;
    };
    // Position 2 is asked of an entry with two slots, so it is not found. In the first case kind 1
    // meets place 2 and becomes 12; place 3, an empty team table, or a kind other than 1 leaves
    // the record alone.
    const std::vector<Case> cases = {
        {"at the team's place", true, 2, 1, 12},
        {"at another place", true, 3, 1, 1},
        {"without a record of the team", false, 2, 1, 1},
        {"another kind", true, 2, 5, 5},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageMemory m(build);
            const std::uint64_t competition = synthetic::lay_out_position_competition(m.writer, 1, 0);
            synthetic::PositionStageLayout layout;
            layout.cache = {entry({slot(2, 0), slot(2, 1)})};
            layout.competition = competition;
            const std::uint64_t stage = m.stage(layout);
            const std::uint64_t team = m.object(0x100);
            const std::uint64_t own = m.object(0x20);
            m.writer.write_u8(own + 0x10, c.place);
            std::vector<synthetic::TeamCompetitionEntry> table;
            if (c.own_record) table.push_back({competition, own, 0xff});
            synthetic::lay_out_team_competition_table(m.writer, team, table);
            StagePosition record;
            // The kind is an input here: the lookup copies nothing over it, so the team check
            // works on what the caller passed in.
            record.kind = c.kind;
            // "0" reports that no cached slot was found. It is returned even when the kind has
            // been changed to 12.
            EXPECT_EQ(
                outcome(stage_position_record(m.memory, MODULE, stage, 2, &record, nullptr, 0xff, team)),
                "0");
            EXPECT_EQ(int{record.kind}, int{c.expected_kind});
        }
    }
}

// The count comes back as the value itself. Position 3 lies outside the single slot, yet the
// entry's 20 still answers; -3 falls through to a stage without sub-stages and gives 0. The byte
// argument has to be 0xff, as for the record lookup.
TEST(StagePositionCount, AnswersTheEntrysCount) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageMemory m(build);
        StagePosition record;
        record.kind = 5;
        EXPECT_EQ(outcome(stage_position_count(m.memory, MODULE, m.stage({entry({slot(2, 0)}, 20)}), 3,
                                               record, 0xff, 0)),
                  "20");
        EXPECT_EQ(outcome(stage_position_count(m.memory, MODULE, m.stage({entry({slot(2, 0)}, -3)}), 3,
                                               record, 0xff, 0)),
                  "0");
        EXPECT_EQ(outcome(stage_position_count(m.memory, MODULE, m.stage({entry({slot(2, 0)}, 20)}), 3,
                                               record, 0x00, 0)),
                  "0x12a69b0: A5 byte != 0xff (0x12a69e3)");
        // The caller's record must come through all three calls unchanged.
        EXPECT_EQ(int{record.kind}, 5);
    }
}

// Walks the places of the stage above from the last one down until it meets kind 6. That place is
// taken if its position is at or above the limit; otherwise the scan stops and does not try lower
// places.
TEST(ParentStageSlotScan, TakesTheLastKind6PlaceOfTheStageAbove) {
    // The defaults describe a scan that reaches its place, so a case names what it changes. A case
    // in which the place is taken must also set changed, because the default expects an unaltered
    // record.
    struct Case {
        const char* name = "";
        bool with_competition = true;
        std::uint64_t byte_60 = 1;
        std::uint8_t stage_kind = 0;
        std::uint8_t kind = 2;
        bool with_above = true;
        std::uint64_t above_class = 0x12a93a0;
        std::int8_t above_count = 3;
        std::int8_t limit = 12;
        std::string expected = "done";
        bool changed = false;
    };
    // With limit 12 or 15 the place at 15 is taken. With 16 it is too low and the scan ends,
    // although the place at 20 would have passed. The kind cases show that record and stage kind
    // decide together: on stage kind 0, kind 2 scans while 3 and 16 are refused, and on stage kind
    // 1, kind 22 scans.
    const std::vector<Case> cases = {
        {.name = "taken at a limit below its position", .changed = true},
        {.name = "taken at a limit equal to its position", .limit = 15, .changed = true},
        {.name = "a limit above its position ends the scan", .limit = 16},
        {.name = "no competition", .with_competition = false},
        {.name = "a competition without +0x60", .byte_60 = 0},
        {.name = "stage kind 0 with record kind 3", .kind = 3, .expected = "0x21bdc70: 0x21bdcf5"},
        {.name = "stage kind 5", .stage_kind = 5, .kind = 3},
        {.name = "record kind 7", .stage_kind = 14, .kind = 7},
        {.name = "record kind 16", .kind = 16, .expected = "0x21bdc70: 0x21bde2b"},
        {.name = "record kind 22 on stage kind 1", .stage_kind = 1, .kind = 22, .changed = true},
        {.name = "no stage above", .with_above = false},
        {.name = "a stage above of another class", .above_class = UNKNOWN_RVA, .expected = POSITION_SLOT},
        {.name = "a stage above without places", .above_count = 0},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageMemory m(build);
            synthetic::PositionStageLayout above;
            // From the last place down: kind 2, then the kind-6 place at 15; the one at 20 comes after it.
            above.cache = {entry({slot(6, 20), slot(6, 15), slot(2, 2)}, c.above_count)};
            above.slots = {{0x110, c.above_class}};
            const std::uint64_t above_stage = c.with_above ? m.stage(above) : 0;
            synthetic::PositionStageLayout layout;
            // The stage above is reached through the competition, so without a competition the
            // scan has nowhere to go and finishes without a change.
            layout.competition =
                c.with_competition ? synthetic::lay_out_position_competition(m.writer, c.byte_60, above_stage)
                                   : 0;
            layout.kind = c.stage_kind;
            const std::uint64_t stage = m.stage(layout);
            // The numbers 1 to 6 all differ from the values the scan writes, so each overwritten
            // field is visible.
            StagePosition record{1, 2, 3, 4, c.kind, 5, 6};
            StagePosition expected = record;
            // Taking a place rewrites the kind, position and extra byte. The ids, entry and value
            // stay those of the original record.
            if (c.changed) {
                expected.kind = 6;
                expected.position = 15;
                expected.extra = 0xff;
            }
            // "done" is the result whether or not a place was taken; the comparison of the record
            // on the next line is what tells the two apart.
            EXPECT_EQ(done(parent_stage_slot_scan(m.memory, MODULE, stage, c.limit, record)), c.expected);
            EXPECT_EQ(record, expected);
        }
    }
}

// Answers with the stage's own statistics if it has no children or if they count the team.
// Otherwise it goes through the team's competition to that competition's stage, and takes the
// statistics there if that stage leads back to this one.
TEST(TeamStageStats, FindsTheStatisticsThatCountTheTeam) {
    struct Case {
        const char* name;
        bool leaf = false; // the stage has no children
        bool stats_count_team = false;
        bool club = true;
        bool team_competition = true;
        bool competition_stage = true;
        bool stage_is_sub = false; // the competition stage's +0x7a0 is the stage
        bool same_competition = true;
        // "own" and "upper" are replaced by addresses further down, since those are not known
        // until the objects have been laid out.
        std::string expected;
    };
    // The fifth case has the stage in a different competition, yet the pointer at +0x7a0 is enough
    // to answer "upper". The sixth drops that pointer and gives 0x0; the seventh succeeds by the
    // shared competition alone. A null competition stage is refused and not answered with 0x0.
    const std::vector<Case> cases = {
        {"a stage without children", true, false, true, true, true, false, true, "own"},
        {"statistics with the team's record", false, true, true, true, true, false, true, "own"},
        {"a team without a club", false, false, false, true, true, false, true, "0x0"},
        {"a team without a competition", false, false, true, false, true, false, true, "0x0"},
        {"the competition stage's sub-stage", false, false, true, true, true, true, false, "upper"},
        {"the stage of another competition", false, false, true, true, true, false, false, "0x0"},
        {"the stage of the competition", false, false, true, true, true, false, true, "upper"},
        {"a competition without its stage", false, false, true, true, false, false, true,
         "0x1291dfe: null stage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageMemory m(Build::Reference);
        const std::uint64_t competition = synthetic::lay_out_position_competition(m.writer, 1, 0);
        const std::uint64_t team = m.object(0x100);
        const std::uint64_t stats = synthetic::lay_out_stage_stats(m.writer, competition, 4);
        const std::uint64_t own_record = m.object(0x20);
        // The entry exists in every case and carries the same 4 as the statistics. What varies is
        // its record: a null one means that the statistics do not count the team.
        synthetic::lay_out_team_competition_table(m.writer, team,
                                                  std::vector<synthetic::TeamCompetitionEntry>{
                                                      {competition, c.stats_count_team ? own_record : 0, 4}});
        synthetic::PositionStageLayout layout;
        layout.stats = stats;
        layout.children = c.leaf ? 0 : 1;
        layout.competition = c.same_competition ? competition : m.object(0x100);
        const std::uint64_t stage = m.stage(layout);
        const std::uint64_t upper_stats = m.object(0x10);
        const std::uint64_t upper = m.object(0x800);
        // A separate object holds the upper statistics, so its address cannot be confused with
        // that of the stage's own.
        m.writer.write_u64(upper + 0x378, upper_stats);
        m.writer.write_u64(upper + 0x7a0, c.stage_is_sub ? stage : 0);
        if (c.competition_stage) m.writer.write_u64(competition + 0xb0, upper);
        if (c.club) m.writer.write_u64(team + 0x30, m.object(0x10));
        if (c.team_competition) m.writer.write_u64(team + 0x50, competition);
        std::string expected = c.expected;
        if (expected == "own") expected = score_fixture::hex(stats);
        if (expected == "upper") expected = score_fixture::hex(upper_stats);
        EXPECT_EQ(outcome(team_stage_stats(m.memory, stage, team)), expected);
    }
}

// The manager's class is told by the target of its slot 0x1a8. One known class passes at once; the
// other passes only while the session object's +0x18 is zero; a team without a manager has nothing
// to check.
TEST(TeamManagerSlotCheck, PassesTheKnownManagerClasses) {
    struct Case {
        const char* name;
        bool manager;
        std::uint64_t slot_1a8;
        std::optional<std::uint64_t> session; // G 0x5813410's object's +0x18, nullopt: a null global
        std::string expected;
    };
    // The plain class passes with a null global, so it does not depend on the session. For the
    // session class the same null global is refused, which keeps "no session object" apart from
    // "an object whose +0x18 is 0".
    const std::vector<Case> cases = {
        {"no manager", false, 0, std::nullopt, "done"},
        {"the plain class", true, 0xfd0190, std::nullopt, "done"},
        {"the session class without a session", true, 0xf6e340, 0, "done"},
        {"the session class with a session", true, 0xf6e340, 0x1, "0xe50810: 0xe50864"},
        {"the session class with a null global", true, 0xf6e340, std::nullopt, "G 0x5813410 null"},
        {"another class", true, UNKNOWN_RVA, 0, "TEAM +0x80 vt+0x1a8: untranscribed class"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageMemory m(build);
            const std::uint64_t team = m.object(0x100);
            if (c.manager) {
                synthetic::TeamManagerLayout manager;
                manager.slot_1a8 = c.slot_1a8;
                manager.vtordisp = 8;
                m.writer.write_u64(team + 0x80,
                                   synthetic::lay_out_team_manager(m.writer, MODULE, m.rvas, manager));
            }
            // Three states come from one optional: no value leaves the global null, 0 makes an
            // object with an empty +0x18, and 1 makes an object with a session.
            std::uint64_t state = 0;
            if (c.session) {
                state = m.object(0x20);
                m.writer.write_u64(state + 0x18, *c.session);
            }
            m.global_u64(0x5813410, state);
            EXPECT_EQ(done(team_manager_slot_check(m.memory, MODULE, team)), c.expected);
        }
    }
}

} // namespace
} // namespace tessary::interest27::native::stage_positions_test
