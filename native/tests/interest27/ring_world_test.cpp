// The FM27 synthetic game running as a child process, read through the real process layer: the contract
// history rings, ring items and persons the world laid out after its other shares, and what the ring's
// routines give for them on the running game, the two ring tests outside an enumeration and through every
// path the oracle's driver runs over their choice points.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "interest27/native/contract_ring.hpp"
#include "interest27/oracle/oracle.hpp"
#include "reader/process_memory.hpp"
#include "running_world.hpp"
#include "synthetic/game_process.hpp"
#include "synthetic/world.hpp"

namespace interest27_ring_world_test {

namespace {

using namespace tessary;
using namespace tessary::interest27::native;
namespace synthetic = testkit::synthetic;
using synthetic::RingRoutine;

using running_world::PLAYERS;
using running_world::SEED;

// One shape for recorded and computed results. A value, a refusal text, or neither (a plain
// "none") are three different answers, and equality compares both fields, so a refusal with other
// wording counts as a mismatch.
struct Answer {
    std::optional<std::uint64_t> value;
    std::string refusal;
    bool operator==(const Answer&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Answer& answer) {
    if (answer.value) return out << "value " << *answer.value;
    if (answer.refusal.empty()) return out << "none";
    return out << "refusal \"" << answer.refusal << '"';
}
// A refusal keeps its text and has no value. A success is widened to 64 bits, so a bool of false
// becomes value 0, which stays distinct from "none".
template <class T> Answer answer_of(const Ported<T>& ported) {
    if (!ported) return {std::nullopt, std::string(ported.error().text())};
    return {static_cast<std::uint64_t>(*ported), {}};
}

// The paths as one line: their count, then each prefix and its answer, in the driver's order.
std::string described(const std::vector<synthetic::RingPath>& paths) {
    // Two paths with prefixes 0 and 1 that give true and false read "2 paths | 0 -> value 1 | 1 ->
    // value 0". Comparing such lines makes order, prefixes and answers count together, and a
    // failure prints both lists whole.
    std::ostringstream out;
    out << paths.size() << " paths";
    for (const auto& path : paths) {
        out << " |";
        for (std::uint32_t index : path.prefix)
            out << ' ' << index;
        out << " -> " << Answer{path.value, path.refusal};
    }
    return out.str();
}

// The plain and the Paths form of a routine share one port function; they differ only in whether
// the caller enumerates. The clause check needs two arguments and the best item one. Any other
// routine would fall through to the best item, so callers pass only these four.
Ported<bool> ring_test(RingRoutine routine, const std::vector<std::uint64_t>& a,
                       const reader::MemorySource& memory, std::uint64_t base) {
    if (routine == RingRoutine::RingClauseCheck || routine == RingRoutine::RingClauseCheckPaths)
        return contract_ring_clause_check(memory, base, a.at(0), a.at(1));
    return contract_ring_best_item(memory, base, a.at(0));
}

std::vector<synthetic::RingPath> enumerated(RingRoutine routine, const std::vector<std::uint64_t>& a,
                                            const reader::MemorySource& memory, std::uint64_t base) {
    std::vector<synthetic::RingPath> paths;
    // The test is handed over as a callable rather than as an answer, because it has to run again
    // for every path.
    for (const auto& path :
         interest27::oracle::oracle_enumerate([&] { return ring_test(routine, a, memory, base); })) {
        const Answer answer = answer_of(path.outcome);
        paths.push_back({path.prefix, answer.value, answer.refusal});
    }
    return paths;
}

class RingRunningWorld : public running_world::RunningFm27World<RingRunningWorld> {};

TEST_F(RingRunningWorld, EveryRecordedAnswerIsThePortsOnTheRunningGame) {
    const std::uint64_t base = world_->image.module_base;
    // Without this check a routine that has no recorded case would pass unnoticed, since the loop
    // below would have nothing to compare for it.
    for (auto routine :
         {RingRoutine::RingSlots, RingRoutine::RingItemUndated, RingRoutine::RingClauseCheck,
          RingRoutine::RingClauseCheckPaths, RingRoutine::RingBestItem, RingRoutine::RingBestItemPaths})
        EXPECT_TRUE(std::ranges::any_of(world_->ring_cases, [&](const synthetic::RingCase& c) {
            return c.routine == routine;
        })) << synthetic::ring_routine_name(routine);
    for (const auto& c : world_->ring_cases) {
        SCOPED_TRACE(std::string(synthetic::ring_routine_name(c.routine)) + ": " + c.what);
        const Answer recorded{c.value, c.refusal};
        switch (c.routine) {
        case RingRoutine::RingSlots: {
            auto slots = contract_ring_slots(*memory_, c.arguments.at(0));
            // A recorded refusal must be met by a refusal with the same text. The assertion comes
            // first because error() may be read only when there is no value.
            if (!c.refusal.empty()) {
                ASSERT_FALSE(slots.has_value());
                EXPECT_EQ(slots.error().text(), c.refusal);
                break;
            }
            ASSERT_TRUE(slots.has_value()) << slots.error();
            // Here the walk itself succeeds but yields no slots object, which is neither a refusal
            // nor a list of length zero.
            if (!c.value) {
                EXPECT_FALSE(slots->has_value());
                break;
            }
            ASSERT_TRUE(slots->has_value());
            // For this routine the recorded value is the number of slots, so the addresses are
            // compared in order and then their count.
            const std::vector<std::uint64_t> walked((*slots)->begin(), (*slots)->end());
            EXPECT_EQ(walked, c.slots);
            EXPECT_EQ(walked.size(), *c.value);
            break;
        }
        case RingRoutine::RingItemUndated:
            EXPECT_EQ(answer_of(ring_item_undated(*memory_, c.arguments.at(0))), recorded);
            break;
        case RingRoutine::RingClauseCheck:
        case RingRoutine::RingBestItem:
            EXPECT_EQ(answer_of(ring_test(c.routine, c.arguments, *memory_, base)), recorded);
            break;
        case RingRoutine::RingClauseCheckPaths:
        case RingRoutine::RingBestItemPaths:
            // Compared as text, so a missing, extra or reordered path fails just as a wrong answer
            // does.
            EXPECT_EQ(described(enumerated(c.routine, c.arguments, *memory_, base)), described(c.paths));
            break;
        }
    }
}

} // namespace

} // namespace interest27_ring_world_test
