// The FM27 synthetic game running as a child process, read through the real process layer: the nations,
// default rules, clubs, competition stages and registration objects the world laid out after its other
// shares, with persons on players the reader reads, and what the nation rules, the rules exemptions and the
// stage's rules give for them on the running game.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "interest27/native/game_memory.hpp"
#include "interest27/native/nation_rules.hpp"
#include "interest27/native/rules_entry.hpp"
#include "interest27/native/rules_exemptions.hpp"
#include "interest27/native/stage_rules.hpp"
#include "interest27/native/transfer_window.hpp"
#include "interest27/native/window_club_rules.hpp"
#include "reader/full_read.hpp"
#include "reader/process_memory.hpp"
#include "running_world.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace interest27_rules_world_test {

namespace {

using namespace tessary;
using namespace tessary::interest27::native;
namespace synthetic = testkit::synthetic;
using synthetic::RulesRoutine;

struct Answer {
    std::optional<std::uint64_t> value;
    std::string refusal;
    std::vector<std::uint64_t> stage;
    bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    if (!answer.value) return out << "refusal \"" << answer.refusal << '"';
    out << "value " << *answer.value;
    for (std::uint64_t word : answer.stage)
        out << " 0x" << std::hex << word << std::dec;
    return out;
}
template <class T> Answer answer_of(const Ported<T>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text()), {}};
    return {static_cast<std::uint64_t>(*ported), {}, {}};
}
Answer answer_of(const Ported<CompetitionRules>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text()), {}};
    Answer answer{ported->ok ? 1u : 0u, {}, {}};
    if (ported->rules) answer.stage = {ported->rules->flags, ported->rules->word, ported->rules->rule_list};
    return answer;
}

Answer run(RulesRoutine routine, const std::vector<std::uint64_t>& a, const reader::MemorySource& memory,
           std::uint64_t base) {
    const auto u8 = [&](std::size_t i) { return static_cast<std::uint8_t>(a.at(i)); };
    const auto u16 = [&](std::size_t i) { return static_cast<std::uint16_t>(a.at(i)); };
    switch (routine) {
    case RulesRoutine::NationDefaultRules:
        return answer_of(nation_default_rules(memory, base, a.at(0), u8(1)));
    case RulesRoutine::RulesExempt:
        return answer_of(rules_exempt(memory, base, a.at(0), a.at(1)));
    case RulesRoutine::TeamCompetitionRules:
        return answer_of(team_competition_rules(memory, base, a.at(0), a.at(1), a.at(2) != 0));
    case RulesRoutine::StageRuleList:
        return answer_of(stage_rule_list(memory, base, u16(0), u16(1), a.at(2), a.at(3), a.at(4), a.at(5)));
    case RulesRoutine::TransferWindowToday:
        return answer_of(transfer_window_today(memory, a.at(0), a.at(1), base));
    case RulesRoutine::WindowClubRules:
        return answer_of(window_club_rules(memory, base, u16(0), u16(1), a.at(2), a.at(3), a.at(4), u8(5),
                                           a.at(6), a.at(7)));
    case RulesRoutine::RulesEntry:
        return answer_of(rules_entry(
            memory, {.person = a.at(0), .club = a.at(1), .module_base = base, .day = u16(2), .year = u16(3)},
            a.at(1)));
    }
    return {};
}

// The full object of the person whose class pointer lies below a player's anchor, found through that
// pointer's locator.
Ported<std::uint64_t> person_at(const reader::MemorySource& memory, std::uint64_t anchor) {
    const std::uint64_t table = TRY(read_u64(memory, anchor - 8, "class pointer"));
    const std::uint64_t locator = TRY(read_u64(memory, table - 8, "locator"));
    const std::uint32_t offset = TRY(read_u32(memory, locator + 4, "locator offset"));
    return anchor - 8 - offset;
}

// Where the case's person lies among its arguments.
std::size_t person_argument(RulesRoutine routine) {
    switch (routine) {
    case RulesRoutine::StageRuleList:
    case RulesRoutine::WindowClubRules:
        return 2;
    case RulesRoutine::TransferWindowToday:
        return 1;
    case RulesRoutine::NationDefaultRules:
    case RulesRoutine::RulesExempt:
    case RulesRoutine::TeamCompetitionRules:
    case RulesRoutine::RulesEntry:
        break;
    }
    return 0;
}

class RulesRunningWorld : public running_world::RunningFm27World<RulesRunningWorld> {
protected:
    static void SetUpTestSuite() {
        RunningFm27World::SetUpTestSuite();
        if (game_ == nullptr) return;
        const reader::ProcessMemory memory(game_->pid());
        read_ = new reader::NativeRead(reader::read_all(memory));
    }
    static void TearDownTestSuite() {
        delete read_;
        read_ = nullptr;
        RunningFm27World::TearDownTestSuite();
    }

    static inline reader::NativeRead* read_ = nullptr;
};

// The world holds what the running-game checks are about: a club whose window is open today and ones whose
// window is closed, the candidate bound by the nation's rules and exempt at a club of his own nation, the
// nation's own rules and the default ones, the stage's rules letting the candidate through and keeping the
// junior out.
TEST_F(RulesRunningWorld, TheWorldHoldsItsCases) {
    const auto holds = [&](RulesRoutine routine, std::optional<std::uint64_t> value) {
        return std::ranges::any_of(world_->rules_cases, [&](const synthetic::RulesCase& c) {
            return c.routine == routine && c.value == value;
        });
    };
    EXPECT_TRUE(holds(RulesRoutine::TransferWindowToday, 1)) << "a club whose window is open today";
    EXPECT_TRUE(holds(RulesRoutine::TransferWindowToday, 0)) << "a club whose window is closed";
    EXPECT_TRUE(holds(RulesRoutine::WindowClubRules, 1));
    EXPECT_TRUE(holds(RulesRoutine::WindowClubRules, 0));
    EXPECT_TRUE(holds(RulesRoutine::RulesEntry, 0));
    EXPECT_TRUE(holds(RulesRoutine::RulesEntry, 1)) << "a candidate whom the nation's rules bind";
    EXPECT_TRUE(holds(RulesRoutine::RulesExempt, 0)) << "a candidate bound by the nation's rules";
    EXPECT_TRUE(holds(RulesRoutine::RulesExempt, 1)) << "a person exempt at a club of his nation";
    EXPECT_TRUE(holds(RulesRoutine::NationDefaultRules, std::nullopt)) << "a nation without rules of its own";
    EXPECT_TRUE(holds(RulesRoutine::TeamCompetitionRules, 1));
    EXPECT_TRUE(holds(RulesRoutine::TeamCompetitionRules, 0));
    EXPECT_TRUE(holds(RulesRoutine::StageRuleList, 1)) << "a person the stage's age rule lets through";
    EXPECT_TRUE(holds(RulesRoutine::StageRuleList, 0)) << "a person the stage's age rule keeps out";
}

// Every case of a person runs on the object the full read's anchor of his uid leads to: the person is the
// player the reader reads.
TEST_F(RulesRunningWorld, EveryRecordedAnswerIsThePortsOnTheRunningGame) {
    const std::uint64_t base = world_->image.module_base;
    for (const auto& c : world_->rules_cases) {
        SCOPED_TRACE(std::string(synthetic::rules_routine_name(c.routine)) + ": " + c.what);
        if (c.uid != 0) {
            auto player = std::ranges::find(read_->players, c.uid, &reader::NativePlayer::uid);
            ASSERT_NE(player, read_->players.end()) << "the full read holds the player " << c.uid;
            auto laid = std::ranges::find(world_->players, c.uid, &reader::NativePlayer::uid);
            ASSERT_NE(laid, world_->players.end());
            EXPECT_EQ(player->anchor_addr, laid->anchor_addr);
            auto person = person_at(*memory_, player->anchor_addr);
            ASSERT_TRUE(person.has_value()) << person.error();
            EXPECT_EQ(*person, c.arguments.at(person_argument(c.routine)));
        }
        EXPECT_EQ(run(c.routine, c.arguments, *memory_, base), (Answer{c.value, c.refusal, c.stage}));
    }
}

// The same answers from the world's own memory, the unit tests' view of it.
TEST_F(RulesRunningWorld, TheBuiltImageGivesTheSameAnswers) {
    auto memory = synthetic::memory_of(world_->image);
    for (const auto& c : world_->rules_cases) {
        SCOPED_TRACE(std::string(synthetic::rules_routine_name(c.routine)) + ": " + c.what);
        EXPECT_EQ(run(c.routine, c.arguments, *memory, world_->image.module_base),
                  (Answer{c.value, c.refusal, c.stage}));
    }
}

} // namespace

} // namespace interest27_rules_world_test
