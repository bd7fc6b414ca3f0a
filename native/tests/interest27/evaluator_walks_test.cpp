#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interest27/native/evaluator_walks.hpp"
#include "plausible_read.hpp"

// Its own namespace: the tests of this program are compiled in batches.
namespace tessary::interest27::native::evaluator_walks_test {
namespace {

constexpr EvalContext CONTEXT{
    .person = 0x1000, .club = 0x2000, .module_base = 0x140000000, .day = 100, .year = 2026};

template <class T> std::string outcome(const Ported<T>& result) {
    if (!result) return std::string(result.error().text());
    if constexpr (std::is_same_v<T, StageRecord>) {
        return "kind " + std::to_string(result->kind);
    } else {
        return std::to_string(*result);
    }
}

// Every routine, called the way its callers call it; the stage callable hands the walk back a record.
struct Calls {
    std::string finance, objectives, links, competition, stage;
};

Calls call_all(const reader::MemorySource& source, std::uint8_t club_level, std::int32_t score) {
    const StageCallback stage = [](std::uint64_t, std::uint64_t) -> Ported<StageRecord> {
        return StageRecord{};
    };
    return {
        outcome(club_nation_finance(source, CONTEXT)),
        outcome(walk_club_teams_objectives(source, CONTEXT, club_level, stage, score)),
        outcome(walk_person_links_nation(source, CONTEXT, 0x3000, 9, score)),
        outcome(eval_person_team_competition(source, CONTEXT, club_level, 9, score)),
        outcome(league_stage_entry(source, CONTEXT.module_base, CONTEXT.day, CONTEXT.year, 0x4000, 0x5000))};
}

TEST(EvaluatorWalks, RefuseWithTheirNamesUnlessHandedAnswers) {
    testkit::SegmentMemory memory;
    const Calls calls = call_all(memory, 8, 500);
    // The nation finance test is the game's own: its first read, the table owner, fails on empty memory.
    EXPECT_EQ(calls.finance, "G 0x580ec28");
    // The objectives walk is the game's own too: its first read is the person's virtual-base table.
    EXPECT_EQ(calls.objectives, "person vbtable[4]");
    // The links walk is the game's own: its first read fails on empty memory.
    EXPECT_EQ(calls.links, "person vbtable");
    // The person team term is the game's own: its first read is the person's virtual-base table.
    EXPECT_EQ(calls.competition, "person vbtable");
    // So is the league stage entry: its first read is the competition's stage.
    EXPECT_EQ(calls.stage, "COMP +0xb0");
    // The finance test, the three walks and the stage entry each read once: the table owner, the person's
    // virtual-base table pointer, three times, and the competition's stage.
    const std::vector<testkit::SegmentMemory::ReadRecord> reads = {{CONTEXT.module_base + 0x580ec28, 8},
                                                                   {CONTEXT.person + 8, 8},
                                                                   {CONTEXT.person + 8, 8},
                                                                   {CONTEXT.person + 8, 8},
                                                                   {0x5000 + 0xb0, 8}};
    EXPECT_EQ(memory.read_log(), reads);
}

struct PassCase {
    const char* name;
    std::uint8_t club_level;
    std::int32_t score;
    const char* objectives;
    const char* competition;
};

TEST(EvaluatorWalks, GiveTheScoreBackWhereTheGameReturnsAtOnce) {
    const PassCase cases[] = {
        {"club level 4", 4, 500, "500", "person vbtable"},
        {"club level 5", 5, 500, "person vbtable[4]", "person vbtable"},
        {"score -100000", 8, -100'000, "person vbtable[4]", "-100000"},
        {"score -99999", 8, -99'999, "person vbtable[4]", "person vbtable"},
        {"score -100001", 8, -100'001, "-100001", "-100001"},
    };
    testkit::SegmentMemory memory;
    for (const PassCase& c : cases) {
        const Calls calls = call_all(memory, c.club_level, c.score);
        EXPECT_EQ(calls.objectives, c.objectives) << c.name;
        EXPECT_EQ(calls.competition, c.competition) << c.name;
    }
}

TEST(EvaluatorWalks, AnswerWhatTheThreadWasHandedWhileTheScopeLives) {
    testkit::SegmentMemory memory;
    std::vector<std::string> seen;
    {
        ScopedClubNationFinance finance(
            [&](const reader::MemorySource&, const EvalContext& context) -> Ported<std::uint8_t> {
                seen.push_back("finance " + std::to_string(context.club));
                return 1;
            });
        ScopedClubTeamsObjectives objectives([&](const reader::MemorySource&, const EvalContext&,
                                                 std::uint8_t level, const StageCallback& stage,
                                                 std::int32_t score) -> Ported<std::int32_t> {
            const Ported<StageRecord> record = stage(0x4000, 0x5000);
            if (!record) return refuse(record.error());
            return score + level + record->position;
        });
        ScopedPersonLinksNation links([&](const reader::MemorySource&, const EvalContext&,
                                          std::uint64_t current, std::uint8_t mode,
                                          std::int32_t score) -> Ported<std::int32_t> {
            seen.push_back("links " + std::to_string(current) + " " + std::to_string(mode));
            return score - 1;
        });
        ScopedPersonTeamCompetition competition(
            [](const reader::MemorySource&, const EvalContext&, std::uint8_t, std::uint8_t,
               std::int32_t) -> Ported<std::int32_t> { return refuse("answered refusal"); });
        ScopedLeagueStageEntry stage([&](const reader::MemorySource&, std::uint64_t, std::uint16_t day,
                                         std::uint16_t year, std::uint64_t,
                                         std::uint64_t) -> Ported<StageRecord> {
            seen.push_back("stage " + std::to_string(day) + " " + std::to_string(year));
            return StageRecord{.kind = 3};
        });
        const Calls calls = call_all(memory, 8, 500);
        EXPECT_EQ(calls.finance, "1");
        EXPECT_EQ(calls.objectives, "507"); // 500 + 8 + the default record's position -1
        EXPECT_EQ(calls.links, "499");
        EXPECT_EQ(calls.competition, "answered refusal");
        EXPECT_EQ(calls.stage, "kind 3");
        {
            ScopedClubNationFinance inner(
                [](const reader::MemorySource&, const EvalContext&) -> Ported<std::uint8_t> { return 0; });
            EXPECT_EQ(outcome(club_nation_finance(memory, CONTEXT)), "0");
        }
        EXPECT_EQ(outcome(club_nation_finance(memory, CONTEXT)), "1");
    }
    const std::vector<std::string> expected = {"finance 8192", "links 12288 9", "stage 100 2026",
                                               "finance 8192"};
    EXPECT_EQ(seen, expected);
    const Calls after = call_all(memory, 8, 500);
    EXPECT_EQ(after.finance, "G 0x580ec28");
    EXPECT_EQ(after.stage, "COMP +0xb0");
}

} // namespace
} // namespace tessary::interest27::native::evaluator_walks_test
