/*
 * Checks how competition_entry decides whether a team belongs to the evaluated competition, along
 * with the two smaller functions that pick a team's current competition and read its flag. Each
 * table row becomes raw objects in a ScoreMemory: reaching() builds a competition of the team or
 * its parent, write_flag() adds the id and flag, and the outcome of the call is compared as text.
 * The evaluated competition and its stage must be laid out first, because reaching() stores their
 * addresses in the objects it builds. Two of the tests also use the read log to pin down which
 * addresses a call touched.
 */
#include "interest27/native/competition_entry.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plausible_read.hpp"
#include "score_fixture.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::competition_entry_test {
namespace {

using gate1_fixture::BUILDS;
using score_fixture::Build;
using score_fixture::hex;
using score_fixture::outcome;
using score_fixture::ScoreMemory;

// The probes are consulted only when the switch byte is non-zero; mode 1 or 2 then still gives
// "false" for a team whose +0x50 competition is in the stage.
constexpr std::uint64_t SEASON_SWITCH = 0x581c353;
constexpr std::uint64_t SEASON_MODE = 0x581c351;

// How a competition of the team (or the parent team itself) reaches the evaluated competition: its +0xb0
// is the competition's stage; its +0xb0 is another stage whose +0x7a0 object's +0x120 is the competition
// (or another one, or whose +0x7a0 is null); its +0xb0 is null and its +0x68 is the competition; nothing.
enum class Reach { Stage, Outer, OuterElsewhere, NoOuter, Owner, Nothing };

// The flag of the team's current competition: its +0x60 holder null, or its current entry's +0x566 bit 7
// clear or set.
enum class Flag { Missing, Clear, Set };

// One row of the table. An empty optional leaves that pointer of the team null, and the other
// defaults describe a team with +0x30 set and the season switch off, so a row names only what
// differs from that.
struct Case {
    const char* what;
    bool team_30 = true;
    std::optional<Reach> team_50;
    std::optional<Reach> team_58;
    std::optional<Reach> parent;
    std::uint8_t season_switch = 0;
    std::uint8_t season_mode = 0;
    std::uint32_t current_id = 0; // of the current competition (TEAM +0x58, else +0x50)
    Flag flag = Flag::Clear;
    // Text as outcome() renders it, so a refused read, "comp entry", is compared the same way as a
    // plain true or false.
    const char* expected = "false";
};

// Addresses of the evaluated competition and of the stage at its +0xb0, the two targets a Reach
// can lead to.
struct Laid {
    std::uint64_t competition = 0;
    std::uint64_t stage = 0;
};

// Builds a new competition object whose links follow the given Reach and returns its address.
// Fields it does not write have to read as zero, since NoOuter, Owner and Nothing depend on a null
// pointer staying null.
std::uint64_t reaching(ScoreMemory& m, const Laid& laid, Reach reach) {
    const std::uint64_t object = m.object(0x200);
    const std::uint64_t other = m.object(0x200);
    switch (reach) {
    case Reach::Stage:
        m.writer.write_u64(object + 0xb0, laid.stage);
        break;
    case Reach::Outer:
    case Reach::OuterElsewhere:
    case Reach::NoOuter: {
        // A newly made stage never equals laid.stage, so the direct stage comparison fails and the
        // answer hangs on the +0x7a0 object.
        const std::uint64_t stage = m.object(0x800);
        m.writer.write_u64(object + 0xb0, stage);
        // Leaves the switch with the stage's +0x7a0 still null; the object is returned as usual.
        if (reach == Reach::NoOuter) break;
        const std::uint64_t outer = m.object(0x200);
        m.writer.write_u64(stage + 0x7a0, outer);
        // In the OuterElsewhere case the pointer is non-null but wrong, so a mere null check in
        // place of the address comparison would fail the test.
        m.writer.write_u64(outer + 0x120, reach == Reach::Outer ? laid.competition : other);
        break;
    }
    case Reach::Owner:
        m.writer.write_u64(object + 0x68, laid.competition);
        break;
    case Reach::Nothing:
        // The owner is a real object other than the competition, which separates "has an owner"
        // from "is owned by this competition".
        m.writer.write_u64(object + 0x68, other);
        break;
    }
    return object;
}

// Gives a competition its id and, unless the flag is Missing, the holder and entry that carry the
// flag bit.
void write_flag(ScoreMemory& m, std::uint64_t competition, std::uint32_t id, Flag flag) {
    m.writer.write_u32(competition + 0xc, id);
    // The id is already written at this point, so a competition without a holder still selects the
    // probe for its id.
    if (flag == Flag::Missing) return;
    const std::uint64_t holder = m.object(0x200);
    const std::uint64_t entry = m.object(0x600);
    m.writer.write_u64(competition + 0x60, holder);
    // The byte at +0xf9 is the index of the current entry. Index 2 puts the entry pointer at
    // holder + 0x108 + 8 * 2 = holder + 0x118, so code that ignored the index and took slot 0
    // would find no entry.
    m.writer.write_u8(competition + 0xf9, 2);
    m.writer.write_u64(holder + 0x108 + 8 * 2, entry);
    // 0x80 sets bit 7 alone and 0x7f sets the seven others, so a test of the wrong bit, or of the
    // whole byte against zero, gives a wrong answer.
    m.writer.write_u8(entry + 0x566, flag == Flag::Set ? 0x80 : 0x7f);
}

TEST(CompetitionEntry, FollowsTheTeamsCompetitionsTheSeasonProbesAndTheParentTeam) {
    // Rows without +0x30 show the probes at work. With id 40 and no holder the flag answers 2,
    // which is not 1, so TEAM +0x58 is not taken and the result is "false" although it lies in the
    // stage. With id 129985 the same missing holder refuses with "comp entry" instead.
    const Case cases[] = {
        {.what = "the team's competition is in the stage", .team_50 = Reach::Stage, .expected = "true"},
        {.what = "its stage's outer competition", .team_50 = Reach::Outer, .expected = "true"},
        {.what = "its stage's outer object is another competition's", .team_50 = Reach::OuterElsewhere},
        {.what = "its stage without an outer object", .team_50 = Reach::NoOuter},
        {.what = "no stage, owned by the competition", .team_50 = Reach::Owner, .expected = "true"},
        {.what = "no stage, another owner", .team_50 = Reach::Nothing},
        {.what = "no stage, a parent in the stage",
         .team_50 = Reach::Nothing,
         .parent = Reach::Stage,
         .expected = "true"},
        {.what = "a parent through its outer object",
         .team_50 = Reach::OuterElsewhere,
         .parent = Reach::Outer,
         .expected = "true"},
        {.what = "a parent through another outer object",
         .team_50 = Reach::Nothing,
         .parent = Reach::OuterElsewhere},
        {.what = "a parent without an outer object", .team_50 = Reach::Nothing, .parent = Reach::NoOuter},
        {.what = "a parent owned by the competition",
         .team_50 = Reach::Nothing,
         .parent = Reach::Owner,
         .expected = "true"},
        {.what = "a parent owned elsewhere", .team_50 = Reach::Nothing, .parent = Reach::Nothing},
        // Without TEAM +0x30 the team's competitions count only through the season probes.
        {.what = "no +0x30, the season switch off",
         .team_30 = false,
         .team_50 = Reach::Stage,
         .parent = Reach::Stage,
         .expected = "true"},
        {.what = "no +0x30, the switch off and no parent", .team_30 = false, .team_50 = Reach::Stage},
        {.what = "no +0x30, season mode 1",
         .team_30 = false,
         .team_50 = Reach::Stage,
         .season_switch = 1,
         .season_mode = 1,
         .current_id = 40},
        {.what = "no +0x30, season mode 2",
         .team_30 = false,
         .team_50 = Reach::Stage,
         .season_switch = 1,
         .season_mode = 2,
         .current_id = 40},
        {.what = "id 40 with its flag clear takes TEAM +0x58",
         .team_30 = false,
         .team_50 = Reach::Nothing,
         .team_58 = Reach::Stage,
         .season_switch = 1,
         .current_id = 40,
         .expected = "true"},
        {.what = "id 40 with no holder answers 2: no probe gives 1",
         .team_30 = false,
         .team_50 = Reach::Nothing,
         .team_58 = Reach::Stage,
         .season_switch = 1,
         .current_id = 40,
         .flag = Flag::Missing},
        {.what = "id 40 with its flag set",
         .team_30 = false,
         .team_58 = Reach::Stage,
         .season_switch = 1,
         .current_id = 40,
         .flag = Flag::Set},
        {.what = "id 129985, no TEAM +0x58: TEAM +0x50",
         .team_30 = false,
         .team_50 = Reach::Stage,
         .season_switch = 1,
         .current_id = 129985,
         .expected = "true"},
        {.what = "id 129985 without a holder cannot be read",
         .team_30 = false,
         .team_50 = Reach::Stage,
         .season_switch = 1,
         .current_id = 129985,
         .flag = Flag::Missing,
         .expected = "comp entry"},
        {.what = "id 0x77378f8f",
         .team_30 = false,
         .team_50 = Reach::Outer,
         .season_switch = 1,
         .current_id = 0x77378f8f,
         .expected = "true"},
        {.what = "id 0x77378f8f with its flag set goes to the parent",
         .team_30 = false,
         .team_50 = Reach::Stage,
         .parent = Reach::Owner,
         .season_switch = 1,
         .current_id = 0x77378f8f,
         .flag = Flag::Set,
         .expected = "true"},
        {.what = "another id is no probe's",
         .team_30 = false,
         .team_50 = Reach::Stage,
         .season_switch = 1,
         .current_id = 41},
        {.what = "no current competition",
         .team_30 = false,
         .parent = Reach::Stage,
         .season_switch = 1,
         .current_id = 40,
         .expected = "true"},
        {.what = "+0x30 set, no +0x50: the probes, then the parent",
         .team_58 = Reach::Stage,
         .season_switch = 1,
         .current_id = 40,
         .flag = Flag::Set},
        {.what = "+0x30 set, no +0x50, a probe gives TEAM +0x58",
         .team_58 = Reach::Stage,
         .season_switch = 1,
         .current_id = 129985,
         .expected = "true"},
    };
    for (Build build : BUILDS) {
        SCOPED_TRACE(gate1_fixture::build_name(build));
        for (const Case& c : cases) {
            // A new memory for each row keeps pointers and season bytes of an earlier row from
            // leaking into this one.
            ScoreMemory m(build);
            m.global_u8(SEASON_SWITCH, c.season_switch);
            m.global_u8(SEASON_MODE, c.season_mode);
            Laid laid;
            laid.competition = m.object(0x200);
            laid.stage = m.object(0x800);
            m.writer.write_u64(laid.competition + 0xb0, laid.stage);
            const std::uint64_t team = m.object(0x100);
            // The rows only vary whether this pointer is null, so the object behind it is left
            // unfilled.
            if (c.team_30) m.writer.write_u64(team + 0x30, m.object(0x100));
            const std::uint64_t t50 = c.team_50 ? reaching(m, laid, *c.team_50) : 0;
            const std::uint64_t t58 = c.team_58 ? reaching(m, laid, *c.team_58) : 0;
            m.writer.write_u64(team + 0x50, t50);
            m.writer.write_u64(team + 0x58, t58);
            // The parent hangs at the team's +0x68; the +0x68 that reaching() writes is a field of
            // the competition object, not of the team.
            if (c.parent) m.writer.write_u64(team + 0x68, reaching(m, laid, *c.parent));
            // Same choice as team_current_competition: +0x58 first, else +0x50. The id and flag
            // must sit on that object, or the probes would read an id of zero. With both null
            // nothing is written, whatever current_id says.
            const std::uint64_t current = t58 != 0 ? t58 : t50;
            if (current != 0) write_flag(m, current, c.current_id, c.flag);
            EXPECT_EQ(outcome(competition_entry(m.memory, score_fixture::MODULE, laid.competition, team)),
                      c.expected)
                << c.what;
        }
    }
}

TEST(CompetitionEntry, ANullCompetitionOrStageReadsNoTeam) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t team = m.object(0x100);
    const std::uint64_t competition = m.object(0x200);
    // From here the log holds only the reads of the calls under test.
    m.memory.clear_read_log();
    EXPECT_EQ(outcome(competition_entry(m.memory, score_fixture::MODULE, 0, team)), "false");
    EXPECT_TRUE(m.memory.read_log().empty());
    // This competition has a null +0xb0. The log was empty after the first call, so the single
    // entry expected below belongs to this one.
    EXPECT_EQ(outcome(competition_entry(m.memory, score_fixture::MODULE, competition, team)), "false");
    ASSERT_EQ(m.memory.read_log().size(), 1U);
    EXPECT_EQ(m.memory.read_log()[0].address, competition + 0xb0);
}

// The third argument is the TEAM +0x50 value the caller already holds. 0x1234 and 0x5678 are bare
// numbers with no object laid out there, as the function returns the address itself.
TEST(TeamCurrentCompetition, TakesTeam58ElseTheGivenTeam50) {
    ScoreMemory m(Build::Reference);
    const std::uint64_t team = m.object(0x100);
    EXPECT_EQ(outcome(team_current_competition(m.memory, team, 0x1234)), "0x1234");
    m.writer.write_u64(team + 0x58, 0x5678);
    EXPECT_EQ(outcome(team_current_competition(m.memory, team, 0x1234)), "0x5678");
    m.memory.clear_read_log();
    // A zero fallback makes no difference while +0x58 is set, and the one logged read shows that
    // TEAM +0x50 is not fetched again.
    EXPECT_EQ(outcome(team_current_competition(m.memory, team, 0)), "0x5678");
    ASSERT_EQ(m.memory.read_log().size(), 1U);
    EXPECT_EQ(m.memory.read_log()[0].address, team + 0x58);
}

TEST(CompetitionEntryFlag, AnswersTwoForAMissingHolderWhenAllowed) {
    struct FlagCase {
        Flag flag;
        bool allow_missing;
        const char* expected;
    };
    // The answer is inverted against the bit: clear gives 1, set gives 0. A missing holder gives 2
    // if allowed, otherwise the read is refused.
    const FlagCase cases[] = {
        {Flag::Clear, false, "1"}, {Flag::Clear, true, "1"},   {Flag::Set, false, "0"},
        {Flag::Set, true, "0"},    {Flag::Missing, true, "2"}, {Flag::Missing, false, "comp entry"},
    };
    ScoreMemory m(Build::Reference);
    for (const FlagCase& c : cases) {
        // All rows share one memory, so each needs its own competition; a reused one would keep
        // the holder of an earlier row and never count as missing.
        const std::uint64_t competition = m.object(0x200);
        write_flag(m, competition, 40, c.flag);
        EXPECT_EQ(outcome(competition_entry_flag(m.memory, competition, c.allow_missing)), c.expected)
            << static_cast<int>(c.flag) << " " << c.allow_missing;
    }
}

} // namespace
} // namespace tessary::interest27::native::competition_entry_test
