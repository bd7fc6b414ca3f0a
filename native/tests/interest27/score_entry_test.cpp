/*
 * Checks how score_club_entry turns a person and a club into a level, how score_cache_lookup
 * weighs a cached score against a computed one, and when search_context refuses. EntryWorld lays
 * out the person, club, team, manager record and rater, while fake_ops replaces the slots SCORE
 * draws on with answers held in a FakeScore. A case changes the world and the fake before the call
 * and states the resulting number or refusal text. A usable manager record decides the level by
 * itself; otherwise SCORE does, by way of the cache. Further checks pin the order of reads, the
 * kind table and the one cache mode served.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interest27/native/game_memory.hpp"
#include "interest27/native/manager_records.hpp"
#include "interest27/native/rater_ops.hpp"
#include "interest27/native/score_entry.hpp"
#include "plausible_read.hpp"
#include "score_fixture.hpp"
#include "synthetic/gate1_layout.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::score_entry_test {
namespace {

using namespace score_fixture;
using gate1_fixture::BUILDS;
using testkit::synthetic::G1Person;
namespace synthetic = testkit::synthetic;

// Outside the memory the world lays out, so a pointer set to it makes the next read refuse.
constexpr std::uint64_t UNMAPPED = 0x1000;

// Offsets for one build, passed through rvas before use; the day and year below are plain values,
// not offsets.
constexpr std::uint64_t CACHE_GUARD = 0x5825550;
constexpr std::uint64_t TEAM_OBJECT_FLAG = 0x581c353;
constexpr std::uint64_t SEASON_FLAG = 0x581c351;

constexpr std::uint16_t TODAY_DAY = 200;
constexpr std::uint16_t TODAY_YEAR = 2026;
// The ids of the person table: the person's sub-object and the object his records name beside it.
constexpr std::int32_t SUB_OBJECT_ID = 1;
// Indexes into the three-entry table of lay_out_tables: entry 1 is the person's sub-object and
// entry 2 the object beside it. The club table is that same table, so id 99 lies past its end.
constexpr std::int32_t BESIDE_ID = 2;
// A club id the club table does not hold.
constexpr std::uint32_t UNLISTED_CLUB_ID = 99;
constexpr std::uint32_t CLUB_ID = 41;
// Differs from 0xffffffff, the id that stands for no rater, so a cache entry can be made for this
// rater or for none.
constexpr std::uint32_t RATER_ID = 77;

// What SCORE's fake slots answer: the judgement and the club's value per level (20000 unless given).
struct FakeScore {
    // With this 0 and no values given, each level costs 20000 and none is reached, which makes
    // SCORE 1.
    std::int32_t judgement = 0;
    std::map<std::uint8_t, std::int32_t> values;
    std::optional<Refusal> club_rater_refusal;
    std::optional<Refusal> judgement_refusal;
    std::uint64_t club_rater = 0;
    // Counts refused calls too, since the slot adds to it before it looks at the refusal.
    int club_rater_calls = 0;
};

// Starts from the production slots and replaces four, so the remaining ones run as they are. Three
// of the lambdas keep a reference to the fake: it must outlive the returned ops, and a change made
// to it later still takes effect.
RaterOps fake_ops(FakeScore& fake) {
    RaterOps ops = production_rater_ops();
    ops.club_rater = [&fake](const reader::MemorySource&, std::uint64_t,
                             std::uint64_t) -> Ported<std::uint64_t> {
        ++fake.club_rater_calls;
        if (fake.club_rater_refusal) return refuse(*fake.club_rater_refusal);
        return fake.club_rater;
    };
    ops.rater_mode_hint = [](const reader::MemorySource&, std::uint64_t,
                             std::uint64_t) -> Ported<std::uint8_t> { return std::uint8_t{1}; };
    ops.rater_modes = [&fake](const reader::MemorySource&, std::uint64_t, std::uint16_t, std::uint16_t,
                              const ModeRequest&, const RaterOps&) -> Ported<std::int32_t> {
        if (fake.judgement_refusal) return refuse(*fake.judgement_refusal);
        return fake.judgement;
    };
    ops.club_level_stamp = [&fake](const reader::MemorySource&, std::uint64_t, std::uint64_t, std::uint64_t,
                                   std::uint8_t level) -> Ported<std::int32_t> {
        // A level missing from the map gets 20000, out of reach of the judgements used here, so a
        // case lists just the levels it wants within reach.
        auto found = fake.values.find(level);
        return found == fake.values.end() ? 20000 : found->second;
    };
    return ops;
}

// A club whose first team belongs to it, with a manager whose human object keeps one record list; a
// person aged 21 without a contract or team, with no cache entry (the game's guard set); a rater.
struct EntryWorld : ScoreMemory {
    explicit EntryWorld(Build build, std::uint16_t birth_year = 2005) : ScoreMemory(build) {
        // Born on day 100, the person has had his birthday by day 200: 2026 - 2005 makes him 21,
        // and a birth year of 2004 makes him 22.
        person = synthetic::lay_out_g1_person(writer, MODULE, rvas,
                                              {.id = 7001, .birth_day = 100, .birth_year = birth_year});
        // No manager yet, so an unchanged world has no record to decide by and falls through to
        // SCORE; keeps_record() links the manager.
        team = synthetic::lay_out_g1_team(writer, {.id = 5, .manager = 0});
        club =
            synthetic::lay_out_g1_club(writer, {.id = 6, .id_8 = CLUB_ID, .teams = {team}, .byte_163 = 0x10});
        // The team is laid out first because the club's vector needs its address; its own pointer
        // back to the club can be written only now. Without it the entry refuses with a team that
        // has no club.
        writer.write_u64(team + 0x30, club);
        synthetic::write_game_today(writer, MODULE, rvas, {TODAY_DAY, TODAY_YEAR});
        global_u8(TEAM_OBJECT_FLAG, 0);
        global_u8(SEASON_FLAG, 0);
        // The person has no cache entry, so the lookup falls to the game's default one, which the
        // guard must allow. Club 41 does not match that entry, so the lookup misses and SCORE is
        // computed.
        writer.write_u32(MODULE + rvas(CACHE_GUARD), 1);
        rater = synthetic::lay_out_g1_cache_rater(writer, RATER_ID);
        // Needs the person already laid out, since it stores his sub-object in the table and
        // writes through his vbase2.
        lay_out_tables();
        record = synthetic::lay_out_g1_manager_record(writer, {.linked_id = BESIDE_ID,
                                                               .person_id = SUB_OBJECT_ID,
                                                               .club_id = UNLISTED_CLUB_ID,
                                                               .date = {TODAY_DAY, TODAY_YEAR}});
        manager = synthetic::lay_out_g1_manager(writer, MODULE, rvas, {.club_team_records = {record}});
    }

    // One table for persons and clubs: entry 1 the person's sub-object, entry 2 the object beside it; the
    // alternative vector is empty.
    void lay_out_tables() {
        const std::uint64_t beside = writer.allocate(0x100);
        writer.write_u64(person.vbase2 + 0xe8, beside);
        // The table points 0xc0 into the neighbouring object, while the person's +0xe8 holds its
        // start. Entry 0 stays null because the ids in use begin at 1.
        const std::array<std::uint64_t, 3> entries = {0, person.sub_object, beside + 0xc0};
        const std::uint64_t table = synthetic::lay_out_g1_object_table(writer, entries, {});
        global_u64(PERSON_TABLE_RVA, table);
        global_u64(CLUB_TABLE_RVA, table);
        global_u8(OBJECT_TABLE_SWITCH_RVA, 0);
    }

    // The first team's manager keeps the record, of this kind.
    void keeps_record(std::uint8_t kind) {
        // Without this link the record exists but is not reached from the team. The record is
        // dated today, so its age does not rule it out unless a case moves the date.
        writer.write_u64(team + 0x80, manager.manager);
        writer.write_u8(record + 0x201, kind);
    }

    // Built from the fields at the time of the call, so it has to be taken after a case has made
    // its changes.
    EvalContext context() const {
        return {.person = person.person,
                .club = club,
                .module_base = MODULE,
                .rater = rater,
                .day = TODAY_DAY,
                .year = TODAY_YEAR,
                .mode = 4};
    }

    G1Person person;
    synthetic::G1Manager manager;
    std::uint64_t team = 0, club = 0, rater = 0, record = 0;
};

TEST(RecordKindParts, FollowTheGameSwitchOnTheKindByte) {
    struct KindCase {
        std::uint8_t kind;
        LevelParts parts;
    };
    // Different kinds can share parts, as 1's neighbours 3 and 15 both give 8 and 3. Kind 13 is
    // the one row whose second part is 4, and 23, 30 and 255 all end at 0 and 3.
    const std::vector<KindCase> cases = {
        {1, {10, 3}}, {2, {9, 3}},  {3, {8, 3}},  {4, {7, 3}},  {6, {7, 3}},  {7, {6, 3}},   {8, {6, 3}},
        {9, {5, 3}},  {10, {4, 3}}, {12, {4, 3}}, {13, {3, 4}}, {14, {2, 3}}, {15, {8, 3}},  {16, {7, 3}},
        {20, {7, 3}}, {21, {5, 3}}, {22, {1, 3}}, {23, {0, 3}}, {30, {0, 3}}, {255, {0, 3}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(record_kind_parts(c.kind), c.parts);
    }
}

struct EntryCase {
    const char* name;
    std::function<void(EntryWorld&, FakeScore&)> change;
    std::string expected;
    // Sits last with a default so that rows about a 21-year-old can leave it out. It is handed to
    // the world's constructor, because the age is fixed before change runs.
    std::uint16_t birth_year = 2005;
};

const std::vector<EntryCase>& entry_cases() {
    static const std::vector<EntryCase> cases = {
        // The manager's record decides.
        {"a record of kind 1 at a club whose +0x16a is 0",
         [](EntryWorld& w, FakeScore&) { w.keeps_record(1); }, "10"},
        {"a record of kind 22 at a club whose +0x16a is 1",
         [](EntryWorld& w, FakeScore&) {
             // Kind 22 has the parts 1 and 3, and with +0x16a at 1 the expected level is their
             // sum, 4. Kind 30 below has 0 and 3 and gives 3 in the same way.
             w.keeps_record(22);
             w.writer.write_u8(w.club + 0x16a, 1);
         },
         "4"},
        {"a record of kind 30 at a club whose +0x16a is 1",
         [](EntryWorld& w, FakeScore&) {
             w.keeps_record(30);
             w.writer.write_u8(w.club + 0x16a, 1);
         },
         "3"},
        {"a record of kind 13 at a club whose +0x16a is 2",
         [](EntryWorld& w, FakeScore&) {
             // The parts of kind 13 are 3 and 4, yet 9 is expected rather than 7: a +0x16a of 2
             // does not give the plain sum that 1 gives for kinds 22 and 30.
             w.keeps_record(13);
             w.writer.write_u8(w.club + 0x16a, 2);
         },
         "9"},
        {"a record 90 days old leaves it to SCORE",
         [](EntryWorld& w, FakeScore&) {
             w.keeps_record(1);
             // Moves the record's day from 200 to 110 in the same year. The 7 expected is what a
             // 21-year-old gets from SCORE 1 at such a club, so the record no longer counts.
             w.writer.write_u16(w.record + 0x1f0, TODAY_DAY - 90);
             w.writer.write_u8(w.club + 0x16a, 1);
         },
         "7"},
        // SCORE decides: no level reaches the club's value, so SCORE is 1.
        {"SCORE 1 for a 21-year-old", [](EntryWorld&, FakeScore&) {}, "9"},
        {"SCORE 1 for a 22-year-old", [](EntryWorld&, FakeScore&) {}, "10", 2004},
        {"SCORE 1 for a 21-year-old at a club whose +0x16a is 1",
         [](EntryWorld& w, FakeScore&) { w.writer.write_u8(w.club + 0x16a, 1); }, "7"},
        {"a record of kind 0 leaves it to SCORE",
         [](EntryWorld& w, FakeScore&) {
             w.keeps_record(0);
             w.writer.write_u8(w.club + 0x16a, 1);
         },
         "7"},
        {"SCORE 5 at a club whose +0x16a is 1",
         [](EntryWorld& w, FakeScore& f) {
             // Level 5 costs 5000, within the judgement of 5500, and level 6 costs 6000, beyond
             // it, so SCORE is 5.
             f.judgement = 5500;
             for (std::uint8_t level = 2; level <= 10; ++level)
                 f.values[level] = level * 1000;
             w.writer.write_u8(w.club + 0x16a, 1);
         },
         "8", 2004},
        {"the person at his own club without a contract",
         [](EntryWorld& w, FakeScore&) {
             // Puts the person in the club's own team but gives him no contract. The result is the
             // same 7 as for an outsider, unlike the contract case further down, which refuses.
             w.writer.write_u64(w.person.vbase + 0x128, w.team);
             w.writer.write_u8(w.club + 0x16a, 1);
         },
         "7"},
        // Refusals, in the order of the steps.
        {"unreadable teams", [](EntryWorld& w, FakeScore&) { w.writer.write_u64(w.club + 0x18, UNMAPPED); },
         "club teams"},
        {"an empty teams vector",
         [](EntryWorld& w, FakeScore&) {
             // Sets the vector's end to its beginning, which empties it while leaving both
             // pointers readable. The next case keeps the slot and nulls the team inside it; both
             // end in the same refusal.
             w.writer.write_u64(w.club + 0x20, *read_u64(w.memory, w.club + 0x18, "t"));
         },
         "CLUB has no first team: 0x165dbe0 dereferences a null TEAM"},
        {"a null first team",
         [](EntryWorld& w, FakeScore&) { w.writer.write_u64(*read_u64(w.memory, w.club + 0x18, "t"), 0); },
         "CLUB has no first team: 0x165dbe0 dereferences a null TEAM"},
        {"a first team whose +0x2f is set",
         [](EntryWorld& w, FakeScore&) { w.writer.write_u8(w.team + 0x2f, 1); },
         "TEAM+0x2f set: 0x165dbe0 returns 6 without SCORE"},
        {"a first team without a club",
         [](EntryWorld& w, FakeScore&) { w.writer.write_u64(w.team + 0x30, 0); },
         "TEAM has no club: 0x165dbe0 returns 6 without SCORE"},
        {"a club with a followed link",
         [](EntryWorld& w, FakeScore&) {
             const std::uint64_t parent = synthetic::lay_out_g1_club(w.writer, {.id = 8});
             const std::array<std::uint64_t, 1> links = {
                 synthetic::lay_out_club_link(w.writer, {.target = parent, .owner = w.club, .type = 4})};
             synthetic::write_g1_club_links(w.writer, w.club, links);
             // The world lays this byte out as 0x10. The case clears it as well as adding the
             // link, and the refusal expected is the one for the link path.
             w.writer.write_u8(w.club + 0x163, 0);
         },
         "CLUB+0x118 link path (0x19441f0) not ported"},
        {"a contract of an unknown class at the club",
         [](EntryWorld& w, FakeScore&) {
             // The contract names the club's team but has a class that is not known, so the
             // refusal comes from the class and not from the own-club path.
             const std::uint64_t contract = synthetic::lay_out_g1_contract(
                 w.writer, MODULE, w.rvas, {.kind_rva = UNKNOWN_RVA, .team = w.team});
             w.writer.write_u64(w.person.vbase2 + 0x80, contract);
         },
         "contract vt+0x88: untranscribed class"},
        {"the person at his own club under a club contract",
         [](EntryWorld& w, FakeScore&) {
             // Here the class is known and the team sits in field_18, which leads on to the
             // own-club path and its refusal.
             const std::uint64_t contract = synthetic::lay_out_g1_contract(
                 w.writer, MODULE, w.rvas, {.kind_rva = PLAIN_CONTRACT, .field_18 = w.team});
             w.writer.write_u64(w.person.vbase2 + 0x80, contract);
         },
         "own-club path (0x1aac0f0, contract vt+0xf8) not ported"},
        {"a manager of an unknown class",
         [](EntryWorld& w, FakeScore&) {
             // The manager has to be linked first, or his class would not be consulted. The new
             // table then replaces his sub-object's class with one whose slot 0x1a8 is unknown.
             w.keeps_record(1);
             w.writer.write_u64(w.manager.sub_object, w.vtable({{0x1a8, UNKNOWN_RVA}}));
         },
         "manager vt+0x1a8: untranscribed class"},
        {"a refused SCORE",
         [](EntryWorld&, FakeScore& f) { f.judgement_refusal = Refusal{"rater_modes not ported"}; },
         "rater_modes not ported"},
        {"the score cache pool's guard unset",
         [](EntryWorld& w, FakeScore&) { w.writer.write_u32(MODULE + w.rvas(CACHE_GUARD), 0); },
         "cache pool static not initialised: protected stub 0xfd9760"},
    };
    return cases;
}

TEST(ScoreClubEntry, GivesTheClubLevelOrTheFirstRefusal) {
    for (Build build : BUILDS)
        for (const EntryCase& c : entry_cases()) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            EntryWorld w(build, c.birth_year);
            FakeScore fake;
            // The change comes before context() and the call, so the entry sees the finished world
            // and the finished fake.
            c.change(w, fake);
            const RaterOps ops = fake_ops(fake);
            EXPECT_EQ(outcome(score_club_entry(w.memory, w.context(), SCORE_CACHE_CHECK, ops)), c.expected);
        }
}

// Whether `wanted` occur in the read log in this order (other reads between them).
bool read_in_order(const std::vector<testkit::SegmentMemory::ReadRecord>& log,
                   const std::vector<std::uint64_t>& wanted) {
    // A single pass that moves on by at most one wanted address per read. An address listed twice
    // therefore needs two separate reads, and an empty list is met by any log.
    std::size_t next = 0;
    for (const auto& read : log)
        if (next < wanted.size() && read.address == wanted[next]) ++next;
    return next == wanted.size();
}

TEST(ScoreClubEntry, ReadsInTheOrderOfItsSteps) {
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        {
            // A record of kind 1 decides here. The club's +0x16a comes last because it is applied
            // to the parts the record's kind has given.
            EntryWorld w(build);
            w.keeps_record(1);
            FakeScore fake;
            const RaterOps ops = fake_ops(fake);
            w.memory.clear_read_log();
            ASSERT_EQ(outcome(score_club_entry(w.memory, w.context(), SCORE_CACHE_CHECK, ops)), "10");
            EXPECT_TRUE(
                read_in_order(w.memory.read_log(),
                              {w.club + 0x18, w.team + 0x2f, w.team + 0x30, w.club + 0x163,
                               w.person.vbase2 + 0x80, w.team + 0x80, w.record + 0x201, w.club + 0x16a}));
            // A record's kind decides without SCORE: the score cache is never read.
            for (const auto& read : w.memory.read_log())
                EXPECT_NE(read.address, w.person.person + 0x118);
        }
        {
            // Without a record the path runs through SCORE. The team's +0x2f is wanted twice, once
            // near the start and again after the manager's slot, just before the person's cache
            // pointer and the guard.
            EntryWorld w(build);
            FakeScore fake;
            const RaterOps ops = fake_ops(fake);
            w.memory.clear_read_log();
            ASSERT_EQ(outcome(score_club_entry(w.memory, w.context(), SCORE_CACHE_CHECK, ops)), "9");
            EXPECT_TRUE(read_in_order(w.memory.read_log(),
                                      {w.club + 0x18, w.team + 0x2f, w.team + 0x30, w.club + 0x163,
                                       w.team + 0x80, w.team + 0x2f, w.person.person + 0x118,
                                       MODULE + w.rvas(CACHE_GUARD), w.club + 0x16a}));
        }
    }
}

// The person's cache entry for the club, the rater and today, holding `level`.
void cache_entry(EntryWorld& w, std::uint32_t rater_id, std::uint8_t level) {
    // Club and date match the world's, so the rater id alone settles whether the entry hits, and
    // the level whether it agrees with the computation.
    w.writer.write_u64(
        w.person.person + 0x118,
        synthetic::lay_out_g1_score_cache_entry(
            w.writer,
            {.rater_id = rater_id, .club_id = CLUB_ID, .date = {TODAY_DAY, TODAY_YEAR}, .level = level}));
}

struct LookupCase {
    const char* name;
    // Also receives the score context, so a case can drop the team or the rater without touching
    // the world's memory.
    std::function<void(EntryWorld&, FakeScore&, ScoreContext&)> change;
    std::string expected;
    // Compared in every case, so the default of 0 is itself a check that a lookup with a known
    // rater, or with no team or club, does not ask for one.
    int club_rater_calls = 0;
};

const std::vector<LookupCase>& lookup_cases() {
    // SCORE is 10 unless a case says otherwise: the judgement reaches the club's value at once.
    static const std::vector<LookupCase> cases = {
        {"a cache miss", [](EntryWorld&, FakeScore&, ScoreContext&) {}, "10"},
        {"no team", [](EntryWorld&, FakeScore&, ScoreContext& s) { s.team = 0; }, "0"},
        {"a cache hit equal to the computation",
         [](EntryWorld& w, FakeScore&, ScoreContext&) { cache_entry(w, RATER_ID, 10); }, "10"},
        {"a cache hit unequal to the computation",
         [](EntryWorld& w, FakeScore&, ScoreContext&) { cache_entry(w, RATER_ID, 9); },
         "cache value differs from the computation: depends on the calling thread"},
        {"a cache hit over a refused computation",
         [](EntryWorld& w, FakeScore& f, ScoreContext&) {
             // The entry holds the very level the computation would give, but with the computation
             // refused there is nothing to compare it with, so the lookup refuses with its own
             // text. On a miss, as in the next case, the computation's refusal comes through
             // unchanged.
             cache_entry(w, RATER_ID, 10);
             f.judgement_refusal = Refusal{"rater_modes not ported"};
         },
         "cache hit is used only on the owner thread; thread unknown and the computation unread"},
        {"a cache miss over a refused computation",
         [](EntryWorld&, FakeScore& f, ScoreContext&) {
             f.judgement_refusal = Refusal{"rater_modes not ported"};
         },
         "rater_modes not ported"},
        {"a non-club team (+0x2f is 1)",
         [](EntryWorld& w, FakeScore&, ScoreContext&) { w.writer.write_u8(w.team + 0x2f, 1); },
         "0x1cd3800 not ported"},
        {"a team whose +0x2f is 2: no club and no non-club team",
         [](EntryWorld& w, FakeScore& f, ScoreContext&) {
             // The judgement of -1 falls short of level 10's value of 0, and the other levels cost
             // 20000, so SCORE drops from 10 to 1.
             w.writer.write_u8(w.team + 0x2f, 2);
             f.judgement = -1;
         },
         "1"},
        {"no rater: slot 0 answers one",
         [](EntryWorld& w, FakeScore& f, ScoreContext& s) {
             // With the context's rater cleared, slot 0 is asked once and supplies the world's
             // rater, whose id is the one the entry carries.
             s.rater = 0;
             f.club_rater = w.rater;
             cache_entry(w, RATER_ID, 10);
         },
         "10", 1},
        {"no rater: slot 0 answers none and the entry is for no rater",
         [](EntryWorld& w, FakeScore&, ScoreContext& s) {
             // Slot 0 answers 0, so the lookup goes on without a rater and matches the entry's
             // 0xffffffff. The level of 9 makes the hit visible: a miss would have given the
             // computed 10.
             s.rater = 0;
             cache_entry(w, 0xffffffff, 9);
         },
         "cache value differs from the computation: depends on the calling thread", 1},
        {"no rater: slot 0 refuses",
         [](EntryWorld&, FakeScore& f, ScoreContext& s) {
             s.rater = 0;
             f.club_rater_refusal = Refusal{"0x116f2b0 (0x10e5b10 fallback) not transcribed"};
         },
         "0x116f2b0 (0x10e5b10 fallback) not transcribed", 1},
        {"no rater and no club: slot 0 is not asked",
         [](EntryWorld& w, FakeScore&, ScoreContext& s) {
             // A +0x2f of 2 leaves no club to ask about a rater, so the expected count stays 0 and
             // the computation still gives 10.
             s.rater = 0;
             w.writer.write_u8(w.team + 0x2f, 2);
         },
         "10"},
        {"an unreadable team", [](EntryWorld&, FakeScore&, ScoreContext& s) { s.team = UNMAPPED; },
         "TEAM +0x2f"},
    };
    return cases;
}

TEST(ScoreCacheLookup, ChecksACacheHitAgainstTheComputation) {
    for (Build build : BUILDS)
        for (const LookupCase& c : lookup_cases()) {
            SCOPED_TRACE(gate1_fixture::build_name(build) + ": " + c.name);
            EntryWorld w(build);
            FakeScore fake;
            // Level 10 costs 0 and the judgement is 0, so the top level is reached unless a case
            // lowers the judgement.
            fake.values = {{10, 0}};
            ScoreContext score{.person = w.person.person, .team = w.team, .rater = w.rater};
            c.change(w, fake, score);
            const RaterOps ops = fake_ops(fake);
            EXPECT_EQ(outcome(score_cache_lookup(w.memory, MODULE, TODAY_DAY, TODAY_YEAR, score,
                                                 SCORE_CACHE_CHECK, ops)),
                      c.expected);
            // Told apart from the result because a lookup can reach the same number with or
            // without asking slot 0.
            EXPECT_EQ(fake.club_rater_calls, c.club_rater_calls);
        }
}

TEST(ScoreCacheLookup, RefusesAnyModeButTheCheckingOne) {
    EntryWorld w(Build::Reference);
    FakeScore fake;
    const RaterOps ops = fake_ops(fake);
    const ScoreContext score{.person = w.person.person, .team = w.team, .rater = w.rater};
    // The checking mode is 2, as the refusal's text says; the values on both sides of it are tried
    // so that neither a lower nor a higher mode slips through.
    for (std::uint8_t mode : {0, 1, 3})
        EXPECT_EQ(outcome(score_cache_lookup(w.memory, MODULE, TODAY_DAY, TODAY_YEAR, score, mode, ops)),
                  "score cache mode other than 2 not ported");
}

struct SearchCase {
    const char* name;
    std::function<void(EntryWorld&)> change;
    std::string expected;
};

TEST(SearchContext, RefusesWhatTheStaffSelectionCannotAnswer) {
    // All of these end in a refusal. The order of the texts shows how far each gets: unreadable
    // teams stop it at once, an empty vector stops it for want of a team, and a first team carries
    // it on to the search job's switch.
    const std::vector<SearchCase> cases = {
        // The search job's switch is not laid out in this world.
        {"a club with a first team", [](EntryWorld&) {}, "jump table"},
        {"a club without teams",
         [](EntryWorld& w) { w.writer.write_u64(w.club + 0x20, *read_u64(w.memory, w.club + 0x18, "t")); },
         "search context: no N"},
        {"unreadable teams", [](EntryWorld& w) { w.writer.write_u64(w.club + 0x18, UNMAPPED); },
         "club teams"},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EntryWorld w(Build::Reference);
        c.change(w);
        const Ported<SearchContext> found = search_context(w.memory, MODULE, TODAY_DAY, TODAY_YEAR, w.club);
        // Stops the test when there is an answer, because the error read on the next line exists
        // only for a refusal.
        ASSERT_FALSE(found);
        EXPECT_EQ(found.error().text(), c.expected);
    }
}

} // namespace
} // namespace tessary::interest27::native::score_entry_test
