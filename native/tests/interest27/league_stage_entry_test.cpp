/*
 * Runs league_stage_entry, stage_stats_object, sub_stage_object_search, record_position_sweep and
 * league_stage_callback against a synthetic game memory and compares the answers as text.
 * StageWorld builds that memory in two steps: its constructor lays out the competition,
 * statistics, team, club and record, and finish() lays out the stage and the team's table and
 * links them. A test changes `layout` before finish(), or bytes already written after it, and then
 * makes its call. The small formatters turn a result or its error into one string, so a success
 * and a refusal go through the same comparison.
 */
#include "interest27/native/league_stage_entry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gate1_fixture.hpp"
#include "interest27/native/evaluator_walks.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::league_stage_entry_test {
namespace {

using gate1_fixture::Build;
using gate1_fixture::BUILDS;
using score_fixture::hex;
using score_fixture::MODULE;
using score_fixture::outcome;
using score_fixture::UNKNOWN_RVA;
namespace synthetic = testkit::synthetic;

constexpr std::uint64_t HEAP = 0x200000000;
// Room for a team table of 100,000 entries.
constexpr std::uint64_t HEAP_SIZE = 0x400000;
constexpr std::uint8_t SLOT_KIND = 20; // a kind the position refinement leaves alone
// The two ids and the entry start from different bases, so a swapped field shows in the text:
// place 4 gives 1004, 2004 and 0x3004.
constexpr std::uint32_t FIRST_ID_BASE = 1000;
constexpr std::uint32_t SECOND_ID_BASE = 2000;
constexpr std::uint64_t ENTRY_BASE = 0x3000;

// The fields go in the order first id, second id, entry, position, kind, target. slot_record and
// DEFAULT_RECORD spell out the same order by hand, so a change here has to be made there too.
std::string text(const Ported<StageRecord>& result) {
    if (!result) return std::string(result.error().text());
    return fmt::format("{} {} {:#x} {} {} {}", result->first_id, result->second_id, result->entry,
                       result->position, result->kind, result->target);
}

std::string done(const Ported<void>& result) {
    return result ? "done" : std::string(result.error().text());
}

// The record the entry gives when the stage's slots answer at `main` (its ids and entry, kind and target)
// with the second place `second`.
std::string slot_record(int main, int second) {
    // The position comes from `second` while everything else, the target included, comes from
    // `main`: slot_record(4, 5) is "1004 2004 0x3004 5 20 4".
    return fmt::format("{} {} {:#x} {} {} {}", FIRST_ID_BASE + main, SECOND_ID_BASE + main, ENTRY_BASE + main,
                       second, SLOT_KIND, main);
}

// The text of a record with nothing filled in: both ids have all 32 bits set, the entry is 0, the
// kind is 255, and the position and target are -1.
const std::string DEFAULT_RECORD = "4294967295 4294967295 0x0 -1 255 -1";

// The team's record in the stage table: its position bytes.
struct TeamRecordBytes {
    // Each name is the byte's offset in the record in hexadecimal, so b13 is written at +0x13, and
    // 0xff stands for an absent place. A designated initializer must keep this declaration order,
    // which is why the tests name bc before b10.
    std::uint8_t b8 = 3;
    std::uint8_t b9 = 5;
    std::uint8_t ba = 7;
    std::uint8_t bb = 8;
    std::uint8_t bc = 6;
    std::uint8_t b10 = 0xff;
    std::uint8_t b13 = 0xff;
    std::uint8_t b14 = 0xff;
    std::uint8_t b15 = 0xff;
};

// A competition whose live league stage has 20 cached places (place i of kind 20 at position i, ids
// 1000 + i and 2000 + i, entry 0x3000 + i), a statistics object counting teams under the competition at
// any stage byte, and a team of a club playing in the competition, recorded in its table.
struct StageWorld : gate1_fixture::Gate1Memory {
    // Leaves the stage and the team's table unwritten: `stage` stays 0 until finish(), so a test
    // can still change the cache, statistics or sub-stages in `layout`. A world that skips
    // finish() has no stage linked by this code.
    explicit StageWorld(Build build, std::int8_t count = 20) : Gate1Memory(build, HEAP, HEAP_SIZE) {
        competition = synthetic::lay_out_position_competition(writer, 1, 0);
        // 0xff is also the default stage byte of finish(), so the team's table entry and the
        // statistics agree unless a test moves one of them.
        stats = synthetic::lay_out_stage_stats(writer, competition, 0xff);
        synthetic::StageCacheEntryLayout cache{.count = count};
        for (int i = 0; i < 20; ++i)
            cache.slots.push_back(synthetic::CachedSlotLayout{.first_id = FIRST_ID_BASE + i,
                                                              .second_id = SECOND_ID_BASE + i,
                                                              .entry = ENTRY_BASE + i,
                                                              .kind = SLOT_KIND,
                                                              .position = static_cast<std::int8_t>(i)});
        layout.cache = {cache};
        layout.competition = competition;
        layout.stats = stats;
        team = synthetic::lay_out_object(writer, 0x100);
        club = synthetic::lay_out_object(writer, 0x200);
        // These links make the team one that plays in the competition. Pointing +0x50 at another
        // object is enough to make the entry give the default record.
        writer.write_u64(team + 0x30, club);
        writer.write_u64(team + 0x50, competition);
        writer.write_u8(club + 0x163, 0x10);
        record = synthetic::lay_out_object(writer, 0x20);
        write_record({});
        // The live test's competition id matches no stage's; the objective states' known slots.
        synthetic::write_global_u32(writer, MODULE, rvas, 0x5820e58, 0xfffffff0);
        const std::uint64_t state = synthetic::lay_out_object(
            writer, 0x20,
            synthetic::lay_out_vtable(writer, MODULE, rvas, {{0x318, 0xe507c0}, {0x320, 0xe50810}}));
        synthetic::write_global_u64(writer, MODULE, rvas, 0x58262c0, state);
        const std::uint64_t vision = synthetic::lay_out_object(
            writer, 0x100, synthetic::lay_out_vtable(writer, MODULE, rvas, {{0x78, 0x1bcc510}}));
        synthetic::write_global_u64(writer, MODULE, rvas, 0x581f5c8, vision);
    }

    // The record is an object of its own and the table entry carries its address, so this may be
    // called before or after finish().
    void write_record(const TeamRecordBytes& bytes) {
        writer.write_u8(record + 8, bytes.b8);
        writer.write_u8(record + 9, bytes.b9);
        writer.write_u8(record + 0xa, bytes.ba);
        writer.write_u8(record + 0xb, bytes.bb);
        writer.write_u8(record + 0xc, bytes.bc);
        writer.write_u8(record + 0x10, bytes.b10);
        writer.write_u8(record + 0x13, bytes.b13);
        writer.write_u8(record + 0x14, bytes.b14);
        writer.write_u8(record + 0x15, bytes.b15);
    }
    // Lays the stage out as `layout` says and the team's table with its record (entries of another
    // competition before it, or none), and makes the stage the competition's.
    void finish(std::uint8_t stage_byte = 0xff, std::size_t entries_before = 0) {
        // `layout` is read here, so a later change to it no longer reaches the memory. A change
        // that needs the stage's address, such as one to its +0x34, has to wait until this has
        // run.
        stage = synthetic::lay_out_position_stage(writer, MODULE, rvas, layout);
        writer.write_u64(competition + 0xb0, stage);
        // The real entry goes last, behind default-built fillers: 99,999 of them make a table of
        // exactly 100,000.
        std::vector<synthetic::TeamCompetitionEntry> table(entries_before);
        table.push_back({competition, record, stage_byte});
        synthetic::lay_out_team_competition_table(writer, team, table);
    }
    Ported<StageRecord> entry() { return league_stage_entry(memory, MODULE, team, competition); }

    synthetic::PositionStageLayout layout;
    std::uint64_t competition = 0;
    std::uint64_t stats = 0;
    std::uint64_t stage = 0;
    std::uint64_t team = 0;
    std::uint64_t club = 0;
    std::uint64_t record = 0;
};

TEST(LeagueStageEntry, AnswersTheMiddlePlacesRecordWithTheSecondPlacesPosition) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        StageWorld world(build);
        world.finish();
        // Places 3 and 6: the middle is 4; the second place is the record's +9, 5.
        EXPECT_EQ(text(world.entry()), slot_record(4, 5));
    }
}

// The expected middle is (first + last) / 2, with +8 as the first place, +0xc as the last, 0xff
// counted as -1, and a present +0x10 place capping both. So (3, 2, 6) becomes 2 and 2, giving 2;
// (3, 5, 6) becomes 3 and 5, giving 4; and (none, none, 0) is (-1 + 0) / 2, which is 0 and not -1.
TEST(LeagueStageEntry, TakesTheMiddleOfTheFirstAndLastPlaces) {
    struct Case {
        const char* name;
        std::uint8_t b8;
        std::uint8_t b10;
        std::uint8_t bc;
        int mid;
    };
    const Case cases[] = {
        {"(3, none, 6)", 3, 0xff, 6, 4},
        {"(3, 2, 6): the +0x10 place is smaller than both", 3, 2, 6, 2},
        {"(3, 5, 6): the +0x10 place between them", 3, 5, 6, 4},
        {"(none, none, 0) rounds toward zero", 0xff, 0xff, 0, 0},
        {"(18, none, 19)", 18, 0xff, 19, 18},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageWorld world(build);
            // +9 keeps its default of 5, so the expected position is 5 in each case while only the
            // middle moves.
            world.write_record({.b8 = c.b8, .bc = c.bc, .b10 = c.b10});
            world.finish();
            EXPECT_EQ(text(world.entry()), slot_record(c.mid, 5));
        }
    }
}

TEST(LeagueStageEntry, GivesTheDefaultRecordWithoutReadingFurther) {
    struct Case {
        const char* name;
        std::uint64_t team;
        std::uint64_t competition;
        bool reads;
    };
    // Built before the cases because they hold its addresses. Each case leaves one argument valid,
    // so the null one alone has to cause the default record.
    StageWorld world(Build::Reference);
    world.finish();
    const Case cases[] = {
        {"a null team", 0, world.competition, false},
        {"a null competition", world.team, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the log leaves only the reads of the call below, so an empty log shows that a
        // null argument is answered before memory is touched.
        world.memory.clear_read_log();
        EXPECT_EQ(text(league_stage_entry(world.memory, MODULE, c.team, c.competition)), DEFAULT_RECORD);
        EXPECT_TRUE(world.memory.read_log().empty());
    }
}

// The reads of `log` inside [begin, begin + size).
std::size_t reads_inside(const std::vector<testkit::SegmentMemory::ReadRecord>& log, std::uint64_t begin,
                         std::uint64_t size) {
    // A read counts by its start address, and the end of the range is exclusive.
    std::size_t inside = 0;
    for (const auto& read : log)
        if (read.address >= begin && read.address < begin + size) ++inside;
    return inside;
}

// Each of these is an ordinary "no place" answer, so the default record is expected and not an
// error. stage_read adds how far the walk got: a wrong competition or a missing stage is settled
// without touching the stage's bytes, while the other three cases are settled only after reading
// some of them.
TEST(LeagueStageEntry, GivesTheDefaultRecordWhereTheTeamHasNoPlaceInALiveStage) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture and reach the world
        // only through their parameter.
        void (*change)(StageWorld&);
        bool stage_read;
    };
    const Case cases[] = {
        {"a competition the team does not play in",
         [](StageWorld& w) { w.writer.write_u64(w.team + 0x50, synthetic::lay_out_object(w.writer, 0x100)); },
         false},
        {"a competition without a stage", [](StageWorld& w) { w.writer.write_u64(w.competition + 0xb0, 0); },
         false},
        {"a stage that is not live", [](StageWorld& w) { w.writer.write_u32(w.stage + 0x34, 0x40); }, true},
        {"a team without a record in the competition",
         [](StageWorld& w) {
             // An empty table laid out over the one from finish() takes the team's record away
             // while the stage stays live.
             const std::vector<synthetic::TeamCompetitionEntry> none = {};
             synthetic::lay_out_team_competition_table(w.writer, w.team, none);
         },
         true},
        {"a record entry at another stage byte", [](StageWorld& w) { w.writer.write_u8(w.stats + 0x80a, 4); },
         true},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageWorld world(build);
            world.finish();
            // The changes run after finish() because several overwrite what it wrote, such as the
            // competition's link to the stage; run earlier, they would be undone.
            c.change(world);
            world.memory.clear_read_log();
            EXPECT_EQ(text(world.entry()), DEFAULT_RECORD);
            // world.stage keeps its address even when the competition's link to it was cleared, so
            // the range checked is still that of the stage laid out.
            EXPECT_EQ(reads_inside(world.memory.read_log(), world.stage, 0x800) != 0, c.stage_read);
        }
    }
}

// These inputs must give an error naming the branch, and not the default record, so a caller can
// tell "no place" from "not handled". The texts are compared whole, so rewording one fails here.
TEST(LeagueStageEntry, RefusesTheBranchesTheGameTakesElsewhere) {
    struct Case {
        const char* name;
        void (*change)(StageWorld&);
        std::uint8_t stage_byte;
        std::string expected;
    };
    // For stage byte 0x7f both the statistics and the table entry are moved, so the record is
    // still found and the walk gets as far as the refusal; moving only one would give the default
    // record. The last case spoils place 8, which is the record's +0xb byte, and so shows that the
    // entry also looks up places besides the middle 4 and the second place 5.
    const Case cases[] = {
        {"a stage of another competition",
         [](StageWorld& w) { w.layout.competition = synthetic::lay_out_object(w.writer, 0x100); }, 0xff,
         "0x129f050: sub-stage search (0x129f06f)"},
        {"statistics at stage byte 0x7f with a record",
         [](StageWorld& w) { w.writer.write_u8(w.stats + 0x80a, 0x7f); }, 0x7f,
         "0x128c050: byte != 0xff (0x128c067)"},
        {"a stage without statistics", [](StageWorld& w) { w.layout.stats = 0; }, 0xff,
         "0x21b9d50: 0x21ba438"},
        {"a stage cache of no places", [](StageWorld& w) { w.layout.cache[0].count = 0; }, 0xff,
         "0x21b9d50: diagnostic path 0x21ba2d7 (protected stubs)"},
        {"a stage cache whose count is negative", [](StageWorld& w) { w.layout.cache[0].count = -1; }, 0xff,
         "0x21b9d50: diagnostic path 0x21ba2d7 (protected stubs)"},
        {"a sub-stage holding an object",
         [](StageWorld& w) {
             w.layout.sub_stages = {
                 synthetic::lay_out_chained_sub_stage(w.writer, MODULE, w.rvas, {.object_38 = 0x10})};
         },
         0xff, "0x13507e0: sub-stage with a vt+0x120 object (0x13508ca)"},
        {"a place whose slot names another position",
         [](StageWorld& w) { w.layout.cache[0].slots[8]->position = 0; }, 0xff,
         "0x12a69b0: position mismatch diagnostic (0x12a6b6a)"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageWorld world(build);
            // Before finish(), unlike in the default-record test, because most of these changes
            // edit `layout`, which finish() turns into memory.
            c.change(world);
            world.finish(c.stage_byte);
            EXPECT_EQ(text(world.entry()), c.expected);
        }
    }
}

// An entry takes 24 bytes, so the full table of 100,000 spans 2,400,000 bytes, which fits in
// HEAP_SIZE (4,194,304). One entry more is refused, and so is a span of 32, which is not a
// multiple of 24.
TEST(LeagueStageEntry, WalksATeamTableOfAtMost100000Entries) {
    struct Case {
        const char* name;
        std::size_t entries_before;
        std::optional<std::uint64_t> span;
        std::string expected;
    };
    const Case cases[] = {
        {"the record last of 100,000 entries", 99'999, std::nullopt, slot_record(4, 5)},
        {"100,001 entries", 0, 24 * 100'001, "team table bounds"},
        {"a span of 32 bytes", 0, 32, "team table bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StageWorld world(Build::Reference);
        world.finish(0xff, c.entries_before);
        // The table is laid out again with a stated span larger than its single real entry. That
        // entry is valid, so the refusal has to come from the span alone.
        if (c.span) {
            const std::vector<synthetic::TeamCompetitionEntry> table = {
                {world.competition, world.record, 0xff}};
            synthetic::lay_out_team_competition_table(world.writer, world.team, table, c.span);
        }
        EXPECT_EQ(text(world.entry()), c.expected);
    }
}

TEST(StageStatsObject, AnswersTheStatisticsOfTheCompetitionsOwnStage) {
    StageWorld world(Build::Reference);
    world.finish();
    // The second call passes the team's address as the competition, which is not the stage's own
    // and gives the same refusal as a stage of another competition. The third uses address 0x10,
    // far below the heap, and the error names the field whose read failed.
    EXPECT_EQ(outcome(stage_stats_object(world.memory, world.stage, world.competition)), hex(world.stats));
    EXPECT_EQ(outcome(stage_stats_object(world.memory, world.stage, world.team)),
              "0x129f050: sub-stage search (0x129f06f)");
    EXPECT_EQ(outcome(stage_stats_object(world.memory, 0x10, world.competition)), "stage +0x120");
}

std::string searched(const Ported<SubStageObject>& result) {
    if (!result) return std::string(result.error().text());
    return fmt::format("{} {:#x}", result->byte, result->competition);
}

// The limits come from how the index behaves, which is like a signed byte: 0 to 127 are looked at,
// 128 to 255 count as negative and are passed over, and 256 starts again at 0. Up to four wrappers
// around an object are followed, and a fifth is refused as an unknown class.
TEST(SubStageObjectSearch, PassesSubStagesWithoutObjectsAndRefusesTheRest) {
    using Chain = synthetic::ChainedSubStageLayout;
    struct Case {
        const char* name;
        std::vector<std::optional<Chain>> sub_stages; // nullopt: a null entry
        std::string expected;                         // "owner": 0xff and the stage's competition
    };
    const std::optional<Chain> clean = Chain{};
    const std::optional<Chain> holding = Chain{.object_38 = 0x10};
    // Index 128 would be refused for its object and 129 for its class, so the answer "owner" shows
    // that neither was looked at.
    std::vector<std::optional<Chain>> past_128(130, clean);
    past_128[128] = holding;
    past_128[129] = Chain{.inner_slot_120 = UNKNOWN_RVA};
    std::vector<std::optional<Chain>> at_127(129, clean);
    at_127[127] = holding;
    // Indexes 256 to 299 hold objects too, but they lead back to entries 0 to 43, which are clean,
    // so the search ends without a refusal.
    std::vector<std::optional<Chain>> past_256(300, clean);
    for (std::size_t i = 128; i < past_256.size(); ++i)
        past_256[i] = holding;
    const Case cases[] = {
        {"no sub-stages", {}, "owner"},
        {"null entries and clean sub-stages", {std::nullopt, clean, std::nullopt, clean}, "owner"},
        {"four wrappers", {Chain{.wrappers = 4}}, "owner"},
        {"five wrappers", {Chain{.wrappers = 5}}, "sub-stage vt+0x120: untranscribed class"},
        {"an object under four wrappers",
         {Chain{.wrappers = 4, .object_38 = 0x10}},
         "0x13507e0: sub-stage with a vt+0x120 object (0x13508ca)"},
        {"an unknown object class",
         {clean, Chain{.inner_slot_120 = UNKNOWN_RVA}},
         "sub-stage vt+0x120: untranscribed class"},
        {"an object after a clean one",
         {clean, holding},
         "0x13507e0: sub-stage with a vt+0x120 object (0x13508ca)"},
        {"indexes 128 and 129 are passed over", past_128, "owner"},
        {"index 127 is looked at", at_127, "0x13507e0: sub-stage with a vt+0x120 object (0x13508ca)"},
        {"from index 256 on the first 128 are looked at again", past_256, "owner"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageWorld world(build);
            for (const std::optional<Chain>& sub_stage : c.sub_stages)
                world.layout.sub_stages.push_back(
                    sub_stage
                        ? synthetic::lay_out_chained_sub_stage(world.writer, MODULE, world.rvas, *sub_stage)
                        : 0);
            world.finish();
            // The competition's address exists only once the world is built, so the table says
            // "owner" and the real text is put in here, with 255 for the byte 0xff.
            const std::string expected = c.expected == "owner" ? "255 " + hex(world.competition) : c.expected;
            EXPECT_EQ(searched(sub_stage_object_search(world.memory, MODULE, world.stage)), expected);
        }
    }
    // A sub-stage of another class.
    StageWorld world(Build::Reference);
    // The unknown function sits in the sub-stage's own slot 0x2f0, and the error names that slot,
    // which tells this case from an unknown class of the object inside, reported as 0x120.
    world.layout.sub_stages = {synthetic::lay_out_object(
        world.writer, 0x100,
        synthetic::lay_out_vtable(world.writer, MODULE, world.rvas, {{0x2f0, UNKNOWN_RVA}}))};
    world.finish();
    EXPECT_EQ(searched(sub_stage_object_search(world.memory, MODULE, world.stage)),
              "sub-stage vt+0x2f0: untranscribed class");
}

TEST(RecordPositionSweep, LooksUpEveryRemainingPlaceOfTheRecord) {
    // Place 9's slot names position 0: a lookup of place 9 refuses, so each case tells whether it is asked.
    constexpr const char* MISMATCH = "0x12a69b0: position mismatch diagnostic (0x12a6b6a)";
    struct Case {
        const char* name;
        TeamRecordBytes bytes;
        std::int8_t mid;
        std::string expected;
    };
    // By default the places are 3, 6 and 8 with 4 as the middle, so place 9 is asked only where a
    // case brings it in. +0x10 caps the first and last places: 12 capped by 9 asks for 9, while 9
    // and 9 capped by 2 never do. The middle is looked up only when +0x13 is absent.
    const Case cases[] = {
        {"no place 9", {}, 4, "done"},
        {"+0xb", {.bb = 9}, 4, MISMATCH},
        {"+0x13", {.b13 = 9}, 4, MISMATCH},
        {"+0x13 absent takes the middle", {}, 9, MISMATCH},
        {"+0x13 present leaves the middle", {.b13 = 2}, 9, "done"},
        {"+0x14", {.b14 = 9}, 4, MISMATCH},
        {"+0x15", {.b15 = 9}, 4, MISMATCH},
        {"the first place", {.b8 = 9}, 4, MISMATCH},
        {"the first place through +0x10", {.b8 = 12, .b10 = 9}, 4, MISMATCH},
        {"the last place", {.bc = 9}, 4, MISMATCH},
        {"+8 and +0xc above a smaller +0x10", {.b8 = 9, .bc = 9, .b10 = 2}, 4, "done"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            StageWorld world(build);
            world.layout.cache[0].slots[9]->position = 0;
            world.finish();
            world.write_record(c.bytes);
            // The first and last places reach the sweep through this word and not only through the
            // record: +8 in the low byte, +0x10 in the next, +0xc in the third. The default bytes
            // pack to 0x0006ff03, so the word has to be built from the same bytes as the record.
            const std::uint32_t packed =
                std::uint32_t{c.bytes.b8} | std::uint32_t{c.bytes.b10} << 8 | std::uint32_t{c.bytes.bc} << 16;
            std::int8_t count = 0;
            EXPECT_EQ(done(record_position_sweep(world.memory, MODULE, world.stage, world.record, packed,
                                                 c.mid, 0xff, world.team, &count)),
                      c.expected);
        }
    }
    StageWorld world(Build::Reference);
    world.finish();
    // The word carries the default places 3, none and 6, so the stage byte 0x7f is what gets
    // refused.
    EXPECT_EQ(done(record_position_sweep(world.memory, MODULE, world.stage, world.record, 0xff06'ff03, 4,
                                         0x7f, world.team, nullptr)),
              "0x12a69b0: A5 byte != 0xff (0x12a69e3)");
    // A record at an address outside the heap fails at its +0x13 byte, and the error names that
    // field.
    EXPECT_EQ(
        done(record_position_sweep(world.memory, MODULE, world.stage, 0x10, 0, 4, 0xff, world.team, nullptr)),
        "record +0x13");
}

// One callback, built once, is used both without and with an answer in place, so the choice
// between them is made at each call and not when the callback is built.
TEST(LeagueStageCallback, RunsTheEntryWithTheDateItWasBuiltWith) {
    StageWorld world(Build::Reference);
    world.finish();
    const StageCallback callback = league_stage_callback(world.memory, MODULE, 0x0123, 2031);
    // No answer handed to the thread: the entry itself.
    EXPECT_EQ(text(callback(world.team, world.competition)), slot_record(4, 5));
    EXPECT_EQ(text(callback(0, world.competition)), DEFAULT_RECORD);
    // Declared before `answer`, whose lambda writes to it by reference, so that it outlives the
    // answer.
    std::vector<std::uint64_t> seen;
    // The answer is a named local because an unnamed temporary would be destroyed before the call
    // below.
    const ScopedLeagueStageEntry answer([&](const reader::MemorySource& source, std::uint64_t module_base,
                                            std::uint16_t day, std::uint16_t year, std::uint64_t team,
                                            std::uint64_t competition) -> Ported<StageRecord> {
        // Comparing addresses shows that the callback passes on the very memory object it was
        // built with, not a copy.
        EXPECT_EQ(&source, &world.memory);
        seen = {module_base, day, year, team, competition};
        return StageRecord{.kind = 3};
    });
    // Kind 3 occurs neither in the stage's slots nor in the default record, so this text can only
    // come from the lambda; its other fields keep their defaults.
    EXPECT_EQ(text(callback(world.team, world.competition)), "4294967295 4294967295 0x0 -1 3 -1");
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{MODULE, 0x0123, 2031, world.team, world.competition}));
}

} // namespace
} // namespace tessary::interest27::native::league_stage_entry_test
